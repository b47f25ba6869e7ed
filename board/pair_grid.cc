#include "board/pair_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Closer than this is one point, in the holes' unit.
constexpr double kSamePoint = 1e-6;

// Once the board is known to have an overlap, a hole's search for its
// partner looks at no more than this many neighbours: a reading squeezed
// ten times too small puts thousands of holes in a cell, and the verdict
// no longer depends on the count.
constexpr size_t kScanAfterOverlap = 64;

// Radii within a factor of two share a class: a class's grid cell is its
// largest diameter, so that non-overlapping holes of the class lie a few
// to a cell whatever the board.
constexpr int kRadiusClasses = 40;

// The squared distance decides overlaps; std::hypot's care for overflow
// costs a third of the judge's time and board coordinates never need it.
double SquaredDistance(CDrillPoint a, CDrillPoint b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

double Distance(CDrillPoint a, CDrillPoint b) {
  return std::sqrt(SquaredDistance(a, b));
}

// The holes with exact repeats folded into one (the larger radius), in
// order of x then y.
std::vector<RoundHole> DistinctHoles(const std::vector<RoundHole>& holes) {
  std::vector<RoundHole> sorted = holes;
  std::sort(sorted.begin(), sorted.end(),
            [](const RoundHole& a, const RoundHole& b) {
              return a.center.x != b.center.x ? a.center.x < b.center.x
                                              : a.center.y < b.center.y;
            });
  std::vector<RoundHole> distinct;
  for (const RoundHole& hole : sorted) {
    if (!distinct.empty() && distinct.back().center.x == hole.center.x &&
        distinct.back().center.y == hole.center.y) {
      distinct.back().radius = std::max(distinct.back().radius, hole.radius);
    } else {
      distinct.push_back(hole);
    }
  }
  return distinct;
}

// The closest two of `points[lo, hi)` (sorted by x) at least kSamePoint
// apart, by halving; on return the range is sorted by y.
double ClosestPair(std::vector<CDrillPoint>* points, size_t lo, size_t hi,
                   std::vector<CDrillPoint>* strip) {
  std::vector<CDrillPoint>& p = *points;
  double best = std::numeric_limits<double>::infinity();
  const auto by_y = [](CDrillPoint a, CDrillPoint b) { return a.y < b.y; };
  if (hi - lo <= 3) {
    for (size_t i = lo; i < hi; ++i) {
      for (size_t j = i + 1; j < hi; ++j) {
        const double d = Distance(p[i], p[j]);
        if (d >= kSamePoint) {
          best = std::min(best, d);
        }
      }
    }
    std::sort(p.begin() + lo, p.begin() + hi, by_y);
    return best;
  }
  const size_t mid = lo + (hi - lo) / 2;
  const double split = p[mid].x;
  best = std::min(ClosestPair(points, lo, mid, strip),
                  ClosestPair(points, mid, hi, strip));
  std::inplace_merge(p.begin() + lo, p.begin() + mid, p.begin() + hi, by_y);
  strip->clear();
  for (size_t i = lo; i < hi; ++i) {
    if (std::abs(p[i].x - split) >= best) {
      continue;
    }
    for (size_t k = strip->size(); k-- > 0;) {
      if (p[i].y - (*strip)[k].y >= best) {
        break;
      }
      const double d = Distance(p[i], (*strip)[k]);
      if (d >= kSamePoint) {
        best = std::min(best, d);
      }
    }
    strip->push_back(p[i]);
  }
  return best;
}

double NearestDistance(const std::vector<RoundHole>& distinct) {
  std::vector<CDrillPoint> points;
  points.reserve(distinct.size());
  for (const RoundHole& hole : distinct) {
    points.push_back(hole.center);
  }
  std::vector<CDrillPoint> strip;
  const double nearest = ClosestPair(&points, 0, points.size(), &strip);
  return std::isfinite(nearest) ? nearest : -1.0;
}

// Class 0 holds the largest radii; holes without a size come last.
int RadiusClass(double radius, double largest) {
  if (!(radius > 0)) {
    return kRadiusClasses - 1;
  }
  const int halvings =
      static_cast<int>(std::floor(std::log2(largest / radius)));
  return std::clamp(halvings, 0, kRadiusClasses - 2);
}

struct CellEntry {
  int64_t key;
  size_t hole;
  bool operator<(const CellEntry& other) const {
    return key != other.key ? key < other.key : hole < other.hole;
  }
};

struct ClassGrid {
  double cell = 0;
  CDrillPoint origin;
  std::vector<CellEntry> entries;  // sorted by cell

  std::pair<int64_t, int64_t> CellOf(CDrillPoint p) const {
    return {static_cast<int64_t>(std::floor((p.x - origin.x) / cell)),
            static_cast<int64_t>(std::floor((p.y - origin.y) / cell))};
  }
  static int64_t Key(int64_t cx, int64_t cy) { return cx * 4000037 + cy; }
};

ClassGrid GridOf(const std::vector<RoundHole>& holes,
                 const std::vector<size_t>& members, double cell) {
  ClassGrid grid;
  grid.cell = std::max(cell, kSamePoint);
  grid.origin = holes[members.front()].center;
  for (size_t i : members) {
    const auto [cx, cy] = grid.CellOf(holes[i].center);
    grid.entries.push_back({ClassGrid::Key(cx, cy), i});
  }
  std::sort(grid.entries.begin(), grid.entries.end());
  return grid;
}

}  // namespace

