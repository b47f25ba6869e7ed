// How near the best known routes --refine comes: on seeded boards of three
// kinds (uniform, Gaussian clusters, pad fields), under -s2d and under
// -s1d -x2 -y1, the greedy route, the route of the classic search that
// earlier versions ran, the refined route, and the Held-Karp lower bound,
// with the refine's time. All from this one run.
// Usage: refine_quality [HOLES [EFFORT [nobound|bound [SEED [LONG]]]]]
//   (default 10000 holes, the default effort; "nobound" skips the bound,
//   which takes 10 to 20 minutes at 10,000 holes, and runs the boards one
//   by one so that their times are not shared; SEED makes other boards of
//   the same kinds, for figures that do not rest on one board's luck;
//   LONG, an effort, refines each board once more that much longer, for
//   the shortest route known where the bound cannot say how far the best
//   lies above it)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "board/tool_table.h"
#include "research/classic_refine.h"
#include "research/lower_bound.h"
#include "route/order_holes.h"
#include "route/refine_route.h"
#include "tests/route/board_shapes.h"

namespace {

struct Row {
  const char* kind;
  const char* mode;
  double greedy = 0;
  double classic = 0;
  double refined = 0;
  double bound = 0;
  double longest = 0;  // the refined route at the LONG effort, when asked
  double classic_seconds = 0;
  double refine_seconds = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

double RefinedLength(const std::vector<CDrillPoint>& greedy,
                     const DistanceMetric& metric,
                     const RefineSettings& settings, bool classic = false) {
  std::vector<CDrillPoint> refined = greedy;
  if (classic) {
    RefineRouteClassic({0, 0}, metric, &refined, settings);
  } else {
    RefineRoute({0, 0}, metric, &refined, settings);
  }
  return RouteLength({0, 0}, refined, metric);
}

RefineSettings WithEffort(unsigned effort) {
  RefineSettings settings;
  settings.effort = effort;
  return settings;
}

Row Measure(BoardShape shape, const DistanceMetric& metric, size_t count,
            unsigned effort, bool bound, uint32_t seed, unsigned long_effort) {
  Row row{ShapeName(shape), metric.mode == DIST_2D ? "2d" : "1d"};
  CToolTable table;
  for (const CDrillPoint& p : MakeBoard(shape, count, seed)) {
    table.AppendHole(0, p);
  }
  OrderHoles(&table, metric);
  const std::vector<CDrillPoint> greedy = table.holes(0);
  row.greedy = RouteLength({0, 0}, greedy, metric);
  auto start = std::chrono::steady_clock::now();
  row.classic = RefinedLength(greedy, metric, RefineSettings(), true);
  row.classic_seconds = SecondsSince(start);
  start = std::chrono::steady_clock::now();
  row.refined = RefinedLength(greedy, metric, WithEffort(effort));
  row.refine_seconds = SecondsSince(start);
  row.bound = bound ? HeldKarpBound({0, 0}, greedy, metric) : row.refined;
  row.longest = long_effort > 0
                    ? RefinedLength(greedy, metric, WithEffort(long_effort))
                    : row.refined;
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const unsigned effort =
      argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
               : kDefaultRefineEffort;
  const bool bound = !(argc > 3 && std::string(argv[3]) == "nobound");
  const uint32_t seed =
      argc > 4 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10))
               : 20261222;
  const unsigned long_effort =
      argc > 5 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : 0;
  std::vector<std::future<Row>> rows;
  for (BoardShape shape : {SHAPE_UNIFORM, SHAPE_GAUSSIAN, SHAPE_PADS}) {
    for (const DistanceMetric& metric : {DistanceMetric{DIST_2D, 1.0, 1.0},
                                         DistanceMetric{DIST_1D, 0.5, 1.0}}) {
      // Each board on its own thread: the bound's rounds take the time.
      rows.push_back(std::async(
          bound ? std::launch::async : std::launch::deferred, Measure, shape,
          metric, count, effort, bound, seed, long_effort));
    }
  }
  std::printf(
      "%zu holes, effort %u, seed %u; lengths from (0, 0); %% of the bound\n",
      count, effort, seed);
  std::printf("%-9s %4s %11s %11s %11s %11s %8s %8s %8s %8s %8s", "board",
              "mode", "greedy", "classic", "refined", "bound", "vs clas",
              "clas/bd", "ref/bd", "clas s", "ref s");
  if (long_effort > 0) {
    std::printf(" %11s %8s %8s", "long", "long/bd", "ref/long");
  }
  std::printf("\n");
  for (auto& future : rows) {
    const Row r = future.get();
    std::printf(
        "%-9s %4s %11.1f %11.1f %11.1f %11.1f %7.2f%% %7.2f%% %7.2f%% %8.3f "
        "%8.3f",
        r.kind, r.mode, r.greedy, r.classic, r.refined, r.bound,
        100.0 * (r.refined / r.classic - 1), 100.0 * (r.classic / r.bound - 1),
        100.0 * (r.refined / r.bound - 1), r.classic_seconds, r.refine_seconds);
    if (long_effort > 0) {
      std::printf(" %11.1f %7.2f%% %7.2f%%", r.longest,
                  100.0 * (r.longest / r.bound - 1),
                  100.0 * (r.refined / r.longest - 1));
    }
    std::printf("\n");
  }
  return 0;
}
