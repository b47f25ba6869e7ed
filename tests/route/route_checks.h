// What route tests check routes against: that an order of hole nodes
// visits every hole once, and the known optimum on small boards.
#ifndef QUENLITH_TESTS_ROUTE_ROUTE_CHECKS_H_
#define QUENLITH_TESTS_ROUTE_ROUTE_CHECKS_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"

inline bool IsEveryHoleOnce(const std::vector<uint32_t>& order, size_t holes) {
  std::vector<uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint32_t> expected(holes);
  std::iota(expected.begin(), expected.end(), 0u);
  return sorted == expected;
}

// The shortest open route from `start` through `holes` (at most a dozen),
// plus the way from its last hole to the nearest of `next`, by dynamic
// programming over the subsets: the known optimum the search must find.
inline double OptimalCost(CDrillPoint start,
                          const std::vector<CDrillPoint>& holes,
                          const DistanceMetric& metric,
                          const std::vector<CDrillPoint>& next) {
  const size_t n = holes.size();
  const auto end_cost = [&](size_t i) {
    double best = next.empty() ? 0.0 : HUGE_VAL;
    for (const CDrillPoint& p : next) {
      best = std::min(best, HoleDistance(holes[i], p, metric));
    }
    return best;
  };
  std::vector<std::vector<double>> cost(size_t{1} << n,
                                        std::vector<double>(n, HUGE_VAL));
  for (size_t i = 0; i < n; ++i) {
    cost[size_t{1} << i][i] = HoleDistance(start, holes[i], metric);
  }
  for (size_t set = 1; set < cost.size(); ++set) {
    for (size_t last = 0; last < n; ++last) {
      if ((set >> last & 1) == 0 || cost[set][last] == HUGE_VAL) {
        continue;
      }
      for (size_t next_hole = 0; next_hole < n; ++next_hole) {
        if ((set >> next_hole & 1) == 0) {
          double& to = cost[set | size_t{1} << next_hole][next_hole];
          to = std::min(
              to, cost[set][last] +
                      HoleDistance(holes[last], holes[next_hole], metric));
        }
      }
    }
  }
  double best = HUGE_VAL;
  for (size_t last = 0; last < n; ++last) {
    best = std::min(best, cost.back()[last] + end_cost(last));
  }
  return best;
}

#endif  // QUENLITH_TESTS_ROUTE_ROUTE_CHECKS_H_
