// Nearest pairs among round holes, on a grid of their own: do any two
// holes overlap (closer than their radii allow), and how close are the
// closest two. Knows nothing about drill syntax.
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
  size_t overlaps = 0;    // pairs closer than their radii, not coincident
  double nearest = -1.0;  // distance of the closest two apart; -1: none
};

// Holes at one point (the same hole twice) neither overlap nor count for
// the nearest pair. The nearest pair is looked for among holes within a
// few grid cells of each other, the cell as wide as the average spacing.
PairFigures MeasurePairs(const std::vector<RoundHole>& holes);

#endif  // QUENLITH_BOARD_PAIR_GRID_H_
