// The second step: the job's holes made the board the machine drills:
// moved, mirrored, merged, fitted to the bits, checked against the work
// area, with the alignment pins; and whether the board needs tool
// changes.
#ifndef QUENLITH_CONVERT_PREPARE_BOARD_H_
#define QUENLITH_CONVERT_PREPARE_BOARD_H_

#include "board/tool_table.h"
#include "convert/conversion_context.h"
#include "convert/job.h"

// Mirror, origin and offset, the files merged, then bits, then slots: the
// table then holds what the machine drills, where it drills it, before the
// route is made.
int PrepareBoard(const Conversion& run, Job* job);

// On a machine the tools are changed whenever the board has more than one
// size, unless the command line turned changes off (which is said: every
// hole is then drilled with one bit). Returns whether the board's program
// changes tools.
bool ToolChangesForTheBoard(const Conversion& run, const CToolTable& table);

#endif  // QUENLITH_CONVERT_PREPARE_BOARD_H_
