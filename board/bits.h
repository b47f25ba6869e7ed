// The bits in the drawer: every tool is drilled with the nearest bit, tools
// that land on one bit become one block, and a hole larger than every bit
// can be milled as a helix with the largest one. Knows nothing about drill
// syntax or G-code.
#ifndef QUENLITH_BOARD_BITS_H_
#define QUENLITH_BOARD_BITS_H_

#include <vector>

#include "board/tool_table.h"

// How far a bit may be from a hole's size, in millimetres, unless
// --bit-tolerance says.
constexpr double kDefaultBitToleranceMm = 0.1;

struct BitSettings {
  std::vector<double> bits;  // diameters, in the table's unit
  // How far a bit may be from a hole's size, in the table's unit.
  double tolerance = kDefaultBitToleranceMm;
  bool mill_larger = false;  // mill holes larger than the largest bit
};

enum BitProblem {
  BITS_OK,
  BITS_NO_DIAMETER,  // a tool of the file has no size to match
  BITS_NONE_NEAR,    // no bit within the tolerance
};

struct BitResult {
  BitProblem problem = BITS_OK;
  double diameter = 0.0;  // the size without a bit
  double below = 0.0;     // the nearest bits under and over it; 0 if none
  double above = 0.0;
  int32_t tool = 0;  // the tool without a size
  // Per output slot: the file diameters it drills (more than one when
  // tools land on one bit).
  std::vector<std::vector<double>> sizes;
};

// Maps every tool of `table` to a bit and rebuilds the table with one
// slot per bit (and per milled size), in the order the tools come. On a
// problem the table is unchanged.
BitResult MapToBits(const BitSettings& settings, CToolTable* table);

#endif  // QUENLITH_BOARD_BITS_H_
