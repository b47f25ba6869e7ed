/*
 * Writes the text report as groups of lines in a fixed order, and supplies number and name wording
 * that the JSON and the shared pieces use as well. FormatReport works out the slot figures once
 * and hands them to both the table and the route line, so the two judge by the same numbers. The
 * helpers return whole lines with their line ends, or an empty string when there is nothing to
 * say, so they can simply be appended. A missing `output_unit` means the plain reading, which
 * changes the units shown and adds the scale advice. Warnings are not part of the text:
 * ReportWarnings returns them separately.
 */
#include "report/report_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "drill/scale_advice.h"
#include "gcode/program_text.h"
#include "report/report_pieces.h"

// A figure larger than any board or job has (a velocity of 1e-308 makes
// one) is not printed as hundreds of digits or a wrapped integer.
constexpr double kLargestFigure = 1e12;

// The limit itself still fits, and the sign does not matter. NaN fails the comparison, so it
// counts as not fitting.
bool FigureFits(double value) { return std::fabs(value) <= kLargestFigure; }

std::string FigureText(double value) {
  // JsonNumber applies the same limit but writes null.
  return FigureFits(value) ? Fixed3(value) : "not known: too large";
}

std::string LineText(unsigned line) { return "line " + std::to_string(line); }

// A -u value as a user would type it back.
std::string UnitText(double unit) {
  char text[64];
  // The g format drops trailing zeros, so 0.001 stays "0.001" and 1 gives "1", not "1.000".
  std::snprintf(text, sizeof text, "%.10g", unit);
  return text;
}

// The report.

