/*
 * Checks the plain reading of one line at a time, with no state carried between lines.
 * ParseDrillLine reports what a line gave through has_x, has_y and has_tool, so a coordinate of 0
 * can be told from a missing one. Its second argument decides whether a T counts.
 */
#include "drill/plain_line.h"

#include <gtest/gtest.h>

namespace {

// Whichever mark comes first cuts, so "T1%;x" leaves "T1"; a mark in the first column leaves an
// empty string.
TEST(StripComment, CutsAtFirstPercentOrSemicolon) {
  EXPECT_EQ(StripComment("X100Y200;drill here"), "X100Y200");
  EXPECT_EQ(StripComment(";X100Y200"), "");
  EXPECT_EQ(StripComment("%"), "");
  EXPECT_EQ(StripComment("T1%;x"), "T1");
  EXPECT_EQ(StripComment("X1"), "X1");
}

TEST(TrimSpace, BothEndsOnly) {
  EXPECT_EQ(TrimSpace(" \t\v\f\r\nX1 Y2 \r"), "X1 Y2");
  EXPECT_EQ(TrimSpace("   "), "");
}

// A T with no number behind it gives tool 0. The exception for METRIC holds in capitals only:
// "metric,tz" does select tool 0.
TEST(ParseDrillLine, HeaderLinesSayNothing) {
  for (const char* line :
       {"M48", "METRIC,TZ", "M30", "G90", "G05", "%", "", "  ", "INCH,TZ"}) {
    SCOPED_TRACE(line);
    const DrillLine parsed = ParseDrillLine(line, false);
    EXPECT_FALSE(parsed.has_x || parsed.has_y || parsed.has_tool);
  }
  // With tools on, "METRIC" and "M48" lines still select nothing...
  EXPECT_FALSE(ParseDrillLine("METRIC,TZ", true).has_tool);
  EXPECT_FALSE(ParseDrillLine("M48 T1", true).has_tool);
  // ...but any other T does, also inside a keyword.
  for (const char* line : {"INCH,TZ", "FMAT,2", "DETECT,ON", "metric,tz"}) {
    SCOPED_TRACE(line);
    const DrillLine parsed = ParseDrillLine(line, true);
    EXPECT_TRUE(parsed.has_tool);
    EXPECT_EQ(parsed.tool, 0);
  }
}

// A letter without a readable number still counts as given, with value 0, as "X" and "XINF" show.
// Of two pairs on a line the first is kept: "X1Y2G85X3Y4" gives 1, 2.
TEST(ParseDrillLine, Coordinates) {
  struct Case {
    const char* line;
    bool has_x, has_y;
    double x, y;
  };
  const Case kCases[] = {
      {"X012700Y003810", true, true, 12700, 3810},
      {"X-500Y1000", true, true, -500, 1000},
      {"x100y200", true, true, 100, 200},
      {"X1Y2G85X3Y4", true, true, 1, 2},
      {"Y2000", false, true, 0, 2000},
      {"X", true, false, 0, 0},
      {"X-001000 Y030000", true, true, -1000, 30000},
      {"XINF", true, false, 0, 0},
      {"X+039751Y+017780", true, true, 39751, 17780},
      {"X100Y200;drill here", true, true, 100, 200},
      {";X100Y200", false, false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const DrillLine parsed = ParseDrillLine(c.line, false);
    EXPECT_EQ(parsed.has_x, c.has_x);
    EXPECT_EQ(parsed.has_y, c.has_y);
    EXPECT_EQ(parsed.x, c.x);
    EXPECT_EQ(parsed.y, c.y);
    EXPECT_FALSE(parsed.has_tool);
  }
}

TEST(ParseDrillLine, ToolsOnlyWhenUsed) {
  EXPECT_FALSE(ParseDrillLine("T2X100Y200", false).has_tool);
  const DrillLine parsed = ParseDrillLine("T2X100Y200", true);
  EXPECT_TRUE(parsed.has_tool);
  EXPECT_EQ(parsed.tool, 2);
  EXPECT_TRUE(parsed.has_x && parsed.has_y);
  EXPECT_EQ(ParseDrillLine("T3C0.8F200", true).tool, 3);
  // 4294967295 is 2^32 - 1, which comes out as -1 in a 32-bit int.
  EXPECT_EQ(ParseDrillLine("t4294967295", true).tool, -1);
}

}  // namespace
