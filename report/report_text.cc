#include "report/report_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/format_fixed.h"
#include "base/text.h"
#include "board/hole_extent.h"
#include "drill/scale_advice.h"
#include "gcode/program_text.h"

// A figure larger than any board or job has (a velocity of 1e-308 makes
// one) is not printed as hundreds of digits or a wrapped integer.
constexpr double kLargestFigure = 1e12;

bool FigureFits(double value) { return std::fabs(value) <= kLargestFigure; }

std::string FigureText(double value) {
  return FigureFits(value) ? Fixed3(value) : "not known: too large";
}

std::string LineText(unsigned line) { return "line " + std::to_string(line); }

// A -u value as a user would type it back.
std::string UnitText(double unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", unit);
  return text;
}

// The report.

namespace {

// The facts the scale is judged by: the judged reading's where there is
// one.
const DrillFileFacts& ScaleFacts(const ReportInput& input) {
  return input.scale_facts != nullptr ? *input.scale_facts : *input.facts;
}

std::string Percent(double before, double after) {
  if (!(before > 0)) {
    return "-";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%%", (before - after) / before * 100);
  return text;
}

using Row = std::vector<std::string>;

// Columns padded to their widest cell: the first to the left, numbers to
// the right.
std::string AlignRows(const std::vector<Row>& rows) {
  std::vector<size_t> widths;
  for (const Row& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      const std::string pad(widths[i] - row[i].size(), ' ');
      line += i == 0 ? row[i] + pad : "  " + pad + row[i];
    }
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
  const double written =
      input.use_tools && !input.output_unit
          ? input.facts->DiameterOf(input.ordered->tool(slot))
          : 0.0;
  if (!(written > 0)) {
    return "-";
  }
  return Fixed3(written) +
         (AdviseScale(ScaleFacts(input)).file_unit == UNIT_INCH ? " in"
                                                                : " mm");
}

// Each slot's travel, in file order and as ordered, from where its route
// starts: what the table and the JSON document both give.
struct SlotFigures {
  RouteFigures file_order;
  RouteFigures ordered;
};

std::vector<SlotFigures> ReportSlotFigures(const ReportInput& input) {
  const std::vector<CDrillPoint> starts =
      RouteStarts(*input.ordered, input.refined);
  std::vector<SlotFigures> figures(
      static_cast<size_t>(input.ordered->slot_count()));
  for (int slot = 0; slot < input.ordered->slot_count(); ++slot) {
    const std::vector<CDrillPoint>& holes = input.ordered->holes(slot);
    SlotFigures& f = figures[static_cast<size_t>(slot)];
    if (!holes.empty()) {
      f.file_order = MoveFigures(
          starts[slot], input.file_order->first_holes[slot], input.velocities);
      f.file_order += input.file_order->inner[slot];
      f.ordered = MoveFigures(starts[slot], holes.front(), input.velocities);
      f.ordered += InnerRouteFigures(holes, input.velocities);
    }
  }
  return figures;
}

// True where the file's order was written for the table's `slot`.
bool FileOrderKept(const ReportInput& input, int slot) {
  const size_t i = static_cast<size_t>(slot);
  return input.file_order_kept != nullptr &&
         i < input.file_order_kept->size() && (*input.file_order_kept)[i];
}

// The slots the file gave the table's `slot`, milled, drilled as rows or
// skipped alike.
size_t SlotsOf(const ReportInput& input, int slot) {
  const std::vector<size_t>& before = input.slots.per_slot;
  return static_cast<size_t>(slot) < before.size()
             ? before[static_cast<size_t>(slot)]
             : input.ordered->cuts(slot).size();
}

// The unit the travel is given in: the output's, or the file's numbers
// times -u in the plain reading.
std::string TravelUnit(const ReportInput& input) {
  if (input.output_unit) {
    return *input.output_unit == UNIT_INCH ? "in" : "mm";
  }
  const ScaleAdvice advice = AdviseScale(ScaleFacts(input));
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
  rows.push_back({"Total", "", std::to_string(total_holes),
                  std::to_string(total_slots), FigureText(total_file.length),
                  FigureText(total_ordered.length),
                  Percent(total_file.length, total_ordered.length),
                  FigureText(total_ordered.time)});
  return AlignRows(rows);
}

HoleExtent HolesExtent(const CToolTable& table) {
  HoleExtent extent;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& p : table.holes(slot)) {
      extent.Add(p);
    }
  }
  return extent;
}

std::string ExtentLine(const CToolTable& table) {
  const HoleExtent extent = HolesExtent(table);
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
  return unit == UNIT_INCH ? "inch" : "metric";
}

