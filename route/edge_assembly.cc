#include "route/edge_assembly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "base/parallel_for.h"
#include "route/route_links.h"

namespace {

constexpr uint32_t kNoNode = 0xffffffffu;
// A child must gain more than this share of its parent's length, so that
// rounding never passes for a gain.
constexpr double kRelativeGain = 1e-12;

struct Edge {
  uint32_t a;
  uint32_t b;
};

// The cycle's edges of the first route, which the child drops, and of the
// second, which it takes, and what the swap changes in length.
struct AlternatingCycle {
  std::vector<Edge> dropped;
  std::vector<Edge> taken;
  double change = 0.0;
};

// Each node's edges in one route but not in the other: none, one or two.
class CUnshared {
 public:
  CUnshared(const CLinks& own, const CLinks& other, uint32_t size)
      : ends_(size, {kNoNode, kNoNode}), counts_(size, 0) {
    for (uint32_t node = 0; node < size; ++node) {
      for (int side = 0; side < 2; ++side) {
        const uint32_t to = own.Of(node, side);
        if (!other.Linked(node, to)) {
          ends_[node][counts_[node]++] = to;
        }
      }
    }
  }
  uint8_t Count(uint32_t node) const { return counts_[node]; }
  uint32_t End(uint32_t node, uint32_t which) const {
    return ends_[node][which];
  }
  void Remove(uint32_t a, uint32_t b) {
    RemoveEnd(a, b);
    RemoveEnd(b, a);
  }

 private:
  void RemoveEnd(uint32_t node, uint32_t to) {
    std::array<uint32_t, 2>& ends = ends_[node];
    if (ends[0] == to) {
      ends[0] = ends[1];
    }
    ends[1] = kNoNode;
    --counts_[node];
  }

  std::vector<std::array<uint32_t, 2>> ends_;
  std::vector<uint8_t> counts_;
};

// The edges the two routes do not share, split into cycles that take one
// route's edge and the other's in turn: walks from node to node along
// unused edges of the routes in turn, and cuts a cycle off the walk
// whenever it comes back to a node it left along the other route's edge.
// Each node has as many unshared edges in one route as in the other, so a
// walk never stops short.
std::vector<AlternatingCycle> AlternatingCycles(const CRouteGeometry& geometry,
                                                const CLinks& first,
                                                const CLinks& second,
                                                std::mt19937* random) {
  const uint32_t size = geometry.size();
  CUnshared unshared[2] = {CUnshared(first, second, size),
                           CUnshared(second, first, size)};
  // Where the walk left each node along each route's edge, if it did.
  std::vector<int64_t> left[2] = {std::vector<int64_t>(size, -1),
                                  std::vector<int64_t>(size, -1)};
  std::vector<uint32_t> walk;
  std::vector<int> routes;
  std::vector<AlternatingCycle> cycles;
  for (uint32_t origin = 0; origin < size; ++origin) {
    while (unshared[0].Count(origin) > 0) {
      uint32_t node = origin;
      int route = 0;
      walk.clear();
      routes.clear();
      for (;;) {
        const uint8_t count = unshared[route].Count(node);
        const uint32_t to = unshared[route].End(
            node, count == 2 ? static_cast<uint32_t>((*random)() % 2) : 0);
        unshared[route].Remove(node, to);
        left[route][node] = static_cast<int64_t>(walk.size());
        walk.push_back(node);
        routes.push_back(route);
        node = to;
        route = 1 - route;
        const int64_t closed = left[route][node];
        if (closed < 0) {
          continue;
        }
        AlternatingCycle cycle;
        for (size_t i = static_cast<size_t>(closed); i < walk.size(); ++i) {
          const Edge edge = {walk[i], i + 1 < walk.size() ? walk[i + 1] : node};
          const double length = geometry.Distance(edge.a, edge.b);
          if (routes[i] == 0) {
            cycle.dropped.push_back(edge);
            cycle.change -= length;
          } else {
            cycle.taken.push_back(edge);
            cycle.change += length;
          }
          left[routes[i]][walk[i]] = -1;
        }
        walk.resize(static_cast<size_t>(closed));
        routes.resize(static_cast<size_t>(closed));
        cycles.push_back(std::move(cycle));
        if (walk.empty()) {
          break;
        }
      }
    }
  }
  return cycles;
}

// The cheapest exchange of an edge of one subtour (u, u_next) and an edge
// of another (v, v_next) for two edges that join them.
struct Join {
  double change = std::numeric_limits<double>::infinity();
  uint32_t u = 0;
  uint32_t u_next = 0;
  uint32_t v = 0;
  uint32_t v_next = 0;
  bool crossed = false;  // joins u with v_next and u_next with v
};

class CSubtourJoiner {
 public:
  CSubtourJoiner(const CRouteGeometry& geometry,
                 const std::vector<uint32_t>& rows, uint32_t row_size,
                 CLinks* links)
      : geometry_(geometry),
        rows_(rows),
        row_size_(row_size),
        links_(*links),
        subtour_(geometry.size(), kNoNode) {
    FindSubtours();
  }

