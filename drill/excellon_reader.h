// The format-aware reading, one of the program's two readers: it runs
// under --units (and for --add files), where the plain reading
// (plain_reader.h) does not. It reads an Excellon drill file as the file
// itself declares it (what it leaves undeclared the judge of the reading
// decides, reading_judge.h): units,
// zero mode and digit counts, absolute or incremental coordinates, G93
// offsets, R repeats and G85 slots, with every hole converted to the unit
// asked for. Route moves and what follows the end of the program are not
// drilled.
#ifndef QUENLITH_DRILL_EXCELLON_READER_H_
#define QUENLITH_DRILL_EXCELLON_READER_H_

#include <string_view>

#include "board/tool_table.h"
#include "drill/drill_survey.h"
#include "drill/excellon_format.h"
#include "drill/excellon_notes.h"
#include "drill/read_result.h"

// Upper bounds on the holes one R code or one G85 slot makes: a few bytes
// of file must not ask for gigabytes of holes.
constexpr long kMaxRepeatHoles = 100000;
constexpr long kMaxSlotHoles = 100000;

struct ExcellonSettings {
  LengthUnit output_unit = UNIT_MM;
  bool use_tools = false;
};

// Appends the holes of `text`, the whole file, to `table`; `facts` is
// SurveyDrillFile(text). With `use_tools` each tool collects its own
// holes as in the plain reading; otherwise all go to slot 0. Notes for the
// user go to *notes.
ReadResult ReadExcellonFile(std::string_view text, const DrillFileFacts& facts,
                            const ExcellonSettings& settings, CToolTable* table,
                            ExcellonNotes* notes);

#endif  // QUENLITH_DRILL_EXCELLON_READER_H_
