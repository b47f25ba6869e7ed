// The pieces of the drilling program's text, formatted once per run: its
// start, a tool change, one hole's three lines, a tool block's end and the
// program end. Writers that lay out the holes their own way share them, so
// every path writes the same bytes.
#ifndef QUENLITH_GCODE_PROGRAM_TEXT_H_
#define QUENLITH_GCODE_PROGRAM_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/format_fixed.h"
#include "board/drill_point.h"

struct GCodeLayout {
  bool use_tools = false;   // write a tool change before each tool's block
  double higher_val = 5.0;  // rapid-positioning Z
  double lower_val = 0.0;   // drilling Z
  // Written only when set, so that without them the program is the bare
  // list of moves: a feed-rate line after the start line, and a spindle
  // start after that with a spindle stop before the program end.
  std::optional<double> feed;
  std::optional<long> spindle;
};

// Room any one piece below may take: a hole with two numbers of the
// largest size and its fixed text, or the start with three numbers.
constexpr size_t kMaxPieceSize = 8 * kMaxFixed3Size;

class CProgramText {
 public:
  explicit CProgramText(const GCodeLayout& layout);

  // Each writes its piece at `out`, which has room for kMaxPieceSize
  // bytes, and returns the end of the text.
  char* WriteStart(char* out) const;
  char* WriteToolChange(int32_t tool, char* out) const;
  char* WriteHole(CDrillPoint hole, char* out) const;
  char* WriteBlockEnd(char* out) const;
  char* WriteEnd(char* out) const;

 private:
  GCodeLayout layout_;
  std::string hole_tail_;  // the plunge and the retract, the same every hole
};

#endif  // QUENLITH_GCODE_PROGRAM_TEXT_H_
