// The figures the report shows that must be measured before the ordering
// permutes the holes. Knows nothing about how the report is written.
#ifndef QUENLITH_REPORT_REPORT_FIGURES_H_
#define QUENLITH_REPORT_REPORT_FIGURES_H_

#include <vector>

#include "board/drill_point.h"
#include "board/tool_table.h"
#include "route/distance.h"
#include "route/route_figures.h"

// The file-order routes: per slot the first hole and the moves after it,
// so that the way from wherever the slot's route starts can be added later.
struct FileOrderFigures {
  std::vector<CDrillPoint> first_holes;
  std::vector<RouteFigures> inner;
};

FileOrderFigures MeasureFileOrder(const CToolTable& table,
                                  const DistanceMetric& velocities);

#endif  // QUENLITH_REPORT_REPORT_FIGURES_H_
