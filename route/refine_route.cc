#include "route/refine_route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <utility>

namespace {

// Candidates per hole: the nearest few are where nearly all improving
// moves are found.
constexpr int kNeighbours = 10;

// Longest run a kick moves, in holes.
constexpr uint32_t kKickRun = 30;
// The repair after a kick is local: its moves turn around at most this
// many holes, which keeps a kick cheap whatever the board's size.
constexpr uint32_t kKickReversal = 1000;
constexpr uint32_t kNoLimit = 0xffffffffu;
// One kick per this many holes: each costs a few microseconds and, on
// uniform boards, this many buy about one per cent of the route.
constexpr size_t kHolesPerKick = 2;
// A fixed seed: the same board gives the same route on every run.
constexpr uint32_t kKickSeed = 20261222;

uint32_t KickCount(size_t holes) {
  return static_cast<uint32_t>(holes / kHolesPerKick);
}

// A move must gain more than this share of its edges' length, so that
// rounding can never make two moves undo each other forever.
constexpr double kRelativeEpsilon = 1e-12;

// The route as a cycle: the start point, the holes, and a free end that
// costs nothing to reach and to leave. The edge from the end back to the
// start is never broken, so the cycle always reads as start, holes, end.
class CRoute {
 public:
  CRoute(CDrillPoint start, const std::vector<CDrillPoint>& holes,
         const DistanceMetric& metric)
      : holes_(holes), start_(start), metric_(metric) {
    const uint32_t n = static_cast<uint32_t>(holes.size());
    start_node_ = n;
    end_node_ = n + 1;
    size_ = n + 2;
    order_.resize(size_);
    position_.resize(size_);
    order_[0] = start_node_;
    for (uint32_t i = 0; i < n; ++i) {
      order_[i + 1] = i;
    }
    order_[n + 1] = end_node_;
    for (uint32_t p = 0; p < size_; ++p) {
      position_[order_[p]] = p;
    }
  }

  uint32_t size() const { return size_; }

  // The number of entries Reverse(from, to) would turn around.
  uint32_t ReversalLength(uint32_t from, uint32_t to) const {
    const uint32_t length =
        (position_[to] + size_ - position_[from]) % size_ + 1;
    return std::min(length, size_ - length);
  }
  uint32_t start_node() const { return start_node_; }
  uint32_t end_node() const { return end_node_; }
  uint32_t Next(uint32_t node) const {
    const uint32_t p = position_[node] + 1;
    return order_[p == size_ ? 0 : p];
  }
  uint32_t Prev(uint32_t node) const {
    const uint32_t p = position_[node];
    return order_[p == 0 ? size_ - 1 : p - 1];
  }
  bool IsFixedEdge(uint32_t a, uint32_t b) const {
    return (a == end_node_ && b == start_node_) ||
           (a == start_node_ && b == end_node_);
  }
  CDrillPoint Point(uint32_t node) const {
    return node == start_node_ ? start_ : holes_[node];
  }
  double Distance(uint32_t a, uint32_t b) const {
    if (a == end_node_ || b == end_node_) {
      return 0.0;
    }
    return HoleDistance(Point(a), Point(b), metric_);
  }

  // Reverses the stretch of the cycle from `from` to `to`, going forward.
  // The cycle is undirected, so the shorter of the stretch and the rest is
  // the one that is turned around.
  void Reverse(uint32_t from, uint32_t to) {
    uint32_t i = position_[from];
    uint32_t j = position_[to];
    uint32_t length = (j + size_ - i) % size_ + 1;
    if (2 * length > size_) {
      const uint32_t outer_i = (j + 1) % size_;
      j = (i + size_ - 1) % size_;
      i = outer_i;
      length = size_ - length;
    }
    if (logging_) {
      log_.push_back({i, length});
    }
    ReverseAt(i, length);
  }

  // Starts recording reversals, so that Undo() can take them back.
  void StartLog() {
    log_.clear();
    logging_ = true;
  }
  void StopLog() { logging_ = false; }
  void Undo() {
    logging_ = false;
    for (size_t k = log_.size(); k-- > 0;) {
      ReverseAt(log_[k].first, log_[k].second);
    }
    log_.clear();
  }

