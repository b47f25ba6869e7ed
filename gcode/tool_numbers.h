// Which T word each tool of a program gets, LinuxCNC's tool-table file
// for them, and the names of the programs --tool-change=split writes.
#ifndef QUENLITH_GCODE_TOOL_NUMBERS_H_
#define QUENLITH_GCODE_TOOL_NUMBERS_H_

#include <optional>
#include <string>
#include <vector>

#include "board/length_unit.h"
#include "board/tool_table.h"
#include "gcode/dialect.h"

// A tool with holes or slots to cut. A tool that mills slots and drills
// no hole is used all the same.
bool HasWork(const CToolTable& table, int slot);

// A tool the program names: one with work, or any on a dialect that
// keeps empty tools.
bool UsedSlot(const CToolTable& table, int slot, const Dialect& dialect);

// The T word of each slot: the file's tool, unless the controller needs
// 1, 2, 3 ... in order of use (LinuxCNC's tool table, unless
// `keep_tool_numbers`) or the file's numbers do not fit it (GRBL's 255).
// A bit that drills and mills (two slots of one diameter) is one tool.
std::vector<long> ToolNumbers(const CToolTable& table, const Dialect& dialect,
                              bool keep_tool_numbers);

// LinuxCNC's tool table: "T1 P1 D0.800 ;0.80 mm drill" per tool used,
// the diameter in `unit` (millimetres when not known).
std::string ToolTableText(const CToolTable& table,
                          const std::vector<long>& numbers,
                          const Dialect& dialect,
                          std::optional<LengthUnit> unit);

// The name of one tool's program under --tool-change=split:
// board.nc gives board-T2-0.80mm.nc.
struct SplitPattern {
  std::string stem;       // "dir/board-T"
  std::string extension;  // "mm.nc"
};
SplitPattern SplitPatternOf(const std::string& output);
std::string SplitName(const std::string& output, long number,
                      double diameter_mm);

#endif  // QUENLITH_GCODE_TOOL_NUMBERS_H_
