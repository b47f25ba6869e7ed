// What the machine options and machine files make: the goldens per
// dialect and cycle, the combinations refused, the machine file's keys,
// one program per tool, and the tool numbers a controller takes.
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

// The expected files are named from the dialect's own name and the cycle, so a row named grbl
// needs board-grbl-plain.nc, board-grbl-dwell.nc and board-grbl-peck.nc under the machine test
// data. The whole program is compared, so a change to one number format or comment in the output
// means new expected files.
TEST(MachineGolden, SmallBoardPerDialectAndCycle) {
  // Each entry pairs a --cycle value with the options that go with it. A dwell without --dwell and
  // a peck without --peck are refused (see BadCombinationsAndValuesWriteNothing), so those two
  // cannot run with an empty list; --retract is an extra that puts the retract height into the
  // peck program.
  const std::vector<std::pair<std::string, std::vector<std::string>>> kCases = {
      {"plain", {}},
      {"dwell", {"--dwell=0.5"}},
      {"peck", {"--peck=0.6", "--retract=1"}}};
  for (size_t row = 0; row < DialectRowCount(); ++row) {
    const Dialect& dialect = DialectRows()[row];
    if (!dialect.sets_modes) {
      continue;  // the flat list has goldens of its own
    }
    const char* machine = dialect.name;
    for (const auto& [cycle, extra] : kCases) {
      const std::string name =
          std::string("board-") + machine + "-" + cycle + ".nc";
      SCOPED_TRACE(name);
      CTempDir dir;
      const ProgramRun run =
          RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-oout.nc",
                            "-t", std::string("--machine=") + machine,
                            "--units=mm", "--feed=120", "--spindle=10000",
                            "--spinup=2", "-z-1.6", "-Z3", "--cycle=" + cycle},
                           extra),
                      dir.path());
      // ASSERT leaves the whole test, so the first conversion that fails also ends the remaining
      // cycles and dialects. The comparison below is an EXPECT, so one run can report several
      // differing programs.
      ASSERT_EQ(run.exit_status, 0) << run.out;
      EXPECT_EQ(ReadFile(dir / "out.nc"),
                ReadFile(QUENLITH_TEST_DATA "/machine/" + name));
    }
  }
}

