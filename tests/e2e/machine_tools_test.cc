// How a machine drills what is not one plain hole per tool: milled and
// drilled slots, a bit that drills and mills, the pauses, tool changes
// for a board of several sizes, and each bit's own feed and speed.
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

// T1 drills a hole, T2 only mills two slots, T3 drills a 3 mm hole that
// the largest bit mills as a helix.
constexpr char kMilledSlotsFile[] =
    "M48\nMETRIC\nT1C0.8\nT2C1.0\nT3C3.0\n%\nT1\nX1.0Y1.0\nT2\n"
    "X2.0Y3.0G85X2.0Y9.0\nX5.0Y3.0G85X5.0Y9.0\nT3\nX20.0Y20.0\nM30\n";

// Slots that are milled stay with their tool whatever the program's
// shape: a tool of slots alone is a tool like any other, numbered and
// listed in the tool table, and split programs carry the slots and the
// helixes of their tool.
TEST(MachineSlots, MilledSlotsKeepTheirToolEverywhere) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kMilledSlotsFile);
  const ProgramRun linuxcnc =
      RunQuenlith({"-iboard.drl", "-oboard.nc", "-t", "--units=mm",
                   "--feed=100", "--machine=linuxcnc", "--slots=mill",
                   "--tool-table=board.tbl", "-z-1.6"},
                  dir.path());
  ASSERT_EQ(linuxcnc.exit_status, 0) << linuxcnc.out << linuxcnc.err;
  const std::string program = ReadFile(dir / "board.nc");
  EXPECT_EQ(program.find("T0 M6"), std::string::npos) << program;
  EXPECT_EQ(program.find("H0"), std::string::npos) << program;
  EXPECT_NE(program.find("T2 M6"), std::string::npos) << program;
  const std::string table = ReadFile(dir / "board.tbl");
  EXPECT_NE(table.find("T2 P2 D1.0000"), std::string::npos) << table;

  const ProgramRun split = RunQuenlith(
      {"-iboard.drl", "-oboard.nc", "-t", "--units=mm", "--feed=100",
       "--machine=grbl", "--tool-change=split", "--slots=mill",
       "--bits=0.8,1.0,2.0", "--mill-larger", "-z-1.6"},
      dir.path());
  ASSERT_EQ(split.exit_status, 0) << split.out << split.err;
  ASSERT_TRUE(FileExists(dir / "board-T2-1.00mm.nc")) << split.out;
  const std::string slots = ReadFile(dir / "board-T2-1.00mm.nc");
  // Each slot: down at one end, one feed to the other.
  EXPECT_NE(slots.find("X2.000 Y9.000"), std::string::npos) << slots;
  EXPECT_NE(slots.find("X5.000 Y9.000"), std::string::npos) << slots;
  // The 3 mm hole is milled with the 2 mm bit, not drilled with it.
  const std::string helix = ReadFile(dir / "board-T3-2.00mm.nc");
  EXPECT_NE(helix.find("G2"), std::string::npos) << helix;
}

}  // namespace

