#include "route/edge_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "route/near_neighbours.h"
#include "tests/route/board_shapes.h"
#include "tests/route/route_checks.h"
#include "tests/test_sizes.h"

namespace {

using Order = std::vector<uint32_t>;

const DistanceMetric k2D{DIST_2D, 1.0, 1.0};
const DistanceMetric k1D{DIST_1D, 0.5, 1.0};
constexpr uint32_t kRow = 10;

Order Shuffled(size_t holes, std::mt19937* random) {
  Order order(holes);
  std::iota(order.begin(), order.end(), 0u);
  for (size_t i = holes; i > 1; --i) {
    std::swap(order[i - 1], order[(*random)() % i]);
  }
  return order;
}

// Holes along a line from the start: the first route makes a detour
// (two holes swapped) that the second does not. The child takes the
// straight way from the second; from a longer second, or the same route,
// nothing changes.
TEST(EdgeAssembly, ChildTakesTheSecondsShorterPlace) {
  std::vector<CDrillPoint> holes;
  holes.reserve(12);
  for (int i = 0; i < 12; ++i) {
    holes.push_back({1.0 + i, 0.0});
  }
  const CRouteGeometry geometry({0, 0}, holes, k2D);
  const Order rows = NearNeighbours({0, 0}, holes, kRow, k2D);
  const Order straight = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const Order detour = {0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11};
  EXPECT_EQ(BestChild(geometry, rows, kRow, detour, straight, 1), straight);
  EXPECT_EQ(BestChild(geometry, rows, kRow, straight, detour, 1), straight);
  EXPECT_EQ(BestChild(geometry, rows, kRow, detour, detour, 1), detour);
}

// The free end counts what it costs: with the far end made dear, the
// child ends where the second route does.
TEST(EdgeAssembly, WeighsTheWayToTheNextTool) {
  std::vector<CDrillPoint> holes;
  holes.reserve(8);
  for (int i = 0; i < 8; ++i) {
    holes.push_back({1.0 + i, 0.0});
  }
  CRouteGeometry geometry({0, 0}, holes, k2D);
  const std::vector<double> end_costs = {0, 0, 0, 0, 0, 0, 0.5, 9.0};
  geometry.SetEndCosts(&end_costs);
  const Order rows = NearNeighbours({0, 0}, holes, kRow, k2D);
  const Order to_the_end = {0, 1, 2, 3, 4, 5, 6, 7};
  const Order back_to_six = {0, 1, 2, 3, 4, 5, 7, 6};
  EXPECT_EQ(BestChild(geometry, rows, kRow, to_the_end, back_to_six, 1),
            back_to_six);
}

// Seconds a few swaps away from the first, and seconds in no order at all,
// whose cycles cut the child into many pieces to join: the child visits
// every hole once and is never longer than the first.
TEST(EdgeAssembly, ChildIsARouteNeverLongerThanTheFirst) {
  for (BoardShape shape : {SHAPE_UNIFORM, SHAPE_GAUSSIAN, SHAPE_PADS}) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      for (int swaps : {5, 200, -1}) {  // -1: shuffled
        SCOPED_TRACE(std::string(ShapeName(shape)) + " " +
                     std::to_string(metric.mode) + " swaps " +
                     std::to_string(swaps));
        const std::vector<CDrillPoint> holes = MakeBoard(shape, 1500, 4);
        const CRouteGeometry geometry({0, 0}, holes, metric);
        const Order rows = NearNeighbours({0, 0}, holes, kRow, metric);
        std::mt19937 random(9);
        Order first(holes.size());
        std::iota(first.begin(), first.end(), 0u);
        std::sort(first.begin(), first.end(), [&](uint32_t a, uint32_t b) {
          return holes[a].x != holes[b].x ? holes[a].x < holes[b].x : a < b;
        });
        Order second = swaps < 0 ? Shuffled(holes.size(), &random) : first;
        for (int s = 0; s < swaps; ++s) {
          std::swap(second[random() % holes.size()],
                    second[random() % holes.size()]);
        }
        for (const auto& [a, b] :
             {std::pair(&first, &second), std::pair(&second, &first)}) {
          const Order child = BestChild(geometry, rows, kRow, *a, *b, 3);
          EXPECT_TRUE(IsEveryHoleOnce(child, holes.size()));
          EXPECT_LE(OrderCost(geometry, child), OrderCost(geometry, *a));
        }
      }
    }
  }
}

// Bred from routes in random orders alone (no search between), small
// boards of every kind reach the known optimum, with and without the next
// tool in view, but in a few cases where the population settles on a route
// near it.
TEST(EdgeAssembly, BreedsTheKnownOptimumOnSmallBoards) {
  int cases = 0;
  int optimal = 0;
  for (BoardShape shape :
       {SHAPE_UNIFORM, SHAPE_GAUSSIAN, SHAPE_PADS, SHAPE_CLUSTERED}) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      for (uint32_t seed = 1; seed <= 6; ++seed) {
        const size_t n = 6 + seed % 5;  // 6 to 10 holes
        const std::vector<CDrillPoint> holes =
            MakeBoard(shape, n, seed * 17 + shape);
        const std::vector<CDrillPoint> next =
            seed % 2 == 0 ? MakeBoard(SHAPE_UNIFORM, 3, seed)
                          : std::vector<CDrillPoint>();
        const CDrillPoint start{-5, 3};
        CRouteGeometry geometry(start, holes, metric);
        const std::vector<double> end_costs =
            next.empty() ? std::vector<double>()
                         : NearestDistances(holes, next, metric);
        geometry.SetEndCosts(next.empty() ? nullptr : &end_costs);
        const Order rows = NearNeighbours(start, holes, kRow, metric);
        std::mt19937 random(seed);
        std::vector<Order> population;
        population.reserve(30);
        for (int m = 0; m < 30; ++m) {
          population.push_back(Shuffled(n, &random));
        }
        AssemblySettings settings;
        settings.seed = seed;
        const Order bred =
            AssembleRoutes(geometry, rows, kRow, population, settings);
        SCOPED_TRACE(std::string(ShapeName(shape)) + " seed " +
                     std::to_string(seed));
        ASSERT_TRUE(IsEveryHoleOnce(bred, n));
        const double cost = OrderCost(geometry, bred);
        const double optimum = OptimalCost(start, holes, metric, next);
        EXPECT_GE(cost, optimum - 1e-9);
        EXPECT_LE(cost, optimum * 1.01);
        optimal += cost <= optimum + 1e-9 ? 1 : 0;
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 48);
  EXPECT_GE(optimal, 46);
}

// Eight routes in random orders through a pad field: the bred route
// visits every hole once and is far shorter than the best of them.
TEST(EdgeAssembly, BreedsFarShorterRoutesThanItsMembers) {
  const std::vector<CDrillPoint> holes =
      MakeBoard(SHAPE_PADS, BoardSize(1200, 400), 2);
  const CRouteGeometry geometry({0, 0}, holes, k1D);
  const Order rows = NearNeighbours({0, 0}, holes, kRow, k1D);
  std::mt19937 random(5);
  std::vector<Order> population;
  double best = HUGE_VAL;
  for (int m = 0; m < 8; ++m) {
    population.push_back(Shuffled(holes.size(), &random));
    best = std::min(best, OrderCost(geometry, population.back()));
  }
  AssemblySettings settings;
  const Order bred = AssembleRoutes(geometry, rows, kRow, population, settings);
  EXPECT_TRUE(IsEveryHoleOnce(bred, holes.size()));
  EXPECT_LT(OrderCost(geometry, bred), 0.5 * best);
}

}  // namespace