namespace {

std::string Percent(double before, double after) {
  // Written as a negation so that NaN is caught along with zero, which could not be divided by.
  if (!(before > 0)) {
    return "-";
  }
  char text[64];
  // From 200 to 150 gives "25.0%". An ordering that came out longer gives a negative saving: from
  // 100 to 110 is "-10.0%".
  std::snprintf(text, sizeof text, "%.1f%%", (before - after) / before * 100);
  return text;
}

using Row = std::vector<std::string>;

// Columns padded to their widest cell: the first to the left, numbers to
// the right.
std::string AlignRows(const std::vector<Row>& rows) {
  std::vector<size_t> widths;
  for (const Row& row : rows) {
    // Only ever grows, so rows may differ in length.
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      // The widths were taken over all the rows first, so this unsigned subtraction cannot fall
      // below zero.
      const std::string pad(widths[i] - row[i].size(), ' ');
      // The two spaces between columns go before each cell but the first.
      line += i == 0 ? row[i] + pad : "  " + pad + row[i];
    }
    // Cuts the padding after the last visible character. In a line of nothing but spaces the
    // search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

// In output units where they are known; else as the file writes it, with
// the file's unit, so that a wrong -u does not hide what the file says.
std::string DiameterText(const ReportInput& input, int slot) {
  const double diameter = (*input.diameters)[slot];
  if (diameter > 0) {
    return Fixed3(diameter);
  }
  // The file's own size is looked up only in the plain reading and with tools in use. In the other
  // cases the 0.0 leads to "-".
  const double written =
      input.use_tools && !input.output_unit
          ? input.facts->DiameterOf(input.ordered->tool(slot))
          : 0.0;
  if (!(written > 0)) {
    return "-";
  }
  // The unit is added to the cell because the number is the file's, unlike the other cells of the
  // column, which hold output units.
  return Fixed3(written) +
         (AdviseScale(ScaleFacts(input)).file_unit == UNIT_INCH ? " in"
                                                                : " mm");
}

// The unit the travel is given in: the output's, or the file's numbers
// times -u in the plain reading.
std::string TravelUnit(const ReportInput& input) {
  if (input.output_unit) {
    return *input.output_unit == UNIT_INCH ? "in" : "mm";
  }
  const ScaleAdvice advice = AdviseScale(ScaleFacts(input));
  // An exact comparison: only a -u equal to one of the advised values gets a name, and one that is
  // merely close is called "units".
  if (input.unit == advice.millimetre_unit) {
    return "mm";
  }
  return input.unit == advice.inch_unit ? "in" : "units";
}

std::string SlotTable(const ReportInput& input,
                      const std::vector<SlotFigures>& figures) {
  const std::string unit = TravelUnit(input);
  // The rapid figure is the ordering's measure: the travel over the -x
  // and -y velocities, in their time unit. The job's seconds are its own
  // line.
  std::vector<Row> rows = {{"Tool", "Diameter", "Holes", "Slots",
                            "File order " + unit, "Ordered " + unit, "Saving",
                            "Rapid at -x -y"}};
  RouteFigures total_file;
  RouteFigures total_ordered;
  size_t total_holes = 0;
  size_t total_slots = 0;
  for (int slot = 0; slot < input.ordered->slot_count(); ++slot) {
    const size_t holes = input.ordered->holes(slot).size();
    // Counts the slots the file gave, so slots drilled as rows or skipped are in the figure too.
    const size_t slots = SlotsOf(input, slot);
    const SlotFigures& f = figures[static_cast<size_t>(slot)];
    total_file += f.file_order;
    total_ordered += f.ordered;
    total_holes += holes;
    total_slots += slots;
    rows.push_back({"T" + std::to_string(input.ordered->tool(slot)),
                    DiameterText(input, slot), std::to_string(holes),
                    std::to_string(slots), FigureText(f.file_order.length),
                    FigureText(f.ordered.length),
                    Percent(f.file_order.length, f.ordered.length),
                    FigureText(f.ordered.time)});
  }
  // The saving is worked out from the summed lengths, not averaged over the tools. With one tool
  // going from 100 to 50 and another staying at 300, the total goes from 400 to 350, which is
  // 12.5%, where the average would be 25%.
  rows.push_back({"Total", "", std::to_string(total_holes),
                  std::to_string(total_slots), FigureText(total_file.length),
                  FigureText(total_ordered.length),
                  Percent(total_file.length, total_ordered.length),
                  FigureText(total_ordered.time)});
  return AlignRows(rows);
}

std::string ExtentLine(const CToolTable& table) {
  const HoleExtent extent = HolesExtent(table);
  // The corners mean nothing without a hole, so the line says that there are none.
  if (!extent.any) {
    return "Extent: no holes\n";
  }
  const CDrillPoint low = extent.low;
  const CDrillPoint high = extent.high;
  return "Extent: X " + Fixed3(low.x) + " to " + Fixed3(high.x) + ", Y " +
         Fixed3(low.y) + " to " + Fixed3(high.y) + " (" +
         Fixed3(high.x - low.x) + " x " + Fixed3(high.y - low.y) + ")\n";
}

const char* UnitName(LengthUnit unit) {
  // The words a drill file's header uses. CandidateName says "mm" for the same unit.
  return unit == UNIT_INCH ? "inch" : "metric";
}

std::string DeclarationsLine(const ReportInput& input) {
  const DrillFileFacts& facts = *input.facts;
  std::string units = "none";
  // A declared unit goes before the one found in tool-size comments, which is marked as such
  // because it is weaker evidence.
  if (facts.declared_unit) {
    units = UnitName(*facts.declared_unit);
  } else if (facts.hole_size_unit) {
    units =
        std::string(UnitName(*facts.hole_size_unit)) + " (tool-size comments)";
  }
  const char* zeros = facts.declared_zeros == ZEROS_LEADING_KEPT    ? "LZ"
                      : facts.declared_zeros == ZEROS_TRAILING_KEPT ? "TZ"
                                                                    : "none";
  std::string decimals = "none";
  // Gives for example "2:4 (units line)": two integer digits, four decimals, and where the file
  // says so.
  if (facts.declared_format.known()) {
    decimals = std::to_string(facts.declared_format.integers) + ":" +
               std::to_string(facts.declared_format.decimals);
    switch (facts.format_source) {
    case FORMAT_UNITS_LINE:
      decimals += " (units line)";
      break;
    case FORMAT_FILE_FORMAT:
      decimals += " (;FILE_FORMAT)";
      break;
    case FORMAT_BRACED_COMMENT:
      decimals += " (;FORMAT={})";
      break;
    default:
      decimals += " (Format comment)";
      break;
    }
  }
  // Zeros without a point ("Y0") say nothing either way.
  const char* points = facts.pointed_numbers == 0 ? "no"
                       : facts.sized_numbers == 0 ? "yes"
                                                  : "some";
  const std::string used =
      input.output_unit ? std::string("--units=") +
                              (*input.output_unit == UNIT_MM ? "mm" : "inch")
                        : "-u" + UnitText(input.unit);
  std::string judged;
  // `chosen` indexes the candidates directly below, so it must be within them when it is not
  // negative.
  if (input.judged != nullptr && input.judged->chosen >= 0) {
    const CandidateReading& c = input.judged->candidates[input.judged->chosen];
    // Opens the part on its first use and is a comma from then on. A full one reads "; judged:
    // units metric, zeros TZ, by the holes' spacing, runner-up inch TZ 2:4".
    const char* separator = "; judged: ";
    if (input.judged->judged_unit) {
      judged += separator + std::string("units ") +
                (c.unit == UNIT_MM ? "metric" : "inch");
      separator = ", ";
    }
    if (input.judged->judged_zeros) {
      judged += separator + std::string("zeros ") +
                (c.zeros == ZEROS_LEADING_KEPT ? "LZ" : "TZ");
      separator = ", ";
    }
    if (input.judged->judged_digits) {
      judged += separator + std::string("digits ") +
                std::to_string(c.digits.integers) + ":" +
                std::to_string(c.digits.decimals);
    }
    if (input.judged->fitted) {
      judged += " (to lie on the board of the job's other files)";
    }
    judged += ", by " + std::string(EvidenceName(*input.judged));
    // An index that names no candidate gives nullptr, and the runner-up is then left out.
    if (const CandidateReading* runner_up =
            Candidate(*input.judged, input.judged->runner_up)) {
      judged += ", runner-up " + CandidateName(*runner_up);
    }
  }
  return "File declares: units " + units + ", zeros " + zeros + ", digits " +
         decimals + ", decimal points " + points + judged +
         "; unit used: " + used + "\n";
}

std::string WarningLine(unsigned line, const char* what) {
  return LineText(line) + ": " + what + "; --units=mm reads the file exactly";
}

// The number the program drills the merged tool `merged` with: its own
// slot's, or that of the bit that took its size.
long MergedToolNumber(const ReportInput& input, size_t merged) {
  const double size = (*input.merged_diameters)[merged];
  // Without bits the merged tool's index is taken as its slot. With bits several sizes may share
  // one slot, so the slot has to be searched for.
  int drilled_by = static_cast<int>(merged);
  if (input.bits != nullptr && !input.bits->sizes.empty()) {
    drilled_by = -1;
    for (size_t slot = 0; slot < input.bits->sizes.size(); ++slot) {
      for (double taken : input.bits->sizes[slot]) {
        // The test for a negative value makes the first bit that holds the size win.
        if (drilled_by < 0 && std::fabs(taken - size) < 1e-9) {
          drilled_by = static_cast<int>(slot);
        }
      }
    }
  }
  // When no bit took the size, or the slot lies outside the table, the number is the merged tool's
  // place counted from 1, so index 2 gives T3.
  if (drilled_by < 0 || drilled_by >= input.ordered->slot_count()) {
    return static_cast<long>(merged) + 1;
  }
  const size_t slot = static_cast<size_t>(drilled_by);
  // The numbers the program writes go before the table's, where the list reaches this slot.
  return input.tool_numbers != nullptr && slot < input.tool_numbers->size()
             ? (*input.tool_numbers)[slot]
             : input.ordered->tool(drilled_by);
}

// What the board steps did: where the merged tools came from, the bits,
// the transform and the slots.
std::string BoardLines(const ReportInput& input) {
  std::string text;
  // `origins` and `merged_diameters` are read side by side, so they must have an entry each for
  // the same merged tool.
  if (Merged(input)) {
    for (size_t i = 0; i < input.origins->size(); ++i) {
      text += "Merged T" + std::to_string(MergedToolNumber(input, i)) + " " +
              Fixed3((*input.merged_diameters)[i]) + ": " +
              SourcesText(input, i) + "\n";
    }
  }
  if (input.bits != nullptr) {
    for (size_t i = 0; i < input.bits->sizes.size(); ++i) {
      // The bits' sizes are indexed by the table's slot, so the same number finds the bit's
      // diameter, row and mill diameter.
      const int slot = static_cast<int>(i);
      const bool milled = input.ordered->mill_diameter(slot) > 0;
      // Reads for example "Bit 0.800 (carbide-0.8, F60.000, S20000) drills 0.790, 0.810".
      text += "Bit " + Fixed3(input.ordered->diameter(slot)) +
              BitRowText(input, slot) + (milled ? " mills " : " drills ") +
              BitSizesText(input, slot) + (milled ? " as helixes\n" : "\n");
    }
  }
  for (const std::string& line : TransformLines(input)) {
    text += line + "\n";
  }
  return text;
}

// The file's tool numbers that the program writes as others.
std::string ToolNumberLine(const ReportInput& input) {
  if (input.tool_numbers == nullptr || input.tool_numbers->empty()) {
    return "";
  }
  std::string pairs;
  for (int slot = 0; slot < input.ordered->slot_count(); ++slot) {
    const long number = (*input.tool_numbers)[slot];
    // An entry of 0 is passed over, as is a number that did not change. With T1 kept and T2
    // written as 5, the line is "Tool numbers written: T2 as T5".
    if (number != 0 && number != input.ordered->tool(slot)) {
      pairs += (pairs.empty() ? " T" : ", T") +
               std::to_string(input.ordered->tool(slot)) + " as T" +
               std::to_string(number);
    }
  }
  return pairs.empty() ? "" : "Tool numbers written:" + pairs + "\n";
}

}  // namespace

std::string CandidateName(const CandidateReading& c) {
  // Gives for example "mm TZ 3:3". The JSON uses the same text for "reading" and "runner_up", so a
  // change here changes that document too.
  return std::string(c.unit == UNIT_MM ? "mm" : "inch") +
         (c.zeros == ZEROS_LEADING_KEPT ? " LZ " : " TZ ") +
         std::to_string(c.digits.integers) + ":" +
         std::to_string(c.digits.decimals);
}

std::vector<std::string> PlainReadingWarnings(const DrillFileFacts& facts) {
  std::vector<std::string> warnings;
  // In these fields 0 stands for "not found in the file". Each kind gives a single warning, at its
  // first line, and they come in the order of these tests, not of the lines.
  if (facts.first_repeat_line != 0) {
    warnings.push_back(WarningLine(facts.first_repeat_line,
                                   "R repeat codes are not repeated"));
  }
  if (facts.first_slot_line != 0) {
    warnings.push_back(WarningLine(
        facts.first_slot_line, "G85 slots are drilled at their start only"));
  }
  if (facts.first_route_line != 0) {
    warnings.push_back(WarningLine(facts.first_route_line,
                                   "route moves are drilled as holes"));
  }
  if (facts.first_offset_line != 0) {
    warnings.push_back(
        WarningLine(facts.first_offset_line, "G93 offsets are not applied"));
  }
  if (facts.first_incremental_line != 0) {
    warnings.push_back(
        WarningLine(facts.first_incremental_line,
                    "incremental coordinates are read as absolute"));
  }
  // Decided by a test on the facts as a whole. The line number only says where to look.
  if (DropsTrailingZeros(facts)) {
    warnings.push_back(
        WarningLine(facts.first_short_line,
                    "trailing zeros are dropped, so no -u reads every "
                    "coordinate right"));
  }
  return warnings;
}

std::string Triple(const std::array<double, 3>& values) {
  return Fixed3(values[0]) + "/" + Fixed3(values[1]) + "/" + Fixed3(values[2]);
}

// How long the program runs, per tool and in all, and how that was found.
std::string JobTimeLines(const ReportInput& input) {
  if (input.time == nullptr) {
    return "";
  }
  const JobTime& time = *input.time;
  // Unlike a missing time, which says nothing, this tells the user why there is no figure and what
  // to give.
  if (time.feed_unknown) {
    return "Job time: not known: a feed move comes before any feed rate "
           "(give --feed)\n";
  }
  const MotionLimits& m = input.motion;
  std::string text =
      "Job time: " + MinutesAndSeconds(time.seconds) + " (" +
      (input.exact_stop ? std::string("LinuxCNC's planner: a stop at every "
                                      "corner, straight on at speed")
                        : std::string("GRBL 1.1's planner, junction "
                                      "deviation ") +
                              Fixed3(m.junction_deviation) + " mm") +
      "; rates " + Triple(m.max_rate) + " mm/min, accelerations " +
      Triple(m.max_accel) + " mm/s^2)\n";
  for (const BlockTime& block : time.blocks) {
    // The block numbered 0 is listed as "start", and is dropped only when it took no time. A
    // tool's block is listed even at zero seconds.
    if (block.tool == 0 && block.seconds == 0) {
      continue;
    }
    text += "  " +
            (block.tool == 0 ? std::string("start")
                             : "T" + std::to_string(block.tool)) +
            ": " + MinutesAndSeconds(block.seconds) + "\n";
  }
  // Given on a line of its own, because the changes are not in the seconds above.
  if (time.tool_changes > 0) {
    text += "Tool changes: " + std::to_string(time.tool_changes) +
            " (the operator's time, not counted)\n";
  }
  return text;
}

// Which route was written where the file's order is the shorter: kept
// under a machine and with --refine; the plain list keeps its ordering,
// which the report says plainly.
std::string RouteLine(const ReportInput& input,
                      const std::vector<SlotFigures>& figures) {
  std::string tools;
  for (int slot = 0; slot < input.ordered->slot_count(); ++slot) {
    const size_t i = static_cast<size_t>(slot);
    const bool kept = FileOrderKept(input, slot);
    // Lengths are compared only when no list of kept orders was handed in. The margin is half of
    // the last decimal printed: a file order of 100.000 against 100.0004 is not mentioned, but
    // against 100.001 it is.
    const bool shorter =
        input.file_order_kept == nullptr &&
        figures[i].file_order.length < figures[i].ordered.length - 5e-4;
    if (kept || shorter) {
      tools += (tools.empty() ? "T" : ", T") +
               std::to_string(input.ordered->tool(slot));
    }
  }
  if (tools.empty()) {
    return "";
  }
  // The pointer decides for the whole run, so the tools collected above are either all kept or all
  // merely shorter, and one sentence fits them.
  if (input.file_order_kept != nullptr) {
    return "Route: the file's order is kept for " + tools +
           ", shorter than the ordering's\n";
  }
  return "Route: the file's order is shorter for " + tools +
         "; the plain list keeps the ordering's route (a machine or "
         "--refine writes the shorter)\n";
}

std::string FormatReport(const ReportInput& input) {
  const std::vector<SlotFigures> figures = ReportSlotFigures(input);
  std::string text = SlotTable(input, figures);
  text += RouteLine(input, figures);
  text += JobTimeLines(input);
  text += ExtentLine(*input.ordered);
  text += DeclarationsLine(input);
  // JsonScale uses the same condition, so the advice shows up in both reports or in neither.
  if (!input.output_unit && HasHoles(*input.ordered)) {
    text += ScaleLine(input);
  }
  text += ToolNumberLine(input);
  text += BoardLines(input);
  // Names the programs only when they were split by tool. The JSON lists a single program as well.
  if (input.written != nullptr && !input.written->empty()) {
    text += "Programs written, one per tool:";
    for (const std::string& name : *input.written) {
      text += " " + name;
    }
    text += "\n";
  }
  return text;
}

std::vector<std::string> ReportWarnings(const ReportInput& input) {
  // The warnings tell what the plain reading leaves undone and advise --units=mm, so they do not
  // apply once an output unit was given.
  if (input.output_unit) {
    return {};
  }
  // The scale warning is the run's own, report or not.
  std::vector<std::string> warnings;
  for (const std::string& warning : PlainReadingWarnings(*input.facts)) {
    warnings.push_back(warning);
  }
  return warnings;
}

namespace {}  // namespace

namespace {}  // namespace
