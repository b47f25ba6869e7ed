// A k-d tree over one slot's holes that finds the nearest hole still to be
// drilled, exactly as the plain scan would pick it. Knows nothing about
// tool tables or files.
#ifndef QUENLITH_ROUTE_HOLE_INDEX_H_
#define QUENLITH_ROUTE_HOLE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"

// Holes are named by their index in the slot the index was built from.
// Holes at bit-identical positions form one entry of the tree, whose
// members wait in a heap ordered by their current position in the slot:
// among equal distances the earliest position wins, so only the heap's top
// takes part in a search.
class CHoleIndex {
 public:
  static constexpr uint32_t kNoEntry = std::numeric_limits<uint32_t>::max();

  // Indexes all of `holes`; each hole's position starts out as its index.
  // REQUIRES: !holes.empty() and holes.size() < 2^32 - 1.
  // With `built_alone` holes or more the index is sorted and built on every
  // processor (tests ask for it on small boards); the index is the same.
  explicit CHoleIndex(const std::vector<CDrillPoint>& holes,
                      size_t built_alone = kBuiltAlone);

  // Fewer holes are sorted and built faster than threads start.
  static constexpr size_t kBuiltAlone = size_t{1} << 16;

  CHoleIndex(const CHoleIndex&) = delete;
  CHoleIndex& operator=(const CHoleIndex&) = delete;

  // Returns the entry of the hole nearest to `from` among those left, the
  // lowest current position winning ties on exactly equal distance. A part
  // of the tree is passed over only when a lower bound of its distances,
  // computed with the same floating-point steps, is strictly greater than
  // the best distance so far, so an equal-distance hole is never skipped.
  // `from_entry` may name the entry at `from` (taken or not) to start the
  // search in its leaf, or be kNoEntry to start at the root.
  // REQUIRES: at least one hole is left.
  uint32_t FindNearest(CDrillPoint from, uint32_t from_entry,
                       const DistanceMetric& metric) const;

  // The hole an entry found by FindNearest stands for, and its position.
  uint32_t top_id(uint32_t entry) const {
    return members_[entries_[entry].first_member].id;
  }
  uint32_t top_position(uint32_t entry) const {
    return entries_[entry].top_position;
  }
  CDrillPoint point(uint32_t entry) const { return entries_[entry].point; }

  // One exchange of the plain scan: the top hole of `best_entry` takes the
  // lowest position left, which hole `displaced` held, `displaced` moves to
  // the position the top hole had, and the top hole leaves the search.
  // REQUIRES: `displaced` is left and holds the lowest position left.
  void TakeInPlaceOf(uint32_t best_entry, uint32_t displaced);

  // Starts loading what TakeInPlaceOf will need for `displaced`, so that a
  // caller that knows it steps ahead hides the memory latency. Stage 0
  // fetches the hole's entry number, stage 1 the entry, stage 2 its heap.
  void Prefetch(uint32_t displaced, int stage) const;

 private:
  struct Member {
    uint32_t position;
    uint32_t id;
  };
  struct Entry {
    CDrillPoint point;
    uint32_t top_position;  // the heap's lowest position; kTaken if empty
    uint32_t first_member;  // the entry's heap in members_
    uint32_t member_count;
    uint32_t leaf;
  };
  struct Box {
    double min_x, min_y, max_x, max_y;
  };
  // Nodes are stored in depth-first order: an internal node's left child
  // follows it, so each subtree lies in one stretch of memory.
  struct Node {
    Box box;         // of the entries left below this node
    Box cell;        // the region the splits above give this node
    uint32_t live;   // leaves: entries left; internal nodes: 1 if any
    uint32_t begin;  // leaves: the node's entries
    uint32_t end;    // 0 in internal nodes
    uint32_t right;  // internal nodes: the right child
    uint32_t parent;
  };
  struct Best {
    double distance;
    uint32_t position;
    uint32_t entry;
  };

  void GroupIdenticalHoles(const std::vector<CDrillPoint>& holes,
                           size_t built_alone);
  // A subtree to build: its root's place in nodes_, its entries and the
  // region the splits above give it.
  struct Subtree {
    uint32_t index;
    uint32_t parent;
    uint32_t begin;
    uint32_t end;
    Box cell;
  };
  static uint32_t NodeCount(uint32_t entries);
  void BuildTree(size_t built_alone);
  // Makes tree's root a leaf (and returns false) or splits its entries
  // into two halves, whose roots' places are left to the caller.
  bool Split(const Subtree& tree, Subtree* left, Subtree* right);
  // Returns the place after the subtree's last node.
  uint32_t Build(const Subtree& tree);
  bool Refresh(uint32_t index);
  void RemoveEntry(uint32_t index);
  void SiftDown(const Entry& entry);
  void SearchSubtree(uint32_t root, CDrillPoint from,
                     const DistanceMetric& metric, Best* best) const;
  static double LowerBound(const Box& box, CDrillPoint from,
                           const DistanceMetric& metric);
  static double OutsideBound(const Box& cell, CDrillPoint from,
                             const DistanceMetric& metric);

  std::vector<Entry> entries_;  // a leaf's entries lie in one run
  std::vector<Member> members_;
  std::vector<uint32_t> entry_of_;  // per hole id
  std::vector<Node> nodes_;
};

#endif  // QUENLITH_ROUTE_HOLE_INDEX_H_
