#include "route/partition_crossover.h"

#include <algorithm>
#include <utility>

#include "route/disjoint_sets.h"
#include "route/route_links.h"

namespace {

// A shared stretch: from a node of a part along a shared edge that leaves
// the part (to `first`), through nodes both routes link alike, to the next
// node of a part (`to`, reached from `before`), `length` nodes between.
struct SharedStretch {
  bool exists = false;
  uint32_t first = 0;
  uint32_t to = 0;
  uint32_t before = 0;
  uint32_t length = 0;
};

class CCrossover {
 public:
  CCrossover(const CRouteGeometry& geometry, const std::vector<uint32_t>& a,
             const std::vector<uint32_t>& b)
      : geometry_(geometry),
        size_(geometry.size()),
        a_(geometry, a),
        b_(geometry, b),
        parts_(size_),
        groups_(size_),
        differs_(size_, false),
        stretches_(2 * static_cast<size_t>(size_)),
        alike_(size_, true) {
    FindParts();
    TraceStretches();
  }

  // Joins groups until every group's routes pair its exits alike (or no
  // join is left), then takes the second route in each group where it is
  // shorter. Returns the child, or an empty route when nothing changes.
  std::vector<uint32_t> Child() {
    while (!MarkAlike()) {
      if (!JoinUnalike()) {
        break;
      }
    }
    return Combine();
  }

 private:
  // The parts: nodes joined by an edge that only one of the routes has.
  void FindParts() {
    for (uint32_t v = 0; v < size_; ++v) {
      for (int side = 0; side < 2; ++side) {
        if (!b_.Linked(v, a_.Of(v, side))) {
          parts_.Unite(v, a_.Of(v, side));
          differs_[v] = true;
        }
        if (!a_.Linked(v, b_.Of(v, side))) {
          parts_.Unite(v, b_.Of(v, side));
          differs_[v] = true;
        }
      }
    }
  }

  bool SamePart(uint32_t u, uint32_t v) {
    return differs_[u] && differs_[v] && parts_.Find(u) == parts_.Find(v);
  }
  uint32_t GroupOf(uint32_t v) { return groups_.Find(parts_.Find(v)); }

  void TraceStretches() {
    for (uint32_t v = 0; v < size_; ++v) {
      for (int side = 0; side < 2 && differs_[v]; ++side) {
        const uint32_t first = a_.Of(v, side);
        if (!b_.Linked(v, first) || SamePart(v, first)) {
          continue;  // an edge inside the part
        }
        SharedStretch& stretch = stretches_[2 * static_cast<size_t>(v) + side];
        uint32_t previous = v;
        uint32_t node = first;
        uint32_t length = 0;
        for (; length < size_ && !differs_[node]; ++length) {
          const uint32_t next = a_.After(node, previous);
          previous = node;
          node = next;
        }
        stretch = {true, first, node, previous, length};
      }
    }
  }

  const SharedStretch* StretchThrough(uint32_t v, uint32_t neighbour) const {
    for (int side = 0; side < 2; ++side) {
      const SharedStretch& s = stretches_[2 * static_cast<size_t>(v) + side];
      if (s.exists && s.first == neighbour) {
        return &s;
      }
    }
    return nullptr;
  }

  // Where the route `links`, entering v's group at v from `entered_from`,
  // leaves the group again.
  uint32_t ExitAfter(const CLinks& links, uint32_t v, uint32_t entered_from) {
    const uint32_t group = GroupOf(v);
    uint32_t previous = entered_from;
    uint32_t node = v;
    for (uint32_t step = 0; step < size_; ++step) {
      const uint32_t next = links.After(node, previous);
      if (SamePart(node, next)) {
        previous = node;
        node = next;
        continue;
      }
      const SharedStretch* stretch = StretchThrough(node, next);
      if (stretch == nullptr || GroupOf(stretch->to) != group) {
        return node;
      }
      previous = stretch->before;
      node = stretch->to;
    }
    return size_;
  }

  // A group whose two routes run from the same exits to the same exits
  // can take either route's stretches and the cycle stays one. Marks the
  // groups; true when every group is alike.
  bool MarkAlike() {
    std::fill(alike_.begin(), alike_.end(), true);
    bool all = true;
    for (uint32_t v = 0; v < size_; ++v) {
      for (int side = 0; side < 2 && differs_[v]; ++side) {
        const SharedStretch& s = stretches_[2 * static_cast<size_t>(v) + side];
        if (s.exists && GroupOf(s.to) != GroupOf(v) &&
            ExitAfter(a_, v, s.first) != ExitAfter(b_, v, s.first)) {
          alike_[GroupOf(v)] = false;
          all = false;
        }
      }
    }
    return all;
  }

