/*
 * Words the legend of the preview: a line for each slot of the ordered table, then notes about the
 * board as a whole. A tool's line grows from optional parts, each added only when the input holds
 * its data, so a plain run gives just number, size and hole count. The notes begin as the
 * transform lines. The extent and then the job time are put in at the front, so the job time reads
 * first and the extent second, while the note on a thinned route goes to the end.
 */
#include "report/report_legend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "gcode/program_text.h"
#include "report/report_pieces.h"

namespace {

// " mm" or " in" after a length, "" when the plain reading leaves the unit
// unknown.
std::string UnitSuffix(const ReportInput& input) {
  if (!input.output_unit) {
    return "";
  }
  return *input.output_unit == UNIT_INCH ? " in" : " mm";
}

// A tool's line: its number, size and count, the bit that drills it, the
// files it came from and its share of the job time.
std::string ToolLegendLine(const ReportInput& input, int slot) {
  const CToolTable& table = *input.ordered;
  const size_t holes = table.holes(slot).size();
  const size_t cuts = table.cuts(slot).size();
  // A full line may read "T1 0.800: 12 holes; bit for 0.790, 0.810; 1 min 05 s".
  std::string text = "T" + std::to_string(table.tool(slot));
  const double diameter = (*input.diameters)[static_cast<size_t>(slot)];
  // A size that is not known is left out, which gives "T1: 12 holes".
  if (diameter > 0) {
    text += " " + Fixed3(diameter);
  }
  text += ": " + std::to_string(holes) + (holes == 1 ? " hole" : " holes");
  if (cuts > 0) {
    text += ", " + std::to_string(cuts) +
            (cuts == 1 ? " milled slot" : " milled slots");
  }
  if (input.bits != nullptr &&
      static_cast<size_t>(slot) < input.bits->sizes.size()) {
    // A mill diameter above zero marks a bit that cuts its holes by milling instead of drilling
    // them.
    text += (table.mill_diameter(slot) > 0 ? "; bit mills " : "; bit for ") +
            BitSizesText(input, slot) + BitRowText(input, slot);
  }
  if (Merged(input)) {
    // The merged tools this one drills: its own size, or the sizes its
    // bit took.
    std::vector<double> sizes = {table.diameter(slot)};
    // The merged tools keep the sizes they had before bits were chosen, so with bits the slot's
    // own diameter is no longer the one to look for.
    if (input.bits != nullptr &&
        static_cast<size_t>(slot) < input.bits->sizes.size()) {
      sizes = input.bits->sizes[static_cast<size_t>(slot)];
    }
    // Stays "; from " until the first match, so a slot that matches no merged tool adds nothing.
    const char* separator = "; from ";
    for (size_t i = 0; i < input.merged_diameters->size(); ++i) {
      for (double size : sizes) {
        // Compared with a small tolerance, since equal sizes may differ in their last bits.
        // MergedToolNumber uses the same one, so both link a merged tool to its slot alike.
        if (std::fabs((*input.merged_diameters)[i] - size) < 1e-9) {
          text += separator + SourcesText(input, i);
          separator = ", ";
        }
      }
    }
  }
  if (input.time != nullptr && !input.time->feed_unknown) {
    const long written =
        input.tool_numbers != nullptr && !input.tool_numbers->empty()
            ? (*input.tool_numbers)[static_cast<size_t>(slot)]
            : table.tool(slot);
    for (const BlockTime& block : input.time->blocks) {
      // Matched by the number the program writes. A 0 is left out because the block numbered 0
      // belongs to no tool.
      if (block.tool == written && written != 0) {
        text += "; " + MinutesAndSeconds(block.seconds);
        break;
      }
    }
  }
  return text;
}

}  // namespace

PreviewLegend PreviewLegendFor(const ReportInput& input) {
  PreviewLegend legend;
  const CToolTable& table = *input.ordered;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    legend.tools.push_back(ToolLegendLine(input, slot));
  }
  legend.notes = TransformLines(input);
  const HoleExtent extent = HolesExtent(table);
  if (extent.any) {
    legend.notes.insert(legend.notes.begin(),
                        "Holes over " + Fixed3(extent.high.x - extent.low.x) +
                            " x " + Fixed3(extent.high.y - extent.low.y) +
                            UnitSuffix(input) + ", from " +
                            Fixed3(extent.low.x) + ", " + Fixed3(extent.low.y) +
                            "; the ring is 0, 0");
  }
  const size_t stride = RouteStride(table);
  if (stride > 1) {
    legend.notes.push_back("The route is drawn through every " +
                           std::to_string(stride) + "th hole");
  }
  // The suffix begins with a space, which is cut off here. The test for empty comes first because
  // substr(1) throws on an empty string.
  legend.unit = UnitSuffix(input).empty() ? "" : UnitSuffix(input).substr(1);
  // Has to run after the extent was inserted to end up above it.
  if (input.time != nullptr && !input.time->feed_unknown) {
    legend.notes.insert(
        legend.notes.begin(),
        "Job time: " + MinutesAndSeconds(input.time->seconds) +
            (input.time->tool_changes > 0
                 ? ", and " + std::to_string(input.time->tool_changes) +
                       " tool changes"
                 : std::string()));
  }
  legend.nothing = "no holes";
  return legend;
}