// Options that cannot make a runnable program stop before anything is
// written, each with its message.
TEST(MachineOptions, BadCombinationsAndValuesWriteNothing) {
  // One refused command line. The status is 1 for an option that is misplaced, lacking or out of
  // range, and 2 for the peck count, which is worked out from several values together.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string grbl = "--machine=grbl";
  // Each row should break one rule, since the message is compared whole. The --retract=6 and
  // --change-z=2 rows give no -Z, so they rest on the default safe height lying below 6 and above
  // 2; a new default outside that range breaks them. --change-xy=1 fails because a position takes
  // two numbers, as in 5,6. With --peck=1e-5, the 1.8 mm below the surface alone would need 180000
  // pecks against a limit of 1000.
  const Case kCases[] = {
      {{"--cycle=peck"},
       1,
       "Error: option --cycle is for a machine dialect: give "
       "--machine=linuxcnc or --machine=grbl\n"},
      {{"--spinup=2", "--machine=generic"},
       1,
       "Error: option --spinup is for a machine dialect: give "
       "--machine=linuxcnc or --machine=grbl\n"},
      {{"-z0", grbl, "--feed=100", "-u1"},
       1,
       "Error: --machine=grbl writes the units word (G20/G21), so the "
       "coordinates' unit must be known: give --units=mm or --units=inch\n"},
      {{"-z0", "--machine=linuxcnc", "--units=mm"},
       1,
       "Error: --machine=linuxcnc refuses a plunge without a feed rate: "
       "give --feed=<rate>\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--cycle=dwell"},
       1,
       "Error: --cycle=dwell needs --dwell=<seconds>\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--cycle=peck"},
       1,
       "Error: --cycle=peck needs --peck=<depth>\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--retract=6"},
       1,
       "Error: --retract must lie above the drilling depth (-z) and not "
       "above the safe height (-Z)\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--change-z=2"},
       1,
       "Error: --change-z is below the safe height (-Z)\n"},
      {{"-z0", "--machine=linuxcnc", "--units=mm", "--feed=1",
        "--tool-change=m6"},
       1,
       "Error: option --tool-change is not available with "
       "--machine=linuxcnc\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--tool-table=t.tbl"},
       1,
       "Error: option --tool-table is not available with --machine=grbl\n"},
      {{"--machine=fanuc"},
       1,
       "Error: value of option --machine is out of range\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--peck=-1", "--cycle=peck"},
       1,
       "Error: value of option --peck is out of range\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--change-xy=1"},
       1,
       "Error: value of option --change-xy is out of range\n"},
      {{"-z0", grbl, "--units=mm", "--feed=1", "--end-z=1e7"},
       1,
       "Error: value of option --end-z is out of range\n"},
      // A peck too small to count: refused before anything is written,
      // not a program without a plunge or one that grows without end.
      {{grbl, "--units=mm", "--feed=1", "-z-1.8", "--cycle=peck",
        "--peck=1e-20"},
       2,
       "Error: --peck gives more than 1000 pecks per hole from the R plane "
       "to the depth (-z)\n"},
      {{grbl, "--units=mm", "--feed=1", "-z-1.8", "--cycle=peck",
        "--peck=1e-5"},
       2,
       "Error: --peck gives more than 1000 pecks per hole from the R plane "
       "to the depth (-z)\n"},
  };
  for (const Case& c : kCases) {
    // The last argument labels the failure. back() needs a non-empty list, so a row must hold at
    // least one argument.
    SCOPED_TRACE(c.args.back());
    CTempDir dir;
    WriteFile(dir / "board.drl", "X1Y1\n");
    const ProgramRun run =
        RunQuenlith(Args({"-iboard.drl", "-t"}, c.args), dir.path());
    EXPECT_EQ(run.exit_status, c.status);
    // Equality, not a search: a second message or a stray line of progress after the banner fails
    // the case too.
    EXPECT_EQ(run.out, Banner() + c.message);
    // The directory is new for each case, so the drill file alone in the list means that neither a
    // program nor a tool table was left behind, not even a partial one.
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
}

TEST(MachineFile, OptionsFromTheFileAndTheCommandLineWins) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC\n%\nX1.0Y2.0\n");
  // This text covers the forms a machine file may take: a comment line, a comment after a value,
  // an equals sign with and without spaces, an option without a value (refine) and an empty line.
  WriteFile(dir / "router.cfg",
            "# a router\nmachine = grbl\nunits=mm\nfeed = 120 # mm/min\n"
            "safe-z = 4\ndepth = -1\nrefine\n\n");
  ProgramRun run = RunQuenlith({"-iboard.drl", "--config=router.cfg",
                                "--feed=90", "-Z6", "--spindle=manual"},
                               dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  // No -o is given, so the output takes the drill file's name with .nc. The safe height appears
  // twice at the end: once as the retract from the hole, once as the closing move before M30.
  EXPECT_EQ(ReadFile(dir / "board.nc"),
            "G17 G21 G90 G94\r\nG0 Z6.000\r\nF90.000\r\n"
            "M0 (start the spindle by hand)\r\n"
            "G0 X1.000 Y2.000\r\nG1 Z-1.000\r\nG0 Z6.000\r\n"
            "G0 Z6.000\r\nM30\r\n");
}

