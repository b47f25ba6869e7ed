/*
 * Turns a converted drill table into the text report. The calls have an order: MeasureFileOrder
 * has to see the table while its holes still stand in file order, and its figures then travel in
 * ReportInput beside the ordered table. FormatReport joins a table of figures per slot, the extent
 * and the file's declarations, and for the plain reading adds the scale advice and warnings.
 * SlotDiameters, the two measured tables and the ordered table are indexed by the same slot
 * number, which is what lets SlotTable pair them up. Nothing is kept between calls.
 */
#include "app/report.h"

#include <algorithm>
#include <cstdio>

#include "base/format_fixed.h"
#include "board/hole_extent.h"
#include "drill/scale_advice.h"

namespace {

std::string Fixed3(double value) {
  std::string text;
  AppendFixed3(value, &text);
  return text;
}

// A -u value as a user would type it back.
std::string UnitText(double unit) {
  // Ten significant digits without trailing zeros, so 0.001 prints as "0.001"; a value under
  // 0.0001 comes out in exponent form.
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", unit);
  return text;
}

// The saving relative to `before`: 200 to 150 gives "25.0%", and a route that got longer shows a
// negative figure, 80 to 100 giving "-25.0%". The negated test also catches NaN, so a slot with no
// travel shows "-" instead of a division by zero.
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
  // The first pass finds the widths, the second pads. Rows may differ in length: the resize only
  // ever grows the list, and a new column starts at width 0.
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
      // Cannot wrap below zero, since the first pass made the width at least the size of each cell
      // in its column.
      const std::string pad(widths[i] - row[i].size(), ' ');
      line += i == 0 ? row[i] + pad : "  " + pad + row[i];
    }
    // Drops the padding after a short last cell. For a line of spaces only, find_last_not_of
    // returns npos, and npos + 1 is 0, so the whole line is erased.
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
  // Reached when SlotDiameters left 0. Only the plain reading with separate tools falls back on
  // the file's own value, so 0.8 in a metric file shows as "0.800 mm"; the suffix marks it as not
  // converted.
  const double written =
      input.use_tools && !input.output_unit
          ? input.facts->DiameterOf(input.ordered->tool(slot))
          : 0.0;
  if (!(written > 0)) {
    return "-";
  }
  return Fixed3(written) +
         (AdviseScale(*input.facts).file_unit == UNIT_INCH ? " in" : " mm");
}

std::string SlotTable(const ReportInput& input) {
  std::vector<Row> rows = {{"Tool", "Diameter", "Holes", "File order",
                            "Ordered", "Saving", "Rapid time"}};
  // Both routes of a slot are measured from the same start, so the saving compares only the order
  // of its holes.
  const std::vector<CDrillPoint> starts =
      RouteStarts(*input.ordered, input.refined);
  RouteFigures total_file;
  RouteFigures total_ordered;
  size_t total_holes = 0;
  for (int slot = 0; slot < input.ordered->slot_count(); ++slot) {
    const std::vector<CDrillPoint>& holes = input.ordered->holes(slot);
    RouteFigures file_order;
    RouteFigures ordered;
    // An empty slot has no first hole to travel to: front() would be undefined and its entry in
    // first_holes is a placeholder. It keeps zero figures and still gets a row.
    if (!holes.empty()) {
      file_order = MoveFigures(
          starts[slot], input.file_order->first_holes[slot], input.velocities);
      file_order += input.file_order->inner[slot];
      ordered = MoveFigures(starts[slot], holes.front(), input.velocities);
      ordered += InnerRouteFigures(holes, input.velocities);
    }
    total_file += file_order;
    total_ordered += ordered;
    total_holes += holes.size();
    rows.push_back({"T" + std::to_string(input.ordered->tool(slot)),
                    DiameterText(input, slot), std::to_string(holes.size()),
                    Fixed3(file_order.length), Fixed3(ordered.length),
                    Percent(file_order.length, ordered.length),
                    Fixed3(ordered.time)});
  }
  // The total saving comes from the summed lengths, not from the slots' percentages: 100 to 50 and
  // 300 to 270 make 400 to 320, which is 20.0%, not the mean of 50% and 10%.
  rows.push_back({"Total", "", std::to_string(total_holes),
                  Fixed3(total_file.length), Fixed3(total_ordered.length),
                  Percent(total_file.length, total_ordered.length),
                  Fixed3(total_ordered.time)});
  return AlignRows(rows);
}

// Spans the hole positions over every slot; the diameters do not widen it. X from 1 to 11 gives a
// width of 10.000.
std::string ExtentLine(const CToolTable& table) {
  HoleExtent extent;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& p : table.holes(slot)) {
      extent.Add(p);
    }
  }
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

// A declared unit wins over one found only in tool-size comments, and the latter is labelled as
// such. Decimal points are "no" when no number has one (also when there are no numbers), "yes"
// when none of the counted numbers lacks one, else "some".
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
  return "File declares: units " + units + ", zeros " + zeros + ", digits " +
         decimals + ", decimal points " + points + "; unit used: " + used +
         "\n";
}

