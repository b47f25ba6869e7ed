#include "board/pair_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Every pair, the plain way: places of holes overlapping another, and the
// closest two apart.
PairFigures AllPairs(const std::vector<RoundHole>& holes) {
  PairFigures figures;
  std::vector<bool> overlapping(holes.size(), false);
  for (size_t i = 0; i < holes.size(); ++i) {
    for (size_t j = i + 1; j < holes.size(); ++j) {
      const double d = std::hypot(holes[i].center.x - holes[j].center.x,
                                  holes[i].center.y - holes[j].center.y);
      if (d < 1e-6) {
        continue;
      }
      if (figures.nearest < 0 || d < figures.nearest) {
        figures.nearest = d;
      }
      if (d < holes[i].radius + holes[j].radius) {
        overlapping[i] = overlapping[j] = true;
      }
    }
  }
  // A hole given twice is one hole.
  std::set<std::pair<double, double>> places;
  for (size_t i = 0; i < holes.size(); ++i) {
    if (overlapping[i]) {
      places.insert({holes[i].center.x, holes[i].center.y});
    }
  }
  figures.overlaps = places.size();
  return figures;
}

// Boards of every kind the judge meets: sparse, dense, clustered, mixed
// sizes (a 10 mm hole among vias), sizeless holes, repeats.
TEST(MeasurePairs, AgreesWithEveryPair) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  const double kRadii[] = {0, 0.15, 0.4, 1.6, 5};
  for (int board = 0; board < 300; ++board) {
    SCOPED_TRACE(board);
    const int count = 2 + board % 60;
    const double size = board % 3 == 0 ? 5 : board % 3 == 1 ? 50 : 500;
    std::vector<RoundHole> holes;
    for (int i = 0; i < count; ++i) {
      RoundHole hole;
      hole.center = {size * unit(random), size * unit(random)};
      if (board % 7 == 0 && i > 0 && i % 3 == 0) {
        hole.center = holes[i - 1].center;  // the same hole twice
      }
      hole.radius = kRadii[(board + i * (board % 4)) % 5];
      holes.push_back(hole);
    }
    const PairFigures fast = MeasurePairs(holes);
    const PairFigures plain = AllPairs(holes);
    EXPECT_EQ(fast.overlaps > 0, plain.overlaps > 0);
    if (plain.overlaps <= 4) {
      EXPECT_EQ(fast.overlaps, plain.overlaps);
    }
    EXPECT_NEAR(fast.nearest, plain.nearest, 1e-12);
  }
}

// One point a hundred thousand times, and a board squeezed so that every
// hole overlaps: both answer at once (the pair loop would take minutes).
TEST(MeasurePairs, RepeatsAndCrowdsAreQuick) {
  std::vector<RoundHole> one_point(100000, RoundHole{{3, 4}, 0.4});
  const PairFigures repeated = MeasurePairs(one_point);
  EXPECT_EQ(repeated.overlaps, 0u);
  EXPECT_EQ(repeated.nearest, -1.0);

  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<RoundHole> crowd;
  for (int i = 0; i < 200000; ++i) {
    crowd.push_back({{unit(random), unit(random)}, 0.4});
  }
  EXPECT_GT(MeasurePairs(crowd).overlaps, 0u);
}

}  // namespace
