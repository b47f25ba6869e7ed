// The bit file a user keeps by hand: a line a bit, the diameter first.
#include "board/bit_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReadBitLibrary, EveryValueAndComment) {
  std::vector<BitRow> bits;
  BitFileProblem bad;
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
    BitFileProblem bad;
    EXPECT_FALSE(ReadBitLibrary(text, &bits, &bad)) << text;
    EXPECT_EQ(bad.problem, BIT_LINE_NOT_A_BIT) << text;
    EXPECT_EQ(bad.line, line) << text;
  }
}

// Which of two values was meant is not known: the file is refused, at the
// second, naming what was given twice.
TEST(ReadBitLibrary, WhatIsGivenTwiceIsRefused) {
  struct Case {
    const char* text;
    BitLineProblem problem;
    unsigned line;
    const char* key;
    unsigned first_line;
  };
  const Case kCases[] = {
      {"0.8 feed=10 feed=20\n", BIT_LINE_KEY_TWICE, 1, "feed", 0},
      {"0.8\n1.0 name=a spindle=100 name=b\n", BIT_LINE_KEY_TWICE, 2, "name",
       0},
      {"0.8\n# comment\n1.0\n0.80 feed=5\n", BIT_LINE_DIAMETER_TWICE, 4, "", 1},
  };
  for (const Case& c : kCases) {
    std::vector<BitRow> bits;
    BitFileProblem bad;
    EXPECT_FALSE(ReadBitLibrary(c.text, &bits, &bad)) << c.text;
    EXPECT_EQ(bad.problem, c.problem) << c.text;
    EXPECT_EQ(bad.line, c.line) << c.text;
    EXPECT_EQ(bad.key, c.key) << c.text;
    EXPECT_EQ(bad.first_line, c.first_line) << c.text;
  }
}

TEST(ReadBitLibrary, AByteOrderMarkStartsTheFirstLine) {
  std::vector<BitRow> bits;
  BitFileProblem bad;
  ASSERT_TRUE(
      ReadBitLibrary("\xEF\xBB\xBF"
                     "0.8 feed=10\n",
                     &bits, &bad));
  ASSERT_EQ(bits.size(), 1u);
  EXPECT_EQ(bits[0].diameter, 0.8);
  EXPECT_EQ(bits[0].feed, 10);
}

}  // namespace
