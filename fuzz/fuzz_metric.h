// The distance measure a fuzz input chooses, decoded the same way by every
// target that orders holes, so their seeds mean the same thing.
#ifndef QUENLITH_FUZZ_FUZZ_METRIC_H_
#define QUENLITH_FUZZ_FUZZ_METRIC_H_

#include <cstdint>

#include "route/distance.h"

// Bit 0 of `mode` picks DIST_1D or DIST_2D; `velocities` gives the X and Y
// velocities 1 to 8 in its low and high bits.
inline DistanceMetric MetricFromFuzzBytes(uint8_t mode, uint8_t velocities) {
  DistanceMetric metric;
  metric.mode = (mode & 1) != 0 ? DIST_1D : DIST_2D;
  metric.inv_vel_x = 1.0 / (1 + (velocities & 7));
  metric.inv_vel_y = 1.0 / (1 + (velocities >> 5));
  return metric;
}

#endif  // QUENLITH_FUZZ_FUZZ_METRIC_H_
