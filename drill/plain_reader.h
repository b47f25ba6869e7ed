// The plain reading, one of the program's two readers: every X and Y
// number times the unit (-u), and T tool selections when tools are used,
// whatever the file declares. It runs whenever --units is not given, and
// is what the program has always done; its bytes never change. A large
// file is read side by side (plain_run_reader.h). The other reader,
// excellon_reader.h, reads a file as it declares itself, under --units.
#ifndef QUENLITH_DRILL_PLAIN_READER_H_
#define QUENLITH_DRILL_PLAIN_READER_H_

#include "base/byte_stream.h"
#include "board/tool_table.h"
#include "drill/plain_run_reader.h"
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

#endif  // QUENLITH_DRILL_PLAIN_READER_H_
