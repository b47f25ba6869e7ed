// The largest magnitude any coordinate, height, feed or length a program
// holds may have, in the program's units. A value beyond it is a mistake
// (a kilometre-wide board, a wrong scale), and its text would not fit a
// controller's line; infinity and NaN are beyond it too.
#ifndef QUENLITH_BOARD_LIMITS_H_
#define QUENLITH_BOARD_LIMITS_H_

#include <cmath>

constexpr double kMaxMagnitude = 1e6;

// False for values beyond kMaxMagnitude, infinities and NaN.
inline bool WithinLimits(double value) {
  return std::fabs(value) <= kMaxMagnitude;
}

#endif  // QUENLITH_BOARD_LIMITS_H_
