/*
 * Combines the drill tables of several files into one and counts the holes that two files have in
 * common. MergeTables first lists the slots in use, then either pours them all into slot 0 or
 * sorts them by diameter and opens a new output slot whenever the size changes. Entry i of
 * `origins` describes slot i of the merged table, so the two grow in step. FindSharedHoles works
 * on the inputs alone: it sorts the holes by grid cell and looks for partners in neighbouring
 * cells.
 */
#include "board/merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// `file` and `slot` are indices into the inputs and into that table, not tool numbers; the
// diameter is copied here for sorting.
struct SourceSlot {
  double diameter;
  int file;
  int slot;
};

// Keeps empty slots out of the result, such as the tool 1 slot that a table holds from the start
// even if nothing uses it.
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
    // There is one entry even when no slot is in use, matching the slot a fresh table already has.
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
                     // Two unknown sizes compare as equal, which leaves them in file order.
                     return a_known && a.diameter < b.diameter;
                   });
  const double same = FromMillimetres(kSameDiameterMm, unit);
  // Holds the first, smallest diameter of the group, so differences do not add up along a chain:
  // of 0.8000, 0.8008 and 0.8016 mm the first two join, and the third, 0.0016 from the first,
  // opens a new tool.
  double group_diameter = 0;
  int current = -1;
  for (const SourceSlot& source : sources) {
    // An unknown size joins nothing.
    const bool joins = source.diameter > 0 && group_diameter > 0 &&
                       source.diameter - group_diameter <= same;
    if (!joins) {
      const int32_t number = static_cast<int32_t>(origins->size()) + 1;
      // The first group takes the slot for tool 1 that `merged` already has; adding tool 1 again
      // would break AddSlot's precondition.
      current = origins->empty() ? 0 : merged->AddSlot(number);
      if (current < 0) {
        // The groups placed so far stay in `merged` and `origins`.
        return false;
      }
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

namespace {

struct PlacedHole {
  int64_t cell_x, cell_y;
  CDrillPoint at;
  double diameter;
  int file;
};

// A cell this wide holds a handful of holes on any real board; more than
// this many candidates for one hole are not looked at.
constexpr size_t kMostCandidates = 64;

}  // namespace

std::vector<SharedHoles> FindSharedHoles(
    const std::vector<const CToolTable*>& inputs, LengthUnit unit) {
  const double place = FromMillimetres(kSamePlaceMm, unit);
  const double size = FromMillimetres(kSameDiameterMm, unit);
  std::vector<PlacedHole> holes;
  for (size_t file = 0; file < inputs.size(); ++file) {
    const CToolTable& table = *inputs[file];
    for (int slot = 0; slot < table.slot_count(); ++slot) {
      for (const CDrillPoint& p : table.holes(slot)) {
        // Cells are as wide as the allowed distance, so partners are at most one cell apart on
        // each axis: x of 0.0009 and 0.0011 mm fall in cells 0 and 1.
        holes.push_back({static_cast<int64_t>(std::floor(p.x / place)),
                         static_cast<int64_t>(std::floor(p.y / place)), p,
                         table.diameter(slot), static_cast<int>(file)});
      }
    }
  }
  const auto by_cell = [](const PlacedHole& a, const PlacedHole& b) {
    return a.cell_x != b.cell_x ? a.cell_x < b.cell_x : a.cell_y < b.cell_y;
  };
  std::sort(holes.begin(), holes.end(), by_cell);
  std::vector<std::vector<size_t>> counts(
      inputs.size(), std::vector<size_t>(inputs.size(), 0));
  for (const PlacedHole& hole : holes) {
    bool found = false;
    for (int64_t dx = -1; dx <= 1 && !found; ++dx) {
      for (int64_t dy = -1; dy <= 1 && !found; ++dy) {
        PlacedHole key = hole;
        key.cell_x += dx;
        key.cell_y += dy;
        // Needs the order the holes were sorted in; the run of the cell ends at the first hole
        // that `key` sorts before.
        auto it = std::lower_bound(holes.begin(), holes.end(), key, by_cell);
        for (size_t seen = 0; it != holes.end() && !by_cell(key, *it) &&
                              seen < kMostCandidates && !found;
             ++it, ++seen) {
          // Looking only at earlier files rules out the hole itself and repeats within its file,
          // and fills `counts` only where first < second.
          if (it->file < hole.file &&
              std::fabs(it->diameter - hole.diameter) <= size &&
              std::hypot(it->at.x - hole.at.x, it->at.y - hole.at.y) <= place) {
            ++counts[static_cast<size_t>(it->file)]
                    [static_cast<size_t>(hole.file)];
            // Ends all three loops, so a hole adds at most one to the counts.
            found = true;
          }
        }
      }
    }
  }
  std::vector<SharedHoles> shared;
  for (size_t a = 0; a < inputs.size(); ++a) {
    for (size_t b = a + 1; b < inputs.size(); ++b) {
      if (counts[a][b] > 0) {
        shared.push_back(
            {static_cast<int>(a), static_cast<int>(b), counts[a][b]});
      }
    }
  }
  return shared;
}
