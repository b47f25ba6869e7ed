// The bit file a user keeps by hand: a line a bit, the diameter first.
#include "board/bit_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReadBitLibrary, EveryValueAndComment) {
  std::vector<BitRow> bits;
  unsigned bad = 0;
  ASSERT_TRUE(
      ReadBitLibrary("# my bits\n0.3 name=carbide-0.3 feed=30 "
                     "spindle=24000 peck=0.2\r\n\n  3.175\tstep=0.8"
                     "   # an end mill\n",
                     &bits, &bad));
  ASSERT_EQ(bits.size(), 2u);
  EXPECT_EQ(bits[0].diameter, 0.3);
  EXPECT_EQ(bits[0].name, "carbide-0.3");
  EXPECT_EQ(bits[0].feed, 30.0);
  EXPECT_EQ(bits[0].spindle, 24000);
  EXPECT_EQ(bits[0].peck, 0.2);
  EXPECT_FALSE(bits[0].step.has_value());
  EXPECT_EQ(bits[1].diameter, 3.175);
  EXPECT_EQ(bits[1].step, 0.8);
  EXPECT_TRUE(bits[1].name.empty());
  EXPECT_EQ(FindBit(bits, 3.175), &bits[1]);
  EXPECT_EQ(FindBit(bits, 3.17), nullptr);
}

TEST(ReadBitLibrary, ALineThatIsNoBitIsNamed) {
  const std::pair<const char*, unsigned> kCases[] = {
      {"0.8\nabc\n", 2},           {"0\n", 1},
      {"-1 name=x\n", 1},          {"0.8 colour=red\n", 1},
      {"0.8 feed=-5\n", 1},        {"0.8 spindle=2.5\n", 1},
      {"0.8 spindle=200000\n", 1}, {"0.8 name=\n", 1},
      {"0.8 feed\n", 1},           {"1e400\n", 1},
  };
  for (const auto& [text, line] : kCases) {
    std::vector<BitRow> bits;
    unsigned bad = 0;
    EXPECT_FALSE(ReadBitLibrary(text, &bits, &bad)) << text;
    EXPECT_EQ(bad, line) << text;
  }
}

}  // namespace
