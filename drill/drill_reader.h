// Reads an NC/Drill file into a tool table: X and Y coordinates scaled by
// the unit, and T tool selections when tools are used.
#ifndef QUENLITH_DRILL_DRILL_READER_H_
#define QUENLITH_DRILL_DRILL_READER_H_

#include "base/byte_stream.h"
#include "board/tool_table.h"
#include "drill/drill_run_reader.h"
#include "drill/read_result.h"

// Appends every hole of `input` to `table`, in file order within each slot.
// A coordinate missing from a line keeps its last value. With `use_tools`,
// each T number switches to its own slot; otherwise all holes go to slot 0.
// On an error the table holds the holes read before the offending line.
// The file is read side by side in runs; `cut` (for tests) says how it is
// cut, which changes nothing in the result.
// `notes`, when given, receives what deserves a warning.
ReadResult ReadDrillFile(ByteSource* input, double unit, bool use_tools,
                         CToolTable* table, const RunCut& cut = {},
                         DrillReadNotes* notes = nullptr);

// Adds what `run`, which follows `lines_before` lines, gives `notes`.
void NoteRun(const DrillRun& run, unsigned lines_before, DrillReadNotes* notes);

#endif  // QUENLITH_DRILL_DRILL_READER_H_
