// Programs for real controllers, run as they stand: every corpus file
// under --machine=linuxcnc goes through LinuxCNC's interpreter with the
// tool table the program itself wrote, and under --machine=grbl through a
// check of every line against what GRBL 1.1 accepts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gcode/dialect.h"
#include "tests/e2e/interpreter.h"
#include "tests/e2e/machine_checks.h"
#include "tests/e2e/run_program.h"
#include "tests/test_sizes.h"

namespace {

TEST(MachineLinuxCnc, EveryCorpusProgramDrillsEachHoleOnceWithTheSpindleOn) {
  const std::string rs274 = RequireRs274();
  if (rs274.empty()) {
    return;
  }
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& file : files) {
    for (const char* tools : {"-tn", "-t"}) {
      CTempDir dir;
      // Slots are rows of holes of a machine's own spacing (the generic
      // list keeps the cusp's): BoardSlots checks them; here the holes.
      const std::vector<std::string> common = {
          "-i" + file, tools, "--units=mm", "-z-1.6", "-Z3", "--slots=skip"};
      if (RunQuenlith(Args(common, {"-ogeneric.nc"}), dir.path()).exit_status !=
          0) {
        continue;  // not a drill file: nothing to compare with
      }
      const std::vector<Point> expected =
          GenericHoles(ReadFile(dir / "generic.nc"));
      for (const std::vector<std::string>& cycle : kCycles) {
        SCOPED_TRACE(file + " " + tools + " " + cycle.back());
        const ProgramRun run = RunQuenlith(
            Args(Args(common, {"-ojob.ngc", "--machine=linuxcnc", "--feed=100",
                               "--spindle=10000", "--tool-table=job.tbl"}),
                 cycle),
            dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.out;
        std::string canon;
        ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
            << ReadFile(dir / "interp.log");
        const Drilled drilled = FromCanon(canon, -1.6);
        ExpectSameHoles(drilled.holes, expected);
        EXPECT_EQ(drilled.feeds_without_spindle, 0u);
        if (cycle[0] != "--cycle=peck") {
          EXPECT_EQ(drilled.feeds, expected.size());
        }
      }
    }
  }
}

// GRBL 1.1's words, once spaces and comments are stripped.
TEST(MachineGrbl, EveryCorpusProgramPassesTheGrblWordList) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  // Under the sanitizers and under Wine each file runs one combination of
  // tool change and cycle, the combinations taken in turn: every file and
  // every combination is run, in a ninth of the time.
  const bool in_turn = kSanitizedBuild || TestingWindowsBuild();
  size_t file_index = 0;
  for (const std::string& file : files) {
    ++file_index;
    size_t combination = 0;
    CTempDir second;  // every program of this file, for the second reading
    std::string second_expected;
    int kept_count = 0;
    for (const char* tools : {"-tn", "-t"}) {
      CTempDir dir;
      // Slots are rows of holes of a machine's own spacing (the generic
      // list keeps the cusp's): BoardSlots checks them; here the holes.
      const std::vector<std::string> common = {
          "-i" + file, tools, "--units=mm", "-z-1.6", "-Z3", "--slots=skip"};
      if (RunQuenlith(Args(common, {"-ogeneric.nc"}), dir.path()).exit_status !=
          0) {
        continue;
      }
      const std::vector<Point> expected =
          GenericHoles(ReadFile(dir / "generic.nc"));
      for (const char* change : {"pause", "m6", "split"}) {
        for (const std::vector<std::string>& cycle : kCycles) {
          const size_t combinations = 3 * std::size(kCycles);
          if (in_turn &&
              combination++ % combinations != file_index % combinations) {
            continue;
          }
          SCOPED_TRACE(file + " " + tools + " " + change + " " + cycle.back());
          const ProgramRun run = RunQuenlith(
              Args(Args(common, {"-ojob.nc", "--machine=grbl", "--feed=100",
                                 "--spindle=10000", "--spinup=1",
                                 std::string("--tool-change=") + change}),
                   cycle),
              dir.path());
          ASSERT_EQ(run.exit_status, 0) << run.out;
          std::vector<Point> drilled;
          const bool split =
              std::string(change) == "split" && std::string(tools) == "-t";
          for (const std::string& name : dir.List()) {
            const bool is_part = name.rfind("job-T", 0) == 0;
            if ((split && is_part) || (!split && name == "job.nc")) {
              const size_t before = drilled.size();
              const std::string program = ReadFile(dir / name);
              const std::string fault = GrblFault(
                  program, -1.6, std::string(change) == "m6", &drilled);
              EXPECT_EQ(fault, "") << name;
              // Kept for the second reading, with what it must find.
              const std::string kept =
                  second.path() + "/" + std::to_string(++kept_count) + ".nc";
              WriteFile(kept, program);
              second_expected += "== " + kept + "\n";
              for (size_t i = before; i < drilled.size(); ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "%.3f %.3f\n", drilled[i].x,
                              drilled[i].y);
                second_expected += line;
              }
            }
          }
          if (!split) {
            ExpectSameHoles(drilled, expected);
          } else {
            EXPECT_EQ(drilled.size(), expected.size());
          }
          for (const std::string& name : dir.List()) {
            if (name.rfind("job", 0) == 0) {
              std::remove((dir / name).c_str());
            }
          }
        }
      }
    }
    if (HasSecondReader() && kept_count > 0) {
      SCOPED_TRACE(file + ": cncjs's gcode-interpreter");
      std::vector<std::string> programs;
      for (int i = 1; i <= kept_count; ++i) {
        programs.push_back(second.path() + "/" + std::to_string(i) + ".nc");
      }
      EXPECT_EQ(FirstDifference(SecondReading(second.path(), programs),
                                second_expected),
                "");
    }
  }
}

