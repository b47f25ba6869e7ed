// The third step: each tool's holes put in the order the machine drills
// them.
#ifndef QUENLITH_CONVERT_ORDER_JOB_H_
#define QUENLITH_CONVERT_ORDER_JOB_H_

#include <optional>

#include "board/drill_point.h"
#include "convert/conversion_context.h"
#include "convert/job.h"
#include "gcode/program_text.h"
#include "route/distance.h"

// Where the machine stands when a tool's holes begin: at the tool-change
// position (or the probe's, after a touch-off) when the program goes there
// before every tool; otherwise where the tool before ended.
std::optional<CDrillPoint> WhereToolsStart(const GCodeLayout& layout);

// A machine's program, and a refined route, never travel farther than the
// file's own order: the greedy ordering makes some boards' routes longer,
// and a refined route from another start may be too. The plain list keeps
// the ordering it has always written.
bool KeepsTheShorterRoute(const RunOptions& options,
                          const DistanceMetric& metric);

void OrderJob(const Conversion& run, const DistanceMetric& metric, Job* job);

#endif  // QUENLITH_CONVERT_ORDER_JOB_H_
