#include "route/lower_bound.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

struct OneTree {
  double cost = 0.0;         // with the penalties
  std::vector<int> degrees;  // holes 0..n-1, the start n
};

// Prim's tree over the holes and the start under raised costs, plus the
// free end's edges: to the start (always) and to the cheapest hole.
OneTree BuildOneTree(const std::vector<CDrillPoint>& points,
                     const DistanceMetric& metric,
                     const std::vector<double>& penalty) {
  const size_t count = points.size();  // holes and the start, last
  OneTree tree;
  tree.degrees.assign(count, 0);
  std::vector<double> key(count, std::numeric_limits<double>::infinity());
  std::vector<uint32_t> parent(count, 0);
  std::vector<bool> in_tree(count, false);
  size_t current = count - 1;  // grow from the start
  in_tree[current] = true;
  for (size_t added = 1; added < count; ++added) {
    size_t best = count;
    double best_key = std::numeric_limits<double>::infinity();
    const CDrillPoint from = points[current];
    const double from_penalty = penalty[current];
    for (size_t j = 0; j < count; ++j) {
      if (in_tree[j]) {
        continue;
      }
      const double cost =
          HoleDistance(from, points[j], metric) + from_penalty + penalty[j];
      if (cost < key[j]) {
        key[j] = cost;
        parent[j] = static_cast<uint32_t>(current);
      }
      if (key[j] < best_key) {
        best_key = key[j];
        best = j;
      }
    }
    in_tree[best] = true;
    tree.cost += best_key;
    ++tree.degrees[best];
    ++tree.degrees[parent[best]];
    current = best;
  }
  // The free end: its edge to the start, and the cheapest to a hole.
  size_t cheapest = 0;
  for (size_t j = 1; j + 1 < count; ++j) {
    if (penalty[j] < penalty[cheapest]) {
      cheapest = j;
    }
  }
  tree.cost += penalty[count - 1];
  ++tree.degrees[count - 1];
  if (count > 1) {
    tree.cost += penalty[cheapest];
    ++tree.degrees[cheapest];
  }
  return tree;
}

}  // namespace

double HeldKarpBound(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                     const DistanceMetric& metric, double upper, int rounds) {
  if (holes.empty()) {
    return 0.0;
  }
  std::vector<CDrillPoint> points = holes;
  points.push_back(start);
  std::vector<double> penalty(points.size(), 0.0);
  double best = 0.0;
  double step_scale = 2.0;
  int since_better = 0;
  for (int round = 0; round < rounds; ++round) {
    const OneTree tree = BuildOneTree(points, metric, penalty);
    double penalties = 0.0;
    double norm = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
      penalties += penalty[i];
      const double v = tree.degrees[i] - 2;
      norm += v * v;
    }
    const double bound = tree.cost - 2 * penalties;
    if (bound > best) {
      best = bound;
      since_better = 0;
    } else if (++since_better >= 10) {
      step_scale /= 2;
      since_better = 0;
    }
    if (norm == 0 || step_scale < 1e-4) {
      break;  // a route itself, or steps too small to matter
    }
    const double step = step_scale * std::max(upper - bound, 0.0) / norm;
    for (size_t i = 0; i < points.size(); ++i) {
      penalty[i] += step * (tree.degrees[i] - 2);
    }
  }
  return best;
}
