// The plain reading of a large file (plain_reader.h), run by run, side by
// side: a feeder thread cuts the
// text into runs of whole lines, worker threads read them (one per
// processor), and the runs come back to the calling thread in file order.
// Each run is read on its own, so how the text was cut, and which thread
// read what, changes nothing once the runs are completed in that order.
#ifndef QUENLITH_DRILL_PLAIN_RUN_READER_H_
#define QUENLITH_DRILL_PLAIN_RUN_READER_H_

#include <cstddef>
#include <functional>

#include "base/byte_stream.h"
#include "drill/plain_run.h"

// How the text is cut into runs and read, for tests: 0 picks the default.
// The result is the same for every cut.
struct RunCut {
  size_t run_size = 0;   // bytes a run is cut at, about
  size_t in_flight = 0;  // runs read ahead of the one taken
  size_t workers = 0;    // threads reading runs
};

// The number of runs in flight for `cut`: slot indices passed to the
// callbacks below are less than this.
size_t RunSlots(const RunCut& cut);

// Reads all of `input`, coordinates scaled by `unit`, T numbers read when
// `use_tools` is set (see ReadDrillRun). For each run, `work(slot, run)` is
// called on the worker thread that read it, for more work that needs nothing
// from the other runs, then `take(slot, run)` on the calling thread, in file
// order. When `take` returns false no more runs are taken. Returns false on a
// read error (after taking the runs before it), true otherwise. An exception
// thrown on a worker is thrown again on the calling thread.
bool ReadDrillRuns(ByteSource* input, double unit, bool use_tools,
                   const RunCut& cut,
                   const std::function<void(size_t, DrillRun*)>& work,
                   const std::function<bool(size_t, DrillRun*)>& take);

#endif  // QUENLITH_DRILL_PLAIN_RUN_READER_H_
