/*
 * Reads whole drill texts through ReadDrillFile and compares the tool table they leave. The
 * fixture's Read fills table_, and slots() then turns it into plain values that gtest can compare
 * and print. The cases pin down how coordinates and tools carry from line to line, and that an
 * error keeps the holes read before it.
 */
#include "drill/plain_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Slot {
  int tool;
  std::vector<std::pair<double, double>> holes;
  // The doubles are compared exactly, so an expected value must be the very double the reader
  // computes, not one near it.
  bool operator==(const Slot& o) const {
    return tool == o.tool && holes == o.holes;
  }
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Slot; without
// it a failure would print raw bytes.
void PrintTo(const Slot& slot, std::ostream* os) {
  *os << "T" << slot.tool << ":";
  for (const auto& h : slot.holes) {
    *os << " (" << h.first << "," << h.second << ")";
  }
}

// The index is the slot's place in the table, not the tool number, which is kept beside the holes.
std::vector<Slot> Slots(const CToolTable& table) {
  std::vector<Slot> slots;
  for (int i = 0; i < table.slot_count(); ++i) {
    Slot slot{table.tool(i), {}};
    for (const CDrillPoint& p : table.holes(i)) {
      slot.holes.emplace_back(p.x, p.y);
    }
    slots.push_back(slot);
  }
  return slots;
}

class DrillReaderTest : public ::testing::Test {
 protected:
  ReadResult Read(std::string_view text, bool use_tools = false,
                  double unit = 0.001) {
    CStringSource source(text);
    return ReadDrillFile(&source, unit, use_tools, &table_);
  }
  std::vector<Slot> slots() const { return Slots(table_); }
  CToolTable table_;
};

// A missing coordinate keeps its last value, but a bare letter sets it to 0: after X1000Y1000,
// "Y2000" drills at (1, 2) and "X" at (0, 2).
TEST_F(DrillReaderTest, ScalesByUnitAndKeepsMissingCoordinates) {
  ASSERT_TRUE(Read("X012700Y003810\nX-500Y1000\nX1000Y1000\nY2000\nX\n"
                   "x100y200\nX1Y2G85X3Y4\n")
                  .ok());
  const double u = 0.001;  // each value is the file's number times the unit
  EXPECT_EQ(slots(), (std::vector<Slot>{{1,
                                         {{12700 * u, 3810 * u},
                                          {-500 * u, 1000 * u},
                                          {1000 * u, 1000 * u},
                                          {1000 * u, 2000 * u},
                                          {0.0, 2000 * u},
                                          {100 * u, 200 * u},
                                          {1 * u, 2 * u}}}}));
}

TEST_F(DrillReaderTest, UnitAppliesToDecimalCoordinates) {
  ASSERT_TRUE(Read("X1.5Y2.5\n", false, 1.0).ok());
  EXPECT_EQ(slots(), (std::vector<Slot>{{1, {{1.5, 2.5}}}}));
}

// Slot 0 belongs to tool 1 from the start, so a file with no holes still leaves one empty slot.
TEST_F(DrillReaderTest, HeaderAndCommentsStoreNothing) {
  ASSERT_TRUE(
      Read("M48\r\nMETRIC,TZ\r\n;X5Y5\r\n%\r\nG90\r\nG05\r\nM30\r\n", true)
          .ok());
  EXPECT_EQ(slots(), (std::vector<Slot>{{1, {}}}));
}

// Selecting T1 again adds to its old slot. In "T1X400Y400" the tool changes before the hole is
// stored, so the hole goes to T1.
TEST_F(DrillReaderTest, ToolsSwitchSlots) {
  ASSERT_TRUE(Read("M48\nT1C0.8\nT2C1.0\n%\nT1\nX100Y100\nT2\nX200Y200\n"
                   "X300Y300\nT1X400Y400\n",
                   true)
                  .ok());
  EXPECT_EQ(slots(), (std::vector<Slot>{{1, {{0.1, 0.1}, {0.4, 0.4}}},
                                        {2, {{0.2, 0.2}, {0.3, 0.3}}}}));
}

// The other slots follow in the order in which their tools are first selected.
TEST_F(DrillReaderTest, FileWithoutToolOneLeavesSlotZeroEmpty) {
  ASSERT_TRUE(Read("T2\nX1Y1\nT3\nX2Y2\n", true).ok());
  EXPECT_EQ(slots(),
            (std::vector<Slot>{
                {1, {}}, {2, {{0.001, 0.001}}}, {3, {{0.002, 0.002}}}}));
}

