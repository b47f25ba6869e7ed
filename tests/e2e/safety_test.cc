// Nothing lost, whatever happens: outputs that are streams, outputs that
// are other names of one file, a picture that fails after the program was
// written, endless lines, long names, values beyond any board, and the
// warnings for what reads as 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/interpreter.h"
#include "tests/e2e/run_program.h"

namespace {

using Names = std::vector<std::string>;

// Valid input without units, so a refusal in a test that uses it comes from the names or options
// given.
constexpr char kBoard[] = "X1000Y2000\nX3000Y4000\n";

// Runs `command` with sh in `dir`; returns its exit status, or -1.
int Shell(const std::string& dir, const std::string& command) {
  // Grouped, so that every part of `command` (each of several runs put in
  // the background) runs in `dir`.
  const std::string line = "cd '" + dir + "' && { " + command + "\n}";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Program() { return "'" + ProgramUnderTest() + "'"; }

TEST(SafetyStreams, StandardOutputAppendedTwiceHoldsBothPrograms) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX stream names";
  }
  CTempDir dir;
  WriteFile(dir / "a.drl", "X1000Y1000\n");
  WriteFile(dir / "b.drl", "X2000Y2000\n");
  ASSERT_EQ(Shell(dir.path(), Program() + " -ia.drl -oa.nc >/dev/null"), 0);
  ASSERT_EQ(Shell(dir.path(), Program() + " -ib.drl -ob.nc >/dev/null"), 0);
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    std::remove((dir / "all.nc").c_str());
    for (const char* input : {"a.drl", "b.drl"}) {
      EXPECT_EQ(Shell(dir.path(), Program() + " -i" + input + " -o" + name +
                                      " >>all.nc 2>>err.txt"),
                0);
    }
    EXPECT_EQ(ReadFile(dir / "all.nc"),
              ReadFile(dir / "a.nc") + ReadFile(dir / "b.nc"));
    // The banner went to standard error, twice.
    EXPECT_EQ(WithoutPlainDefaultWarnings(ReadFile(dir / "err.txt")),
              Banner() + Banner());
    std::remove((dir / "err.txt").c_str());
  }
  // Into a pipe as well, and another descriptor by its number.
  EXPECT_EQ(Shell(dir.path(), Program() + " -ia.drl -o/dev/stdout 2>/dev/null"
                                          " | cat >piped.nc"),
            0);
  EXPECT_EQ(ReadFile(dir / "piped.nc"), ReadFile(dir / "a.nc"));
  EXPECT_EQ(Shell(dir.path(), Program() + " -ia.drl -o/dev/fd/3 3>fd3.nc"
                                          " >/dev/null"),
            0);
  EXPECT_EQ(ReadFile(dir / "fd3.nc"), ReadFile(dir / "a.nc"));
}

// Two names for one file, by what the system says: the second output is
// refused and nothing is written.
TEST(SafetyNames, OneFileByTwoNamesIsRefused) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  std::vector<std::vector<std::string>> cases = {
      {"-oout.nc", "--preview=./out.nc"},
      {"-oout.nc", "--preview=" + dir.path() + "/out.nc"},
      {"-o" + dir.path() + "/./out.nc", "--preview=out.nc"},
      {"-oout.nc", "--preview=board.drl"},
  };
  if (TestingWindowsBuild()) {
    cases.push_back({"-oout.nc", "--preview=OUT.NC"});
  }
  for (const std::vector<std::string>& outputs : cases) {
    SCOPED_TRACE(outputs[0] + " " + outputs[1]);
    std::vector<std::string> args = {"-iboard.drl"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + "Error opening file \"" +
                           outputs[1].substr(10) + "\" for writeing\n");
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
}

