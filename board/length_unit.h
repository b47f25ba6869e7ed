// The two length units drill files and programs are written in.
#ifndef QUENLITH_BOARD_LENGTH_UNIT_H_
#define QUENLITH_BOARD_LENGTH_UNIT_H_

#include <optional>

enum LengthUnit {
  UNIT_INCH,
  UNIT_MM,
};

constexpr double kMillimetresPerInch = 25.4;

// A length in `unit` in millimetres, and millimetres in `unit`; a length
// whose unit is not known is left as it is.
inline double ToMillimetres(double length, std::optional<LengthUnit> unit) {
  return unit == UNIT_INCH ? length * kMillimetresPerInch : length;
}
inline double FromMillimetres(double mm, std::optional<LengthUnit> unit) {
  return unit == UNIT_INCH ? mm / kMillimetresPerInch : mm;
}

#endif  // QUENLITH_BOARD_LENGTH_UNIT_H_
