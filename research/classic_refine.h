// The search of earlier versions (2-opt and runs of up to three holes on
// the straight-line nearest holes as they found them, a kick per two
// holes), kept as the yardstick that benchmarks measure --refine's routes
// against: its routes are those versions' routes. Research code: the
// program does not carry it.
#ifndef QUENLITH_RESEARCH_CLASSIC_REFINE_H_
#define QUENLITH_RESEARCH_CLASSIC_REFINE_H_

#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"
#include "route/refine_route.h"

// RefineRoute with the earlier versions' search: the same promises (never
// longer, the same on any number of processors).
void RefineRouteClassic(CDrillPoint start, const DistanceMetric& metric,
                        std::vector<CDrillPoint>* holes,
                        const RefineSettings& settings = RefineSettings());

#endif  // QUENLITH_RESEARCH_CLASSIC_REFINE_H_
