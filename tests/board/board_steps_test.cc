// The board's pure steps, each on a small table: merging files, the holes
// two files share, slots as rows of holes, and the work area.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board/merge.h"
#include "board/slots.h"
#include "board/tool_table.h"
#include "board/work_area.h"

namespace {

// A table with one slot per (tool, diameter), each holding `holes`.
void Fill(CToolTable* table,
          const std::vector<std::pair<int32_t, double>>& tools,
          const std::vector<CDrillPoint>& holes) {
  for (size_t i = 0; i < tools.size(); ++i) {
    const int slot = i == 0 ? 0 : table->AddSlot(tools[i].first);
    table->set_tool(slot, tools[i].first);
    table->set_diameter(slot, tools[i].second);
    for (const CDrillPoint& hole : holes) {
      table->AppendHole(slot, hole);
    }
  }
}

// Tools of one size from two files become one tool, numbered by size;
// the origins say which file's tool each came from.
TEST(MergeTables, OneToolPerSizeInAscendingOrder) {
  CToolTable plated;
  CToolTable unplated;
  Fill(&plated, {{1, 0.8}, {2, 1.0}}, {{1, 1}});
  Fill(&unplated, {{1, 3.0}, {2, 0.8005}}, {{5, 5}});
  CToolTable merged;
  std::vector<std::vector<ToolOrigin>> origins;
  ASSERT_TRUE(
      MergeTables({&plated, &unplated}, UNIT_MM, true, &merged, &origins));
  ASSERT_EQ(merged.slot_count(), 3);
  const double kSizes[] = {0.8, 1.0, 3.0};
  const size_t kHoles[] = {2, 1, 1};  // 0.8 and 0.8005 are one size
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(merged.tool(slot), slot + 1);
    EXPECT_DOUBLE_EQ(merged.diameter(slot), kSizes[slot]);
    EXPECT_EQ(merged.holes(slot).size(), kHoles[slot]);
  }
  ASSERT_EQ(origins[0].size(), 2u);
  EXPECT_EQ(origins[0][1].file, 1);
  EXPECT_EQ(origins[0][1].tool, 2);
  // In inches the same 0.0005 apart is 0.0127 mm: two tools.
  CToolTable in_inches;
  ASSERT_TRUE(
      MergeTables({&plated, &unplated}, UNIT_INCH, true, &in_inches, &origins));
  EXPECT_EQ(in_inches.slot_count(), 4);
}

TEST(FindSharedHoles, OneHoleInTwoFilesIsFound) {
  CToolTable first;
  CToolTable second;
  Fill(&first, {{1, 0.8}}, {{1, 1}, {2, 2}});
  Fill(&second, {{1, 0.8}}, {{1.0005, 1}, {9, 9}});
  const std::vector<SharedHoles> shared =
      FindSharedHoles({&first, &second}, UNIT_MM);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].first, 0);
  EXPECT_EQ(shared[0].second, 1);
  EXPECT_EQ(shared[0].holes, 1u);
  // Another size at that place is another hole.
  CToolTable other_size;
  Fill(&other_size, {{1, 1.0}}, {{1, 1}});
  EXPECT_TRUE(FindSharedHoles({&first, &other_size}, UNIT_MM).empty());
}

// A row's holes stand at most SlotPitch apart, both ends drilled; the
// cusp stays within the limit.
TEST(ApplySlotMode, RowsMillingAndSkipping) {
  struct Case {
    SlotMode mode;
    size_t holes;  // after the step, beside the one plain hole
    size_t cuts;
    size_t skipped;
  };
  // The plain list's rows keep the cusp; a machine's never overlap a hole
  // by more than half (a 1 mm bit: 0.5 apart, where the cusp gives 0.436).
  const double cusp = SlotPitch(1.0, kMaxSlotCuspMm, SPACING_BY_CUSP);
  EXPECT_NEAR(1.0 / 2 - std::sqrt(0.25 - cusp * cusp / 4), kMaxSlotCuspMm,
              1e-12);
  const double pitch = SlotPitch(1.0, kMaxSlotCuspMm);
  EXPECT_EQ(pitch, 0.5);
  // Small bits, whose cusp pitch is more than half of them, keep it.
  EXPECT_NEAR(SlotPitch(0.6, kMaxSlotCuspMm),
              SlotPitch(0.6, kMaxSlotCuspMm, SPACING_BY_CUSP), 1e-15);
  EXPECT_GT(SlotPitch(0.6, kMaxSlotCuspMm), 0.3);
  // A 5 mm slot of a 1 mm bit: ceil(5 / pitch) + 1 holes in its row.
  const size_t row = static_cast<size_t>(std::ceil(5.0 / pitch)) + 1;
  const Case kCases[] = {{SLOTS_DRILL, 1 + row, 0, 0},
                         {SLOTS_MILL, 1, 1, 0},
                         {SLOTS_SKIP, 1, 0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    CToolTable table;
    Fill(&table, {{1, 1.0}}, {{0, 0}});
    table.AppendCut(0, {{10, 0}, {15, 0}, 1.0});
    const SlotCounts counts =
        ApplySlotMode(c.mode, UNIT_MM, SPACING_HALF_BIT_AT_LEAST, &table);
    EXPECT_EQ(counts.slots, 1u);
    EXPECT_EQ(counts.skipped, c.skipped);
    EXPECT_EQ(table.holes(0).size(), c.holes);
    EXPECT_EQ(table.cuts(0).size(), c.cuts);
    if (c.mode == SLOTS_DRILL) {
      EXPECT_EQ(table.holes(0)[1].x, 10);
      EXPECT_EQ(table.holes(0).back().x, 15);
      for (size_t i = 2; i < table.holes(0).size(); ++i) {
        EXPECT_LE(table.holes(0)[i].x - table.holes(0)[i - 1].x, pitch + 1e-12);
      }
    }
  }
}

TEST(WorkArea, FirstPointOutsideAndFirstHeightAbove) {
  CToolTable table;
  Fill(&table, {{1, 1.0}}, {{1, 1}, {50, 1}});
  table.AppendCut(0, {{2, 2}, {2, 70}, 1.0});
  struct Case {
    CDrillPoint area;
    std::optional<CDrillPoint> change;
    const char* what;  // nullptr: all inside
  };
  const Case kCases[] = {
      {{100, 100}, std::nullopt, nullptr},
      {{40, 100}, std::nullopt, "the hole"},
      {{100, 60}, std::nullopt, "the slot end"},
      {{100, 100}, CDrillPoint{-1, 0}, "the tool-change position"},
  };
  for (const Case& c : kCases) {
    const WorkAreaProblem problem =
        FirstOutside(table, {{"the tool-change position", c.change}}, c.area);
    if (c.what == nullptr) {
      EXPECT_EQ(problem.what, nullptr);
    } else {
      ASSERT_NE(problem.what, nullptr);
      EXPECT_STREQ(problem.what, c.what);
    }
  }
  const WorkAreaProblem above = FirstAbove({{"the safe height", 5.0},
                                            {"the end height", std::nullopt},
                                            {"the R plane", 12.0}},
                                           10.0);
  ASSERT_NE(above.what, nullptr);
  EXPECT_STREQ(above.what, "the R plane");
  EXPECT_EQ(above.z, 12.0);
  EXPECT_EQ(FirstAbove({{"the safe height", 10.0}}, 10.0).what, nullptr);
}

}  // namespace