namespace {

// A bit that drills some holes and mills larger ones (--bits with
// --mill-larger) is one tool: one change, one line of the tool table, one
// program of a split, its holes and then its helixes.
TEST(MachineTools, ABitThatDrillsAndMillsIsOneBlock) {
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "M48\nMETRIC\nT1C1.0\nT2C3.0\nT3C0.8\n%\nT1\nX1.0Y1.0\nX2.0Y1.0\n"
            "T2\nX10.0Y10.0\nT3\nX5.0Y5.0\n");
  const std::vector<std::string> common = {
      "-iboard.drl",   "-oboard.nc", "-t",
      "--units=mm",    "--feed=100", "--bits=0.8,1.0",
      "--mill-larger", "-z-1.6",     "--spindle=10000"};
  struct Case {
    std::vector<std::string> args;
    std::string change;  // the word of one bit change
  };
  const Case kCases[] = {
      {{"-z0", "--machine=linuxcnc", "--tool-table=board.tbl"}, " M6\r\n"},
      {{"-z0", "--machine=grbl", "--tool-change=pause"}, "M0 ("},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    const ProgramRun run = RunQuenlith(Args(common, c.args), dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const std::string program = ReadFile(dir / "board.nc");
    // Two bits, two changes; the 1 mm bit drills, then mills the 3 mm hole.
    EXPECT_EQ(CountOf(program, c.change), 2u) << program;
    const size_t drilled = program.find("X2.000 Y1.000");
    const size_t milled = program.find("G2 X11.000 Y10.000");
    const size_t second = program.find(c.change, program.find(c.change) + 1);
    EXPECT_LT(drilled, milled);
    EXPECT_LT(milled, second);
  }
  EXPECT_EQ(ReadFile(dir / "board.tbl"),
            "T1 P1 D1.0000 ;1.00 mm drill\nT2 P2 D0.8000 ;0.80 mm drill\n");

  const ProgramRun split = RunQuenlith(
      Args(common, {"--machine=grbl", "--tool-change=split"}), dir.path());
  ASSERT_EQ(split.exit_status, 0) << split.out << split.err;
  const std::string bit = ReadFile(dir / "board-T1-1.00mm.nc");
  EXPECT_NE(bit.find("X2.000 Y1.000"), std::string::npos) << bit;
  EXPECT_NE(bit.find("G2 X11.000 Y10.000"), std::string::npos) << bit;
  EXPECT_FALSE(FileExists(dir / "board-T2-1.00mm.nc"));
  EXPECT_TRUE(FileExists(dir / "board-T3-0.80mm.nc"));
}

}  // namespace