// What decided the reading of a file that does not say it all: the
// report's words and the JSON's key.
struct EvidenceRow {
  ReadingEvidence evidence;
  const char* name;
  const char* key;
};
constexpr EvidenceRow kEvidenceRows[] = {
    {EVIDENCE_JOB, "the board of the job's other files", "job"},
    {EVIDENCE_SPACING, "the holes' spacing", "spacing"},
    {EVIDENCE_DEFAULT, "the writer's default", "default"},
    {EVIDENCE_SMALLEST, "the smallest board", "smallest"},
};

const char* EvidenceName(const JudgedReading& judged) {
  for (const EvidenceRow& row : kEvidenceRows) {
    if (row.evidence == judged.evidence) {
      return row.name;
    }
  }
  return judged.certain ? "the file's declarations" : "the default rules";
}

const char* EvidenceKey(const JudgedReading& judged) {
  for (const EvidenceRow& row : kEvidenceRows) {
    if (row.evidence == judged.evidence) {
      return row.key;
    }
  }
  return judged.certain ? "declared" : "rules";
}

const CandidateReading* Candidate(const JudgedReading& judged, int index) {
  return index >= 0 && static_cast<size_t>(index) < judged.candidates.size()
             ? &judged.candidates[static_cast<size_t>(index)]
             : nullptr;
}

std::string DeclarationsLine(const ReportInput& input) {
  const DrillFileFacts& facts = *input.facts;
  std::string units = "none";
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
  if (input.judged != nullptr && input.judged->chosen >= 0) {
    const CandidateReading& c = input.judged->candidates[input.judged->chosen];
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
    if (const CandidateReading* runner_up =
            Candidate(*input.judged, input.judged->runner_up)) {
      judged += ", runner-up " + CandidateName(*runner_up);
    }
  }
  return "File declares: units " + units + ", zeros " + zeros + ", digits " +
         decimals + ", decimal points " + points + judged +
         "; unit used: " + used + "\n";
}

// The JSON of the reading --units took: the reading, the evidence that
// decided it and the runner-up; null in the plain reading.
std::string JsonReading(const ReportInput& input) {
  if (input.judged == nullptr || !input.output_unit) {
    return "null";
  }
  const JudgedReading& judged = *input.judged;
  const CandidateReading* chosen = Candidate(judged, judged.chosen);
  const CandidateReading* runner_up = Candidate(judged, judged.runner_up);
  return std::string("{\"judged\": ") + (chosen ? "true" : "false") +
         ", \"reading\": " +
         (chosen ? JsonString(CandidateName(*chosen)) : "null") +
         ", \"evidence\": " + JsonString(EvidenceKey(judged)) +
         ", \"runner_up\": " +
         (runner_up ? JsonString(CandidateName(*runner_up)) : "null") +
         ", \"in_doubt\": " + (judged.rival >= 0 ? "true" : "false") + "}";
}

std::string WarningLine(unsigned line, const char* what) {
  return LineText(line) + ": " + what + "; --units=mm reads the file exactly";
}

bool HasHoles(const CToolTable& table) {
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!table.holes(slot).empty()) {
      return true;
    }
  }
  return false;
}

// Where merged tool `merged` came from: "a.drl T1, b.drl T3".
std::string SourcesText(const ReportInput& input, size_t merged) {
  std::string text;
  const char* separator = "";
  for (const ToolOrigin& origin : (*input.origins)[merged]) {
    text += separator + input.files[origin.file] + " T" +
            std::to_string(origin.tool);
    separator = ", ";
  }
  return text;
}

bool Merged(const ReportInput& input) {
  return input.origins != nullptr && !input.origins->empty();
}

// The sizes a bit drills: "0.790, 0.810".
// " (carbide-0.8, F60.000, S20000)": what --bit-file says of a slot's
// bit, or "" for none.
std::string BitRowText(const ReportInput& input, int slot) {
  if (input.bit_rows == nullptr) {
    return "";
  }
  const BitRow* bit = FindBit(*input.bit_rows, input.ordered->diameter(slot));
  if (bit == nullptr) {
    return "";
  }
  std::vector<std::string> parts;
  if (!bit->name.empty()) {
    parts.push_back(bit->name);
  }
  if (bit->feed) {
    parts.push_back("F" + Fixed3(*bit->feed));
  }
  if (bit->spindle) {
    parts.push_back("S" + std::to_string(*bit->spindle));
  }
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? " (" : ", ") + part;
  }
  return text.empty() ? "" : text + ")";
}

