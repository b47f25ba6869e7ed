#include "board/bits.h"

#include <algorithm>
#include <cmath>

namespace {

struct Choice {
  double bit = 0.0;
  double mill = 0.0;  // the hole size a helix mills out to, or 0
};

// The bit nearest to `diameter`; of two as near, the smaller.
double NearestBit(const std::vector<double>& bits, double diameter) {
  double best = bits.front();
  for (double bit : bits) {
    if (std::fabs(bit - diameter) < std::fabs(best - diameter)) {
      best = bit;
    }
  }
  return best;
}

}  // namespace

namespace {

// Far below any size a bit is made in, far above a double's rounding of
// sizes of a few units.
constexpr double kSizeRounding = 1e-9;

}  // namespace

BitResult MapToBits(const BitSettings& settings, CToolTable* table) {
  BitResult result;
  std::vector<double> bits = settings.bits;
  std::sort(bits.begin(), bits.end());
  std::vector<Choice> choices(table->slot_count());
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    if (table->holes(slot).empty() && table->cuts(slot).empty()) {
      continue;
    }
    const double diameter = table->diameter(slot);
    if (!(diameter > 0)) {
      result.problem = BITS_NO_DIAMETER;
      result.tool = table->tool(slot);
      return result;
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
    result.problem = BITS_NONE_NEAR;
    result.diameter = diameter;
    for (double b : bits) {
      if (b < diameter) {
        result.below = b;
      } else if (result.above == 0.0) {
        result.above = b;
      }
    }
    return result;
  }
  // One slot per bit (and milled size), in the order the tools come.
  CToolTable mapped;
  std::vector<Choice> made;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    if (choices[slot].bit == 0.0) {
      continue;
    }
    const Choice& choice = choices[slot];
    int target = -1;
    for (size_t i = 0; i < made.size(); ++i) {
      if (made[i].bit == choice.bit && made[i].mill == choice.mill) {
        target = static_cast<int>(i);
      }
    }
    if (target < 0) {
      target = made.empty() ? 0 : mapped.AddSlot(table->tool(slot));
      if (target < 0) {
        break;  // no more slots than the table had
      }
      if (made.empty()) {
        mapped.set_tool(0, table->tool(slot));
      }
      mapped.set_diameter(target, choice.bit);
      mapped.set_mill_diameter(target, choice.mill);
      made.push_back(choice);
      result.sizes.emplace_back();
    }
    const std::vector<CDrillPoint>& holes = table->holes(slot);
    mapped.AppendHoles(target, holes.data(), holes.data() + holes.size());
    for (SlotCut cut : table->cuts(slot)) {
      cut.diameter = choice.bit;  // the bit cuts it
      mapped.AppendCut(target, cut);
    }
    result.sizes[target].push_back(table->diameter(slot));
  }
  table->Swap(&mapped);
  return result;
}
