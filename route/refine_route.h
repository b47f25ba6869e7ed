// Shortens one slot's route after the greedy ordering: the local search
// (local_search.h) run by the strategies of refine_strategies.h, its
// tuning in refine_tuning.h. Knows nothing about tool tables or files.
#ifndef QUENLITH_ROUTE_REFINE_ROUTE_H_
#define QUENLITH_ROUTE_REFINE_ROUTE_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"

// The length of the open route that starts at `start` and visits `holes` in
// their order, under `metric`.
double RouteLength(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                   const DistanceMetric& metric);

// The effort --refine spends without a number: one to two seconds for
// 10,000 holes on eight processors (about eight on one); more buys little
// on most boards.
constexpr unsigned kDefaultRefineEffort = 5;
constexpr unsigned kMaxRefineEffort = 1000;

// Routes this long are refined in pieces of kPieceHoles, side by side:
// below it, one search over the whole route does better.
constexpr size_t kLongRouteHoles = 50000;
constexpr size_t kPieceHoles = 10000;

struct RefineSettings {
  // Scales the search: the kicks per hole (all trials together) that shake
  // the route out of its local optimum; a long route's pieces, one search
  // each, make a fifth as many; routes of up to 5,000 holes, which are
  // bred, get twenty members of their population per unit (fewer above
  // 3,000 holes, 1,000 at most). The same effort gives the same route on
  // every machine.
  unsigned effort = kDefaultRefineEffort;
  // The next tool's holes, when its route starts where this one ends: the
  // route then ends where the next one's first move is short.
  const std::vector<CDrillPoint>* next_holes = nullptr;
  // Called now and then with the share of the search done, 0 to 1.
  std::function<void(double)> progress;
  // Where routes begin to be refined in pieces, and the pieces' length.
  // The defaults are the tuned ones; the tests set both small to run the
  // long routes' search on a small board.
  size_t long_route_holes = kLongRouteHoles;
  size_t piece_holes = kPieceHoles;
};

// Re-orders `holes` so that the open route from `start` through all of them
// (ending anywhere, or with `next_holes` near them) is shorter. Every move
// taken shortens the route, and a result that does not come out strictly
// shorter is discarded, so the route never gets longer. Deterministic: the
// same holes and settings give the same order on every machine and any
// number of processors. With DIST_NONE nothing moves.
void RefineRoute(CDrillPoint start, const DistanceMetric& metric,
                 std::vector<CDrillPoint>* holes,
                 const RefineSettings& settings = RefineSettings());

#endif  // QUENLITH_ROUTE_REFINE_ROUTE_H_
