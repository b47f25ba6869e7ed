// A run of whole lines cut from an NC/Drill file, read without the lines
// before it: the coordinates current where it starts are not known yet, so
// the holes before the run's first X (or Y) are left open and completed
// once the runs before it are read. Runs can then be read side by side.
#ifndef QUENLITH_DRILL_PLAIN_RUN_H_
#define QUENLITH_DRILL_PLAIN_RUN_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "board/drill_point.h"
#include "drill/read_result.h"

// A T word, selecting `tool` for holes[hole] and the holes after it.
struct ToolSelection {
  size_t hole = 0;
  unsigned line = 0;  // 1-based, within the run
  int32_t tool = 0;
};

struct DrillRun {
  std::vector<CDrillPoint> holes;  // in output units
  std::vector<ToolSelection> tools;
  size_t without_x = 0;  // leading holes whose X is set before the run
  size_t without_y = 0;  // leading holes whose Y is set before the run
  bool sets_x = false;   // the run writes an X; last_x is its last one
  bool sets_y = false;
  double last_x = 0.0;
  double last_y = 0.0;
  unsigned lines = 0;
  // The first line (within the run) with an X or Y without a number, or 0.
  unsigned first_number_missing = 0;
  // An error stops the run at its line (1-based, within the run): the
  // holes and tools before that line are kept, a tool on it too.
  ReadResult result;

  // How many leading holes are open; the ones after them need nothing from
  // the lines before the run.
  size_t open_holes() const {
    return without_x > without_y ? without_x : without_y;
  }
};

// Reads the lines of `text` (each ending in LF, but perhaps the last; a CR
// before the LF is part of the line end) as ReadDrillFile reads them,
// scaling coordinates by `unit`. T numbers are read when `use_tools` is
// set. `run` is overwritten; its vectors keep their storage.
void ReadDrillRun(std::string_view text, double unit, bool use_tools,
                  DrillRun* run);

// Fills in the open holes from the coordinates `current` before the run and
// returns the coordinates current after it.
CDrillPoint CompleteDrillRun(CDrillPoint current, DrillRun* run);

#endif  // QUENLITH_DRILL_PLAIN_RUN_H_
