#include "route/refine_route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>

namespace {

// Candidates per hole: the nearest few are where nearly all improving
// moves are found.
constexpr int kNeighbours = 10;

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
};

// The kNeighbours nearest holes of every hole and of the start point (the
// last list), by straight-line distance, from a uniform grid.
std::vector<uint32_t> NearNeighbours(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes) {
  const uint32_t n = static_cast<uint32_t>(holes.size());
  double min_x = holes[0].x, max_x = holes[0].x;
  double min_y = holes[0].y, max_y = holes[0].y;
  for (const CDrillPoint& p : holes) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  // About two holes per cell.
  const uint32_t side = std::max<uint32_t>(
      1, static_cast<uint32_t>(std::sqrt(static_cast<double>(n) / 2)));
  const double width = std::max(max_x - min_x, 1e-300);
  const double height = std::max(max_y - min_y, 1e-300);
  auto cell_x = [&](double x) {
    const double c = (x - min_x) / width * side;
    return static_cast<int64_t>(std::clamp(c, 0.0, side - 1.0));
  };
  auto cell_y = [&](double y) {
    const double c = (y - min_y) / height * side;
    return static_cast<int64_t>(std::clamp(c, 0.0, side - 1.0));
  };
  std::vector<uint32_t> cell_start(static_cast<size_t>(side) * side + 1, 0);
  std::vector<uint32_t> cell_of(n);
  for (uint32_t i = 0; i < n; ++i) {
    cell_of[i] =
        static_cast<uint32_t>(cell_y(holes[i].y) * side + cell_x(holes[i].x));
    ++cell_start[cell_of[i] + 1];
  }
  for (size_t c = 1; c < cell_start.size(); ++c) {
    cell_start[c] += cell_start[c - 1];
  }
  std::vector<uint32_t> in_cell(n);
  std::vector<uint32_t> fill(cell_start.begin(), cell_start.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    in_cell[fill[cell_of[i]]++] = i;
  }
  const double cell_w = width / side;
  const double cell_h = height / side;
  const uint32_t k = std::min<uint32_t>(kNeighbours, n);
  std::vector<uint32_t> result(static_cast<size_t>(n + 1) * kNeighbours, n);
  std::vector<std::pair<double, uint32_t>> best;
  for (uint32_t i = 0; i <= n; ++i) {
    const CDrillPoint p = i == n ? start : holes[i];
    const int64_t cx = cell_x(p.x);
    const int64_t cy = cell_y(p.y);
    best.clear();
    for (int64_t ring = 0;; ++ring) {
      for (int64_t y = cy - ring; y <= cy + ring; ++y) {
        for (int64_t x = cx - ring; x <= cx + ring; ++x) {
          if (std::max(std::llabs(x - cx), std::llabs(y - cy)) != ring ||
              x < 0 || y < 0 || x >= side || y >= side) {
            continue;
          }
          const size_t c = static_cast<size_t>(y * side + x);
          for (uint32_t e = cell_start[c]; e < cell_start[c + 1]; ++e) {
            const uint32_t j = in_cell[e];
            if (j != i) {
              const double dx = holes[j].x - p.x;
              const double dy = holes[j].y - p.y;
              best.push_back({dx * dx + dy * dy, j});
            }
          }
        }
      }
      // Holes beyond this ring are at least `ring` cells away.
      const double reach = ring * std::min(cell_w, cell_h);
      if (best.size() >= k) {
        std::partial_sort(best.begin(), best.begin() + k, best.end());
        best.resize(k);
        if (best.back().first <= reach * reach) {
          break;
        }
      }
      if (ring > static_cast<int64_t>(side)) {
        break;
      }
    }
    std::sort(best.begin(), best.end());
    for (size_t m = 0; m < best.size() && m < k; ++m) {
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
        if (c == b || d == a || route_.IsFixedEdge(c, d)) {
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
      route_.Exchange(best[0], best[1], best[2], best[3]);
      WakeAround(best[0], best[1], best[2], best[3]);
      return true;
    }
    return false;
  }

  // Moves a run of one to three holes that starts at `first` to between a
  // near hole and its neighbour, either way round.
  bool TryOrOpt(uint32_t first) {
    const uint32_t holes = route_.size() - 2;
    if (first >= holes) {
      return false;
    }
    uint32_t last = first;
    for (int length = 1; length <= 3; ++length) {
      if (length > 1) {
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
        continue;
      }
      for (int end = 0; end < 2; ++end) {
        const uint32_t tip = end == 0 ? first : last;
        const uint32_t* near = NeighboursOf(tip);
        for (int k = 0; k < kNeighbours && near[k] < holes; ++k) {
          const uint32_t c = near[k];
          if (InRun(c, first, length)) {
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
            const double added = route_.Distance(before, after) +
                                 route_.Distance(c, tip) +
                                 route_.Distance(other, e);
            if (Gains(removed, added)) {
              MoveRun(first, last, c, e, tip);
              WakeAround(before, after, c, e);
              Wake(first);
              Wake(last);
              return true;
            }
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
  std::vector<CDrillPoint> refined = search.Holes();
  if (RouteLength(start, refined, metric) <
      RouteLength(start, *holes, metric)) {
    holes->swap(refined);
  }
}
