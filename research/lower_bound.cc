#include "research/lower_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "route/disjoint_sets.h"
#include "route/near_neighbours.h"
#include "route/refine_route.h"

namespace {

// Candidate edges per node for the steps: the rows refining searches with.
constexpr uint32_t kRowSize = 10;
// The steps: at most this many (about ten minutes for 10,000 holes), the
// first of full length, ending when the length has halved twenty times.
constexpr int kMostSteps = 100000;
constexpr double kFirstScale = 2.0;
constexpr double kLeastScale = kFirstScale / (1 << 20);
// Steps without a better tree before the length halves: three per node,
// between these.
constexpr int kLeastPatience = 100;
constexpr int kMostPatience = 3000;
// The steps aim at most this far above the best tree: a route in a poor
// order (the holes as a file lists them) lies far above the bound, and
// steps aimed at it would be far too long.
constexpr double kMostAboveTree = 1.1;
// The steps end early after this many halvings in a row that raised the
// best tree by less than this share.
constexpr int kMostBarrenHalvings = 8;
constexpr double kStallShare = 1e-9;
// The periods' steps over the candidate edges at most, all checks
// together, and their checks on all edges at most.
constexpr int kMostPeriodSteps = 300000;
constexpr int kMostPeriodChecks = 8;
// Steps between two checks on all pairs.
constexpr int kStepsPerCheck = 5000;

// A candidate edge and its length.
struct Edge {
  uint32_t a;
  uint32_t b;
  double length;
};

struct OneTree {
  double cost = 0.0;         // with the penalties, less twice their sum
  std::vector<int> degrees;  // holes 0..n-1, the start n
  // The spanning tree's edges, without the free end's.
  std::vector<std::pair<uint32_t, uint32_t>> edges;
};

// The free end joins the start (always) and the hole whose penalty is the
// least: its way to every hole costs nothing.
void CloseWithFreeEnd(const std::vector<double>& penalty, OneTree* tree) {
  const size_t count = penalty.size();
  size_t cheapest = 0;
  for (size_t j = 1; j + 1 < count; ++j) {
    if (penalty[j] < penalty[cheapest]) {
      cheapest = j;
    }
  }
  tree->cost += penalty[count - 1];
  ++tree->degrees[count - 1];
  if (count > 1) {
    tree->cost += penalty[cheapest];
    ++tree->degrees[cheapest];
  }
  for (double p : penalty) {
    tree->cost -= 2 * p;
  }
}

// Prim's tree over all pairs of the holes and the start under raised
// costs: quadratic, and a lower bound whatever the penalties.
OneTree CompleteOneTree(const std::vector<CDrillPoint>& points,
                        const DistanceMetric& metric,
                        const std::vector<double>& penalty) {
  const size_t count = points.size();  // holes and the start, last
  OneTree tree;
  tree.degrees.assign(count, 0);
  std::vector<double> key(count, std::numeric_limits<double>::infinity());
  std::vector<uint32_t> parent(count, 0);
  std::vector<bool> in_tree(count, false);
  size_t current = count - 1;  // grow from the start
  in_tree[current] = true;
  for (size_t added = 1; added < count; ++added) {
    size_t best = count;
    double best_key = std::numeric_limits<double>::infinity();
    const CDrillPoint from = points[current];
    const double from_penalty = penalty[current];
    for (size_t j = 0; j < count; ++j) {
      if (in_tree[j]) {
        continue;
      }
      const double cost =
          HoleDistance(from, points[j], metric) + from_penalty + penalty[j];
      if (cost < key[j]) {
        key[j] = cost;
        parent[j] = static_cast<uint32_t>(current);
      }
      if (key[j] < best_key) {
        best_key = key[j];
        best = j;
      }
    }
    in_tree[best] = true;
    tree.cost += best_key;
    ++tree.degrees[best];
    ++tree.degrees[parent[best]];
    tree.edges.emplace_back(static_cast<uint32_t>(best), parent[best]);
    current = best;
  }
  CloseWithFreeEnd(penalty, &tree);
  return tree;
}

// The edges the steps build their trees from: each node's candidate row
// and every edge a check's tree on all pairs used, so that the cheap tree
// comes ever nearer to the true one.
class CCandidateEdges {
 public:
  CCandidateEdges(const std::vector<CDrillPoint>& points,
                  const DistanceMetric& metric)
      : points_(points), metric_(metric) {}

  void AddRows(const std::vector<uint32_t>& rows, uint32_t row_size) {
    const uint32_t holes = static_cast<uint32_t>(points_.size() - 1);
    for (uint32_t node = 0; node <= holes; ++node) {
      for (uint32_t k = 0; k < row_size; ++k) {
        const uint32_t other = rows[static_cast<size_t>(node) * row_size + k];
        if (other < holes && other != node) {
          keys_.push_back(Key(node, other));
        }
      }
    }
    Rebuild();
  }