  // Joins the smallest subtour to another until one cycle is left;
  // returns what the joins add to the length, or infinity when no join
  // is found.
  double JoinAll() {
    double added = 0.0;
    for (size_t left = members_.size(); left > 1; --left) {
      size_t smallest = members_.size();
      for (size_t s = 0; s < members_.size(); ++s) {
        if (!members_[s].empty() &&
            (smallest == members_.size() ||
             members_[s].size() < members_[smallest].size())) {
          smallest = s;
        }
      }
      const Join join = CheapestJoin(static_cast<uint32_t>(smallest));
      if (std::isinf(join.change)) {
        return join.change;
      }
      Apply(join);
      added += join.change;
      const uint32_t into = subtour_[join.v];
      for (uint32_t node : members_[smallest]) {
        subtour_[node] = into;
      }
      members_[into].insert(members_[into].end(), members_[smallest].begin(),
                            members_[smallest].end());
      members_[smallest].clear();
    }
    return added;
  }

 private:
  void FindSubtours() {
    for (uint32_t first = 0; first < geometry_.size(); ++first) {
      if (subtour_[first] != kNoNode) {
        continue;
      }
      const uint32_t id = static_cast<uint32_t>(members_.size());
      members_.emplace_back();
      uint32_t previous = links_.Of(first, 1);
      uint32_t node = first;
      do {
        subtour_[node] = id;
        members_[id].push_back(node);
        const uint32_t next = links_.After(node, previous);
        previous = node;
        node = next;
      } while (node != first);
    }
  }

  void Consider(uint32_t u, uint32_t v, Join* best) const {
    for (int s = 0; s < 2; ++s) {
      const uint32_t u_next = links_.Of(u, s);
      if (geometry_.IsFixedEdge(u, u_next)) {
        continue;
      }
      for (int r = 0; r < 2; ++r) {
        const uint32_t v_next = links_.Of(v, r);
        if (geometry_.IsFixedEdge(v, v_next)) {
          continue;
        }
        const double dropped =
            geometry_.Distance(u, u_next) + geometry_.Distance(v, v_next);
        const double straight = geometry_.Distance(u, v) +
                                geometry_.Distance(u_next, v_next) - dropped;
        const double crossed = geometry_.Distance(u, v_next) +
                               geometry_.Distance(u_next, v) - dropped;
        if (straight < best->change) {
          *best = {straight, u, u_next, v, v_next, false};
        }
        if (crossed < best->change) {
          *best = {crossed, u, u_next, v, v_next, true};
        }
      }
    }
  }

  // Looks among the candidates of the subtour's holes first; when none
  // lies outside it, at every other node.
  Join CheapestJoin(uint32_t subtour) const {
    Join best;
    const uint32_t holes = geometry_.start_node();
    for (uint32_t u : members_[subtour]) {
      if (u > holes) {
        continue;  // the end has no candidate row
      }
      const uint32_t* row = rows_.data() + static_cast<size_t>(u) * row_size_;
      for (uint32_t k = 0; k < row_size_ && row[k] < holes; ++k) {
        if (subtour_[row[k]] != subtour) {
          Consider(u, row[k], &best);
        }
      }
    }
    if (std::isinf(best.change)) {
      for (uint32_t u : members_[subtour]) {
        for (uint32_t v = 0; v < geometry_.size(); ++v) {
          if (subtour_[v] != subtour) {
            Consider(u, v, &best);
          }
        }
      }
    }
    return best;
  }

  void Apply(const Join& join) {
    const uint32_t to_u = join.crossed ? join.v_next : join.v;
    const uint32_t to_u_next = join.crossed ? join.v : join.v_next;
    links_.Relink(join.u, join.u_next, to_u);
    links_.Relink(join.u_next, join.u, to_u_next);
    links_.Relink(to_u, to_u == join.v ? join.v_next : join.v, join.u);
    links_.Relink(to_u_next, to_u_next == join.v ? join.v_next : join.v,
                  join.u_next);
  }

