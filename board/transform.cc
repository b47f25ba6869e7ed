/*
 * Mirrors and shifts the points of several tool tables in place, treating the tables as one board.
 * TransformBoard takes the axis from the joint extent, mirrors each part in its own file scale,
 * then measures the extent again, because a mirror may have moved the corner the origin is taken
 * from. One sum of origin and offset is added to the points and returned with the axis.
 */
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

HoleExtent ExtentOf(const std::vector<BoardPart>& parts) {
  HoleExtent extent;
  for (const BoardPart& part : parts) {
    const HoleExtent own = TableExtent(*part.table);
    // An empty part's low and high are no points of the board, so they must not widen it.
    if (own.any) {
      extent.Add(own.low);
      extent.Add(own.high);
    }
  }
  return extent;
}

// In the file's own numbers, where 2A - X is exact: mirrored twice, a
// point comes back to the very double it was read as, and is written with
// the same bytes even on a rounding tie, which a mirror in the table's
// numbers (25.4 times an inch) cannot promise.
void MirrorPart(const BoardPart& part, bool on_x, double axis) {
  const FileScale& scale = part.scale;
  const double twice_axis = OnFileGrid(scale.ToFile(2 * axis));
  ForEachPoint(part.table, [&](CDrillPoint* p) {
    double& value = on_x ? p->x : p->y;
    // In file numbers, with 2A = 10, a value of 3 becomes 7, and a second mirror gives 10 - 7 = 3
    // again.
    value =
        scale.ToTable(OnFileGrid(twice_axis - OnFileGrid(scale.ToFile(value))));
  });
}

}  // namespace

HoleExtent TableExtent(const CToolTable& table) {
  HoleExtent extent;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& hole : table.holes(slot)) {
      extent.Add(hole);
    }
    for (const SlotCut& cut : table.cuts(slot)) {
      extent.Add(cut.start);
      extent.Add(cut.end);
    }
  }
  return extent;
}

AppliedTransform TransformBoard(const BoardTransform& transform,
                                const std::vector<BoardPart>& parts) {
  AppliedTransform applied;
  const MirrorAxis axis_of = transform.axis();
  if (axis_of != MIRROR_NONE) {
    const HoleExtent extent = ExtentOf(parts);
    const bool on_x = axis_of == MIRROR_X;
    // An extent from 2 to 8 gives 5, and a mirror about 5 keeps the board between the same bounds.
    // Without holes the axis falls back to 0.
    const double middle = extent.any ? on_x ? (extent.low.x + extent.high.x) / 2
                                            : (extent.low.y + extent.high.y) / 2
                                     : 0.0;
    const double axis = transform.mirror_axis.value_or(middle);
    applied.mirror_axis = axis;
    // With only an alignment axis the loop gets an empty list: the axis is reported and nothing
    // moves.
    for (const BoardPart& part :
         transform.mirror != MIRROR_NONE ? parts : std::vector<BoardPart>()) {
      MirrorPart(part, on_x, axis);
    }
  }
  const HoleExtent extent = ExtentOf(parts);
  CDrillPoint shift;
  // A low corner of (2, 3) gives a shift of (-2, -3); an offset of (10, 0) then makes it (8, -3).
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
    for (const BoardPart& part : parts) {
      ForEachPoint(part.table, [&](CDrillPoint* p) {
        p->x += shift.x;
        p->y += shift.y;
      });
    }
  }
  return applied;
}
