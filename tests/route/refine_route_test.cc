#include "route/refine_route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "research/classic_refine.h"
#include "research/lower_bound.h"
#include "route/near_neighbours.h"
#include "route/order_holes.h"
#include "tests/route/board_shapes.h"
#include "tests/route/route_checks.h"
#include "tests/test_sizes.h"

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

// A seeded board in the greedy order from the reference point, as
// --refine receives it.
Points GreedyBoard(BoardShape shape, size_t count, uint32_t seed,
                   const DistanceMetric& metric) {
  Points holes = MakeBoard(shape, count, seed);
  CDrillPoint reference;
  OrderSlotReference(&holes, &reference, metric);
  return holes;
}

TEST(RefineRoute, NeverLongerAndKeepsEveryHole) {
  for (BoardShape shape : kAllShapes) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      // 1,200 holes still reach the bred routes (1,000 and more).
      for (size_t n : {size_t{2}, size_t{3}, size_t{5}, size_t{40}, size_t{700},
                       BoardSize(3000, 1200)}) {
        SCOPED_TRACE(std::string(ShapeName(shape)) + " n=" + std::to_string(n));
        Points holes = MakeBoard(shape, n, static_cast<uint32_t>(n));
        CDrillPoint start{1.0, 2.0};
        CDrillPoint reference = start;
        OrderSlotReference(&holes, &reference, metric);
        const Points greedy = holes;
        RefineSettings settings;
        settings.effort = 1;  // the promises hold at any effort
        RefineRoute(start, metric, &holes, settings);
        EXPECT_LE(RouteLength(start, holes, metric),
                  RouteLength(start, greedy, metric));
        EXPECT_TRUE(SameHoles(holes, greedy));
      }
    }
  }
}

TEST(RefineRoute, ShortensRandomBoards) {
  Points holes = GreedyBoard(SHAPE_UNIFORM, 5000, 1, k2D);
  const double greedy = RouteLength({0, 0}, holes, k2D);
  RefineRoute({0, 0}, k2D, &holes);
  EXPECT_LT(RouteLength({0, 0}, holes, k2D), 0.9 * greedy);
}

// The yardstick search is the earlier versions' --refine: the benchmark's
// "against the earlier search" figures are against the routes those
// versions wrote. The lengths are what those versions' --refine gave these
// boards (greedy from the reference point, then refined), which a search
// that found its candidates any other way (even the true nearest) misses.
TEST(RefineRoute, ClassicSearchWritesTheEarlierVersionsRoutes) {
  struct Case {
    BoardShape shape;
    DistanceMetric metric;
    double greedy;
    double refined;
  };
  const Case cases[] = {
      {SHAPE_UNIFORM, k2D, 4145.4091069514861, 3337.9894880386942},
      {SHAPE_UNIFORM, k1D, 2596.8840000000005, 2112.6439999999998},
      {SHAPE_GAUSSIAN, k2D, 1501.1836782663422, 1269.4904452973929},
      {SHAPE_GAUSSIAN, k1D, 994.68500000000074, 815.11650000000088},
      {SHAPE_PADS, k2D, 2466.8936438178816, 2230.0751930608117},
      {SHAPE_PADS, k1D, 1511.7324999999892, 1321.4364999999889},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ShapeName(c.shape)) +
                 (c.metric.mode == DIST_2D ? " 2d" : " 1d"));
    Points holes = GreedyBoard(c.shape, 2000, 20261222, c.metric);
    ASSERT_DOUBLE_EQ(RouteLength({0, 0}, holes, c.metric), c.greedy);
    RefineRouteClassic({0, 0}, c.metric, &holes);
    EXPECT_DOUBLE_EQ(RouteLength({0, 0}, holes, c.metric), c.refined);
  }
}

