// Candidate lists for local search: the nearest holes of every hole under
// the measure in use, and the nearest in each quarter around it.
#ifndef QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_
#define QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_

#include <cstdint>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"

// True when a hole at dx, dy from another lies in quarter 0 to 3 around it
// (right-above, left-above, left-below, right-below), each quarter holding
// one of its two edges so that every other hole is in exactly one.
inline bool InQuarter(double dx, double dy, int quarter) {
  switch (quarter) {
  case 0:
    return dx > 0 && dy >= 0;
  case 1:
    return dx <= 0 && dy > 0;
  case 2:
    return dx < 0 && dy <= 0;
  default:
    return dx >= 0 && dy < 0;
  }
}

// Which holes a candidate row holds.
enum CandidateRows {
  // The nearest, and the nearest two in each quarter around the hole.
  ROWS_NEAREST_AND_QUARTERS = 0,
  // The nearest alone, found as earlier versions found them: their tree
  // took each split's coordinate from the hole at the split's place after
  // the halves below it were built, which had moved another hole there, so
  // a search could pass over a side holding a nearer hole. Only the
  // yardstick search (RefineSettings::classic) asks for these, so that its
  // routes are those versions' routes to the bit.
  ROWS_AS_EARLIER_VERSIONS = 1,
};

// Per hole and for `start` (the last row), up to `row_size` candidates,
// nearest first under `metric`: the nearest holes, and the nearest two in
// each quarter of the plane around the hole, which on clustered boards are
// the ways out of a cluster that the nearest alone never show. Under
// DIST_1D the search runs on axes scaled by their speeds, where travel
// time is the larger axis distance. Row i holds the entries from
// i * row_size on; short rows are filled up with the hole count.
// Deterministic: ties go to the lower index.
std::vector<uint32_t> NearNeighbours(
    CDrillPoint start, const std::vector<CDrillPoint>& holes, uint32_t row_size,
    const DistanceMetric& metric,
    CandidateRows rows = ROWS_NEAREST_AND_QUARTERS);

// For every hole of `from`, the way under `metric` to the nearest hole of
// `to` (which must not be empty).
std::vector<double> NearestDistances(const std::vector<CDrillPoint>& from,
                                     const std::vector<CDrillPoint>& to,
                                     const DistanceMetric& metric);

#endif  // QUENLITH_ROUTE_NEAR_NEIGHBOURS_H_
