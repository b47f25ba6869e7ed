// Runs independent pieces of work side by side on the machine's
// processors. The pieces must not depend on one another, so that the
// result is the same however many threads run them.
#ifndef QUENLITH_DRILL_PARALLEL_FOR_H_
#define QUENLITH_DRILL_PARALLEL_FOR_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Calls work(piece) once for every piece in [0, pieces), from up to one
// thread per processor; returns when all are done.
template <typename Work>
void ParallelFor(size_t pieces, Work work) {
  std::atomic<size_t> next{0};
  auto run = [&]() {
    for (size_t piece = next++; piece < pieces; piece = next++) {
      work(piece);
    }
  };
  const size_t threads = std::min<size_t>(
      pieces, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    pool.emplace_back(run);
  }
  run();
  for (std::thread& thread : pool) {
    thread.join();
  }
}

#endif  // QUENLITH_DRILL_PARALLEL_FOR_H_
