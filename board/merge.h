// Several drill files of one board as one job: holes of the same diameter
// from any file become one tool, tools numbered in ascending diameter.
// Knows nothing about drill syntax or G-code.
#ifndef QUENLITH_BOARD_MERGE_H_
#define QUENLITH_BOARD_MERGE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/length_unit.h"
#include "board/tool_table.h"

// Diameters this close are one tool, in millimetres.
constexpr double kSameDiameterMm = 0.001;

// Where an output tool's holes came from: the file (0 the -i file, then
// the --add files in order) and its tool there.
struct ToolOrigin {
  int file = 0;
  int32_t tool = 0;
};

// Merges `inputs` (all in `unit`) into `merged`, a fresh table. With
// `by_diameter`, tools of equal diameter (within kSameDiameterMm) become
// one, numbered 1, 2, 3 ... in ascending diameter, tools without a
// diameter after them, one per file and tool; otherwise every hole goes to
// the one slot. `origins` gets, per output slot, the tools it holds.
// Returns false when more than kMaxSlots tools would result.
bool MergeTables(const std::vector<const CToolTable*>& inputs, LengthUnit unit,
                 bool by_diameter, CToolTable* merged,
                 std::vector<std::vector<ToolOrigin>>* origins);

// Two files that drill one hole: holes of `second` with a hole of the same
// diameter (within kSameDiameterMm) in `first` within kSamePlaceMm.
struct SharedHoles {
  int first = 0;  // file indices as in ToolOrigin
  int second = 0;
  size_t holes = 0;
};

// Holes this close are one place, in millimetres.
constexpr double kSamePlaceMm = 0.001;

// Every pair of `inputs` (all in `unit`) that shares holes, in file order.
std::vector<SharedHoles> FindSharedHoles(
    const std::vector<const CToolTable*>& inputs, LengthUnit unit);

#endif  // QUENLITH_BOARD_MERGE_H_
