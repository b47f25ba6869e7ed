#include "route/order_holes.h"

void OrderHoles(CToolTable* table, const DistanceMetric& metric) {
  if (metric.mode == DIST_NONE) {
    return;  // every distance is 1.0: no hole is ever strictly nearer
  }
  OrderHolesReference(table, metric);
}