// Every file a run reads is an input: the machine file, the GRBL settings,
// the added drill files. No output replaces one, by any name.
TEST(SafetyNames, NoOutputReplacesAnyInput) {
  struct Case {
    const char* input;  // the file read, and what it holds
    std::vector<std::string> args;
  };
  const std::vector<std::string> grbl = {"-z0", "-t", "--machine=grbl",
                                         "--units=mm", "--feed=120"};
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), grbl.begin(), grbl.end());
    return args;
  };
  const Case kCases[] = {
      {"m.cfg", {"--config=m.cfg", "-om.cfg"}},
      {"g.txt", with({"--grbl-settings=g.txt", "-og.txt"})},
      {"g.txt", with({"--grbl-settings=g.txt", "--preview=./g.txt"})},
      {"g.txt", with({"--grbl-settings=g.txt", "--report", "-oout.nc",
                      "--preview=g.txt"})},
      {"g.txt",
       with({"--grbl-settings=g.txt", "--tool-change=split", "-oboard.nc"})},
      {"add.drl", {"--units=mm", "--add=add.drl", "-oadd.drl"}},
      {"m.cfg",
       {"-z0", "--machine=linuxcnc", "--units=mm", "--feed=100", "-t",
        "--config=m.cfg", "--tool-table=m.cfg"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    CTempDir dir;
    WriteFile(dir / "board.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\n");
    const std::string kept = std::string(c.input) == "g.txt" ? "$110=500\n"
                             : std::string(c.input) == "m.cfg"
                                 ? "refine\n"
                                 : "M48\nMETRIC\nT1C1.0\n%\nT1\nX5.0Y5.0\n";
    WriteFile(dir / c.input, kept);
    // A split program named like the settings file: the settings file
    // takes the name a tool's program would get.
    std::vector<std::string> args = {"-iboard.drl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.args.back() == "-oboard.nc") {
      WriteFile(dir / "board-T1-0.80mm.nc", kept);
      args.back() = "-oboard.nc";
      for (std::string& arg : args) {
        if (arg == "--grbl-settings=g.txt") {
          arg = "--grbl-settings=board-T1-0.80mm.nc";
        }
      }
    }
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
    EXPECT_EQ(ReadFile(dir / c.input), kept);
    if (c.args.back() == "-oboard.nc") {
      EXPECT_EQ(ReadFile(dir / "board-T1-0.80mm.nc"), kept);
    }
  }
}

// A folder deeper than PATH_MAX: "./out.nc" is still out.nc. (bash, not
// sh: dash cannot enter such a folder.)
TEST(SafetyNames, SameFileInAFolderDeeperThanPathMax) {
  if (TestingWindowsBuild() || !FileExists("/bin/bash")) {
    GTEST_SKIP() << "POSIX path limits, bash";
  }
  CTempDir dir;
  const std::string level(200, 'd');
  std::string script = "set -e\ntop=$(pwd)\n";
  for (int i = 0; i < 25; ++i) {  // 25 x 201 bytes: beyond 4096
    script += "mkdir " + level + "\ncd " + level + "\n";
  }
  script += "printf 'X1Y1\\n' >board.drl\nset +e\n" + Program() +
            " -iboard.drl -oout.nc --preview=./out.nc >out.txt\n"
            "echo $? >\"$top/status.txt\"\nls >\"$top/list.txt\"\n";
  WriteFile(dir / "deep.sh", script);
  ASSERT_EQ(Shell(dir.path(), "bash deep.sh"), 0);
  EXPECT_EQ(ReadFile(dir / "status.txt"), "1\n");
  EXPECT_EQ(ReadFile(dir / "list.txt"), "board.drl\nout.txt\n");
}

// The picture fails after the program was written: neither replaces its
// old file.
TEST(SafetyTransaction, AFailedPreviewKeepsTheOldProgram) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "needs /dev/full";
  }
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  WriteFile(dir / "board.nc", "old program\n");
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "--preview=/dev/full"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() + "Error writing file \"/dev/full\"\n");
  EXPECT_EQ(ReadFile(dir / "board.nc"), "old program\n");
  EXPECT_EQ(dir.List(), (Names{"board.drl", "board.nc"}));
}

TEST(SafetyInput, LinesLongerThanOneMebibyteAreRefused) {
  CTempDir dir;
  const std::string mebibyte(size_t{1} << 20, ' ');
  struct Case {
    const char* name;
    std::string text;
    unsigned line;  // 0: read
  };
  const Case kCases[] = {
      // 1 MiB before the line end is still a line.
      {"at the limit", "X1Y1\n" + mebibyte + "\n", 0},
      {"one byte over", "X1Y1\nX2Y2\n" + mebibyte + " \n", 3},
      {"no line end at all", mebibyte + mebibyte, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "board.drl", c.text);
    for (const char* mode : {"-snone", "--units=mm"}) {
      const ProgramRun run =
          RunQuenlith({"-iboard.drl", "-oout.nc", mode}, dir.path());
      if (c.line == 0) {
        EXPECT_EQ(run.exit_status, 0);
        continue;
      }
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.out, Banner() + "Error in source file \"board.drl\" line " +
                             std::to_string(c.line) +
                             ": line longer than 1 MiB\n");
      EXPECT_FALSE(FileExists(dir / "out.nc"));
    }
    std::remove((dir / "out.nc").c_str());
  }
  if (!TestingWindowsBuild()) {
    const ProgramRun run = RunQuenlith({"-i/dev/zero", "-oout.nc"}, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() +
                           "Error in source file \"/dev/zero\" line 1: line "
                           "longer than 1 MiB\n");
  }
}

// Names up to the file system's 255 bytes: the temporary names beside
// them must fit too.
TEST(SafetyNames, LongestLegalOutputNameIsWritten) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  for (const size_t length : {230, 250, 255}) {
    SCOPED_TRACE(length);
    // The suffix is part of the length: for 255 this is 252 letters and ".nc", and the picture has
    // 251 letters and ".svg".
    const std::string program = std::string(length - 3, 'n') + ".nc";
    const std::string picture = std::string(length - 4, 'p') + ".svg";
    const ProgramRun run = RunQuenlith(
        {"-iboard.drl", "-o" + program, "--preview=" + picture}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    // List() sorts, and "board", "n..." and "p..." are already in that order. A leftover temporary
    // name would show up as a fourth entry.
    EXPECT_EQ(dir.List(), (Names{"board.drl", program, picture}));
    // Clears the way for the next length, whose listing must again hold three names.
    std::remove((dir / program).c_str());
    std::remove((dir / picture).c_str());
  }
}

