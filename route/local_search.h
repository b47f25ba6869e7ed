// The local search every --refine strategy runs: 2-opt, Or-opt, 3-opt
// and deeper Lin-Kernighan chains over candidate lists of near
// neighbours, with don't-look bits, and kicks that shake the route out of
// a local optimum. A template over the route's cycle (route_cycle.h,
// segmented_route.h), so it lives in this header.
#ifndef QUENLITH_ROUTE_LOCAL_SEARCH_H_
#define QUENLITH_ROUTE_LOCAL_SEARCH_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"
#include "route/refine_tuning.h"
#include "route/route_cycle.h"
#include "route/segmented_route.h"

// What the search tries: every move, with kicks at the route's jumps and
// repairs that may turn any stretch (the one in use), or the earlier
// versions' 2-opt and short runs with local repairs (the yardstick the
// research code measures routes against).
enum SearchStyle {
  SEARCH_DEEP,
  SEARCH_CLASSIC,
};

// Which holes the first Run() looks at.
enum SearchStart {
  START_EVERY_HOLE,   // all of them: a route fresh from the greedy order
  START_WOKEN_HOLES,  // those a later move wakes: a route already optimal
};

// A move must gain more than this share of its edges' length, so that
// rounding can never make two moves undo each other forever.
constexpr double kRelativeEpsilon = 1e-12;

// Local search over a route held as `Route`: CRoute, whose moves can be
// undone, or CSegmentedRoute, which turns long stretches around cheaply.
// `neighbours` are the candidate rows of NearNeighbours. From
// START_EVERY_HOLE, Run() first tries every hole; from START_WOKEN_HOLES
// only the holes later moves wake.
template <typename Route>
class CLocalSearch {
 public:
  CLocalSearch(CDrillPoint start, const std::vector<CDrillPoint>& holes,
               const DistanceMetric& metric, std::vector<uint32_t> neighbours,
               SearchStart begin, SearchStyle style)
      : three_opt_(style == SEARCH_DEEP),
        jump_kicks_(style == SEARCH_DEEP),
        classic_(style == SEARCH_CLASSIC),
        kick_reversal_(style == SEARCH_DEEP ? kNoLimit : kKickReversal),
        route_(start, holes, metric),
        neighbours_(std::move(neighbours)),
        queued_(route_.size(), false) {
    if (begin == START_EVERY_HOLE) {
      for (uint32_t node = 0; node < route_.size(); ++node) {
        Wake(node);
      }
    }
  }

