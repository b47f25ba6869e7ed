// One hole position, in output units (file value times the unit setting).
#ifndef QUENLITH_BOARD_DRILL_POINT_H_
#define QUENLITH_BOARD_DRILL_POINT_H_

struct CDrillPoint {
  double x = 0.0;
  double y = 0.0;
};

inline bool operator==(const CDrillPoint& a, const CDrillPoint& b) {
  return a.x == b.x && a.y == b.y;
}

#endif  // QUENLITH_BOARD_DRILL_POINT_H_