// A machine file can hold the whole job, its drill files too: named from
// its own folder, it runs from anywhere as the same options do.
TEST(MachineFile, HoldsTheJobsDrillFilesBesideIt) {
  CTempDir dir;
  std::filesystem::create_directory(dir / "job");
  WriteFile(dir / "job/board-PTH.drl",
            "M48\nMETRIC\n%\nT1C0.8\nT1\nX1.0Y2.0\n");
  WriteFile(dir / "job/board-NPTH.drl",
            "M48\nMETRIC\n%\nT1C3.0\nT1\nX5.0Y5.0\n");
  // The names in this file carry no folder, yet the run below starts one level up. They must
  // therefore be resolved against job/, where the machine file lies, and the program is expected
  // there as well.
  WriteFile(dir / "job/board.quenlith.cfg",
            "input = board-PTH.drl\nadd = board-NPTH.drl\nmachine = grbl\n"
            "units = mm\nfeed = 120\ndepth = -1.8\n");
  const ProgramRun from_file =
      RunQuenlith({"--config=job/board.quenlith.cfg"}, dir.path());
  ASSERT_EQ(from_file.exit_status, 0) << from_file.out << from_file.err;
  const std::string program = ReadFile(dir / "job/board-PTH.nc");
  // X5 Y5 occurs only in the added NPTH file, so finding it proves that the add line was followed
  // and not just the input line.
  EXPECT_NE(program.find("X5.000 Y5.000"), std::string::npos) << program;
  // The same job with every path given from the working directory. Its output has another name and
  // place, so the equality below also requires that the program text depends on neither.
  const ProgramRun by_hand = RunQuenlith(
      {"-ijob/board-PTH.drl", "--add=job/board-NPTH.drl", "--machine=grbl",
       "--units=mm", "--feed=120", "-z-1.8", "-oby-hand.nc"},
      dir.path());
  ASSERT_EQ(by_hand.exit_status, 0) << by_hand.out;
  EXPECT_EQ(ReadFile(dir / "by-hand.nc"), program);
  // The command line's -i wins over the file's input, and --input is -i.
  WriteFile(dir / "other.drl", "M48\nMETRIC\n%\nT1C0.8\nT1\nX7.0Y7.0\n");
  // The hole at X7 Y7 is in neither of the job's own drill files, so it can only come from the
  // input named on the command line.
  for (const char* input : {"-iother.drl", "--input=other.drl"}) {
    SCOPED_TRACE(input);
    const ProgramRun other = RunQuenlith(
        {input, "--config=job/board.quenlith.cfg", "-oother.nc"}, dir.path());
    ASSERT_EQ(other.exit_status, 0) << other.out;
    EXPECT_NE(ReadFile(dir / "other.nc").find("X7.000 Y7.000"),
              std::string::npos);
  }
  // A machine file without an input, and no -i: the usage, as before.
  WriteFile(dir / "plain.cfg", "units = mm\n");
  const ProgramRun none = RunQuenlith({"--config=plain.cfg"}, dir.path());
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_NE(none.out.find("Usage:"), std::string::npos) << none.out;
}

