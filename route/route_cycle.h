// The route of one slot as a cycle that local search can rewire: next and
// previous holes, exchanges of two edges, and a log to take them back.
// Knows nothing about which moves are worth making.
#ifndef QUENLITH_ROUTE_ROUTE_CYCLE_H_
#define QUENLITH_ROUTE_ROUTE_CYCLE_H_

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/drill_point.h"
#include "route/distance.h"
#include "route/route_geometry.h"

// The route as a cycle held in an array of nodes in cycle order and the
// position of every node in it.
class CRoute : public CRouteGeometry {
 public:
  CRoute(CDrillPoint start, const std::vector<CDrillPoint>& holes,
         const DistanceMetric& metric)
      : CRouteGeometry(start, holes, metric) {
    const uint32_t n = start_node_;
    order_.resize(size_);
    position_.resize(size_);
    order_[0] = start_node_;
    for (uint32_t i = 0; i < n; ++i) {
      order_[i + 1] = i;
    }
    order_[n + 1] = end_node_;
    for (uint32_t p = 0; p < size_; ++p) {
      position_[order_[p]] = p;
    }
  }

  // Where `node` stands along the cycle, 0 to size() - 1.
  uint32_t PositionOf(uint32_t node) const { return position_[node]; }

  // The number of entries Reverse(from, to) would turn around.
  uint32_t ReversalLength(uint32_t from, uint32_t to) const {
    const uint32_t length =
        (position_[to] + size_ - position_[from]) % size_ + 1;
    return std::min(length, size_ - length);
  }
  uint32_t Next(uint32_t node) const {
    const uint32_t p = position_[node] + 1;
    return order_[p == size_ ? 0 : p];
  }
  uint32_t Prev(uint32_t node) const {
    const uint32_t p = position_[node];
    return order_[p == 0 ? size_ - 1 : p - 1];
  }

  // Reverses the stretch of the cycle from `from` to `to`, going forward.
  // The cycle is undirected, so the shorter of the stretch and the rest is
  // the one that is turned around.
  void Reverse(uint32_t from, uint32_t to) {
    uint32_t i = position_[from];
    uint32_t j = position_[to];
    uint32_t length = (j + size_ - i) % size_ + 1;
    if (2 * length > size_) {
      const uint32_t outer_i = (j + 1) % size_;
      j = (i + size_ - 1) % size_;
      i = outer_i;
      length = size_ - length;
    }
    if (logging_) {
      log_.push_back({i, length});
    }
    ReverseAt(i, length);
  }

  // Starts recording reversals, so that Undo() can take them back.
  void StartLog() {
    log_.clear();
    logging_ = true;
  }
  void StopLog() { logging_ = false; }
  bool logging() const { return logging_; }

  // Moves the run first..last (at most kMaxRun holes, in forward order) to
  // between x and Next(x), `first` next to x when `first_next_to_x`, by
  // shifting the holes on the shorter side of it: one pass instead of the
  // reversals an exchange would take. Not logged.
  // REQUIRES: !logging(), and x and Next(x) lie outside the run.
  static constexpr uint32_t kMaxRun = 3;
  void MoveRunAfter(uint32_t first, uint32_t last, uint32_t x,
                    bool first_next_to_x) {
    uint32_t run[kMaxRun];
    uint32_t length = 0;
    for (uint32_t node = first;; node = Next(node)) {
      run[length++] = node;
      if (node == last) {
        break;
      }
    }
    const uint32_t y = Next(x);
    const uint32_t run_begin = position_[first];
    const uint32_t run_end = position_[last];
    // Holes between the run and x going forward, and between y and the run
    // going backward: the run can travel either way.
    const uint32_t ahead = (position_[x] + size_ - run_end) % size_;
    const uint32_t behind = (run_begin + size_ - position_[y]) % size_;
    uint32_t start;
    if (ahead <= behind && run_begin + length + ahead <= size_) {
      // No wrap: the holes ahead slide back over the run in one block.
      auto block = order_.begin() + run_begin;
      std::copy(block + length, block + length + ahead, block);
      Renumber(run_begin, run_begin + ahead);
      start = run_begin + ahead;
    } else if (ahead > behind && run_end + 1 >= length + behind) {
      // No wrap: the holes behind slide forward over the run.
      const uint32_t first_behind = run_end + 1 - length - behind;
      auto block = order_.begin() + first_behind;
      std::copy_backward(block, block + behind, block + behind + length);
      Renumber(first_behind + length, first_behind + length + behind);
      start = first_behind;
    } else if (ahead <= behind) {
      uint32_t to = run_begin;
      uint32_t from = (run_end + 1) % size_;
      for (uint32_t k = 0; k < ahead; ++k) {
        Place(order_[from], to);
        to = to + 1 == size_ ? 0 : to + 1;
        from = from + 1 == size_ ? 0 : from + 1;
      }
      start = to;
    } else {
      uint32_t to = run_end;
      uint32_t from = (run_begin + size_ - 1) % size_;
      for (uint32_t k = 0; k < behind; ++k) {
        Place(order_[from], to);
        to = to == 0 ? size_ - 1 : to - 1;
        from = from == 0 ? size_ - 1 : from - 1;
      }
      start = (to + size_ + 1 - length) % size_;
    }
    for (uint32_t k = 0; k < length; ++k) {
      Place(run[first_next_to_x ? k : length - 1 - k], (start + k) % size_);
    }
  }
  void Undo() {
    logging_ = false;
    for (size_t k = log_.size(); k-- > 0;) {
      ReverseAt(log_[k].first, log_[k].second);
    }
    log_.clear();
  }

