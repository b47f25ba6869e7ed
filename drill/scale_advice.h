// Which -u turns a file's plain numbers into millimetres or inches, read
// off what the file declares and the shape of its numbers.
#ifndef QUENLITH_DRILL_SCALE_ADVICE_H_
#define QUENLITH_DRILL_SCALE_ADVICE_H_

#include <string>

#include "drill/drill_survey.h"

struct ScaleAdvice {
  double millimetre_unit = 1.0;  // the -u that gives millimetres
  double inch_unit = 1.0;        // the -u that gives inches
  LengthUnit file_unit = UNIT_INCH;
  bool unit_guessed = false;  // no units declared: taken from tool sizes
  int decimals = 0;           // implied decimals of plain numbers; -1 when
                              // coordinates carry points
  std::string reason;
};

// The rule, first match wins:
// 1. coordinates with a '.': 1 for a metric file, 25.4 for an inch one;
// 2. decimals n declared (",000.000", FILE_FORMAT, FORMAT={m:n}, Format):
//    a plain integer times 10^-n in file units;
// 3. LZ declared and every number of one length L: n = L minus the
//    integer digits (2 for inch, 3 for metric);
// 4. the defaults, inch 2.4 and metric 3.3 (Allegro's fixed fields: inch
//    with 5 decimals).
// A file that declares no units is taken as inch when every tool diameter
// is under 0.2, else as metric, and the reason says the unit was guessed.
ScaleAdvice AdviseScale(const DrillFileFacts& facts);

// True when `unit` is `wanted` but for the last digits of a written value.
bool SameUnit(double unit, double wanted);

#endif  // QUENLITH_DRILL_SCALE_ADVICE_H_