std::string BitSizesText(const ReportInput& input, int slot) {
  std::string text;
  const char* separator = "";
  for (double size : input.bits->sizes[static_cast<size_t>(slot)]) {
    text += separator + Fixed3(size);
    separator = ", ";
  }
  return text;
}

std::vector<std::string> TransformLines(const ReportInput& input) {
  std::vector<std::string> lines;
  if (input.transform) {
    const BoardTransform& transform = *input.transform;
    if (transform.mirror != MIRROR_NONE) {
      lines.push_back(
          std::string("Mirrored in ") +
          (transform.mirror == MIRROR_X ? "X" : "Y") + " about " +
          Fixed3(input.applied.mirror_axis) +
          (transform.mirror_axis ? "" : " (the middle of the holes)"));
    }
    if (input.applied.shift.x != 0 || input.applied.shift.y != 0) {
      lines.push_back("Moved by " + Fixed3(input.applied.shift.x) + ", " +
                      Fixed3(input.applied.shift.y));
    }
  }
  if (input.slots.slots > 0) {
    const char* what = input.slot_mode == SLOTS_DRILL  ? "drilled as rows"
                       : input.slot_mode == SLOTS_MILL ? "milled"
                                                       : "skipped";
    lines.push_back("Slots: " + std::to_string(input.slots.slots) + ", " +
                    what);
  }
  return lines;
}

// The number the program drills the merged tool `merged` with: its own
// slot's, or that of the bit that took its size.
long MergedToolNumber(const ReportInput& input, size_t merged) {
  const double size = (*input.merged_diameters)[merged];
  int drilled_by = static_cast<int>(merged);
  if (input.bits != nullptr && !input.bits->sizes.empty()) {
    drilled_by = -1;
    for (size_t slot = 0; slot < input.bits->sizes.size(); ++slot) {
      for (double taken : input.bits->sizes[slot]) {
        if (drilled_by < 0 && std::fabs(taken - size) < 1e-9) {
          drilled_by = static_cast<int>(slot);
        }
      }
    }
  }
  if (drilled_by < 0 || drilled_by >= input.ordered->slot_count()) {
    return static_cast<long>(merged) + 1;
  }
  const size_t slot = static_cast<size_t>(drilled_by);
  return input.tool_numbers != nullptr && slot < input.tool_numbers->size()
             ? (*input.tool_numbers)[slot]
             : input.ordered->tool(drilled_by);
}

// What the board steps did: where the merged tools came from, the bits,
// the transform and the slots.
std::string BoardLines(const ReportInput& input) {
  std::string text;
  if (Merged(input)) {
    for (size_t i = 0; i < input.origins->size(); ++i) {
      text += "Merged T" + std::to_string(MergedToolNumber(input, i)) + " " +
              Fixed3((*input.merged_diameters)[i]) + ": " +
              SourcesText(input, i) + "\n";
    }
  }
  if (input.bits != nullptr) {
    for (size_t i = 0; i < input.bits->sizes.size(); ++i) {
      const int slot = static_cast<int>(i);
      const bool milled = input.ordered->mill_diameter(slot) > 0;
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
    if (number != 0 && number != input.ordered->tool(slot)) {
      pairs += (pairs.empty() ? " T" : ", T") +
               std::to_string(input.ordered->tool(slot)) + " as T" +
               std::to_string(number);
    }
  }
  return pairs.empty() ? "" : "Tool numbers written:" + pairs + "\n";
}

std::string ScaleLine(const ReportInput& input) {
  const ScaleAdvice advice = AdviseScale(ScaleFacts(input));
  return "Scale: -u" + UnitText(advice.millimetre_unit) +
         " gives millimetres, -u" + UnitText(advice.inch_unit) +
         " gives inches (" + advice.reason + ")\n";
}

}  // namespace

std::string CandidateName(const CandidateReading& c) {
  return std::string(c.unit == UNIT_MM ? "mm" : "inch") +
         (c.zeros == ZEROS_LEADING_KEPT ? " LZ " : " TZ ") +
         std::to_string(c.digits.integers) + ":" +
         std::to_string(c.digits.decimals);
}

std::vector<std::string> PlainReadingWarnings(const DrillFileFacts& facts) {
  std::vector<std::string> warnings;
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
  if (DropsTrailingZeros(facts)) {
    warnings.push_back(
        WarningLine(facts.first_short_line,
                    "trailing zeros are dropped, so no -u reads every "
                    "coordinate right"));
  }
  return warnings;
}

