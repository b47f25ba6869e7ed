// The smallest axis-parallel box around a set of points.
#ifndef QUENLITH_BOARD_HOLE_EXTENT_H_
#define QUENLITH_BOARD_HOLE_EXTENT_H_

#include <algorithm>

#include "board/drill_point.h"

struct HoleExtent {
  CDrillPoint low;
  CDrillPoint high;
  bool any = false;  // false until the first point is added

  void Add(CDrillPoint p) {
    if (!any) {
      low = high = p;
      any = true;
    }
    low.x = std::min(low.x, p.x);
    low.y = std::min(low.y, p.y);
    high.x = std::max(high.x, p.x);
    high.y = std::max(high.y, p.y);
  }
};

#endif  // QUENLITH_BOARD_HOLE_EXTENT_H_
