// Nearest pairs among round holes: do any two holes overlap (closer than
// their radii allow), and how close are the closest two. Knows nothing
// about drill syntax.
#ifndef QUENLITH_BOARD_PAIR_GRID_H_
#define QUENLITH_BOARD_PAIR_GRID_H_

#include <cstddef>
#include <vector>

#include "board/drill_point.h"

struct RoundHole {
  CDrillPoint center;
  double radius = 0.0;
};

struct PairFigures {
  // Holes found overlapping another (closer than their radii, not
  // coincident). Exact on a board with few overlaps; on a board of many,
  // at least one and a lower bound.
  size_t overlaps = 0;
  double nearest = -1.0;  // distance of the closest two apart; -1: none
};

// Holes at one point (the same hole twice) neither overlap nor count for
// the nearest pair. O(n log n) for any placement of the holes.
PairFigures MeasurePairs(const std::vector<RoundHole>& holes);

#endif  // QUENLITH_BOARD_PAIR_GRID_H_