  // Returns how many of the tree's edges were new.
  size_t AddTree(const OneTree& tree) {
    const size_t before = edges_.size();
    for (const auto& [a, b] : tree.edges) {
      keys_.push_back(Key(a, b));
    }
    Rebuild();
    return edges_.size() - before;
  }

  // Kruskal's tree over the candidate edges: a spanning tree as long as
  // the first check's edges are in.
  OneTree Tree(const std::vector<double>& penalty) {
    // Sorted as (cost, edge) pairs side by side in memory, ties to the
    // lower edge: the sort is most of a step's time.
    for (auto& [cost, e] : order_) {
      cost = edges_[e].length + penalty[edges_[e].a] + penalty[edges_[e].b];
    }
    std::sort(order_.begin(), order_.end());
    const size_t count = points_.size();
    CUnionFind sets(static_cast<uint32_t>(count));
    OneTree tree;
    tree.degrees.assign(count, 0);
    size_t joined = 0;
    for (const auto& [cost, e] : order_) {
      if (!sets.Unite(edges_[e].a, edges_[e].b)) {
        continue;
      }
      tree.cost += cost;
      ++tree.degrees[edges_[e].a];
      ++tree.degrees[edges_[e].b];
      if (++joined + 1 == count) {
        break;
      }
    }
    CloseWithFreeEnd(penalty, &tree);
    return tree;
  }

 private:
  static uint64_t Key(uint32_t a, uint32_t b) {
    return a < b ? static_cast<uint64_t>(a) << 32 | b
                 : static_cast<uint64_t>(b) << 32 | a;
  }

  void Rebuild() {
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    edges_.clear();
    for (uint64_t key : keys_) {
      const uint32_t a = static_cast<uint32_t>(key >> 32);
      const uint32_t b = static_cast<uint32_t>(key);
      edges_.push_back({a, b, HoleDistance(points_[a], points_[b], metric_)});
    }
    order_.resize(edges_.size());
    for (uint32_t e = 0; e < order_.size(); ++e) {
      order_[e] = {0.0, e};
    }
  }

