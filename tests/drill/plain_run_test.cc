/*
 * Tests reading a drill file in runs that are parsed apart and then joined. ReadDrillRun parses a
 * run without knowing the position before it, and CompleteDrillRun fills in what was left open and
 * returns the position after it. Runs must therefore be completed in file order, each from the
 * position the last one returned. ReadDrillRuns does the parsing on worker threads, and the table
 * must come out as if the file had been read in one run.
 */
#include "drill/plain_run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "drill/plain_reader.h"
#include "drill/plain_run_reader.h"
#include "tests/drill/random_drill_text.h"

namespace {

TEST(DrillRun, OpenHolesTakeTheCoordinatesBeforeTheRun) {
  DrillRun run;
  ReadDrillRun("T2\nY5\r\nX1\nX2Y3\n", 1.0, true, &run);
  ASSERT_TRUE(run.result.ok());
  EXPECT_EQ(run.lines, 4u);
  EXPECT_EQ(run.without_x, 1u);  // Y5 comes before any X
  EXPECT_EQ(run.without_y, 0u);
  ASSERT_EQ(run.tools.size(), 1u);
  EXPECT_EQ(run.tools[0].hole, 0u);
  EXPECT_EQ(run.tools[0].tool, 2);
  // From (7, 8), "Y5" takes X 7 and becomes (7, 5); "X1" then takes its Y from within the run,
  // giving (1, 5). The last hole is the position for the next run.
  const CDrillPoint after = CompleteDrillRun({7, 8}, &run);
  EXPECT_EQ(run.holes, (std::vector<CDrillPoint>{{7, 5}, {1, 5}, {2, 3}}));
  EXPECT_EQ(after, (CDrillPoint{2, 3}));

  ReadDrillRun("M48\n;X9\n", 1.0, true, &run);  // reused: nothing is left over
  EXPECT_TRUE(run.holes.empty());
  EXPECT_TRUE(run.tools.empty());
  // A run without holes hands the position on unchanged; otherwise a run of comments would lose
  // it.
  EXPECT_EQ(CompleteDrillRun({7, 8}, &run), (CDrillPoint{7, 8}));
}

// Copies of all that a reading leaves, so that two readings can be compared after their tables are
// gone.
struct TableText {
  ReadResult result;
  std::vector<int> tools;
  std::vector<std::vector<CDrillPoint>> holes;
};

TableText ReadTable(const std::string& text, bool use_tools, const RunCut& cut,
                    double unit = 0.001) {
  CStringSource source(text);
  CToolTable table;
  TableText read;
  read.result = ReadDrillFile(&source, unit, use_tools, &table, cut);
  for (int i = 0; i < table.slot_count(); ++i) {
    read.tools.push_back(table.tool(i));
    read.holes.push_back(table.holes(i));
  }
  return read;
}

// A run size of 2^30 is larger than any text here, so the file is read as a single run: the
// reference for the other cuts.
const RunCut kOneRun = {size_t{1} << 30, 1, 1};

// How a file is cut into runs, and how many threads read them, must not
// show in what is read: not in the holes, the slots, nor in the line an
// error is reported at.
TEST(DrillRun, ReadingIsTheSameHoweverTheFileIsCut) {
  // Tools up to 300 go past the 256 slots, so the error falls in the middle of the text.
  std::string many_tools;
  for (int tool = 2; tool <= 300; ++tool) {
    many_tools += "T" + std::to_string(tool) + "\nX1\n";
  }
  // Puts a tool too many and a coordinate out of range on the same line, to fix which of the two
  // is reported.
  std::string tool_and_range_on_one_line = many_tools;
  tool_and_range_on_one_line.replace(many_tools.find("T257\n"), 5,
                                     "T257X1e999\n");
  // This line of over 5000 characters is longer than the largest run size below, 4096.
  const std::string long_line =
      "X1\n" + std::string(5000, '7') + "Y" + std::string(20, '3') + "\nY2\n";
  const std::vector<std::string> kTexts = {
      "Y5\nX1\nX2Y3\n\nY4\nX\nx6y7\n",
      "T1\nX1Y1\nT2\nY2\nT1\nX3\nT3X4Y4\nT2\n",
      "X1\nY1\nX2\nY3\nX1e999\nX2\n",
      "X1Y1\r\nX2Y2\x1aX3Y3\n",
      "X1Y1\nX2Y2",
      long_line,
      many_tools,
      tool_and_range_on_one_line,
      RandomDrillText(1, 3000),
      RandomDrillText(2, 3000) + "X1e999\n" + RandomDrillText(3, 100),
  };
  const RunCut kCuts[] = {
      {1, 1, 1},   {2, 3, 2},  {3, 7, 4},    {8, 2, 3},
      {13, 64, 8}, {64, 5, 2}, {4096, 0, 0},
  };
  for (size_t t = 0; t < kTexts.size(); ++t) {
    SCOPED_TRACE("text " + std::to_string(t));
    for (const bool use_tools : {false, true}) {
      const TableText whole = ReadTable(kTexts[t], use_tools, kOneRun);
      for (const RunCut& cut : kCuts) {
        SCOPED_TRACE("run size " + std::to_string(cut.run_size));
        const TableText pieces = ReadTable(kTexts[t], use_tools, cut);
        EXPECT_EQ(pieces.result.status, whole.result.status);
        EXPECT_EQ(pieces.result.line, whole.result.line);
        EXPECT_EQ(pieces.tools, whole.tools);
        EXPECT_EQ(pieces.holes, whole.holes);
      }
    }
  }
  // The cases above reach the outcomes they are there for.
  EXPECT_EQ(ReadTable(kTexts[2], false, kOneRun).result.line, 5u);
  EXPECT_EQ(ReadTable(many_tools, true, kOneRun).result.status,
            READ_TOO_MANY_TOOLS);
  const ReadResult both =
      ReadTable(tool_and_range_on_one_line, true, kOneRun).result;
  EXPECT_EQ(both.status, READ_TOO_MANY_TOOLS);  // the tool comes first
  EXPECT_EQ(both.line, 2 * 255u + 1);
  // With tools off the T is passed over, so the same line fails for its coordinate instead.
  EXPECT_EQ(ReadTable(tool_and_range_on_one_line, false, kOneRun).result.status,
            READ_COORD_RANGE);
}

// An exception that leaves a std::thread's function ends the program, so it has to be carried over
// to the calling thread, with one worker as with three.
TEST(DrillRun, AnExceptionOnAWorkerReachesTheCaller) {
  const std::string text = RandomDrillText(4, 2000);
  for (const size_t workers : {1, 3}) {
    CStringSource source(text);
    RunCut cut;
    cut.run_size = 100;
    cut.workers = workers;
    EXPECT_THROW(ReadDrillRuns(
                     &source, 1.0, false, cut,
                     [](size_t, DrillRun*) {
                       throw std::runtime_error("a worker fails");
                     },
                     [](size_t, DrillRun*) { return true; }),
                 std::runtime_error);
  }
}

TEST(DrillRun, RunsStopWhenTakeSaysSo) {
  const std::string text = RandomDrillText(5, 2000);
  CStringSource source(text);
  RunCut cut;
  cut.run_size = 100;
  // A plain counter, so the test relies on the calls of the last callback not overlapping.
  size_t taken = 0;
  // Stopping early is no failure: the result is still true. The text has at least 2000 bytes, far
  // more than three runs of 100, so a count of 3 shows that no run was handed over after the
  // refusal.
  EXPECT_TRUE(ReadDrillRuns(
      &source, 1.0, false, cut, [](size_t, DrillRun*) {},
      [&](size_t, DrillRun*) { return ++taken < 3; }));
  EXPECT_EQ(taken, 3u);
}

}  // namespace