namespace {

// GRBL pauses for each bit and cannot jog in that hold: the pause says to
// set the bit to the same length, and a job that does not probe the new
// bit is told its choices once; one that probes, or splits, is not.
TEST(MachinePause, TheOperatorIsToldWhatToDoAtEachPause) {
  struct Case {
    std::vector<std::string> args;
    bool hint;
    const char* pause;  // the first pause line, or "" for none
  };
  const Case kCases[] = {
      {{}, true, "M0 (T1 0.800 mm; set it to the same length)"},
      {{"--touch-off=1.5"}, false, "M0 (T1 0.800 mm)"},
      {{"--tool-change=split"}, false, ""},
      {{"--tool-change=m6"}, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pause);
    CTempDir dir;
    const ProgramRun run =
        RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-oout.nc", "-t",
                          "--machine=grbl", "--units=mm", "--feed=120",
                          "-z-1.6", "--spindle=10000"},
                         c.args),
                    dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    EXPECT_EQ(CountOf(run.err, "--touch-off=<plate thickness>"),
              c.hint ? 1u : 0u);
    const std::string program =
        FileExists(dir / "out.nc") ? ReadFile(dir / "out.nc") : "";
    if (c.pause[0] != '\0') {
      EXPECT_NE(program.find(std::string(c.pause) + "\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(program.find("M0 ("), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// On a machine, a board of several sizes gets its tool changes without
// -t; a board of one size needs none; -tn still drills every size with one
// bit, and says so. --bits matches each tool's size, so it turns tool
// changes on too.
TEST(MachineTools, ChangesAreOnWhereTheBoardHasSeveralSizes) {
  const std::vector<std::string> grbl = {"--machine=grbl", "--units=mm",
                                         "--feed=100", "-z-1.6",
                                         "--spindle=10000"};
  const auto run = [&](const std::string& board, std::vector<std::string> extra,
                       std::string* err) {
    CTempDir dir;
    WriteFile(dir / "board.drl", board);
    std::vector<std::string> args = {"-iboard.drl", "-oout.nc"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun ran = RunQuenlith(args, dir.path());
    EXPECT_EQ(ran.exit_status, 0) << ran.out;
    *err = ran.err;
    return FileExists(dir / "out.nc") ? ReadFile(dir / "out.nc") : "";
  };
  const std::string two_sizes = ReadFile(QUENLITH_EXAMPLES "/board.drl");
  std::string err;
  const std::string by_default = run(two_sizes, grbl, &err);
  EXPECT_EQ(CountOf(by_default, "M0 ("), 2u);
  std::vector<std::string> with_t = grbl;
  with_t.emplace_back("-t");
  EXPECT_EQ(run(two_sizes, with_t, &err), by_default);
  std::vector<std::string> off = grbl;
  off.emplace_back("-tn");
  EXPECT_EQ(CountOf(run(two_sizes, off, &err), "M0 ("), 0u);
  EXPECT_NE(err.find("quenlith: warning: tool changes are off"),
            std::string::npos);
  // One size: the program of old, with no change at all.
  const std::string one_size =
      "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nX5.0Y2.0\nM30\n";
  const std::string one = run(one_size, grbl, &err);
  EXPECT_EQ(CountOf(one, "M0 ("), 0u);
  EXPECT_EQ(err.find("tool changes are off"), std::string::npos);
  EXPECT_EQ(run(one_size, off, &err), one);
  // --bits without -t: each tool gets its bit (no false "no diameter").
  const std::string bits =
      run(two_sizes, {"--units=mm", "--bits=0.8,1.0", "--report"}, &err);
  EXPECT_NE(bits, "");
}

}  // namespace

namespace {

// A milled slot is cut in passes of at most a step (the bit's diameter by
// default, --mill-step), to and fro; a drilled row's holes stand at least
// half the bit apart. The plain list keeps its one pass and its rows.
TEST(MachineSlots, MilledInPassesDrilledNoCloserThanHalfTheBit) {
  const std::string board =
      "M48\nMETRIC\nT1C1.000\nT2C3.000\n%\nT1\nX0.0Y0.0G85X10.0Y0.0\n"
      "T2\nX0.0Y10.0G85X9.0Y10.0\nM30\n";
  const auto program = [&](std::vector<std::string> extra) {
    CTempDir dir;
    WriteFile(dir / "board.drl", board);
    std::vector<std::string> args = {"-iboard.drl", "-oout.nc", "--units=mm",
                                     "-t",          "-z-1.6",   "-Z3"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    return ReadFile(dir / "out.nc");
  };
  const std::vector<std::string> grbl = {"--machine=grbl", "--feed=100"};
  // 1.6 mm deep: two passes of a 1 mm bit, one of a 3 mm bit; with
  // --mill-step=0.5 four and four.
  std::vector<std::string> mill = grbl;
  mill.emplace_back("--slots=mill");
  const std::string passes = program(mill);
  EXPECT_NE(passes.find("G1 Z-1.000\r\nG1 X10.000 Y0.000\r\nG1 Z-1.600\r\n"
                        "G1 X0.000 Y0.000\r\n"),
            std::string::npos)
      << passes;
  EXPECT_NE(passes.find("G1 Z-1.600\r\nG1 X9.000 Y10.000\r\n"),
            std::string::npos);
  std::vector<Point> full_depth;
  EXPECT_EQ(GrblFault(passes, -1.6, false, &full_depth), "");
  mill.emplace_back("--mill-step=0.5");
  const std::string fine = program(mill);
  EXPECT_EQ(GrblFault(fine, -1.6, false, &full_depth), "");
  EXPECT_EQ(CountOf(fine, "G1 Z-0.500\r\n"), 2u);
  EXPECT_EQ(CountOf(fine, "G1 Z-1.600\r\n"), 2u);
  // The plain list: one pass at full depth, as before.
  const std::string plain = program({"--slots=mill"});
  EXPECT_EQ(CountOf(plain, "G1 Z-1.000"), 0u);
  EXPECT_NE(plain.find("G1 Z-1.600\r\nG1 X10.000 Y0.000\r\n"),
            std::string::npos);
  // A 3 mm bit's row over 9 mm: holes 1.5 mm apart on a machine (7), the
  // cusp's 0.768 mm in the plain list (13).
  std::vector<std::string> drill = grbl;
  drill.emplace_back("--slots=drill");
  EXPECT_EQ(CountOf(program(drill), "Y10.000\r\nG1 Z-1.600"), 7u);
  EXPECT_EQ(CountOf(program({"--slots=drill"}), "Y10.000\r\nG1 Z-1.600"), 13u);
}

}  // namespace

namespace {

// --bit-file: each tool is drilled with its bit's feed and speed, as
// LinuxCNC reads the program (the canonical calls of rs274) and as GRBL's
// word list takes it; the report and the pause name the bit.
TEST(MachineBits, EachToolRunsAtItsBitsFeedAndSpeed) {
  CTempDir dir;
  WriteFile(dir / "bits.txt",
            "0.8 name=carbide-0.8 feed=60 spindle=20000\n"
            "1.0 name=carbide-1.0 feed=80 spindle=18000\n");
  const std::vector<std::string> common = {"-i" QUENLITH_EXAMPLES "/board.drl",
                                           "--units=mm",
                                           "--feed=100",
                                           "--spindle=10000",
                                           "-z-1.6",
                                           "-Z3",
                                           "--bit-file=bits.txt",
                                           "--report"};
  const std::string rs274 = FindOnPath("rs274");
  if (!rs274.empty()) {
    const ProgramRun run = RunQuenlith(
        Args(common,
             {"-ojob.ngc", "--machine=linuxcnc", "--tool-table=job.tbl"}),
        dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    EXPECT_NE(run.out.find("Bit 0.800 (carbide-0.8, F60.000, S20000) drills"),
              std::string::npos);
    std::string canon;
    ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
        << ReadFile(dir / "interp.log");
    // Each tool's feeds come after its own feed and speed.
    const size_t first = canon.find("SET_FEED_RATE(60.0000)");
    const size_t second = canon.find("SET_FEED_RATE(80.0000)");
    ASSERT_NE(first, std::string::npos) << canon;
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_NE(canon.find("SET_SPINDLE_SPEED(0, 20000.0000)"),
              std::string::npos);
    EXPECT_LT(canon.find("SET_SPINDLE_SPEED(0, 20000.0000)"),
              canon.find("SET_SPINDLE_SPEED(0, 18000.0000)"));
  }
  const ProgramRun run =
      RunQuenlith(Args(common, {"-ogrbl.nc", "--machine=grbl"}), dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  const std::string program = ReadFile(dir / "grbl.nc");
  std::vector<Point> full_depth;
  EXPECT_EQ(GrblFault(program, -1.6, false, &full_depth), "");
  EXPECT_EQ(full_depth.size(), 7u);
  EXPECT_NE(program.find("M0 (T1 0.800 mm carbide-0.8 F60.000 S20000; set it "
                         "to the same length)\r\nF60.000\r\nM3 S20000\r\n"),
            std::string::npos)
      << program;
  EXPECT_NE(program.find("F80.000\r\nM3 S18000\r\n"), std::string::npos);
  // A bit's peck: the 0.8 mm bit pecks 0.4 deep (seven feeds a hole from
  // Z1 to -1.6), the 1.0 mm one by the command line's 2 (two).
  WriteFile(dir / "pecks.txt", "0.8 peck=0.4\n1.0\n");
  const ProgramRun pecked = RunQuenlith(
      Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-opeck.nc", "--units=mm",
            "--machine=grbl", "--feed=100", "-z-1.6", "-Z1", "--cycle=peck",
            "--peck=2", "--bit-file=pecks.txt"},
           {}),
      dir.path());
  ASSERT_EQ(pecked.exit_status, 0) << pecked.out;
  EXPECT_EQ(CountOf(ReadFile(dir / "peck.nc"), "G1 Z"), 4u * 7 + 3u * 2);
  // A name too long for GRBL's 79 characters is left out of the pause.
  WriteFile(dir / "long.txt",
            "0.8 name=a-carbide-bit-of-zero-point-eight-with-a-long-name "
            "feed=60\n1.0\n");
  ASSERT_EQ(RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-olong.nc",
                              "--units=mm", "--machine=grbl", "--feed=100",
                              "-z-1.6", "--bit-file=long.txt"},
                             {}),
                        dir.path())
                .exit_status,
            0);
  const std::string long_named = ReadFile(dir / "long.nc");
  EXPECT_EQ(GrblFault(long_named, -1.6, false, &full_depth), "");
  EXPECT_NE(long_named.find("M0 (T1 0.800 mm; set it to the same length)"),
            std::string::npos);
  // A line that is not a bit stops the run, nothing written.
  WriteFile(dir / "bad.txt", "0.8 name=a\n1.0 colour=red\n");
  const ProgramRun bad =
      RunQuenlith(Args({"-i" QUENLITH_EXAMPLES "/board.drl", "-obad.nc",
                        "--units=mm", "--bit-file=bad.txt"},
                       {}),
                  dir.path());
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(bad.out, Banner() +
                         "Error in bit file \"bad.txt\" line 2: a bit is its "
                         "diameter, then name=, feed=, spindle=, peck= or "
                         "step= values\n");
  EXPECT_FALSE(FileExists(dir / "bad.nc"));
}

}  // namespace