  const Route& route() const { return route_; }
  // See CRouteGeometry::SetEndCosts.
  void SetEndCosts(const std::vector<double>* costs) {
    route_.SetEndCosts(costs);
  }
  // Whether Run() tries the deep chains too (by default it does).
  void SetDeepMoves(bool on) { deep_moves_ = on; }
  // Starts again from the hole nodes in `order`. Only the holes whose
  // neighbours change are tried again: the rest of the route was already
  // as the moves leave it.
  void Restart(const std::vector<uint32_t>& order) {
    std::vector<std::pair<uint32_t, uint32_t>> before(route_.size());
    for (uint32_t node = 0; node < route_.size(); ++node) {
      before[node] = Neighbours(node);
    }
    route_.SetHoleOrder(order);
    for (uint32_t node = 0; node < route_.size(); ++node) {
      if (Neighbours(node) != before[node]) {
        Wake(node);
      }
    }
  }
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
      if (TryTwoOpt(node) || TryOrOpt(node) ||
          (three_opt_ &&
           (TryNewEnd(node) ||
            (deep_moves_ ? TryDeepMove(node) : TryThreeOpt(node))))) {
        Wake(node);
      }
    }
  }

  std::vector<CDrillPoint> Holes() const { return route_.Holes(); }
  const std::vector<uint32_t>& neighbours() const { return neighbours_; }

  // Shakes the route out of its local optimum `count` times: two
  // neighbouring runs change places, or (every kKicksPerJumpKick-th kick,
  // when the route has them) the visits between three jumps in a row, the
  // moves above repair the route, and the result is kept only when the
  // route came out shorter.
  void Kick(uint32_t count, uint32_t seed,
            const std::function<void(double)>& progress) {
    std::mt19937 random(seed);
    const uint32_t holes = route_.size() - 2;
    const uint32_t rescan = std::max<uint32_t>(holes / 4, 64);
    // On small routes runs of a third of it at most, or few kicks fit.
    const uint32_t longest_run =
        classic_
            ? kKickRun
            : std::max(std::clamp<uint32_t>(holes / 3, 1, kShortRouteKickRun),
                       std::min<uint32_t>(holes / 5, kLongestKickRun));
    // A few reports at least, however few the kicks (a trial's round).
    const uint32_t progress_every =
        std::clamp<uint32_t>(count / 8, 1, kKicksPerProgress);
    for (uint32_t k = 0; k < count; ++k) {
      if (jump_kicks_ && k % rescan == 0) {
        FindJumps();
      }
      if (progress && k % progress_every == 0) {
        progress(static_cast<double>(k) / count);
      }
      const uint32_t x = static_cast<uint32_t>(random() % holes);
      if (k % kKicksPerJumpKick == kKicksPerJumpKick - 1 && !jumps_.empty() &&
          KickAtJumps(jumps_[x % jumps_.size()])) {
        continue;
      }
      const uint32_t run_b = 1 + static_cast<uint32_t>(random() % longest_run);
      const uint32_t run_c = 1 + static_cast<uint32_t>(random() % longest_run);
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
      DoubleBridge(x, b1, b2, route_.Next(b2), node);
    }
    max_reversal_ = kNoLimit;
  }

 private:
  // x b1..b2 c1..c2 y becomes x c1..c2 b1..b2 y (y after c2), which the
  // moves then repair; kept only when the route comes out shorter.
  void DoubleBridge(uint32_t x, uint32_t b1, uint32_t b2, uint32_t c1,
                    uint32_t c2) {
    const uint32_t y = route_.Next(c2);
    if (route_.IsFixedEdge(c2, y)) {
      return;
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
    max_reversal_ = kick_reversal_;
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

  // A jump: an edge far longer than the way from its first hole to its
  // fifth nearest, as between two clusters or two packages.
  bool IsJump(uint32_t a, uint32_t b) const {
    const uint32_t holes = route_.size() - 2;
    if (a >= holes || b >= holes) {
      return false;
    }
    const uint32_t fifth = NeighboursOf(a)[kJumpRank];
    return fifth < holes &&
           route_.Distance(a, b) > kJumpFactor * route_.Distance(a, fifth);
  }

  // The first holes of the jumps along the route, from time to time: the
  // kicks pick among them.
  void FindJumps() {
    jumps_.clear();
    const uint32_t holes = route_.size() - 2;
    for (uint32_t a = 0; a < holes; ++a) {
      if (IsJump(a, route_.Next(a))) {
        jumps_.push_back(a);
      }
    }
  }

  // From the jump that leaves `x` (if it still does), the next two along
  // the route: the two visits between the three change places.
  bool KickAtJumps(uint32_t x) {
    if (!IsJump(x, route_.Next(x))) {
      return false;
    }
    const uint32_t b1 = route_.Next(x);
    uint32_t ends[2] = {0, 0};
    uint32_t found = 0;
    uint32_t node = b1;
    for (uint32_t step = 0; step < kJumpWindow && found < 2; ++step) {
      const uint32_t next = route_.Next(node);
      if (next >= route_.size() - 2) {
        return false;  // the route's end comes first
      }
      if (IsJump(node, next)) {
        ends[found++] = node;
      }
      node = next;
    }
    if (found < 2) {
      return false;
    }
    DoubleBridge(x, b1, ends[0], route_.Next(ends[0]), ends[1]);
    return true;
  }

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

  // The node's two neighbours on the cycle, the smaller first.
  std::pair<uint32_t, uint32_t> Neighbours(uint32_t node) const {
    const uint32_t next = route_.Next(node);
    const uint32_t prev = route_.Prev(node);
    return {std::min(next, prev), std::max(next, prev)};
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

  // Turns the route's tail around so that it ends at b, the neighbour of
  // `a` on the end's side: a-b and L-end go (L the last hole), a-L and
  // b-end come. Any hole may become the last this way, whatever the
  // candidates say, which the end's cost (the next tool's first move)
  // needs.
  bool TryNewEnd(uint32_t a) {
    const uint32_t end = route_.end_node();
    const uint32_t start = route_.start_node();
    const bool end_follows =
        route_.Next(route_.Prev(end)) == end && route_.Prev(end) != start;
    const uint32_t last = end_follows ? route_.Prev(end) : route_.Next(end);
    const uint32_t b = end_follows ? route_.Next(a) : route_.Prev(a);
    if (a == last || b == end || route_.IsFixedEdge(a, b) || last == start) {
      return false;
    }
    const double removed = route_.Distance(a, b) + route_.Distance(last, end);
    const double added = route_.Distance(a, last) + route_.Distance(b, end);
    if (!Gains(removed, added) ||
        route_.ReversalLength(b, last) > max_reversal_) {
      return false;
    }
    gained_ += removed - added;
    route_.Exchange(a, b, last, end);
    WakeAround(a, b, last, a);
    return true;
  }

  // True when b lies on the way from a to c (both included) that starts
  // forwards (direction 0) or backwards (1).
  bool Between(uint32_t a, uint32_t b, uint32_t c, int direction) const {
    const uint32_t n = route_.size();
    const uint32_t pa = route_.PositionOf(a);
    const uint32_t pb = route_.PositionOf(b);
    const uint32_t pc = route_.PositionOf(c);
    return direction == 0 ? (pb + n - pa) % n <= (pc + n - pa) % n
                          : (pa + n - pb) % n <= (pa + n - pc) % n;
  }

  // The sequential 3-opt moves of Lin and Kernighan's kind: t1-t2 goes,
  // t2-t3 comes (t3 near t2), t3-t4 goes, t4-t5 comes (t5 near t4), t5-t6
  // goes and t6-t1 closes the route. Among them are the moves of a
  // stretch of any length to between two holes near its ends, either way
  // round, which 2-opt and short runs cannot make: on clustered boards
  // they are what reorders whole clusters. Made as a chain of one step
  // (below), and only when it closes shorter.
  bool TryThreeOpt(uint32_t t1) { return TryChains(t1, 1); }

  // Lin and Kernighan's deeper moves, as a chain from t1: t1-t2 goes, and
  // each step adds an edge from t2 to a near t3 and takes out one of t3's
  // (t4 before t3: a 2-opt step), or goes on from t4 to a near t5 and takes
  // out one of its edges too (a 3-opt step, either kind); either way the
  // route is whole again with its last hole's edge to t1, and that hole
  // becomes the next t2. Each step takes the first step that closes with a
  // gain, or else the one that leaves the most gained, and the chain stops
  // after kDeepSteps and is taken back when none closed. Where 3-opt needs
  // all three edges near each other, the chain finds the moves of up to
  // fifteen edges that reorder clusters. Its first step makes every move
  // TryThreeOpt makes, so the two never run together. The chain turns
  // stretches of any length: it runs only in searches whose repair has no
  // limit on that.
  bool TryDeepMove(uint32_t t1) { return TryChains(t1, kDeepSteps); }

  // Chains of up to `steps` steps from t1, either way round.
  bool TryChains(uint32_t t1, int steps) {
    for (int direction = 0; direction < 2; ++direction) {
      const uint32_t t2 = direction == 0 ? route_.Next(t1) : route_.Prev(t1);
      if (t2 == route_.end_node() || route_.IsFixedEdge(t1, t2)) {
        continue;
      }
      if (TryChainFrom(t1, t2, steps)) {
        return true;
      }
    }
    return false;
  }

  // A step of the chain under consideration: a 2-opt step (t2-t3 in,
  // t3-t4 out) or a 3-opt one (t4-t5 in and t5-t6 out too), and how it is
  // made.
  enum StepShape { STEP_TWO_OPT, STEP_STRETCH, STEP_SWAP, STEP_TURN };
  struct ChainStep {
    StepShape shape = STEP_TWO_OPT;
    uint32_t t3 = 0, t4 = 0, t5 = 0, t6 = 0;
    double left = 0.0;  // removed minus added, the route still open at t1
  };
  // An exchange the chain made, to be taken back.
  struct Exchanged {
    uint32_t a, b, c, d;
  };
  // A step makes up to three exchanges and adds up to two edges.
  static constexpr int kMaxChainExchanges = 3 * kDeepSteps;
  static constexpr int kMaxChainAdded = 2 * kDeepSteps;

  // The chain's bookkeeping while it runs.
  struct ChainState {
    Exchanged done[kMaxChainExchanges];
    int exchanges = 0;
    std::pair<uint32_t, uint32_t> added[kMaxChainAdded];
    int added_count = 0;
    double removed = 0.0;
  };

  bool TryChainFrom(uint32_t t1, uint32_t t2, int steps) {
    const uint32_t end = route_.end_node();
    ChainState state;
    double gain = route_.Distance(t1, t2);  // removed minus added, open
    state.removed = gain;
    for (int depth = 0; depth < steps && t2 != end; ++depth) {
      ChainStep best;
      ChainStep closing;
      double best_closed = 0.0;
      FindChainSteps(t1, t2, gain, state, &best, &closing, &best_closed);
      if (best_closed > kRelativeEpsilon * state.removed) {
        MakeChainStep(t1, t2, closing, &state);
        gained_ += best_closed;
        WakeChain(t1, state);
        return true;
      }
      if (!(best.left > 0) || depth + 1 == steps) {
        break;
      }
      t2 = MakeChainStep(t1, t2, best, &state);
      gain = best.left;
    }
    // Nothing closed with a gain: back to the route as it was.
    while (state.exchanges > 0) {
      const Exchanged& e = state.done[--state.exchanges];
      route_.Exchange(e.a, e.c, e.b, e.d);
    }
    return false;
  }

  void WakeChain(uint32_t t1, const ChainState& state) {
    Wake(t1);
    for (int i = 0; i < state.exchanges; ++i) {
      const Exchanged& e = state.done[i];
      WakeAround(e.a, e.b, e.c, e.d);
    }
  }

  // One search for the next step of a chain from t1-t2: the best step so
  // far and the first that gains when closed.
  struct StepSearch {
    uint32_t t1;
    uint32_t t2;
    int direction;  // 0 when t2 follows t1
    const ChainState& state;
    ChainStep* best;
    ChainStep* closing;
    double* best_closed;
  };

  uint32_t Succ(const StepSearch& s, uint32_t x) const {
    return s.direction == 0 ? route_.Next(x) : route_.Prev(x);
  }
  uint32_t Pred(const StepSearch& s, uint32_t x) const {
    return s.direction == 0 ? route_.Prev(x) : route_.Next(x);
  }
  bool Removable(const StepSearch& s, uint32_t a, uint32_t b) const {
    return !route_.IsFixedEdge(a, b) && !AddedInChain(s.state, a, b);
  }
  void Consider(const StepSearch& s, const ChainStep& step,
                uint32_t new_t2) const {
    if (step.left > s.best->left) {
      *s.best = step;
    }
    const double closed = step.left - route_.Distance(new_t2, s.t1);
    if (closed > *s.best_closed) {
      *s.best_closed = closed;
      *s.closing = step;
    }
  }

  // The 3-opt steps that remove t3-t4 (t4 of `kind`, see FindChainSteps)
  // with `g2_base` left open. Returns true once one gains when closed.
  bool FindThreeOptSteps(const StepSearch& s, uint32_t t3, uint32_t t4,
                         int kind, double g2_base) const {
    const uint32_t holes = route_.size() - 2;
    const uint32_t* near4 = NeighboursOf(t4);
    for (int m = 0; m < kNeighbours && near4[m] < holes; ++m) {
      const uint32_t t5 = near4[m];
      const double g2 = g2_base - route_.Distance(t4, t5);
      if (!(g2 > 0)) {
        break;
      }
      if (t5 == s.t1 || t5 == s.t2 || t5 == t3) {
        continue;
      }
      ChainStep three;
      three.t3 = t3;
      three.t4 = t4;
      three.t5 = t5;
      const auto try_t6 = [&](StepShape shape, uint32_t t6) {
        if (t6 == s.t1 || !Removable(s, t5, t6)) {
          return;
        }
        three.shape = shape;
        three.t6 = t6;
        three.left = g2 + route_.Distance(t5, t6);
        Consider(s, three, t6);
      };
      if (kind == 0) {
        // t1 t2 .. t4 t3 ..: t5 on the stretch t2..t4 takes t6 after
        // it, t5 beyond t3 the hole before it.
        const bool on_stretch = Between(s.t2, t5, t4, s.direction);
        try_t6(STEP_STRETCH, on_stretch ? Succ(s, t5) : Pred(s, t5));
      } else if (Between(s.t2, t5, t3, s.direction)) {
        // t1 t2 .. t3 t4 ..: t2-t3 closes t2..t3 on itself, and t5-t6
        // must open it again, on either side of t5.
        if (t5 != t3) {
          try_t6(STEP_SWAP, Succ(s, t5));
        }
        if (t5 != s.t2 && *s.best_closed <= 0) {
          try_t6(STEP_TURN, Pred(s, t5));
        }
      }
      if (*s.best_closed > 0) {
        return true;
      }
    }
    return false;
  }

  // Among the steps from t1-t2 open with `gain`, the one that leaves the
  // most gained open (`best`), and the first found that gains when closed
  // (`closing`, its gain in `best_closed`), which ends the search: most
  // chains are tried in vain, and the ones that close need not be best.
  void FindChainSteps(uint32_t t1, uint32_t t2, double gain,
                      const ChainState& state, ChainStep* best,
                      ChainStep* closing, double* best_closed) const {
    const uint32_t holes = route_.size() - 2;
    const uint32_t end = route_.end_node();
    const StepSearch s{t1,         t2,   route_.Next(t1) == t2 ? 0 : 1,
                       state,      best, closing,
                       best_closed};
    const uint32_t* near2 = NeighboursOf(t2);
    for (int k = 0; k < kNeighbours && near2[k] < holes; ++k) {
      const uint32_t t3 = near2[k];
      const double g1 = gain - route_.Distance(t2, t3);
      if (!(g1 > 0)) {
        break;  // sorted: no later t3 gains
      }
      if (t3 == t1 || t3 == Succ(s, t2)) {
        continue;
      }
      // kind 0: t4 before t3, so that t2..t4 is a stretch to turn (the
      // 2-opt step, or the first half of a 3-opt one); kind 1: t4 after t3,
      // which only a 3-opt step can join up again.
      for (int kind = 0; kind < 2; ++kind) {
        const uint32_t t4 = kind == 0 ? Pred(s, t3) : Succ(s, t3);
        if (t4 == end || t4 == t1 || !Removable(s, t3, t4)) {
          continue;
        }
        const double g2_base = g1 + route_.Distance(t3, t4);
        if (kind == 0) {
          ChainStep two;
          two.shape = STEP_TWO_OPT;
          two.t3 = t3;
          two.t4 = t4;
          two.left = g2_base;
          Consider(s, two, t4);
          if (*best_closed > 0) {
            return;
          }
        }
        if (FindThreeOptSteps(s, t3, t4, kind, g2_base)) {
          return;
        }
      }
    }
  }

  // Makes `step` from t1-t2 and returns the hole now next to t1 in t2's
  // place, whose edge to t1 the chain takes out next.
  uint32_t MakeChainStep(uint32_t t1, uint32_t t2, const ChainStep& step,
                         ChainState* state) {
    const auto exchange = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
      route_.Exchange(a, b, c, d);
      state->done[state->exchanges++] = {a, b, c, d};
    };
    const uint32_t t3 = step.t3, t4 = step.t4, t5 = step.t5, t6 = step.t6;
    state->added[state->added_count++] = {t2, t3};
    state->removed += route_.Distance(t3, t4);
    if (step.shape == STEP_TWO_OPT) {
      exchange(t1, t2, t4, t3);
      return t4;
    }
    state->added[state->added_count++] = {t4, t5};
    state->removed += route_.Distance(t5, t6);
    switch (step.shape) {
    case STEP_STRETCH:
      // Two 2-opt exchanges: t1-t2 and t4-t3, then t1-t4 and t6-t5.
      exchange(t1, t2, t4, t3);
      exchange(t1, t4, t6, t5);
      break;
    case STEP_SWAP:
      // t1 [t6..t3] [t2..t5] t4: the two pieces change places.
      exchange(t1, t2, t5, t6);
      exchange(t2, t6, t3, t4);
      exchange(t1, t5, t6, t4);
      break;
    default:  // STEP_TURN
      // t1 [t6..t2] [t3..t5] t4: each piece turned where it is.
      exchange(t1, t2, t6, t5);
      exchange(t2, t5, t3, t4);
      break;
    }
    return t6;
  }

  // True when the chain added the edge a-b: it must not take it out again.
  static bool AddedInChain(const ChainState& state, uint32_t a, uint32_t b) {
    for (int i = 0; i < state.added_count; ++i) {
      if ((state.added[i].first == a && state.added[i].second == b) ||
          (state.added[i].first == b && state.added[i].second == a)) {
        return true;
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

  bool three_opt_;
  bool jump_kicks_ = true;
  bool classic_ = false;
  std::vector<uint32_t> jumps_;
  double gained_ = 0.0;  // by the moves since the last kick
  uint32_t max_reversal_ = kNoLimit;
  // How long a stretch the repair after a kick may turn around.
  uint32_t kick_reversal_;
  bool deep_moves_ = true;
  Route route_;
  std::vector<uint32_t> neighbours_;
  std::vector<bool> queued_;
  std::deque<uint32_t> queue_;
};

#endif  // QUENLITH_ROUTE_LOCAL_SEARCH_H_