// The T of "INCH,TZ" opens a slot for tool 0. A tool change leaves the position alone, so "Y7"
// still drills at X5.
TEST_F(DrillReaderTest, KeywordTSelectsToolZeroAndCoordinatesCarryOver) {
  ASSERT_TRUE(Read("INCH,TZ\nX5Y6\nT4294967295\nY7\n", true).ok());
  EXPECT_EQ(slots(),
            (std::vector<Slot>{
                {1, {}}, {0, {{0.005, 0.006}}}, {-1, {{0.005, 0.007}}}}));
}

TEST_F(DrillReaderTest, ToolsIgnoredWhenNotUsed) {
  ASSERT_TRUE(Read("T2\nX1Y1\nT3\nX2Y2\n", false).ok());
  EXPECT_EQ(slots(),
            (std::vector<Slot>{{1, {{0.001, 0.001}, {0.002, 0.002}}}}));
}

TEST_F(DrillReaderTest, NonFiniteCoordinateStopsAtItsLine) {
  const ReadResult result = Read("X1Y1\n\nX1E999Y1\nX2Y2\n");
  EXPECT_EQ(result.status, READ_COORD_RANGE);
  EXPECT_EQ(result.line, 3u);
  EXPECT_EQ(slots(), (std::vector<Slot>{{1, {{0.001, 0.001}}}}));
}

// 1e300 times 1e5 is 1e305, still a finite double, so it is the limit of a million that refuses
// it.
TEST_F(DrillReaderTest, HugeUnitOverflowsToCoordinateError) {
  const ReadResult result = Read("X1Y1\nX1e300\n", false, 1e5);
  EXPECT_EQ(result.status, READ_COORD_RANGE);
  EXPECT_EQ(result.line, 2u);
}

// A coordinate of hundreds of digits is no board: beyond a million program
// units it is refused at its line, as an infinite one is.
TEST_F(DrillReaderTest, CoordinatesBeyondAMillionStopAtTheirLine) {
  struct Case {
    const char* text;
    double unit;
    unsigned line;  // 0: read
  };
  // The limit itself is still read: 1000000 passes and 1000001 does not. At unit 0.001, 1000000001
  // becomes 1000000.001, just beyond it.
  const Case kCases[] = {
      {"X1000000Y-1000000\n", 1.0, 0}, {"X1Y1\nX1000001\n", 1.0, 2},
      {"X1Y1\nY-1e308\n", 1.0, 2},     {"X1e308\n", 0.001, 1},
      {"X1000000001\n", 0.001, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const ReadResult result = Read(c.text, false, c.unit);
    EXPECT_EQ(result.status, c.line == 0 ? READ_OK : READ_COORD_RANGE);
    EXPECT_EQ(result.line, c.line);
  }
}

// Tool 1 holds slot 0 and tools 2 to 256 fill the other 255, so T257 is the first without room.
// Each tool before it takes two lines.
TEST_F(DrillReaderTest, MoreThan256ToolsIsAnError) {
  std::string text;
  for (int tool = 2; tool <= 257; ++tool) {
    text += "T" + std::to_string(tool) + "\nX1Y1\n";
  }
  const ReadResult result = Read(text, true);
  EXPECT_EQ(result.status, READ_TOO_MANY_TOOLS);
  EXPECT_EQ(result.line, 2u * 255u + 1u);  // the line of T257
  EXPECT_EQ(table_.slot_count(), 256);
  EXPECT_EQ(table_.tool(255), 256);
  EXPECT_EQ(table_.holes(255).size(), 1u);
}

// The limit counts different tools, not selections: with all 256 slots taken, T1 and T256 still
// find their own.
TEST_F(DrillReaderTest, ReselectingKnownToolsNeverOverflows) {
  std::string text;
  for (int tool = 2; tool <= 256; ++tool) {
    text += "T" + std::to_string(tool) + "\n";
  }
  text += "T1\nX1Y1\nT256\nX2Y2\n";
  ASSERT_TRUE(Read(text, true).ok());
  EXPECT_EQ(table_.slot_count(), 256);
  EXPECT_EQ(table_.holes(0).size(), 1u);
}

// Ctrl-Z ends the text even inside a line. The "X2" before it is still a hole and takes Y from the
// line above, giving (2, 1); Y9 and the last line are ignored.
TEST(DrillReaderRegression, CtrlZMidLine) {
  CToolTable table;
  CStringSource source("X1Y1\nX2\x1aY9\nX3Y3\n");
  ASSERT_TRUE(ReadDrillFile(&source, 1.0, false, &table).ok());
  EXPECT_EQ(Slots(table), (std::vector<Slot>{{1, {{1, 1}, {2, 1}}}}));
}

}  // namespace
