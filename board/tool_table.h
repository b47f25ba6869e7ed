// Holes of one run grouped per tool, in the order the tools first appear.
// Knows nothing about drill syntax or G-code.
#ifndef QUENLITH_BOARD_TOOL_TABLE_H_
#define QUENLITH_BOARD_TOOL_TABLE_H_

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/drill_point.h"

constexpr int kMaxSlots = 256;

// A slot of the file (a G85 slot, or a straight route section): a cut from
// one end to the other, in output units.
struct SlotCut {
  CDrillPoint start;
  CDrillPoint end;
  double diameter = 0.0;  // of the tool that cuts it; 0 when not known
};

// One tool's block of holes.
struct ToolSlot {
  int32_t tool = 0;
  double diameter = 0.0;  // in output units; 0 when the file gives none
  std::vector<CDrillPoint> points;
  std::vector<SlotCut> cuts;  // in file order
  // Larger than `diameter` when the holes are milled with this slot's bit
  // as a helix out to this size; 0 when they are drilled.
  double mill_diameter = 0.0;
};

class CToolTable {
 public:
  // A fresh table holds one empty slot, for tool 1: it always stands first
  // and receives every hole when tool numbers are not used.
  CToolTable();

  CToolTable(const CToolTable&) = delete;
  CToolTable& operator=(const CToolTable&) = delete;

  int slot_count() const { return slot_count_; }

  // Returns the lowest slot index in use that collects `tool`, or -1.
  int FindSlot(int32_t tool) const;

  // Opens the next slot for `tool` and returns its index, or -1 when all
  // kMaxSlots slots are in use (the table is then unchanged).
  // REQUIRES: FindSlot(tool) == -1.
  int AddSlot(int32_t tool);

  // Stores `point` after the last hole of `slot`.
  // REQUIRES: 0 <= slot < slot_count().
  void AppendHole(int slot, CDrillPoint point) {
    slots_[slot].points.push_back(point);
  }
  // Stores [first, last) after the last hole of `slot`.
  void AppendHoles(int slot, const CDrillPoint* first,
                   const CDrillPoint* last) {
    slots_[slot].points.insert(slots_[slot].points.end(), first, last);
  }

  // REQUIRES: 0 <= index < slot_count() for all accessors below.
  int32_t tool(int index) const { return slots_[index].tool; }
  void set_tool(int index, int32_t tool) { slots_[index].tool = tool; }
  // Exchanges the whole contents with `other`.
  void Swap(CToolTable* other) {
    slots_.swap(other->slots_);
    std::swap(slot_count_, other->slot_count_);
  }
  double diameter(int index) const { return slots_[index].diameter; }
  void set_diameter(int index, double diameter) {
    slots_[index].diameter = diameter;
  }
  const std::vector<CDrillPoint>& holes(int index) const {
    return slots_[index].points;
  }
  // Ordering permutes a slot's holes in place; it must not add or drop any.
  std::vector<CDrillPoint>& mutable_holes(int index) {
    return slots_[index].points;
  }
  double mill_diameter(int index) const { return slots_[index].mill_diameter; }
  void set_mill_diameter(int index, double diameter) {
    slots_[index].mill_diameter = diameter;
  }
  const std::vector<SlotCut>& cuts(int index) const {
    return slots_[index].cuts;
  }
  std::vector<SlotCut>& mutable_cuts(int index) { return slots_[index].cuts; }
  void AppendCut(int index, const SlotCut& cut) {
    slots_[index].cuts.push_back(cut);
  }

 private:
  std::array<ToolSlot, kMaxSlots> slots_;
  int slot_count_ = 1;
};

#endif  // QUENLITH_BOARD_TOOL_TABLE_H_
