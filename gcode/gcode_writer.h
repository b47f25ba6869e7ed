// Writes the drilling program for a tool table. Knows nothing about the
// drill file's syntax; holes arrive in output units.
#ifndef QUENLITH_GCODE_GCODE_WRITER_H_
#define QUENLITH_GCODE_GCODE_WRITER_H_

#include "base/byte_stream.h"
#include "board/tool_table.h"
#include "gcode/program_text.h"

// Writes the whole program to `output`: the start line, one block per slot
// in slot order (holes in their stored order), and the program end.
// Returns false when `output` reports a write error.
[[nodiscard]] bool WriteGCode(ByteSink* output, const CToolTable& table,
                              const GCodeLayout& layout);

#endif  // QUENLITH_GCODE_GCODE_WRITER_H_
