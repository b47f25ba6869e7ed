// The route of one slot as a cycle cut into segments of about the square
// root of its length, each with a flag that says it reads backwards: turning
// a stretch around costs the segments it spans plus two small splits,
// instead of every hole in it. What local search needs on long routes,
// where moves that turn around half the route are common. The same
// interface as CRoute's for the moves, without the undo log.
#ifndef QUENLITH_ROUTE_SEGMENTED_ROUTE_H_
#define QUENLITH_ROUTE_SEGMENTED_ROUTE_H_

#include <cstdint>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"
#include "route/route_geometry.h"

class CSegmentedRoute : public CRouteGeometry {
 public:
  // The cycle start, holes in their order, free end. `segment_size` 0
  // picks the square root of the length; tests give small ones.
  CSegmentedRoute(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                  const DistanceMetric& metric, uint32_t segment_size = 0);

  uint32_t Next(uint32_t node) const {
    const Segment& segment = segments_[parent_[node]];
    const uint32_t index = index_[node];
    if (!segment.reversed) {
      if (index + 1 < segment.nodes.size()) {
        return segment.nodes[index + 1];
      }
    } else if (index > 0) {
      return segment.nodes[index - 1];
    }
    return First(
        by_rank_[segment.rank + 1 == by_rank_.size() ? 0 : segment.rank + 1]);
  }
  uint32_t Prev(uint32_t node) const {
    const Segment& segment = segments_[parent_[node]];
    const uint32_t index = index_[node];
    if (segment.reversed) {
      if (index + 1 < segment.nodes.size()) {
        return segment.nodes[index + 1];
      }
    } else if (index > 0) {
      return segment.nodes[index - 1];
    }
    return Last(
        by_rank_[segment.rank == 0 ? by_rank_.size() - 1 : segment.rank - 1]);
  }

  // Where `node` stands along the cycle, 0 to size() - 1.
  uint32_t PositionOf(uint32_t node) const { return Position(node); }

  // The number of entries Reverse(from, to) would turn around.
  uint32_t ReversalLength(uint32_t from, uint32_t to) const {
    const uint32_t length = ForwardLength(from, to);
    return length < size_ - length ? length : size_ - length;
  }

  // Reverses the stretch from `from` to `to`, going forward, or the rest
  // of the cycle when that is shorter: the cycle reads the same either way.
  void Reverse(uint32_t from, uint32_t to);

  // Replaces the edges a-b and c-d by a-c and b-d, as CRoute::Exchange.
  void Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (Next(a) == b) {
      Reverse(b, c);
    } else {
      Reverse(a, d);
    }
  }

  // The holes in route order, read from the start towards the end.
  std::vector<CDrillPoint> Holes() const;

  // The hole indices in route order, as Holes() reads them; with
  // `with_ends`, every node from the cycle's first position instead.
  std::vector<uint32_t> Order(bool with_ends = false) const;

 private:
  struct Segment {
    std::vector<uint32_t> nodes;  // in the segment's own order
    bool reversed = false;        // read back to front along the cycle
    uint32_t rank = 0;            // place among the segments along the cycle
    uint32_t offset = 0;          // cycle position of its first entry
  };

  uint32_t First(uint32_t segment) const {
    const Segment& s = segments_[segment];
    return s.reversed ? s.nodes.back() : s.nodes.front();
  }
  uint32_t Last(uint32_t segment) const {
    const Segment& s = segments_[segment];
    return s.reversed ? s.nodes.front() : s.nodes.back();
  }
  // Where `node` stands within its segment, read along the cycle.
  uint32_t IndexAlong(uint32_t node) const {
    const Segment& s = segments_[parent_[node]];
    return s.reversed ? static_cast<uint32_t>(s.nodes.size()) - 1 - index_[node]
                      : index_[node];
  }
  uint32_t Position(uint32_t node) const {
    return segments_[parent_[node]].offset + IndexAlong(node);
  }
  uint32_t ForwardLength(uint32_t from, uint32_t to) const {
    return (Position(to) + size_ - Position(from)) % size_ + 1;
  }

  void ReverseStretch(uint32_t from, uint32_t to);
  void ReverseInSegment(uint32_t from, uint32_t to);
  // Moves entries between neighbouring segments so that `node` begins
  // (SplitBefore) or ends (SplitAfter) its segment. SplitAfter keeps the
  // front of the segment in place when `keep_front` is set.
  void SplitBefore(uint32_t node);
  void SplitAfter(uint32_t node, bool keep_front);
  // Takes `count` entries off the segment's front or back (along the
  // cycle) and puts them on the neighbouring segment's near end.
  void MoveToPrevious(uint32_t segment, uint32_t count);
  void MoveToNext(uint32_t segment, uint32_t count);
  // Takes `count` entries off the segment's first (or last) ones along the
  // cycle and returns them in cycle order; puts such entries before its
  // first (or after its last) one.
  static std::vector<uint32_t> TakeAlongCycle(Segment* segment, uint32_t count,
                                              bool first);
  static void PutAlongCycle(Segment* segment,
                            const std::vector<uint32_t>& moved, bool first);
  void Renumber(uint32_t segment);
  void ComputeOffsets();
  void Build(const std::vector<uint32_t>& cycle);

  uint32_t segment_size_ = 0;
  std::vector<Segment> segments_;
  std::vector<uint32_t> by_rank_;  // segment ids along the cycle
  std::vector<uint32_t> parent_;   // node -> segment
  std::vector<uint32_t> index_;    // node -> index in its segment's nodes
};

#endif  // QUENLITH_ROUTE_SEGMENTED_ROUTE_H_