  const std::vector<CDrillPoint>& points_;
  const DistanceMetric& metric_;
  std::vector<uint64_t> keys_;
  std::vector<Edge> edges_;
  // The edges by cost under the last tree's penalties.
  std::vector<std::pair<double, uint32_t>> order_;
};

// Subgradient steps on the candidate edges, Polyak's: a step moves each
// node's penalty by its degree's excess over 2 times
// scale * (target - tree) / (sum of the excesses squared), where the
// target is a route's length `upper` (or kMostAboveTree times the best
// tree, if less); `scale` halves, and the steps go on from the best tree's
// penalties, whenever three steps per node in a row (kLeastPatience to
// kMostPatience) found no better tree. On clustered boards and pad fields
// a schedule set by the step count alone stops short: with Helsgaun's
// periods the bound lay up to 2.7 % under the linear programme's optimum,
// which these steps reach on boards of up to 1,000 holes (to the figures
// an LP solver gives for the same relaxation). Every kStepsPerCheck steps
// a tree on all pairs checks the best penalties (only its value is a
// bound) and brings in the edges that the candidates missed. Returns the
// best of `bound` and the checks.
double Ascend(const std::vector<CDrillPoint>& points,
              const DistanceMetric& metric, double upper, double bound,
              CCandidateEdges* edges) {
  const size_t count = points.size();
  std::vector<double> penalty(count, 0.0);
  std::vector<double> best_penalty = penalty;
  double best_tree = edges->Tree(penalty).cost;
  double scale = kFirstScale;
  const int patience = static_cast<int>(
      std::clamp<size_t>(3 * count, kLeastPatience, kMostPatience));
  int idle = 0;
  double at_halving = best_tree;
  int barren = 0;
  for (int step = 1; step <= kMostSteps && scale > kLeastScale; ++step) {
    if (step % kStepsPerCheck == 0) {
      const OneTree check = CompleteOneTree(points, metric, best_penalty);
      bound = std::max(bound, check.cost);
      if (edges->AddTree(check) > 0) {
        // More candidates: the trees at the same penalties may be lighter.
        best_tree = edges->Tree(best_penalty).cost;
      }
    }
    const OneTree tree = edges->Tree(penalty);
    if (tree.cost > best_tree) {
      best_tree = tree.cost;
      best_penalty = penalty;
      idle = 0;
    } else if (++idle >= patience) {
      // A few halvings in a row that found nothing better: the steps have
      // converged, or the first tree was already the best there is.
      const bool raised =
          best_tree > at_halving + kStallShare * std::fabs(at_halving);
      barren = raised ? 0 : barren + 1;
      if (barren == kMostBarrenHalvings) {
        break;
      }
      at_halving = best_tree;
      scale /= 2;
      idle = 0;
      penalty = best_penalty;
      continue;
    }
    double squares = 0.0;
    for (int degree : tree.degrees) {
      squares += static_cast<double>((degree - 2) * (degree - 2));
    }
    if (squares == 0.0) {
      break;  // the tree is a route: no penalty can raise the bound
    }
    const double target = std::min(upper, kMostAboveTree * best_tree);
    const double length = scale * std::max(target - tree.cost, 0.0) / squares;
    for (size_t i = 0; i < count; ++i) {
      penalty[i] += length * (tree.degrees[i] - 2);
    }
  }
  const OneTree check = CompleteOneTree(points, metric, best_penalty);
  return std::max(bound, check.cost);
}

// Subgradient steps on the candidate edges from `penalty`, which they
// leave at the best tree's: the bound's other estimate, which on boards
// of 10,000 holes sometimes lies above what Ascend's steps reach within
// kMostSteps. The schedule is Helsgaun's: a step moves each
// node's penalty by `step` times its degree's excess over 2 (seven tenths
// of it, and three of the previous step's), in periods that halve with
// the step; in the first, the step doubles while the bound rises. `steps_left`
// counts down every step taken.
void AscendInPeriods(CCandidateEdges* edges, double step,
                     bool first_period_grows, std::vector<double>* penalty,
                     int* steps_left) {
  const size_t count = penalty->size();
  OneTree tree = edges->Tree(*penalty);
  double best = tree.cost;
  std::vector<double> best_penalty = *penalty;
  std::vector<int> last(count);
  for (size_t i = 0; i < count; ++i) {
    last[i] = tree.degrees[i] - 2;
  }
  const double smallest_step = step * 1e-5;
  bool growing = first_period_grows;
  for (int period = std::max<int>(static_cast<int>(count / 2), 100);
       period > 0 && step > smallest_step && *steps_left > 0;
       period /= 2, step /= 2) {
    for (int p = 1; p <= period && *steps_left > 0; ++p, --*steps_left) {
      if (std::all_of(tree.degrees.begin(), tree.degrees.end(),
                      [](int degree) { return degree == 2; })) {
        *penalty = best_penalty;
        return;  // the tree is a route: no penalty can raise the bound
      }
      for (size_t i = 0; i < count; ++i) {
        const int excess = tree.degrees[i] - 2;
        (*penalty)[i] += step * (0.7 * excess + 0.3 * last[i]);
        last[i] = excess;
      }
      tree = edges->Tree(*penalty);
      if (tree.cost > best) {
        best = tree.cost;
        best_penalty = *penalty;
        if (growing) {
          step *= 2;
        }
        if (p == period) {
          period *= 2;
        }
      } else if (growing && p > period / 2) {
        growing = false;
        p = 0;
        step *= 0.75;
      }
    }
  }
  *penalty = best_penalty;
}

// The bound from AscendInPeriods, checked on all pairs now and then;
// `first` is the check at no penalties, whose edges `edges` holds.
double BoundInPeriods(const std::vector<CDrillPoint>& points,
                      const DistanceMetric& metric, const OneTree& first,
                      CCandidateEdges* edges) {
  std::vector<double> penalty(points.size(), 0.0);
  OneTree check;
  double best = first.cost;
  // The first step is a hundredth of the mean tree edge; later checks go
  // on from the penalties found, with a tenth of that.
  const double first_step = 0.01 * std::max(best, 0.0) / points.size();
  int steps_left = kMostPeriodSteps;
  for (int round = 0; round < kMostPeriodChecks && first_step > 0; ++round) {
    AscendInPeriods(edges, round == 0 ? first_step : 0.1 * first_step,
                    round == 0, &penalty, &steps_left);
    check = CompleteOneTree(points, metric, penalty);
    best = std::max(best, check.cost);
    // No new edge: the candidates' tree was the true one at these
    // penalties, so more steps would only go on where the last stopped.
    if (edges->AddTree(check) == 0 || steps_left == 0) {
      break;
    }
  }
  return best;
}

}  // namespace

double HeldKarpBound(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                     const DistanceMetric& metric) {
  if (holes.empty()) {
    return 0.0;
  }
  std::vector<CDrillPoint> points = holes;
  points.push_back(start);
  // The route in the holes' order, above every tree: the steps' target.
  const double upper = RouteLength(start, holes, metric);
  CCandidateEdges edges(points, metric);
  edges.AddRows(NearNeighbours(start, holes, kRowSize, metric), kRowSize);
  const OneTree first =
      CompleteOneTree(points, metric, std::vector<double>(points.size(), 0.0));
  edges.AddTree(first);
  // Each estimate on its own candidates: the better one counts.
  CCandidateEdges period_edges = edges;
  const double periods = BoundInPeriods(points, metric, first, &period_edges);
  return Ascend(points, metric, upper, std::max(first.cost, periods), &edges);
}
