#include "route/hole_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/parallel_for.h"
#include "base/parallel_sort.h"

namespace {

// Entries per leaf: few enough to scan in a handful of cache lines, many
// enough to keep the tree shallow.
constexpr uint32_t kLeafSize = 16;

// Subtrees built side by side: enough to keep every processor busy.
constexpr size_t kSubtreesBuiltApart = 64;
// The sort of all holes is split five levels deep into parts sorted side
// by side.
constexpr int kSortSplits = 5;

// Room for the search stack: the tree over 2^32 holes is at most 30 levels
// deep, and each level leaves at most one node waiting.
constexpr int kStackSize = 64;

constexpr uint32_t kTaken = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kNoParent = std::numeric_limits<uint32_t>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The coordinate in [low, high] nearest to `value`.
double Clamp(double value, double low, double high) {
  return value < low ? low : (value > high ? high : value);
}

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Holes are the same entry only when their coordinates are bit-identical:
// 0.0 and -0.0 are written differently, so they stay apart.
bool KeyLess(const CDrillPoint& a, uint32_t a_id, const CDrillPoint& b,
             uint32_t b_id) {
  const uint64_t ax = Bits(a.x), ay = Bits(a.y), bx = Bits(b.x), by = Bits(b.y);
  return ax != bx ? ax < bx : (ay != by ? ay < by : a_id < b_id);
}

bool SameBits(const CDrillPoint& a, const CDrillPoint& b) {
  return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y);
}

}  // namespace

CHoleIndex::CHoleIndex(const std::vector<CDrillPoint>& holes,
                       size_t built_alone)
    : entry_of_(holes.size()) {
  GroupIdenticalHoles(holes, built_alone);
  BuildTree(built_alone);
  for (uint32_t e = 0; e < entries_.size(); ++e) {
    const Entry& entry = entries_[e];
    for (uint32_t m = 0; m < entry.member_count; ++m) {
      entry_of_[members_[entry.first_member + m].id] = e;
    }
  }
}

// Makes one entry per distinct position, its members in increasing order
// of id, which is a valid heap of their starting positions.
void CHoleIndex::GroupIdenticalHoles(const std::vector<CDrillPoint>& holes,
                                     size_t built_alone) {
  entries_.resize(holes.size());
  for (uint32_t i = 0; i < holes.size(); ++i) {
    entries_[i] = {holes[i], i, i, 1, 0};  // first_member holds the id here
  }
  SortSideBySide(entries_.data(), entries_.data() + entries_.size(),
                 kSortSplits, built_alone, [](const Entry& a, const Entry& b) {
                   return KeyLess(a.point, a.first_member, b.point,
                                  b.first_member);
                 });
  members_.resize(holes.size());
  size_t unique = 0;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const uint32_t id = entries_[i].first_member;
    members_[i] = {id, id};
    if (i > 0 && SameBits(entries_[i].point, entries_[unique - 1].point)) {
      ++entries_[unique - 1].member_count;
    } else {
      entries_[unique++] = {entries_[i].point, id, i, 1, 0};
    }
  }
  entries_.resize(unique);
}

uint32_t CHoleIndex::NodeCount(uint32_t entries) {
  return entries <= kLeafSize
             ? 1
             : 1 + NodeCount(entries / 2) + NodeCount(entries - entries / 2);
}

bool CHoleIndex::Split(const Subtree& tree, Subtree* left, Subtree* right) {
  const uint32_t begin = tree.begin;
  const uint32_t end = tree.end;
  Node& node = nodes_[tree.index];
  node = {{}, tree.cell, end - begin, begin, end, 0, tree.parent};
  if (end - begin <= kLeafSize) {
    for (uint32_t e = begin; e < end; ++e) {
      entries_[e].leaf = tree.index;
    }
    Refresh(tree.index);
    return false;
  }
  node.begin = node.end = 0;
  const CDrillPoint first = entries_[begin].point;
  Box box{first.x, first.y, first.x, first.y};
  for (uint32_t e = begin + 1; e < end; ++e) {
    const CDrillPoint& p = entries_[e].point;
    box = {std::min(box.min_x, p.x), std::min(box.min_y, p.y),
           std::max(box.max_x, p.x), std::max(box.max_y, p.y)};
  }
  const bool split_x = box.max_x - box.min_x >= box.max_y - box.min_y;
  const uint32_t middle = begin + (end - begin) / 2;
  std::nth_element(
      entries_.begin() + begin, entries_.begin() + middle,
      entries_.begin() + end, [split_x](const Entry& a, const Entry& b) {
        return split_x ? a.point.x < b.point.x : a.point.y < b.point.y;
      });
  // Entries before the middle are <= the split value, those from it >=.
  const CDrillPoint split = entries_[middle].point;
  *left = {tree.index + 1, tree.index, begin, middle, tree.cell};
  *right = {0, tree.index, middle, end, tree.cell};
  if (split_x) {
    left->cell.max_x = right->cell.min_x = split.x;
  } else {
    left->cell.max_y = right->cell.min_y = split.y;
  }
  return true;
}

