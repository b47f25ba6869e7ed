/*
 * Checks that ParallelFor calls its function exactly once for each index below the piece count,
 * with zero pieces among the cases, and that an exception thrown in one piece comes out of the
 * call. The counters are atomic so that pieces may run at the same time.
 */
#include "drill/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(ParallelFor, EveryPieceRunsOnce) {
  for (const size_t pieces : {0, 1, 7, 1000}) {
    std::vector<std::atomic<int>> runs(pieces);
    ParallelFor(pieces, [&](size_t piece) { ++runs[piece]; });
    for (size_t i = 0; i < pieces; ++i) {
      EXPECT_EQ(runs[i].load(), 1) << i;
    }
  }
}

TEST(ParallelFor, AnExceptionInAPieceReachesTheCaller) {
  std::atomic<size_t> begun{0};
  EXPECT_THROW(ParallelFor(100000,
                           [&](size_t piece) {
                             ++begun;
                             if (piece == 10) {
                               throw std::runtime_error("a piece fails");
                             }
                           }),
               std::runtime_error);
  EXPECT_LT(begun.load(), 100000u);  // the pieces after it were not begun
}

}  // namespace
