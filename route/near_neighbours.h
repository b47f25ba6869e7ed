// Candidate lists for local search: the nearest holes of every hole.
#ifndef QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_
#define QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_

#include <cstdint>
#include <vector>

#include "drill/drill_point.h"

// The `k` nearest holes of every hole and of `start` (the last row), by
// straight-line distance, nearest first: row i holds entries i*k to i*k+k-1.
// Rows with fewer than k (boards of k holes or fewer) are filled with the
// hole count.
std::vector<uint32_t> NearNeighbours(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     uint32_t k);

#endif  // QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_