// "1 min 05 s", "12 s": the job time as a user reads it.
std::string MinutesAndSeconds(double seconds) {
  if (!FigureFits(seconds)) {
    return "not known: too long";
  }
  const long whole = std::lround(seconds);
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%ld s", whole);
  } else {
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  }
  return text;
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
    if (block.tool == 0 && block.seconds == 0) {
      continue;
    }
    text += "  " +
            (block.tool == 0 ? std::string("start")
                             : "T" + std::to_string(block.tool)) +
            ": " + MinutesAndSeconds(block.seconds) + "\n";
  }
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
  if (!input.output_unit && HasHoles(*input.ordered)) {
    text += ScaleLine(input);
  }
  text += ToolNumberLine(input);
  text += BoardLines(input);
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

// " mm" or " in" after a length, "" when the plain reading leaves the unit
// unknown.
std::string UnitSuffix(const ReportInput& input) {
  if (!input.output_unit) {
    return "";
  }
  return *input.output_unit == UNIT_INCH ? " in" : " mm";
}

// The preview's legend: per tool its number, size and count, the bit that
// drills it and the files it came from; under it what moved the board.
PreviewLegend PreviewLegendFor(const ReportInput& input) {
  PreviewLegend legend;
  const CToolTable& table = *input.ordered;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    const size_t holes = table.holes(slot).size();
    const size_t cuts = table.cuts(slot).size();
    std::string text = "T" + std::to_string(table.tool(slot));
    const double diameter = (*input.diameters)[static_cast<size_t>(slot)];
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
      text += (table.mill_diameter(slot) > 0 ? "; bit mills " : "; bit for ") +
              BitSizesText(input, slot) + BitRowText(input, slot);
    }
    if (Merged(input)) {
      // The merged tools this one drills: its own size, or the sizes its
      // bit took.
      std::vector<double> sizes = {table.diameter(slot)};
      if (input.bits != nullptr &&
          static_cast<size_t>(slot) < input.bits->sizes.size()) {
        sizes = input.bits->sizes[static_cast<size_t>(slot)];
      }
      const char* separator = "; from ";
      for (size_t i = 0; i < input.merged_diameters->size(); ++i) {
        for (double size : sizes) {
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
        if (block.tool == written && written != 0) {
          text += "; " + MinutesAndSeconds(block.seconds);
          break;
        }
      }
    }
    legend.tools.push_back(text);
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
  legend.unit = UnitSuffix(input).empty() ? "" : UnitSuffix(input).substr(1);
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

namespace {

// A number as the text report writes it (three decimals), or null.
std::string JsonNumber(double value, bool known = true) {
  return known && FigureFits(value) ? Fixed3(value) : "null";
}

// The seconds of the block that drills the tool written as `written`.
std::optional<double> BlockSeconds(const ReportInput& input, long written) {
  if (input.time == nullptr || input.time->feed_unknown) {
    return std::nullopt;
  }
  for (const BlockTime& block : input.time->blocks) {
    if (block.tool == written && written != 0) {
      return block.seconds;
    }
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The document's last field, and its end.
std::string JsonWarningList(const std::vector<std::string>& warnings) {
  std::string list = "\"warnings\": [";
  for (size_t i = 0; i < warnings.size(); ++i) {
    list += (i > 0 ? ", " : "") + JsonString(warnings[i]);
  }
  return list + "]\n}\n";
}

}  // namespace

std::string FormatJsonReport(const ReportInput& input) {
  const CToolTable& table = *input.ordered;
  const std::vector<SlotFigures> figures = ReportSlotFigures(input);
  std::string tools;
  RouteFigures file_total;
  RouteFigures ordered_total;
  size_t holes_total = 0;
  size_t slots_total = 0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    const SlotFigures& f = figures[static_cast<size_t>(slot)];
    const size_t holes = table.holes(slot).size();
    const double diameter = (*input.diameters)[static_cast<size_t>(slot)];
    const long written =
        input.tool_numbers != nullptr && !input.tool_numbers->empty()
            ? (*input.tool_numbers)[static_cast<size_t>(slot)]
            : table.tool(slot);
    const std::optional<double> seconds = BlockSeconds(input, written);
    std::string bit = "null";
    std::string sizes = "[]";
    if (input.bits != nullptr &&
        static_cast<size_t>(slot) < input.bits->sizes.size()) {
      bit = Fixed3(table.diameter(slot));
      sizes = "[";
      for (double size : input.bits->sizes[static_cast<size_t>(slot)]) {
        sizes += (sizes.size() > 1 ? ", " : "") + Fixed3(size);
      }
      sizes += "]";
    }
    tools += tools.empty() ? "    {" : ",\n    {";
    tools += "\"tool\": " + std::to_string(table.tool(slot));
    tools += ", \"written_as\": " + std::to_string(written);
    tools += ", \"diameter\": " + JsonNumber(diameter, diameter > 0);
    tools += ", \"bit\": " + bit;
    tools += ", \"bit_drills\": " + sizes;
    if (input.bit_rows != nullptr && !input.bit_rows->empty()) {
      // What --bit-file says of the bit, where it gives one.
      const BitRow* row = FindBit(*input.bit_rows, table.diameter(slot));
      tools += ", \"bit_name\": " + (row != nullptr && !row->name.empty()
                                         ? JsonString(row->name)
                                         : std::string("null"));
      tools += ", \"bit_feed\": " + (row != nullptr && row->feed
                                         ? Fixed3(*row->feed)
                                         : std::string("null"));
      tools += ", \"bit_spindle\": " + (row != nullptr && row->spindle
                                            ? std::to_string(*row->spindle)
                                            : std::string("null"));
    }
    tools += ", \"holes\": " + std::to_string(holes);
    tools += ", \"slots\": " + std::to_string(SlotsOf(input, slot));
    tools += ", \"file_order_travel\": " + Fixed3(f.file_order.length);
    tools += ", \"ordered_travel\": " + Fixed3(f.ordered.length);
    tools += ", \"rapid_time\": " + JsonNumber(f.ordered.time);
    const bool kept = FileOrderKept(input, slot);
    tools += std::string(", \"route\": ") +
             (kept ? "\"file_order\"" : "\"ordered\"");
    tools += ", \"seconds\": " + JsonNumber(seconds.value_or(0), !!seconds);
    tools += "}";
    file_total += f.file_order;
    ordered_total += f.ordered;
    holes_total += holes;
    slots_total += SlotsOf(input, slot);
  }
  const bool timed = input.time != nullptr && !input.time->feed_unknown;
  std::string json = "{\n  \"unit\": ";
  json += input.output_unit
              ? JsonString(*input.output_unit == UNIT_INCH ? "inch" : "mm")
              : "null";
  json +=
      ",\n  \"total\": {\"holes\": " + std::to_string(holes_total) +
      ", \"slots\": " + std::to_string(slots_total) +
      ", \"file_order_travel\": " + Fixed3(file_total.length) +
      ", \"ordered_travel\": " + Fixed3(ordered_total.length) +
      ", \"rapid_time\": " + JsonNumber(ordered_total.time) +
      ", \"seconds\": " + JsonNumber(timed ? input.time->seconds : 0, timed) +
      ", \"tool_changes\": " +
      std::to_string(input.time != nullptr ? input.time->tool_changes : 0) +
      "},\n";
  json += "  \"time_model\": ";
  json += input.time == nullptr ? "null"
          : input.exact_stop    ? "\"exact-stop\""
                                : "\"grbl-planner\"";
  json += ",\n  \"tools\": [\n" + tools + "\n  ],\n";
  const HoleExtent extent = HolesExtent(table);
  json += "  \"extent\": ";
  json += extent.any ? "{\"x_min\": " + Fixed3(extent.low.x) +
                           ", \"x_max\": " + Fixed3(extent.high.x) +
                           ", \"y_min\": " + Fixed3(extent.low.y) +
                           ", \"y_max\": " + Fixed3(extent.high.y) + "}"
                     : "null";
  std::string scale = ScaleLine(input);
  json += ",\n  \"scale\": ";
  if (!input.output_unit && HasHoles(table) && !scale.empty()) {
    scale.pop_back();  // its line end
    json += JsonString(scale);
  } else {
    json += "null";
  }
  json += ",\n  \"reading\": " + JsonReading(input);
  json += ",\n  \"transforms\": [";
  const std::vector<std::string> moved = TransformLines(input);
  for (size_t i = 0; i < moved.size(); ++i) {
    json += (i > 0 ? ", " : "") + JsonString(moved[i]);
  }
  json += "],\n  ";
  return json + JsonWarningList(ReportWarnings(input));
}

std::string WithJsonWarnings(const std::string& json,
                             const std::vector<std::string>& warnings) {
  const size_t list = json.rfind("\"warnings\": [");
  if (list == std::string::npos) {
    return json;
  }
  return json.substr(0, list) + JsonWarningList(warnings);
}

std::string JsonError(const std::string& message,
                      const quenlith::Error& error) {
  return "{\"error\": " + JsonString(message) +
         ", \"exit\": " + std::to_string(error.status) +
         ", \"kind\": " + JsonString(quenlith::ErrorKindName(error.kind)) +
         ", \"concerns\": " + JsonString(error.concerns) + "}\n";
}
