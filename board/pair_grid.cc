/*
 * Counts overlapping holes and finds the smallest spacing among neighbouring ones without
 * comparing every pair. MeasurePairs sorts hole indices into square cells, then measures each hole
 * against those in its own cell and the eight around it.
 */
#include "board/pair_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "board/hole_extent.h"

namespace {

// Closer than this is one point, in the holes' unit.
constexpr double kSamePoint = 1e-6;

// Distant cells may share a key; that only adds candidates, since a pair is measured before it
// counts.
int64_t CellKey(int64_t cx, int64_t cy) { return cx * 4000037 + cy; }

}  // namespace

PairFigures MeasurePairs(const std::vector<RoundHole>& holes) {
  PairFigures figures;
  if (holes.size() < 2) {
    return figures;
  }
  HoleExtent extent;
  double largest = 0;
  for (const RoundHole& hole : holes) {
    extent.Add(hole.center);
    largest = std::max(largest, hole.radius);
  }
  // For 100 holes of radius 0.5 spread over 50 by 20, the cell is sqrt(1000 / 100), about 3.16, as
  // that exceeds 2 * 0.5.
  const double area = std::max(extent.high.x - extent.low.x, 1e-9) *
                      std::max(extent.high.y - extent.low.y, 1e-9);
  // Wide enough for any overlap (two of the largest holes) and for a few
  // holes per cell.
  const double cell = std::max(
      {2 * largest, std::sqrt(area / static_cast<double>(holes.size())), 1e-6});
  std::unordered_map<int64_t, std::vector<size_t>> cells;
  const auto cell_of = [&](CDrillPoint p, int64_t* cx, int64_t* cy) {
    *cx = static_cast<int64_t>(std::floor((p.x - extent.low.x) / cell));
    *cy = static_cast<int64_t>(std::floor((p.y - extent.low.y) / cell));
  };
  for (size_t i = 0; i < holes.size(); ++i) {
    int64_t cx = 0, cy = 0;
    cell_of(holes[i].center, &cx, &cy);
    cells[CellKey(cx, cy)].push_back(i);
  }
  for (size_t i = 0; i < holes.size(); ++i) {
    int64_t cx = 0, cy = 0;
    cell_of(holes[i].center, &cx, &cy);
    // Overlapping holes are less than 2 * largest apart, which is at most one cell width, so this
    // 3 by 3 block holds them.
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = cells.find(CellKey(cx + dx, cy + dy));
        if (found == cells.end()) {
          continue;
        }
        for (size_t j : found->second) {
          // Takes each pair once, from its lower index, and skips the hole itself.
          if (j <= i) {
            continue;
          }
          const double d = std::hypot(holes[i].center.x - holes[j].center.x,
                                      holes[i].center.y - holes[j].center.y);
          if (d < kSamePoint) {
            continue;
          }
          if (figures.nearest < 0 || d < figures.nearest) {
            figures.nearest = d;
          }
          // Holes that just touch do not count: two radii of 0.5 at distance 1.0 are no overlap.
          if (d < holes[i].radius + holes[j].radius) {
            ++figures.overlaps;
          }
        }
      }
    }
  }
  return figures;
}
