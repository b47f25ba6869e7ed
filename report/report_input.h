// --report: what the report is made of. Its text is in report/report_text.h.
#ifndef QUENLITH_REPORT_REPORT_INPUT_H_
#define QUENLITH_REPORT_REPORT_INPUT_H_

#include <optional>
#include <string>
#include <vector>

#include "board/bit_library.h"
#include "board/bits.h"
#include "board/merge.h"
#include "board/slots.h"
#include "board/tool_table.h"
#include "board/transform.h"
#include "drill/drill_survey.h"
#include "drill/reading_judge.h"
#include "gcode/job_time.h"
#include "report/report_figures.h"
#include "route/route_figures.h"

// Each slot's hole diameter in output units, 0 where it is not known:
// with --units as read; in the plain reading the file's value converted
// when -u is one of the scales AdviseScale names; none when every tool's
// holes share one block.
std::vector<double> SlotDiameters(const CToolTable& table,
                                  const DrillFileFacts& facts, bool use_tools,
                                  std::optional<LengthUnit> output_unit,
                                  double unit);

struct ReportInput {
  const CToolTable* ordered = nullptr;
  const std::vector<double>* diameters = nullptr;  // SlotDiameters
  const FileOrderFigures* file_order = nullptr;
  const DrillFileFacts* facts = nullptr;
  // The facts with the judged reading filled in (the scale's).
  const DrillFileFacts* scale_facts = nullptr;
  DistanceMetric velocities;
  bool refined = false;  // --refine moved the routes
  // Per slot, where the file's order was written as the shorter route;
  // null where no route is checked against it (the plain list).
  const std::vector<bool>* file_order_kept = nullptr;
  bool use_tools = false;
  // --units, or else the plain reading with this -u.
  std::optional<LengthUnit> output_unit;
  double unit = 0.001;
  // The T word each slot was written with, when it is not the file's.
  const std::vector<long>* tool_numbers = nullptr;
  // The programs --tool-change=split wrote.
  const std::vector<std::string>* written = nullptr;
  // The program's name, where it is not split.
  std::string program;
  // A whole board: the files merged (their names, the merged tools'
  // diameters and origins), the bits, the transform and the slots.
  std::vector<std::string> files;
  const std::vector<double>* merged_diameters = nullptr;
  const std::vector<std::vector<ToolOrigin>>* origins = nullptr;
  const BitResult* bits = nullptr;                // with --bits
  const std::vector<BitRow>* bit_rows = nullptr;  // of --bit-file
  std::optional<BoardTransform> transform;        // when it moves the board
  AppliedTransform applied;
  SlotCounts slots;
  SlotMode slot_mode = SLOTS_DRILL;
  const JudgedReading* judged = nullptr;  // with --units
  // The job time, read off the program, and how it was worked out.
  const JobTime* time = nullptr;
  MotionLimits motion;
  bool exact_stop = false;
};

#endif  // QUENLITH_REPORT_REPORT_INPUT_H_
