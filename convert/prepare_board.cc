#include "convert/prepare_board.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/limits.h"
#include "board/work_area.h"
#include "convert/exit_status.h"
#include "convert/messages.h"
#include "gcode/tool_numbers.h"

namespace {

// Mirror, origin and offset, on every file's holes in the file's own
// numbers, all files as one board.
void TransformJob(const RunOptions& options, Job* job) {
  std::vector<BoardPart> parts = {{&job->table, job->scale}};
  for (size_t i = 0; i < job->added.size(); ++i) {
    parts.push_back({job->added[i].get(), job->added_scales[i]});
  }
  job->transform = TransformBoard(options.transform, parts);
}

// The first hole or slot end the board's move put beyond the limits, if
// any: a coordinate too large for a controller's line.
std::optional<CDrillPoint> MovedOutOfRange(const CToolTable& table) {
  const auto beyond = [](CDrillPoint p) {
    return !WithinLimits(p.x) || !WithinLimits(p.y);
  };
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& hole : table.holes(slot)) {
      if (beyond(hole)) {
        return hole;
      }
    }
    for (const SlotCut& cut : table.cuts(slot)) {
      for (const CDrillPoint& end : {cut.start, cut.end}) {
        if (beyond(end)) {
          return end;
        }
      }
    }
  }
  return std::nullopt;
}

int CheckMovedBoard(const Conversion& run, const Job& job) {
  if (!run.options.transform.moves()) {
    return kExitSuccess;
  }
  std::optional<CDrillPoint> beyond = MovedOutOfRange(job.table);
  for (size_t i = 0; !beyond && i < job.added.size(); ++i) {
    beyond = MovedOutOfRange(*job.added[i]);
  }
  return beyond ? ReportMovedOutOfRange(run.d, *beyond) : kExitSuccess;
}

// The --add files merged with the input into one table: holes of one
// diameter from any file become one tool.
// On a machine two tools of one diameter in one file (KiCad 7's via and
// component drills, both 0.400) are one bit: one change, not two. The plain
// list keeps the file's tools, and --keep-tool-numbers the file's numbers.
// A file without two such tools keeps its tools as they are.
bool MergesOneFilesTools(const RunOptions& options, const CToolTable& table) {
  if (!options.setup.dialect->sets_modes || !options.use_tools ||
      options.setup.keep_tool_numbers || !options.output_unit) {
    return false;
  }
  std::vector<double> sizes;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (table.diameter(slot) > 0 && HasWork(table, slot)) {
      sizes.push_back(table.diameter(slot));
    }
  }
  std::sort(sizes.begin(), sizes.end());
  return std::adjacent_find(sizes.begin(), sizes.end()) != sizes.end();
}

int MergeJob(const Conversion& run, Job* job) {
  const RunOptions& options = run.options;
  if (job->added.empty() && !MergesOneFilesTools(options, job->table)) {
    return kExitSuccess;
  }
  std::vector<const CToolTable*> inputs = {&job->table};
  for (const auto& table : job->added) {
    inputs.push_back(table.get());
  }
  const std::vector<std::string> names = InputNames(options);
  for (const SharedHoles& shared :
       FindSharedHoles(inputs, *options.output_unit)) {
    WarnHolesInTwoFiles(run.d, names[static_cast<size_t>(shared.first)],
                        names[static_cast<size_t>(shared.second)],
                        shared.holes);
  }
  CToolTable merged;
  if (!MergeTables(inputs, *options.output_unit, options.use_tools, &merged,
                   &job->origins)) {
    return ReportTooManyTools(run.d, options.add_files.back(), 0);
  }
  job->table.Swap(&merged);
  job->added.clear();
  for (int slot = 0; slot < job->table.slot_count(); ++slot) {
    job->merged_diameters.push_back(job->table.diameter(slot));
  }
  return kExitSuccess;
}

// A machine with soft limits would stop mid-job with an alarm: every hole,
// slot end, change, probe and end position must lie in the work area, and
// every height at or under --z-max. Returns 0, or the failure's status.
int CheckWorkArea(const Conversion& run, const CToolTable& table,
                  const GCodeLayout& layout) {
  const RunOptions& options = run.options;
  if (options.work_area) {
    const WorkAreaProblem outside =
        FirstOutside(table,
                     {{"the tool-change position", layout.machine.change_xy},
                      {"the probe position", layout.machine.probe_xy},
                      {"the end position", layout.machine.end_xy}},
                     *options.work_area);
    if (outside.what != nullptr) {
      // A board the file puts below X0 or Y0 is moved onto the work by
      // its origin; a position of the machine's is the user's to change.
      const bool board_moves =
          options.transform.origin == ORIGIN_FILE &&
          (outside.where.x < 0 || outside.where.y < 0) &&
          std::string(outside.what).rfind("the hole", 0) == 0;
      return ReportOutsideWorkArea(run.d, outside.what, outside.where,
                                   *options.work_area, board_moves);
    }
  }
  if (options.z_max) {
    const bool machine = layout.machine.dialect->sets_modes;
    const WorkAreaProblem above = FirstAbove(
        {{"the safe height", layout.higher_val},
         {"the tool-change height", machine && layout.use_tools
                                        ? std::optional<double>(ChangeZ(layout))
                                        : std::nullopt},
         {"the end height", machine ? layout.machine.end_z : std::nullopt},
         {"the R plane", layout.machine.retract}},
        *options.z_max);
    if (above.what != nullptr) {
      return ReportAboveZMax(run.d, above.what, above.z, *options.z_max);
    }
  }
  return kExitSuccess;
}

