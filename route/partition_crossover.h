// Combines two good routes of the same holes into one at least as short as
// the first: the places where the two differ fall into separate groups,
// each left by edges both routes share; where both routes run through a
// group from the same exits to the same exits, the group can be taken from
// either route alone, and the shorter is taken (groups whose routes pair
// their exits otherwise are joined with their neighbours until they pair
// them alike). Routes found from different kicks share most of their edges
// and differ in many small groups, so the child is often shorter than
// both.
#ifndef QUENLITH_ROUTE_PARTITION_CROSSOVER_H_
#define QUENLITH_ROUTE_PARTITION_CROSSOVER_H_

#include <cstdint>
#include <vector>

#include "route/route_geometry.h"

// `first` and `second` hold the hole nodes of `geometry` (0 to n - 1, each
// once) in route order from the start to the free end. Returns the child,
// in the same form, never longer than `first` under geometry.Distance.
std::vector<uint32_t> PartitionCrossover(const CRouteGeometry& geometry,
                                         const std::vector<uint32_t>& first,
                                         const std::vector<uint32_t>& second);

#endif  // QUENLITH_ROUTE_PARTITION_CROSSOVER_H_
