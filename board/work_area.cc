/*
 * Looks for the first point or height of a job beyond the machine's travel, going through holes
 * and slot ends slot by slot and then the extra moves, so this order decides which of several is
 * named.
 */
#include "board/work_area.h"

WorkAreaProblem FirstOutside(const CToolTable& table,
                             std::initializer_list<NamedPoint> moves,
                             CDrillPoint area) {
  const auto outside = [&](CDrillPoint p) {
    // Both bounds belong to the area: with area.x = 100, an x of 100 passes and 100.5 does not.
    return p.x < 0 || p.y < 0 || p.x > area.x || p.y > area.y;
  };
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& hole : table.holes(slot)) {
      if (outside(hole)) {
        return {"the hole", hole};
      }
    }
    for (const SlotCut& cut : table.cuts(slot)) {
      for (const CDrillPoint& end : {cut.start, cut.end}) {
        if (outside(end)) {
          return {"the slot end", end};
        }
      }
    }
  }
  for (const NamedPoint& move : moves) {
    // A position that was not given is skipped.
    if (move.where && outside(*move.where)) {
      return {move.what, *move.where};
    }
  }
  return {};
}

WorkAreaProblem FirstAbove(std::initializer_list<NamedHeight> heights,
                           double z_max) {
  for (const NamedHeight& height : heights) {
    if (height.z && *height.z > z_max) {
      WorkAreaProblem problem;
      problem.what = height.what;
      problem.z = *height.z;
      return problem;
    }
  }
  return {};
}