  void Place(uint32_t node, uint32_t position) {
    order_[position] = node;
    position_[node] = position;
  }

  // Turns around `length` entries starting at position i, going forward.
  void ReverseAt(uint32_t i, uint32_t length) {
    if (i + length <= size_) {
      // One stretch of the array: turn it around, then renumber it; both
      // passes run through memory in order, which long stretches need.
      std::reverse(order_.begin() + i, order_.begin() + i + length);
      Renumber(i, i + length);
      return;
    }
    uint32_t j = (i + length + size_ - 1) % size_;
    for (uint32_t k = 0; k < length / 2; ++k) {
      std::swap(order_[i], order_[j]);
      position_[order_[i]] = i;
      position_[order_[j]] = j;
      i = i + 1 == size_ ? 0 : i + 1;
      j = j == 0 ? size_ - 1 : j - 1;
    }
  }

  void Renumber(uint32_t begin, uint32_t end) {
    for (uint32_t p = begin; p < end; ++p) {
      position_[order_[p]] = p;
    }
  }

  // Replaces the edges a-b and c-d by a-c and b-d, where b and d lie on
  // the same side of a and c (b follows a and d follows c, or b precedes a
  // and d precedes c).
  void Exchange(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (Next(a) == b) {
      Reverse(b, c);
    } else {
      Reverse(a, d);
    }
  }

  // The hole nodes in route order, read from the start towards the end.
  std::vector<uint32_t> HoleOrder() const {
    std::vector<uint32_t> result;
    result.reserve(holes_.size());
    const bool forward = Next(start_node_) != end_node_;
    uint32_t node = forward ? Next(start_node_) : Prev(start_node_);
    while (node != end_node_) {
      result.push_back(node);
      node = forward ? Next(node) : Prev(node);
    }
    return result;
  }

  // The holes in route order, read from the start towards the end.
  std::vector<CDrillPoint> Holes() const {
    std::vector<CDrillPoint> result;
    result.reserve(holes_.size());
    for (uint32_t node : HoleOrder()) {
      result.push_back(holes_[node]);
    }
    return result;
  }

  // Makes the route visit the hole nodes in `order` (each once).
  // REQUIRES: !logging().
  void SetHoleOrder(const std::vector<uint32_t>& order) {
    std::copy(order.begin(), order.end(), order_.begin() + 1);
    order_[0] = start_node_;
    order_[size_ - 1] = end_node_;
    Renumber(0, size_);
  }

 private:
  std::vector<uint32_t> order_;
  std::vector<uint32_t> position_;
  bool logging_ = false;
  std::vector<std::pair<uint32_t, uint32_t>> log_;
};

#endif  // QUENLITH_ROUTE_ROUTE_CYCLE_H_