// One small board per dialect and cycle, byte for byte: every machine row
// of the table has its goldens, so a new controller comes with them.
TEST(MachineLinuxCnc, ChangePositionTouchOffAndEndAreRun) {
  const std::string rs274 = RequireRs274();
  if (rs274.empty()) {
    return;
  }
  CTempDir dir;
  const ProgramRun run = RunQuenlith(
      {"-i" QUENLITH_EXAMPLES "/board.drl", "-ojob.ngc", "-t",
       "--machine=linuxcnc", "--units=mm", "--feed=100", "--spindle=9000",
       "--spinup=1", "--change-z=30", "--change-xy=5,6", "--touch-off=1.5",
       "--probe-xy=7,8", "--tool-length-offsets", "--end-z=40", "--end-xy=0,0",
       "--tool-table=job.tbl", "-z-1.6"},
      dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  std::string canon;
  ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
      << ReadFile(dir / "interp.log");
  for (const char* call :
       {"STRAIGHT_PROBE(7.0000, 8.0000, 0.0000", "USE_TOOL_LENGTH_OFFSET",
        "DWELL(1.0000)", "CHANGE_TOOL(1)", "CHANGE_TOOL(2)"}) {
    EXPECT_NE(canon.find(call), std::string::npos) << call;
  }
  // The last move goes to the end position at the end height.
  const size_t last = canon.rfind("STRAIGHT_TRAVERSE(");
  ASSERT_NE(last, std::string::npos);
  const std::string end = "STRAIGHT_TRAVERSE(0.0000, 0.0000, 40.0000,";
  EXPECT_EQ(canon.substr(last, end.size()), end);
  const Drilled drilled = FromCanon(canon, -1.6);
  EXPECT_EQ(drilled.holes.size(), 7u);
  EXPECT_EQ(drilled.feeds_without_spindle, 0u);
}

}  // namespace

namespace {

// The alignment pins' program passes GRBL's word list (their positions
// are checked in BoardAlignment).
TEST(MachineGrbl, AlignmentPinsPassTheWordList) {
  for (const char* side : {"--alignment-axis=x", "--mirror=y"}) {
    SCOPED_TRACE(side);
    CTempDir dir;
    const ProgramRun run =
        RunQuenlith({"-i" QUENLITH_EXAMPLES "/board.drl", "-oout.nc",
                     "--units=mm", "--machine=grbl", "--feed=100", "-z-1.6",
                     "--alignment-holes=3,4", side},
                    dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    std::vector<Point> full_depth;
    EXPECT_EQ(GrblFault(ReadFile(dir / "out.nc"), -1.6, false, &full_depth),
              "");
    EXPECT_EQ(full_depth.size(), 7u + 4u);
  }
}

}  // namespace