constexpr char kMetricBoard[] = "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\n";

TEST(SafetyValues, BeyondAMillionUnitsIsRefused) {
  struct Case {
    std::string file;
    std::vector<std::string> args;
    std::string message;
  };
  const Case kCases[] = {
      {"X1Y1\nX1e308\n",
       {},
       "Error in source file \"board.drl\" line 2: coordinate out of range\n"},
      {"X1Y1\nY-2000000000\n",
       {},
       "Error in source file \"board.drl\" line 2: coordinate out of range\n"},
      {"M48\nMETRIC\n%\nX1.0Y1.0\nX2000000.0\n",
       {"--units=mm"},
       "Error in source file \"board.drl\" line 5: coordinate out of range\n"},
      {kBoard, {"-Z1e308"}, "Error: value of option -Z is out of range\n"},
      {kBoard, {"-z-1000001"}, "Error: value of option -z is out of range\n"},
      {kBoard,
       {"--feed=1e308"},
       "Error: value of option --feed is out of range\n"},
      // Values made from the options and the file: after the move.
      {kMetricBoard,
       {"--units=mm", "--offset=1e6,0"},
       "Error: --mirror, --origin and --offset move a hole to "
       "X1000001.000 Y1.000, beyond a million units\n"},
      {kMetricBoard,
       {"--units=mm", "--mirror=x", "--mirror-axis=-1e6"},
       "Error: --mirror, --origin and --offset move a hole to "
       "X-2000001.000 Y1.000, beyond a million units\n"},
      // Tool numbers --units cannot trust, where they all became T-1.
      {"M48\nMETRIC\nT4294967297C0.9\nT1C1.0\n%\nT1\nX1.0Y1.0\n",
       {"--units=mm", "-t"},
       "Error in source file \"board.drl\" line 3: tool number out of range "
       "(0 to 2147483647)\n"},
      {"M48\nMETRIC\n%\nT-1\nX1.0Y1.0\n",
       {"--units=mm", "-t"},
       "Error in source file \"board.drl\" line 4: tool number out of range "
       "(0 to 2147483647)\n"},
      {"M48\nMETRIC\n%\nT99999999999999999999\nX1.0Y1.0\n",
       {"--units=mm", "-t"},
       "Error in source file \"board.drl\" line 4: tool number out of range "
       "(0 to 2147483647)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    CTempDir dir;
    WriteFile(dir / "board.drl", c.file);
    std::vector<std::string> args = {"-iboard.drl", "--preview=board.svg"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + c.message);
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
}

// Counts and figures a file or a setting could make unbounded: the plain
// reading keeps the Part's tool -1, the JSON and text reports print what
// does not fit as not known, a GRBL setting out of range is named.
TEST(SafetyValues, FiguresAndCountsStayBounded) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "T-1\nX1000Y1000\nT4294967297\nX2000Y1000\n");
  const ProgramRun plain =
      RunQuenlith({"-iboard.drl", "-oboard.nc", "-t"}, dir.path());
  EXPECT_EQ(plain.exit_status, 0);
  EXPECT_NE(ReadFile(dir / "board.nc").find("T-1 M06"), std::string::npos);

  const ProgramRun huge = RunQuenlith(
      {"-iboard.drl", "-oboard.nc", "-x1e308", "-y1e-308", "-s1d", "--report"},
      dir.path());
  EXPECT_EQ(huge.exit_status, 0);
  EXPECT_NE(huge.out.find("not known: too large"), std::string::npos)
      << huge.out;
  EXPECT_EQ(huge.out.find("00000000000000000000"), std::string::npos);

  for (const char* setting :
       {"$110=1e-300\n", "$110=1e400\n", "$11=0\n$120=0.001\n"}) {
    SCOPED_TRACE(setting);
    WriteFile(dir / "g.txt", setting);
    const ProgramRun run = RunQuenlith(
        {"-z0", "-iboard.drl", "-oout.nc", "-t", "--machine=grbl", "--units=mm",
         "--feed=120", "--grbl-settings=g.txt", "--report"},
        dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.out.find("Error in GRBL settings \"g.txt\" line "),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(FileExists(dir / "out.nc"));
  }

  // Ten thousand tools is the most a file may define under --units.
  std::string many = "M48\nMETRIC\n";
  for (int tool = 1; tool <= 10001; ++tool) {
    many += "T" + std::to_string(tool) + "C0.8\n";
  }
  WriteFile(dir / "many.drl", many + "%\nT1\nX1.0Y1.0\n");
  const ProgramRun tools =
      RunQuenlith({"-imany.drl", "-omany.nc", "--units=mm"}, dir.path());
  EXPECT_EQ(tools.exit_status, 1);
  EXPECT_FALSE(FileExists(dir / "many.nc"));
}

// What the plain reading turns into 0 keeps its bytes and gets a warning.
TEST(SafetyWarnings, NumbersThatAreNotThereReadAsZeroWithAWarning) {
  struct Case {
    std::string file;
    std::vector<std::string> args;
    std::string warning;
  };
  const std::string no_number =
      " holds no number and is read as 0 (the value goes right after the "
      "key, as in -";
  // A safe height of 0 is the depth's: said too.
  const std::string at_depth =
      "quenlith: warning: -Z0.000 is at or below the drilling depth "
      "-z0.000: a rapid move at that height cuts through the board\n";
  const Case kCases[] = {
      // The 5 apart is an argument of its own, ignored, and said.
      {kBoard,
       {"-Z", "5"},
       "-Z" + no_number + "Z5)\nquenlith: warning: ignored '5'\n" + at_depth},
      {kBoard, {"-Z=5"}, "-Z=5" + no_number + "Z5)\n" + at_depth},
      {kBoard, {"-Znan"}, "-Znan" + no_number + "Z5)\n" + at_depth},
      {kBoard,
       {"-u", "1"},
       "-u" + no_number + "u5)\nquenlith: warning: ignored '1'\n"},
      {"X1Y1\nX-Y2\nXINF\n",
       {},
       "board.drl line 2: a coordinate without digits is read as 0\n"},
      // A file that is no drill file is named once for what it is.
      {"",
       {},
       "board.drl is empty: a drill file is the NC/Drill (Excellon) text "
       "your PCB tool's drill export writes; the program drills what a "
       "plain reading finds in it\n"},
      {std::string("\x01\x02\xff\xfe", 4),
       {"-snone"},
       "board.drl is not a text file: a drill file is the NC/Drill "
       "(Excellon) text your PCB tool's drill export writes; the program "
       "drills what a plain reading finds in it\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.warning);
    CTempDir dir;
    WriteFile(dir / "board.drl", c.file);
    std::vector<std::string> args = {"-iboard.drl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Banner());
    EXPECT_EQ(WithoutPlainDefaultWarnings(run.err),
              "quenlith: warning: " + c.warning);
    EXPECT_TRUE(FileExists(dir / "board.nc"));
  }
}

}  // namespace

namespace {

// One program per tool needs names beside the output's; a stream has none:
// refused before anything is written, in /dev or anywhere.
TEST(SafetyStreams, SplitProgramsToAStreamAreRefused) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX stream names";
  }
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "M48\nMETRIC\nT1C0.8\nT2C1.0\n%\nT1\nX1.0Y1.0\nT2\nX2.0Y2.0\n");
  ASSERT_EQ(Shell(dir.path(), "mkfifo pipe"), 0);
  for (const char* output : {"-o/dev/stdout", "-o/dev/null", "-opipe"}) {
    SCOPED_TRACE(output);
    const ProgramRun run =
        RunQuenlith({"-z0", "-iboard.drl", output, "-t", "--machine=grbl",
                     "--units=mm", "--feed=100", "--tool-change=split"},
                    dir.path());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE((run.out + run.err).find("which is a stream"), std::string::npos);
    EXPECT_EQ(dir.List(), (Names{"board.drl", "pipe"}));
  }
  EXPECT_FALSE(FileExists("/dev/stdout-T1-0.80mm.nc"));
}

}  // namespace

