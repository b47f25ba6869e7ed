// The words of the --preview legend, from what the report is made of.
#ifndef QUENLITH_REPORT_REPORT_LEGEND_H_
#define QUENLITH_REPORT_REPORT_LEGEND_H_

#include "preview/preview_svg.h"
#include "report/report_input.h"

// The preview's legend: per tool its number, size and count, the bit that
// drills it and the files it came from; under it what moved the board.
PreviewLegend PreviewLegendFor(const ReportInput& input);

#endif  // QUENLITH_REPORT_REPORT_LEGEND_H_
