// The fast plain reader against the reference reading, on hand-picked
// lines and on random ones: the same holes in the same slots, the same
// errors on the same lines.
#include "tests/drill/reference_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "drill/plain_reader.h"
#include "tests/byte_streams.h"

namespace {

struct Reading {
  ReadResult result;
  CToolTable table;
};

void ReadFast(const std::string& text, double unit, bool use_tools,
              Reading* reading) {
  CStringSource source(text);
  reading->result = ReadDrillFile(&source, unit, use_tools, &reading->table);
}

void ReadReference(const std::string& text, double unit, bool use_tools,
                   Reading* reading) {
  reading->result =
      reference::ReadDrillText(text, unit, use_tools, &reading->table);
}

// The holes read before an error are kept by both; after it, neither reads on.
void ExpectSameReading(const std::string& text, double unit, bool use_tools) {
  Reading fast;
  Reading slow;
  ReadFast(text, unit, use_tools, &fast);
  ReadReference(text, unit, use_tools, &slow);
  ASSERT_EQ(fast.result.status, slow.result.status);
  if (!slow.result.ok()) {
    EXPECT_EQ(fast.result.line, slow.result.line);
    return;
  }
  ASSERT_EQ(fast.table.slot_count(), slow.table.slot_count());
  for (int slot = 0; slot < slow.table.slot_count(); ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(fast.table.tool(slot), slow.table.tool(slot));
    EXPECT_EQ(fast.table.holes(slot), slow.table.holes(slot));
  }
}

// Lines that once read differently: an X without digits must still let
// the Y after it be read.
TEST(ReferenceReader, AgreesOnLinesThatOnceDiffered) {
  const std::string kLines[] = {
      "XY1\n",
      "XX5Y1\n",
      std::string("X\0Y2\n", 5),
      "X.Y3\n",
      "X-Y-4\n",
      "xy7\n",
      "X1e5Y2\n",
      "X1e+Y2\n",
      "X+.5Y-.5e1\n",
      "T2X1Y\n",
      "XINFY1\n",
      "X0x10Y1\n",
      "METRICX1Y1\nX2\n",
      "m48x1\nX3Y3\n",
      "X1\rY2\r\n",
      "X1Y2\x1aX3Y4\n",
      "T4294967296X1\n",
      "T-1X1\nT99999999999X2\n",
  };
  for (const std::string& line : kLines) {
    SCOPED_TRACE(line);
    for (const bool use_tools : {false, true}) {
      ExpectSameReading(line, 0.001, use_tools);
    }
  }
  // The fault itself, by value.
  Reading xy1;
  ReadFast("XY1\n", 0.001, false, &xy1);
  ASSERT_EQ(xy1.table.holes(0).size(), 1u);
  EXPECT_EQ(xy1.table.holes(0)[0].x, 0.0);
  EXPECT_EQ(xy1.table.holes(0)[0].y, 0.001);
}

// Random lines from the pieces a drill file is made of, in both cases and
// in every order.
std::string RandomLines(std::mt19937* random, int lines) {
  static const char* const kPieces[] = {
      "X",   "Y",   "x",  "y",    "T",    "t",           "0",      "1",
      "25",  "400", "-",  "+",    ".",    "e",           "E3",     "e-2",
      " ",   "\t",  "%",  ";",    "M48",  "METRIC",      "metric", "INCH,TZ",
      "G85", "M30", "\r", "C0.8", "F200", "99999999999", "1e400",  "\x1a"};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const int pieces = static_cast<int>((*random)() % 8);
    for (int p = 0; p < pieces; ++p) {
      text += kPieces[(*random)() % (sizeof kPieces / sizeof kPieces[0])];
    }
    if ((*random)() % 40 == 0) {
      text += '\0';
    }
    text += (*random)() % 3 == 0 ? "\r\n" : "\n";
  }
  return text;
}

TEST(ReferenceReader, AgreesOnRandomLines) {
  std::mt19937 random(20270103);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomLines(&random, 1 + round % 12);
    const bool use_tools = round % 2 == 0;
    const double unit = round % 5 == 0 ? 1.0 : 0.001;
    SCOPED_TRACE(::testing::PrintToString(text));
    ExpectSameReading(text, unit, use_tools);
    if (::testing::Test::HasFailure()) {
      return;
    }
  }
}

}  // namespace
