/*
 * Gathers the used tools of the input tables and copies their holes and cuts into one output
 * table, noting where each came from. MergeTables first lists the used slots in file order. It
 * then either pours them all into slot 0, or sorts them by diameter and walks the list, opening a
 * new slot whenever a size does not join the current group. The origins list grows in step with
 * the output slots, so its last entry belongs to the slot being filled.
 */
#include "board/merge.h"

#include <algorithm>

namespace {

struct SourceSlot {
  double diameter;
  int file;
  int slot;
};

bool Used(const CToolTable& table, int slot) {
  return !table.holes(slot).empty() || !table.cuts(slot).empty();
}

void Append(const CToolTable& from, int from_slot, int to_slot,
            CToolTable* to) {
  const std::vector<CDrillPoint>& holes = from.holes(from_slot);
  to->AppendHoles(to_slot, holes.data(), holes.data() + holes.size());
  for (const SlotCut& cut : from.cuts(from_slot)) {
    to->AppendCut(to_slot, cut);
  }
}

}  // namespace

bool MergeTables(const std::vector<const CToolTable*>& inputs, LengthUnit unit,
                 bool by_diameter, CToolTable* merged,
                 std::vector<std::vector<ToolOrigin>>* origins) {
  origins->clear();
  std::vector<SourceSlot> sources;
  for (int file = 0; file < static_cast<int>(inputs.size()); ++file) {
    for (int slot = 0; slot < inputs[file]->slot_count(); ++slot) {
      if (Used(*inputs[file], slot)) {
        sources.push_back({inputs[file]->diameter(slot), file, slot});
      }
    }
  }
  if (!by_diameter) {
    origins->emplace_back();
    for (const SourceSlot& source : sources) {
      Append(*inputs[source.file], source.slot, 0, merged);
      origins->back().push_back(
          {source.file, inputs[source.file]->tool(source.slot)});
    }
    return true;
  }
  // Known diameters ascending, then the unknown ones in file order; the
  // sort is stable, so equal diameters keep file order.
  std::stable_sort(sources.begin(), sources.end(),
                   [](const SourceSlot& a, const SourceSlot& b) {
                     const bool a_known = a.diameter > 0;
                     const bool b_known = b.diameter > 0;
                     if (a_known != b_known) {
                       return a_known;
                     }
                     return a_known && a.diameter < b.diameter;
                   });
  // In inches the limit is 0.001 / 25.4, about 0.0000394.
  const double same = unit == UNIT_INCH ? kSameDiameterMm / kMillimetresPerInch
                                        : kSameDiameterMm;
  double group_diameter = 0;
  int current = -1;
  for (const SourceSlot& source : sources) {
    // An unknown size joins nothing.
    const bool joins = source.diameter > 0 && group_diameter > 0 &&
                       source.diameter - group_diameter <= same;
    if (!joins) {
      const int32_t number = static_cast<int32_t>(origins->size()) + 1;
      // A fresh table already has slot 0, so the first group takes it.
      current = origins->empty() ? 0 : merged->AddSlot(number);
      // The groups made so far stay in merged and origins.
      if (current < 0) {
        return false;
      }
      // Stays the smallest size of the group, so small steps cannot chain: in millimetres, 0.8000
      // and 0.8006 join, but 0.8012 is 0.0012 from the first and starts a new tool.
      group_diameter = source.diameter;
      merged->set_diameter(current, source.diameter);
      origins->emplace_back();
    }
    Append(*inputs[source.file], source.slot, current, merged);
    origins->back().push_back(
        {source.file, inputs[source.file]->tool(source.slot)});
  }
  return true;
}
