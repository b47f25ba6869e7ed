// The settings of one conversion: heights, unit, velocities and the distance
// measure. Filled once by the option scan, read by every later stage.
#ifndef QUENLITH_CONVERT_CONVERT_SETTINGS_H_
#define QUENLITH_CONVERT_CONVERT_SETTINGS_H_

#include "route/distance.h"

// -Z, -z and -u when they are not given: in the output's unit, and the
// file's numbers times kDefaultUnit.
constexpr double kDefaultSafeZ = 5.0;
constexpr double kDefaultDepth = 0.0;
constexpr double kDefaultUnit = 0.001;

struct ConvertSettings {
  double higher_val = kDefaultSafeZ;  // rapid-positioning Z height
  double lower_val = kDefaultDepth;   // drilling Z height (each plunge's)
  double unit = kDefaultUnit;  // factor applied to every X and Y of the file
  double vel_x = 1.0;          // X-axis velocity, used through inv_vel_x only
  double vel_y = 1.0;          // Y-axis velocity, used through inv_vel_y only
  double inv_vel_x = 1.0;      // 1 / vel_x when vel_x > 0, else 1
  double inv_vel_y = 1.0;      // 1 / vel_y when vel_y > 0, else 1
  DistanceMode distance_mode = DIST_2D;
};

// The measure hole ordering uses, with the velocities it needs.
inline DistanceMetric MetricFromSettings(const ConvertSettings& settings) {
  return {settings.distance_mode, settings.inv_vel_x, settings.inv_vel_y};
}

#endif  // QUENLITH_CONVERT_CONVERT_SETTINGS_H_