// On these boards of Gaussian clusters the search from the greedy route
// stayed 1.6 to 1.8 % over the best route known (--refine=1000, given to
// the printed digit): the greedy route leaves clusters half done and comes
// back, and the kicks never re-order them. Started from the clusters in
// the order of a route through their centres, it comes within 1 %. On the
// 1,000- and 2,000-hole pad fields the trials side by side stayed 1.5 to
// 2.5 % over the shortest route any search found, and on the 500-hole
// boards the kicks 1.7 to 1.8 %; bred, within 1 %.
TEST(RefineRoute, ClustersComeNearTheBestRouteKnown) {
  struct Case {
    BoardShape shape;
    DistanceMetric metric;
    size_t holes;
    uint32_t seed;
    double best_known;
  };
  const Case cases[] = {
      {SHAPE_GAUSSIAN, k2D, 1000, 6, 589.4},
      {SHAPE_GAUSSIAN, k1D, 1000, 2, 360.7},
      {SHAPE_GAUSSIAN, k2D, 2000, 3, 1180.3},
      {SHAPE_GAUSSIAN, k1D, 500, 6, 197.3},
      {SHAPE_PADS, k2D, 500, 5, 577.7},
      {SHAPE_PADS, k1D, 1000, 7, 604.9},
      {SHAPE_PADS, k2D, 2000, 6, 2281.7},
      {SHAPE_PADS, k1D, 2000, 6, 1288.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ShapeName(c.shape)) + " " +
                 std::to_string(c.holes) + " holes, seed " +
                 std::to_string(c.seed));
    Points holes = GreedyBoard(c.shape, c.holes, c.seed, c.metric);
    RefineRoute({0, 0}, c.metric, &holes);
    EXPECT_LT(RouteLength({0, 0}, holes, c.metric), 1.01 * c.best_known);
  }
}

// Short routes are searched from the greedy route and from the grouped
// start, and the shorter comes out: never longer than the greedy start's
// route, which the earlier versions wrote (the lengths). From the grouped
// start alone the first four came out 0.1 to 0.3 % longer; the last is
// shorter from there.
TEST(RefineRoute, ShortRoutesKeepTheBetterStart) {
  struct Case {
    BoardShape shape;
    DistanceMetric metric;
    uint32_t seed;
    double from_greedy;
  };
  const Case cases[] = {
      {SHAPE_GAUSSIAN, k2D, 6, 187.91624622685254},
      {SHAPE_PADS, k2D, 1, 420.24256939896094},
      {SHAPE_PADS, k2D, 3, 341.79504318162469},
      {SHAPE_GAUSSIAN, k1D, 4, 126.16649999999998},
      {SHAPE_GAUSSIAN, k2D, 5, 186.74564969538935},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ShapeName(c.shape)) + " seed " +
                 std::to_string(c.seed));
    Points holes = GreedyBoard(c.shape, 300, c.seed, c.metric);
    RefineRoute({0, 0}, c.metric, &holes);
    EXPECT_LE(RouteLength({0, 0}, holes, c.metric), c.from_greedy);
  }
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
// Long routes in the plain build; under the sanitizers the same search
// in pieces on a board a tenth the size.
RefineSettings LongRouteSettings() {
  RefineSettings settings;
  settings.effort = 1;  // the promises hold at any effort
  settings.long_route_holes = BoardSize(kLongRouteHoles, 5000);
  settings.piece_holes = BoardSize(kPieceHoles, 1000);
  return settings;
}

TEST(RefineRoute, LongRoutesNeverLongerAndKeepEveryHole) {
  for (const DistanceMetric& metric : {k2D, k1D}) {
    Points holes = MakeBoard(SHAPE_UNIFORM, BoardSize(60000, 6000), 7);
    CDrillPoint reference{3.0, -1.0};
    const CDrillPoint start = reference;
    OrderSlotIndexed(&holes, &reference, metric);
    const Points greedy = holes;
    const RefineSettings settings = LongRouteSettings();
    RefineRoute(start, metric, &holes, settings);
    EXPECT_LT(RouteLength(start, holes, metric),
              0.9 * RouteLength(start, greedy, metric));
    EXPECT_TRUE(SameHoles(holes, greedy));
    Points again = greedy;
    RefineRoute(start, metric, &again, settings);
    EXPECT_EQ(again, holes);  // deterministic
  }
}

}  // namespace

