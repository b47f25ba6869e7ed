// Combines two good routes of the same holes into one at least as short as
// the first: where the two differ, the places where they differ fall into
// separate parts that each route enters and leaves once, by the same two
// holes; each such part can be taken from either route alone, and the
// shorter is taken. Routes found from different kicks share most of their
// edges and differ in many small parts, so the child is often shorter than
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
