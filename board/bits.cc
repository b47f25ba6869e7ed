#include "board/bits.h"

#include <algorithm>
#include <cmath>

namespace {

// A bit of 0 marks a slot without holes or cuts, which the second pass skips.
struct Choice {
  double bit = 0.0;
  double mill = 0.0;  // the hole size a helix mills out to, or 0
};

// The bit nearest to `diameter`; of two as near, the smaller.
double NearestBit(const std::vector<double>& bits, double diameter) {
  double best = bits.front();
  for (double bit : bits) {
    // Strictly nearer, so the tie rule rests on ascending bits: for 1.5 between 1 and 2, both 0.5
    // off, 1 stays.
    if (std::fabs(bit - diameter) < std::fabs(best - diameter)) {
      best = bit;
    }
  }
  return best;
}

// Far below any size a bit is made in, far above a double's rounding of
// sizes of a few units.
constexpr double kSizeRounding = 1e-9;

// Each slot's bit (none for a slot without work), or the problem of the
// first slot no bit fits, in *result.
std::vector<Choice> ChooseBits(const BitSettings& settings,
                               const std::vector<double>& bits,
                               const CToolTable& table, BitResult* result) {
  std::vector<Choice> choices(table.slot_count());
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (table.holes(slot).empty() && table.cuts(slot).empty()) {
      continue;
    }
    const double diameter = table.diameter(slot);
    if (!(diameter > 0)) {
      result->problem = BITS_NO_DIAMETER;
      result->tool = table.tool(slot);
      return choices;
    }
    const double bit = NearestBit(bits, diameter);
    // Sizes written in decimal differ by a rounding error in binary: 0.8
    // less 0.6 is a little more than 0.2, and must still count as 0.2.
    if (std::fabs(bit - diameter) <= settings.tolerance + kSizeRounding) {
      choices[slot] = {bit, 0.0};
      continue;
    }
    const double largest = bits.back();
    if (settings.mill_larger && diameter > largest) {
      choices[slot] = {largest, diameter};
      continue;
    }
    result->problem = BITS_NONE_NEAR;
    result->diameter = diameter;
    for (double b : bits) {
      if (b < diameter) {
        result->below = b;
      } else if (result->above == 0.0) {
        result->above = b;
      }
    }
    return choices;
  }
  return choices;
}

// The slots the mapped table has: one per bit (and milled size), in the
// order the tools come. (*made_of)[slot] is the one the table's `slot`
// goes to, or -1.
std::vector<Choice> SlotsMade(const std::vector<Choice>& choices,
                              std::vector<int>* made_of) {
  std::vector<Choice> made;
  made_of->assign(choices.size(), -1);
  for (size_t slot = 0; slot < choices.size(); ++slot) {
    const Choice& choice = choices[slot];
    if (choice.bit == 0.0) {
      continue;
    }
    for (size_t i = 0; i < made.size(); ++i) {
      if (made[i].bit == choice.bit && made[i].mill == choice.mill) {
        (*made_of)[slot] = static_cast<int>(i);
      }
    }
    if ((*made_of)[slot] < 0) {
      (*made_of)[slot] = static_cast<int>(made.size());
      made.push_back(choice);
    }
  }
  return made;
}

// The slots made, grouped by bit: a bit's milled sizes right after the
// holes it drills, so that the program drills and mills with it in one
// block.
std::vector<size_t> GroupedByBit(const std::vector<Choice>& made) {
  std::vector<size_t> order;
  for (size_t i = 0; i < made.size(); ++i) {
    bool seen = false;
    for (size_t k : order) {
      seen = seen || made[k].bit == made[i].bit;
    }
    if (seen) {
      continue;
    }
    for (const bool drilled : {true, false}) {
      for (size_t k = i; k < made.size(); ++k) {
        if (made[k].bit == made[i].bit && (made[k].mill == 0.0) == drilled) {
          order.push_back(k);
        }
      }
    }
  }
  return order;
}

// The mapped table's slots, in `order`, each with the tool number of the
// first tool it drills and its bit's sizes. Returns each made slot's place
// in *mapped, or -1 past the table's slots.
std::vector<int> AddMadeSlots(const CToolTable& table,
                              const std::vector<Choice>& made,
                              const std::vector<int>& made_of,
                              const std::vector<size_t>& order,
                              CToolTable* mapped) {
  std::vector<int> target_of(made.size(), -1);
  for (size_t position = 0; position < order.size(); ++position) {
    const size_t k = order[position];
    int first_tool_slot = 0;
    while (made_of[first_tool_slot] != static_cast<int>(k)) {
      ++first_tool_slot;
    }
    const int32_t tool = table.tool(first_tool_slot);
    int target = position == 0 ? 0 : mapped->AddSlot(tool);
    if (target < 0) {
      break;  // no more slots than the table had
    }
    if (position == 0) {
      mapped->set_tool(0, tool);
    }
    mapped->set_diameter(target, made[k].bit);
    mapped->set_mill_diameter(target, made[k].mill);
    target_of[k] = target;
  }
  return target_of;
}

}  // namespace

BitResult MapToBits(const BitSettings& settings, CToolTable* table) {
  BitResult result;
  std::vector<double> bits = settings.bits;
  std::sort(bits.begin(), bits.end());
  const std::vector<Choice> choices =
      ChooseBits(settings, bits, *table, &result);
  if (result.problem != BITS_OK) {
    return result;
  }
  std::vector<int> made_of;
  const std::vector<Choice> made = SlotsMade(choices, &made_of);
  CToolTable mapped;
  const std::vector<int> target_of =
      AddMadeSlots(*table, made, made_of, GroupedByBit(made), &mapped);
  result.sizes.assign(static_cast<size_t>(mapped.slot_count()), {});
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    if (made_of[slot] < 0 || target_of[made_of[slot]] < 0) {
      continue;
    }
    const int target = target_of[made_of[slot]];
    const Choice& choice = choices[slot];
    const std::vector<CDrillPoint>& holes = table->holes(slot);
    mapped.AppendHoles(target, holes.data(), holes.data() + holes.size());
    for (SlotCut cut : table->cuts(slot)) {
      cut.diameter = choice.bit;  // the bit cuts it
      mapped.AppendCut(target, cut);
    }
    result.sizes[static_cast<size_t>(target)].push_back(table->diameter(slot));
  }
  table->Swap(&mapped);
  return result;
}