namespace {

// An argument the scan does not read is ignored, as it always was, with
// one warning on standard error that says what was probably meant; the
// program's bytes stay those of the run without it.
TEST(SafetyWarnings, EveryIgnoredArgumentIsSaid) {
  struct Case {
    std::vector<std::string> args;
    std::string warnings;
  };
  const Case kCases[] = {
      {{"-d-1.8"}, "ignored '-d-1.8'; did you mean -z or --depth?\n"},
      {{"board.drl"}, "ignored 'board.drl'; did you mean -iboard.drl?\n"},
      {{"-x1", "-X2"}, "ignored '-X2'; did you mean -x?\n"},
      {{"-q"}, "ignored '-q'\n"},
      {{"--"}, "ignored '--'\n"},
      {{"-F100", "-T"},
       "ignored '-F100'; did you mean --feed?\nignored '-T'; did you mean "
       "-t?\n"},
  };
  CTempDir plain_dir;
  WriteFile(plain_dir / "board.drl", kBoard);
  ASSERT_EQ(RunQuenlith({"-iboard.drl"}, plain_dir.path()).exit_status, 0);
  const std::string plain = ReadFile(plain_dir / "board.nc");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    CTempDir dir;
    WriteFile(dir / "board.drl", kBoard);
    std::vector<std::string> args = {"-iboard.drl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Banner());
    std::string expected;
    for (size_t at = 0; at < c.warnings.size();) {
      const size_t end = c.warnings.find('\n', at) + 1;
      expected += "quenlith: warning: " + c.warnings.substr(at, end - at);
      at = end;
    }
    EXPECT_EQ(WithoutPlainDefaultWarnings(run.err), expected);
    if (c.args.front() != "-x1") {
      EXPECT_EQ(ReadFile(dir / "board.nc"), plain);
    }
  }
}

}  // namespace

