#include "route/refine_strategies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <type_traits>
#include <utility>

#include "base/parallel_for.h"
#include "route/disjoint_sets.h"
#include "route/edge_assembly.h"
#include "route/local_search.h"
#include "route/near_neighbours.h"
#include "route/order_holes.h"
#include "route/partition_crossover.h"
#include "route/refine_tuning.h"
#include "route/route_cycle.h"
#include "route/segmented_route.h"

uint32_t KickCount(size_t holes, unsigned effort, SearchStyle style) {
  if (style == SEARCH_CLASSIC) {
    return static_cast<uint32_t>(holes / kHolesPerKick);
  }
  // Small routes get a few hundred at least: they cost next to nothing.
  const uint64_t kicks =
      static_cast<uint64_t>(std::max<size_t>(holes, kFewestKicksPerEffort)) *
      effort;
  return static_cast<uint32_t>(std::min<uint64_t>(kicks, 0xffffffffu));
}

std::vector<uint32_t> CandidatesFor(CDrillPoint start,
                                    const std::vector<CDrillPoint>& holes,
                                    const DistanceMetric& metric,
                                    SearchStyle style) {
  if (style == SEARCH_CLASSIC) {
    return NearNeighbours(start, holes, kNeighbours,
                          DistanceMetric{DIST_2D, 1.0, 1.0},
                          ROWS_AS_EARLIER_VERSIONS);
  }
  return NearNeighbours(start, holes, kNeighbours, metric);
}

// With the next tool in view, what ending at each hole costs.
std::vector<double> EndCosts(const std::vector<CDrillPoint>& holes,
                             const DistanceMetric& metric,
                             const RefineSettings& settings) {
  if (settings.next_holes == nullptr || settings.next_holes->empty()) {
    return {};
  }
  return NearestDistances(holes, *settings.next_holes, metric);
}

namespace {

// The route's length, and the next tool's first move when it is in view.
double RouteCost(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                 const DistanceMetric& metric, const RefineSettings& settings) {
  const std::vector<double> last =
      holes.empty() ? std::vector<double>()
                    : EndCosts({holes.back()}, metric, settings);
  return RouteLength(start, holes, metric) + (last.empty() ? 0.0 : last[0]);
}

}  // namespace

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

namespace {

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

}  // namespace

std::vector<CDrillPoint> RefineShort(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     const DistanceMetric& metric,
                                     const RefineSettings& settings,
                                     uint32_t trials, SearchStyle style) {
  const std::vector<uint32_t> rows = CandidatesFor(start, holes, metric, style);
  const std::vector<double> end_costs = EndCosts(holes, metric, settings);
  CLocalSearch<CRoute> search(start, holes, metric, rows, START_EVERY_HOLE,
                              style);
  search.SetEndCosts(end_costs.empty() ? nullptr : &end_costs);
  search.Run();
  if (trials == 1) {
    search.Kick(KickCount(holes.size(), settings.effort, style), kKickSeed,
                settings.progress);
    return search.Holes();
  }
  const uint32_t kicks = std::max<uint32_t>(
      KickCount(holes.size(), settings.effort, style) / (trials * kRounds), 1);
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

namespace {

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
      CandidatesFor(start, holes, metric, SEARCH_DEEP);
  const std::vector<double> end_costs = EndCosts(holes, metric, settings);
  CLocalSearch<CRoute> search(start, holes, metric, rows, START_EVERY_HOLE,
                              SEARCH_DEEP);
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
  tour = RefineShort(start, tour, metric, own, 1, SEARCH_DEEP);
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

}  // namespace

std::vector<CDrillPoint> RefineBelowSegmented(
    CDrillPoint start, const std::vector<CDrillPoint>& holes,
    const DistanceMetric& metric, const RefineSettings& settings) {
  const std::vector<CDrillPoint> grouped =
      GroupedStart(start, holes, metric, settings);
  const std::vector<CDrillPoint>& better = grouped.empty() ? holes : grouped;
  if (holes.size() > kMostAssemblyHoles) {
    return RefineShort(start, better, metric, settings, kTrials, SEARCH_DEEP);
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
        return RefineShort(start, *from, metric, own, 1, SEARCH_DEEP);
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
                                          SearchStyle style,
                                          std::vector<uint32_t>* rows) {
  CLocalSearch<CSegmentedRoute> first(
      start, holes, metric, CandidatesFor(start, holes, metric, style),
      START_EVERY_HOLE, style);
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

namespace {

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
  KeepIfShorter(from, metric, own,
                RefineShort(from, holes, metric, own, 1, SEARCH_DEEP), &holes);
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

}  // namespace

std::vector<CDrillPoint> RefineLong(CDrillPoint start,
                                    const std::vector<CDrillPoint>& holes,
                                    const DistanceMetric& metric,
                                    const RefineSettings& settings) {
  return RefineInPieces(
      start, FirstLongOptimum(start, holes, metric, SEARCH_DEEP, nullptr),
      metric, settings);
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

}  // namespace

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
                                       const RefineSettings& settings,
                                       const DistinctRefine& refine) {
  const Places places = PlacesOf(holes);
  if (places.distinct.size() == holes.size()) {
    return refine(start, holes, metric, settings);
  }
  std::vector<CDrillPoint> route =
      places.distinct.size() < 2
          ? places.distinct
          : refine(start, places.distinct, metric, settings);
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
