// What every representation of a slot's route as a cycle shares: node
// numbers for the holes, the start point and a free end, and the distance
// between two nodes. The end costs nothing to reach and to leave, and the
// edge from it back to the start is never broken, so the cycle always
// reads as start, holes, end.
#ifndef QUENLITH_ROUTE_ROUTE_GEOMETRY_H_
#define QUENLITH_ROUTE_ROUTE_GEOMETRY_H_

#include <cstdint>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"

class CRouteGeometry {
 public:
  // Holes are nodes 0 to n - 1, the start n and the end n + 1. `holes`
  // must outlive the object.
  CRouteGeometry(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                 const DistanceMetric& metric)
      : holes_(holes),
        start_(start),
        metric_(metric),
        start_node_(static_cast<uint32_t>(holes.size())),
        end_node_(start_node_ + 1),
        size_(start_node_ + 2) {}

  uint32_t size() const { return size_; }
  uint32_t start_node() const { return start_node_; }
  uint32_t end_node() const { return end_node_; }

  // What reaching the free end from each hole costs: by default nothing;
  // with the next tool's holes in view, the way from the hole to the
  // nearest of them, so the route ends where the next one starts well.
  // `costs` (one per hole) must outlive the object.
  void SetEndCosts(const std::vector<double>* costs) { end_costs_ = costs; }

  bool IsFixedEdge(uint32_t a, uint32_t b) const {
    return (a == end_node_ && b == start_node_) ||
           (a == start_node_ && b == end_node_);
  }
  CDrillPoint Point(uint32_t node) const {
    return node == start_node_ ? start_ : holes_[node];
  }
  double Distance(uint32_t a, uint32_t b) const {
    if (a == end_node_ || b == end_node_) {
      const uint32_t other = a == end_node_ ? b : a;
      return end_costs_ != nullptr && other < start_node_ ? (*end_costs_)[other]
                                                          : 0.0;
    }
    return HoleDistance(Point(a), Point(b), metric_);
  }

 protected:
  const std::vector<CDrillPoint>& holes_;
  CDrillPoint start_;
  DistanceMetric metric_;
  uint32_t start_node_;
  uint32_t end_node_;
  uint32_t size_;
  const std::vector<double>* end_costs_ = nullptr;
};

// The cost of the route from the start through the hole nodes in `order`
// to the free end, under geometry.Distance.
inline double OrderCost(const CRouteGeometry& geometry,
                        const std::vector<uint32_t>& order) {
  double cost = 0.0;
  uint32_t at = geometry.start_node();
  for (uint32_t node : order) {
    cost += geometry.Distance(at, node);
    at = node;
  }
  return cost + geometry.Distance(at, geometry.end_node());
}

#endif  // QUENLITH_ROUTE_ROUTE_GEOMETRY_H_
