// --report: what the ordering bought per tool, the extent of the holes,
// what the file declares and which -u reads it at its true scale.
#ifndef QUENLITH_APP_REPORT_H_
#define QUENLITH_APP_REPORT_H_

#include <optional>
#include <string>
#include <vector>

#include "board/tool_table.h"
#include "drill/drill_survey.h"
#include "route/route_figures.h"

// The file-order routes, measured before the ordering permutes the holes:
// per slot the first hole and the moves after it, so that the way from
// wherever the slot's route starts can be added later.
struct FileOrderFigures {
  std::vector<CDrillPoint> first_holes;
  std::vector<RouteFigures> inner;
};

FileOrderFigures MeasureFileOrder(const CToolTable& table,
                                  const DistanceMetric& velocities);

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
  DistanceMetric velocities;
  bool refined = false;  // --refine moved the routes
  bool use_tools = false;
  // --units, or else the plain reading with this -u.
  std::optional<LengthUnit> output_unit;
  double unit = 0.001;
};

// The warning lines for what the plain reading cannot follow in the file,
// each at its first line; empty when it follows everything.
std::string PlainReadingWarnings(const DrillFileFacts& facts);

// The report's lines, each ending in '\n'.
std::string FormatReport(const ReportInput& input);

// Prints FormatReport to standard output.
void PrintReport(const ReportInput& input);

#endif  // QUENLITH_APP_REPORT_H_