std::string WarningLine(unsigned line, const char* what) {
  return "Warning: line " + std::to_string(line) + ": " + what +
         "; --units=mm reads the file exactly\n";
}

// Tells whether scale advice has any coordinates to apply to.
bool HasHoles(const CToolTable& table) {
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!table.holes(slot).empty()) {
      return true;
    }
  }
  return false;
}

std::string ScaleLines(const ReportInput& input) {
  const ScaleAdvice advice = AdviseScale(*input.facts);
  std::string text = "Scale: -u" + UnitText(advice.millimetre_unit) +
                     " gives millimetres, -u" + UnitText(advice.inch_unit) +
                     " gives inches (" + advice.reason + ")\n";
  // The warning needs both comparisons to fail; a -u that matches either scale is accepted, since
  // the program may be wanted in either unit.
  if (!SameUnit(input.unit, advice.millimetre_unit) &&
      !SameUnit(input.unit, advice.inch_unit)) {
    text += "Warning: -u" + UnitText(input.unit) +
            " gives neither millimetres nor inches for this file\n";
  }
  return text;
}

}  // namespace

// Line number 0 means the file never used that feature. The warnings come in this fixed order, not
// by line number, and each kind appears at most once, however often the file repeats it.
std::string PlainReadingWarnings(const DrillFileFacts& facts) {
  std::string text;
  if (facts.first_repeat_line != 0) {
    text +=
        WarningLine(facts.first_repeat_line, "R repeat codes are not repeated");
  }
  if (facts.first_slot_line != 0) {
    text += WarningLine(facts.first_slot_line,
                        "G85 slots are drilled at their start only");
  }
  if (facts.first_route_line != 0) {
    text +=
        WarningLine(facts.first_route_line, "route moves are drilled as holes");
  }
  if (facts.first_offset_line != 0) {
    text += WarningLine(facts.first_offset_line, "G93 offsets are not applied");
  }
  if (facts.first_incremental_line != 0) {
    text += WarningLine(facts.first_incremental_line,
                        "incremental coordinates are read as absolute");
  }
  if (DropsTrailingZeros(facts)) {
    text += WarningLine(facts.first_short_line,
                        "trailing zeros are dropped, so no -u reads every "
                        "coordinate right");
  }
  return text;
}

std::vector<double> SlotDiameters(const CToolTable& table,
                                  const DrillFileFacts& facts, bool use_tools,
                                  std::optional<LengthUnit> output_unit,
                                  double unit) {
  // Sized to the slot count even when nothing is known, because the report indexes it by slot
  // without a check.
  std::vector<double> diameters(table.slot_count(), 0.0);
  if (!use_tools) {
    return diameters;  // one block holds every tool's holes
  }
  // The plain reading scales coordinates only; a diameter is in the
  // file's unit, which -u turns into millimetres or inches or neither.
  const ScaleAdvice advice = AdviseScale(facts);
  // Stays 0 when -u matches neither scale, which turns each diameter of the plain reading into
  // "not known".
  double factor = 0.0;
  if (SameUnit(unit, advice.millimetre_unit)) {
    // An inch file read in millimetres turns 0.04 into 1.016; a metric file needs no conversion.
    // The inch branch below mirrors this.
    factor = advice.file_unit == UNIT_INCH ? kMillimetresPerInch : 1.0;
  } else if (SameUnit(unit, advice.inch_unit)) {
    factor = advice.file_unit == UNIT_MM ? 1.0 / kMillimetresPerInch : 1.0;
  }
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    // With an output unit the table's diameters are used as they are and the factor plays no part.
    diameters[slot] = output_unit ? table.diameter(slot)
                                  : facts.DiameterOf(table.tool(slot)) * factor;
  }
  return diameters;
}

// `velocities` has to be the metric later given in ReportInput, or the two routes' figures would
// not be comparable.
FileOrderFigures MeasureFileOrder(const CToolTable& table,
                                  const DistanceMetric& velocities) {
  FileOrderFigures figures;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    const std::vector<CDrillPoint>& holes = table.holes(slot);
    // An empty slot gets a default point so that both lists keep one entry per slot.
    figures.first_holes.push_back(holes.empty() ? CDrillPoint() : holes[0]);
    figures.inner.push_back(InnerRouteFigures(holes, velocities));
  }
  return figures;
}

// The four pointers in `input` are dereferenced without a null check, so the caller sets them all
// first.
std::string FormatReport(const ReportInput& input) {
  std::string text = SlotTable(input);
  text += ExtentLine(*input.ordered);
  text += DeclarationsLine(input);
  if (!input.output_unit) {
    // Only the scale advice depends on there being holes; the warnings follow even for a table
    // without them.
    if (HasHoles(*input.ordered)) {
      text += ScaleLines(input);
    }
    text += PlainReadingWarnings(*input.facts);
  }
  return text;
}

void PrintReport(const ReportInput& input) {
  const std::string text = FormatReport(input);
  // Written by length and not as a format string, since the text contains '%' signs.
  std::fwrite(text.data(), 1, text.size(), stdout);
}
