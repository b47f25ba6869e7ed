#include "route/order_holes.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "route/hole_index.h"
#include "route/refine_route.h"

namespace {

// Below this many holes the plain scan is faster than building an index
// (measured with bench/order_holes_bench.cc: even at about 400 holes).
constexpr size_t kIndexedMinimum = 512;

// The index compares distances the way the plain scan does as long as none
// is NaN; +infinity (from coordinates so far apart that their difference
// overflows) compares like any other value. A NaN needs infinity times
// zero: an infinite per-axis factor with two equal coordinates, or a zero
// factor with an overflowing difference. Those rare settings keep the
// plain scan.
constexpr double kMaxIndexedCoordinate = 1e150;

bool IndexGivesTheSameOrder(const std::vector<CDrillPoint>& holes,
                            const DistanceMetric& metric) {
  if (metric.mode != DIST_1D) {
    return true;
  }
  if (!std::isfinite(metric.inv_vel_x) || !std::isfinite(metric.inv_vel_y)) {
    return false;
  }
  if (metric.inv_vel_x > 0 && metric.inv_vel_y > 0) {
    return true;
  }
  for (const CDrillPoint& p : holes) {
    if (!(std::fabs(p.x) <= kMaxIndexedCoordinate &&
          std::fabs(p.y) <= kMaxIndexedCoordinate)) {
      return false;
    }
  }
  return true;
}

// How many steps ahead the data of a hole to be displaced is fetched, per
// stage of the chain of loads it takes.
constexpr uint32_t kPrefetchFar = 12;
constexpr uint32_t kPrefetchMiddle = 8;
constexpr uint32_t kPrefetchNear = 4;

// Puts holes[order[p]] at position p for every p, in place, following the
// cycles of the permutation. `order` is used up.
void ApplyOrder(std::vector<uint32_t>* order, std::vector<CDrillPoint>* holes) {
  std::vector<uint32_t>& o = *order;
  std::vector<CDrillPoint>& h = *holes;
  for (uint32_t start = 0; start < o.size(); ++start) {
    if (o[start] == start) {
      continue;
    }
    const CDrillPoint first = h[start];
    uint32_t at = start;
    for (;;) {
      const uint32_t from = o[at];
      o[at] = at;
      if (from == start) {
        h[at] = first;
        break;
      }
      h[at] = h[from];
      at = from;
    }
  }
}

}  // namespace

// The plain scan's exchanges, replayed on the index: at each position it
// names the hole the scan would pick, and the hole that stood there moves
// to the picked hole's position.
void OrderSlotIndexed(std::vector<CDrillPoint>* holes, CDrillPoint* reference,
                      const DistanceMetric& metric, size_t built_alone) {
  if (holes->size() < 2) {
    return;
  }
  const uint32_t count = static_cast<uint32_t>(holes->size());
  std::vector<uint32_t> id_at(count);  // the hole at each position
  {
    CHoleIndex index(*holes, built_alone);
    for (uint32_t i = 0; i < count; ++i) {
      id_at[i] = i;
    }
    uint32_t last = CHoleIndex::kNoEntry;
    for (uint32_t p = 0; p + 1 < count; ++p) {
      // The holes that will be displaced a few steps on are known now
      // (unless an exchange moves another there first): fetch their data.
      if (p + kPrefetchFar < count) {
        index.Prefetch(id_at[p + kPrefetchFar], 0);
      }
      if (p + kPrefetchMiddle < count) {
        index.Prefetch(id_at[p + kPrefetchMiddle], 1);
      }
      if (p + kPrefetchNear < count) {
        index.Prefetch(id_at[p + kPrefetchNear], 2);
      }
      const uint32_t entry = index.FindNearest(*reference, last, metric);
      const uint32_t best = index.top_id(entry);
      const uint32_t displaced = id_at[p];
      id_at[index.top_position(entry)] = displaced;
      id_at[p] = best;
      *reference = index.point(entry);
      index.TakeInPlaceOf(entry, displaced);
      last = entry;
    }
  }
  ApplyOrder(&id_at, holes);
}

void OrderSlot(std::vector<CDrillPoint>* holes, CDrillPoint* reference,
               const DistanceMetric& metric) {
  if (holes->size() >= kIndexedMinimum &&
      IndexGivesTheSameOrder(*holes, metric)) {
    OrderSlotIndexed(holes, reference, metric);
  } else {
    OrderSlotReference(holes, reference, metric);
  }
}

void OrderHoles(CToolTable* table, const DistanceMetric& metric) {
  if (metric.mode == DIST_NONE) {
    return;  // every distance is 1.0: no hole is ever strictly nearer
  }
  CDrillPoint reference;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    OrderSlot(&table->mutable_holes(slot), &reference, metric);
  }
}

double JobTravel(const CToolTable& table, const DistanceMetric& metric,
                 const std::optional<CDrillPoint>& tool_change_at) {
  double travel = 0.0;
  CDrillPoint at;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    const std::vector<CDrillPoint>& holes = table.holes(slot);
    if (holes.empty()) {
      continue;
    }
    travel += RouteLength(tool_change_at.value_or(at), holes, metric);
    at = holes.back();
  }
  return travel;
}

void OrderHolesRefined(CToolTable* table, const DistanceMetric& metric,
                       const RefineJob& job) {
  if (metric.mode == DIST_NONE) {
    return;
  }
  OrderHoles(table, metric);
  std::vector<std::vector<CDrillPoint>> greedy;
  size_t total = 0;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    greedy.push_back(table->holes(slot));
    total += table->holes(slot).size();
  }
  const double greedy_travel = JobTravel(*table, metric, job.tool_change_at);
  size_t done = 0;
  CDrillPoint at;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    std::vector<CDrillPoint>& holes = table->mutable_holes(slot);
    if (holes.empty()) {
      continue;
    }
    RefineSettings settings = job.search;
    int next = slot + 1;
    while (next < table->slot_count() && table->holes(next).empty()) {
      ++next;
    }
    settings.next_holes = !job.tool_change_at && next < table->slot_count()
                              ? &table->holes(next)
                              : nullptr;
    if (job.progress) {
      const double before = static_cast<double>(done);
      const double share = static_cast<double>(holes.size());
      settings.progress = [&job, before, share, total](double part) {
        job.progress((before + part * share) / static_cast<double>(total));
      };
    }
    RefineRoute(job.tool_change_at.value_or(at), metric, &holes, settings);
    done += holes.size();
    at = holes.back();
  }
  if (!(JobTravel(*table, metric, job.tool_change_at) < greedy_travel)) {
    for (int slot = 0; slot < table->slot_count(); ++slot) {
      table->mutable_holes(slot) = greedy[static_cast<size_t>(slot)];
    }
  }
}

void OrderSlotReference(std::vector<CDrillPoint>* holes, CDrillPoint* reference,
                        const DistanceMetric& metric) {
  std::vector<CDrillPoint>& h = *holes;
  const size_t count = h.size();
  if (count < 2) {
    return;
  }
  for (size_t p = 0; p + 1 < count; ++p) {
    size_t best = p;
    double best_distance = HoleDistance(*reference, h[p], metric);
    for (size_t k = p + 1; k < count; ++k) {
      const double d = HoleDistance(*reference, h[k], metric);
      if (d < best_distance) {
        best = k;
        best_distance = d;
      }
    }
    if (best != p) {
      std::swap(h[p], h[best]);
    }
    *reference = h[p];
  }
}
