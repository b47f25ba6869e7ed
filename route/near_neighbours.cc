#include "route/near_neighbours.h"

#include <algorithm>
#include <utility>

#include "base/parallel_for.h"

namespace {

// A static k-d tree over the holes for candidate lists: each range of the
// tree order is split at its middle along its wider side, so clustered and
// uniform boards cost the same per query.
class CNeighbourTree {
 public:
  // With `late_splits`, searches read each split's coordinate as earlier
  // versions did (see ROWS_AS_EARLIER_VERSIONS).
  explicit CNeighbourTree(const std::vector<CDrillPoint>& holes,
                          bool late_splits = false)
      : holes_(holes),
        late_splits_(late_splits),
        order_(holes.size()),
        split_x_(holes.size()),
        split_at_(holes.size()) {
    for (uint32_t i = 0; i < order_.size(); ++i) {
      order_[i] = i;
    }
    Build(0, static_cast<uint32_t>(order_.size()));
  }

  // Stores in `out` up to `k` nearest holes of `p` other than `self`,
  // nearest first, by straight-line distance; with `quarter` 0 to 3 only
  // those in that quarter around p (right-above, left-above, left-below,
  // right-below, each holding one of its two edges).
  void Nearest(CDrillPoint p, uint32_t self, uint32_t k,
               std::vector<std::pair<double, uint32_t>>* out,
               int quarter = kAnyQuarter) const {
    out->clear();
    Search(0, static_cast<uint32_t>(order_.size()), p, self, k, quarter, out);
    std::sort_heap(out->begin(), out->end());
  }

  static constexpr int kAnyQuarter = -1;

 private:
  static constexpr uint32_t kLeaf = 8;

  void Build(uint32_t begin, uint32_t end) {
    if (end - begin <= kLeaf) {
      return;
    }
    double min_x = holes_[order_[begin]].x, max_x = min_x;
    double min_y = holes_[order_[begin]].y, max_y = min_y;
    for (uint32_t i = begin; i < end; ++i) {
      const CDrillPoint& h = holes_[order_[i]];
      min_x = std::min(min_x, h.x);
      max_x = std::max(max_x, h.x);
      min_y = std::min(min_y, h.y);
      max_y = std::max(max_y, h.y);
    }
    const uint32_t middle = begin + (end - begin) / 2;
    const bool split_x = max_x - min_x >= max_y - min_y;
    split_x_[middle] = split_x;
    std::nth_element(order_.begin() + begin, order_.begin() + middle,
                     order_.begin() + end, [&](uint32_t a, uint32_t b) {
                       return split_x ? holes_[a].x < holes_[b].x
                                      : holes_[a].y < holes_[b].y;
                     });
    // Kept now: building the halves moves other holes to `middle`.
    split_at_[middle] = Coordinate(holes_[order_[middle]], split_x);
    Build(begin, middle);
    Build(middle, end);
  }

 private:
  // False when no point on the `upper` side of a split (or the lower one)
  // can lie in the quarter: gap is p's coordinate minus the split's.
  static bool SideCanHold(bool split_x, bool upper, double gap, int quarter) {
    if (quarter == kAnyQuarter) {
      return true;
    }
    const bool wants_more = split_x ? (quarter == 0 || quarter == 3)
                                    : (quarter == 0 || quarter == 1);
    // The upper side holds coordinates from the split's on, the lower
    // side up to it: a side wholly below p cannot hold points above it.
    return upper ? (wants_more || gap >= 0) : (!wants_more || gap <= 0);
  }

  void Offer(CDrillPoint p, uint32_t index, uint32_t self, uint32_t k,
             int quarter, std::vector<std::pair<double, uint32_t>>* out) const {
    if (index == self) {
      return;
    }
    const double dx = holes_[index].x - p.x;
    const double dy = holes_[index].y - p.y;
    if (quarter != kAnyQuarter && !InQuarter(dx, dy, quarter)) {
      return;
    }
    const std::pair<double, uint32_t> candidate{dx * dx + dy * dy, index};
    if (out->size() < k) {
      out->push_back(candidate);
      std::push_heap(out->begin(), out->end());
    } else if (candidate < out->front()) {
      std::pop_heap(out->begin(), out->end());
      out->back() = candidate;
      std::push_heap(out->begin(), out->end());
    }
  }

  void Search(uint32_t begin, uint32_t end, CDrillPoint p, uint32_t self,
              uint32_t k, int quarter,
              std::vector<std::pair<double, uint32_t>>* out) const {
    if (end - begin <= kLeaf) {
      for (uint32_t i = begin; i < end; ++i) {
        Offer(p, order_[i], self, k, quarter, out);
      }
      return;
    }
    const uint32_t middle = begin + (end - begin) / 2;
    const bool split_x = split_x_[middle];
    const double split_at = late_splits_
                                ? Coordinate(holes_[order_[middle]], split_x)
                                : split_at_[middle];
    const double gap = Coordinate(p, split_x) - split_at;
    const bool lower = SideCanHold(split_x, false, gap, quarter);
    const bool upper = SideCanHold(split_x, true, gap, quarter);
    if (gap < 0) {
      if (lower) {
        Search(begin, middle, p, self, k, quarter, out);
      }
      if (upper && (out->size() < k || gap * gap < out->front().first)) {
        Search(middle, end, p, self, k, quarter, out);
      }
    } else {
      if (upper) {
        Search(middle, end, p, self, k, quarter, out);
      }
      if (lower && (out->size() < k || gap * gap < out->front().first)) {
        Search(begin, middle, p, self, k, quarter, out);
      }
    }
  }

