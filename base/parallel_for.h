// Runs independent pieces of work side by side on the machine's
// processors. The pieces must not depend on one another, so that the
// result is the same however many threads run them.
#ifndef QUENLITH_BASE_PARALLEL_FOR_H_
#define QUENLITH_BASE_PARALLEL_FOR_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/threads.h"

// Calls work(piece) once for every piece in [0, pieces), from up to one
// thread per processor; returns when all are done. Where the system starts
// fewer threads, the ones there do all the pieces. An exception thrown by
// a piece stops the pieces not yet begun and is thrown again here.
template <typename Work>
void ParallelFor(size_t pieces, Work work) {
  std::atomic<size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto run = [&]() {
    try {
      for (size_t piece = next++; piece < pieces; piece = next++) {
        work(piece);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) {
        failure = std::current_exception();
      }
      next = pieces;
    }
  };
  const size_t threads = std::min<size_t>(pieces, AvailableThreads());
  std::vector<std::thread> pool;
  pool.reserve(threads);  // no reallocation once threads run
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(run);
    } catch (const std::system_error&) {
      break;
    }
  }
  run();
  for (std::thread& thread : pool) {
    thread.join();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

#endif  // QUENLITH_BASE_PARALLEL_FOR_H_
