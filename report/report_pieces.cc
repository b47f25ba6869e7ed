/*
 * Works out the figures and phrases that the text report, the JSON document and the legend have in
 * common, so that the three cannot disagree. The functions keep no state: each reads its
 * arguments, and a `slot` is an index into the ordered table, not a tool number. Optional data may
 * be absent, and most of the fallbacks for that are settled here. SourcesText and BitSizesText are
 * the exceptions: they follow their pointers unchecked, so a caller first tests Merged or
 * `input.bits`.
 */
#include "report/report_pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "drill/scale_advice.h"
#include "gcode/program_text.h"
#include "report/report_text.h"

const DrillFileFacts& ScaleFacts(const ReportInput& input) {
  // Returns a reference into what `input` points to, so it is valid only as long as those facts
  // are. `facts` must be set where `scale_facts` is not.
  return input.scale_facts != nullptr ? *input.scale_facts : *input.facts;
}

std::vector<SlotFigures> ReportSlotFigures(const ReportInput& input) {
  const std::vector<CDrillPoint> starts =
      RouteStarts(*input.ordered, input.refined);
  std::vector<SlotFigures> figures(
      static_cast<size_t>(input.ordered->slot_count()));
  for (int slot = 0; slot < input.ordered->slot_count(); ++slot) {
    const std::vector<CDrillPoint>& holes = input.ordered->holes(slot);
    SlotFigures& f = figures[static_cast<size_t>(slot)];
    // A slot without holes keeps its default figures. The test also guards front(), which must not
    // be called on an empty vector.
    if (!holes.empty()) {
      // A route is the move from the slot's start to its first hole plus the moves between its
      // holes. Both orders are measured from the same start, so their difference comes from the
      // order alone.
      f.file_order = MoveFigures(
          starts[slot], input.file_order->first_holes[slot], input.velocities);
      // Measured beforehand and handed in, since the ordered table has its holes in the new order
      // only.
      f.file_order += input.file_order->inner[slot];
      f.ordered = MoveFigures(starts[slot], holes.front(), input.velocities);
      f.ordered += InnerRouteFigures(holes, input.velocities);
    }
  }
  return figures;
}

bool FileOrderKept(const ReportInput& input, int slot) {
  const size_t i = static_cast<size_t>(slot);
  // False also for a missing or short list. RouteLine looks at the pointer itself to tell "no
  // list" from "not kept".
  return input.file_order_kept != nullptr &&
         i < input.file_order_kept->size() && (*input.file_order_kept)[i];
}

size_t SlotsOf(const ReportInput& input, int slot) {
  const std::vector<size_t>& before = input.slots.per_slot;
  // The table's cuts stand in for a slot that the counts do not reach.
  return static_cast<size_t>(slot) < before.size()
             ? before[static_cast<size_t>(slot)]
             : input.ordered->cuts(slot).size();
}

HoleExtent HolesExtent(const CToolTable& table) {
  HoleExtent extent;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& p : table.holes(slot)) {
      // Only the hole's point is added, not its diameter, so the extent runs between hole centres.
      // Callers test `any` before they use the corners.
      extent.Add(p);
    }
  }
  return extent;
}

namespace {

// What decided the reading of a file that does not say it all: the
// report's words and the JSON's key.
struct EvidenceRow {
  ReadingEvidence evidence;
  const char* name;
  const char* key;
};
// Evidence without a row here falls through to the wording for declarations or rules, so a new
// kind needs a row to be named.
constexpr EvidenceRow kEvidenceRows[] = {
    {EVIDENCE_JOB, "the board of the job's other files", "job"},
    {EVIDENCE_SPACING, "the holes' spacing", "spacing"},
    {EVIDENCE_DEFAULT, "the writer's default", "default"},
    {EVIDENCE_SMALLEST, "the smallest board", "smallest"},
};

}  // namespace

const char* EvidenceName(const JudgedReading& judged) {
  for (const EvidenceRow& row : kEvidenceRows) {
    if (row.evidence == judged.evidence) {
      return row.name;
    }
  }
  // `certain` is consulted only when no row matched.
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
  // The sign is tested before the cast, since a negative index means that there is no candidate.
  // The pointer leads into `judged.candidates` and is valid only while that vector is unchanged.
  return index >= 0 && static_cast<size_t>(index) < judged.candidates.size()
             ? &judged.candidates[static_cast<size_t>(index)]
             : nullptr;
}

bool HasHoles(const CToolTable& table) {
  // Having slots is not enough, as a slot may be without holes.
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!table.holes(slot).empty()) {
      return true;
    }
  }
  return false;
}

std::string SourcesText(const ReportInput& input, size_t merged) {
  std::string text;
  const char* separator = "";
  // `merged` counts the merged tools, not the table's slots, and each origin names its file by an
  // index into `input.files`.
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

std::string BitRowText(const ReportInput& input, int slot) {
  if (input.bit_rows == nullptr) {
    return "";
  }
  const BitRow* bit = FindBit(*input.bit_rows, input.ordered->diameter(slot));
  if (bit == nullptr) {
    return "";
  }
  // Only what the row holds is collected, so a row with a name and a feed gives " (carbide-0.8,
  // F60.000)" and one with nothing gives "".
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
    // The first part opens the bracket, and the return below closes it only if there was one.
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
    // A move of exactly zero both ways is no move and gets no line.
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

std::string MinutesAndSeconds(double seconds) {
  // Keeps NaN, infinity and huge values away from lround, whose result would be unspecified for
  // them.
  if (!FigureFits(seconds)) {
    return "not known: too long";
  }
  // Rounded before it is split, so that 59.6 becomes 60 and reads "1 min 00 s", not "60 s".
  const long whole = std::lround(seconds);
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%ld s", whole);
  } else {
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  }
  return text;
}

std::string ScaleLine(const ReportInput& input) {
  const ScaleAdvice advice = AdviseScale(ScaleFacts(input));
  // The line end is part of the result, and JsonScale takes it off again.
  return "Scale: -u" + UnitText(advice.millimetre_unit) +
         " gives millimetres, -u" + UnitText(advice.inch_unit) +
         " gives inches (" + advice.reason + ")\n";
}
