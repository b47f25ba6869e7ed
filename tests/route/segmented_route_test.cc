// The segmented cycle against the array cycle: the same random exchanges
// on both must leave the same cycle, whatever the segment size.
#include "route/segmented_route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "route/route_cycle.h"

namespace {

// The cycle read from the start node in the direction of its first hole.
template <typename Route>
std::vector<uint32_t> Cycle(const Route& route) {
  std::vector<uint32_t> nodes = {route.start_node()};
  const bool forward = route.Next(route.start_node()) != route.end_node();
  for (uint32_t node = forward ? route.Next(route.start_node())
                               : route.Prev(route.start_node());
       node != route.start_node();
       node = forward ? route.Next(node) : route.Prev(node)) {
    nodes.push_back(node);
  }
  return nodes;
}

TEST(SegmentedRoute, RandomExchangesMatchTheArrayCycle) {
  const DistanceMetric metric{DIST_2D, 1.0, 1.0};
  for (uint32_t holes : {5u, 17u, 200u}) {
    for (uint32_t segment_size : {1u, 2u, 3u, 7u, 0u}) {
      SCOPED_TRACE("holes " + std::to_string(holes) + " segments of " +
                   std::to_string(segment_size));
      std::vector<CDrillPoint> points(holes);
      for (uint32_t i = 0; i < holes; ++i) {
        points[i] = {static_cast<double>(i), 0.0};
      }
      CRoute array(CDrillPoint{}, points, metric);
      CSegmentedRoute segmented(CDrillPoint{}, points, metric, segment_size);
      std::mt19937 random(holes * 31 + segment_size);
      for (int step = 0; step < 2000; ++step) {
        // Two edges a-b and c-d, b after a and d after c, not the fixed
        // edge from the end back to the start.
        const uint32_t a = static_cast<uint32_t>(random() % (holes + 2));
        const uint32_t c = static_cast<uint32_t>(random() % (holes + 2));
        const uint32_t b = array.Next(a);
        const uint32_t d = array.Next(c);
        if (a == c || b == c || d == a || array.IsFixedEdge(a, b) ||
            array.IsFixedEdge(c, d)) {
          continue;
        }
        // Either cycle may read the other way round: an exchange names
        // the edges, not the direction.
        array.Exchange(a, b, c, d);
        segmented.Exchange(a, b, c, d);
        ASSERT_EQ(Cycle(segmented), Cycle(array)) << "step " << step;
        for (uint32_t node = 0; node < holes + 2; ++node) {
          ASSERT_EQ(segmented.Prev(segmented.Next(node)), node);
        }
        // The length of a stretch, counted by walking it.
        uint32_t walked = 1;
        for (uint32_t node = a; node != c; node = segmented.Next(node)) {
          ++walked;
        }
        ASSERT_EQ(segmented.ReversalLength(a, c),
                  std::min(walked, holes + 2 - walked));
      }
      EXPECT_EQ(segmented.Holes().size(), holes);
    }
  }
}

}  // namespace
