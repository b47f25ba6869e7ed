// The two length units drill files and programs are written in.
#ifndef QUENLITH_BOARD_LENGTH_UNIT_H_
#define QUENLITH_BOARD_LENGTH_UNIT_H_

enum LengthUnit {
  UNIT_INCH,
  UNIT_MM,
};

constexpr double kMillimetresPerInch = 25.4;

#endif  // QUENLITH_BOARD_LENGTH_UNIT_H_
