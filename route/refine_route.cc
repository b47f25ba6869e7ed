/*
 * Sums a route's moves, and refines a route in place by searching over its distinct places,
 * coincident holes counting as one.
 */
#include "route/refine_route.h"

#include <utility>

#include "route/refine_strategies.h"

double RouteLength(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                   const DistanceMetric& metric) {
  double length = 0.0;
  CDrillPoint at = start;
  for (const CDrillPoint& p : holes) {
    length += HoleDistance(at, p, metric);
    at = p;
  }
  return length;
}

void RefineRoute(CDrillPoint start, const DistanceMetric& metric,
                 std::vector<CDrillPoint>* holes,
                 const RefineSettings& settings) {
  if (metric.mode == DIST_NONE || holes->size() < 2) {
    return;
  }
  std::vector<CDrillPoint> refined =
      RefineByPlace(start, *holes, metric, settings, RefineDistinct);
  // With next_holes set, both costs include the move on to the nearest of them, so RouteLength
  // alone may grow.
  KeepIfShorter(start, metric, settings, std::move(refined), holes);
}
