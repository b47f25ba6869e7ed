/*
 * Keeps the route's cycle as a ring of segments of roughly square-root size, so that a long
 * stretch is reversed by flipping flags and reordering segments instead of moving every node. A
 * node is found through its segment and its raw index there, while by_rank_ gives the segments'
 * order along the cycle. A reversal first splits segments at the ends of the stretch, then turns
 * the whole segments between them around, and refreshes ranks and offsets last. Splits make
 * segments uneven, so one that grows too large causes the whole cycle to be cut anew.
 */
#include "route/segmented_route.h"

#include <algorithm>
#include <cmath>

namespace {

// A segment that grows past this many times the planned size makes the
// whole cycle be cut anew, which keeps every operation near the square
// root of the length.
constexpr uint32_t kRebuildFactor = 4;

}  // namespace

CSegmentedRoute::CSegmentedRoute(CDrillPoint start,
                                 const std::vector<CDrillPoint>& holes,
                                 const DistanceMetric& metric,
                                 uint32_t segment_size)
    : CRouteGeometry(start, holes, metric) {
  const uint32_t n = start_node_;
  // Zero asks for the square root of the cycle's length: 10,002 nodes give segments of 100, and
  // Build then cuts 101 of them.
  segment_size_ = segment_size > 0
                      ? segment_size
                      : std::max<uint32_t>(1, static_cast<uint32_t>(std::sqrt(
                                                  static_cast<double>(size_))));
  parent_.resize(size_);
  index_.resize(size_);
  std::vector<uint32_t> cycle;
  cycle.reserve(size_);
  cycle.push_back(start_node_);
  for (uint32_t i = 0; i < n; ++i) {
    cycle.push_back(i);
  }
  cycle.push_back(end_node_);
  Build(cycle);
}

// Cuts `cycle`, which must list each node once, into nearly equal segments, all unreversed. With
// 10 nodes and a planned size of 4 the count is 3 and the bounds are 0, 3, 6 and 10, so the sizes
// differ by at most one.
void CSegmentedRoute::Build(const std::vector<uint32_t>& cycle) {
  // At least three segments, so that a stretch and its neighbours on both
  // sides are always three different ones.
  const uint32_t count =
      std::max<uint32_t>(3, (size_ + segment_size_ - 1) / segment_size_);
  segments_.assign(count, Segment());
  by_rank_.resize(count);
  for (uint32_t s = 0; s < count; ++s) {
    const size_t begin = static_cast<size_t>(size_) * s / count;
    const size_t end = static_cast<size_t>(size_) * (s + 1) / count;
    Segment& segment = segments_[s];
    segment.nodes.assign(cycle.begin() + static_cast<std::ptrdiff_t>(begin),
                         cycle.begin() + static_cast<std::ptrdiff_t>(end));
    segment.rank = s;
    by_rank_[s] = s;
    Renumber(s);
  }
  ComputeOffsets();
}

// The index is the place in the stored array, whatever the reversed flag says, so flipping a
// segment needs no renumbering.
void CSegmentedRoute::Renumber(uint32_t segment) {
  const std::vector<uint32_t>& nodes = segments_[segment].nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    parent_[nodes[i]] = segment;
    index_[nodes[i]] = i;
  }
}

// Sizes of 3, 3 and 4 in rank order give offsets 0, 3 and 6. Needed after any change to by_rank_
// or to a segment's size, since both shift the segments behind it.
void CSegmentedRoute::ComputeOffsets() {
  uint32_t offset = 0;
  for (uint32_t rank = 0; rank < by_rank_.size(); ++rank) {
    Segment& segment = segments_[by_rank_[rank]];
    segment.rank = rank;
    segment.offset = offset;
    offset += static_cast<uint32_t>(segment.nodes.size());
  }
}

void CSegmentedRoute::Reverse(uint32_t from, uint32_t to) {
  const uint32_t length = ForwardLength(from, to);
  // Turning around the rest gives the same undirected cycle, read the other way: in a cycle of 10,
  // a stretch of 7 is handled by reversing the other 3. The start and end may therefore swap
  // sides.
  if (2 * length > size_) {
    ReverseStretch(Next(to), Prev(from));
  } else {
    ReverseStretch(from, to);
  }
}