// A two-sided board's pins, on the axis the back is mirrored about, where
// the board now lies (after its origin and offset): drilled first, as a
// tool of their own. A pin beyond the coordinate limit (a margin of a
// kilometre) fails the run, as a hole moved there does.
int AddAlignmentHoles(const Conversion& run, Job* job) {
  const RunOptions& options = run.options;
  if (!(options.alignment.diameter > 0)) {
    return kExitSuccess;
  }
  const bool on_x = options.transform.axis() == MIRROR_X;
  AlignmentHoles holes = options.alignment;
  holes.margin = options.alignment_margin.value_or(
      FromMillimetres(kDefaultAlignmentMarginMm, options.output_unit));
  const double axis = job->transform.mirror_axis +
                      (on_x ? job->transform.shift.x : job->transform.shift.y);
  const std::vector<CDrillPoint> pins =
      AlignmentPins(TableExtent(job->table), on_x, axis, holes);
  for (const CDrillPoint& pin : pins) {
    if (!WithinLimits(pin.x) || !WithinLimits(pin.y)) {
      return ReportPinOutOfRange(run.d, pin);
    }
  }
  AddAlignmentTool(pins, holes.diameter, &job->table);
  // What the report knows per slot moves one on.
  if (!job->merged_diameters.empty()) {
    job->merged_diameters.insert(job->merged_diameters.begin(), holes.diameter);
    job->origins.insert(job->origins.begin(), std::vector<ToolOrigin>());
  }
  if (!job->bits.sizes.empty()) {
    job->bits.sizes.insert(job->bits.sizes.begin(), {holes.diameter});
  }
  return kExitSuccess;
}

// A machine's work begins at X0 Y0 and goes up: a board its file puts
// below (KiCad's lie below Y0, its page's Y axis turned down) would be
// drilled off the blank, which the user is told with the cure, unless the
// board was moved on purpose.
void WarnAboutBoardPlace(const Conversion& run, const CToolTable& table) {
  const RunOptions& options = run.options;
  if (!options.setup.dialect->sets_modes ||
      options.transform.origin != ORIGIN_FILE ||
      options.transform.offset.x != 0 || options.transform.offset.y != 0 ||
      options.work_area) {
    return;
  }
  const HoleExtent extent = TableExtent(table);
  if (extent.any && (extent.low.x < 0 || extent.low.y < 0)) {
    WarnBoardBelowTheWork(run.d, extent.low, extent.high);
  }
}

}  // namespace

int PrepareBoard(const Conversion& run, Job* job) {
  const RunOptions& options = run.options;
  TransformJob(options, job);
  if (const int failed = CheckMovedBoard(run, *job)) {
    return failed;
  }
  if (const int failed = MergeJob(run, job)) {
    return failed;
  }
  if (run.bits) {
    BitSettings bits = *run.bits;
    bits.tolerance = options.bit_tolerance.value_or(
        FromMillimetres(kDefaultBitToleranceMm, options.output_unit));
    bits.mill_larger = options.mill_larger;
    const int tools_before = job->table.slot_count();
    job->bits = MapToBits(bits, &job->table);
    if (job->bits.problem != BITS_OK) {
      return ReportBitProblem(run.d, job->bits, bits.tolerance);
    }
    // Tools that went to one bit leave gaps in the numbers (T1, T2, T4):
    // the bits are numbered in their order, one numbering for the program,
    // the report and the preview.
    if (job->table.slot_count() < tools_before &&
        !options.setup.keep_tool_numbers) {
      for (int slot = 0; slot < job->table.slot_count(); ++slot) {
        job->table.set_tool(slot, slot + 1);
      }
    }
  }
  // The board's own place, not its pins' (which stand beyond it).
  WarnAboutBoardPlace(run, job->table);
  if (const int failed = AddAlignmentHoles(run, job)) {
    return failed;
  }
  job->slots = ApplySlotMode(
      options.slots, options.output_unit.value_or(UNIT_MM),
      options.setup.dialect->sets_modes ? SPACING_HALF_BIT_AT_LEAST
                                        : SPACING_BY_CUSP,
      &job->table);
  WarnAboutSlots(run.d, job->slots);
  return CheckWorkArea(run, job->table,
                       LayoutFor(run.settings, options, options.use_tools));
}

namespace {

// The sizes of the tools that have work (a tool without a size is one of
// its own).
size_t SizesOf(const CToolTable& table) {
  std::vector<double> sizes;
  size_t unsized = 0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!HasWork(table, slot)) {
      continue;
    }
    if (table.diameter(slot) <= 0) {
      ++unsized;
    } else if (std::find(sizes.begin(), sizes.end(), table.diameter(slot)) ==
               sizes.end()) {
      sizes.push_back(table.diameter(slot));
    }
  }
  return sizes.size() + unsized;
}

}  // namespace

bool ToolChangesForTheBoard(const Conversion& run, const CToolTable& table) {
  const RunOptions& options = run.options;
  const bool use_tools =
      options.use_tools && !(options.tools_by_default && SizesOf(table) <= 1);
  if (options.setup.dialect->sets_modes && options.tools_given && !use_tools) {
    WarnToolChangesOff(run.d);
  }
  return use_tools;
}
