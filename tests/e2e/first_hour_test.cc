// What a new user meets in a first hour with the program: the words that
// tell a job that drills nothing, a board off the machine, an empty file,
// a forgotten option, an output that cannot be written, from the message
// a run prints and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

constexpr char kBoard[] =
    "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nX5.0Y4.0\nM30\n";

// Every line of `err` that is a warning, in order.
std::vector<std::string> WarningsOf(const std::string& err) {
  std::vector<std::string> found;
  size_t from = 0;
  while (from < err.size()) {
    size_t end = err.find('\n', from);
    end = end == std::string::npos ? err.size() : end;
    const std::string line = err.substr(from, end - from);
    if (line.rfind("quenlith: warning: ", 0) == 0) {
      found.push_back(line.substr(19));
    }
    from = end + 1;
  }
  return found;
}

bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A program that plunges to the work's surface or above it drills
// nothing: said in every mode, with the cure, and the bytes stay.
TEST(FirstHour, ADepthThatDrillsNothingIsSaid) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // nullptr: no word of the depth
  };
  const std::vector<std::string> grbl = {"--machine=grbl", "--units=mm", "-Z3",
                                         "--feed=100"};
  const Case cases[] = {
      {{},
       "the drilling depth -z0.000 is the work's surface (Z0): the bit "
       "does not go into the board; give the depth below it, as -z-1.8 "
       "for a 1.6 mm board"},
      {{"-z0", "--units=mm"}, "is the work's surface (Z0)"},
      {{"-z0.5", "--units=mm"},
       "the drilling depth -z0.500 is above the work's surface (Z0): the bit "
       "does not reach it"},
      {{"-z-1.8", "--units=mm"}, nullptr},
      {{"-z0"}, "is the work's surface (Z0)"},
      {{"-z-1.8"}, nullptr},
  };
  for (const bool machine : {false, true}) {
    for (const Case& c : cases) {
      std::vector<std::string> args = {"-iboard.drl", "-oboard.nc"};
      if (machine) {
        if (c.args.empty() || c.args[0].rfind("-z", 0) != 0) {
          continue;  // a machine drills only to a depth given
        }
        args.insert(args.end(), grbl.begin(), grbl.end());
        args.push_back(c.args[0]);
      } else {
        args.insert(args.end(), c.args.begin(), c.args.end());
      }
      SCOPED_TRACE(::testing::PrintToString(args));
      CTempDir dir;
      WriteFile(dir / "board.drl", kBoard);
      const ProgramRun run = RunQuenlith(args, dir.path());
      EXPECT_EQ(run.exit_status, 0) << run.out;
      const std::vector<std::string> warnings = WarningsOf(run.err);
      EXPECT_EQ(Mentions(warnings, "the drilling depth"), c.says != nullptr)
          << run.err;
      if (c.says != nullptr) {
        EXPECT_TRUE(Mentions(warnings, c.says)) << run.err;
      }
      EXPECT_TRUE(FileExists(dir / "board.nc"));
    }
  }
}

