#include "route/refine_route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "route/order_holes.h"
#include "tests/route/board_shapes.h"

namespace {

using Points = std::vector<CDrillPoint>;

const DistanceMetric k2D{DIST_2D, 1.0, 1.0};
const DistanceMetric k1D{DIST_1D, 0.5, 1.0};

bool Less(const CDrillPoint& a, const CDrillPoint& b) {
  return a.x != b.x ? a.x < b.x : a.y < b.y;
}

bool SameHoles(Points a, Points b) {
  std::sort(a.begin(), a.end(), Less);
  std::sort(b.begin(), b.end(), Less);
  return a == b;
}

TEST(RefineRoute, NeverLongerAndKeepsEveryHole) {
  for (BoardShape shape : kAllShapes) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      for (size_t n : {2u, 3u, 5u, 40u, 700u, 3000u}) {
        SCOPED_TRACE(std::string(ShapeName(shape)) + " n=" + std::to_string(n));
        Points holes = MakeBoard(shape, n, static_cast<uint32_t>(n));
        CDrillPoint start{1.0, 2.0};
        CDrillPoint reference = start;
        OrderSlotReference(&holes, &reference, metric);
        const Points greedy = holes;
        RefineRoute(start, metric, &holes);
        EXPECT_LE(RouteLength(start, holes, metric),
                  RouteLength(start, greedy, metric));
        EXPECT_TRUE(SameHoles(holes, greedy));
      }
    }
  }
}

TEST(RefineRoute, ShortensRandomBoards) {
  Points holes = MakeBoard(SHAPE_UNIFORM, 5000, 1);
  CDrillPoint reference;
  OrderSlotReference(&holes, &reference, k2D);
  const double greedy = RouteLength({0, 0}, holes, k2D);
  RefineRoute({0, 0}, k2D, &holes);
  EXPECT_LT(RouteLength({0, 0}, holes, k2D), 0.9 * greedy);
}

TEST(RefineRoute, FindsTheOptimumOnALine) {
  // Greedy goes to 1, then 3, then back to -1.1: 7.1. Going to -1.1
  // first and then along the line costs 5.2.
  Points holes = {{1, 0}, {-1.1, 0}, {3, 0}};
  CDrillPoint reference;
  OrderSlotReference(&holes, &reference, k2D);
  ASSERT_EQ(holes, (Points{{1, 0}, {3, 0}, {-1.1, 0}}));
  RefineRoute({0, 0}, k2D, &holes);
  EXPECT_EQ(holes, (Points{{-1.1, 0}, {1, 0}, {3, 0}}));
}

TEST(RefineRoute, FindsTheOptimumOnSquareGrids) {
  // From just left of a corner, the best open route through a side x side
  // unit grid is side * side unit steps; greedy takes diagonals and jumps.
  struct Case {
    int side;
    int stride;  // the holes are stored in the order cell = i * stride
    double greedy;
  };
  for (const Case& c : {Case{4, 11, 20.893}, Case{6, 7, 45.055}}) {
    SCOPED_TRACE(c.side);
    const int count = c.side * c.side;
    Points holes;
    for (int i = 0; i < count; ++i) {
      const int cell = (i * c.stride) % count;
      holes.push_back({static_cast<double>(cell % c.side),
                       static_cast<double>(cell / c.side)});
    }
    const CDrillPoint start{-1, 0};
    CDrillPoint reference = start;
    OrderSlotReference(&holes, &reference, k2D);
    EXPECT_NEAR(RouteLength(start, holes, k2D), c.greedy, 1e-3);
    RefineRoute(start, k2D, &holes);
    EXPECT_DOUBLE_EQ(RouteLength(start, holes, k2D), count);
  }
}

TEST(RefineRoute, NothingMovesWithoutAMeasure) {
  Points holes = {{9, 9}, {0, 0}, {5, 5}};
  RefineRoute({0, 0}, {DIST_NONE, 1, 1}, &holes);
  EXPECT_EQ(holes, (Points{{9, 9}, {0, 0}, {5, 5}}));
}

TEST(OrderHolesRefined, SlotsStayInOrderAndChainFromTheirEnds) {
  CToolTable table;
  for (const CDrillPoint& p : MakeBoard(SHAPE_UNIFORM, 800, 3)) {
    table.AppendHole(0, p);
  }
  const int second = table.AddSlot(7);
  for (const CDrillPoint& p : MakeBoard(SHAPE_CLUSTERED, 600, 4)) {
    table.AppendHole(second, p);
  }
  const Points first_holes = table.holes(0);
  const Points second_holes = table.holes(second);
  OrderHolesRefined(&table, k2D);
  EXPECT_EQ(table.tool(0), 1);
  EXPECT_EQ(table.tool(second), 7);
  EXPECT_TRUE(SameHoles(table.holes(0), first_holes));
  EXPECT_TRUE(SameHoles(table.holes(second), second_holes));
  // The second slot's route was refined from where the first one ends.
  Points greedy = second_holes;
  CDrillPoint reference = table.holes(0).back();
  OrderSlotReference(&greedy, &reference, k2D);
  EXPECT_LE(RouteLength(table.holes(0).back(), table.holes(second), k2D),
            RouteLength(table.holes(0).back(), greedy, k2D));
}

}  // namespace

namespace {

// Long routes take their own path (the segmented cycle, then kicks on the
// array one); it must keep every promise the short path keeps.
TEST(RefineRoute, LongRoutesNeverLongerAndKeepEveryHole) {
  for (const DistanceMetric& metric : {k2D, k1D}) {
    Points holes = MakeBoard(SHAPE_UNIFORM, 60000, 7);
    CDrillPoint reference{3.0, -1.0};
    const CDrillPoint start = reference;
    OrderSlotIndexed(&holes, &reference, metric);
    const Points greedy = holes;
    RefineRoute(start, metric, &holes);
    EXPECT_LT(RouteLength(start, holes, metric),
              0.9 * RouteLength(start, greedy, metric));
    EXPECT_TRUE(SameHoles(holes, greedy));
    Points again = greedy;
    RefineRoute(start, metric, &again);
    EXPECT_EQ(again, holes);  // deterministic
  }
}

}  // namespace
