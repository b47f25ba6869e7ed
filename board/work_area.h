// The travel a machine has from where it is zeroed (--work-area, --z-max):
// a machine with soft limits would stop mid-job with an alarm.
#ifndef QUENLITH_BOARD_WORK_AREA_H_
#define QUENLITH_BOARD_WORK_AREA_H_

#include <initializer_list>
#include <optional>

#include "board/drill_point.h"
#include "board/tool_table.h"

// A point the job goes to besides its holes, named as an error names it
// ("the tool-change position").
struct NamedPoint {
  const char* what;
  std::optional<CDrillPoint> where;
};
struct NamedHeight {
  const char* what;
  std::optional<double> z;
};

struct WorkAreaProblem {
  const char* what = nullptr;  // null: everything lies within
  CDrillPoint where;           // a point outside the area
  double z = 0;                // or a height above the limit
};

// The first hole, slot end or move of `moves` outside 0..area.x, 0..area.y.
WorkAreaProblem FirstOutside(const CToolTable& table,
                             std::initializer_list<NamedPoint> moves,
                             CDrillPoint area);
// The first of `heights` above `z_max`.
WorkAreaProblem FirstAbove(std::initializer_list<NamedHeight> heights,
                           double z_max);

#endif  // QUENLITH_BOARD_WORK_AREA_H_
