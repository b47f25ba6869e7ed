#include "route/refine_route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <type_traits>
#include <utility>

#include "route/near_neighbours.h"
#include "route/route_cycle.h"
#include "route/segmented_route.h"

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

// Routes this long reach their first local optimum on the segmented
// cycle: below it, the array's long turns cost less than the segments.
constexpr size_t kSegmentedMinimum = 50000;

uint32_t KickCount(size_t holes) {
  return static_cast<uint32_t>(holes / kHolesPerKick);
}

// A move must gain more than this share of its edges' length, so that
// rounding can never make two moves undo each other forever.
constexpr double kRelativeEpsilon = 1e-12;

// Local search over a route held as `Route`: CRoute, whose moves can be
// undone, or CSegmentedRoute, which turns long stretches around cheaply.
// `neighbours` are the candidate rows of NearNeighbours. With
// `queue_every_hole`, Run() first tries every hole; otherwise only the
// holes later moves wake.
template <typename Route>
class CLocalSearch {
 public:
  CLocalSearch(CDrillPoint start, const std::vector<CDrillPoint>& holes,
               const DistanceMetric& metric, std::vector<uint32_t> neighbours,
               bool queue_every_hole)
      : route_(start, holes, metric),
        neighbours_(std::move(neighbours)),
        queued_(route_.size(), false) {
    if (queue_every_hole) {
      for (uint32_t node = 0; node < route_.size(); ++node) {
        Wake(node);
      }
    }
  }

  const Route& route() const { return route_; }
  // Makes Run() try every hole again.
  void WakeAll() {
    for (uint32_t node = 0; node < route_.size(); ++node) {
      Wake(node);
    }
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
  const std::vector<uint32_t>& neighbours() const { return neighbours_; }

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
    const uint32_t next_to_x = forward ? tip : (tip == first ? last : first);
    // The array cycle shifts a run in one pass unless the move must be
    // undoable; the segmented one has no cheaper way than exchanges.
    if constexpr (std::is_same_v<Route, CRoute>) {
      if (!route_.logging()) {
        route_.MoveRunAfter(first, last, x, next_to_x == first);
        return;
      }
    }
    // As exchanges (which a kick's repair logs to undo):
    // before, run, after..x, y  becomes  before, x..after, last..first, y
    route_.Exchange(before, first, x, y);
    // ... then  before, after..x, last..first, y.
    route_.Exchange(before, x, after, last);
    // x now touches last; turn the run when `tip` must be next to c.
    if (next_to_x == first) {
      route_.Exchange(x, last, first, y);
    }
  }

  double gained_ = 0.0;  // by the moves since the last kick
  uint32_t max_reversal_ = kNoLimit;
  Route route_;
  std::vector<uint32_t> neighbours_;
  std::vector<bool> queued_;
  std::deque<uint32_t> queue_;
};

std::vector<CDrillPoint> RefineShort(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     const DistanceMetric& metric) {
  CLocalSearch<CRoute> search(start, holes, metric,
                              NearNeighbours(start, holes, kNeighbours), true);
  search.Run();
  search.Kick(KickCount(holes.size()), kKickSeed);
  return search.Holes();
}

// Long routes reach their local optimum with the segmented cycle, whose
// long turns are cheap, and are then kicked on the array cycle, whose
// moves can be undone; the candidate rows follow the holes across.
std::vector<CDrillPoint> RefineLong(CDrillPoint start,
                                    const std::vector<CDrillPoint>& holes,
                                    const DistanceMetric& metric) {
  CLocalSearch<CSegmentedRoute> first(
      start, holes, metric, NearNeighbours(start, holes, kNeighbours), true);
  first.Run();
  // Holes next to a move are not looked at again unless the move touched
  // their own edges: one more look at every hole finds what that missed.
  first.WakeAll();
  first.Run();
  const std::vector<uint32_t> order = first.route().Order();
  const uint32_t n = static_cast<uint32_t>(holes.size());
  std::vector<uint32_t> renamed(n + 1, n);  // old index -> new; n stays n
  std::vector<CDrillPoint> reordered(n);
  for (uint32_t i = 0; i < n; ++i) {
    renamed[order[i]] = i;
    reordered[i] = holes[order[i]];
  }
  const std::vector<uint32_t>& old_rows = first.neighbours();
  std::vector<uint32_t> rows(old_rows.size());
  for (uint32_t row = 0; row <= n; ++row) {
    const uint32_t old_row = row == n ? n : order[row];
    for (uint32_t k = 0; k < kNeighbours; ++k) {
      rows[static_cast<size_t>(row) * kNeighbours + k] =
          renamed[old_rows[static_cast<size_t>(old_row) * kNeighbours + k]];
    }
  }
  CLocalSearch<CRoute> second(start, reordered, metric, std::move(rows), false);
  second.Kick(KickCount(n), kKickSeed);
  return second.Holes();
}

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
  std::vector<CDrillPoint> refined = holes->size() >= kSegmentedMinimum
                                         ? RefineLong(start, *holes, metric)
                                         : RefineShort(start, *holes, metric);
  if (RouteLength(start, refined, metric) <
      RouteLength(start, *holes, metric)) {
    holes->swap(refined);
  }
}
