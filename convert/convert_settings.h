// The settings of one conversion: heights, unit, velocities and the distance
// measure. Filled once by the option scan, read by every later stage.
#ifndef QUENLITH_CONVERT_CONVERT_SETTINGS_H_
#define QUENLITH_CONVERT_CONVERT_SETTINGS_H_

#include "route/distance.h"

struct ConvertSettings {
  double higher_val = 5.0;  // rapid-positioning Z height
  double lower_val = 0.0;   // drilling Z height (depth of each plunge)
  double unit = 0.001;      // factor applied to every X and Y of the file
  double vel_x = 1.0;       // X-axis velocity, used through inv_vel_x only
  double vel_y = 1.0;       // Y-axis velocity, used through inv_vel_y only
  double inv_vel_x = 1.0;   // 1 / vel_x when vel_x > 0, else 1
  double inv_vel_y = 1.0;   // 1 / vel_y when vel_y > 0, else 1
  DistanceMode distance_mode = DIST_2D;
};

// The measure hole ordering uses, with the velocities it needs.
inline DistanceMetric MetricFromSettings(const ConvertSettings& settings) {
  return {settings.distance_mode, settings.inv_vel_x, settings.inv_vel_y};
}

#endif  // QUENLITH_CONVERT_CONVERT_SETTINGS_H_