uint32_t CHoleIndex::Build(const Subtree& tree) {
  Subtree left;
  Subtree right;
  if (!Split(tree, &left, &right)) {
    return tree.index + 1;
  }
  right.index = Build(left);
  nodes_[tree.index].right = right.index;
  const uint32_t next = Build(right);
  Refresh(tree.index);
  return next;
}

// The top levels are split one level at a time, each level's nodes side by
// side, and the subtrees below them built side by side. Nodes lie in the
// order of a depth-first walk, left child first, whose place is fixed by
// the entry counts alone: the tree is the same however it was built.
void CHoleIndex::BuildTree(size_t built_alone) {
  nodes_.resize(NodeCount(static_cast<uint32_t>(entries_.size())));
  std::vector<Subtree> level = {
      {0,
       kNoParent,
       0,
       static_cast<uint32_t>(entries_.size()),
       {-kInfinity, -kInfinity, kInfinity, kInfinity}}};
  std::vector<uint32_t> split_nodes;  // parents before their children
  const size_t subtrees =
      entries_.size() < built_alone ? 1 : kSubtreesBuiltApart;
  while (!level.empty() && level.size() < subtrees) {
    std::vector<Subtree> halves(2 * level.size());
    std::vector<char> was_split(level.size());
    ParallelFor(level.size(), [&](size_t i) {
      was_split[i] = Split(level[i], &halves[2 * i], &halves[2 * i + 1]);
    });
    std::vector<Subtree> next;
    for (size_t i = 0; i < level.size(); ++i) {
      if (was_split[i]) {
        Subtree& right = halves[2 * i + 1];
        right.index = halves[2 * i].index +
                      NodeCount(halves[2 * i].end - halves[2 * i].begin);
        nodes_[level[i].index].right = right.index;
        split_nodes.push_back(level[i].index);
        next.push_back(halves[2 * i]);
        next.push_back(right);
      }
    }
    level.swap(next);  // empty once only leaves were left
  }
  ParallelFor(level.size(), [&](size_t i) { Build(level[i]); });
  for (auto node = split_nodes.rbegin(); node != split_nodes.rend(); ++node) {
    Refresh(*node);
  }
}

// Recomputes whether a node holds entries and the box of those, from its
// own entries or from its children. Returns false when neither changed, so
// the nodes above keep theirs.
bool CHoleIndex::Refresh(uint32_t index) {
  Node& node = nodes_[index];
  const Box old = node.box;
  const uint32_t old_live = node.live;
  if (node.end != 0) {
    uint32_t live = 0;
    for (uint32_t e = node.begin; e < node.end; ++e) {
      const Entry& entry = entries_[e];
      if (entry.top_position == kTaken) {
        continue;
      }
      const CDrillPoint& p = entry.point;
      node.box = live == 0 ? Box{p.x, p.y, p.x, p.y}
                           : Box{std::min(node.box.min_x, p.x),
                                 std::min(node.box.min_y, p.y),
                                 std::max(node.box.max_x, p.x),
                                 std::max(node.box.max_y, p.y)};
      ++live;
    }
    node.live = live;
  } else {
    const Node& left = nodes_[index + 1];
    const Node& right = nodes_[node.right];
    if (left.live == 0 || right.live == 0) {
      node.box = left.live == 0 ? right.box : left.box;
      node.live = left.live != 0 || right.live != 0 ? 1 : 0;
    } else {
      node.box = {std::min(left.box.min_x, right.box.min_x),
                  std::min(left.box.min_y, right.box.min_y),
                  std::max(left.box.max_x, right.box.max_x),
                  std::max(left.box.max_y, right.box.max_y)};
      node.live = 1;
    }
  }
  if ((node.live == 0) != (old_live == 0)) {
    return true;
  }
  return node.live != 0 &&
         (node.box.min_x != old.min_x || node.box.min_y != old.min_y ||
          node.box.max_x != old.max_x || node.box.max_y != old.max_y);
}

// The distance from `from` to the nearest point of `box`, computed with
// the same floating-point steps as HoleDistance. Rounding is monotonic, so
// no hole in the box can come out nearer than this.
double CHoleIndex::LowerBound(const Box& box, CDrillPoint from,
                              const DistanceMetric& metric) {
  const CDrillPoint nearest{Clamp(from.x, box.min_x, box.max_x),
                            Clamp(from.y, box.min_y, box.max_y)};
  return HoleDistance(from, nearest, metric);
}

// A lower bound of the distance from `from`, which lies in `cell`, to any
// hole outside the cell: every such hole is beyond one of its sides.
double CHoleIndex::OutsideBound(const Box& cell, CDrillPoint from,
                                const DistanceMetric& metric) {
  double bound = kInfinity;
  if (std::isfinite(cell.min_x)) {
    bound = std::min(bound, HoleDistance(from, {cell.min_x, from.y}, metric));
  }
  if (std::isfinite(cell.max_x)) {
    bound = std::min(bound, HoleDistance(from, {cell.max_x, from.y}, metric));
  }
  if (std::isfinite(cell.min_y)) {
    bound = std::min(bound, HoleDistance(from, {from.x, cell.min_y}, metric));
  }
  if (std::isfinite(cell.max_y)) {
    bound = std::min(bound, HoleDistance(from, {from.x, cell.max_y}, metric));
  }
  return bound;
}

