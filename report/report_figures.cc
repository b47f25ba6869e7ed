/*
 * Measures each slot's holes in the order the table holds them when called.
 */
#include "report/report_figures.h"

FileOrderFigures MeasureFileOrder(const CToolTable& table,
                                  const DistanceMetric& velocities) {
  FileOrderFigures figures;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    const std::vector<CDrillPoint>& holes = table.holes(slot);
    // An empty slot gets a default point, so both vectors stay indexed by slot.
    figures.first_holes.push_back(holes.empty() ? CDrillPoint() : holes[0]);
    figures.inner.push_back(InnerRouteFigures(holes, velocities));
  }
  return figures;
}
