// What a route through a slot's holes costs: its straight-line length and
// its rapid time under the per-axis measure, and where each slot's route
// starts.
#ifndef QUENLITH_ROUTE_ROUTE_FIGURES_H_
#define QUENLITH_ROUTE_ROUTE_FIGURES_H_

#include <vector>

#include "board/drill_point.h"
#include "board/tool_table.h"
#include "route/distance.h"

struct RouteFigures {
  double length = 0.0;  // straight-line travel
  double time = 0.0;    // larger of |dx| / vel_x and |dy| / vel_y per move

  RouteFigures& operator+=(const RouteFigures& other) {
    length += other.length;
    time += other.time;
    return *this;
  }
};

// One move, `velocities` giving the per-axis time (its mode is not used).
RouteFigures MoveFigures(CDrillPoint from, CDrillPoint to,
                         const DistanceMetric& velocities);

// The moves from each hole to the next, in their order; the way to the
// first hole is not counted.
RouteFigures InnerRouteFigures(const std::vector<CDrillPoint>& holes,
                               const DistanceMetric& velocities);

// Where the route of each slot of an ordered table starts: (0, 0) for the
// first; then, as the greedy ordering carries it, the last hole placed but
// one of a slot of two or more holes, or, after --refine, the last hole
// of a slot that has any.
std::vector<CDrillPoint> RouteStarts(const CToolTable& ordered, bool refined);

// Where the route of the slot after `holes` starts, that slot's route
// having started at `start`: the rule RouteStarts applies slot by slot.
CDrillPoint NextRouteStart(CDrillPoint start,
                           const std::vector<CDrillPoint>& holes, bool refined);

#endif  // QUENLITH_ROUTE_ROUTE_FIGURES_H_
