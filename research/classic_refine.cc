#include "research/classic_refine.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "route/local_search.h"
#include "route/refine_strategies.h"
#include "route/refine_tuning.h"

namespace {

// The classic search kicks the whole long route on the array cycle, whose
// moves can be undone, with local repairs only; a kick on a long route
// costs more (its holes are far apart in memory), so it takes a fifth as
// many per hole.
std::vector<CDrillPoint> KickWholeRoute(CDrillPoint start,
                                        const std::vector<CDrillPoint>& holes,
                                        const DistanceMetric& metric,
                                        const RefineSettings& settings,
                                        std::vector<uint32_t> rows) {
  const uint32_t n = static_cast<uint32_t>(holes.size());
  CLocalSearch<CRoute> second(start, holes, metric, std::move(rows),
                              START_WOKEN_HOLES, SEARCH_CLASSIC);
  const std::vector<double> costs = EndCosts(holes, metric, settings);
  second.SetEndCosts(costs.empty() ? nullptr : &costs);
  second.Kick(std::max<uint32_t>(KickCount(n, settings.effort, SEARCH_CLASSIC) /
                                     kLongRouteKickShare,
                                 1),
              kKickSeed, settings.progress);
  return second.Holes();
}

// A long route's first optimum on the segmented cycle, then kicks on the
// whole route; a shorter one, one search from the greedy route.
std::vector<CDrillPoint> RefineDistinctClassic(
    CDrillPoint start, const std::vector<CDrillPoint>& holes,
    const DistanceMetric& metric, const RefineSettings& settings) {
  if (holes.size() < settings.long_route_holes) {
    return RefineShort(start, holes, metric, settings, 1, SEARCH_CLASSIC);
  }
  std::vector<uint32_t> rows;
  const std::vector<CDrillPoint> route =
      FirstLongOptimum(start, holes, metric, SEARCH_CLASSIC, &rows);
  return KickWholeRoute(start, route, metric, settings, std::move(rows));
}

}  // namespace

void RefineRouteClassic(CDrillPoint start, const DistanceMetric& metric,
                        std::vector<CDrillPoint>* holes,
                        const RefineSettings& settings) {
  if (metric.mode == DIST_NONE || holes->size() < 2) {
    return;
  }
  std::vector<CDrillPoint> refined =
      RefineByPlace(start, *holes, metric, settings, RefineDistinctClassic);
  KeepIfShorter(start, metric, settings, std::move(refined), holes);
}
