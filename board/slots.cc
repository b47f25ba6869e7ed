#include "board/slots.h"

#include <algorithm>
#include <cmath>

double SlotPitch(double diameter, double max_cusp, SlotSpacing spacing) {
  const double r = diameter / 2;
  if (!(r > max_cusp)) {
    return diameter;
  }
  const double cusp = 2 * std::sqrt(2 * r * max_cusp - max_cusp * max_cusp);
  // A bit that overlaps the hole before by more than half is pushed into
  // it sideways and breaks: never closer than half its diameter.
  return spacing == SPACING_HALF_BIT_AT_LEAST ? std::max(r, cusp) : cusp;
}

namespace {

// The holes of one row: both ends and n - 1 between them, n the fewest
// intervals that keep every step within the pitch. Half a bit apart is a
// pitch a slot's length is often a whole number of: one that rounding
// makes a hair longer is that many.
void DrillRow(const SlotCut& cut, double pitch, SlotSpacing spacing,
              std::vector<CDrillPoint>* holes, SlotCounts* counts) {
  const double dx = cut.end.x - cut.start.x;
  const double dy = cut.end.y - cut.start.y;
  const double length = std::hypot(dx, dy);
  const double slack = spacing == SPACING_HALF_BIT_AT_LEAST ? 1e-9 : 0.0;
  double intervals = pitch > 0 ? std::ceil(length / pitch - slack) : 1;
  if (!(pitch > 0)) {
    ++counts->no_diameter;
  } else if (!(intervals < static_cast<double>(kMaxHolesPerSlot))) {
    ++counts->too_long;
    intervals = 1;
  }
  const long n = intervals < 1 ? 1 : static_cast<long>(intervals);
  holes->push_back(cut.start);
  for (long i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    holes->push_back({cut.start.x + dx * t, cut.start.y + dy * t});
  }
  if (length > 0) {
    holes->push_back(cut.end);
  }
}

}  // namespace

SlotCounts ApplySlotMode(SlotMode mode, LengthUnit unit, SlotSpacing spacing,
                         CToolTable* table) {
  SlotCounts counts;
  const double max_cusp = FromMillimetres(kMaxSlotCuspMm, unit);
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    std::vector<SlotCut>& cuts = table->mutable_cuts(slot);
    counts.slots += cuts.size();
    counts.per_slot.push_back(cuts.size());
    if (mode == SLOTS_SKIP) {
      counts.skipped += cuts.size();
      cuts.clear();
    } else if (mode == SLOTS_DRILL) {
      for (const SlotCut& cut : cuts) {
        const double diameter =
            cut.diameter > 0 ? cut.diameter : table->diameter(slot);
        const double pitch =
            diameter > 0 ? SlotPitch(diameter, max_cusp, spacing) : 0.0;
        DrillRow(cut, pitch, spacing, &table->mutable_holes(slot), &counts);
      }
      cuts.clear();
    }
  }
  return counts;
}
