// Everything a conversion learns about the holes, from reading to the
// report: what each step hands to the next.
#ifndef QUENLITH_CONVERT_JOB_H_
#define QUENLITH_CONVERT_JOB_H_

#include <memory>
#include <optional>
#include <vector>

#include "board/bits.h"
#include "board/file_scale.h"
#include "board/merge.h"
#include "board/slots.h"
#include "board/tool_table.h"
#include "board/transform.h"
#include "drill/drill_survey.h"
#include "drill/reading_judge.h"
#include "gcode/job_time.h"
#include "report/report_figures.h"

// Everything a run learns about the holes, from reading to the report.
struct Job {
  // Holes per tool, with tool changes: the options' choice, or none for a
  // board of one size on a machine that changes them by default
  // (ToolChangesForTheBoard).
  bool use_tools = false;
  CToolTable table;
  FileScale scale;  // how the input's numbers became the table's
  // The --add files, until they are merged into `table`.
  std::vector<std::unique_ptr<CToolTable>> added;
  std::vector<FileScale> added_scales;
  DrillFileFacts facts;
  // The facts with the judged reading filled in: what the scale advice and
  // the diameters go by.
  DrillFileFacts scale_facts;
  FileOrderFigures file_order;  // measured before ordering, for --report
  std::vector<double> diameters;
  std::vector<long> tool_numbers;  // the T word of each slot
  bool refined = false;
  // What the board steps did, for the report.
  std::vector<std::vector<ToolOrigin>> origins;  // with --add
  std::vector<double> merged_diameters;
  JudgedReading judged;  // with --units: what was judged, and how
  BitResult bits;        // with --bits
  AppliedTransform transform;
  SlotCounts slots;
  std::optional<JobTime> time;  // with --report or --preview
  // Per slot: true where the file's order was kept, shorter than the
  // ordering's route (under a machine and with --refine).
  std::vector<bool> file_order_kept;
};

#endif  // QUENLITH_CONVERT_JOB_H_
