// The indexed ordering must drill the holes in exactly the order of the
// plain scan, on every kind of board: ties, duplicates, clusters, lattices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "research/order_holes_reference.h"
#include "route/order_holes.h"
#include "tests/route/board_shapes.h"

namespace {

struct MetricCase {
  const char* name;
  DistanceMetric metric;
};

const MetricCase kMetrics[] = {
    {"2d", {DIST_2D, 1.0, 1.0}},
    {"1d equal", {DIST_1D, 1.0, 1.0}},
    {"1d x fast", {DIST_1D, 0.5, 1.0}},
    {"1d odd", {DIST_1D, 1.0 / 3.0, 1.0 / 7.0}},
};

// Fills a table with several slots of `shape`, so the reference point is
// carried from slot to slot, and orders it both ways.
// `built_alone` as for CHoleIndex.
void ExpectSameOrder(BoardShape shape, size_t holes_per_slot, uint32_t seed,
                     size_t built_alone = CHoleIndex::kBuiltAlone) {
  for (const MetricCase& m : kMetrics) {
    SCOPED_TRACE(std::string(ShapeName(shape)) + " " + m.name +
                 " n=" + std::to_string(holes_per_slot) +
                 " seed=" + std::to_string(seed));
    CToolTable fast;
    CToolTable reference;
    for (int slot = 0; slot < 3; ++slot) {
      const std::vector<CDrillPoint> holes =
          MakeBoard(shape, holes_per_slot >> slot, seed + slot);
      const int f = slot == 0 ? 0 : fast.AddSlot(slot + 1);
      const int r = slot == 0 ? 0 : reference.AddSlot(slot + 1);
      for (const CDrillPoint& p : holes) {
        fast.AppendHole(f, p);
        reference.AppendHole(r, p);
      }
    }
    // Slot by slot through the index itself, whatever the slot's size.
    CDrillPoint fast_point;
    CDrillPoint reference_point;
    for (int slot = 0; slot < fast.slot_count(); ++slot) {
      OrderSlotIndexed(&fast.mutable_holes(slot), &fast_point, m.metric,
                       built_alone);
      OrderSlotReference(&reference.mutable_holes(slot), &reference_point,
                         m.metric);
      ASSERT_TRUE(fast_point == reference_point);
    }
    for (int slot = 0; slot < fast.slot_count(); ++slot) {
      const auto& a = fast.holes(slot);
      const auto& b = reference.holes(slot);
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(a[i] == b[i])
            << "slot " << slot << " position " << i << ": (" << a[i].x << ","
            << a[i].y << ") against (" << b[i].x << "," << b[i].y << ")";
      }
    }
  }
}

TEST(OrderingDifferential, EveryShapeEveryMetric) {
  for (BoardShape shape : kAllShapes) {
    for (size_t n : {1u, 2u, 3u, 9u, 50u, 200u, 1500u}) {
      ExpectSameOrder(shape, n, 11);
    }
  }
}

// Large boards sort and build their index on every processor; small ones
// asked to do the same must still order exactly as the plain scan does.
TEST(OrderingDifferential, IndexBuiltSideBySide) {
  for (BoardShape shape : kAllShapes) {
    for (size_t n : {20u, 300u, 2000u}) {
      ExpectSameOrder(shape, n, 5, /*built_alone=*/16);
    }
  }
}

TEST(OrderingDifferential, OrderHolesMatchesTheReferenceOnLargeSlots) {
  for (BoardShape shape : kAllShapes) {
    SCOPED_TRACE(ShapeName(shape));
    CToolTable fast;
    CToolTable reference;
    for (int slot = 0; slot < 3; ++slot) {
      const int f = slot == 0 ? 0 : fast.AddSlot(slot + 1);
      const int r = slot == 0 ? 0 : reference.AddSlot(slot + 1);
      for (const CDrillPoint& p : MakeBoard(shape, 3000 / (slot + 1), slot)) {
        fast.AppendHole(f, p);
        reference.AppendHole(r, p);
      }
    }
    OrderHoles(&fast, {DIST_2D, 1.0, 1.0});
    OrderHolesReference(&reference, {DIST_2D, 1.0, 1.0});
    for (int slot = 0; slot < fast.slot_count(); ++slot) {
      ASSERT_TRUE(fast.holes(slot) == reference.holes(slot)) << slot;
    }
  }
}

// Coordinates so far apart that differences overflow: distances come out
// infinite, and infinities must tie and compare as in the plain scan.
TEST(OrderingDifferential, OverflowingDistances) {
  std::vector<CDrillPoint> holes;
  for (int i = 0; i < 1200; ++i) {
    const double big = (i % 3 == 0 ? 1.5e308 : -1.5e308) * ((i % 7) / 7.0);
    holes.push_back({i % 2 == 0 ? big : -big, (i % 5) * 1e307});
  }
  for (const DistanceMetric& metric :
       {DistanceMetric{DIST_2D, 1, 1}, DistanceMetric{DIST_1D, 0.5, 2}}) {
    std::vector<CDrillPoint> fast = holes;
    std::vector<CDrillPoint> plain = holes;
    CDrillPoint fast_point;
    CDrillPoint plain_point;
    OrderSlotIndexed(&fast, &fast_point, metric);
    OrderSlotReference(&plain, &plain_point, metric);
    EXPECT_TRUE(fast == plain);
  }
}

TEST(OrderingDifferential, ManySmallRandomBoards) {
  for (uint32_t seed = 0; seed < 60; ++seed) {
    ExpectSameOrder(static_cast<BoardShape>(seed % kShapeCount), 48 + seed * 7,
                    seed);
  }
}

}  // namespace
