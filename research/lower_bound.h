// A lower bound on the shortest open route through a slot's holes: what
// refined routes are measured against, since the best route itself is out
// of reach. About ten minutes for 10,000 holes; for benchmarks and tests.
#ifndef QUENLITH_RESEARCH_LOWER_BOUND_H_
#define QUENLITH_RESEARCH_LOWER_BOUND_H_

#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"

// The Held-Karp bound: the route from `start` through every hole (ending
// anywhere) is a cycle through the holes, the start and a free end that
// costs nothing to reach; its length is at least that of any 1-tree (a
// spanning tree of the holes and the start, plus the end's two cheapest
// edges) under edge costs raised by a penalty per node, less twice the
// penalties. Subgradient steps raise the nodes of degree over 2 and
// lower the leaves, in two estimates of which the higher counts: a
// schedule of periods, and Polyak's steps aimed at the length of the
// route in the holes' order, which reached the linear programme's optimum
// (degrees of 2 and every set of holes entered at least twice) on the
// boards of up to 1,000 holes checked; on larger ones either may stop
// higher. The steps build their trees from a few candidate edges
// per hole, which is fast; now and then a tree on all pairs checks the
// penalties found (only its value is a bound) and brings in the edges
// that the candidates missed. Returns the best check's bound.
double HeldKarpBound(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                     const DistanceMetric& metric);

#endif  // QUENLITH_RESEARCH_LOWER_BOUND_H_