// Any two holes that overlap are found from the smaller one: its centre
// lies within twice the larger's class radius, so three by three cells of
// the larger's class grid hold its partner. Every search is short on a
// board without overlaps (holes of one class lie a few to a cell) and is
// cut short once the board is known to overlap, so the whole takes
// O(n log n).
PairFigures MeasurePairs(const std::vector<RoundHole>& holes) {
  PairFigures figures;
  if (holes.size() < 2) {
    return figures;
  }
  const std::vector<RoundHole> distinct = DistinctHoles(holes);
  figures.nearest = NearestDistance(distinct);
  double largest = 0;
  for (const RoundHole& hole : distinct) {
    largest = std::max(largest, hole.radius);
  }
  std::vector<std::vector<size_t>> classes(kRadiusClasses);
  for (size_t i = 0; i < distinct.size(); ++i) {
    classes[RadiusClass(distinct[i].radius, largest)].push_back(i);
  }
  std::vector<bool> overlapping(distinct.size(), false);
  // Sizeless holes overlap nothing of their own class.
  for (int big = 0; big < kRadiusClasses - 1; ++big) {
    if (classes[big].empty()) {
      continue;
    }
    double class_radius = 0;
    for (size_t i : classes[big]) {
      class_radius = std::max(class_radius, distinct[i].radius);
    }
    const ClassGrid grid = GridOf(distinct, classes[big], 2 * class_radius);
    for (int small = big; small < kRadiusClasses; ++small) {
      for (size_t b : classes[small]) {
        const auto [cx, cy] = grid.CellOf(distinct[b].center);
        size_t scanned = 0;
        bool found = false;  // enough seen to give the verdict
        for (int64_t dx = -1; dx <= 1 && !found; ++dx) {
          for (int64_t dy = -1; dy <= 1 && !found; ++dy) {
            const int64_t key = ClassGrid::Key(cx + dx, cy + dy);
            auto it = std::lower_bound(grid.entries.begin(), grid.entries.end(),
                                       CellEntry{key, 0});
            for (; it != grid.entries.end() && it->key == key; ++it) {
              const size_t a = it->hole;
              if (a == b) {
                continue;
              }
              if (++scanned > kScanAfterOverlap && figures.overlaps > 0) {
                found = true;  // the verdict is known; stop looking
                break;
              }
              const double d2 =
                  SquaredDistance(distinct[a].center, distinct[b].center);
              const double reach = distinct[a].radius + distinct[b].radius;
              if (d2 >= kSamePoint * kSamePoint && d2 < reach * reach) {
                figures.overlaps += !overlapping[a] + !overlapping[b];
                overlapping[a] = overlapping[b] = true;
              }
            }
          }
        }
      }
    }
  }
  return figures;
}
