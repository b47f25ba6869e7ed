/*
 * Cuts sample data into runs with CRunCutter and compares them with the expected strings, line
 * ends included. CutRuns drains the cutter through Next and then hands back failed(), so a test
 * can check both the runs and how the source ended.
 */
#include "drill/run_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/byte_streams.h"

namespace {

using Runs = std::vector<std::string>;

Runs CutRuns(ByteSource* source, size_t size, bool* failed) {
  CRunCutter cutter(source, size);
  Runs runs;
  std::string run;
  while (cutter.Next(&run)) {
    runs.push_back(run);
  }
  *failed = cutter.failed();
  return runs;
}

TEST(RunCutter, RunsAreTheShortestWholeLinesOfAtLeastTheSize) {
  const std::string y_line = std::string(40, 'Y') + "\n";
  const std::string data = "M48\r\nT1C0.8\nX1Y2\rZ\n\n" + y_line + "last";
  // With size 6, "M48\r\n" has 5 bytes and takes in the next line; with size 12 the same two lines
  // make exactly 12 bytes, which is enough to close the run.
  const struct {
    size_t size;
    Runs runs;
  } kCases[] = {
      {1, {"M48\r\n", "T1C0.8\n", "X1Y2\rZ\n", "\n", y_line, "last"}},
      {6, {"M48\r\nT1C0.8\n", "X1Y2\rZ\n", "\n" + y_line, "last"}},
      {12, {"M48\r\nT1C0.8\n", "X1Y2\rZ\n\n" + y_line, "last"}},
      {1000, {data}},
  };
  for (const auto& c : kCases) {
    for (const size_t step : {size_t{1}, size_t{5}, data.size()}) {
      SCOPED_TRACE(std::to_string(c.size) + " in steps of " +
                   std::to_string(step));
      // Starts as true, so the check below passes only if CutRuns has written false.
      bool failed = true;
      CSteppedSource source(data, step);
      EXPECT_EQ(CutRuns(&source, c.size, &failed), c.runs);
      EXPECT_FALSE(failed);
    }
  }
}

TEST(RunCutter, ALineLongerThanManyRunsIsOneRun) {
  const std::string long_line = std::string(300000, '7') + "\n";
  bool failed = true;
  CSteppedSource source("X1\n" + long_line + "Y2\n", 4096);
  EXPECT_EQ(CutRuns(&source, 64, &failed), (Runs{"X1\n" + long_line, "Y2\n"}));
}

TEST(RunCutter, CtrlZEndsTheData) {
  bool failed = true;
  CStringSource source("X1\nX2\x1aX3\n");
  EXPECT_EQ(CutRuns(&source, 100, &failed), (Runs{"X1\nX2"}));
  // The Ctrl-Z comes right after a line end, so nothing is left over and no empty run follows.
  CSteppedSource stepped("X1\nX2\n\x1a", 1);
  EXPECT_EQ(CutRuns(&stepped, 1, &failed), (Runs{"X1\n", "X2\n"}));
}

TEST(RunCutter, AfterAReadErrorOnlyWholeLinesCount) {
  CFailingSource source("X1\nX2");
  bool failed = false;
  // The unterminated "X2" may be a line cut short: it is not passed on.
  EXPECT_EQ(CutRuns(&source, 100, &failed), (Runs{"X1\n"}));
  EXPECT_TRUE(failed);
}

}  // namespace
