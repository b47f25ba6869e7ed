// What becomes of a file's slots: a row of holes from end to end close
// enough that the walls between them are cut away, one milled cut, or
// nothing. Knows nothing about drill syntax or G-code.
#ifndef QUENLITH_BOARD_SLOTS_H_
#define QUENLITH_BOARD_SLOTS_H_

#include <cstddef>
#include <vector>

#include "board/length_unit.h"
#include "board/tool_table.h"

enum SlotMode {
  SLOTS_DRILL,  // a row of holes (the default)
  SLOTS_MILL,   // plunge at one end, one feed move to the other
  SLOTS_SKIP,   // not drilled; counted
};

// The wall left between two neighbouring holes of a row may stand this
// high (the cusp), in millimetres.
constexpr double kMaxSlotCuspMm = 0.05;
// A slot needing more holes than this is drilled at its ends only.
constexpr size_t kMaxHolesPerSlot = 100000;

// The pitch of a row of holes of `diameter`: the largest whose cusp
// h = r - sqrt(r^2 - (p/2)^2) stays within `max_cusp` (both in one unit),
// p = 2 sqrt(2 r h - h^2), and with SPACING_HALF_BIT_AT_LEAST never less
// than half the diameter (a bit that overlaps the hole before by more than
// half is pushed into it and breaks; the larger bits, where the cusp then
// stands higher, are better milled); a bit no wider than twice the cusp
// has p = its diameter.
// How close a row's holes may stand: by the cusp alone (the plain list
// keeps its bytes), or never closer than half the bit (on a machine).
enum SlotSpacing {
  SPACING_BY_CUSP,
  SPACING_HALF_BIT_AT_LEAST,
};
double SlotPitch(double diameter, double max_cusp,
                 SlotSpacing spacing = SPACING_HALF_BIT_AT_LEAST);

struct SlotCounts {
  size_t slots = 0;        // slots in the table before
  size_t no_diameter = 0;  // drilled at their ends: no size known
  size_t too_long = 0;     // drilled at their ends: too many holes
  size_t skipped = 0;      // SLOTS_SKIP
  // The slots each of the table's slots held before, milled, drilled as
  // rows or skipped alike: what a report counts as slots.
  std::vector<size_t> per_slot;
};

// Under SLOTS_DRILL every cut becomes holes appended to its tool's block:
// both ends and evenly spaced holes between them at no more than
// SlotPitch of the cut's diameter (its slot's when the cut has none);
// under SLOTS_SKIP the cuts are dropped; SLOTS_MILL keeps them.
// `unit` is the table's unit, for the cusp limit.
SlotCounts ApplySlotMode(SlotMode mode, LengthUnit unit, SlotSpacing spacing,
                         CToolTable* table);

#endif  // QUENLITH_BOARD_SLOTS_H_
