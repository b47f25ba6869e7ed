// Disjoint sets of the numbers 0 to count - 1: Kruskal's spanning tree,
// the grouping of holes that lie close together and the partition
// crossover's parts all join them.
#ifndef QUENLITH_ROUTE_DISJOINT_SETS_H_
#define QUENLITH_ROUTE_DISJOINT_SETS_H_

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

class CUnionFind {
 public:
  explicit CUnionFind(uint32_t size) : parent_(size) {
    std::iota(parent_.begin(), parent_.end(), 0u);
  }
  // The set's representative, its least member; halves the path walked.
  uint32_t Find(uint32_t x) {
    while (parent_[x] != x) {
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  // Joins the sets of `a` and `b`; false when they were one already.
  bool Unite(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) {
      return false;
    }
    parent_[std::max(a, b)] = std::min(a, b);
    return true;
  }

 private:
  std::vector<uint32_t> parent_;
};

#endif  // QUENLITH_ROUTE_DISJOINT_SETS_H_
