// The measures hole ordering uses for the way from one position to another.
// Every ordering routine calls these same functions, so that equal
// distances are equal to the last bit wherever they are computed.
#ifndef QUENLITH_ROUTE_DISTANCE_H_
#define QUENLITH_ROUTE_DISTANCE_H_

#include <cmath>

#include "board/drill_point.h"

// How hole ordering measures the way from one hole to the next.
enum DistanceMode {
  DIST_NONE = 0,  // every move costs the same: file order is kept
  DIST_1D = 1,    // per-axis travel time, the slower axis counts
  DIST_2D = 2,    // straight-line length
};

// The measure and the velocities it needs.
struct DistanceMetric {
  DistanceMode mode = DIST_2D;
  double inv_vel_x = 1.0;
  double inv_vel_y = 1.0;
};

// Straight-line length: the time of a machine that moves at one speed along
// the line between the holes.
inline double Distance2D(double dx, double dy) {
  return std::sqrt(dx * dx + dy * dy);
}

// Travel time of a machine whose axes move at once, each at its own speed:
// the slower axis decides. The X time counts only when strictly larger.
inline double Distance1D(double dx, double dy, double inv_vel_x,
                         double inv_vel_y) {
  const double time_x = std::fabs(dx) * inv_vel_x;
  const double time_y = std::fabs(dy) * inv_vel_y;
  return time_x > time_y ? time_x : time_y;
}

// Distance from `from` to `to` under the metric's mode; DIST_NONE makes
// every move cost 1.0, so no hole is ever nearer than another.
inline double HoleDistance(CDrillPoint from, CDrillPoint to,
                           const DistanceMetric& metric) {
  const double dx = from.x - to.x;
  const double dy = from.y - to.y;
  switch (metric.mode) {
  case DIST_2D:
    return Distance2D(dx, dy);
  case DIST_1D:
    return Distance1D(dx, dy, metric.inv_vel_x, metric.inv_vel_y);
  default:  // DIST_NONE
    return 1.0;
  }
}

#endif  // QUENLITH_ROUTE_DISTANCE_H_