  // Turns around `length` entries starting at position i, going forward.
  void ReverseAt(uint32_t i, uint32_t length) {
    uint32_t j = (i + length + size_ - 1) % size_;
    for (uint32_t k = 0; k < length / 2; ++k) {
      std::swap(order_[i], order_[j]);
      position_[order_[i]] = i;
      position_[order_[j]] = j;
      i = i + 1 == size_ ? 0 : i + 1;
      j = j == 0 ? size_ - 1 : j - 1;
    }
  }

  // Replaces the edges a-b and c-d by a-c and b-d, where b and d lie on
  // the same side of a and c (b follows a and d follows c, or b precedes a
  // and d precedes c).
  void Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (Next(a) == b) {
      Reverse(b, c);
    } else {
      Reverse(a, d);
    }
  }

  // The holes in route order, read from the start towards the end.
  std::vector<CDrillPoint> Holes() const {
    std::vector<CDrillPoint> result;
    result.reserve(holes_.size());
    const bool forward = Next(start_node_) != end_node_;
    uint32_t node = forward ? Next(start_node_) : Prev(start_node_);
    while (node != end_node_) {
      result.push_back(holes_[node]);
      node = forward ? Next(node) : Prev(node);
    }
    return result;
  }

 private:
  const std::vector<CDrillPoint>& holes_;
  CDrillPoint start_;
  DistanceMetric metric_;
  uint32_t start_node_ = 0;
  uint32_t end_node_ = 0;
  uint32_t size_ = 0;
  std::vector<uint32_t> order_;
  std::vector<uint32_t> position_;
  bool logging_ = false;
  std::vector<std::pair<uint32_t, uint32_t>> log_;
};

// A static k-d tree over the holes for candidate lists: each range of the
// tree order is split at its middle along its wider side, so clustered and
// uniform boards cost the same per query.
class CNeighbourTree {
 public:
  explicit CNeighbourTree(const std::vector<CDrillPoint>& holes)
      : holes_(holes), order_(holes.size()), split_x_(holes.size()) {
    for (uint32_t i = 0; i < order_.size(); ++i) {
      order_[i] = i;
    }
    Build(0, static_cast<uint32_t>(order_.size()));
  }

  // Stores in `out` up to `k` nearest holes of `p` other than `self`,
  // nearest first, by straight-line distance.
  void Nearest(CDrillPoint p, uint32_t self, uint32_t k,
               std::vector<std::pair<double, uint32_t>>* out) const {
    out->clear();
    Search(0, static_cast<uint32_t>(order_.size()), p, self, k, out);
    std::sort_heap(out->begin(), out->end());
  }

 private:
  static constexpr uint32_t kLeaf = 8;

  void Build(uint32_t begin, uint32_t end) {
    if (end - begin <= kLeaf) {
      return;
    }
    double min_x = holes_[order_[begin]].x, max_x = min_x;
    double min_y = holes_[order_[begin]].y, max_y = min_y;
    for (uint32_t i = begin; i < end; ++i) {
      const CDrillPoint& h = holes_[order_[i]];
      min_x = std::min(min_x, h.x);
      max_x = std::max(max_x, h.x);
      min_y = std::min(min_y, h.y);
      max_y = std::max(max_y, h.y);
    }
    const uint32_t middle = begin + (end - begin) / 2;
    const bool split_x = max_x - min_x >= max_y - min_y;
    split_x_[middle] = split_x;
    std::nth_element(order_.begin() + begin, order_.begin() + middle,
                     order_.begin() + end, [&](uint32_t a, uint32_t b) {
                       return split_x ? holes_[a].x < holes_[b].x
                                      : holes_[a].y < holes_[b].y;
                     });
    Build(begin, middle);
    Build(middle, end);
  }

  void Offer(CDrillPoint p, uint32_t index, uint32_t self, uint32_t k,
             std::vector<std::pair<double, uint32_t>>* out) const {
    if (index == self) {
      return;
    }
    const double dx = holes_[index].x - p.x;
    const double dy = holes_[index].y - p.y;
    const std::pair<double, uint32_t> candidate{dx * dx + dy * dy, index};
    if (out->size() < k) {
      out->push_back(candidate);
      std::push_heap(out->begin(), out->end());
    } else if (candidate < out->front()) {
      std::pop_heap(out->begin(), out->end());
      out->back() = candidate;
      std::push_heap(out->begin(), out->end());
    }
  }

