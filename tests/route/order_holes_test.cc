/*
 * Checks nearest-hole ordering on boards small enough to work out by hand. The slot tests run the
 * plain scan through a helper that turns the reordered holes back into indices, so the way a tie
 * falls reads as a list of integers. The table tests compare coordinates instead. The reference
 * point links it all: the scan moves it as it picks holes, and ordering a table hands it on from
 * one slot to the next.
 */
#include "route/order_holes.h"

#include <gtest/gtest.h>

#include <vector>

#include "research/order_holes_reference.h"

namespace {

using Points = std::vector<CDrillPoint>;

DistanceMetric Metric(DistanceMode mode, double inv_vel_x = 1.0,
                      double inv_vel_y = 1.0) {
  return {mode, inv_vel_x, inv_vel_y};
}

// The order the plain scan drills `holes` in, as indices into `holes`.
std::vector<int> VisitOrder(const Points& holes, CDrillPoint start,
                            const DistanceMetric& metric,
                            CDrillPoint* end = nullptr) {
  // The scan reorders in place, so it works on a copy and `holes` keeps the numbering that the
  // result refers to.
  Points ordered = holes;
  OrderSlotReference(&ordered, &start, metric);
  std::vector<int> order;
  // Each index is handed out once, lowest first, so holes at equal positions still give distinct
  // entries: two holes at (0,0) stored at 1 and 3 come out as 1, then 3.
  std::vector<bool> used(holes.size(), false);
  for (const CDrillPoint& p : ordered) {
    for (size_t i = 0; i < holes.size(); ++i) {
      if (!used[i] && holes[i] == p) {
        used[i] = true;
        order.push_back(static_cast<int>(i));
        break;
      }
    }
  }
  if (end != nullptr) {
    *end = start;
  }
  return order;
}

TEST(HoleDistance, Measures) {
  const CDrillPoint origin{0, 0};
  EXPECT_EQ(HoleDistance(origin, {3, 4}, Metric(DIST_2D)), 5.0);
  EXPECT_EQ(HoleDistance(origin, {3, 4}, Metric(DIST_NONE)), 1.0);
  EXPECT_EQ(HoleDistance(origin, {0, 0}, Metric(DIST_NONE)), 1.0);
  // The slower axis decides: (4,1) takes max(4 * 0.5, 1 * 1) = 2 and (1,3) takes max(0.5, 3) = 3.
  const DistanceMetric per_axis = Metric(DIST_1D, 0.5, 1.0);  // vel 2 and 1
  EXPECT_EQ(HoleDistance(origin, {4, 1}, per_axis), 2.0);
  EXPECT_EQ(HoleDistance(origin, {1, 3}, per_axis), 3.0);
  EXPECT_EQ(HoleDistance({-4, 0}, {0, -1}, per_axis), 2.0);
}

TEST(OrderSlotReference, NearestFirstFromTheReference) {
  CDrillPoint end;
  EXPECT_EQ(
      VisitOrder({{10, 0}, {1, 0}, {5, 0}}, {0, 0}, Metric(DIST_2D), &end),
      (std::vector<int>{1, 2, 0}));
  // The reference stops at the last hole but one: the last is not compared.
  EXPECT_EQ(end.x, 5.0);
}

TEST(OrderSlotReference, TiesKeepTheEarlierHole) {
  EXPECT_EQ(VisitOrder({{1, 0}, {-1, 0}}, {0, 0}, Metric(DIST_2D)),
            (std::vector<int>{0, 1}));
  EXPECT_EQ(
      VisitOrder({{0, 2}, {2, 0}, {0, -2}, {-2, 0}}, {0, 0}, Metric(DIST_2D)),
      (std::vector<int>{0, 1, 2, 3}));
  // Holes on the reference point come first, in file order.
  EXPECT_EQ(
      VisitOrder({{3, 0}, {0, 0}, {1, 1}, {0, 0}}, {0, 0}, Metric(DIST_2D)),
      (std::vector<int>{1, 3, 2, 0}));
}

TEST(OrderSlotReference, TiesGoToTheCurrentPositionAfterExchanges) {
  // (1,0) is exchanged into place first, which moves (4,0) behind (1,3).
  // From (1,0) both are 3 away, and (1,3) now stands earlier.
  EXPECT_EQ(VisitOrder({{4, 0}, {1, 3}, {1, 0}}, {0, 0}, Metric(DIST_2D)),
            (std::vector<int>{2, 1, 0}));
}

TEST(OrderSlotReference, PerAxisTimePrefersTheFasterAxis) {
  // By time (4,1) costs 2 against 3 for (1,3); by straight distance it is about 4.12 against 3.16,
  // so the order flips.
  EXPECT_EQ(VisitOrder({{1, 3}, {4, 1}}, {0, 0}, Metric(DIST_1D, 0.5, 1.0)),
            (std::vector<int>{1, 0}));
  EXPECT_EQ(VisitOrder({{1, 3}, {4, 1}}, {0, 0}, Metric(DIST_2D)),
            (std::vector<int>{0, 1}));
}

TEST(OrderHoles, NoneKeepsFileOrder) {
  CToolTable table;
  for (const CDrillPoint& p : Points{{9, 9}, {0, 0}, {5, 5}, {1, 1}}) {
    table.AppendHole(0, p);
  }
  // Every distance is 1 under this mode, so no hole is ever strictly nearer than the one already
  // in place.
  OrderHoles(&table, Metric(DIST_NONE));
  EXPECT_EQ(table.holes(0), (Points{{9, 9}, {0, 0}, {5, 5}, {1, 1}}));
  OrderHolesReference(&table, Metric(DIST_NONE));
  EXPECT_EQ(table.holes(0), (Points{{9, 9}, {0, 0}, {5, 5}, {1, 1}}));
}

TEST(OrderHoles, ReferencePointCarriesAcrossSlotsAndSkipsSmallOnes) {
  CToolTable table;
  for (const CDrillPoint& p : Points{{10, 0}, {1, 0}, {5, 0}}) {
    table.AppendHole(0, p);
  }
  const int single = table.AddSlot(2);
  table.AppendHole(single, {100, 100});
  table.AddSlot(3);  // empty
  const int last = table.AddSlot(4);
  // From (5,0), the second slot's first hole is (6,0); from (0,0) it
  // would have been (-4,0).
  for (const CDrillPoint& p : Points{{-4, 0}, {6, 0}, {-3, 0}}) {
    table.AppendHole(last, p);
  }
  OrderHoles(&table, Metric(DIST_2D));
  EXPECT_EQ(table.holes(0), (Points{{1, 0}, {5, 0}, {10, 0}}));
  EXPECT_EQ(table.holes(single), (Points{{100, 100}}));
  // From (5,0) the holes lie 9, 1 and 8 away, so (6,0) leads; from there (-3,0) at 9 beats (-4,0)
  // at 10.
  EXPECT_EQ(table.holes(last), (Points{{6, 0}, {-3, 0}, {-4, 0}}));
}

}  // namespace
