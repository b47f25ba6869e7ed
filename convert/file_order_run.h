// A conversion whose holes are drilled in the order the file gives them:
// one tool block, no reordering. Nothing needs the holes once they are
// written, so none are kept: the file is read in runs side by side
// (ReadDrillRuns), each run's holes are formatted on the thread that read
// them, and the text goes out in file order, the same bytes WriteGCode
// writes.
#ifndef QUENLITH_CONVERT_FILE_ORDER_RUN_H_
#define QUENLITH_CONVERT_FILE_ORDER_RUN_H_

#include "base/byte_stream.h"
#include "drill/plain_reader.h"
#include "drill/plain_run_reader.h"
#include "drill/read_result.h"
#include "gcode/program_text.h"

struct FileOrderResult {
  // As ReadDrillFile reports it; a read error is reported before a write
  // error, as when the whole file is read before anything is written.
  ReadResult read;
  bool written = false;  // the whole program reached the output
  DrillReadNotes notes;
};

// Converts `input` to `output` with all holes in one block; `cut` is as
// for ReadDrillFile.
// REQUIRES: !layout.use_tools, and a dialect without canned cycles.
FileOrderResult ConvertInFileOrder(ByteSource* input, double unit,
                                   const GCodeLayout& layout, ByteSink* output,
                                   const RunCut& cut = {});

#endif  // QUENLITH_CONVERT_FILE_ORDER_RUN_H_
