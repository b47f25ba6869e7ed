/*
 * Puts each tool slot's holes into drilling order, in place in the job's table. OrderJob measures
 * the file's order if a report is wanted, copies that order while the table still has it, lets the
 * greedy or the refined ordering rewrite the table, then restores the copy in the slots where it
 * costs less. Diameters and tool numbers are taken from the finished table. KeepsTheShorterRoute
 * decides whether the copy is made; without one there is no comparison.
 */
#include "convert/order_job.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gcode/tool_numbers.h"
#include "report/report_text.h"
#include "route/order_holes.h"

std::optional<CDrillPoint> WhereToolsStart(const GCodeLayout& layout) {
  if (!layout.use_tools || !layout.machine.dialect->sets_modes) {
    return std::nullopt;
  }
  // The probe's position counts only when touch-off is on, the dialect can probe and a position is
  // set; otherwise the change position is the start.
  if (layout.machine.touch_off && HasProbing(*layout.machine.dialect) &&
      layout.machine.probe_xy) {
    return layout.machine.probe_xy;
  }
  return layout.machine.change_xy;
}

bool KeepsTheShorterRoute(const RunOptions& options,
                          const DistanceMetric& metric) {
  return metric.mode != DIST_NONE &&
         (options.setup.dialect->sets_modes || options.refine);
}

namespace {

// The cost of `holes` from `start` under `metric`: the per-axis time, or
// the straight-line length.
double RouteCost(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                 const DistanceMetric& metric) {
  // The approach to the first hole counts too, so orders with equal inner routes can differ in
  // cost. `holes` must not be empty, as front() is read.
  RouteFigures figures = MoveFigures(start, holes.front(), metric);
  figures += InnerRouteFigures(holes, metric);
  return metric.mode == DIST_1D ? figures.time : figures.length;
}

// Puts back the file's order of each slot whose route it makes shorter,
// each slot measured from where its route starts (as the report measures
// it). Returns, per slot, whether the file's order was kept.
std::vector<bool> KeepShorterFileOrder(
    const std::vector<std::vector<CDrillPoint>>& file_holes,
    const DistanceMetric& metric, bool refined, CToolTable* table) {
  std::vector<bool> kept(static_cast<size_t>(table->slot_count()), false);
  CDrillPoint start;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    std::vector<CDrillPoint>& holes = table->mutable_holes(slot);
    const std::vector<CDrillPoint>& file =
        file_holes[static_cast<size_t>(slot)];
    // A non-empty slot and equal sizes keep front() valid in RouteCost for both orders. The file's
    // order must win by more than rounding: at 100 against 100 the computed order stays, at 99
    // against 100 the file's returns.
    if (!holes.empty() && file.size() == holes.size() &&
        RouteCost(start, file, metric) <
            RouteCost(start, holes, metric) * (1 - 1e-12)) {
      holes = file;
      kept[static_cast<size_t>(slot)] = true;
    }
    // Taken after any swap, since the next slot's start depends on the order this slot ends up
    // with.
    start = NextRouteStart(start, holes, refined);
  }
  return kept;
}

}  // namespace

void OrderJob(const Conversion& run, const DistanceMetric& metric, Job* job) {
  const RunOptions& options = run.options;
  if (options.report) {
    job->file_order = MeasureFileOrder(job->table, metric);
  }
  std::vector<std::vector<CDrillPoint>> file_holes;
  if (KeepsTheShorterRoute(options, metric)) {
    for (int slot = 0; slot < job->table.slot_count(); ++slot) {
      file_holes.push_back(job->table.holes(slot));
    }
  }
  if (options.refine) {
    RefineJob refine;
    refine.search.effort = options.refine_effort;
    refine.tool_change_at =
        WhereToolsStart(LayoutFor(run.settings, options, job->use_tools));
    refine.progress = [&run](double share) {
      Progress(run, quenlith::Stage::kOrder, share);
    };
    OrderHolesRefined(&job->table, metric, refine);
  } else {
    OrderHoles(&job->table, metric);
  }
  // With DIST_NONE the job does not count as refined, even when refining was asked for.
  job->refined = options.refine && metric.mode != DIST_NONE;
  if (!file_holes.empty()) {
    job->file_order_kept =
        KeepShorterFileOrder(file_holes, metric, job->refined, &job->table);
  }
  job->diameters = SlotDiameters(job->table, job->scale_facts, job->use_tools,
                                 options.output_unit, run.settings.unit);
  if (options.setup.dialect->sets_modes) {
    job->tool_numbers = ToolNumbers(job->table, *options.setup.dialect,
                                    options.setup.keep_tool_numbers);
  }
}
