// The first step: the drill files read into the job's tool table, at the
// scale the options say or the judge of the reading finds, with the
// --add files beside; or, in file order, read and written in one pass.
#ifndef QUENLITH_CONVERT_READ_JOB_H_
#define QUENLITH_CONVERT_READ_JOB_H_

#include <cstddef>

#include "base/line_limit_source.h"
#include "base/recording_source.h"
#include "board/tool_table.h"
#include "convert/conversion_context.h"
#include "convert/job.h"
#include "convert/run_options.h"
#include "route/distance.h"

// Slots are holes too: a file of slots alone drills them.
bool NothingToDrill(const CToolTable& table);

// How much of the file's start the plain reading's scale is judged from:
// its header and some ten thousand coordinates, so that a file read as a
// stream needs no second pass.
constexpr size_t kScaleSampleBytes = size_t{512} * 1024;

// Holes drilled in the order the file gives them go out as they are read:
// none need to be kept.
// (Moving the board and checking it against the work area need them.)
bool DrillsInFileOrder(const RunOptions& options, const DistanceMetric& metric);

int RunInFileOrder(const Conversion& run, CLineLimitSource* input,
                   const CRecordingSource& start, ByteSink* output);

// The input (and what its start says of the plain reading's scale), then
// the --add files. Returns 0, or the failure's status.
int ReadBoard(const Conversion& run, CLineLimitSource* input,
              const CRecordingSource& start, Job* job);

#endif  // QUENLITH_CONVERT_READ_JOB_H_