  // Joins each group that is not alike with its neighbours across the
  // shortest shared stretches (which lie between the parts of one tangle),
  // neighbours that are not alike first; the reach doubles while no group
  // can join. False when none can.
  bool JoinUnalike() {
    std::vector<std::pair<uint32_t, uint32_t>> joins;
    while (joins.empty() && reach_ <= size_) {
      for (int any = 0; any < 2 && joins.empty(); ++any) {
        for (uint32_t v = 0; v < size_; ++v) {
          for (int side = 0; side < 2 && differs_[v]; ++side) {
            const SharedStretch& s =
                stretches_[2 * static_cast<size_t>(v) + side];
            if (s.exists && s.length <= reach_ && !alike_[GroupOf(v)] &&
                GroupOf(s.to) != GroupOf(v) &&
                (any == 1 || !alike_[GroupOf(s.to)])) {
              joins.emplace_back(v, s.to);
            }
          }
        }
      }
      if (joins.empty()) {
        reach_ = reach_ == 0 ? 1 : 2 * reach_;
      }
    }
    for (const auto& [u, v] : joins) {
      groups_.Unite(parts_.Find(u), parts_.Find(v));
    }
    return !joins.empty();
  }

  // Per group, each route's length of the edges the other does not have.
  void MeasureGroups(std::vector<double>* length_a,
                     std::vector<double>* length_b) {
    length_a->assign(size_, 0.0);
    length_b->assign(size_, 0.0);
    for (uint32_t v = 0; v < size_; ++v) {
      for (int side = 0; side < 2 && differs_[v]; ++side) {
        const uint32_t a = a_.Of(v, side);
        if (v < a && !b_.Linked(v, a)) {
          (*length_a)[GroupOf(v)] += geometry_.Distance(v, a);
        }
        const uint32_t b = b_.Of(v, side);
        if (v < b && !a_.Linked(v, b)) {
          (*length_b)[GroupOf(v)] += geometry_.Distance(v, b);
        }
      }
    }
  }

  std::vector<uint32_t> Combine() {
    std::vector<double> length_a;
    std::vector<double> length_b;
    MeasureGroups(&length_a, &length_b);
    // Strictly shorter beyond rounding, or the child could come out a
    // hair longer than the first route.
    constexpr double kRelativeEpsilon = 1e-12;
    std::vector<bool> take_b(size_, false);
    bool any = false;
    for (uint32_t g = 0; g < size_; ++g) {
      take_b[g] =
          alike_[g] && length_b[g] < length_a[g] * (1 - kRelativeEpsilon);
      any = any || take_b[g];
    }
    if (!any) {
      return {};
    }
    std::vector<uint32_t> child;
    child.reserve(size_ - 2);
    uint32_t previous = geometry_.end_node();
    uint32_t node = geometry_.start_node();
    for (uint32_t step = 0; step + 1 < size_; ++step) {
      const CLinks& links = differs_[node] && take_b[GroupOf(node)] ? b_ : a_;
      const uint32_t next = links.After(node, previous);
      if (next == geometry_.end_node()) {
        break;
      }
      child.push_back(next);
      previous = node;
      node = next;
    }
    // A guard only: alike groups always leave one cycle.
    return child.size() == size_ - 2 ? child : std::vector<uint32_t>();
  }

  const CRouteGeometry& geometry_;
  const uint32_t size_;
  const CLinks a_;
  const CLinks b_;
  CUnionFind parts_;
  CUnionFind groups_;  // of the parts' representatives
  std::vector<bool> differs_;
  std::vector<SharedStretch> stretches_;  // per node and side, as links
  std::vector<bool> alike_;               // per group
  uint32_t reach_ = 0;
};

}  // namespace

std::vector<uint32_t> PartitionCrossover(const CRouteGeometry& geometry,
                                         const std::vector<uint32_t>& first,
                                         const std::vector<uint32_t>& second) {
  std::vector<uint32_t> child = CCrossover(geometry, first, second).Child();
  return child.empty() ? first : child;
}
