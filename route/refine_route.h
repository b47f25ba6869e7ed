// Local search that shortens one slot's route after the greedy ordering:
// 2-opt and Or-opt moves over candidate lists of near neighbours, with
// don't-look bits. Knows nothing about tool tables or files.
#ifndef QUENLITH_ROUTE_REFINE_ROUTE_H_
#define QUENLITH_ROUTE_REFINE_ROUTE_H_

#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"

// The length of the open route that starts at `start` and visits `holes` in
// their order, under `metric`.
double RouteLength(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                   const DistanceMetric& metric);

// Re-orders `holes` so that the open route from `start` through all of them
// (ending anywhere) is shorter. Every move taken shortens the route, and a
// result that does not come out strictly shorter is discarded, so the route
// never gets longer. Deterministic. With DIST_NONE nothing moves.
void RefineRoute(CDrillPoint start, const DistanceMetric& metric,
                 std::vector<CDrillPoint>* holes);

#endif  // QUENLITH_ROUTE_REFINE_ROUTE_H_
