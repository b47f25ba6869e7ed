// Where the board lies on the machine: mirrored for the back side, its
// origin moved to a corner or the middle, and shifted, always in that
// order, on holes and slots alike. Knows nothing about drill syntax.
#ifndef QUENLITH_BOARD_TRANSFORM_H_
#define QUENLITH_BOARD_TRANSFORM_H_

#include <optional>
#include <vector>

#include "board/drill_point.h"
#include "board/file_scale.h"
#include "board/hole_extent.h"
#include "board/tool_table.h"

enum MirrorAxis { MIRROR_NONE, MIRROR_X, MIRROR_Y };
enum BoardOrigin { ORIGIN_FILE, ORIGIN_LOWER_LEFT, ORIGIN_CENTER };

struct BoardTransform {
  // MIRROR_X makes every X into 2A - X, MIRROR_Y every Y into 2A - Y.
  MirrorAxis mirror = MIRROR_NONE;
  std::optional<double> mirror_axis;  // A; default the extent's middle
  BoardOrigin origin = ORIGIN_FILE;
  CDrillPoint offset;  // added last
  // The axis of a two-sided board's alignment pins on its front (the back
  // has its mirror's): where A is worked out, nothing is mirrored.
  MirrorAxis alignment_axis = MIRROR_NONE;

  bool moves() const {
    return mirror != MIRROR_NONE || origin != ORIGIN_FILE || offset.x != 0 ||
           offset.y != 0;
  }
  // The axis A stands on: the mirror's, else the pins'.
  MirrorAxis axis() const {
    return mirror != MIRROR_NONE ? mirror : alignment_axis;
  }
};

// What was done, for the report.
struct AppliedTransform {
  double mirror_axis = 0.0;  // the A used, when mirrored or aligned
  CDrillPoint shift;         // added after the mirror (origin and offset)
};

// One file's holes and how they were read.
struct BoardPart {
  CToolTable* table = nullptr;
  FileScale scale;
};

// The extent of every hole and slot end of `table`.
HoleExtent TableExtent(const CToolTable& table);

// Transforms every hole and slot end of every part, as one board: the
// default axis and the origin are those of all parts' holes together.
AppliedTransform TransformBoard(const BoardTransform& transform,
                                const std::vector<BoardPart>& parts);

#endif  // QUENLITH_BOARD_TRANSFORM_H_
