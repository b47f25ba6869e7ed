// A route as each node's two neighbours on its cycle (start, holes, free
// end and back to the start): what crossovers of two routes compare edge
// by edge and rebuild.
#ifndef QUENLITH_ROUTE_ROUTE_LINKS_H_
#define QUENLITH_ROUTE_ROUTE_LINKS_H_

#include <cstdint>
#include <vector>

#include "route/route_geometry.h"

class CLinks {
 public:
  // The cycle start, holes, end (and back to the start).
  CLinks(const CRouteGeometry& geometry, const std::vector<uint32_t>& holes)
      : links_(2 * static_cast<size_t>(geometry.size())) {
    const uint32_t size = geometry.size();
    std::vector<uint32_t> cycle;
    cycle.reserve(size);
    cycle.push_back(geometry.start_node());
    cycle.insert(cycle.end(), holes.begin(), holes.end());
    cycle.push_back(geometry.end_node());
    for (uint32_t i = 0; i < size; ++i) {
      links_[2 * static_cast<size_t>(cycle[i])] =
          cycle[i == 0 ? size - 1 : i - 1];
      links_[2 * static_cast<size_t>(cycle[i]) + 1] =
          cycle[i + 1 == size ? 0 : i + 1];
    }
  }
  uint32_t Of(uint32_t node, int side) const {
    return links_[2 * static_cast<size_t>(node) + side];
  }
  bool Linked(uint32_t a, uint32_t b) const {
    return Of(a, 0) == b || Of(a, 1) == b;
  }
  // The neighbour of `node` that is not `previous`.
  uint32_t After(uint32_t node, uint32_t previous) const {
    return Of(node, 0) == previous ? Of(node, 1) : Of(node, 0);
  }
  // Makes `node`'s neighbour `from` (one of its two) `to` instead.
  void Relink(uint32_t node, uint32_t from, uint32_t to) {
    const size_t at = 2 * static_cast<size_t>(node);
    links_[links_[at] == from ? at : at + 1] = to;
  }
  // The hole nodes from the start to the end, when the links form one
  // cycle through the start's edge to the end.
  std::vector<uint32_t> HoleOrder(const CRouteGeometry& geometry) const {
    std::vector<uint32_t> order;
    order.reserve(geometry.size() - 2);
    uint32_t previous = geometry.end_node();
    uint32_t node = geometry.start_node();
    for (uint32_t next = After(node, previous); next != geometry.end_node();
         next = After(node, previous)) {
      order.push_back(next);
      previous = node;
      node = next;
    }
    return order;
  }

 private:
  std::vector<uint32_t> links_;
};

#endif  // QUENLITH_ROUTE_ROUTE_LINKS_H_