  const CRouteGeometry& geometry_;
  const std::vector<uint32_t>& rows_;
  uint32_t row_size_;
  CLinks& links_;
  std::vector<uint32_t> subtour_;
  std::vector<std::vector<uint32_t>> members_;
};

// Swaps the cycle's edges into `links` and joins the subtours that cuts
// off; returns the change in length.
double ApplyCycle(const CRouteGeometry& geometry,
                  const std::vector<uint32_t>& rows, uint32_t row_size,
                  const AlternatingCycle& cycle, CLinks* links) {
  for (const Edge& e : cycle.dropped) {
    links->Relink(e.a, e.b, kNoNode);
    links->Relink(e.b, e.a, kNoNode);
  }
  for (const Edge& e : cycle.taken) {
    links->Relink(e.a, kNoNode, e.b);
    links->Relink(e.b, kNoNode, e.a);
  }
  CSubtourJoiner joiner(geometry, rows, row_size, links);
  return cycle.change + joiner.JoinAll();
}

// A shuffle of 0 to count - 1 from the generator's raw numbers, so that
// it is the same with every standard library.
std::vector<uint32_t> Shuffled(uint32_t count, std::mt19937* random) {
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) {
    order[i] = i;
  }
  for (uint32_t i = count; i > 1; --i) {
    std::swap(order[i - 1], order[(*random)() % i]);
  }
  return order;
}

}  // namespace

std::vector<uint32_t> BestChild(const CRouteGeometry& geometry,
                                const std::vector<uint32_t>& rows,
                                uint32_t row_size,
                                const std::vector<uint32_t>& first,
                                const std::vector<uint32_t>& second,
                                uint32_t seed) {
  std::mt19937 random(seed);
  const CLinks parent(geometry, first);
  const std::vector<AlternatingCycle> cycles =
      AlternatingCycles(geometry, parent, CLinks(geometry, second), &random);
  const double length = OrderCost(geometry, first);
  double best_change = -kRelativeGain * length;
  const AlternatingCycle* best = nullptr;
  for (const AlternatingCycle& cycle : cycles) {
    // A cycle that does not shorten the route on its own is passed over:
    // its joins would have to shorten it, which they seldom do, and each
    // child costs the whole route to build (a third of the time, for
    // routes within 0.02 % of those from every cycle on average).
    if (cycle.change >= 0) {
      continue;
    }
    CLinks child = parent;
    const double change = ApplyCycle(geometry, rows, row_size, cycle, &child);
    if (change < best_change) {
      best_change = change;
      best = &cycle;
    }
  }
  if (best == nullptr) {
    return first;
  }
  CLinks child = parent;
  ApplyCycle(geometry, rows, row_size, *best, &child);
  std::vector<uint32_t> order = child.HoleOrder(geometry);
  // The change was summed edge by edge: the route's own sum decides.
  return OrderCost(geometry, order) < length ? order : first;
}

std::vector<uint32_t> AssembleRoutes(
    const CRouteGeometry& geometry, const std::vector<uint32_t>& rows,
    uint32_t row_size, std::vector<std::vector<uint32_t>> population,
    const AssemblySettings& settings) {
  const uint32_t members = static_cast<uint32_t>(population.size());
  if (members == 0) {
    return {};
  }
  std::vector<double> lengths(members);
  for (uint32_t m = 0; m < members; ++m) {
    lengths[m] = OrderCost(geometry, population[m]);
  }
  std::mt19937 random(settings.seed);
  uint32_t idle = 0;
  for (uint32_t generation = 0;
       members > 1 && generation < settings.most_generations &&
       idle < settings.idle_generations;
       ++generation) {
    if (settings.progress) {
      settings.progress(static_cast<double>(generation) /
                        settings.most_generations);
    }
    // Every member is a first parent once; each child is bred from the
    // generation before, so the members' order of work does not matter.
    const std::vector<uint32_t> order = Shuffled(members, &random);
    const uint32_t base = static_cast<uint32_t>(random());
    std::vector<std::vector<uint32_t>> next(members);
    ParallelFor(members, [&](size_t i) {
      const uint32_t first = order[i];
      const uint32_t second = order[(i + 1) % members];
      next[first] =
          BestChild(geometry, rows, row_size, population[first],
                    population[second], base + static_cast<uint32_t>(i));
    });
    bool shortened = false;
    for (uint32_t m = 0; m < members; ++m) {
      const double length = OrderCost(geometry, next[m]);
      shortened = shortened || length < lengths[m];
      lengths[m] = length;
    }
    population.swap(next);
    idle = shortened ? 0 : idle + 1;
  }
  const size_t shortest = static_cast<size_t>(
      std::min_element(lengths.begin(), lengths.end()) - lengths.begin());
  return population[shortest];
}