namespace {

// A rapid move at or below the depth cuts through the board: with a
// machine every height that makes one is refused (exit 2, both values
// named, nothing written); the plain list keeps its bytes and says so.
TEST(SafetyHeights, AHeightAtOrBelowTheDepthIsRefusedOnAMachine) {
  const std::vector<std::string> machine = {"--machine=grbl", "--units=mm",
                                            "--feed=100", "-z-1"};
  const std::pair<std::vector<std::string>, std::string> kCases[] = {
      {{"-Z-2"}, "-Z-2.000"},
      {{"-Z-1"}, "-Z-1.000"},
      {{"--retract=-1"}, "--retract=-1.000"},
      {{"-t", "--change-z=-1.5"}, "--change-z=-1.500"},
      {{"--end-z=-3"}, "--end-z=-3.000"},
  };
  for (const auto& [args, named] : kCases) {
    SCOPED_TRACE(named);
    CTempDir dir;
    WriteFile(dir / "board.drl", kBoard);
    std::vector<std::string> all = {"-iboard.drl"};
    all.insert(all.end(), machine.begin(), machine.end());
    all.insert(all.end(), args.begin(), args.end());
    const ProgramRun run = RunQuenlith(all, dir.path());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, Banner() + "Error: " + named +
                           " is at or below the drilling depth -z-1.000: a "
                           "rapid move at that height would cut through the "
                           "board\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"board.drl"});
  }
  // Just above the depth is a height.
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  std::vector<std::string> all = {"-iboard.drl", "-Z-0.999"};
  all.insert(all.end(), machine.begin(), machine.end());
  EXPECT_EQ(RunQuenlith(all, dir.path()).exit_status, 0);
}

TEST(SafetyHeights, ThePlainListKeepsItsBytesAndWarns) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "-oa.nc", "-Z3", "-z-1"}, dir.path())
                .exit_status,
            0);
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "-ob.nc", "-Z-2", "-z-1"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(WithoutPlainDefaultWarnings(run.err),
            "quenlith: warning: -Z-2.000 is at or below the drilling depth "
            "-z-1.000: a rapid move at that height cuts through the board\n");
  // The same program but for its safe height.
  std::string expected = ReadFile(dir / "a.nc");
  for (size_t at; (at = expected.find("Z3.000")) != std::string::npos;) {
    expected.replace(at, 6, "Z-2.000");
  }
  EXPECT_EQ(ReadFile(dir / "b.nc"), expected);
}

}  // namespace

namespace {

// A machine drills to the depth given, never to a default one; a depth
// above the work's surface drills air, and is said.
TEST(SafetyHeights, AMachineNeedsItsDepth) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  const std::vector<std::string> machine = {"-iboard.drl", "--machine=grbl",
                                            "--units=mm", "--feed=100"};
  ProgramRun run = RunQuenlith(machine, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() +
                         "Error: --machine=grbl drills to the depth you give: "
                         "give -z<depth> (as -z-1.8) or --depth=<z>\n");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"board.drl"});
  for (const char* depth : {"-z-1.8", "--depth=-1.8", "-z0"}) {
    std::vector<std::string> args = machine;
    args.emplace_back(depth);
    run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << depth << run.out;
    EXPECT_EQ(CountOf(run.err, "above the work's surface"), 0u);
  }
  std::vector<std::string> args = machine;
  args.emplace_back("-z0.5");
  run = RunQuenlith(args, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.err.find("quenlith: warning: the drilling depth -z0.500 is "
                         "above the work's surface (Z0): the bit does not "
                         "reach it\n"),
            std::string::npos);
  // The plain list keeps its default depth, without a word.
  run = RunQuenlith({"-iboard.drl", "-oplain.nc"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
}

}  // namespace

