/*
 * Tests ParallelFor for running each piece exactly once and for passing an exception to its
 * caller, then SortSideBySide for giving the same order as std::sort. The sort is tried on several
 * input shapes and with three values of its size argument, none of which may change the result.
 */
#include "base/parallel_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/parallel_sort.h"

namespace {

TEST(ParallelFor, EveryPieceRunsOnce) {
  for (const size_t pieces : {0, 1, 7, 1000}) {
    // Pieces may run on different threads, so the counters are atomic; a count of 1 rules out both
    // a skipped and a repeated piece.
    std::vector<std::atomic<int>> runs(pieces);
    ParallelFor(pieces, [&](size_t piece) { ++runs[piece]; });
    for (size_t i = 0; i < pieces; ++i) {
      EXPECT_EQ(runs[i].load(), 1) << i;
    }
  }
}

TEST(ParallelFor, AnExceptionInAPieceReachesTheCaller) {
  // The first piece fails; the others take a millisecond each, so running
  // them all would take seconds on any number of processors.
  std::atomic<size_t> begun{0};
  // An exception that escapes a std::thread ends the process, so one thrown on a worker has to be
  // carried over to the calling thread.
  EXPECT_THROW(
      ParallelFor(20000,
                  [&](size_t piece) {
                    ++begun;
                    if (piece == 0) {
                      throw std::runtime_error("a piece fails");
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }),
      std::runtime_error);
  EXPECT_LT(begun.load(), 20000u);  // the pieces not begun were left
}

}  // namespace

namespace {

// Orders with no equal elements, as the sort requires: the value, then the
// place it started at.
struct Keyed {
  int value;
  int start;
};
// The start place breaks ties, so {5, 2} comes before {5, 7}. With no two elements equal there is
// just one correct order, and a sort that isn't stable can still be compared with std::sort.
bool KeyedLess(const Keyed& a, const Keyed& b) {
  return a.value != b.value ? a.value < b.value : a.start < b.start;
}

TEST(SortSideBySide, GivesTheOneSortedOrder) {
  std::mt19937 random(7);
  const size_t n = 20000;
  // The shapes include many ties, input already in order or reversed, and a rise followed by a
  // fall.
  const struct {
    const char* name;
    std::function<int(size_t)> value;
  } kShapes[] = {
      {"random", [&](size_t) { return static_cast<int>(random() % 1000000); }},
      {"few values", [&](size_t) { return static_cast<int>(random() % 3); }},
      {"sorted", [](size_t i) { return static_cast<int>(i); }},
      {"reversed", [](size_t i) { return -static_cast<int>(i); }},
      {"organ pipe",
       [](size_t i) { return static_cast<int>(i < n / 2 ? i : n - i); }},
      {"all equal", [](size_t) { return 5; }},
  };
  for (const auto& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    std::vector<Keyed> data(n);
    for (size_t i = 0; i < n; ++i) {
      data[i] = {shape.value(i), static_cast<int>(i)};
    }
    std::vector<Keyed> expected = data;
    std::sort(expected.begin(), expected.end(), KeyedLess);
    for (const size_t alone : {size_t{1}, size_t{100}, n}) {
      // Each run sorts a fresh copy, because the random shapes would give other values if they
      // were drawn again.
      std::vector<Keyed> sorted = data;
      SortSideBySide(sorted.data(), sorted.data() + n, 6, alone, KeyedLess);
      for (size_t i = 0; i < n; ++i) {
        // The start place is unique within the data, so comparing it alone identifies the element.
        ASSERT_EQ(sorted[i].start, expected[i].start) << "at " << i;
      }
    }
  }
}

}  // namespace