void CSegmentedRoute::ReverseInSegment(uint32_t from, uint32_t to) {
  const uint32_t segment = parent_[from];
  std::vector<uint32_t>& nodes = segments_[segment].nodes;
  // In a reversed segment `from` has the higher raw index, so the two are sorted first. Sizes and
  // ranks stay as they are, and so do the offsets.
  const uint32_t a = std::min(index_[from], index_[to]);
  const uint32_t b = std::max(index_[from], index_[to]);
  std::reverse(nodes.begin() + a, nodes.begin() + b + 1);
  for (uint32_t i = a; i <= b; ++i) {
    index_[nodes[i]] = i;
  }
}

void CSegmentedRoute::ReverseStretch(uint32_t from, uint32_t to) {
  if (parent_[from] == parent_[to] && IndexAlong(from) <= IndexAlong(to)) {
    ReverseInSegment(from, to);
    return;
  }
  // This puts `from` first in its segment, possibly a different one, so the parents have to be
  // compared again before going on.
  SplitBefore(from);
  if (parent_[from] == parent_[to] && IndexAlong(from) <= IndexAlong(to)) {
    ReverseInSegment(from, to);
    ComputeOffsets();  // the split moved entries between segments
    return;
  }
  SplitAfter(to, false);
  // The stretch is now whole segments, from the one of `from` to the one
  // of `to` along the cycle: turn their order around and flip each.
  const uint32_t count = static_cast<uint32_t>(by_rank_.size());
  // Ranks are read only now because either split can move its node to a neighbouring segment. The
  // stretch may wrap: with 5 segments, low 4 and high 1 give a span of 3, ranks 4, 0 and 1.
  uint32_t low = segments_[parent_[from]].rank;
  uint32_t high = segments_[parent_[to]].rank;
  const uint32_t span = (high + count - low) % count + 1;
  for (uint32_t k = 0; k < span; ++k) {
    Segment& segment = segments_[by_rank_[(low + k) % count]];
    segment.reversed = !segment.reversed;
  }
  // Swapping the outer pairs reverses the order of the segments; with an odd span the middle one
  // keeps its rank and is only flipped.
  for (uint32_t k = 0; k < span / 2; ++k) {
    std::swap(by_rank_[low], by_rank_[high]);
    low = low + 1 == count ? 0 : low + 1;
    high = high == 0 ? count - 1 : high - 1;
  }
  ComputeOffsets();
  for (const Segment& segment : segments_) {
    if (segment.nodes.size() > size_t{kRebuildFactor} * segment_size_) {
      // Order copies the cycle out before Build replaces the segments. The loop must stop here, as
      // its iterators into segments_ no longer hold.
      Build(Order(/*with_ends=*/true));
      break;
    }
  }
}

void CSegmentedRoute::SplitBefore(uint32_t node) {
  const uint32_t segment = parent_[node];
  const uint32_t along = IndexAlong(node);
  const uint32_t size = static_cast<uint32_t>(segments_[segment].nodes.size());
  if (along == 0) {
    return;
  }
  // The smaller part moves: of 10 entries, a node at 3 sends the three before it back, while a
  // node at 7 goes forward itself with the two after it. Offsets are left stale for the caller to
  // recompute.
  if (along <= size - along) {
    MoveToPrevious(segment, along);
  } else {
    MoveToNext(segment, size - along);
  }
}

void CSegmentedRoute::SplitAfter(uint32_t node, bool keep_front) {
  const uint32_t segment = parent_[node];
  const uint32_t along = IndexAlong(node);
  const uint32_t size = static_cast<uint32_t>(segments_[segment].nodes.size());
  const uint32_t after = size - 1 - along;
  if (after == 0) {
    return;
  }
  // Without `keep_front` the smaller part moves, which may take `node` itself to the end of the
  // previous segment. With it, the entries after `node` are the ones that go, however many.
  if (keep_front || after <= along + 1) {
    MoveToNext(segment, after);
  } else {
    MoveToPrevious(segment, along + 1);
  }
}