  void Search(uint32_t begin, uint32_t end, CDrillPoint p, uint32_t self,
              uint32_t k, std::vector<std::pair<double, uint32_t>>* out) const {
    if (end - begin <= kLeaf) {
      for (uint32_t i = begin; i < end; ++i) {
        Offer(p, order_[i], self, k, out);
      }
      return;
    }
    const uint32_t middle = begin + (end - begin) / 2;
    const CDrillPoint& split = holes_[order_[middle]];
    const double gap = split_x_[middle] ? p.x - split.x : p.y - split.y;
    if (gap < 0) {
      Search(begin, middle, p, self, k, out);
      if (out->size() < k || gap * gap < out->front().first) {
        Search(middle, end, p, self, k, out);
      }
    } else {
      Search(middle, end, p, self, k, out);
      if (out->size() < k || gap * gap < out->front().first) {
        Search(begin, middle, p, self, k, out);
      }
    }
  }

  const std::vector<CDrillPoint>& holes_;
  std::vector<uint32_t> order_;
  std::vector<bool> split_x_;
};

// The kNeighbours nearest holes of every hole and of the start point (the
// last row), nearest first; rows with fewer end in the hole count.
std::vector<uint32_t> NearNeighbours(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes) {
  const uint32_t n = static_cast<uint32_t>(holes.size());
  const uint32_t k = std::min<uint32_t>(kNeighbours, n);
  CNeighbourTree tree(holes);
  std::vector<uint32_t> result(static_cast<size_t>(n + 1) * kNeighbours, n);
  std::vector<std::pair<double, uint32_t>> best;
  best.reserve(kNeighbours);
  for (uint32_t i = 0; i <= n; ++i) {
    tree.Nearest(i == n ? start : holes[i], i == n ? n : i, k, &best);
    for (size_t m = 0; m < best.size(); ++m) {
      result[static_cast<size_t>(i) * kNeighbours + m] = best[m].second;
    }
  }
  return result;
}

class CLocalSearch {
 public:
  CLocalSearch(CDrillPoint start, const std::vector<CDrillPoint>& holes,
               const DistanceMetric& metric)
      : route_(start, holes, metric),
        neighbours_(NearNeighbours(start, holes)),
        queued_(route_.size(), true) {
    for (uint32_t node = 0; node < route_.size(); ++node) {
      if (node != route_.end_node()) {
        queue_.push_back(node);
      }
    }
    queued_[route_.end_node()] = false;
  }

  void Run() {
    while (!queue_.empty()) {
      const uint32_t node = queue_.front();
      queue_.pop_front();
      queued_[node] = false;
      if (TryTwoOpt(node) || TryOrOpt(node)) {
        Wake(node);
      }
    }
  }

  std::vector<CDrillPoint> Holes() const { return route_.Holes(); }

