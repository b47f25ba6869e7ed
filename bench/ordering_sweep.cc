// The larger differential sweep: orders boards of every shape with the
// plain scan and with the index, checks that the orders are identical and
// prints the time of each and their ratio. Usage: ordering_sweep [N ...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/sizes.h"
#include "research/order_holes_reference.h"
#include "route/order_holes.h"
#include "tests/route/board_shapes.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool SweepOne(BoardShape shape, size_t n, const DistanceMetric& metric,
              const char* metric_name) {
  CToolTable fast;
  CToolTable plain;
  for (const CDrillPoint& p : MakeBoard(shape, n, 20261222)) {
    fast.AppendHole(0, p);
    plain.AppendHole(0, p);
  }
  const auto t0 = std::chrono::steady_clock::now();
  OrderHoles(&fast, metric);
  const auto t1 = std::chrono::steady_clock::now();
  OrderHolesReference(&plain, metric);
  const auto t2 = std::chrono::steady_clock::now();
  const bool same = fast.holes(0) == plain.holes(0);
  std::printf(
      "%-10s %-4s n=%-8zu index %8.4f s  plain %8.3f s  ratio %7.1f  %s\n",
      ShapeName(shape), metric_name, n, Seconds(t1 - t0), Seconds(t2 - t1),
      Seconds(t2 - t1) / Seconds(t1 - t0), same ? "identical" : "DIFFERENT");
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<size_t> sizes =
      SizesFromArguments(argc, argv, {10000, 40000});
  bool all_same = true;
  for (size_t n : sizes) {
    for (BoardShape shape : kAllShapes) {
      all_same &= SweepOne(shape, n, {DIST_2D, 1.0, 1.0}, "2d");
      all_same &= SweepOne(shape, n, {DIST_1D, 0.5, 1.0}, "1d");
    }
  }
  return all_same ? 0 : 1;
}
