/*
 * Selects holes by repeated minimum search in place, carrying one reference point through the
 * slots in index order.
 */
#include <utility>

#include "route/order_holes.h"

void OrderSlotReference(std::vector<CDrillPoint>* holes, CDrillPoint* reference,
                        const DistanceMetric& metric) {
  std::vector<CDrillPoint>& h = *holes;
  const size_t count = h.size();
  // An empty or single-hole slot leaves *reference unchanged.
  if (count < 2) {
    return;
  }
  // With three holes p stops at 1, so *reference ends at h[1].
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
      // The displaced hole moves to index best, which can decide later ties.
      std::swap(h[p], h[best]);
    }
    *reference = h[p];
  }
}

void OrderHolesReference(CToolTable* table, const DistanceMetric& metric) {
  CDrillPoint reference;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    OrderSlotReference(&table->mutable_holes(slot), &reference, metric);
  }
}