// The machine files shipped in examples/ make runnable programs.
TEST(MachineFile, ShippedExamplesConvertTheSampleBoard) {
  for (const char* config : {"grbl-router.cfg", "linuxcnc-mill.cfg"}) {
    SCOPED_TRACE(config);
    CTempDir dir;
    const ProgramRun run =
        RunQuenlith({"-i" QUENLITH_EXAMPLES "/board.drl", "-oboard.nc", "-t",
                     std::string("--config=" QUENLITH_EXAMPLES "/") + config},
                    dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    // Any output file will do, because its name depends on the settings in the machine file: with
    // --tool-change=split, for example, there are programs per tool and no board.nc.
    EXPECT_FALSE(dir.List().empty());
  }
}

TEST(MachineFile, BadFilesGiveTheirMessageAndWriteNothing) {
  struct Case {
    const char* text;
    int status;
    const char* message;
  };
  // A key that needs a value but has none gets the same message as one with an unreadable value.
  // The config key is refused as unknown, so a machine file cannot pull in another.
  const Case kCases[] = {
      {"machine = grbl\nflip-x = 1\n", 2,
       "machine file router.cfg line 2: unknown option flip-x\n"},
      {"refin\n", 2,
       "machine file router.cfg line 1: unknown option refin; did you mean "
       "refine?\n"},
      {"feed = 1\nfeed = 2\n", 1,
       "Error in machine file \"router.cfg\" line 2: feed is given twice\n"},
      {"feed = fast\n", 1,
       "Error in machine file \"router.cfg\" line 1: value of option --feed "
       "is out of range\n"},
      {"feed\n", 1,
       "Error in machine file \"router.cfg\" line 1: value of option --feed "
       "is out of range\n"},
      {"config = other.cfg\n", 2,
       "machine file router.cfg line 1: unknown option config\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    CTempDir dir;
    WriteFile(dir / "board.drl", "X1Y1\n");
    WriteFile(dir / "router.cfg", c.text);
    const ProgramRun run =
        RunQuenlith({"-iboard.drl", "--config=router.cfg"}, dir.path());
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, Banner() + c.message);
    EXPECT_EQ(dir.List(), (Names{"board.drl", "router.cfg"}));
  }
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1Y1\n");
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "--config=missing.cfg"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(
      run.out,
      Banner() + "Error opening machine file \"missing.cfg\" for reading\n");
}

TEST(MachineSplit, OneProgramPerToolNamedAfterItsBit) {
  CTempDir dir;
  const ProgramRun run =
      RunQuenlith({"-z0", "-i" QUENLITH_EXAMPLES "/board.drl", "-oboard.nc",
                   "-t", "--machine=grbl", "--units=mm", "--feed=100",
                   "--spindle=10000", "--tool-change=split", "--report"},
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  // The exact list also shows that no combined board.nc is written next to the split programs.
  EXPECT_EQ(dir.List(), (Names{"board-T1-0.80mm.nc", "board-T2-1.00mm.nc"}));
  EXPECT_NE(run.out.find("Programs written, one per tool: board-T1-0.80mm.nc "
                         "board-T2-1.00mm.nc\n"),
            std::string::npos)
      << run.out;
  const std::string first = ReadFile(dir / "board-T1-0.80mm.nc");
  // rfind with position 0 can match only at the start, so this tests for a prefix: each split
  // program must set its own modes, since it is run alone.
  EXPECT_EQ(first.rfind("G17 G21 G90 G94\r\n", 0), 0u);
  // No pause may appear in a program for a single tool. The closing M30 does not trip this search,
  // as it does not contain the text M0.
  EXPECT_EQ(first.find("M0"), std::string::npos);
  EXPECT_EQ(GenericHoles(first).size(), 4u);
}

TEST(MachineSplit, FilesOfAnEarlierRunAreNamedNotDeleted) {
  CTempDir dir;
  // The sample board uses only T1 and T2, so this run has no reason to write a T3 file. The name
  // fits the split pattern of the same output, which is what draws the warning.
  WriteFile(dir / "board-T3-1.20mm.nc", "an earlier tool\n");
  WriteFile(dir / "board-notes.txt", "unrelated\n");
  const ProgramRun run = RunQuenlith(
      {"-z0", "-i" QUENLITH_EXAMPLES "/board.drl", "-oboard.nc", "-t",
       "--machine=grbl", "--units=mm", "--feed=100", "--tool-change=split"},
      dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.err.find("quenlith: warning: board-T3-1.20mm.nc is left "
                         "from an earlier run with other tools; it was kept "
                         "and is not part of this job\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(dir / "board-T3-1.20mm.nc"), "an earlier tool\n");
  // The lists are compared in order, and the expected names stand in byte order, with capital T
  // before small n.
  EXPECT_EQ(dir.List(), (Names{"board-T1-0.80mm.nc", "board-T2-1.00mm.nc",
                               "board-T3-1.20mm.nc", "board-notes.txt"}));
}

// Tool numbers each controller takes: LinuxCNC 1, 2, 3 in the order the
// program uses them (the order the file defines them here), or the file's
// with --keep-tool-numbers; GRBL the file's unless one is above 255. A
// tool without holes gets no change.
TEST(MachineTools, NumberedAsTheControllerTakesThemAndEmptyOnesSkipped) {
  // T300 is drilled first in the body but defined second, which separates the two orders: T7 must
  // become T1. T300 is also above GRBL's limit of 255, and T9 is selected without a hole, so it
  // must appear in neither the changes nor the report.
  const char* kFile =
      "M48\nMETRIC\nT7C0.8\nT300C1.0\nT9C1.2\n%\nT300\nX1.0Y1.0\n"
      "T7\nX2.0Y2.0\nT9\nM30\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> changes;  // the tool lines, in order
    std::string report_line;           // "" when the file's are kept
  };
  // For LinuxCNC --keep-tool-numbers brings back 7 and 300. For GRBL it changes nothing, because
  // 300 cannot be written, and then T7 is renumbered as well. The tool word shares a line with M6
  // in LinuxCNC programs but stands alone in GRBL ones.
  const Case kCases[] = {
      {{"-z0", "--machine=linuxcnc"},
       {"T1 M6", "T2 M6"},
       "Tool numbers written: T7 as T1, T300 as T2\n"},
      {{"-z0", "--machine=linuxcnc", "--keep-tool-numbers"},
       {"T7 M6", "T300 M6"},
       ""},
      {{"-z0", "--machine=grbl", "--tool-change=m6"},
       {"T1", "T2"},
       "Tool numbers written: T7 as T1, T300 as T2\n"},
      {{"-z0", "--machine=grbl", "--tool-change=m6", "--keep-tool-numbers"},
       {"T1", "T2"},
       "Tool numbers written: T7 as T1, T300 as T2\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    CTempDir dir;
    WriteFile(dir / "board.drl", kFile);
    const ProgramRun run =
        RunQuenlith(Args({"-iboard.drl", "-oboard.nc", "-t", "--units=mm",
                          "--feed=100", "--report"},
                         c.args),
                    dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    std::vector<std::string> changes;
    for (const std::string& line : TextLines(ReadFile(dir / "board.nc"))) {
      if (!line.empty() && line[0] == 'T') {
        changes.push_back(line);
      }
    }
    EXPECT_EQ(changes, c.changes);
    const size_t at = run.out.find("Tool numbers written:");
    // The text is taken from the heading to the end of the output, so the renumbering must be the
    // last thing reported. An empty expected string means the heading must not occur at all.
    EXPECT_EQ(at == std::string::npos ? "" : run.out.substr(at), c.report_line);
  }
}

// The tool change's own moves: up to the change height, to the change
// position, G43, a probe onto the plate and the new zero, and the end
// position, as LinuxCNC's interpreter runs them.
}  // namespace

namespace {

// A machine file or a GRBL dump is read whole or the run fails, naming
// it: a folder, a device without end, a file over 1 MiB.
TEST(MachineFile, ReadWholeOrTheRunFails) {
  struct Case {
    std::string option;
    std::string message;
  };
  // 1048576 characters and a newline make 1048577 bytes, one more than the limit. exact.cfg below
  // has one character fewer and lands on the limit itself. Both are a single comment line, so size
  // is the only thing that can be wrong with them.
  const std::string kTooLarge = std::string(1 << 20, '#') + "\n";
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC\n%\nX1.0Y2.0\n");
  WriteFile(dir / "large.cfg", kTooLarge);
  WriteFile(dir / "exact.cfg", std::string((1 << 20) - 1, '#') + "\n");
  // The slash binds tighter than the plus, so the path is joined first and then put between the
  // quotes.
  ASSERT_EQ(std::system(("mkdir '" + dir / "folder" + "'").c_str()), 0);
  std::vector<Case> cases = {
      {"--config=folder",
       "Error opening machine file \"folder\" for reading\n"},
      {"--config=large.cfg",
       "Error: the machine file \"large.cfg\" holds more than 1048576 "
       "bytes\n"},
      {"--grbl-settings=large.cfg",
       "Error: the GRBL settings \"large.cfg\" holds more than 1048576 "
       "bytes\n"},
  };
  // /dev/zero never reports an end, so these cases finish only if reading stops at the limit
  // instead of collecting the whole input first. It is a Unix device path, hence not used for the
  // Windows build.
  if (!TestingWindowsBuild()) {
    cases.push_back({"--config=/dev/zero",
                     "Error: the machine file \"/dev/zero\" holds more than "
                     "1048576 bytes\n"});
    cases.push_back({"--grbl-settings=/dev/zero",
                     "Error: the GRBL settings \"/dev/zero\" holds more than "
                     "1048576 bytes\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const ProgramRun run =
        RunQuenlith({"-z0", "-iboard.drl", "-oboard.nc", "--machine=grbl",
                     "--units=mm", "--feed=100", c.option},
                    dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + c.message);
    // All cases share one directory, so this holds only while no earlier run has succeeded. The
    // accepted exact.cfg run must therefore stay after the loop.
    EXPECT_FALSE(FileExists(dir / "board.nc"));
  }
  // Exactly 1 MiB is still a machine file.
  EXPECT_EQ(RunQuenlith({"-z0", "-iboard.drl", "-oboard.nc", "--machine=grbl",
                         "--units=mm", "--feed=100", "--config=exact.cfg"},
                        dir.path())
                .exit_status,
            0);
}

}  // namespace