// An output that cannot be written keeps the line scripts know and says
// why beside it, on standard error; nothing is written.
TEST(FirstHour, AnUnwritableOutputSaysWhy) {
  struct Case {
    const char* output;
    const char* reason;
  };
  const Case cases[] = {
      {"no/such/board.nc", "no such folder"},
      {"folder", "a folder has that name"},
      {"locked.nc", "the file is read-only"},
      {"board.drl", "it is a file this run reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    CTempDir dir;
    WriteFile(dir / "board.drl", kBoard);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    WriteFile(dir / "locked.nc", "old");
    ASSERT_EQ(chmod((dir / "locked.nc").c_str(), 0444), 0);
    const ProgramRun run = RunQuenlith(
        {"-iboard.drl", std::string("-o") + c.output, "-z-1"}, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.out.find(std::string("Error opening file \"") + c.output +
                           "\" for writeing\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(WithoutPlainDefaultWarnings(run.err),
              std::string("quenlith: warning: ") + c.output +
                  " cannot be written: " + c.reason + "\n");
    EXPECT_EQ(ReadFile(dir / "locked.nc"), "old");
  }
}

// KiCad's boards lie below Y0. On a machine, whose work begins at X0 Y0,
// the run says so and names the origin that moves the board there; the
// work area's error names the same cure. The plain list, and a board
// moved on purpose, are left alone.
TEST(FirstHour, ABoardBelowTheMachinesZeroNamesTheOrigin) {
  const std::string kicad =
      "M48\nMETRIC\nT1C0.8\n%\nT1\nX120.0Y-67.0\nX150.0Y-23.0\nM30\n";
  const std::vector<std::string> grbl = {
      "-iboard.drl", "-oboard.nc", "--machine=grbl", "--units=mm",
      "-z-1.8",      "-Z3",        "--feed=100"};
  struct Case {
    std::vector<std::string> more;
    int status;
    const char* says;  // in the warnings or the error; nullptr: nothing
  };
  const Case cases[] = {
      {{},
       0,
       "the board lies at X120.000 to 150.000, Y-67.000 to -23.000, below X0 "
       "or Y0 where a machine's work begins: --origin=lower-left puts its "
       "lower-left corner at X0 Y0"},
      {{"--origin=lower-left"}, 0, nullptr},
      {{"--offset=0,70"}, 0, nullptr},
      {{"--work-area=200,100"},
       1,
       "Error: the hole at X120.000 Y-67.000 lies outside the work area X0 to "
       "200.000, Y0 to 100.000 (--work-area); --origin=lower-left puts the "
       "board's lower-left corner at X0 Y0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.more));
    CTempDir dir;
    WriteFile(dir / "board.drl", kicad);
    std::vector<std::string> args = grbl;
    args.insert(args.end(), c.more.begin(), c.more.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, c.status) << run.out;
    const bool warned = Mentions(WarningsOf(run.err), "below X0 or Y0");
    if (c.status != 0) {
      EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(warned, c.says != nullptr) << run.err;
      if (c.says != nullptr) {
        EXPECT_TRUE(Mentions(WarningsOf(run.err), c.says)) << run.err;
      }
    }
  }
  CTempDir dir;
  WriteFile(dir / "board.drl", kicad);
  const ProgramRun plain =
      RunQuenlith({"-iboard.drl", "-z-1", "--units=mm"}, dir.path());
  EXPECT_EQ(plain.err, "");
}

// Forgetting -i: the usage (the one-letter keys, as it always was) and,
// on standard error, the word that the rest is under --help.
TEST(FirstHour, AForgottenInputPointsToEveryOption) {
  CTempDir dir;
  WriteFile(dir / "pth.drl", kBoard);
  const ProgramRun run = RunQuenlith({"pth.drl"}, dir.path());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.err,
            "quenlith: warning: ignored 'pth.drl'; did you mean -ipth.drl?\n" +
                std::string(TestingWindowsBuild()
                                ? "Quenlith.exe --help lists every option\n"
                                : "quenlith --help lists every option; man "
                                  "quenlith\n"));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"pth.drl"});
}

// A tool of slots alone counts its slots as slots, milled, drilled as rows
// or skipped, in the text report and the JSON alike; the travel's unit is
// named in the table's head.
TEST(FirstHour, TheReportCountsSlotsAsSlots) {
  const std::string file =
      "M48\nMETRIC\nT1C0.8\nT2C1.0\n%\nT1\nX1.0Y1.0\nX5.0Y4.0\nT2\n"
      "G00X10.0Y10.0\nM15\nG01X14.0Y10.0\nM16\nG00X10.0Y20.0\nM15\n"
      "G01X14.0Y20.0\nM16\nM30\n";
  for (const char* mode : {"--slots=drill", "--slots=mill", "--slots=skip"}) {
    SCOPED_TRACE(mode);
    CTempDir dir;
    WriteFile(dir / "board.drl", file);
    const std::vector<std::string> args = {
        "-iboard.drl", "-oboard.nc",          "--machine=grbl",
        "--units=mm",  "--origin=lower-left", "-z-1.8",
        "-Z3",         "--feed=100",          "-t",
        mode};
    std::vector<std::string> text_args = args;
    text_args.push_back("--report");
    const ProgramRun text = RunQuenlith(text_args, dir.path());
    ASSERT_EQ(text.exit_status, 0) << text.out;
    EXPECT_NE(text.out.find("Tool   Diameter  Holes  Slots  File order mm  "
                            "Ordered mm"),
              std::string::npos)
        << text.out;
    const size_t t2 = text.out.find("\nT2 ");
    ASSERT_NE(t2, std::string::npos) << text.out;
    std::istringstream row(text.out.substr(t2 + 1));
    std::string tool, diameter, holes, slots;
    row >> tool >> diameter >> holes >> slots;
    EXPECT_EQ(slots, "2") << text.out;
    std::vector<std::string> json_args = args;
    json_args.push_back("--report=json");
    const ProgramRun json = RunQuenlith(json_args, dir.path());
    ASSERT_EQ(json.exit_status, 0);
    EXPECT_NE(json.out.find("\"tool\": 2, \"written_as\": 2, \"diameter\": "
                            "1.000"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"slots\": 2, \"file_order_travel\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"total\": {\"holes\": "), std::string::npos);
  }
}

