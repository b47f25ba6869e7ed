// Which T word each tool gets, the tool table LinuxCNC reads, the split
// programs' names, and the values a machine leaves to the writer.
#include "gcode/tool_numbers.h"

#include <gtest/gtest.h>

#include <vector>

#include "gcode/dialect.h"
#include "gcode/program_text.h"

namespace {

// Tools 7 (empty), 300 and 12, in that order.
void Fill(CToolTable* table) {
  table->set_tool(0, 7);
  table->set_diameter(0, 0.5);
  const int big = table->AddSlot(300);
  table->set_diameter(big, 0.8);
  table->AppendHole(big, {1, 1});
  const int small = table->AddSlot(12);
  table->set_diameter(small, 1.0);
  table->AppendHole(small, {2, 2});
}

TEST(ToolNumbers, EachControllerGetsNumbersItTakes) {
  CToolTable table;
  Fill(&table);
  struct Case {
    const char* machine;
    bool keep;
    std::vector<long> numbers;
  };
  const Case kCases[] = {
      // LinuxCNC: 1, 2 ... in order of use, the empty tool skipped.
      {"linuxcnc", false, {0, 1, 2}},
      // Kept numbers that fit stay; generic keeps every tool.
      {"linuxcnc", true, {7, 300, 12}},
      {"generic", false, {7, 300, 12}},
      // GRBL takes T up to 255: 300 does not fit, so all are renumbered.
      {"grbl", false, {0, 1, 2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.machine);
    EXPECT_EQ(ToolNumbers(table, *FindDialect(c.machine), c.keep), c.numbers);
  }
}

TEST(ToolNumbers, ABitThatDrillsAndMillsIsOneTool) {
  CToolTable table;
  table.set_diameter(0, 1.0);
  table.AppendHole(0, {1, 1});
  const int milled = table.AddSlot(2);
  table.set_diameter(milled, 1.0);
  table.set_mill_diameter(milled, 3.0);
  table.AppendHole(milled, {5, 5});
  const std::vector<long> numbers =
      ToolNumbers(table, *FindDialect("linuxcnc"), false);
  EXPECT_EQ(numbers, (std::vector<long>{1, 1}));
  EXPECT_EQ(ToolTableText(table, numbers, *FindDialect("linuxcnc"), UNIT_MM),
            "T1 P1 D1.0000 ;1.00 mm drill\n");
}

TEST(ToolTableText, DiametersInTheProgramsUnitCommentInMillimetres) {
  CToolTable table;
  Fill(&table);
  table.set_diameter(1, 0.0315);
  EXPECT_EQ(
      ToolTableText(table, {0, 1, 2}, *FindDialect("linuxcnc"), UNIT_INCH),
      "T1 P1 D0.0315 ;0.80 mm drill\nT2 P2 D1.0000 ;25.40 mm drill\n");
}

TEST(SplitName, AfterTheOutputTheToolAndItsSize) {
  const std::pair<const char*, const char*> kCases[] = {
      {"board.nc", "board-T2-0.80mm.nc"},
      {"out/board.ngc", "out/board-T2-0.80mm.ngc"},
      {"rev.v2/board", "rev.v2/board-T2-0.80mm"},
      {"board", "board-T2-0.80mm"},
  };
  for (const auto& [output, name] : kCases) {
    EXPECT_EQ(SplitName(output, 2, 0.8), name) << output;
  }
}

// What a machine leaves unsaid, worked out in the program's unit.
TEST(MachineDefaults, ChangeHeightAndProbeInTheProgramsUnit) {
  GCodeLayout layout;
  layout.machine.dialect = FindDialect("grbl");
  layout.unit = UNIT_MM;
  layout.higher_val = 3;
  EXPECT_EQ(ChangeZ(layout), 25.0);
  layout.higher_val = 40;  // never below the safe height
  EXPECT_EQ(ChangeZ(layout), 40.0);
  layout.machine.change_z = 30;
  EXPECT_EQ(ChangeZ(layout), 30.0);
  layout.unit = UNIT_INCH;
  layout.higher_val = 0.2;
  layout.machine.change_z.reset();
  EXPECT_DOUBLE_EQ(ChangeZ(layout), 25.0 / 25.4);
  EXPECT_DOUBLE_EQ(ProbeFeed(layout), kDefaultProbeFeedMm / 25.4);
  EXPECT_DOUBLE_EQ(ProbeDepth(layout), kDefaultProbeDepthMm / 25.4);
  EXPECT_EQ(PeckCount(3, -1.6, 0.6), 8);
  EXPECT_EQ(PeckCount(3, -1.6, 0), 1);
}

}  // namespace
