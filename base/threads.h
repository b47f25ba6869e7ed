// Whether this build can start threads, and how many work may be shared
// among. A WebAssembly build without shared memory (the page, served by
// any static server) cannot start one, and does not try: everything runs
// on the calling thread, with the same results.
#ifndef QUENLITH_BASE_THREADS_H_
#define QUENLITH_BASE_THREADS_H_

#include <algorithm>
#include <thread>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kCanStartThreads = false;
#else
constexpr bool kCanStartThreads = true;
#endif

// The processors' count where threads can start, else 1.
inline unsigned AvailableThreads() {
  return kCanStartThreads ? std::max(1u, std::thread::hardware_concurrency())
                          : 1u;
}

#endif  // QUENLITH_BASE_THREADS_H_
