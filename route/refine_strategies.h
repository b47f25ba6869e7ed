// The strategies --refine runs the local search with (local_search.h): by
// the route's length, trials side by side, a bred population, a grouped
// start, or pieces of a long route; and the holes at one place seen once.
// RefineRoute (refine_route.h) puts them together; the research code
// builds the earlier versions' search from the same pieces.
#ifndef QUENLITH_ROUTE_REFINE_STRATEGIES_H_
#define QUENLITH_ROUTE_REFINE_STRATEGIES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"
#include "route/local_search.h"
#include "route/refine_route.h"

// The kicks a search of `holes` holes makes at `effort`.
uint32_t KickCount(size_t holes, unsigned effort, SearchStyle style);

// The candidate rows the search looks through.
std::vector<uint32_t> CandidatesFor(CDrillPoint start,
                                    const std::vector<CDrillPoint>& holes,
                                    const DistanceMetric& metric,
                                    SearchStyle style);

// With the next tool in view, what ending at each hole costs; empty
// without one.
std::vector<double> EndCosts(const std::vector<CDrillPoint>& holes,
                             const DistanceMetric& metric,
                             const RefineSettings& settings);

// Takes `refined` for `holes` when it is strictly shorter.
void KeepIfShorter(CDrillPoint start, const DistanceMetric& metric,
                   const RefineSettings& settings,
                   std::vector<CDrillPoint> refined,
                   std::vector<CDrillPoint>* holes);

// One search from the greedy route (trials == 1), or `trials` side by
// side in rounds, merged.
std::vector<CDrillPoint> RefineShort(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     const DistanceMetric& metric,
                                     const RefineSettings& settings,
                                     uint32_t trials, SearchStyle style);

// A route below RefineSettings::long_route_holes: kicks, breeding or
// trials by its length, from the greedy route and the grouped start.
std::vector<CDrillPoint> RefineBelowSegmented(
    CDrillPoint start, const std::vector<CDrillPoint>& holes,
    const DistanceMetric& metric, const RefineSettings& settings);

// A long route's first local optimum, on the segmented cycle whose long
// turns are cheap. Returns the holes in route order and, through `rows`
// unless it is null, the candidate rows renamed to follow them.
std::vector<CDrillPoint> FirstLongOptimum(CDrillPoint start,
                                          const std::vector<CDrillPoint>& holes,
                                          const DistanceMetric& metric,
                                          SearchStyle style,
                                          std::vector<uint32_t>* rows);

// A long route: its first optimum, then refined in pieces side by side.
std::vector<CDrillPoint> RefineLong(CDrillPoint start,
                                    const std::vector<CDrillPoint>& holes,
                                    const DistanceMetric& metric,
                                    const RefineSettings& settings);

// A route of holes at distinct places: RefineLong or RefineBelowSegmented.
std::vector<CDrillPoint> RefineDistinct(CDrillPoint start,
                                        const std::vector<CDrillPoint>& holes,
                                        const DistanceMetric& metric,
                                        const RefineSettings& settings);

// How the holes at distinct places are refined.
using DistinctRefine = std::function<std::vector<CDrillPoint>(
    CDrillPoint, const std::vector<CDrillPoint>&, const DistanceMetric&,
    const RefineSettings&)>;

// Holes at one place follow each other: `refine` sees each place once,
// then each place takes back its holes.
std::vector<CDrillPoint> RefineByPlace(CDrillPoint start,
                                       const std::vector<CDrillPoint>& holes,
                                       const DistanceMetric& metric,
                                       const RefineSettings& settings,
                                       const DistinctRefine& refine);

#endif  // QUENLITH_ROUTE_REFINE_STRATEGIES_H_
