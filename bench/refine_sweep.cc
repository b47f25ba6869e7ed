// Travel and time of the greedy route and of the refined one, on uniform,
// clustered and lattice boards, in one run.
// Usage: refine_sweep [N ...]   (default 10000 100000 1000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/sizes.h"
#include "route/order_holes.h"
#include "route/refine_route.h"
#include "tests/route/board_shapes.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<size_t> sizes =
      SizesFromArguments(argc, argv, {10000, 100000, 1000000});
  std::printf("%-10s %8s %4s %12s %9s %12s %9s %8s\n", "board", "holes", "mode",
              "greedy", "seconds", "refined", "seconds", "saving");
  for (size_t n : sizes) {
    for (BoardShape shape : {SHAPE_UNIFORM, SHAPE_CLUSTERED, SHAPE_PITCH}) {
      for (const DistanceMetric& metric : {DistanceMetric{DIST_2D, 1.0, 1.0},
                                           DistanceMetric{DIST_1D, 0.5, 1.0}}) {
        // Each metric gets its own table of the same board, since both steps below reorder the
        // holes in place and a reused table would start from a refined route.
        CToolTable table;
        for (const CDrillPoint& p : MakeBoard(shape, n, 20261222)) {
          table.AppendHole(0, p);
        }
        auto start = std::chrono::steady_clock::now();
        OrderHoles(&table, metric);
        // Taken before RouteLength, so that measuring the route is not counted as ordering.
        const double greedy_seconds = SecondsSince(start);
        // Has to be read here: RefineRoute overwrites the greedy order, and its length could not
        // be had afterwards.
        const double greedy = RouteLength({0, 0}, table.holes(0), metric);
        start = std::chrono::steady_clock::now();
        // Starts from the greedy route left in slot 0, with the default settings.
        RefineRoute({0, 0}, metric, &table.mutable_holes(0));
        const double refine_seconds = SecondsSince(start);
        const double refined = RouteLength({0, 0}, table.holes(0), metric);
        // The saving is the share of greedy travel removed: 1000 refined to 930 prints 7.0%, and a
        // longer route would print a negative figure.
        std::printf("%-10s %8zu %4s %12.1f %9.3f %12.1f %9.3f %7.1f%%\n",
                    ShapeName(shape), n, metric.mode == DIST_2D ? "2d" : "1d",
                    greedy, greedy_seconds, refined, refine_seconds,
                    100.0 * (1.0 - refined / greedy));
      }
    }
  }
  return 0;
}
