/*
 * Adds up straight-line length and per-axis time over a route's moves, and carries the start point
 * from slot to slot.
 */
#include "route/route_figures.h"

RouteFigures MoveFigures(CDrillPoint from, CDrillPoint to,
                         const DistanceMetric& velocities) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  return {Distance2D(dx, dy),
          Distance1D(dx, dy, velocities.inv_vel_x, velocities.inv_vel_y)};
}

RouteFigures InnerRouteFigures(const std::vector<CDrillPoint>& holes,
                               const DistanceMetric& velocities) {
  RouteFigures figures;
  // Starting at 1 keeps i - 1 in range; no holes or a single one give zero figures.
  for (size_t i = 1; i < holes.size(); ++i) {
    figures += MoveFigures(holes[i - 1], holes[i], velocities);
  }
  return figures;
}

CDrillPoint NextRouteStart(CDrillPoint start,
                           const std::vector<CDrillPoint>& holes,
                           bool refined) {
  if (refined && !holes.empty()) {
    return holes.back();
  }
  if (!refined && holes.size() >= 2) {
    return holes[holes.size() - 2];
  }
  return start;
}

std::vector<CDrillPoint> RouteStarts(const CToolTable& ordered, bool refined) {
  std::vector<CDrillPoint> starts;
  CDrillPoint reference;
  for (int slot = 0; slot < ordered.slot_count(); ++slot) {
    // Stored before the update, so a slot's holes affect later starts only: slots {A, B, C}, {},
    // {D} start at (0, 0), B, B, or when refined at (0, 0), C, C.
    starts.push_back(reference);
    reference = NextRouteStart(reference, ordered.holes(slot), refined);
  }
  return starts;
}
