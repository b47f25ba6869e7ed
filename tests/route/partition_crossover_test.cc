#include "route/partition_crossover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/route/board_shapes.h"
#include "tests/route/route_checks.h"

namespace {

using Order = std::vector<uint32_t>;

const DistanceMetric k2D{DIST_2D, 1.0, 1.0};
const DistanceMetric k1D{DIST_1D, 0.5, 1.0};

// Holes 0..11 along a line from the start: each route goes the straight
// way but for one detour (two holes swapped), the first near the start,
// the second near the far end. The child goes straight all the way, which
// neither route does.
TEST(PartitionCrossover, TakesEachRoutesShorterStretches) {
  std::vector<CDrillPoint> holes;
  for (int i = 0; i < 12; ++i) {
    holes.push_back({1.0 + i, 0.0});
  }
  const CRouteGeometry geometry({0, 0}, holes, k2D);
  const Order straight = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const Order near_detour = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const Order far_detour = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11};
  EXPECT_EQ(PartitionCrossover(geometry, near_detour, far_detour), straight);
  EXPECT_EQ(PartitionCrossover(geometry, far_detour, near_detour), straight);
  // Nothing to take from a longer route, nor from the same one.
  EXPECT_EQ(PartitionCrossover(geometry, straight, near_detour), straight);
  EXPECT_EQ(PartitionCrossover(geometry, near_detour, near_detour),
            near_detour);
}

// The free end counts what it costs: with an end cost that makes the far
// end dear, the child ends where the second route does.
TEST(PartitionCrossover, WeighsTheWayToTheNextTool) {
  std::vector<CDrillPoint> holes;
  for (int i = 0; i < 8; ++i) {
    holes.push_back({1.0 + i, 0.0});
  }
  CRouteGeometry geometry({0, 0}, holes, k2D);
  const std::vector<double> end_costs = {0, 0, 0, 0, 0, 0, 0.5, 9.0};
  geometry.SetEndCosts(&end_costs);
  const Order to_the_end = {0, 1, 2, 3, 4, 5, 6, 7};
  const Order back_to_six = {0, 1, 2, 3, 4, 5, 7, 6};
  EXPECT_EQ(PartitionCrossover(geometry, to_the_end, back_to_six), back_to_six);
}

// Turns stretches of `order` within [begin, end) around wherever that
// shortens the route, `tries` times at random.
void ImproveWithin(const CRouteGeometry& geometry, size_t begin, size_t end,
                   int tries, uint32_t seed, Order* order) {
  std::mt19937 random(seed);
  for (int t = 0; t < tries; ++t) {
    const size_t i = begin + random() % (end - begin - 32);
    const size_t j = i + 1 + random() % 30;
    const Order& o = *order;
    const double before =
        geometry.Distance(o[i - 1], o[i]) + geometry.Distance(o[j], o[j + 1]);
    const double after =
        geometry.Distance(o[i - 1], o[j]) + geometry.Distance(o[i], o[j + 1]);
    if (after < before) {
      std::reverse(order->begin() + i, order->begin() + j + 1);
    }
  }
}

// Two routes improved from the same route, one in its first half and one
// in its second: the child has the gains of both, so it is shorter than
// either.
TEST(PartitionCrossover, CombinesGainsFoundInDifferentPlaces) {
  for (BoardShape shape : {SHAPE_UNIFORM, SHAPE_GAUSSIAN, SHAPE_PADS}) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      SCOPED_TRACE(std::string(ShapeName(shape)) + " " +
                   std::to_string(metric.mode));
      const std::vector<CDrillPoint> holes = MakeBoard(shape, 2000, 3);
      const CRouteGeometry geometry({0, 0}, holes, metric);
      Order common(holes.size());
      std::iota(common.begin(), common.end(), 0u);
      Order first = common;
      Order second = common;
      ImproveWithin(geometry, 1, 1000, 300, 1, &first);
      ImproveWithin(geometry, 1002, 1999, 300, 2, &second);
      ASSERT_LT(OrderCost(geometry, first), OrderCost(geometry, common));
      ASSERT_LT(OrderCost(geometry, second), OrderCost(geometry, common));
      const Order child = PartitionCrossover(geometry, first, second);
      EXPECT_TRUE(IsEveryHoleOnce(child, holes.size()));
      // Exactly both routes' gains, to rounding.
      EXPECT_NEAR(OrderCost(geometry, child),
                  OrderCost(geometry, first) + OrderCost(geometry, second) -
                      OrderCost(geometry, common),
                  1e-6);
    }
  }
}

// Routes that differ by kicks here and there, as the trials' do, and
// routes that have nothing in common: the child visits every hole once
// and is never longer than the first route.
TEST(PartitionCrossover, ChildIsARouteNeverLongerThanTheFirst) {
  for (BoardShape shape : {SHAPE_UNIFORM, SHAPE_GAUSSIAN, SHAPE_PADS}) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      for (int kicks : {3, 30, 100000}) {
        SCOPED_TRACE(std::string(ShapeName(shape)) + " " +
                     std::to_string(metric.mode) + " kicks " +
                     std::to_string(kicks));
        const std::vector<CDrillPoint> holes = MakeBoard(shape, 2000, 7);
        const CRouteGeometry geometry({0, 0}, holes, metric);
        std::mt19937 random(static_cast<uint32_t>(kicks));
        Order first(holes.size());
        std::iota(first.begin(), first.end(), 0u);
        std::sort(first.begin(), first.end(), [&](uint32_t a, uint32_t b) {
          return holes[a].x != holes[b].x ? holes[a].x < holes[b].x : a < b;
        });
        Order second = first;
        // Each kick turns a short stretch around or swaps two holes.
        for (int k = 0; k < std::min(kicks, 3000); ++k) {
          const size_t at = random() % (holes.size() - 20);
          if (k % 2 == 0) {
            std::reverse(second.begin() + at,
                         second.begin() + at + 2 + random() % 18);
          } else {
            std::swap(second[at], second[at + 1 + random() % 19]);
          }
        }
        if (kicks > 3000) {
          std::shuffle(second.begin(), second.end(), random);
        }
        const Order child = PartitionCrossover(geometry, first, second);
        EXPECT_TRUE(IsEveryHoleOnce(child, holes.size()));
        EXPECT_LE(OrderCost(geometry, child), OrderCost(geometry, first));
        const Order back = PartitionCrossover(geometry, second, first);
        EXPECT_TRUE(IsEveryHoleOnce(back, holes.size()));
        EXPECT_LE(OrderCost(geometry, back), OrderCost(geometry, second));
      }
    }
  }
}

}  // namespace
