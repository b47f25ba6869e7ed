/*
 * Checks the table that files holes under tools. It starts with slot 0 for tool 1, gives each
 * added tool the next index, and answers -1 both when a tool is not found and when no slot is
 * left.
 */
#include "board/tool_table.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolTable, FreshTableHasOneEmptySlotForToolOne) {
  CToolTable table;
  EXPECT_EQ(table.slot_count(), 1);
  EXPECT_EQ(table.tool(0), 1);
  EXPECT_TRUE(table.holes(0).empty());
  EXPECT_EQ(table.FindSlot(1), 0);
  EXPECT_EQ(table.FindSlot(0), -1);
}

TEST(ToolTable, SlotsKeepTheOrderTheyWereAddedIn) {
  CToolTable table;
  EXPECT_EQ(table.AddSlot(7), 1);
  EXPECT_EQ(table.AddSlot(3), 2);
  EXPECT_EQ(table.AddSlot(0), 3);
  EXPECT_EQ(table.tool(1), 7);
  EXPECT_EQ(table.tool(2), 3);
  EXPECT_EQ(table.FindSlot(3), 2);
  EXPECT_EQ(table.FindSlot(0), 3);
}

TEST(ToolTable, HolesKeepAppendOrderAcrossGrowth) {
  CToolTable table;
  for (int i = 0; i < 1000; ++i) {
    table.AppendHole(0, {static_cast<double>(i), -i * 0.5});
  }
  ASSERT_EQ(table.holes(0).size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(table.holes(0)[i].x, i);
    EXPECT_EQ(table.holes(0)[i].y, -i * 0.5);
  }
}

TEST(ToolTable, AtMost256Slots) {
  CToolTable table;
  // Slot 0 already belongs to tool 1, so tool 2 lands in slot 1 and tool 256 in slot 255, the
  // last. The later add of 999 must fail without changing the count.
  for (int tool = 2; tool <= 256; ++tool) {
    ASSERT_EQ(table.AddSlot(tool), tool - 1);
  }
  EXPECT_EQ(table.slot_count(), 256);
  EXPECT_EQ(table.tool(255), 256);
  EXPECT_EQ(table.AddSlot(999), -1);
  EXPECT_EQ(table.slot_count(), 256);
  EXPECT_EQ(table.FindSlot(999), -1);
}

}  // namespace
