#include "board/tool_table.h"

#include <cstddef>

namespace {
// Room reserved for a new slot's holes, so small boards never reallocate.
constexpr size_t kInitialHoleRoom = 256;
}  // namespace

CToolTable::CToolTable() {
  slots_[0].tool = 1;
  slots_[0].points.reserve(kInitialHoleRoom);
}

int CToolTable::FindSlot(int32_t tool) const {
  for (int i = 0; i < slot_count_; ++i) {
    if (slots_[i].tool == tool) {
      return i;
    }
  }
  return -1;
}

int CToolTable::AddSlot(int32_t tool) {
  if (slot_count_ >= kMaxSlots) {
    return -1;
  }
  ToolSlot& slot = slots_[slot_count_];
  slot.tool = tool;
  slot.points.reserve(kInitialHoleRoom);
  return slot_count_++;
}
