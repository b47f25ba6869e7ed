// The last step: the program (or one per tool), the tool table, the
// preview and the report, written to the outputs the run names.
#ifndef QUENLITH_CONVERT_WRITE_JOB_H_
#define QUENLITH_CONVERT_WRITE_JOB_H_

#include "base/byte_stream.h"
#include "convert/conversion_context.h"
#include "convert/job.h"
#include "convert/run_options.h"
#include "route/distance.h"

// One program per tool: split tool changes on a machine with no changer.
bool Splits(const RunOptions& options, bool use_tools);

// Every output of a run, made as the run goes.
struct Sinks {
  ByteSink* program = nullptr;
  ByteSink* preview = nullptr;
  ByteSink* tool_table = nullptr;
};

int CreateOutputs(const Conversion& run, Sinks* sinks);

int WriteJob(const Conversion& run, Job* job_to_time, const Sinks& sinks);

// The report as text, or as one JSON document.
void MakeReport(const Conversion& run, const Job& job,
                const DistanceMetric& metric);

#endif  // QUENLITH_CONVERT_WRITE_JOB_H_
