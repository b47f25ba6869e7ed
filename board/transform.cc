#include "board/transform.h"

#include "board/hole_extent.h"

namespace {

template <typename Visit>
void ForEachPoint(CToolTable* table, Visit visit) {
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    for (CDrillPoint& hole : table->mutable_holes(slot)) {
      visit(&hole);
    }
    for (SlotCut& cut : table->mutable_cuts(slot)) {
      visit(&cut.start);
      visit(&cut.end);
    }
  }
}

HoleExtent ExtentOf(CToolTable* table) {
  HoleExtent extent;
  ForEachPoint(table, [&](CDrillPoint* p) { extent.Add(*p); });
  return extent;
}

}  // namespace

AppliedTransform TransformBoard(const BoardTransform& transform,
                                CToolTable* table) {
  AppliedTransform applied;
  if (transform.mirror != MIRROR_NONE) {
    const HoleExtent extent = ExtentOf(table);
    const bool on_x = transform.mirror == MIRROR_X;
    const double middle = extent.any ? on_x ? (extent.low.x + extent.high.x) / 2
                                            : (extent.low.y + extent.high.y) / 2
                                     : 0.0;
    const double axis = transform.mirror_axis.value_or(middle);
    applied.mirror_axis = axis;
    ForEachPoint(table, [&](CDrillPoint* p) {
      double& value = on_x ? p->x : p->y;
      value = 2 * axis - value;
    });
  }
  const HoleExtent extent = ExtentOf(table);
  CDrillPoint shift;
  if (extent.any && transform.origin == ORIGIN_LOWER_LEFT) {
    shift = {-extent.low.x, -extent.low.y};
  } else if (extent.any && transform.origin == ORIGIN_CENTER) {
    shift = {-(extent.low.x + extent.high.x) / 2,
             -(extent.low.y + extent.high.y) / 2};
  }
  shift.x += transform.offset.x;
  shift.y += transform.offset.y;
  applied.shift = shift;
  if (shift.x != 0 || shift.y != 0) {
    ForEachPoint(table, [&](CDrillPoint* p) {
      p->x += shift.x;
      p->y += shift.y;
    });
  }
  return applied;
}
