#include "board/bits.h"

#include <gtest/gtest.h>

namespace {

// One tool of `diameter` with one hole.
void OneTool(double diameter, CToolTable* table) {
  table->set_diameter(0, diameter);
  table->AppendHole(0, {1, 1});
}

// A bit exactly the tolerance away is within it, whatever the binary
// rounding of the two sizes makes of their difference.
TEST(MapToBits, ToleranceIsInclusive) {
  struct Case {
    double hole;
    std::vector<double> bits;
    double tolerance;
    BitProblem problem;
    double bit;  // the bit the hole got
  };
  const Case kCases[] = {
      {0.6, {0.8}, 0.2, BITS_OK, 0.8},  // 0.8 - 0.6 > 0.2 in binary
      {1.0, {1.2}, 0.2, BITS_OK, 1.2},  // 1.2 - 1.0 < 0.2 in binary
      {0.3, {0.4}, 0.1, BITS_OK, 0.4},
      {0.7, {0.8, 1.0}, 0.1, BITS_OK, 0.8},
      {0.6, {0.81}, 0.2, BITS_NONE_NEAR, 0},
      {2.0, {0.8, 1.0}, 0.5, BITS_NONE_NEAR, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.hole);
    CToolTable table;
    OneTool(c.hole, &table);
    BitSettings settings;
    settings.bits = c.bits;
    settings.tolerance = c.tolerance;
    const BitResult result = MapToBits(settings, &table);
    ASSERT_EQ(result.problem, c.problem);
    if (c.problem == BITS_OK) {
      EXPECT_EQ(table.diameter(0), c.bit);
      EXPECT_EQ(table.holes(0).size(), 1u);
    }
  }
}

// Tools that land on one bit become one block, in the order they come; a
// tool without a size has no bit to match.
TEST(MapToBits, SharedBitsAndMissingSizes) {
  CToolTable table;
  table.set_diameter(0, 0.79);
  table.AppendHole(0, {1, 1});
  const int second = table.AddSlot(2);
  table.set_diameter(second, 0.81);
  table.AppendHole(second, {2, 2});
  BitSettings settings;
  settings.bits = {0.8, 1.0};
  ASSERT_EQ(MapToBits(settings, &table).problem, BITS_OK);
  ASSERT_EQ(table.slot_count(), 1);
  EXPECT_EQ(table.holes(0).size(), 2u);

  CToolTable sizeless;
  sizeless.AppendHole(0, {1, 1});
  const BitResult result = MapToBits(settings, &sizeless);
  EXPECT_EQ(result.problem, BITS_NO_DIAMETER);
  EXPECT_EQ(result.tool, 1);
}

}  // namespace
