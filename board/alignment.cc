/*
 * Works out where the pins go from the holes' extent and the mirror axis, and rebuilds a tool
 * table with such pins in front. AlignmentPins only computes points and touches no table.
 * AddAlignmentTool takes points, gives them slot 0 of a new table and copies the board's slots in
 * behind them.
 */
#include "board/alignment.h"

#include <algorithm>

std::vector<CDrillPoint> AlignmentPins(const HoleExtent& extent, bool on_x,
                                       double axis,
                                       const AlignmentHoles& holes) {
  if (!extent.any) {
    return {};
  }
  // Along the axis (Y for a mirror in X) beyond each end, and across it
  // as far out on both sides as the farther edge.
  const double along_low = (on_x ? extent.low.y : extent.low.x) - holes.margin;
  const double along_high =
      (on_x ? extent.high.y : extent.high.x) + holes.margin;
  const auto at = [on_x](double across, double along) {
    return on_x ? CDrillPoint{across, along} : CDrillPoint{along, across};
  };
  std::vector<CDrillPoint> pins = {at(axis, along_low), at(axis, along_high)};
  if (holes.count == 4) {
    const double low = on_x ? extent.low.x : extent.low.y;
    const double high = on_x ? extent.high.x : extent.high.y;
    // With the axis at 10, holes from 0 to 30 and a margin of 5, reach is max(10, 20) + 5 = 25, so
    // the pins stand at -15 and 35.
    const double reach = std::max(axis - low, high - axis) + holes.margin;
    const double middle = (along_low + along_high) / 2;
    pins.push_back(at(axis - reach, middle));
    pins.push_back(at(axis + reach, middle));
  }
  return pins;
}

void AddAlignmentTool(const std::vector<CDrillPoint>& pins, double diameter,
                      CToolTable* table) {
  int32_t last_tool = 0;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    last_tool = std::max(last_tool, table->tool(slot));
  }
  CToolTable with_pins;
  // One above the highest number in use: tools 1, 2 and 5 give 6.
  with_pins.set_tool(0, last_tool + 1);
  with_pins.set_diameter(0, diameter);
  with_pins.AppendHoles(0, pins.data(), pins.data() + pins.size());
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    const int target = with_pins.AddSlot(table->tool(slot));
    if (target < 0) {
      break;
    }
    const std::vector<CDrillPoint>& holes = table->holes(slot);
    with_pins.AppendHoles(target, holes.data(), holes.data() + holes.size());
    for (const SlotCut& cut : table->cuts(slot)) {
      with_pins.AppendCut(target, cut);
    }
    with_pins.set_diameter(target, table->diameter(slot));
    with_pins.set_mill_diameter(target, table->mill_diameter(slot));
  }
  // The loop above still reads the old table, so it is replaced only here.
  table->Swap(&with_pins);
}