  // Shakes the route out of its local optimum `count` times: two short
  // neighbouring runs change places, the moves above repair what is near,
  // and the result is kept only when the route came out shorter.
  void Kick(uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    const uint32_t holes = route_.size() - 2;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t x = static_cast<uint32_t>(random() % holes);
      const uint32_t run_b = 1 + static_cast<uint32_t>(random() % kKickRun);
      const uint32_t run_c = 1 + static_cast<uint32_t>(random() % kKickRun);
      uint32_t b1 = route_.Next(x);
      uint32_t node = b1;
      bool inside = b1 < holes;
      for (uint32_t i = 1; inside && i < run_b + run_c; ++i) {
        node = route_.Next(node);
        inside = node < holes;
      }
      if (!inside) {
        continue;
      }
      uint32_t b2 = b1;
      for (uint32_t i = 1; i < run_b; ++i) {
        b2 = route_.Next(b2);
      }
      const uint32_t c1 = route_.Next(b2);
      const uint32_t c2 = node;
      const uint32_t y = route_.Next(c2);
      if (route_.IsFixedEdge(c2, y)) {
        continue;
      }
      const double removed = route_.Distance(x, b1) + route_.Distance(b2, c1) +
                             route_.Distance(c2, y);
      const double added = route_.Distance(x, c1) + route_.Distance(c2, b1) +
                           route_.Distance(b2, y);
      route_.StartLog();
      route_.Exchange(x, b1, c2, y);   // x c2..c1 b2..b1 y
      route_.Exchange(x, c2, c1, b2);  // x c1..c2 b2..b1 y
      route_.Exchange(c2, b2, b1, y);  // x c1..c2 b1..b2 y
      gained_ = 0.0;
      max_reversal_ = kKickReversal;
      for (uint32_t n : {x, b1, b2, c1, c2, y}) {
        Wake(n);
      }
      Run();
      if (added - gained_ < removed - kRelativeEpsilon * removed) {
        route_.StopLog();
      } else {
        route_.Undo();
      }
    }
    max_reversal_ = kNoLimit;
  }

 private:
  static bool Gains(double removed, double added) {
    return removed - added > kRelativeEpsilon * removed;
  }

  void Wake(uint32_t node) {
    if (node != route_.end_node() && !queued_[node]) {
      queued_[node] = true;
      queue_.push_back(node);
    }
  }

  void WakeAround(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Wake(a);
    Wake(b);
    Wake(c);
    Wake(d);
  }

  const uint32_t* NeighboursOf(uint32_t node) const {
    const size_t row = node == route_.start_node() ? route_.size() - 2 : node;
    return neighbours_.data() + row * kNeighbours;
  }

  // Replaces edges a-b and c-d, where b follows a and d follows c, by a-c
  // and b-d, turning b..c around. Tried in both directions of the cycle.
  bool TryTwoOpt(uint32_t a) {
    const uint32_t holes = route_.size() - 2;
    // The best exchange among the candidates, not the first that gains:
    // it leaves fewer poor edges for later moves to mend.
    double best_gain = 0.0;
    uint32_t best[4] = {0, 0, 0, 0};
    for (int direction = 0; direction < 2; ++direction) {
      const uint32_t b = direction == 0 ? route_.Next(a) : route_.Prev(a);
      if (route_.IsFixedEdge(a, b)) {
        continue;
      }
      const double ab = route_.Distance(a, b);
      const uint32_t* near = NeighboursOf(a);
      for (int k = 0; k < kNeighbours && near[k] < holes; ++k) {
        const uint32_t c = near[k];
        const double ac = route_.Distance(a, c);
        if (!(ac < ab)) {
          break;  // the list is sorted: no later candidate can gain
        }
        const uint32_t d = direction == 0 ? route_.Next(c) : route_.Prev(c);
        if (c == b || d == a || route_.IsFixedEdge(c, d) ||
            (direction == 0 ? route_.ReversalLength(b, c)
                            : route_.ReversalLength(a, d)) > max_reversal_) {
          continue;
        }
        const double removed = ab + route_.Distance(c, d);
        const double added = ac + route_.Distance(b, d);
        if (Gains(removed, added) && removed - added > best_gain) {
          best_gain = removed - added;
          best[0] = a;
          best[1] = b;
          best[2] = c;
          best[3] = d;
        }
      }
    }
    if (best_gain > 0.0) {
      gained_ += best_gain;
      route_.Exchange(best[0], best[1], best[2], best[3]);
      WakeAround(best[0], best[1], best[2], best[3]);
      return true;
    }
    return false;
  }

  // Moves a run of one to three holes that starts or ends at `node` to
  // between a near hole and its neighbour, either way round.
  bool TryOrOpt(uint32_t node) {
    const uint32_t holes = route_.size() - 2;
    for (int length = 1; length <= 3; ++length) {
      if (TryMoveRun(node, length)) {
        return true;
      }
      if (length > 1) {
        uint32_t first = node;
        for (int i = 1; i < length && first < holes; ++i) {
          first = route_.Prev(first);
        }
        if (first < holes && TryMoveRun(first, length)) {
          return true;
        }
      }
    }
    return false;
  }

  // Moves the run of `length` holes that starts at `first`, if that pays.
  bool TryMoveRun(uint32_t first, int length) {
    const uint32_t holes = route_.size() - 2;
    if (first >= holes) {
      return false;
    }
    uint32_t last = first;
    for (int i = 1; i < length; ++i) {
      last = route_.Next(last);
      if (last >= holes) {
        return false;
      }
    }
    const uint32_t before = route_.Prev(first);
    const uint32_t after = route_.Next(last);
    const double removed_gain = route_.Distance(before, first) +
                                route_.Distance(last, after) -
                                route_.Distance(before, after);
    if (!(removed_gain > 0)) {
      return false;
    }
    for (int end = 0; end < 2; ++end) {
      const uint32_t tip = end == 0 ? first : last;
      const uint32_t* near = NeighboursOf(tip);
      for (int k = 0; k < kNeighbours && near[k] < holes; ++k) {
        const uint32_t c = near[k];
        // The new edge to c alone must cost less than taking the run
        // out gains, or the move cannot pay (in all but rare cases).
        const double tip_c = route_.Distance(tip, c);
        if (!(tip_c < removed_gain) || InRun(c, first, length) ||
            route_.ReversalLength(first, c) > max_reversal_) {
          continue;
        }
        for (int side = 0; side < 2; ++side) {
          // The run goes between c and its neighbour on `side`, with
          // `tip` next to c.
          const uint32_t e = side == 0 ? route_.Next(c) : route_.Prev(c);
          if (InRun(e, first, length) || route_.IsFixedEdge(c, e)) {
            continue;
          }
          const uint32_t other = tip == first ? last : first;
          const double ce = route_.Distance(c, e);
          const double removed = route_.Distance(before, first) +
                                 route_.Distance(last, after) + ce;
          const double added = route_.Distance(before, after) + tip_c +
                               route_.Distance(other, e);
          if (Gains(removed, added)) {
            gained_ += removed - added;
            MoveRun(first, last, c, e, tip);
            WakeAround(before, after, c, e);
            Wake(first);
            Wake(last);
            return true;
          }
        }
      }
    }
    return false;
  }

  bool InRun(uint32_t node, uint32_t first, int length) const {
    uint32_t n = first;
    for (int i = 0; i < length; ++i) {
      if (n == node) {
        return true;
      }
      n = route_.Next(n);
    }
    return false;
  }

  // Takes first..last out and puts it between c and e, with `tip` next to
  // c, as two or three exchanges of edge pairs.
  void MoveRun(uint32_t first, uint32_t last, uint32_t c, uint32_t e,
               uint32_t tip) {
    const uint32_t before = route_.Prev(first);
    const uint32_t after = route_.Next(last);
    // Name the insertion edge x-y in the direction first..last runs.
    const bool forward = route_.Next(c) == e;
    const uint32_t x = forward ? c : e;
    const uint32_t y = forward ? e : c;
    // before, run, after..x, y  becomes  before, x..after, last..first, y
    route_.Exchange(before, first, x, y);
    // ... then  before, after..x, last..first, y.
    route_.Exchange(before, x, after, last);
    // x now touches last; turn the run when `tip` must be next to c.
    const uint32_t next_to_x = forward ? tip : (tip == first ? last : first);
    if (next_to_x == first) {
      route_.Exchange(x, last, first, y);
    }
  }

  double gained_ = 0.0;  // by the moves since the last kick
  uint32_t max_reversal_ = kNoLimit;
  CRoute route_;
  std::vector<uint32_t> neighbours_;
  std::vector<bool> queued_;
  std::deque<uint32_t> queue_;
};

}  // namespace

double RouteLength(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                   const DistanceMetric& metric) {
  double length = 0.0;
  CDrillPoint at = start;
  for (const CDrillPoint& p : holes) {
    length += HoleDistance(at, p, metric);
    at = p;
  }
  return length;
}

void RefineRoute(CDrillPoint start, const DistanceMetric& metric,
                 std::vector<CDrillPoint>* holes) {
  if (metric.mode == DIST_NONE || holes->size() < 2) {
    return;
  }
  CLocalSearch search(start, *holes, metric);
  search.Run();
  search.Kick(KickCount(holes->size()), kKickSeed);
  std::vector<CDrillPoint> refined = search.Holes();
  if (RouteLength(start, refined, metric) <
      RouteLength(start, *holes, metric)) {
    holes->swap(refined);
  }
}
