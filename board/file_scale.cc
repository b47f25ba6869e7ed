/*
 * Rounds file numbers to billionths and picks the factor, 25.4 as multiplier or divisor, between
 * file and output units.
 */
#include "board/file_scale.h"

#include <cmath>

double OnFileGrid(double file_value) {
  constexpr double kSteps = 1e9;
  constexpr double kLargest = 1e6;
  // NaN and infinities fail this test and come back unchanged.
  return std::fabs(file_value) < kLargest
             ? std::round(file_value * kSteps) / kSteps
             : file_value;
}

FileScale ScaleBetween(LengthUnit file_unit, LengthUnit output_unit) {
  FileScale scale;
  if (file_unit == UNIT_INCH && output_unit == UNIT_MM) {
    scale.multiply = kMillimetresPerInch;
  } else if (file_unit == UNIT_MM && output_unit == UNIT_INCH) {
    scale.divide = kMillimetresPerInch;
  }
  return scale;
}