// Removes `count` entries from one end and returns them in cycle order, so the receiving segment
// need not know how they were stored. A reversed segment storing 5, 6, 7, 8 reads 8, 7, 6, 5; its
// first two come off the back and are returned as 8, 7.
std::vector<uint32_t> CSegmentedRoute::TakeAlongCycle(Segment* segment,
                                                      uint32_t count,
                                                      bool first) {
  std::vector<uint32_t>& nodes = segment->nodes;
  std::vector<uint32_t> moved;
  // The cycle's first entries of a reversed segment stand at its back.
  if (first != segment->reversed) {
    moved.assign(nodes.begin(), nodes.begin() + count);
    nodes.erase(nodes.begin(), nodes.begin() + count);
  } else {
    moved.assign(nodes.end() - count, nodes.end());
    nodes.resize(nodes.size() - count);
  }
  if (segment->reversed) {
    std::reverse(moved.begin(), moved.end());
  }
  return moved;
}

void CSegmentedRoute::PutAlongCycle(Segment* segment,
                                    const std::vector<uint32_t>& moved,
                                    bool first) {
  std::vector<uint32_t>& nodes = segment->nodes;
  // Adding 8, 7 at the cycle end of a reversed segment storing 1, 2 inserts 7, 8 at the front; 7,
  // 8, 1, 2 then reads 2, 1, 8, 7.
  const auto at = first != segment->reversed ? nodes.begin() : nodes.end();
  if (segment->reversed) {
    nodes.insert(at, moved.rbegin(), moved.rend());
  } else {
    nodes.insert(at, moved.begin(), moved.end());
  }
}

void CSegmentedRoute::MoveToPrevious(uint32_t segment, uint32_t count) {
  const uint32_t rank = segments_[segment].rank;
  const uint32_t target = by_rank_[rank == 0 ? by_rank_.size() - 1 : rank - 1];
  // The first `count` entries go after the last of the previous segment.
  PutAlongCycle(&segments_[target],
                TakeAlongCycle(&segments_[segment], count, /*first=*/true),
                /*first=*/false);
  // Both segments are renumbered in full, because removing or inserting at the front shifts all
  // the raw indices behind it.
  Renumber(segment);
  Renumber(target);
}

void CSegmentedRoute::MoveToNext(uint32_t segment, uint32_t count) {
  const uint32_t rank = segments_[segment].rank;
  const uint32_t target = by_rank_[rank + 1 == by_rank_.size() ? 0 : rank + 1];
  // The last `count` entries go before the first of the next segment.
  PutAlongCycle(&segments_[target],
                TakeAlongCycle(&segments_[segment], count, /*first=*/false),
                /*first=*/true);
  Renumber(segment);
  Renumber(target);
}

std::vector<uint32_t> CSegmentedRoute::Order(bool with_ends) const {
  std::vector<uint32_t> order;
  order.reserve(size_);
  if (with_ends) {
    // The whole cycle from its first position, for cutting it anew.
    for (uint32_t rank = 0; rank < by_rank_.size(); ++rank) {
      const Segment& segment = segments_[by_rank_[rank]];
      if (segment.reversed) {
        order.insert(order.end(), segment.nodes.rbegin(), segment.nodes.rend());
      } else {
        order.insert(order.end(), segment.nodes.begin(), segment.nodes.end());
      }
    }
    return order;
  }
  // Reversals can leave the end right after the start, in which case the holes are read backward.
  // With no holes the end is on both sides and the loop adds nothing.
  const bool forward = Next(start_node_) != end_node_;
  for (uint32_t node = forward ? Next(start_node_) : Prev(start_node_);
       node != end_node_; node = forward ? Next(node) : Prev(node)) {
    order.push_back(node);
  }
  return order;
}

std::vector<CDrillPoint> CSegmentedRoute::Holes() const {
  std::vector<CDrillPoint> result;
  result.reserve(holes_.size());
  for (uint32_t node : Order(false)) {
    result.push_back(holes_[node]);
  }
  return result;
}
