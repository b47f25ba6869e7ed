// What one line of an NC/Drill file says: a coordinate, a tool selection,
// or nothing. Pure functions on one line; no reader state.
#ifndef QUENLITH_DRILL_PLAIN_LINE_H_
#define QUENLITH_DRILL_PLAIN_LINE_H_

#include <cstdint>
#include <string_view>

#include "base/text.h"

// Cuts `line` at its first '%' or ';'.
std::string_view StripComment(std::string_view line);

struct DrillLine {
  bool has_x = false;
  bool has_y = false;
  bool has_tool = false;
  double x = 0.0;  // as written in the file, before the unit is applied
  double y = 0.0;
  int32_t tool = 0;
  bool number_missing = false;  // an X or Y with no number: read as 0
};

// Interprets one raw input line: comments are cut, header lines holding
// "METRIC" or "M48" say nothing, and letters count in either case. The tool
// is looked for only when `use_tools` is set.
DrillLine ParseDrillLine(std::string_view line, bool use_tools);

#endif  // QUENLITH_DRILL_PLAIN_LINE_H_
