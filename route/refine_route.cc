#include "route/refine_route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <type_traits>
#include <utility>

#include "base/parallel_for.h"
#include "route/disjoint_sets.h"
#include "route/edge_assembly.h"
#include "route/near_neighbours.h"
#include "route/order_holes.h"
#include "route/partition_crossover.h"
#include "route/route_cycle.h"
#include "route/segmented_route.h"

namespace {

// Candidates per hole: the nearest few are where nearly all improving
// moves are found.
constexpr int kNeighbours = 10;

// Longest run a kick moves, in holes: the classic search's, and the one
// in use: about a cluster's or a package's on short routes (a third of the
// route at most), and on long ones up to a fifth of the route, 2,000 at
// most, which moves whole stretches of clusters and packages past each
// other. Runs of up to 120 holes on every route left Gaussian clusters of
// 10,000 holes under -s1d 0.5 % longer on average, the pad fields 0.1 to
// 0.2 %; runs of up to a third of every route left the corpus's boards of
// 2,000 to 4,000 holes 0.2 % longer than runs of 120, a fifth the same.
constexpr uint32_t kKickRun = 30;
constexpr uint32_t kShortRouteKickRun = 120;
constexpr uint32_t kLongestKickRun = 2000;
// The classic repair after a kick is local: its moves turn around at
// most this many holes, which keeps a kick cheap whatever the board's
// size but leaves the order of far-apart clusters and packages as the
// first pass found them. Now the repair may turn any stretch of a route
// (or of a long route's piece, see RefineInPieces): on clustered boards
// and pad fields under -s1d that is 3 to 4 % of the route.
constexpr uint32_t kKickReversal = 1000;
constexpr uint32_t kNoLimit = 0xffffffffu;
// One kick per this many holes: each costs a few microseconds and, on
// uniform boards, this many buy about one per cent of the route.
constexpr size_t kHolesPerKick = 2;
// A jump is an edge this many times longer than the way from its first
// hole to the nearest of rank kJumpRank (0 the nearest); kicks look for
// the next two jumps this many holes along at most.
constexpr double kJumpFactor = 3.0;
constexpr int kJumpRank = 4;
constexpr uint32_t kJumpWindow = 5000;
constexpr uint32_t kKicksPerJumpKick = 8;
constexpr uint32_t kKicksPerProgress = 4096;
// Steps of the deep move's chain: each adds one edge pair to the move.
constexpr int kDeepSteps = 5;
constexpr size_t kFewestKicksPerEffort = 100;
constexpr uint32_t kLongRouteKickShare = 5;
// A fixed seed: the same board gives the same route on every run.
constexpr uint32_t kKickSeed = 20261222;

// Long routes (RefineSettings::long_route_holes) reach their first local
// optimum on the segmented cycle: below it, the array's long turns cost
// less than the segments.

uint32_t KickCount(size_t holes, const RefineSettings& settings) {
  if (settings.classic) {
    return static_cast<uint32_t>(holes / kHolesPerKick);
  }
  // Small routes get a few hundred at least: they cost next to nothing.
  const uint64_t kicks =
      static_cast<uint64_t>(std::max<size_t>(holes, kFewestKicksPerEffort)) *
      settings.effort;
  return static_cast<uint32_t>(std::min<uint64_t>(kicks, 0xffffffffu));
}

std::vector<uint32_t> CandidatesFor(CDrillPoint start,
                                    const std::vector<CDrillPoint>& holes,
                                    const DistanceMetric& metric,
                                    const RefineSettings& settings) {
  if (settings.classic) {
    return NearNeighbours(start, holes, kNeighbours,
                          DistanceMetric{DIST_2D, 1.0, 1.0},
                          ROWS_AS_EARLIER_VERSIONS);
  }
  return NearNeighbours(start, holes, kNeighbours, metric);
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
               bool queue_every_hole, bool three_opt)
      : three_opt_(three_opt),
        jump_kicks_(three_opt),
        classic_(!three_opt),
        kick_reversal_(three_opt ? kNoLimit : kKickReversal),
        route_(start, holes, metric),
        neighbours_(std::move(neighbours)),
        queued_(route_.size(), false) {
    if (queue_every_hole) {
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

  // Among the steps from t1-t2 open with `gain`, the one that leaves the
  // most gained open (`best`), and the first found that gains when closed
  // (`closing`, its gain in `best_closed`), which ends the search: most
  // chains are tried in vain, and the ones that close need not be best.
  void FindChainSteps(uint32_t t1, uint32_t t2, double gain,
                      const ChainState& state, ChainStep* best,
                      ChainStep* closing, double* best_closed) const {
    const uint32_t holes = route_.size() - 2;
    const uint32_t end = route_.end_node();
    const int direction = route_.Next(t1) == t2 ? 0 : 1;
    const auto suc = [&](uint32_t x) {
      return direction == 0 ? route_.Next(x) : route_.Prev(x);
    };
    const auto pre = [&](uint32_t x) {
      return direction == 0 ? route_.Prev(x) : route_.Next(x);
    };
    const auto consider = [&](const ChainStep& step, uint32_t new_t2) {
      if (step.left > best->left) {
        *best = step;
      }
      const double closed = step.left - route_.Distance(new_t2, t1);
      if (closed > *best_closed) {
        *best_closed = closed;
        *closing = step;
      }
    };
    const auto removable = [&](uint32_t a, uint32_t b) {
      return !route_.IsFixedEdge(a, b) && !AddedInChain(state, a, b);
    };
    const uint32_t* near2 = NeighboursOf(t2);
    for (int k = 0; k < kNeighbours && near2[k] < holes; ++k) {
      const uint32_t t3 = near2[k];
      const double g1 = gain - route_.Distance(t2, t3);
      if (!(g1 > 0)) {
        break;  // sorted: no later t3 gains
      }
      if (t3 == t1 || t3 == suc(t2)) {
        continue;
      }
      // kind 0: t4 before t3, so that t2..t4 is a stretch to turn (the
      // 2-opt step, or the first half of a 3-opt one); kind 1: t4 after t3,
      // which only a 3-opt step can join up again.
      for (int kind = 0; kind < 2; ++kind) {
        const uint32_t t4 = kind == 0 ? pre(t3) : suc(t3);
        if (t4 == end || t4 == t1 || !removable(t3, t4)) {
          continue;
        }
        const double g2_base = g1 + route_.Distance(t3, t4);
        if (kind == 0) {
          ChainStep two;
          two.shape = STEP_TWO_OPT;
          two.t3 = t3;
          two.t4 = t4;
          two.left = g2_base;
          consider(two, t4);
          if (*best_closed > 0) {
            return;
          }
        }
        const uint32_t* near4 = NeighboursOf(t4);
        for (int m = 0; m < kNeighbours && near4[m] < holes; ++m) {
          const uint32_t t5 = near4[m];
          const double g2 = g2_base - route_.Distance(t4, t5);
          if (!(g2 > 0)) {
            break;
          }
          if (t5 == t1 || t5 == t2 || t5 == t3) {
            continue;
          }
          ChainStep three;
          three.t3 = t3;
          three.t4 = t4;
          three.t5 = t5;
          const auto try_t6 = [&](StepShape shape, uint32_t t6) {
            if (t6 == t1 || !removable(t5, t6)) {
              return;
            }
            three.shape = shape;
            three.t6 = t6;
            three.left = g2 + route_.Distance(t5, t6);
            consider(three, t6);
          };
          if (kind == 0) {
            // t1 t2 .. t4 t3 ..: t5 on the stretch t2..t4 takes t6 after
            // it, t5 beyond t3 the hole before it.
            const bool on_stretch = Between(t2, t5, t4, direction);
            try_t6(STEP_STRETCH, on_stretch ? suc(t5) : pre(t5));
          } else if (Between(t2, t5, t3, direction)) {
            // t1 t2 .. t3 t4 ..: t2-t3 closes t2..t3 on itself, and t5-t6
            // must open it again, on either side of t5.
            if (t5 != t3) {
              try_t6(STEP_SWAP, suc(t5));
            }
            if (t5 != t2 && *best_closed <= 0) {
              try_t6(STEP_TURN, pre(t5));
            }
          }
          if (*best_closed > 0) {
            return;
          }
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

// With the next tool in view, what ending at each hole costs.
std::vector<double> EndCosts(const std::vector<CDrillPoint>& holes,
                             const DistanceMetric& metric,
                             const RefineSettings& settings) {
  if (settings.next_holes == nullptr || settings.next_holes->empty()) {
    return {};
  }
  return NearestDistances(holes, *settings.next_holes, metric);
}

// The route's length, and the next tool's first move when it is in view.
double RouteCost(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                 const DistanceMetric& metric, const RefineSettings& settings) {
  const std::vector<double> last =
      holes.empty() ? std::vector<double>()
                    : EndCosts({holes.back()}, metric, settings);
  return RouteLength(start, holes, metric) + (last.empty() ? 0.0 : last[0]);
}

// Takes `refined` for `holes` when it is strictly shorter.
void KeepIfShorter(CDrillPoint start, const DistanceMetric& metric,
                   const RefineSettings& settings,
                   std::vector<CDrillPoint> refined,
                   std::vector<CDrillPoint>* holes) {
  if (RouteCost(start, refined, metric, settings) <
      RouteCost(start, *holes, metric, settings)) {
    holes->swap(refined);
  }
}

// Routes above kMostAssemblyHoles are searched as kTrials routes side by
// side, in kRounds rounds (shorter routes and the pieces of long ones are
// one search each: trials == 1): each round every trial kicks the best route so
// far with a seed of its own, and the shortest trial, merged with the others'
// shorter parts (PartitionCrossover), is where the next round starts. The merge
// keeps gains that trials found in different places. The route comes out
// as short as that of one search given all the trials' kicks, in a
// quarter of its time on eight processors. Each trial depends on its seed
// and the round's start alone, so the route is the same on any number of
// processors.
constexpr uint32_t kTrials = 8;
constexpr uint32_t kRounds = 8;

// The shortest of the trials' routes (the first of equals), with the
// shorter parts of the others merged in.
std::vector<uint32_t> MergeTrials(
    const CRouteGeometry& geometry,
    const std::vector<std::vector<uint32_t>>& found) {
  size_t shortest = 0;
  double shortest_cost = OrderCost(geometry, found[0]);
  for (size_t k = 1; k < found.size(); ++k) {
    const double cost = OrderCost(geometry, found[k]);
    if (cost < shortest_cost) {
      shortest = k;
      shortest_cost = cost;
    }
  }
  std::vector<uint32_t> best = found[shortest];
  for (size_t k = 0; k < found.size(); ++k) {
    if (k != shortest) {
      best = PartitionCrossover(geometry, best, found[k]);
    }
  }
  return best;
}

std::vector<CDrillPoint> RefineShort(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     const DistanceMetric& metric,
                                     const RefineSettings& settings,
                                     uint32_t trials) {
  const std::vector<uint32_t> rows =
      CandidatesFor(start, holes, metric, settings);
  const std::vector<double> end_costs = EndCosts(holes, metric, settings);
  CLocalSearch<CRoute> search(start, holes, metric, rows, true,
                              !settings.classic);
  search.SetEndCosts(end_costs.empty() ? nullptr : &end_costs);
  search.Run();
  if (trials == 1) {
    search.Kick(KickCount(holes.size(), settings), kKickSeed,
                settings.progress);
    return search.Holes();
  }
  const uint32_t kicks = std::max<uint32_t>(
      KickCount(holes.size(), settings) / (trials * kRounds), 1);
  std::vector<uint32_t> best = search.route().HoleOrder();
  // Each trial keeps its search from round to round, so that only what
  // the merge changed is looked at again.
  std::vector<CLocalSearch<CRoute>> searches(trials, search);
  for (uint32_t round = 0; round < kRounds; ++round) {
    std::vector<std::vector<uint32_t>> found(trials);
    const auto trial = [&](size_t k) {
      std::function<void(double)> progress;
      if (k == 0 && settings.progress) {
        progress = [&settings, round](double share) {
          settings.progress((round + share) / kRounds);
        };
      }
      searches[k].Restart(best);
      searches[k].Run();
      searches[k].Kick(kicks,
                       kKickSeed + round * trials + static_cast<uint32_t>(k),
                       progress);
      found[k] = searches[k].route().HoleOrder();
    };
    ParallelFor(trials, trial);
    best = MergeTrials(search.route(), found);
  }
  // The merged parts meet where neither trial had them meet: those holes
  // are looked at once more.
  search.Restart(best);
  search.Run();
  return search.Holes();
}

// Routes of kLeastAssemblyHoles to kMostAssemblyHoles holes are bred
// (AssembleRoutes) from a population of local optima, each the search's
// first one shaken by a swap of neighbouring runs per kHolesPerShake holes
// and searched again. Against the trials side by side, on boards of 1,000
// to 4,000 holes (eight seeds each), that came out shorter on average on
// every kind: Gaussian clusters 0.05 to 0.22 %, pad fields 0.11 to 0.62 %,
// uniform holes 0.20 to 0.37 %; one board of 1,000 pads 1.9 % shorter,
// none more than 0.45 % longer. Above 5,000 holes breeding takes longer
// than the trials (each child is built on the whole route); below 1,000
// it joins the kicks from both starts (RefineBelowSegmented).
constexpr size_t kLeastAssemblyHoles = 1000;
constexpr size_t kMostAssemblyHoles = 5000;
constexpr size_t kHolesPerShake = 50;
// Members per effort on up to kFullPopulationHoles holes; on larger routes
// fewer, so that the time grows no faster than the route.
constexpr uint32_t kMembersPerEffort = 20;
constexpr size_t kFullPopulationHoles = 3000;
constexpr uint32_t kFewestMembers = 8;
constexpr uint32_t kMostMembers = 1000;
// The population is built this many members at a time, and reports its
// progress as this share of the whole.
constexpr uint32_t kMembersPerBatch = 64;
constexpr double kPopulationShare = 0.2;

uint32_t PopulationSize(size_t holes, const RefineSettings& settings) {
  const double share =
      std::min(1.0, static_cast<double>(kFullPopulationHoles) / holes);
  const double members =
      static_cast<double>(kMembersPerEffort) * settings.effort * share;
  return static_cast<uint32_t>(
      std::clamp<double>(members, kFewestMembers, kMostMembers));
}

// `order` with neighbouring runs swapped at random places.
std::vector<uint32_t> Shaken(std::vector<uint32_t> order, uint32_t seed) {
  std::mt19937 random(seed);
  const uint32_t n = static_cast<uint32_t>(order.size());
  const size_t shakes = std::max<size_t>(order.size() / kHolesPerShake, 1);
  for (size_t s = 0; s < shakes && n > 3; ++s) {
    uint32_t cuts[3];
    for (uint32_t& cut : cuts) {
      cut = 1 + static_cast<uint32_t>(random() % (n - 1));
    }
    std::sort(cuts, cuts + 3);
    if (cuts[0] < cuts[1] && cuts[1] < cuts[2]) {
      std::rotate(order.begin() + cuts[0], order.begin() + cuts[1],
                  order.begin() + cuts[2]);
    }
  }
  return order;
}

std::vector<CDrillPoint> RefineByAssembly(CDrillPoint start,
                                          const std::vector<CDrillPoint>& holes,
                                          const DistanceMetric& metric,
                                          const RefineSettings& settings) {
  const std::vector<uint32_t> rows =
      CandidatesFor(start, holes, metric, settings);
  const std::vector<double> end_costs = EndCosts(holes, metric, settings);
  CLocalSearch<CRoute> search(start, holes, metric, rows, true, true);
  search.SetEndCosts(end_costs.empty() ? nullptr : &end_costs);
  search.Run();
  const std::vector<uint32_t> first = search.route().HoleOrder();
  const uint32_t members = PopulationSize(holes.size(), settings);
  std::vector<std::vector<uint32_t>> population(members);
  population[0] = first;
  // In batches, so that a large population reports its progress too.
  for (uint32_t begin = 1; begin < members; begin += kMembersPerBatch) {
    if (settings.progress) {
      settings.progress(kPopulationShare * begin / members);
    }
    const uint32_t end = std::min(members, begin + kMembersPerBatch);
    ParallelFor(end - begin, [&](size_t k) {
      const uint32_t member = begin + static_cast<uint32_t>(k);
      CLocalSearch<CRoute> own = search;
      own.Restart(Shaken(first, kKickSeed + member));
      own.Run();
      population[member] = own.route().HoleOrder();
    });
  }
  AssemblySettings assembly;
  assembly.seed = kKickSeed;
  if (settings.progress) {
    assembly.progress = [&settings](double share) {
      settings.progress(kPopulationShare + (1 - kPopulationShare) * share);
    };
  }
  search.Restart(AssembleRoutes(search.route(), rows, kNeighbours,
                                std::move(population), assembly));
  search.Run();
  return search.Holes();
}

// Holes lie in one group when a chain of candidate edges joins them, each
// shorter than this many times the mean way from a hole to its nearest.
// On Gaussian clusters that finds the clusters, on pad fields the
// packages, and on evenly spread holes one group. A factor of 2 split
// 10,000 evenly spread holes into some 1,400 groups, to no gain; 8 left
// 2,000-hole pad fields 0.2 % longer than 4 on average.
constexpr double kGroupFactor = 4.0;
// Fewer holes per group than this on average: mostly lone holes (many
// at the same place, say), not groups.
constexpr size_t kLeastGroupMean = 8;

// The groups of holes that lie close together (see kGroupFactor), each
// in the holes' order, the groups in the order of their first hole.
std::vector<std::vector<uint32_t>> CloseGroups(
    CDrillPoint start, const std::vector<CDrillPoint>& holes,
    const DistanceMetric& metric) {
  const uint32_t n = static_cast<uint32_t>(holes.size());
  const std::vector<uint32_t> rows =
      NearNeighbours(start, holes, kNeighbours, metric);
  const auto row = [&rows](uint32_t hole) {
    return rows.data() + static_cast<size_t>(hole) * kNeighbours;
  };
  double nearest = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    nearest += HoleDistance(holes[i], holes[row(i)[0]], metric);
  }
  const double longest = kGroupFactor * nearest / n;
  CUnionFind sets(n);
  for (uint32_t i = 0; i < n; ++i) {
    for (int k = 0; k < kNeighbours && row(i)[k] < n; ++k) {
      if (HoleDistance(holes[i], holes[row(i)[k]], metric) < longest) {
        sets.Unite(i, row(i)[k]);
      }
    }
  }
  std::vector<uint32_t> group_of(n, n);
  std::vector<std::vector<uint32_t>> groups;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t r = sets.Find(i);
    if (group_of[r] == n) {
      group_of[r] = static_cast<uint32_t>(groups.size());
      groups.emplace_back();
    }
    groups[group_of[r]].push_back(i);
  }
  return groups;
}

// Where the search starts on boards whose holes lie in groups: the
// groups in the order of a refined route through their centres, and each
// group's holes in greedy order from where the route enters it. The
// greedy route through all holes leaves groups half done and comes back
// to them, and the kicks do not mend that: from there, routes through
// Gaussian clusters of 1,000 to 10,000 holes came out 0.1 to 0.5 %
// longer on average, on one board 1.9 %. Empty when the holes form one
// group, or no groups at all.
std::vector<CDrillPoint> GroupedStart(CDrillPoint start,
                                      const std::vector<CDrillPoint>& holes,
                                      const DistanceMetric& metric,
                                      const RefineSettings& settings) {
  const std::vector<std::vector<uint32_t>> groups =
      CloseGroups(start, holes, metric);
  if (groups.size() < 2 || groups.size() > holes.size() / kLeastGroupMean) {
    return {};
  }
  std::vector<CDrillPoint> centres;
  for (const std::vector<uint32_t>& group : groups) {
    CDrillPoint sum;
    for (uint32_t hole : group) {
      sum.x += holes[hole].x;
      sum.y += holes[hole].y;
    }
    centres.push_back({sum.x / group.size(), sum.y / group.size()});
    if (!std::isfinite(centres.back().x) || !std::isfinite(centres.back().y)) {
      return {};
    }
  }
  // Each centre's groups, to find them again in the centres' route.
  std::map<std::pair<double, double>, std::vector<uint32_t>> groups_at;
  for (uint32_t g = static_cast<uint32_t>(groups.size()); g-- > 0;) {
    groups_at[{centres[g].x, centres[g].y}].push_back(g);
  }
  std::vector<CDrillPoint> tour = centres;
  CDrillPoint reference = start;
  OrderSlot(&tour, &reference, metric);
  RefineSettings own;
  own.effort = settings.effort;
  tour = RefineShort(start, tour, metric, own, 1);
  std::vector<CDrillPoint> route;
  route.reserve(holes.size());
  CDrillPoint at = start;
  for (const CDrillPoint& centre : tour) {
    std::vector<uint32_t>& at_centre = groups_at[{centre.x, centre.y}];
    if (at_centre.empty()) {
      return {};  // cannot happen: the refined route keeps every centre
    }
    std::vector<CDrillPoint> part;
    for (uint32_t hole : groups[at_centre.back()]) {
      part.push_back(holes[hole]);
    }
    at_centre.pop_back();
    OrderSlot(&part, &at, metric);
    route.insert(route.end(), part.begin(), part.end());
    at = route.back();
  }
  return route;
}

// Routes of fewer than kLeastAssemblyHoles holes cost little: they are
// searched from the greedy route and, on grouped boards, from the grouped
// start (from the grouped start alone, the corpus's small boards came out
// up to 1.9 % longer as often as shorter); from kLeastBredHoles on they
// are also bred from each start, and the shortest of these comes out.
// Bred alone (from both starts), routes of 200 and 500 holes came out up
// to 0.35 % shorter on average by kind and mode than from the kicks, but
// some of the corpus's small boards up to 1.6 % longer; the shortest of
// all four is never longer, and as much shorter on average. Longer routes
// start from the grouped start, within their time: bred up to
// kMostAssemblyHoles, as trials side by side above.
constexpr size_t kLeastBredHoles = 12;

std::vector<CDrillPoint> RefineBelowSegmented(
    CDrillPoint start, const std::vector<CDrillPoint>& holes,
    const DistanceMetric& metric, const RefineSettings& settings) {
  if (settings.classic) {
    return RefineShort(start, holes, metric, settings, 1);
  }
  const std::vector<CDrillPoint> grouped =
      GroupedStart(start, holes, metric, settings);
  const std::vector<CDrillPoint>& better = grouped.empty() ? holes : grouped;
  if (holes.size() > kMostAssemblyHoles) {
    return RefineShort(start, better, metric, settings, kTrials);
  }
  if (holes.size() >= kLeastAssemblyHoles) {
    return RefineByAssembly(start, better, metric, settings);
  }
  // The searches, each from its start: kicks from the greedy route and
  // the grouped start, then breeding from each.
  std::vector<std::function<std::vector<CDrillPoint>(const RefineSettings&)>>
      searches;
  for (const std::vector<CDrillPoint>* from : {&holes, &grouped}) {
    if (!from->empty()) {
      searches.emplace_back([&, from](const RefineSettings& own) {
        return RefineShort(start, *from, metric, own, 1);
      });
    }
  }
  for (const std::vector<CDrillPoint>* from : {&holes, &grouped}) {
    if (!from->empty() && holes.size() >= kLeastBredHoles) {
      searches.emplace_back([&, from](const RefineSettings& own) {
        return RefineByAssembly(start, *from, metric, own);
      });
    }
  }
  std::vector<CDrillPoint> refined = holes;
  RefineSettings own = settings;
  for (size_t k = 0; k < searches.size(); ++k) {
    if (settings.progress) {
      own.progress = [&settings, k, &searches](double share) {
        settings.progress((k + share) / searches.size());
      };
    }
    KeepIfShorter(start, metric, settings, searches[k](own), &refined);
  }
  return refined;
}

// The first local optimum of a long route, on the segmented cycle, whose
// long turns are cheap. Returns the holes in route order and, through
// `rows` unless it is null, the candidate rows renamed to follow them.
std::vector<CDrillPoint> FirstLongOptimum(CDrillPoint start,
                                          const std::vector<CDrillPoint>& holes,
                                          const DistanceMetric& metric,
                                          const RefineSettings& settings,
                                          std::vector<uint32_t>* rows) {
  CLocalSearch<CSegmentedRoute> first(
      start, holes, metric, CandidatesFor(start, holes, metric, settings), true,
      !settings.classic);
  // The deep chains' tentative turns cost too much on the segmented
  // cycle: the pieces that follow make them (a fifth sooner at a million
  // holes, for a route 0.07 % longer).
  first.SetDeepMoves(false);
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
  if (rows == nullptr) {
    return reordered;
  }
  const std::vector<uint32_t>& old_rows = first.neighbours();
  rows->assign(old_rows.size(), n);
  for (uint32_t row = 0; row <= n; ++row) {
    const uint32_t old_row = row == n ? n : order[row];
    for (uint32_t k = 0; k < kNeighbours; ++k) {
      (*rows)[static_cast<size_t>(row) * kNeighbours + k] =
          renamed[old_rows[static_cast<size_t>(old_row) * kNeighbours + k]];
    }
  }
  return reordered;
}

// The classic search kicks the whole long route on the array cycle, whose
// moves can be undone, with local repairs only; a kick on a long route
// costs more (its holes are far apart in memory), so it takes a fifth as
// many per hole.
std::vector<CDrillPoint> KickWholeRoute(CDrillPoint start,
                                        const std::vector<CDrillPoint>& holes,
                                        const DistanceMetric& metric,
                                        const RefineSettings& settings,
                                        std::vector<uint32_t> rows) {
  const uint32_t n = static_cast<uint32_t>(holes.size());
  CLocalSearch<CRoute> second(start, holes, metric, std::move(rows), false,
                              !settings.classic);
  const std::vector<double> costs = EndCosts(holes, metric, settings);
  second.SetEndCosts(costs.empty() ? nullptr : &costs);
  second.Kick(
      std::max<uint32_t>(KickCount(n, settings) / kLongRouteKickShare, 1),
      kKickSeed, settings.progress);
  return second.Holes();
}

// A long route is refined a piece of piece_holes at a time, each piece
// the stretch between two holes that stay where they are (the first piece
// starts where the route does, the last ends freely), as a short route of
// its own: its kicks then stay in memory that is near, every move may
// turn any stretch of it, and the pieces run side by side. A second pass
// with the cuts half a piece further mends what the first pass could not
// move across them. The pieces and their cuts depend on the route alone,
// so the result is the same on any number of processors.
// Each piece is one search where a short route is kTrials: a share of the
// effort keeps a million holes within half a minute.
constexpr unsigned kPieceEffortShare = 5;

struct RoutePiece {
  size_t begin;  // the piece's holes in the route: [begin, end)
  size_t end;
};

std::vector<RoutePiece> CutIntoPieces(size_t holes, size_t first_cut,
                                      size_t piece_holes) {
  std::vector<RoutePiece> pieces;
  size_t begin = 0;
  for (size_t cut = first_cut; cut < holes; cut += piece_holes) {
    if (cut > begin) {
      pieces.push_back({begin, cut});
    }
    begin = cut + 1;  // the cut hole itself stays where it is
  }
  if (begin < holes) {
    pieces.push_back({begin, holes});
  }
  return pieces;
}

void RefinePiece(CDrillPoint start, const DistanceMetric& metric,
                 const RefineSettings& settings, const RoutePiece& piece,
                 std::vector<CDrillPoint>* route) {
  const bool last = piece.end == route->size();
  const std::vector<CDrillPoint> cut_hole =
      last ? std::vector<CDrillPoint>()
           : std::vector<CDrillPoint>{(*route)[piece.end]};
  RefineSettings own = settings;
  own.progress = nullptr;
  own.next_holes = last ? settings.next_holes : &cut_hole;
  own.effort = std::max(1u, settings.effort / kPieceEffortShare);
  const CDrillPoint from = piece.begin == 0 ? start : (*route)[piece.begin - 1];
  std::vector<CDrillPoint> holes(route->begin() + piece.begin,
                                 route->begin() + piece.end);
  // The pieces already run side by side: each is one search.
  KeepIfShorter(from, metric, own, RefineShort(from, holes, metric, own, 1),
                &holes);
  std::copy(holes.begin(), holes.end(), route->begin() + piece.begin);
}

std::vector<CDrillPoint> RefineInPieces(CDrillPoint start,
                                        std::vector<CDrillPoint> route,
                                        const DistanceMetric& metric,
                                        const RefineSettings& settings) {
  const std::vector<RoutePiece> passes[2] = {
      CutIntoPieces(route.size(), settings.piece_holes, settings.piece_holes),
      CutIntoPieces(route.size(), settings.piece_holes / 2,
                    settings.piece_holes)};
  const size_t total = passes[0].size() + passes[1].size();
  size_t done = 0;
  std::mutex progress_mutex;
  for (const std::vector<RoutePiece>& pieces : passes) {
    // A pass's pieces share no hole, and each reads only the holes at its
    // two cuts, which no piece of the pass moves.
    ParallelFor(pieces.size(), [&](size_t k) {
      RefinePiece(start, metric, settings, pieces[k], &route);
      if (settings.progress) {
        const std::lock_guard<std::mutex> lock(progress_mutex);
        settings.progress(static_cast<double>(++done) / total);
      }
    });
  }
  return route;
}

std::vector<CDrillPoint> RefineLong(CDrillPoint start,
                                    const std::vector<CDrillPoint>& holes,
                                    const DistanceMetric& metric,
                                    const RefineSettings& settings) {
  if (settings.classic) {
    std::vector<uint32_t> rows;
    const std::vector<CDrillPoint> route =
        FirstLongOptimum(start, holes, metric, settings, &rows);
    return KickWholeRoute(start, route, metric, settings, std::move(rows));
  }
  return RefineInPieces(
      start, FirstLongOptimum(start, holes, metric, settings, nullptr), metric,
      settings);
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

namespace {

// The places of `holes`, each once, in the order they first come, and how
// many holes each holds. Places are told apart by their bits, so that 0
// and -0 (which print differently) stay apart.
struct Places {
  std::vector<CDrillPoint> distinct;
  std::vector<uint32_t> count;
};

Places PlacesOf(const std::vector<CDrillPoint>& holes) {
  struct Keyed {
    uint64_t x, y;
    uint32_t index;
  };
  std::vector<Keyed> keyed(holes.size());
  for (uint32_t i = 0; i < holes.size(); ++i) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, &holes[i].x, sizeof x);
    std::memcpy(&y, &holes[i].y, sizeof y);
    keyed[i] = {x, y, i};
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.index < b.index;
  });
  // The first hole of each place, and the holes it holds.
  std::vector<std::pair<uint32_t, uint32_t>> firsts;
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i > 0 && keyed[i].x == keyed[i - 1].x && keyed[i].y == keyed[i - 1].y) {
      ++firsts.back().second;
    } else {
      firsts.push_back({keyed[i].index, 1});
    }
  }
  std::sort(firsts.begin(), firsts.end());
  Places places;
  for (const auto& [first, count] : firsts) {
    places.distinct.push_back(holes[first]);
    places.count.push_back(count);
  }
  return places;
}

std::vector<CDrillPoint> RefineDistinct(CDrillPoint start,
                                        const std::vector<CDrillPoint>& holes,
                                        const DistanceMetric& metric,
                                        const RefineSettings& settings) {
  return holes.size() >= settings.long_route_holes
             ? RefineLong(start, holes, metric, settings)
             : RefineBelowSegmented(start, holes, metric, settings);
}

// Holes at one place follow each other in a short route, the moves between
// them nil: the search sees each place once, so that a board of repeats
// costs what its places cost, and each place's holes are drilled together.
std::vector<CDrillPoint> RefineByPlace(CDrillPoint start,
                                       const std::vector<CDrillPoint>& holes,
                                       const DistanceMetric& metric,
                                       const RefineSettings& settings) {
  const Places places = PlacesOf(holes);
  if (places.distinct.size() == holes.size()) {
    return RefineDistinct(start, holes, metric, settings);
  }
  std::vector<CDrillPoint> route =
      places.distinct.size() < 2
          ? places.distinct
          : RefineDistinct(start, places.distinct, metric, settings);
  // The refined route holds each place once, in a new order: each place
  // takes back its holes.
  std::vector<uint32_t> count_at(route.size());
  {
    std::vector<uint32_t> order(places.distinct.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
      order[i] = i;
    }
    const auto bits_less = [](CDrillPoint a, CDrillPoint b) {
      uint64_t ax = 0, ay = 0, bx = 0, by = 0;
      std::memcpy(&ax, &a.x, sizeof ax);
      std::memcpy(&ay, &a.y, sizeof ay);
      std::memcpy(&bx, &b.x, sizeof bx);
      std::memcpy(&by, &b.y, sizeof by);
      return ax != bx ? ax < bx : ay < by;
    };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return bits_less(places.distinct[a], places.distinct[b]);
    });
    for (size_t i = 0; i < route.size(); ++i) {
      const auto found = std::lower_bound(
          order.begin(), order.end(), route[i], [&](uint32_t a, CDrillPoint p) {
            return bits_less(places.distinct[a], p);
          });
      count_at[i] = places.count[*found];
    }
  }
  std::vector<CDrillPoint> expanded;
  expanded.reserve(holes.size());
  for (size_t i = 0; i < route.size(); ++i) {
    expanded.insert(expanded.end(), count_at[i], route[i]);
  }
  return expanded;
}

}  // namespace

void RefineRoute(CDrillPoint start, const DistanceMetric& metric,
                 std::vector<CDrillPoint>* holes,
                 const RefineSettings& settings) {
  if (metric.mode == DIST_NONE || holes->size() < 2) {
    return;
  }
  std::vector<CDrillPoint> refined =
      RefineByPlace(start, *holes, metric, settings);
  KeepIfShorter(start, metric, settings, std::move(refined), holes);
}
