// Alignment holes for a two-sided board: pins the board is flipped onto,
// drilled on both sides at the same machine coordinates. They stand on the
// axis the back is mirrored about: one beyond each end of the holes'
// extent along it, and with four a pair more across it, symmetric about
// it, so that the mirror maps the pins onto each other.
#ifndef QUENLITH_BOARD_ALIGNMENT_H_
#define QUENLITH_BOARD_ALIGNMENT_H_

#include <vector>

#include "board/drill_point.h"
#include "board/hole_extent.h"
#include "board/tool_table.h"

// How far beyond the holes the pins stand, unless --alignment-margin says.
constexpr double kDefaultAlignmentMarginMm = 5.0;

// The pins a drill can make and a board can be flipped onto: from a fine
// locating pin to a dowel.
constexpr double kMinAlignmentPinMm = 0.1;
constexpr double kMaxAlignmentPinMm = 25.0;

struct AlignmentHoles {
  double diameter = 0;  // in the table's unit; 0 for none
  int count = 2;        // 2 or 4
  double margin = 0;    // beyond the holes' extent, in the table's unit
};

// The pins for holes spanning `extent`, about the line X = axis (on_x) or
// Y = axis.
std::vector<CDrillPoint> AlignmentPins(const HoleExtent& extent, bool on_x,
                                       double axis,
                                       const AlignmentHoles& holes);

// Puts `pins` first in `table`, as a tool of their own (numbered after the
// file's) of `diameter`: they are drilled before the board's holes.
void AddAlignmentTool(const std::vector<CDrillPoint>& pins, double diameter,
                      CToolTable* table);

#endif  // QUENLITH_BOARD_ALIGNMENT_H_