// Five holes whose greedy route is longer than the file's own order: a
// machine's program keeps the file's order and the report says which
// route was written; the plain list keeps its ordering and its report
// says plainly that the file's order was shorter.
TEST(FirstHour, NoMachineRouteIsLongerThanTheFilesOrder) {
  const std::string file =
      "M48\nMETRIC\nT1C0.8\n%\nT1\nX6.0Y3.0\nX12.0Y13.0\nX14.0Y8.0\n"
      "X15.0Y0.0\nX19.0Y0.0\nM30\n";
  const std::vector<std::string> file_order = {
      "X6.000 Y3.000", "X12.000 Y13.000", "X14.000 Y8.000", "X15.000 Y0.000",
      "X19.000 Y0.000"};
  // The X Y words of the program's holes, in order.
  const auto holes_of = [](const std::string& program) {
    std::vector<std::string> holes;
    std::istringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
      const size_t x = line.find('X');
      const size_t end = line.find_first_of("\r\n", x);
      if (line.rfind("G0 X", 0) == 0 && line.find('Y') != std::string::npos) {
        holes.push_back(line.substr(
            x, end == std::string::npos ? std::string::npos : end - x));
      }
    }
    return holes;
  };
  CTempDir dir;
  WriteFile(dir / "board.drl", file);
  const ProgramRun machine =
      RunQuenlith({"-iboard.drl", "-omachine.nc", "--machine=grbl",
                   "--units=mm", "-z-1", "-Z3", "--feed=100", "--report"},
                  dir.path());
  ASSERT_EQ(machine.exit_status, 0) << machine.out;
  EXPECT_EQ(holes_of(ReadFile(dir / "machine.nc")), file_order);
  EXPECT_NE(machine.out.find("Route: the file's order is kept for T1, shorter "
                             "than the ordering's\n"),
            std::string::npos)
      << machine.out;
  EXPECT_NE(machine.out.find("   0.0%"), std::string::npos) << machine.out;
  const ProgramRun json =
      RunQuenlith({"-iboard.drl", "-ojson.nc", "--machine=grbl", "--units=mm",
                   "-z-1", "-Z3", "--feed=100", "--report=json"},
                  dir.path());
  EXPECT_NE(json.out.find("\"route\": \"file_order\""), std::string::npos)
      << json.out;

  const ProgramRun plain = RunQuenlith(
      {"-iboard.drl", "-oplain.nc", "--units=mm", "-z-1", "--report"},
      dir.path());
  ASSERT_EQ(plain.exit_status, 0);
  EXPECT_NE(holes_of(ReadFile(dir / "plain.nc")), file_order);
  EXPECT_NE(plain.out.find("Route: the file's order is shorter for T1; the "
                           "plain list keeps the ordering's route"),
            std::string::npos)
      << plain.out;
}

