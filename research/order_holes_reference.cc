/*
 * Orders each slot's holes in place, lowest slot first.
 */
#include "research/order_holes_reference.h"

#include "route/order_holes.h"

void OrderHolesReference(CToolTable* table, const DistanceMetric& metric) {
  // Declared outside the loop so it carries over between slots.
  CDrillPoint reference;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    OrderSlotReference(&table->mutable_holes(slot), &reference, metric);
  }
}