void CHoleIndex::SearchSubtree(uint32_t root, CDrillPoint from,
                               const DistanceMetric& metric, Best* best) const {
  struct Pending {
    uint32_t node;
    double bound;
  };
  Pending stack[kStackSize];
  int depth = 0;
  stack[depth++] = {root, LowerBound(nodes_[root].box, from, metric)};
  while (depth > 0) {
    const Pending pending = stack[--depth];
    if (pending.bound > best->distance) {
      continue;
    }
    const Node& node = nodes_[pending.node];
    if (node.end != 0) {
      for (uint32_t e = node.begin; e < node.end; ++e) {
        const Entry& entry = entries_[e];
        if (entry.top_position == kTaken) {
          continue;
        }
        const double d = HoleDistance(from, entry.point, metric);
        if (d < best->distance ||
            (d == best->distance && entry.top_position < best->position)) {
          *best = {d, entry.top_position, e};
        }
      }
      continue;
    }
    const uint32_t left_index = pending.node + 1;
    const Node& left = nodes_[left_index];
    const Node& right = nodes_[node.right];
    if (left.live == 0 || right.live == 0) {
      const uint32_t only = left.live == 0 ? node.right : left_index;
      stack[depth++] = {only, LowerBound(nodes_[only].box, from, metric)};
      continue;
    }
    Pending near{left_index, LowerBound(left.box, from, metric)};
    Pending far{node.right, LowerBound(right.box, from, metric)};
    if (far.bound < near.bound) {
      std::swap(near, far);
    }
    stack[depth++] = far;  // the nearer child is searched first
    stack[depth++] = near;
  }
}

uint32_t CHoleIndex::FindNearest(CDrillPoint from, uint32_t from_entry,
                                 const DistanceMetric& metric) const {
  Best best{kInfinity, kTaken, 0};
  if (from_entry == kNoEntry) {
    SearchSubtree(0, from, metric, &best);
    return best.entry;
  }
  // The nearest hole is usually in the leaf of the last one: search there,
  // then widen to the rest of each enclosing subtree until nothing outside
  // can be as near as the best so far.
  uint32_t node = entries_[from_entry].leaf;
  if (nodes_[node].live != 0) {
    SearchSubtree(node, from, metric, &best);
  }
  while (node != 0 &&
         !(OutsideBound(nodes_[node].cell, from, metric) > best.distance)) {
    const uint32_t parent = nodes_[node].parent;
    const uint32_t sibling =
        node == parent + 1 ? nodes_[parent].right : parent + 1;
    if (nodes_[sibling].live != 0) {
      SearchSubtree(sibling, from, metric, &best);
    }
    node = parent;
  }
  return best.entry;
}

namespace {
void PrefetchAddress(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}
}  // namespace

void CHoleIndex::Prefetch(uint32_t displaced, int stage) const {
  switch (stage) {
  case 0:
    PrefetchAddress(&entry_of_[displaced]);
    break;
  case 1:
    PrefetchAddress(&entries_[entry_of_[displaced]]);
    break;
  default:
    PrefetchAddress(&members_[entries_[entry_of_[displaced]].first_member]);
    break;
  }
}

void CHoleIndex::SiftDown(const Entry& entry) {
  Member* heap = members_.data() + entry.first_member;
  const uint32_t size = entry.member_count;
  uint32_t i = 0;
  for (;;) {
    const uint32_t left = 2 * i + 1;
    if (left >= size) {
      break;
    }
    const uint32_t child =
        left + 1 < size && heap[left + 1].position < heap[left].position
            ? left + 1
            : left;
    if (heap[child].position >= heap[i].position) {
      break;
    }
    std::swap(heap[i], heap[child]);
    i = child;
  }
}

void CHoleIndex::RemoveEntry(uint32_t index) {
  entries_[index].top_position = kTaken;
  for (uint32_t n = entries_[index].leaf; n != kNoParent && Refresh(n);
       n = nodes_[n].parent) {
  }
}

void CHoleIndex::TakeInPlaceOf(uint32_t best_entry, uint32_t displaced) {
  Entry& taken = entries_[best_entry];
  const uint32_t best = members_[taken.first_member].id;
  const uint32_t best_position = taken.top_position;
  // The taken hole tops its heap: pop it.
  Member* heap = members_.data() + taken.first_member;
  heap[0] = heap[--taken.member_count];
  SiftDown(taken);
  if (taken.member_count == 0) {
    RemoveEntry(best_entry);
  } else {
    taken.top_position = heap[0].position;
  }
  if (displaced == best) {
    return;
  }
  // `displaced` held the lowest position left, so it tops its own heap.
  Entry& moved = entries_[entry_of_[displaced]];
  members_[moved.first_member].position = best_position;
  SiftDown(moved);
  moved.top_position = members_[moved.first_member].position;
}
