// The plain scan against the indexed ordering on one slot of n holes. Each
// iteration times both on the same board, so the ratio counter compares
// them under the same machine load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "research/order_holes_reference.h"
#include "route/order_holes.h"
#include "tests/route/board_shapes.h"

namespace {

constexpr uint32_t kSeed = 20261222;

// Fills a new table on every call, since the ordering rewrites the slot it is given and a second
// run on the same table would start from ordered holes. Filling ends before the clock starts, so
// the time is that of the ordering.
double OrderSeconds(const std::vector<CDrillPoint>& board,
                    const DistanceMetric& metric, bool indexed) {
  CToolTable table;
  for (const CDrillPoint& p : board) {
    table.AppendHole(0, p);
  }
  const auto start = std::chrono::steady_clock::now();
  if (indexed) {
    OrderHoles(&table, metric);
  } else {
    OrderHolesReference(&table, metric);
  }
  // Counts the ordered holes as used, so that the optimizer cannot drop the work being timed.
  benchmark::DoNotOptimize(table.holes(0).data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_OrderHoles(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const BoardShape shape = static_cast<BoardShape>(state.range(1));
  const std::vector<CDrillPoint> board = MakeBoard(shape, n, kSeed);
  const DistanceMetric metric{DIST_2D, 1.0, 1.0};
  double plain = 0.0;
  double indexed = 0.0;
  for (auto _ : state) {
    plain += OrderSeconds(board, metric, false);
    const double t = OrderSeconds(board, metric, true);
    indexed += t;
    // The indexed time alone becomes the benchmark's own time; the plain scan shows up only in the
    // counters.
    state.SetIterationTime(t);
  }
  state.counters["plain_ms"] = 1000 * plain / state.iterations();
  state.counters["index_ms"] = 1000 * indexed / state.iterations();
  state.counters["ratio"] = plain / indexed;
  state.SetComplexityN(state.range(0));
  state.SetLabel(ShapeName(shape));
}

// Each size is four times the last: 256, 1024, 4096, 16384 and 65536, so the three shapes make 15
// runs.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int shape : {SHAPE_UNIFORM, SHAPE_PITCH, SHAPE_CLUSTERED}) {
    for (int n = 256; n <= 65536; n *= 4) {
      b->Args({n, shape});
    }
  }
}

BENCHMARK(BM_OrderHoles)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