  static double Coordinate(const CDrillPoint& p, bool x) {
    return x ? p.x : p.y;
  }

  const std::vector<CDrillPoint>& holes_;
  bool late_splits_;
  std::vector<uint32_t> order_;
  std::vector<bool> split_x_;
  std::vector<double> split_at_;
};

}  // namespace

namespace {

// Where a hole stands on axes scaled so that the measure's nearest are the
// tree's: under DIST_1D each axis in time, where the larger axis distance
// is the travel time and the straight-line nearest come close to it.
CDrillPoint Scaled(CDrillPoint p, const DistanceMetric& metric) {
  if (metric.mode == DIST_1D) {
    return {p.x * metric.inv_vel_x, p.y * metric.inv_vel_y};
  }
  return p;
}

// How many of the nearest the search offers besides the quarters' two.
constexpr uint32_t kQuarterCandidates = 2;

}  // namespace

std::vector<uint32_t> NearNeighbours(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     uint32_t row_size,
                                     const DistanceMetric& metric,
                                     CandidateRows rows) {
  const uint32_t n = static_cast<uint32_t>(holes.size());
  std::vector<CDrillPoint> scaled(holes.size());
  for (size_t i = 0; i < holes.size(); ++i) {
    scaled[i] = Scaled(holes[i], metric);
  }
  const bool quarters = rows == ROWS_NEAREST_AND_QUARTERS;
  const CNeighbourTree tree(scaled, rows == ROWS_AS_EARLIER_VERSIONS);
  std::vector<uint32_t> result(static_cast<size_t>(n + 1) * row_size, n);
  // Every row is its own query of the tree: blocks of rows run side by
  // side, each writing only its own rows.
  constexpr uint32_t kRowsPerPiece = 4096;
  const size_t pieces =
      (static_cast<size_t>(n) + kRowsPerPiece) / kRowsPerPiece;
  ParallelFor(pieces, [&](size_t piece) {
    std::vector<std::pair<double, uint32_t>> found;
    std::vector<std::pair<double, uint32_t>> row;
    const uint32_t first = static_cast<uint32_t>(piece) * kRowsPerPiece;
    const uint32_t last = std::min(n, first + kRowsPerPiece - 1);
    for (uint32_t i = first; i <= last; ++i) {
      const CDrillPoint at = i == n ? start : holes[i];
      const CDrillPoint at_scaled = Scaled(at, metric);
      const uint32_t self = i == n ? n : i;
      row.clear();
      // Under DIST_1D the nearest in time lie among the straight-line
      // nearest, though not always the first row_size of them.
      tree.Nearest(at_scaled, self,
                   metric.mode == DIST_1D ? 2 * row_size : row_size, &found);
      row.insert(row.end(), found.begin(), found.end());
      for (int quarter = 0; quarters && quarter < 4; ++quarter) {
        tree.Nearest(at_scaled, self, kQuarterCandidates, &found, quarter);
        row.insert(row.end(), found.begin(), found.end());
      }
      // Ranked by the measure itself, each hole once; the nearest fill
      // the row, but the quarters' first find always has a place.
      for (auto& [distance, index] : row) {
        distance = HoleDistance(at, holes[index], metric);
      }
      std::sort(row.begin(), row.end());
      row.erase(std::unique(row.begin(), row.end()), row.end());
      std::vector<bool> keep(row.size(), false);
      uint32_t kept = 0;
      for (int quarter = 0; quarters && quarter < 4; ++quarter) {
        for (size_t m = 0; m < row.size(); ++m) {
          const CDrillPoint q = Scaled(holes[row[m].second], metric);
          if (InQuarter(q.x - at_scaled.x, q.y - at_scaled.y, quarter)) {
            kept += keep[m] ? 0 : 1;
            keep[m] = true;
            break;
          }
        }
      }
      for (size_t m = 0; m < row.size() && kept < row_size; ++m) {
        kept += keep[m] ? 0 : 1;
        keep[m] = true;
      }
      uint32_t column = 0;
      for (size_t m = 0; m < row.size() && column < row_size; ++m) {
        if (keep[m]) {
          result[static_cast<size_t>(i) * row_size + column++] = row[m].second;
        }
      }
    }
  });
  return result;
}

std::vector<double> NearestDistances(const std::vector<CDrillPoint>& from,
                                     const std::vector<CDrillPoint>& to,
                                     const DistanceMetric& metric) {
  std::vector<CDrillPoint> scaled(to.size());
  for (size_t i = 0; i < to.size(); ++i) {
    scaled[i] = Scaled(to[i], metric);
  }
  const CNeighbourTree tree(scaled);
  // The straight-line nearest few on scaled axes hold the nearest in time.
  constexpr uint32_t kLook = 4;
  const uint32_t none = static_cast<uint32_t>(to.size());
  std::vector<double> result(from.size());
  constexpr size_t kPerPiece = 4096;
  ParallelFor((from.size() + kPerPiece - 1) / kPerPiece, [&](size_t piece) {
    std::vector<std::pair<double, uint32_t>> found;
    const size_t last = std::min(from.size(), (piece + 1) * kPerPiece);
    for (size_t i = piece * kPerPiece; i < last; ++i) {
      tree.Nearest(Scaled(from[i], metric), none, kLook, &found);
      double best = HoleDistance(from[i], to[found[0].second], metric);
      for (const auto& entry : found) {
        best = std::min(best, HoleDistance(from[i], to[entry.second], metric));
      }
      result[i] = best;
    }
  });
  return result;
}
