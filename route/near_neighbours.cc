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
  explicit CNeighbourTree(const std::vector<CDrillPoint>& holes)
      : holes_(holes), order_(holes.size()), split_x_(holes.size()) {
    for (uint32_t i = 0; i < order_.size(); ++i) {
      order_[i] = i;
    }
    Build(0, static_cast<uint32_t>(order_.size()));
  }

  // Stores in `out` up to `k` nearest holes of `p` other than `self`,
  // nearest first, by straight-line distance.
  void Nearest(CDrillPoint p, uint32_t self, uint32_t k,
               std::vector<std::pair<double, uint32_t>>* out) const {
    out->clear();
    Search(0, static_cast<uint32_t>(order_.size()), p, self, k, out);
    std::sort_heap(out->begin(), out->end());
  }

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
    Build(begin, middle);
    Build(middle, end);
  }

  void Offer(CDrillPoint p, uint32_t index, uint32_t self, uint32_t k,
             std::vector<std::pair<double, uint32_t>>* out) const {
    if (index == self) {
      return;
    }
    const double dx = holes_[index].x - p.x;
    const double dy = holes_[index].y - p.y;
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
              uint32_t k, std::vector<std::pair<double, uint32_t>>* out) const {
    if (end - begin <= kLeaf) {
      for (uint32_t i = begin; i < end; ++i) {
        Offer(p, order_[i], self, k, out);
      }
      return;
    }
    const uint32_t middle = begin + (end - begin) / 2;
    const CDrillPoint& split = holes_[order_[middle]];
    const double gap = split_x_[middle] ? p.x - split.x : p.y - split.y;
    if (gap < 0) {
      Search(begin, middle, p, self, k, out);
      if (out->size() < k || gap * gap < out->front().first) {
        Search(middle, end, p, self, k, out);
      }
    } else {
      Search(middle, end, p, self, k, out);
      if (out->size() < k || gap * gap < out->front().first) {
        Search(begin, middle, p, self, k, out);
      }
    }
  }

  const std::vector<CDrillPoint>& holes_;
  std::vector<uint32_t> order_;
  std::vector<bool> split_x_;
};

}  // namespace

std::vector<uint32_t> NearNeighbours(CDrillPoint start,
                                     const std::vector<CDrillPoint>& holes,
                                     uint32_t row_size) {
  const uint32_t n = static_cast<uint32_t>(holes.size());
  const uint32_t k = std::min(row_size, n);
  CNeighbourTree tree(holes);
  std::vector<uint32_t> result(static_cast<size_t>(n + 1) * row_size, n);
  // Every row is its own query of the tree: blocks of rows run side by
  // side, each writing only its own rows.
  constexpr uint32_t kRowsPerPiece = 4096;
  const size_t pieces =
      (static_cast<size_t>(n) + kRowsPerPiece) / kRowsPerPiece;
  ParallelFor(pieces, [&](size_t piece) {
    std::vector<std::pair<double, uint32_t>> best;
    best.reserve(row_size);
    const uint32_t first = static_cast<uint32_t>(piece) * kRowsPerPiece;
    const uint32_t last = std::min(n, first + kRowsPerPiece - 1);
    for (uint32_t i = first; i <= last; ++i) {
      tree.Nearest(i == n ? start : holes[i], i == n ? n : i, k, &best);
      for (size_t m = 0; m < best.size(); ++m) {
        result[static_cast<size_t>(i) * row_size + m] = best[m].second;
      }
    }
  });
  return result;
}