namespace {

// A cut whose pecks or passes would pass the limit is refused before
// anything is written, never capped with its last pass going the whole
// way: exit 2 where an option or a bit file's line asks for it, exit 1
// where the drill file's tool does.
// The faults a run must refuse rather than write a wrong program for: each
// row its files, options, exit status and what the error says; every row
// leaves the folder holding its inputs alone. The next option that shapes
// a cut, or the next kind of bad input, joins the table.
struct Fault {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // beside board.drl
  std::string drill;                                       // board.drl
  std::vector<std::string> args;
  int status;
  const char* says;  // on standard output, where errors go
};

const std::vector<std::string> kGrbl = {
    "-oo.nc", "-t", "--units=mm", "--machine=grbl", "--feed=100", "-z-1.8"};
constexpr char kSlot[] =
    "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\nX1.0Y1.0G85X5.0Y1.0\nM30\n";

std::vector<std::string> Joined(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
  std::vector<std::string> all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

void ExpectRefused(const Fault& fault) {
  SCOPED_TRACE(fault.label);
  CTempDir dir;
  WriteFile(dir / "board.drl", fault.drill);
  std::vector<std::string> left = {"board.drl"};
  for (const auto& [name, text] : fault.files) {
    WriteFile(dir / name, text);
    left.push_back(name);
  }
  const ProgramRun run =
      RunQuenlith(Joined({"-iboard.drl"}, fault.args), dir.path());
  EXPECT_EQ(run.exit_status, fault.status) << run.out << run.err;
  EXPECT_NE(run.out.find(fault.says), std::string::npos) << run.out;
  std::sort(left.begin(), left.end());
  EXPECT_EQ(dir.List(), left);
}

TEST(SafetyFaults, CutsBeyondTheLimitAreRefusedNotCapped) {
  const std::string tiny_slot =
      "M48\nMETRIC,TZ\nT1C0.001\n%\nT1\nX1.0Y1.0G85X5.0Y1.0\nM30\n";
  const Fault kFaults[] = {
      {"a bit's peck",
       {{"bits.txt", "0.8 peck=1e-9\n1.0\n"}},
       kSlot,
       Joined(kGrbl, {"--cycle=peck", "--peck=0.5", "--bit-file=bits.txt"}),
       2,
       "bits.txt: the 0.800 bit's peck="},
      {"a bit's step",
       {{"bits.txt", "0.8 step=1e-9\n"}},
       kSlot,
       Joined(kGrbl, {"--slots=mill", "--bit-file=bits.txt"}),
       2,
       "bits.txt: the 0.800 bit's step="},
      {"--mill-step",
       {},
       kSlot,
       Joined(kGrbl, {"--slots=mill", "--mill-step=0.001"}),
       2,
       "--mill-step gives more than 1000 milling passes"},
      {"a 0.001 mm tool milled",
       {},
       tiny_slot,
       Joined(kGrbl, {"--slots=mill"}),
       1,
       "milling with the 0.001 mm bit takes more than 1000 passes"},
      {"a slot a metre deep",
       {},
       kSlot,
       Joined(kGrbl, {"--slots=mill", "-z-1000"}),
       1,
       "milling with the 0.800 mm bit takes more than 1000 passes"},
  };
  for (const Fault& fault : kFaults) {
    ExpectRefused(fault);
  }
}

// Values beyond what the documents allow, and files a machine must not be
// given as they stand.
TEST(SafetyFaults, ValuesAndFilesNoMachineCanTakeAreRefused) {
  constexpr char kMetric[] =
      "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1.0Y1.0\nX2.0Y2.0\nM30\n";
  const std::vector<std::string> pins = {"-oo.nc", "--units=mm", "--mirror=x"};
  const Fault kFaults[] = {
      {"a pin a kilometre away",
       {},
       kMetric,
       Joined(pins, {"--alignment-holes=3", "--alignment-margin=1e6"}),
       1,
       "put a pin at X"},
      {"a pin of 1e-9",
       {},
       kMetric,
       Joined(pins, {"--alignment-holes=1e-9"}),
       1,
       "value of option --alignment-holes is out of range"},
      {"a pin of a kilometre",
       {},
       kMetric,
       Joined(pins, {"--alignment-holes=1e6"}),
       1,
       "value of option --alignment-holes is out of range"},
      {"no refine effort",
       {},
       kMetric,
       {"-oo.nc", "--refine=0"},
       1,
       "value of option --refine is out of range"},
      {"a tool of size 0",
       {},
       "M48\nMETRIC,TZ\nT1C0\n%\nT1\nX1.0Y1.0\nM30\n",
       kGrbl,
       1,
       "line 3: tool T1 is given the size C0, which no drill has"},
      {"a tool of size nan",
       {},
       "M48\nMETRIC,TZ\nT1C0.8\nT2Cnan\n%\nT2\nX1.0Y1.0\nM30\n",
       kGrbl,
       1,
       "line 4: tool T2 is given the size CNAN"},
      {"a tool a kilometre wide",
       {},
       "M48\nMETRIC,TZ\nT1C1000000000\n%\nT1\nX1.0Y1.0\nM30\n",
       Joined(kGrbl, {"--tool-change=split"}),
       1,
       "tool T1 is given the size C1000000000"},
      {"a NUL in a number",
       {},
       std::string("M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1") + '\0' +
           "000Y1.0\nX2.0Y2.0\nM30\n",
       {"-oo.nc", "--units=mm"},
       1,
       "is not a text file"},
      {"a number that cannot be read",
       {},
       "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1.2.3Y1.0\nM30\n",
       kGrbl,
       1,
       "line 6: a number that cannot be read"},
      {"a bit given twice",
       {{"bits.txt", "0.8 feed=10\n1.0\n0.80 feed=20\n"}},
       kMetric,
       Joined(kGrbl, {"--bit-file=bits.txt"}),
       1,
       "line 3: the bit of line 1 has this diameter too"},
      {"a bit's value given twice",
       {{"bits.txt", "0.8 feed=10 feed=20\n"}},
       kMetric,
       Joined(kGrbl, {"--bit-file=bits.txt"}),
       1,
       "line 1: feed= is given twice"},
      {"a $$ value that is no number",
       {{"grbl.txt", "$110=500\n$111=abc\n"}},
       kMetric,
       {"-oo.nc", "--units=mm", "--grbl-settings=grbl.txt", "--report"},
       1,
       "\"grbl.txt\" line 2: its value cannot be read as a number"},
  };
  for (const Fault& fault : kFaults) {
    ExpectRefused(fault);
  }
}

// A file kept by hand on Windows starts with a byte order mark; it is
// read as the same file without one.
TEST(SafetyFaults, SettingsFilesMayStartWithAByteOrderMark) {
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1.0Y1.0\nM30\n");
  WriteFile(dir / "bits.txt",
            "\xEF\xBB\xBF"
            "0.8 feed=42\n");
  WriteFile(dir / "grbl.cfg",
            "\xEF\xBB\xBF"
            "feed = 100\n");
  WriteFile(dir / "grbl.txt", "\xEF\xBB\xBF$110=500\n");
  const ProgramRun run =
      RunQuenlith(Joined({"-iboard.drl", "-oo.nc", "-t", "--units=mm",
                          "--machine=grbl", "-z-1.8", "--config=grbl.cfg",
                          "--bit-file=bits.txt", "--grbl-settings=grbl.txt"},
                         {}),
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(ReadFile(dir / "o.nc").find("F42"), std::string::npos);
  EXPECT_EQ(run.err.find("has no $110"), std::string::npos) << run.err;
}

// Text the user typed is repeated in a message as it can be seen: a line
// end or a terminal escape in it cannot break the message's one line.
TEST(SafetyWarnings, ControlCharactersInArgumentsAreShownEscaped) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  const ProgramRun run = RunQuenlith(
      {"-iboard.drl", "-oo.nc", "- + 3\n", "\x1b[31mred"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.err.find("ignored '- + 3\\n'\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\\x1b[31mred"), std::string::npos) << run.err;
}

// The plain reading drills what it finds, with a word for what no drill
// could be: its bytes stay as they were.
TEST(SafetyWarnings, SizesNoDrillHasAreSaidInThePlainReading) {
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "M48\nMETRIC,TZ\nT1C-0.5\n%\nT1\nX1000Y1000\nM30\n");
  const ProgramRun run = RunQuenlith({"-iboard.drl", "-oo.nc"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.err.find("quenlith: warning: line 3: tool T1 is given the size "
                         "C-0.5, which no drill has; its holes are drilled all "
                         "the same\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(ReadFile(dir / "o.nc").find("X1.000 Y1.000"), std::string::npos);
}

// Names a run keeps for itself: the backups of its outputs, its journal,
// its lock, its temporary files. An output that would take one is refused
// before anything is written, as one that names an input is.
TEST(SafetyFaults, OutputsNamedAsTheRunsOwnFilesAreRefused) {
  constexpr char kMetric[] = "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX1.0Y1.0\nM30\n";
  const char* says = "is a name quenlith keeps for its own files";
  const Fault kFaults[] = {
      {"another output's backup",
       {},
       kMetric,
       {"-op.svg.quenlith-old", "--preview=p.svg"},
       1,
       says},
      {"the program's backup as the tool table",
       {},
       kMetric,
       {"-oo.nc", "--units=mm", "--machine=linuxcnc", "--feed=100", "-z-1",
        "-t", "--tool-table=o.nc.quenlith-old"},
       1,
       says},
      {"a split program's backup",
       {},
       kMetric,
       Joined(kGrbl,
              {"--tool-change=split", "--preview=o-T1-0.80mm.nc.quenlith-old"}),
       1,
       says},
      {"the journal",
       {},
       kMetric,
       {"-oo.nc", "--preview=.o.nc.quenlith-journal"},
       1,
       says},
      {"the lock", {}, kMetric, {"-o.o.nc.quenlith-lock"}, 1, says},
      {"a temporary file",
       {},
       kMetric,
       {"-oo.nc", "--preview=.o.nc.quenlith-99-0.tmp"},
       1,
       says},
  };
  for (const Fault& fault : kFaults) {
    ExpectRefused(fault);
  }
}

// What a kill in the middle of a commit leaves, and what the next run
// makes of it: strace kills the run at its first, second, ... rename (two
// old outputs moved aside, two new ones renamed in), or at its first
// removal of a backup. The next run, which fails for a missing file after
// its recovery, has put every old output back (or, killed after all new
// ones were in, kept the new ones and removed the backups), says so, and
// leaves nothing else.
TEST(SafetyCommit, AKillAtAnyStepOfTheCommitIsRecoveredByTheNextRun) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX processes";
  }
  const std::string strace = FindOnPath("strace");
  if (strace.empty()) {
    GTEST_SKIP() << "strace is not installed (.ci/run installs it)";
  }
  const std::vector<std::string> args = {"-iboard.drl", "-oo.nc",
                                         "--preview=p.svg"};
  // 1..4: the renames; 5: the first removal of a backup.
  for (int kill_at = 1; kill_at <= 5; ++kill_at) {
    SCOPED_TRACE("killed at step " + std::to_string(kill_at));
    const std::string calls =
        kill_at <= 4 ? "rename,renameat,renameat2" : "unlink,unlinkat";
    const int when = kill_at <= 4 ? kill_at : 1;
    CTempDir dir;
    WriteFile(dir / "board.drl", kBoard);
    WriteFile(dir / "o.nc", "old program\n");
    WriteFile(dir / "p.svg", "old picture\n");
    std::string line = "'" + strace + "' -f -o /dev/null -e trace=" + calls +
                       " -e inject=" + calls +
                       ":signal=KILL:when=" + std::to_string(when) + " " +
                       Program() + " -s1d";
    for (const std::string& arg : args) {
      line += " '" + arg + "'";
    }
    line += " >/dev/null 2>&1";
    Shell(dir.path(), line);
    const ProgramRun next = RunQuenlith(
        Joined(args, {"--units=mm", "--add=missing.drl"}), dir.path());
    EXPECT_EQ(next.exit_status, 1) << next.out;
    const std::string program = ReadFile(dir / "o.nc");
    const std::string picture = ReadFile(dir / "p.svg");
    if (kill_at <= 4) {
      // Killed before its last rename: the old ones are back.
      EXPECT_EQ(program, "old program\n");
      EXPECT_EQ(picture, "old picture\n");
      // Killed at its first rename, it had moved nothing yet.
      EXPECT_NE(next.err.find(
                    kill_at == 1 ? "before its outputs took their names; no "
                                   "output was touched"
                                 : "its commit was rolled back, putting back "),
                std::string::npos)
          << next.err;
    } else {
      EXPECT_NE(program, "old program\n");
      EXPECT_NE(picture, "old picture\n");
      EXPECT_NE(next.err.find("after its new outputs were in; its commit was "
                              "finished, removing "),
                std::string::npos)
          << next.err;
    }
    EXPECT_EQ(dir.List(),
              (std::vector<std::string>{"board.drl", "o.nc", "p.svg"}));
  }
}

// Six runs at once on the same outputs: each waits its turn, none fails,
// and what is left is one run's whole outputs.
// (Under Wine too: there the lock is the file's exclusive opening.)
TEST(SafetyCommit, ConcurrentRunsOnTheSameOutputsTakeTurns) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  const std::string args = " -iboard.drl -oo.nc --preview=p.svg";
  ASSERT_EQ(Shell(dir.path(), Program() + args + " >/dev/null 2>&1"), 0);
  const std::string program = ReadFile(dir / "o.nc");
  const std::string picture = ReadFile(dir / "p.svg");
  for (int round = 0; round < 5; ++round) {
    std::string line;
    for (int run = 0; run < 6; ++run) {
      line += "(" + Program() + args + " >/dev/null 2>err" +
              std::to_string(run) + ".txt || echo failed >>failed.txt) & ";
    }
    line += "wait";
    Shell(dir.path(), line);
    EXPECT_FALSE(FileExists(dir / "failed.txt")) << ReadFile(dir / "err0.txt");
    EXPECT_EQ(ReadFile(dir / "o.nc"), program);
    EXPECT_EQ(ReadFile(dir / "p.svg"), picture);
    for (int run = 0; run < 6; ++run) {
      std::remove((dir / ("err" + std::to_string(run) + ".txt")).c_str());
    }
    EXPECT_EQ(dir.List(),
              (std::vector<std::string>{"board.drl", "o.nc", "p.svg"}));
  }
}

// A run that cannot have the outputs in its time fails, naming them, and
// writes nothing; once the other run is done, the next one runs.
TEST(SafetyCommit, ARunWaitsForTheLockThenSaysWhoHasIt) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX locks";
  }
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  const int held = open((dir / ".o.nc.quenlith-lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const ProgramRun waited = RunQuenlith({"-iboard.drl", "-oo.nc"}, dir.path());
  EXPECT_EQ(waited.exit_status, 1);
  EXPECT_NE(waited.out.find("Error: another run is writing o.nc"),
            std::string::npos)
      << waited.out;
  EXPECT_FALSE(FileExists(dir / "o.nc"));
  close(held);
  const ProgramRun after = RunQuenlith({"-iboard.drl", "-oo.nc"}, dir.path());
  EXPECT_EQ(after.exit_status, 0) << after.out;
  EXPECT_TRUE(FileExists(dir / "o.nc"));
}

// The temporary files of a run that was killed (SIGKILL runs no handler)
// are removed by the next run with those outputs, which names them.
TEST(SafetyCommit, TemporaryFilesOfAKilledRunAreRemovedByTheNext) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX processes";
  }
  const unsigned long gone = ProcessThatIsGone();
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  const std::string left = ".p.svg.quenlith-" + std::to_string(gone) + "-0.tmp";
  WriteFile(dir / left, "half a picture");
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "-oo.nc", "--preview=p.svg"}, dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.err.find("quenlith: warning: removed " + left +
                         ", left by a run that was killed\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(dir.List(),
            (std::vector<std::string>{"board.drl", "o.nc", "p.svg"}));
}

}  // namespace