namespace {

double Cost(CDrillPoint start, const Points& holes,
            const DistanceMetric& metric, const Points& next) {
  double end = next.empty() ? 0.0 : HUGE_VAL;
  for (const CDrillPoint& p : next) {
    end = std::min(end, HoleDistance(holes.back(), p, metric));
  }
  return RouteLength(start, holes, metric) + end;
}

// On small boards of every kind, under both measures, with and without the
// next tool in view, the refined route is the known optimum but in a few
// cases (local search promises no optimum), and never far from it: the
// moves and the choice of the end are checked against the known best.
TEST(RefineRoute, FindsTheKnownOptimumOnSmallBoards) {
  int cases = 0;
  int optimal = 0;
  for (BoardShape shape :
       {SHAPE_UNIFORM, SHAPE_GAUSSIAN, SHAPE_PADS, SHAPE_CLUSTERED}) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      for (uint32_t seed = 1; seed <= 12; ++seed) {
        const size_t n = 4 + seed % 7;  // 4 to 10 holes
        Points holes = MakeBoard(shape, n, seed * 31 + shape);
        const Points next =
            seed % 2 == 0 ? MakeBoard(SHAPE_UNIFORM, 3, seed) : Points();
        const CDrillPoint start{-5, 3};
        RefineSettings settings;
        settings.next_holes = &next;
        Points refined = holes;
        RefineRoute(start, metric, &refined, settings);
        SCOPED_TRACE(std::string(ShapeName(shape)) + " seed " +
                     std::to_string(seed));
        ASSERT_TRUE(SameHoles(refined, holes));
        const double cost = Cost(start, refined, metric, next);
        const double optimum = OptimalCost(start, holes, metric, next);
        EXPECT_GE(cost, optimum - 1e-9);
        EXPECT_LE(cost, optimum * 1.02);
        optimal += cost <= optimum + 1e-9 ? 1 : 0;
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 96);
  EXPECT_GE(optimal, 91);
}

// The Held-Karp bound lies under the optimum, and near it: on small boards
// against the brute-force optimum, and on boards whose best route is known
// and large enough that the steps' candidate edges are not all pairs.
TEST(HeldKarpBound, LiesUnderTheOptimumAndNearIt) {
  for (BoardShape shape : {SHAPE_UNIFORM, SHAPE_GAUSSIAN, SHAPE_PADS}) {
    for (const DistanceMetric& metric : {k2D, k1D}) {
      for (uint32_t seed = 1; seed <= 5; ++seed) {
        const Points holes = MakeBoard(shape, 10, seed);
        const double optimum = OptimalCost({0, 0}, holes, metric, {});
        const double bound = HeldKarpBound({0, 0}, holes, metric);
        EXPECT_LE(bound, optimum * (1 + 1e-12)) << ShapeName(shape) << seed;
        EXPECT_GE(bound, 0.95 * optimum) << ShapeName(shape) << seed;
      }
    }
  }
  struct Known {
    const char* name;
    Points holes;
    CDrillPoint start;
    double optimum;
  };
  Points grid;  // 30 x 30 unit grid, entered from just left of a corner
  for (int i = 0; i < 900; ++i) {
    grid.push_back({static_cast<double>((i * 7) % 30),
                    static_cast<double>((i * 7) % 900 / 30)});
  }
  Points line;  // 600 holes on a line, the start at one end
  for (int i = 0; i < 600; ++i) {
    line.push_back({static_cast<double>((i * 13) % 600) * 0.5, 2.0});
  }
  // Two rows far apart: along one, across, back along the other.
  Points rows;
  for (int i = 0; i < 200; ++i) {
    rows.push_back({static_cast<double>(i % 100), i < 100 ? 0.0 : 50.0});
  }
  for (const Known& k :
       {Known{"grid", grid, {-1, 0}, 900.0}, Known{"line", line, {0, 2}, 299.5},
        Known{"rows", rows, {0, 0}, 99.0 + 50.0 + 99.0}}) {
    const double bound = HeldKarpBound(k.start, k.holes, k2D);
    EXPECT_LE(bound, k.optimum * (1 + 1e-12)) << k.name;
    EXPECT_GE(bound, 0.99 * k.optimum) << k.name;
  }
}

// On clustered boards the bound is the linear programme's, not short of
// it: on these two boards of Gaussian clusters an LP solver puts that
// optimum at 150.51 and 150.19, which steps of a fixed schedule left 1.3 %
// under on the second; the first comes in the file's order, whose route
// lies far above the bound, so steps aimed at that route would be far too
// long. The refined routes lie 0.50 and 0.26 % over the optimum found.
TEST(HeldKarpBound, ReachesTheLinearProgrammeOnClusters) {
  for (uint32_t seed : {1u, 2u}) {
    const Points holes = MakeBoard(SHAPE_GAUSSIAN, 200, seed);
    Points refined = holes;
    RefineRoute({0, 0}, k2D, &refined);
    const double route = RouteLength({0, 0}, refined, k2D);
    const double bound = HeldKarpBound({0, 0}, holes, k2D);
    EXPECT_LE(bound, route) << seed;
    EXPECT_GE(bound, 0.994 * route) << seed;
  }
}

// The candidate rows are what their definition says, row by row, however
// many threads found them: the nearest under the measure, and the nearest
// in each quarter always among them.
TEST(NearNeighbours, RowsAreTheNearestAndEachQuartersNearest) {
  for (const DistanceMetric& metric : {k2D, k1D}) {
    const Points holes = MakeBoard(SHAPE_GAUSSIAN, 3000, 9);
    const uint32_t n = static_cast<uint32_t>(holes.size());
    const uint32_t k = 10;
    const std::vector<uint32_t> rows = NearNeighbours({0, 0}, holes, k, metric);
    for (uint32_t i = 0; i < n; i += 37) {
      std::vector<std::pair<double, uint32_t>> all;
      for (uint32_t j = 0; j < n; ++j) {
        if (j != i) {
          all.push_back({HoleDistance(holes[i], holes[j], metric), j});
        }
      }
      std::sort(all.begin(), all.end());
      const uint32_t* row = rows.data() + static_cast<size_t>(i) * k;
      // Sorted by the measure, and as near as the k nearest go.
      for (uint32_t m = 1; m < k; ++m) {
        EXPECT_LE(HoleDistance(holes[i], holes[row[m - 1]], metric),
                  HoleDistance(holes[i], holes[row[m]], metric));
      }
      EXPECT_EQ(HoleDistance(holes[i], holes[row[0]], metric), all[0].first)
          << i;

      // Every quarter's nearest (on the scaled axes) has a place.
      for (int quarter = 0; quarter < 4; ++quarter) {
        const auto in_quarter = [&](uint32_t j) {
          const double sx = metric.mode == DIST_1D ? metric.inv_vel_x : 1.0;
          const double sy = metric.mode == DIST_1D ? metric.inv_vel_y : 1.0;
          const double dx = (holes[j].x - holes[i].x) * sx;
          const double dy = (holes[j].y - holes[i].y) * sy;
          return InQuarter(dx, dy, quarter);
        };
        bool any = false;
        for (const auto& [distance, j] : all) {
          any = any || in_quarter(j);
        }
        bool found = false;
        for (uint32_t m = 0; m < k; ++m) {
          found = found || (row[m] < n && in_quarter(row[m]));
        }
        EXPECT_EQ(found, any) << "hole " << i << " quarter " << quarter;
      }
    }
  }
}

// With a tool-change position every tool's route starts there; without,
// each starts where the tool before ended, and ends where the next one's
// first move is short. The whole job never travels further than greedy.
TEST(OrderHolesRefined, ToolsStartWhereTheMachineIsAndEndTowardsTheNext) {
  // From (5, 0), the row x = 0..10 costs 15 whichever way it goes first;
  // the next tool's hole at (20, 0) decides: end at (10, 0).
  const auto make = [](CToolTable* table, bool from_middle) {
    if (from_middle) {
      table->AppendHole(0, {5, 0});
    }
    for (int x : {3, 7, 0, 10, 1, 9, 2, 8, 4, 6}) {
      table->AppendHole(0, {static_cast<double>(x), 0});
    }
    const int second = table->AddSlot(2);
    table->AppendHole(second, {20, 0});
    table->AppendHole(second, {20, 5});
  };
  CToolTable table;
  make(&table, true);
  RefineJob job;
  OrderHolesRefined(&table, k2D, job);
  EXPECT_EQ(table.holes(0).back(), (CDrillPoint{10, 0}));
  CToolTable greedy;
  make(&greedy, true);
  OrderHoles(&greedy, k2D);
  EXPECT_LE(JobTravel(table, k2D, std::nullopt),
            JobTravel(greedy, k2D, std::nullopt));

  // From a change position at (20, 10), the second tool begins at (20, 5).
  CToolTable changed;
  make(&changed, false);
  job.tool_change_at = CDrillPoint{20, 10};
  OrderHolesRefined(&changed, k2D, job);
  EXPECT_EQ(changed.holes(1).front(), (CDrillPoint{20, 5}));
  CToolTable changed_greedy;
  make(&changed_greedy, false);
  OrderHoles(&changed_greedy, k2D);
  EXPECT_LE(JobTravel(changed, k2D, job.tool_change_at),
            JobTravel(changed_greedy, k2D, job.tool_change_at));
}

// A long route is refined in pieces side by side; each finished piece
// reports its share, one at a time, and the last report is the whole.
TEST(RefineRoute, LongRoutesReportProgressFromTheirPieces) {
  Points holes = MakeBoard(SHAPE_UNIFORM, BoardSize(60000, 6000), 9);
  CDrillPoint reference{0.0, 0.0};
  OrderSlotIndexed(&holes, &reference, k2D);
  std::vector<double> shares;
  RefineSettings settings = LongRouteSettings();
  settings.progress = [&shares](double share) { shares.push_back(share); };
  RefineRoute({0.0, 0.0}, k2D, &holes, settings);
  // Two passes of six or seven pieces of 10,000 holes.
  ASSERT_GE(shares.size(), 12u);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_GT(shares.front(), 0.0);
  EXPECT_EQ(shares.back(), 1.0);
}

// A long search says how far it is, in shares that only grow, up to 1:
// trials side by side, and a bred population (at an effort whose
// population is built in several batches).
TEST(OrderHolesRefined, ReportsProgressInGrowingShares) {
  struct Case {
    size_t holes;
    unsigned effort;
  };
  for (const Case& c :
       {Case{BoardSize(20000, 6000), 5}, Case{BoardSize(2000, 1200), 20}}) {
    SCOPED_TRACE(std::to_string(c.holes) + " holes");
    CToolTable table;
    for (const CDrillPoint& p : MakeBoard(SHAPE_UNIFORM, c.holes, 5)) {
      table.AppendHole(0, p);
    }
    std::vector<double> shares;
    RefineJob job;
    job.search.effort = c.effort;
    job.progress = [&shares](double share) { shares.push_back(share); };
    OrderHolesRefined(&table, k2D, job);
    ASSERT_GE(shares.size(), 10u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GE(shares.front(), 0.0);
    EXPECT_LE(shares.back(), 1.0);
  }
}

}  // namespace
