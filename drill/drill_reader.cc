/*
 * Turns drill text into holes in one pass: each line is parsed on its own, while position and tool
 * slot carry over between lines.
 */
#include "drill/drill_reader.h"

#include <cmath>
#include <string_view>

#include "drill/drill_line.h"
#include "drill/line_reader.h"

ReadResult ReadDrillFile(ByteSource* input, double unit, bool use_tools,
                         CToolTable* table) {
  CLineReader reader(input);
  CDrillPoint current;
  int current_slot = 0;
  unsigned line_number = 0;
  std::string_view line;
  while (reader.NextLine(&line)) {
    ++line_number;
    const DrillLine parsed = ParseDrillLine(line, use_tools);
    if (parsed.has_x) {
      current.x = parsed.x * unit;
    }
    if (parsed.has_y) {
      current.y = parsed.y * unit;
    }
    // The tool switches before the hole is added, so with tools in use "T2X10Y5" puts its hole in
    // tool 2's slot.
    if (parsed.has_tool) {
      int slot = table->FindSlot(parsed.tool);
      if (slot < 0) {
        slot = table->AddSlot(parsed.tool);
      }
      if (slot < 0) {
        return {READ_TOO_MANY_TOOLS, line_number};
      }
      current_slot = slot;
    }
    if (parsed.has_x || parsed.has_y) {
      // An infinite or NaN coordinate would reach the machine as "inf".
      if (!std::isfinite(current.x) || !std::isfinite(current.y)) {
        return {READ_COORD_RANGE, line_number};
      }
      table->AppendHole(current_slot, current);
    }
  }
  // The loop also ends when reading fails, so without this check a file cut short would pass as
  // complete.
  if (reader.failed()) {
    return {READ_IO_ERROR, 0};
  }
  return {};
}
