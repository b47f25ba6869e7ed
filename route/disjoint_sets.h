// Disjoint sets of the numbers 0 to count - 1: Kruskal's spanning tree
// and the grouping of holes that lie close together both join them.
#ifndef QUENLITH_ROUTE_DISJOINT_SETS_H_
#define QUENLITH_ROUTE_DISJOINT_SETS_H_

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

class CDisjointSets {
 public:
  explicit CDisjointSets(size_t count) : root_(count) {
    std::iota(root_.begin(), root_.end(), 0);
  }

  // The set's representative; halves the path it walks.
  uint32_t Find(uint32_t x) {
    while (root_[x] != x) {
      root_[x] = root_[root_[x]];
      x = root_[x];
    }
    return x;
  }

  // Joins the sets of `a` and `b`; false when they were one already.
  bool Join(uint32_t a, uint32_t b) {
    const uint32_t ra = Find(a);
    const uint32_t rb = Find(b);
    if (ra == rb) {
      return false;
    }
    root_[ra] = rb;
    return true;
  }

 private:
  std::vector<uint32_t> root_;
};

#endif  // QUENLITH_ROUTE_DISJOINT_SETS_H_
