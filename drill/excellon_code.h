// What one code word of an Excellon line means to the format reading.
#ifndef QUENLITH_DRILL_EXCELLON_CODE_H_
#define QUENLITH_DRILL_EXCELLON_CODE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "drill/excellon_line.h"

enum ExcellonCode {
  CODE_X,
  CODE_Y,
  CODE_TOOL,        // T<n>
  CODE_REPEAT,      // R<n>
  CODE_ROUTE_MOVE,  // G00, G01
  CODE_ROUTE_ARC,   // G02, G03: a milled arc
  CODE_ROUTE_DOWN,  // M15
  CODE_ROUTE_UP,    // M16, M17
  CODE_DRILL_MODE,  // G05, G81
  CODE_G85_SLOT,    // X..Y..G85X..Y..
  CODE_G90_ABSOLUTE,
  CODE_G91_INCREMENTAL,
  CODE_G93_OFFSET,
  CODE_END,         // M30, M00
  CODE_UNITS_MM,    // M71
  CODE_UNITS_INCH,  // M72
  CODE_PASSED,      // means nothing for the holes: feeds, M48, ...
  CODE_UNKNOWN,     // cannot be honoured
};

ExcellonCode ClassifyWord(const ExcellonWord& word);

// A line that starts with T<n>: the tool number and the diameter its C
// word gives (the last one, if the line has more), 0 when none does.
// REQUIRES: line.words.front().letter == 'T'.
struct ToolWord {
  int32_t tool = 0;
  double diameter = 0.0;  // in the file's unit
  // The number is written as 0 to 2147483647: not negative, not saturated.
  bool in_range = true;
  // A C word whose value is no size at all (C0, C-0.5, Cnan, C): as
  // written, empty when there is none.
  std::string unusable_diameter;
};

// More distinct tools than this in one file are no drill file: a tool
// table of millions of entries would take gigabytes.
constexpr size_t kMaxToolDefinitions = 10000;
ToolWord ReadToolWord(const ExcellonLine& line);

inline bool IsRouteCode(ExcellonCode code) {
  return code == CODE_ROUTE_MOVE || code == CODE_ROUTE_ARC ||
         code == CODE_ROUTE_DOWN;
}

#endif  // QUENLITH_DRILL_EXCELLON_CODE_H_
