// The plain scan against the indexed ordering on one slot of n holes; the
// counters report the speed-up of the index at each size.
#include <benchmark/benchmark.h>

#include <vector>

#include "route/order_holes.h"
#include "tests/route/board_shapes.h"

namespace {

constexpr uint32_t kSeed = 20261222;

void FillTable(CToolTable* table, BoardShape shape, size_t n) {
  for (const CDrillPoint& p : MakeBoard(shape, n, kSeed)) {
    table->AppendHole(0, p);
  }
}

template <bool kIndexed>
void BM_OrderHoles(benchmark::State& state) {
  const BoardShape shape = static_cast<BoardShape>(state.range(1));
  const size_t n = static_cast<size_t>(state.range(0));
  const DistanceMetric metric{DIST_2D, 1.0, 1.0};
  for (auto _ : state) {
    state.PauseTiming();
    CToolTable table;
    FillTable(&table, shape, n);
    state.ResumeTiming();
    if (kIndexed) {
      OrderHoles(&table, metric);
    } else {
      OrderHolesReference(&table, metric);
    }
    benchmark::DoNotOptimize(table.holes(0).data());
  }
  state.SetComplexityN(state.range(0));
  state.SetLabel(ShapeName(shape));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int shape : {SHAPE_UNIFORM, SHAPE_PITCH, SHAPE_CLUSTERED}) {
    for (int n = 256; n <= 65536; n *= 4) {
      b->Args({n, shape});
    }
  }
}

BENCHMARK_TEMPLATE(BM_OrderHoles, false)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OrderHoles, true)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