// A machine's program that never starts the spindle says so, and pauses
// before it drills for the spindle to be started by hand; --spindle=manual
// writes the same program without the warning. A speed, of the command
// line or of a bit, starts it with no pause; the plain list is left alone.
TEST(FirstHour, AProgramThatNeverStartsTheSpindlePausesForIt) {
  const std::string pause = "M0 (start the spindle by hand)\r\n";
  struct Case {
    std::vector<std::string> args;
    bool pauses;
    bool warns;
  };
  const Case cases[] = {
      {{"--machine=grbl"}, true, true},
      {{"--machine=grbl", "--spindle=manual"}, true, false},
      {{"--machine=grbl", "--spindle=12000"}, false, false},
      {{"--machine=grbl", "--bit-file=bits.txt"}, false, false},
      {{"--machine=linuxcnc"}, true, true},
      {{"--machine=linuxcnc", "--spindle=manual"}, true, false},
      {{}, false, false},
  };
  std::string manual_program;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CTempDir dir;
    WriteFile(dir / "board.drl", kBoard);
    WriteFile(dir / "bits.txt", "0.8 spindle=15000\n");
    std::vector<std::string> args = {"-iboard.drl", "-oboard.nc", "--units=mm",
                                     "-z-1.8",      "-Z3",        "--feed=100"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    const std::string program = ReadFile(dir / "board.nc");
    const size_t paused = program.find(pause);
    EXPECT_EQ(paused != std::string::npos, c.pauses) << program;
    if (c.pauses) {
      // Before the first plunge.
      EXPECT_LT(paused, program.find("G1 Z-1.800")) << program;
    }
    EXPECT_EQ(Mentions(WarningsOf(run.err), "never starts the spindle"),
              c.warns)
        << run.err;
  }
}

// Two tools of one diameter in one file are one bit on a machine: one
// change, and the report names the merge. The plain list keeps the file's
// tools, and --keep-tool-numbers the file's numbers.
TEST(FirstHour, ToolsOfOneDiameterInOneFileAreOneBitOnAMachine) {
  const std::string file =
      "M48\nMETRIC\nT1C0.400\nT2C0.400\nT3C0.800\n%\nT1\nX1.0Y1.0\nT2\n"
      "X2.0Y2.0\nX3.0Y1.0\nT3\nX5.0Y5.0\nM30\n";
  const auto count = [](const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + 1)) {
      ++n;
    }
    return n;
  };
  const std::vector<std::string> grbl = {
      "-iboard.drl", "-oboard.nc", "--machine=grbl",  "--units=mm", "-z-1",
      "-Z3",         "--feed=100", "--spindle=10000", "-t",         "--report"};
  CTempDir dir;
  WriteFile(dir / "board.drl", file);
  const ProgramRun merged = RunQuenlith(grbl, dir.path());
  ASSERT_EQ(merged.exit_status, 0) << merged.out;
  EXPECT_EQ(count(ReadFile(dir / "board.nc"), "M0 ("), 2u);
  EXPECT_NE(merged.out.find("Merged T1 0.400: board.drl T1, board.drl T2\n"),
            std::string::npos)
      << merged.out;
  std::vector<std::string> kept = grbl;
  kept.push_back("--keep-tool-numbers");
  ASSERT_EQ(RunQuenlith(kept, dir.path()).exit_status, 0);
  EXPECT_EQ(count(ReadFile(dir / "board.nc"), "M0 ("), 3u);
  ASSERT_EQ(
      RunQuenlith({"-iboard.drl", "-oplain.nc", "-t", "-z-1", "--units=mm"},
                  dir.path())
          .exit_status,
      0);
  EXPECT_EQ(count(ReadFile(dir / "plain.nc"), " M06"), 3u);  // T1 T2 T3
}

