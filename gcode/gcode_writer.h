// Writes the drilling program for a tool table. Knows nothing about the
// drill file's syntax; holes arrive in output units.
#ifndef QUENLITH_GCODE_GCODE_WRITER_H_
#define QUENLITH_GCODE_GCODE_WRITER_H_

#include <optional>

#include "drill/byte_stream.h"
#include "drill/tool_table.h"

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

// Writes the whole program to `output`: the start line, one block per slot
// in slot order (holes in their stored order), and the program end.
// Returns false when `output` reports a write error.
[[nodiscard]] bool WriteGCode(ByteSink* output, const CToolTable& table,
                              const GCodeLayout& layout);

#endif  // QUENLITH_GCODE_GCODE_WRITER_H_
