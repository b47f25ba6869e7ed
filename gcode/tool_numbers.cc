/*
 * Gives each tool slot the number the program calls it by, and builds the tool table and the split
 * file names from such numbers. ToolNumbers first finds out whether the file's own numbers suit
 * the dialect, then hands out the final ones; ToolTableText expects that result, with one entry
 * per slot, and applies the same test for used slots.
 */
#include "gcode/tool_numbers.h"

#include <cstdio>

bool HasWork(const CToolTable& table, int slot) {
  return !table.holes(slot).empty() || !table.cuts(slot).empty();
}

bool UsedSlot(const CToolTable& table, int slot, const Dialect& dialect) {
  return HasWork(table, slot) || !dialect.skips_empty_tools;
}

namespace {

// Two slots of one bit, one drilling with it and one milling larger holes
// (--bits with --mill-larger): one tool, one block, no change between.
bool MillsWithTheSameBit(const CToolTable& table, int a, int b) {
  // The diameters must be exactly equal, and at least one slot must mill; two plain drilling slots
  // of one size stay separate tools.
  return table.diameter(a) == table.diameter(b) &&
         (table.mill_diameter(a) > 0 || table.mill_diameter(b) > 0);
}

}  // namespace

std::vector<long> ToolNumbers(const CToolTable& table, const Dialect& dialect,
                              bool keep_tool_numbers) {
  std::vector<long> numbers(table.slot_count());
  bool fit = true;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    numbers[slot] = table.tool(slot);
    if (UsedSlot(table, slot, dialect)) {
      // Only used slots are checked, so an odd number on a skipped tool does not cause
      // renumbering.
      fit =
          fit && numbers[slot] >= 1 && numbers[slot] <= dialect.max_tool_number;
    }
  }
  // All or nothing: with a limit of 255, tools 1 and 300 become 1 and 2. Asking to keep the
  // numbers helps only if they all fit.
  const bool renumber =
      dialect.tools_numbered_in_use_order ? !keep_tool_numbers || !fit : !fit;
  long next = 1;
  int previous = -1;  // the last slot used
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!UsedSlot(table, slot, dialect)) {
      // `previous` is left alone, so two slots of one bit still share a number across a skipped
      // one.
      numbers[slot] = renumber ? 0 : numbers[slot];
      continue;
    }
    // Only the last used slot is compared, and sharing does not advance `next`: drilling 0.8,
    // milling with 0.8, then 1.0 gives 1, 1, 2.
    if (previous >= 0 && MillsWithTheSameBit(table, previous, slot)) {
      numbers[slot] = numbers[previous];
    } else if (renumber) {
      numbers[slot] = next++;
    }
    previous = slot;
  }
  return numbers;
}

std::string ToolTableText(const CToolTable& table,
                          const std::vector<long>& numbers,
                          const Dialect& dialect,
                          std::optional<LengthUnit> unit) {
  std::string text;
  // Used slots have numbers from 1 up, so -1 matches none of them.
  long listed = -1;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    // A bit that drills and mills is one tool, listed once.
    if (!UsedSlot(table, slot, dialect) || numbers[slot] == listed) {
      continue;
    }
    listed = numbers[slot];
    const double diameter = table.diameter(slot);
    char line[160];
    // D is in the table's unit, the remark in millimetres: 0.0315 inch gives "D0.0315 ;0.80 mm
    // drill".
    std::snprintf(line, sizeof line, "T%ld P%ld D%.4f ;%.2f mm drill\n",
                  numbers[slot], numbers[slot], diameter,
                  ToMillimetres(diameter, unit));
    text += line;
  }
  return text;
}

SplitPattern SplitPatternOf(const std::string& output) {
  const size_t slash = output.find_last_of("/\\");
  const size_t dot = output.rfind('.');
  // A dot before the last slash belongs to a folder: "out.d/board" has no extension and gives
  // "out.d/board-T" and "mm".
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return {(has_extension ? output.substr(0, dot) : output) + "-T",
          "mm" + (has_extension ? output.substr(dot) : std::string())};
}

std::string SplitName(const std::string& output, long number,
                      double diameter_mm) {
  const SplitPattern pattern = SplitPatternOf(output);
  char size[64];
  std::snprintf(size, sizeof size, "%.2f", diameter_mm);
  return pattern.stem + std::to_string(number) + "-" + size + pattern.extension;
}
