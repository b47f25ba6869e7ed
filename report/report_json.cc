/*
 * Builds the JSON report as text, section by section, from the ReportInput and the shared pieces
 * the text report also uses. FormatJsonReport works out the slot figures once, then makes one pass
 * over the slots that both writes the tool objects and adds up the totals, and joins the sections
 * in a fixed order. The warnings have to come last, because WithJsonWarnings cuts a finished
 * document at that key and writes a new tail. Both take that tail, closing brace included, from
 * JsonWarningList. A failed run gets a separate object from JsonError, with keys of its own.
 */
#include "report/report_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "gcode/program_text.h"
#include "report/report_pieces.h"
#include "report/report_text.h"

namespace {

// The JSON of the reading --units took: the reading, the evidence that
// decided it and the runner-up; null in the plain reading.
std::string JsonReading(const ReportInput& input) {
  // Without an output unit the run used the plain reading, so a judgement that was made all the
  // same is not shown as the reading taken.
  if (input.judged == nullptr || !input.output_unit) {
    return "null";
  }
  const JudgedReading& judged = *input.judged;
  // Candidate gives nullptr for an index such as -1. That alone turns "reading" or "runner_up"
  // into null, and makes "judged" false when no candidate was chosen.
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

// A number as the text report writes it (three decimals), or null.
std::string JsonNumber(double value, bool known = true) {
  // FigureFits is false for NaN and infinity too, so neither can leave here as a word that JSON
  // has no number for.
  return known && FigureFits(value) ? Fixed3(value) : "null";
}

// The seconds of the block that drills the tool written as `written`.
std::optional<double> BlockSeconds(const ReportInput& input, long written) {
  // With the feed unknown the block times are not used, and each tool's "seconds" becomes null.
  if (input.time == nullptr || input.time->feed_unknown) {
    return std::nullopt;
  }
  for (const BlockTime& block : input.time->blocks) {
    // Blocks carry the number the program writes, not the table's. A block numbered 0 holds what
    // comes before the first tool, so a `written` of 0 must not match it and take its time.
    if (block.tool == written && written != 0) {
      return block.seconds;
    }
  }
  return std::nullopt;
}

// The document's last field, and its end.
std::string JsonWarningList(const std::vector<std::string>& warnings) {
  // The brace closes the object that FormatJsonReport opens, so nothing can be appended after this
  // field.
  return "\"warnings\": " + JsonStringList(warnings) + "\n}\n";
}

}  // namespace

namespace {

// The number the program writes for the table's `slot`.
long WrittenAs(const ReportInput& input, int slot) {
  // A missing or empty list means that the program keeps the table's own numbers. A list that is
  // not empty needs an entry for each slot, as it is indexed without a check.
  return input.tool_numbers != nullptr && !input.tool_numbers->empty()
             ? (*input.tool_numbers)[static_cast<size_t>(slot)]
             : input.ordered->tool(slot);
}

// A tool's "bit" and "bit_drills", and what --bit-file says of its bit.
std::string JsonBitFields(const ReportInput& input, int slot) {
  const CToolTable& table = *input.ordered;
  std::string bit = "null";
  std::string sizes = "[]";
  // A slot beyond the bits' list keeps the defaults, null and an empty array.
  if (input.bits != nullptr &&
      static_cast<size_t>(slot) < input.bits->sizes.size()) {
    bit = Fixed3(table.diameter(slot));
    sizes = "[";
    for (double size : input.bits->sizes[static_cast<size_t>(slot)]) {
      // The text starts as "[", one character long, so only the first size goes without a comma:
      // 0.79 and 0.81 give [0.790, 0.810].
      sizes += (sizes.size() > 1 ? ", " : "") + Fixed3(size);
    }
    sizes += "]";
  }
  std::string fields = ", \"bit\": " + bit + ", \"bit_drills\": " + sizes;
  // These three keys appear only when there are bit rows. Once they appear, a bit that was not
  // found or a value its row lacks is null, so the tools of one document share the same keys.
  if (input.bit_rows != nullptr && !input.bit_rows->empty()) {
    const BitRow* row = FindBit(*input.bit_rows, table.diameter(slot));
    fields += ", \"bit_name\": " + (row != nullptr && !row->name.empty()
                                        ? JsonString(row->name)
                                        : std::string("null"));
    fields += ", \"bit_feed\": " + (row != nullptr && row->feed
                                        ? Fixed3(*row->feed)
                                        : std::string("null"));
    fields += ", \"bit_spindle\": " + (row != nullptr && row->spindle
                                           ? std::to_string(*row->spindle)
                                           : std::string("null"));
  }
  return fields;
}

// One object of "tools".
std::string JsonTool(const ReportInput& input, int slot, const SlotFigures& f) {
  const CToolTable& table = *input.ordered;
  const double diameter = (*input.diameters)[static_cast<size_t>(slot)];
  // "tool" is the table's number and "written_as" the program's. The block time must be looked up
  // by the second.
  const long written = WrittenAs(input, slot);
  const std::optional<double> seconds = BlockSeconds(input, written);
  return "{\"tool\": " + std::to_string(table.tool(slot)) +
         ", \"written_as\": " + std::to_string(written) +
         ", \"diameter\": " + JsonNumber(diameter, diameter > 0) +
         JsonBitFields(input, slot) +
         ", \"holes\": " + std::to_string(table.holes(slot).size()) +
         ", \"slots\": " + std::to_string(SlotsOf(input, slot)) +
         ", \"file_order_travel\": " + Fixed3(f.file_order.length) +
         ", \"ordered_travel\": " + Fixed3(f.ordered.length) +
         ", \"rapid_time\": " + JsonNumber(f.ordered.time) + ", \"route\": " +
         (FileOrderKept(input, slot) ? "\"file_order\"" : "\"ordered\"") +
         ", \"seconds\": " + JsonNumber(seconds.value_or(0), !!seconds) + "}";
}

// The sums of the tools' figures.
struct JsonTotals {
  RouteFigures file_order;
  RouteFigures ordered;
  size_t holes = 0;
  size_t slots = 0;
};

std::string JsonTotal(const ReportInput& input, const JsonTotals& totals) {
  // An unknown feed makes "seconds" null, yet the tool changes are still given, since that count
  // does not depend on `feed_unknown`. Without a job time the count is 0.
  const bool timed = input.time != nullptr && !input.time->feed_unknown;
  return "{\"holes\": " + std::to_string(totals.holes) +
         ", \"slots\": " + std::to_string(totals.slots) +
         ", \"file_order_travel\": " + Fixed3(totals.file_order.length) +
         ", \"ordered_travel\": " + Fixed3(totals.ordered.length) +
         ", \"rapid_time\": " + JsonNumber(totals.ordered.time) +
         ", \"seconds\": " +
         JsonNumber(timed ? input.time->seconds : 0, timed) +
         ", \"tool_changes\": " +
         std::to_string(input.time != nullptr ? input.time->tool_changes : 0) +
         "}";
}

std::string JsonTimeModel(const ReportInput& input) {
  // Null when no job time was worked out. Otherwise it names the planner that the seconds assume,
  // by the same flag that picks the wording in JobTimeLines.
  return input.time == nullptr ? "null"
         : input.exact_stop    ? "\"exact-stop\""
                               : "\"grbl-planner\"";
}

std::string JsonExtent(const CToolTable& table) {
  const HoleExtent extent = HolesExtent(table);
  // Null instead of zeros, so that a table without holes is not taken for a board lying at 0, 0.
  return extent.any ? "{\"x_min\": " + Fixed3(extent.low.x) +
                          ", \"x_max\": " + Fixed3(extent.high.x) +
                          ", \"y_min\": " + Fixed3(extent.low.y) +
                          ", \"y_max\": " + Fixed3(extent.high.y) + "}"
                    : "null";
}

// The plain reading's -u advice, where the unit is not known.
std::string JsonScale(const ReportInput& input) {
  std::string scale = ScaleLine(input);
  // The first two tests match the condition under which FormatReport prints its scale line. The
  // third keeps pop_back() off an empty string.
  if (input.output_unit || !HasHoles(*input.ordered) || scale.empty()) {
    return "null";
  }
  scale.pop_back();  // its line end
  return JsonString(scale);
}

// The programs the run writes: one per tool when split, else the one.
std::string JsonPrograms(const ReportInput& input) {
  // Held in a named variable because `names` may refer to it until the list is written.
  const std::vector<std::string> one = {input.program};
  const std::vector<std::string>& names =
      input.written != nullptr && !input.written->empty() ? *input.written
                                                          : one;
  return JsonStringList(names);
}

std::string JsonTransforms(const ReportInput& input) {
  return JsonStringList(TransformLines(input));
}

}  // namespace

std::string FormatJsonReport(const ReportInput& input) {
  const CToolTable& table = *input.ordered;
  // One entry per slot, in the table's order, so the loop below can index it by slot.
  const std::vector<SlotFigures> figures = ReportSlotFigures(input);
  std::string tools;
  JsonTotals totals;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    const SlotFigures& f = figures[static_cast<size_t>(slot)];
    // The separator goes before each object but the first, so no comma trails. A table without
    // slots leaves `tools` empty and "tools" an empty array.
    tools += (tools.empty() ? "    " : ",\n    ") + JsonTool(input, slot, f);
    totals.file_order += f.file_order;
    totals.ordered += f.ordered;
    totals.holes += table.holes(slot).size();
    totals.slots += SlotsOf(input, slot);
  }
  const std::string unit =
      input.output_unit
          ? JsonString(*input.output_unit == UNIT_INCH ? "inch" : "mm")
          : "null";
  return "{\n  \"unit\": " + unit +
         ",\n  \"total\": " + JsonTotal(input, totals) +
         ",\n  \"time_model\": " + JsonTimeModel(input) +
         ",\n  \"tools\": [\n" + tools +
         "\n  ],\n  \"extent\": " + JsonExtent(table) +
         ",\n  \"scale\": " + JsonScale(input) +
         ",\n  \"reading\": " + JsonReading(input) +
         ",\n  \"transforms\": " + JsonTransforms(input) +
         ",\n  \"programs\": " + JsonPrograms(input) + ",\n  " +
         JsonWarningList(ReportWarnings(input));
}

std::string WithJsonWarnings(const std::string& json,
                             const std::vector<std::string>& warnings) {
  // Searched from the end, where JsonWarningList put the key. A document without that list, such
  // as the one JsonError makes, goes back unchanged.
  const size_t list = json.rfind("\"warnings\": [");
  if (list == std::string::npos) {
    return json;
  }
  // Everything from the key on is dropped, the closing brace too, and JsonWarningList writes both
  // again.
  return json.substr(0, list) + JsonWarningList(warnings);
}

std::string JsonError(const std::string& message,
                      const quenlith::Error& error) {
  // "exit" is written as a bare number, the other three values as strings.
  return "{\"error\": " + JsonString(message) +
         ", \"exit\": " + std::to_string(error.status) +
         ", \"kind\": " + JsonString(quenlith::ErrorKindName(error.kind)) +
         ", \"concerns\": " + JsonString(error.concerns) + "}\n";
}
