// Candidate lists for local search: the nearest holes of every hole.
#ifndef QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_
#define QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_

#include <cstdint>
#include <vector>

#include "board/drill_point.h"

// The `row_size` nearest holes of every hole and of `start` (the last row),
// by straight-line distance, nearest first: row i holds the entries from
// i * row_size on. Rows with fewer (boards of row_size holes or fewer) are
// filled up with the hole count.
std::vector<uint32_t> NearNeighbours(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     uint32_t row_size);

#endif  // QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_