// Files given by long paths: the preview's legend stays within the
// picture, each name cut in its middle, and the whole line is the tooltip.
TEST(FirstHour, ThePreviewsLegendStaysInThePicture) {
  CTempDir dir;
  const std::string folder =
      "a-very-long-folder-name-for-the-kicad-project/exports/drill/files";
  ASSERT_EQ(std::system(("mkdir -p '" + dir / folder + "'").c_str()), 0);
  WriteFile(dir / (folder + "/board-PTH.drl"),
            ReadFile(QUENLITH_EXAMPLES "/board-PTH.drl"));
  WriteFile(dir / (folder + "/board-NPTH.drl"),
            ReadFile(QUENLITH_EXAMPLES "/board-NPTH.drl"));
  const ProgramRun run =
      RunQuenlith({"-i" + dir / (folder + "/board-PTH.drl"),
                   "--add=" + dir / (folder + "/board-NPTH.drl"), "--units=mm",
                   "-z-1", "-t", "--preview=board.svg", "-oboard.nc"},
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  const std::string svg = ReadFile(dir / "board.svg");
  const std::regex text_element(
      "<text x=\"([0-9.]+)\" y=\"[-0-9.]+\" font-family=\"sans-serif\" "
      "font-size=\"([0-9.]+)\">(<title>([^<]*)</title>)?([^<]*)</text>");
  size_t cut = 0;
  for (std::sregex_iterator it(svg.begin(), svg.end(), text_element), end;
       it != end; ++it) {
    const double x = std::stod((*it)[1]);
    const double size = std::stod((*it)[2]);
    const std::string shown = (*it)[5];
    if (std::regex_match(shown, std::regex("T[0-9]+"))) {
      continue;  // a bit change's label on the board, not the legend
    }
    SCOPED_TRACE(shown);
    EXPECT_LE(x + static_cast<double>(shown.size()) * 0.55 * size, 1000.0);
    if ((*it)[3].matched) {
      ++cut;
      EXPECT_NE((*it)[4].str().find(dir / folder), std::string::npos);
      EXPECT_NE(shown.find("..."), std::string::npos);
    }
  }
  EXPECT_GT(cut, 0u);
}

// Tools that go to one bit leave no gap in the numbers, and the report
// names each merged tool by the number the program drills it with.
TEST(FirstHour, BitsAreNumberedOneWayEverywhere) {
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "M48\nMETRIC\nT1C0.400\nT2C0.800\nT3C0.850\nT4C1.000\nT5C1.050\n"
            "%\nT1\nX1.0Y1.0\nT2\nX2.0Y2.0\nT3\nX3.0Y3.0\nT4\nX4.0Y4.0\nT5\n"
            "X5.0Y5.0\nM30\n");
  WriteFile(dir / "other.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX6.0Y1.0\nM30\n");
  WriteFile(dir / "bits.txt",
            "0.4 spindle=20000\n0.8 spindle=20000\n1.0 spindle=18000\n");
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "--add=other.drl", "-oboard.nc", "--units=mm",
                   "--machine=grbl", "--feed=100", "-z-1.8",
                   "--bit-file=bits.txt", "--report"},
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  const std::string program = ReadFile(dir / "board.nc");
  EXPECT_NE(program.find("M0 (T3 1.000 mm"), std::string::npos) << program;
  EXPECT_EQ(program.find("M0 (T4"), std::string::npos) << program;
  for (const char* line :
       {"\nT3        1.000      2", "Merged T2 0.850: board.drl T3\n",
        "Merged T3 1.050: board.drl T5\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
}

// Split programs of an earlier run with other tools are named, and kept;
// --clean-split removes them with this run's outputs, and only them.
TEST(FirstHour, AnEarlierSplitsProgramsAreNamedOrCleaned) {
  CTempDir dir;
  const std::string board = ReadFile(QUENLITH_EXAMPLES "/board.drl");
  std::string other = board;
  other.replace(other.find("T2C1.000"), 8, "T2C1.100");
  WriteFile(dir / "board.drl", board);
  WriteFile(dir / "other.drl", other);
  WriteFile(dir / "o-notes.txt", "mine\n");
  const std::vector<std::string> split = {"-oo.nc",
                                          "--units=mm",
                                          "--machine=grbl",
                                          "--feed=100",
                                          "-z-1",
                                          "-Z3",
                                          "--spindle=10000",
                                          "--origin=lower-left",
                                          "--tool-change=split"};
  const auto run = [&](const std::string& input,
                       std::vector<std::string> more) {
    std::vector<std::string> args = {"-i" + input};
    args.insert(args.end(), split.begin(), split.end());
    args.insert(args.end(), more.begin(), more.end());
    return RunQuenlith(args, dir.path());
  };
  ASSERT_EQ(run("other.drl", {}).exit_status, 0);
  const ProgramRun kept = run("board.drl", {});
  ASSERT_EQ(kept.exit_status, 0) << kept.out;
  EXPECT_EQ(kept.err,
            "quenlith: warning: o-T2-1.10mm.nc is left from an earlier run "
            "with other tools; it was kept and is not part of this job\n");
  EXPECT_TRUE(FileExists(dir / "o-T2-1.10mm.nc"));
  const ProgramRun cleaned = run("board.drl", {"--clean-split"});
  ASSERT_EQ(cleaned.exit_status, 0) << cleaned.out;
  EXPECT_EQ(cleaned.err,
            "quenlith: warning: o-T2-1.10mm.nc is left from an earlier run "
            "with other tools; it is removed with this run's outputs "
            "(--clean-split)\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.drl", "o-T1-0.80mm.nc",
                                                  "o-T2-1.00mm.nc",
                                                  "o-notes.txt", "other.drl"}));
}

}  // namespace
