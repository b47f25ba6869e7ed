// A whole board in one job, run end to end: files merged, the board
// mirrored and moved, tools mapped to the bits you own, and slots, checked
// in the program and in LinuxCNC's trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/slots.h"
#include "board/tool_table.h"
#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"
#include "drill/reading_judge.h"
#include "tests/e2e/interpreter.h"
#include "tests/e2e/run_program.h"
#include "tests/e2e/svg_frame.h"

namespace {

using Names = std::vector<std::string>;

// Takes the first list by value and appends to that copy, so a shared list of options can be
// reused from case to case. The options in `more` come last on the command line.
std::vector<std::string> Args(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// "x,y" of every rapid to a hole in a generic program, in order.
std::vector<std::string> HolesOf(const std::string& program) {
  // The coordinates stay text, so a test also pins the number of decimals written. A line that has
  // no X and Y after G0, such as a move in Z, gives fewer than two conversions and is passed over.
  std::vector<std::string> holes;
  for (const std::string& line : TextLines(program)) {
    // The width 31 in the format leaves room for the terminating NUL.
    char x[32], y[32];
    if (std::sscanf(line.c_str(), "G0 X%31s Y%31s", x, y) == 2) {
      holes.push_back(std::string(x) + "," + y);
    }
  }
  return holes;
}

// The worked-out cases: holes (1,2) and (3,6); the extent's middle is
// (2,4), its lower left (1,2).
TEST(BoardTransform, MirrorOriginOffsetAsWorkedOut) {
  // Mirroring sends a coordinate to twice the axis minus itself. In X the middle is 2, so 1
  // becomes 4 - 1 = 3; in Y with the axis at 10, 2 becomes 20 - 2 = 18. The last case mirrors to
  // (3,2) and (1,6), moves the lower left (1,2) to zero, giving (2,0) and (0,4), then adds 1,1.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> holes;
  };
  const Case kCases[] = {
      {{}, {"1.000,2.000", "3.000,6.000"}},
      {{"--mirror=x"}, {"3.000,2.000", "1.000,6.000"}},
      {{"--mirror=x", "--mirror-axis=0"}, {"-1.000,2.000", "-3.000,6.000"}},
      {{"--mirror=y"}, {"1.000,6.000", "3.000,2.000"}},
      {{"--mirror=y", "--mirror-axis=10"}, {"1.000,18.000", "3.000,14.000"}},
      {{"--origin=lower-left"}, {"0.000,0.000", "2.000,4.000"}},
      {{"--origin=center"}, {"-1.000,-2.000", "1.000,2.000"}},
      {{"--offset=10,-20"}, {"11.000,-18.000", "13.000,-14.000"}},
      // Always mirror, then origin, then offset, whatever the order given.
      {{"--offset=1,1", "--origin=lower-left", "--mirror=x"},
       {"3.000,1.000", "1.000,5.000"}},
  };
  for (const Case& c : kCases) {
    // The first case has no arguments, and front() on an empty vector is undefined.
    SCOPED_TRACE(c.args.empty() ? "none" : c.args.front());
    // A new directory for each case, so a board.nc left by an earlier case cannot be mistaken for
    // this one's output.
    CTempDir dir;
    WriteFile(dir / "board.drl", "M48\nMETRIC\n%\nX1.0Y2.0\nX3.0Y6.0\n");
    // -snone keeps the holes in file order, which the expected lists rely on. No output name is
    // given, and the program is read back from board.nc, named after the input.
    const ProgramRun run = RunQuenlith(
        Args({"-iboard.drl", "--units=mm", "-snone"}, c.args), dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    EXPECT_EQ(HolesOf(ReadFile(dir / "board.nc")), c.holes);
  }
}

// The route is made on the coordinates that are written: mirrored, the
// greedy order starts from 0,0 at what is now the nearest hole.
TEST(BoardTransform, TheRouteIsOrderedAfterTheMirror) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC\n%\nX1.0Y0.0\nX9.0Y0.0\n");
  // -snone is left out here, so the holes are put in order. Ordering before the mirror would start
  // with the hole at 1, which ends up at 9, and the list below would come out reversed.
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "--units=mm", "--mirror=x",
                         "--mirror-axis=0", "--offset=10,0"},
                        dir.path())
                .exit_status,
            0);
  // Mirrored and shifted: 9 and 1; ordered from 0,0: 1 first.
  EXPECT_EQ(HolesOf(ReadFile(dir / "board.nc")),
            (std::vector<std::string>{"1.000,0.000", "9.000,0.000"}));
}

// The tool table the LinuxCNC program needs, as "T1 D0.8000" lines.
std::vector<std::string> ToolSizes(const std::string& table) {
  // The P number is read but not stored, and a suppressed conversion is not counted, so a full
  // match returns 2. The diameter stays text to pin its four decimals.
  std::vector<std::string> sizes;
  for (const std::string& line : TextLines(table)) {
    char diameter[32];
    int number = 0;
    if (std::sscanf(line.c_str(), "T%d P%*d D%31s", &number, diameter) == 2) {
      sizes.push_back("T" + std::to_string(number) + " D" + diameter);
    }
  }
  return sizes;
}

TEST(BoardBits, EachToolGetsTheNearestBit) {
  struct Case {
    const char* name;
    const char* tools;  // header lines
    std::vector<std::string> args;
    std::vector<std::string> sizes;  // the table written
  };
  const Case kCases[] = {
      {"exact",
       "T1C0.8\nT2C1.0\n",
       {"--bits=0.8,1.0"},
       {"T1 D0.8000", "T2 D1.0000"}},
      {"nearest",
       "T1C0.85\nT2C0.95\n",
       {"--bits=0.8,1.0"},
       {"T1 D0.8000", "T2 D1.0000"}},
      {"two tools onto one bit",
       "T1C0.79\nT2C0.82\n",
       {"--bits=0.8,3.0"},
       {"T1 D0.8000"}},
      {"a wider tolerance",
       "T1C1.2\nT2C0.8\n",
       {"--bits=0.8,1.0", "--bit-tolerance=0.25"},
       {"T1 D1.0000", "T2 D0.8000"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CTempDir dir;
    WriteFile(dir / "board.drl", std::string("M48\nMETRIC\n") + c.tools +
                                     "%\nT1\nX1.0Y1.0\nT2\nX2.0Y2.0\n");
    const ProgramRun run = RunQuenlith(
        Args({"-z0", "-iboard.drl", "-oboard.ngc", "-t", "--units=mm",
              "--machine=linuxcnc", "--feed=100", "--tool-table=board.tbl"},
             c.args),
        dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    EXPECT_EQ(ToolSizes(ReadFile(dir / "board.tbl")), c.sizes);
    EXPECT_EQ(HolesOf(ReadFile(dir / "board.ngc")).size(), 0u)
        << "canned cycles, no plain rapids to holes";
  }
}

// The message names the bits on either side of the hole. For 1.5 there is no larger bit, so it
// names 1.000 alone; 0.9 lies 0.3 from both 0.6 and 1.2, so both are named.
TEST(BoardBits, NoBitNearAndNoSizeStopBeforeAnythingIsWritten) {
  struct Case {
    const char* tools;
    std::vector<std::string> args;
    std::string message;
  };
  const Case kCases[] = {
      {"T1C1.5\n",
       {"--bits=0.8,1.0"},
       "Error: no bit within 0.100 of a 1.500 hole; the nearest bits are "
       "1.000 (--bits, --bit-tolerance, --mill-larger)\n"},
      {"T1C0.9\n",
       {"--bits=0.6,1.2"},
       "Error: no bit within 0.100 of a 0.900 hole; the nearest bits are "
       "0.600 and 1.200 (--bits, --bit-tolerance, --mill-larger)\n"},
      // Milling helps only a hole larger than every bit.
      {"T1C0.9\n",
       {"--bits=0.6,1.2", "--mill-larger"},
       "Error: no bit within 0.100 of a 0.900 hole; the nearest bits are "
       "0.600 and 1.200 (--bits, --bit-tolerance, --mill-larger)\n"},
      {"",
       {"--bits=0.8"},
       "Error: tool T1 has no diameter in the file, so no bit can be chosen "
       "for it\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    CTempDir dir;
    WriteFile(dir / "board.drl",
              std::string("M48\nMETRIC\n") + c.tools + "%\nT1\nX1.0Y1.0\n");
    const ProgramRun run = RunQuenlith(
        Args({"-iboard.drl", "-t", "--units=mm"}, c.args), dir.path());
    EXPECT_EQ(run.exit_status, 1);
    // The whole output is compared, so an additional line would fail the test as well.
    EXPECT_EQ(run.out, Banner() + c.message);
    // The input is still the only file in the directory, which shows that no program was begun.
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
  // Stands apart from the table because its command line has -u1 in place of --units, and those
  // cases all pass --units=mm.
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\n");
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "--bits=0.8", "-u1"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() +
                         "Error: --bits works on files read at their true "
                         "scale: give --units=mm or --units=inch\n");
}

// A 3 mm hole with bits of at most 1 mm, milled as a helix: every arc of
// the trace keeps the bit inside the hole and reaches the depth.
TEST(BoardBits, LargerHolesAreMilledAsHelixesWithinTheHole) {
  const std::string rs274 = RequireRs274();
  if (rs274.empty()) {
    return;
  }
  for (const char* machine : {"linuxcnc", "grbl"}) {
    SCOPED_TRACE(machine);
    CTempDir dir;
    WriteFile(dir / "board.drl",
              "M48\nMETRIC\nT1C3.0\nT2C0.8\n%\nT1\nX10.0Y10.0\nX20.0Y10.0\n"
              "T2\nX5.0Y5.0\n");
    std::vector<std::string> args = {"-iboard.drl",
                                     "-oboard.ngc",
                                     "-t",
                                     "--units=mm",
                                     std::string("--machine=") + machine,
                                     "--feed=100",
                                     "--spindle=9000",
                                     "--bits=0.8,1.0",
                                     "--mill-larger",
                                     "-z-1.6",
                                     "-Z3"};
    if (std::string(machine) == "grbl") {
      args.push_back("--tool-change=m6");
    }
    const ProgramRun run = RunQuenlith(args, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    // GRBL's program runs in LinuxCNC's interpreter too, M6 aside.
    WriteFile(dir / "board.tbl", "T1 P1 D0.8\nT2 P2 D1.0\n");
    std::string canon;
    ASSERT_EQ(RunInterpreter(rs274, dir, "board.ngc", "board.tbl", &canon), 0)
        << ReadFile(dir / "interp.log");
    std::map<std::pair<int, int>, double> deepest;  // per centre
    size_t arcs = 0;
    for (const TraceFeed& feed : TraceFeeds(canon)) {
      if (!feed.arc) {
        continue;
      }
      ++arcs;
      const double radius =
          std::hypot(feed.x - feed.arc_center_x, feed.y - feed.arc_center_y);
      // The 1 mm bit's edge stays within the 3 mm hole.
      EXPECT_LE(radius + 0.5, 1.5 + 1e-6);
      EXPECT_TRUE(feed.turning);
      const std::pair<int, int> centre = {
          static_cast<int>(std::lround(feed.arc_center_x)),
          static_cast<int>(std::lround(feed.arc_center_y))};
      double& z = deepest.emplace(centre, 0.0).first->second;
      z = std::min(z, feed.z);
    }
    EXPECT_GT(arcs, 0u);
    EXPECT_EQ(deepest.size(), 2u);
    for (const auto& [centre, z] : deepest) {
      EXPECT_NEAR(z, -1.6, 1e-4);
    }
  }
}

// A hole as the trace drills it: where, and with which bit size.
struct DrilledHole {
  // Whole micrometres, so holes from separate runs can be compared with == without a tolerance.
  long x, y;  // micrometres
  long size;  // micrometres
  // Orders by all three fields that operator== compares, so two sorted lists of the same holes
  // match element by element, also where two sizes share a place.
  bool operator<(const DrilledHole& o) const {
    return std::tie(x, y, size) < std::tie(o.x, o.y, o.size);
  }
  bool operator==(const DrilledHole& o) const {
    return x == o.x && y == o.y && size == o.size;
  }
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print holes when a
// comparison fails.
void PrintTo(const DrilledHole& h, std::ostream* os) {
  *os << "(" << h.x << ", " << h.y << " d" << h.size << ")";
}

// Every feed to full depth in the trace of a LinuxCNC program with -t, with
// the diameter its tool table gives the tool in the spindle.
std::vector<DrilledHole> DrilledHoles(const std::string& rs274,
                                      const CTempDir& dir,
                                      const std::string& program,
                                      const std::string& table) {
  // Tool number to diameter in micrometres, so a D of 0.8 is stored as 800.
  std::map<int, long> sizes;
  for (const std::string& line : TextLines(ReadFile(dir / table))) {
    int number = 0;
    double diameter = 0;
    if (std::sscanf(line.c_str(), "T%d P%*d D%lf", &number, &diameter) == 2) {
      sizes[number] = std::lround(diameter * 1000);
    }
  }
  std::string canon;
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_EQ(RunInterpreter(rs274, dir, program, table, &canon), 0)
      << ReadFile(dir / "interp.log");
  std::vector<DrilledHole> holes;
  for (const TraceFeed& feed : TraceFeeds(canon)) {
    // The depth is fixed here, so a program passed to this function has to be made with -z-1.6.
    // Arcs are left out, and so are feeds that end at another depth.
    if (!feed.arc && std::fabs(feed.z - -1.6) < 1e-4) {
      // A tool number that the table does not list gives size 0, which then shows up as a
      // difference in the comparison.
      holes.push_back({std::lround(feed.x * 1000), std::lround(feed.y * 1000),
                       sizes[feed.tool]});
    }
  }
  // Sorted so that the order of drilling, which differs between separate and merged programs, has
  // no part in the comparison.
  std::sort(holes.begin(), holes.end());
  return holes;
}

// The plated and non-plated files of one board in one program: its holes
// are exactly the two files' holes, each under its own diameter's bit.
TEST(BoardMerge, PlatedAndNonPlatedFilesDrillTheirUnion) {
  const std::string rs274 = RequireRs274();
  if (rs274.empty()) {
    return;
  }
  const std::vector<std::pair<std::string, std::string>> kPairs = {
      {"gerbonara__kicad599_Flashpads-PTH.drl",
       "gerbonara__kicad599_Flashpads-NPTH.drl"},
      {"kicad6__BluZ_bluz_v1-PTH.drl",
       "kicad6__BluZ_bluz_v1-NPTH_utf8-comment.drl"},
      {"gerbv__LimeSDR-QPCIe_1v2-RoundHoles.drl",
       "gerbonara__altium_LimeSDR-QPCIe_1v2-SlotHoles.TXT"},
      {"gerbonara__siemens_80101_0125_F200_ThruHolePlated.ncd",
       "gerbonara__siemens_80101_0125_F200_ContourPlated.ncd"},
  };
  const std::string corpus = QUENLITH_CORPUS_DIR;
  if (CorpusFiles().empty()) {
    return SkipWithoutCorpus();
  }
  const std::vector<std::string> common = {
      "-t", "--units=mm", "--machine=linuxcnc", "--feed=100", "-z-1.6", "-Z3"};
  for (const auto& [plated, other] : kPairs) {
    SCOPED_TRACE(plated);
    CTempDir dir;
    std::vector<DrilledHole> apart;
    for (const std::string& file : {plated, other}) {
      ASSERT_EQ(RunQuenlith(Args({"-i" + corpus + "/" + file, "-oone.ngc",
                                  "--tool-table=one.tbl"},
                                 common),
                            dir.path())
                    .exit_status,
                0);
      for (const DrilledHole& hole :
           DrilledHoles(rs274, dir, "one.ngc", "one.tbl")) {
        apart.push_back(hole);
      }
    }
    std::sort(apart.begin(), apart.end());
    const ProgramRun run = RunQuenlith(
        Args({"-i" + corpus + "/" + plated, "--add=" + corpus + "/" + other,
              "-oboth.ngc", "--tool-table=both.tbl", "--report"},
             common),
        dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.out;
    EXPECT_FALSE(apart.empty());
    EXPECT_EQ(DrilledHoles(rs274, dir, "both.ngc", "both.tbl"), apart);
    // Tools in ascending diameter.
    std::vector<double> diameters;
    for (const std::string& line : TextLines(ReadFile(dir / "both.tbl"))) {
      double diameter = 0;
      if (std::sscanf(line.c_str(), "T%*d P%*d D%lf", &diameter) == 1) {
        diameters.push_back(diameter);
      }
    }
    EXPECT_TRUE(std::is_sorted(diameters.begin(), diameters.end()));
  }
}

// Every corpus file with slots, under each --slots value, in LinuxCNC's
// trace: a row from end to end at no more than the cusp's pitch, one feed
// from end to end, or nothing.
TEST(BoardSlots, EveryCorpusSlotIsDrilledMilledOrSkippedWhole) {
  const std::string rs274 = RequireRs274();
  if (rs274.empty()) {
    return;
  }
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  size_t files_with_slots = 0;
  for (const std::string& file : files) {
    const std::string text = ReadFile(file);
    CToolTable table;
    ExcellonNotes notes;
    ExcellonSettings settings;
    settings.output_unit = UNIT_MM;
    if (!ReadExcellonFile(text, SurveyDrillFile(text), settings, &table, &notes)
             .ok() ||
        table.cuts(0).empty()) {
      continue;
    }
    ++files_with_slots;
    const std::vector<SlotCut> cuts = table.cuts(0);
    for (const char* mode : {"drill", "mill", "skip"}) {
      SCOPED_TRACE(file + " --slots=" + mode);
      CTempDir dir;
      const ProgramRun run =
          RunQuenlith({"-i" + file, "-ojob.ngc", "--units=mm", "-tn",
                       "--machine=linuxcnc", "--feed=100", "-z-1.6", "-Z3",
                       "--tool-table=job.tbl", std::string("--slots=") + mode},
                      dir.path());
      ASSERT_EQ(run.exit_status, 0) << run.out;
      WriteFile(dir / "job.tbl", "T1 P1 D1\n");
      std::string canon;
      ASSERT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
          << ReadFile(dir / "interp.log");
      std::set<std::pair<long, long>> drilled;
      std::vector<TraceFeed> milled;
      for (const TraceFeed& feed : TraceFeeds(canon)) {
        if (std::fabs(feed.z + 1.6) > 1e-4) {
          continue;
        }
        if (std::fabs(feed.from_z + 1.6) < 1e-4) {
          milled.push_back(feed);  // along at depth
        } else {
          drilled.insert(
              {std::lround(feed.x * 1000), std::lround(feed.y * 1000)});
        }
      }
      const auto has = [&](CDrillPoint p) {
        for (long dx = -1; dx <= 1; ++dx) {
          for (long dy = -1; dy <= 1; ++dy) {
            if (drilled.count({std::lround(p.x * 1000) + dx,
                               std::lround(p.y * 1000) + dy})) {
              return true;
            }
          }
        }
        return false;
      };
      for (const SlotCut& cut : cuts) {
        const double length =
            std::hypot(cut.end.x - cut.start.x, cut.end.y - cut.start.y);
        if (std::string(mode) == "drill") {
          const double pitch =
              cut.diameter > 0 ? SlotPitch(cut.diameter, kMaxSlotCuspMm) : 0;
          const long n =
              pitch > 0 ? static_cast<long>(std::ceil(length / pitch - 1e-9))
                        : 1;
          if (pitch > 0) {  // else its two ends, with a warning
            EXPECT_LE(length / static_cast<double>(std::max(1L, n)),
                      pitch + 1e-9);
          }
          for (long i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / std::max(1L, n);
            EXPECT_TRUE(has({cut.start.x + (cut.end.x - cut.start.x) * t,
                             cut.start.y + (cut.end.y - cut.start.y) * t}))
                << "slot from " << cut.start.x << "," << cut.start.y;
          }
        } else if (std::string(mode) == "mill") {
          // Cut at full depth from end to end, the last of passes of at
          // most the bit's diameter, to and fro.
          const auto between = [](const TraceFeed& f, CDrillPoint a,
                                  CDrillPoint b) {
            return std::hypot(f.from_x - a.x, f.from_y - a.y) < 1e-3 &&
                   std::hypot(f.x - b.x, f.y - b.y) < 1e-3;
          };
          const bool found = std::any_of(
              milled.begin(), milled.end(), [&](const TraceFeed& f) {
                return between(f, cut.start, cut.end) ||
                       between(f, cut.end, cut.start);
              });
          EXPECT_TRUE(found)
              << "slot from " << cut.start.x << "," << cut.start.y;
        }
      }
      if (std::string(mode) == "skip") {
        EXPECT_TRUE(milled.empty());
        EXPECT_NE(run.err.find(" slots are not drilled (--slots=skip)"),
                  std::string::npos);
      }
    }
  }
  EXPECT_GE(files_with_slots, 4u);
}

// The report and the preview's legend say where every merged tool came
// from, which bit drills what, how the board was moved and what became of
// the slots.
TEST(BoardReport, MergedToolsBitsTransformAndSlots) {
  CTempDir dir;
  WriteFile(dir / "pth.drl",
            "M48\nMETRIC\nT1C0.8\nT2C1.0\n%\nT1\nX1.0Y1.0\nT2\nX3.0Y1.0\n"
            "X3.0Y1.0G85X5.0Y1.0\n");
  // The 1.0005 tool is meant to join the 1.0 tool of the first file, and the '&' in the name is
  // there to test the escaping in the preview.
  WriteFile(dir / "np&th.drl",
            "M48\nMETRIC\nT1C1.0005\nT2C3.0\n%\nT1\nX1.0Y3.0\nT2\nX9.0Y9.0\n");
  const ProgramRun run =
      RunQuenlith({"-ipth.drl", "--add=np&th.drl", "-t", "--units=mm",
                   "--report", "--bits=0.8,1.0", "--mill-larger", "--mirror=y",
                   "--mirror-axis=0", "--offset=0,10", "--preview=board.svg"},
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  // Lines before the first "Merged" line are not looked at here. From there on the text has to
  // match to the last character, so the order of the report is fixed too.
  const size_t at = run.out.find("Merged T1");
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(at),
            "Merged T1 0.800: pth.drl T1\n"
            "Merged T2 1.000: pth.drl T2, np&th.drl T1\n"
            "Merged T3 3.000: np&th.drl T2\n"
            "Bit 0.800 drills 0.800\n"
            "Bit 1.000 drills 1.000\n"
            "Bit 1.000 mills 3.000 as helixes\n"
            "Mirrored in Y about 0.000\n"
            "Moved by 0.000, 10.000\n"
            "Slots: 1, drilled as rows\n");
  const std::string svg = ReadFile(dir / "board.svg");
  // Each legend starts at the '>' that closes the opening tag and most run to </text>, so
  // additional words in the element would not match. T2 has two plain holes; its 8 also counts
  // those drilled in a row for the slot.
  for (const char* legend :
       {">T1 0.800: 1 hole; bit for 0.800; from pth.drl T1</text>",
        // a file name's '&' escaped for XML
        ">T2 1.000: 8 holes; bit for 1.000; from pth.drl T2, np&amp;th.drl "
        "T1</text>",
        ">T3 1.000: 1 hole; bit mills 3.000; from np&amp;th.drl T2</text>",
        ">Mirrored in Y about 0.000</text>", ">Moved by 0.000, 10.000</text>",
        ">Slots: 1, drilled as rows</text>"}) {
    EXPECT_NE(svg.find(legend), std::string::npos) << legend << "\n" << svg;
  }
}

// An inch file and a millimetre file of one board: both at true scale,
// one tool for the one diameter they share.
TEST(BoardMerge, FilesInDifferentUnitsMergeAtTrueScale) {
  CTempDir dir;
  // 10000 with four decimals is 1 inch, so this hole has to come out at 25.400, 25.400.
  WriteFile(dir / "inch.drl", "M48\nINCH,TZ\nT1C0.0394\n%\nT1\nX10000Y10000\n");
  WriteFile(dir / "mm.drl", "M48\nMETRIC\nT1C1.0\n%\nT1\nX30.0Y40.0\n");
  const ProgramRun run = RunQuenlith(
      {"-iinch.drl", "--add=mm.drl", "-t", "--units=mm", "-snone", "--report"},
      dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  // 1.000 mm and 0.0394 inch (1.00076 mm) are one tool; the smaller first.
  EXPECT_EQ(HolesOf(ReadFile(dir / "inch.nc")),
            (std::vector<std::string>{"30.000,40.000", "25.400,25.400"}));
  EXPECT_NE(run.out.find("Merged T1 1.000: mm.drl T1, inch.drl T1\n"),
            std::string::npos)
      << run.out;
}

// Milled slots are drawn as slots, the width of their bit.
TEST(BoardPreview, MilledSlotsAreDrawnAsSlots) {
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "M48\nMETRIC\nT1C1.0\n%\nT1\nX1.0Y1.0\nX2.0Y1.0G85X6.0Y1.0\n"
            "X2.0Y3.0G85X2.0Y9.0\n");
  ASSERT_EQ(RunQuenlith({"-iboard.drl", "-t", "--units=mm", "--slots=mill",
                         "--preview=board.svg"},
                        dir.path())
                .exit_status,
            0);
  const std::string svg = ReadFile(dir / "board.svg");
  const SvgFrame frame = SvgFrameOf(svg);
  EXPECT_NE(svg.find("stroke-linecap=\"round\" stroke-width=\"" +
                     PictureLength(frame, 1.0) + "\" d=\"M" +
                     PicturePoint(frame, 2, 1) + "L" +
                     PicturePoint(frame, 6, 1) + "\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("T1 1.000: 1 hole, 2 milled slots"), std::string::npos);
}

// The board moved in the plain reading and in file order too.
TEST(BoardTransform, PlainReadingInFileOrderIsMovedToo) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "X1000Y2000\nX3000Y6000\n");
  // Neither --units nor -t is given, so the numbers are scaled by -u: 1000 becomes 1.000. The
  // lower left (1,2) then moves to zero, which takes (3,6) to (2,4).
  ASSERT_EQ(
      RunQuenlith({"-iboard.drl", "-u0.001", "-snone", "--origin=lower-left"},
                  dir.path())
          .exit_status,
      0);
  EXPECT_EQ(HolesOf(ReadFile(dir / "board.nc")),
            (std::vector<std::string>{"0.000,0.000", "2.000,4.000"}));
}

// A machine with soft limits stops mid-job: outside the work area, or
// above --z-max, nothing is written.
TEST(BoardWorkArea, InsideOnTheEdgeAndOutside) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // "" when it runs
  };
  const Case kCases[] = {
      {{"--work-area=100,50"}, ""},
      {{"--work-area=30,40"}, ""},  // on the edge
      {{"--work-area=29.999,40"},
       "Error: the hole at X30.000 Y40.000 lies outside the work area X0 to "
       "29.999, Y0 to 40.000 (--work-area)\n"},
      {{"--work-area=100,50", "--origin=center"},
       "Error: the hole at X-14.000 Y-19.000 lies outside the work area X0 "
       "to 100.000, Y0 to 50.000 (--work-area)\n"},
      {{"-z0", "--work-area=100,50", "--machine=grbl", "--feed=100",
        "--change-xy=120,0"},
       "Error: the tool-change position at X120.000 Y0.000 lies outside the "
       "work area X0 to 100.000, Y0 to 50.000 (--work-area)\n"},
      {{"-z0", "--z-max=30", "--machine=grbl", "--feed=100"}, ""},
      {{"-z0", "--z-max=20", "--machine=grbl", "--feed=100"},
       "Error: the tool-change height Z25.000 is above --z-max=20.000\n"},
      {{"--z-max=4"}, "Error: the safe height Z5.000 is above --z-max=4.000\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    CTempDir dir;
    WriteFile(dir / "board.drl",
              "M48\nMETRIC\nT1C0.8\n%\nT1\nX2.0Y2.0\nX30.0Y40.0\n");
    const ProgramRun run = RunQuenlith(
        Args({"-iboard.drl", "-t", "--units=mm"}, c.args), dir.path());
    if (c.message.empty()) {
      EXPECT_EQ(run.exit_status, 0) << run.out;
      continue;
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, Banner() + c.message);
    EXPECT_EQ(dir.List(), (Names{"board.drl"}));
  }
}

}  // namespace

namespace {

// One file twice in one job would drill every hole twice: by its name,
// another spelling of it, or a hard link, it is refused before anything
// is written. Two files that give a hole of one size at one place draw a
// warning.
TEST(BoardMerge, OneFileTwiceIsRefusedAndSharedHolesWarn) {
  CTempDir dir;
  const std::string kFile = "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nX2.0Y2.0\n";
  WriteFile(dir / "a.drl", kFile);
  std::vector<std::string> twins = {"--add=a.drl", "--add=./a.drl",
                                    "--add=" + dir / "a.drl"};
  if (!TestingWindowsBuild() &&
      std::system(
          ("ln '" + dir / "a.drl" + "' '" + dir / "link.drl" + "'").c_str()) ==
          0) {
    twins.push_back("--add=link.drl");
  }
  for (const std::string& twin : twins) {
    SCOPED_TRACE(twin);
    const ProgramRun run =
        RunQuenlith({"-ia.drl", twin, "--units=mm", "-oa.nc"}, dir.path());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.out.find("are one file"), std::string::npos) << run.out;
    EXPECT_FALSE(FileExists(dir / "a.nc"));
  }
  WriteFile(dir / "b.drl",
            "M48\nMETRIC\nT1C0.8\nT2C1.0\n%\nT1\nX1.0005Y1.0\n"
            "T2\nX2.0Y2.0\n");
  const ProgramRun shared = RunQuenlith(
      {"-ia.drl", "--add=b.drl", "--units=mm", "-t", "-z-1.8", "-oa.nc"},
      dir.path());
  EXPECT_EQ(shared.exit_status, 0);
  // (2, 2) is drilled at two sizes: no warning for it.
  EXPECT_EQ(shared.err,
            "quenlith: warning: a.drl and b.drl give 1 hole of one size "
            "within 0.001 mm of each other; each is drilled twice\n");
}

// KiCad writes a non-plated file for a board with none: a header and no
// hole. Beside the plated file it is only empty; the program drills the
// plated holes. Only where no file of the job has a hole does the program
// drill nothing.
TEST(BoardMerge, AFileWithNoHolesIsSaidAsSuch) {
  CTempDir dir;
  WriteFile(dir / "pth.drl", "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\nM30\n");
  WriteFile(dir / "npth.drl", "M48\nMETRIC\n%\nM30\n");
  WriteFile(dir / "none.drl", "M48\nMETRIC\n%\nM30\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-ipth.drl", "--add=npth.drl"},
       "quenlith: warning: npth.drl holds no holes\n"},
      {{"-inpth.drl", "--add=pth.drl"},
       "quenlith: warning: npth.drl holds no holes\n"},
      {{"-inpth.drl", "--add=none.drl"},
       "quenlith: warning: npth.drl holds no holes: the program drills "
       "nothing\nquenlith: warning: none.drl holds no holes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProgramRun run = RunQuenlith(
        Args(c.args, {"--units=mm", "-t", "-z-1.8", "-oo.nc"}), dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace

namespace {

// A non-plated file that says nothing of its digits gives a board at a
// tenth of its size as well as at its own. Alone it takes its writer's
// default (LZ: three integer digits in millimetres, in six digits at
// most); merged with a file
// whose reading is certain, it takes the reading that lays its holes on
// that file's board, which the report says. Neither is in doubt, so
// neither warns.
TEST(BoardMerge, AnUncertainFileFitsTheBoardOfTheCertainOnes) {
  CTempDir dir;
  WriteFile(dir / "pth.drl",
            "M48\nMETRIC\nT1C0.8\n%\nT1\nX80.0Y-50.0\nX150.0Y-100.0\n"
            "X220.0Y-130.0\n");
  const std::string npth =
      "M48\nMETRIC\nT1C0.800\n%\nT1\nX077470Y-044450\nX077470Y-135890\n"
      "X158750Y-044450\nX158750Y-135890\nX229870Y-044450\n"
      "X229870Y-135890\nM30\n";
  WriteFile(dir / "npth.drl", npth);
  WriteFile(dir / "npth2.drl", npth);
  const ProgramRun alone = RunQuenlith(
      {"-inpth.drl", "-oalone.nc", "--units=mm", "-t", "-z-1.8"}, dir.path());
  ASSERT_EQ(alone.exit_status, 0);
  EXPECT_NE(ReadFile(dir / "alone.nc").find("X77.470 Y-44.450"),
            std::string::npos);
  EXPECT_EQ(alone.err, "");

  const ProgramRun merged =
      RunQuenlith({"-ipth.drl", "--add=npth.drl", "-omerged.nc", "--units=mm",
                   "-t", "-z-1.8"},
                  dir.path());
  ASSERT_EQ(merged.exit_status, 0);
  EXPECT_NE(ReadFile(dir / "merged.nc").find("X77.470 Y-44.450"),
            std::string::npos);
  EXPECT_EQ(merged.err, "");

  // The report says so too, for the input file.
  const ProgramRun report =
      RunQuenlith({"-inpth.drl", "--add=pth.drl", "-oreport.nc", "--units=mm",
                   "-t", "--report"},
                  dir.path());
  ASSERT_EQ(report.exit_status, 0);
  EXPECT_NE(report.out.find("judged: digits 3:3 (to lie on the board of the "
                            "job's other files)"),
            std::string::npos)
      << report.out;

  const ProgramRun none = RunQuenlith(
      {"-inpth.drl", "--add=npth2.drl", "-onone.nc", "--units=mm", "-t"},
      dir.path());
  ASSERT_EQ(none.exit_status, 0);
  EXPECT_NE(ReadFile(dir / "none.nc").find("X77.470 Y-44.450"),
            std::string::npos);
}

}  // namespace

namespace {

// Alignment pins for a two-sided board: the front (--alignment-axis) and
// the mirrored back put them at the same machine coordinates, symmetric
// about the axis to the last digit, drilled first as a tool of their own
// on LinuxCNC (through its interpreter) and GRBL alike, and drawn.
TEST(BoardAlignment, FrontAndBackPinsStandOnOneAxis) {
  const std::vector<std::string> common = {
      "-i" QUENLITH_EXAMPLES "/board-PTH.drl",
      "--add=" QUENLITH_EXAMPLES "/board-NPTH.drl",
      "--units=mm",
      "-z-1.8",
      "-Z3",
      "--feed=100",
      "--spindle=10000",
      "--origin=lower-left",
      "--offset=10,10",
      "--alignment-holes=3,4"};
  const auto pins = [&](const std::string& side, const std::string& machine,
                        std::string* program) {
    CTempDir dir;
    std::vector<std::string> args = common;
    args.insert(args.end(), {side, "--machine=" + machine, "-ojob.ngc",
                             "--preview=job.svg", "--tool-table=job.tbl"});
    if (machine == "grbl") {
      args.pop_back();
    }
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    *program = ReadFile(dir / "job.ngc");
    EXPECT_NE(ReadFile(dir / "job.svg").find("3.000"), std::string::npos);
    const std::string rs274 = FindOnPath("rs274");
    if (machine == "linuxcnc" && !rs274.empty()) {
      std::string canon;
      EXPECT_EQ(RunInterpreter(rs274, dir, "job.ngc", "job.tbl", &canon), 0)
          << ReadFile(dir / "interp.log");
    }
    // The first block's holes: the pins, before the first change back.
    std::vector<std::string> first;
    bool in_first = false;
    for (const std::string& line : TextLines(*program)) {
      if (line.find("M6") != std::string::npos || line.rfind("M0 (", 0) == 0) {
        if (in_first) {
          break;
        }
        in_first = true;
      } else if (in_first && line.rfind("G98 G81 X", 0) == 0) {
        first.push_back(line.substr(8, line.find(" Z") - 8));
      } else if (in_first && (line.rfind("G0 X", 0) == 0 ||
                              (line[0] == 'X' && line.find('Y') != 0))) {
        first.push_back(line.substr(line[0] == 'X' ? 0 : 3));
      }
    }
    std::sort(first.begin(), first.end());
    return first;
  };
  std::string front_program, back_program, grbl_program;
  const std::vector<std::string> front =
      pins("--alignment-axis=x", "linuxcnc", &front_program);
  const std::vector<std::string> back =
      pins("--mirror=x", "linuxcnc", &back_program);
  ASSERT_EQ(front.size(), 4u) << front_program;
  EXPECT_EQ(front, back);
  // X31.590: the axis; 5.000 and 58.180 symmetric about it; Y5.000 and
  // 37.860 the margin beyond the holes.
  EXPECT_EQ(front,
            (std::vector<std::string>{"X31.590 Y37.860", "X31.590 Y5.000",
                                      "X5.000 Y21.430", "X58.180 Y21.430"}));
  EXPECT_NE(front_program, back_program);  // the board itself is mirrored
  const std::vector<std::string> grbl =
      pins("--mirror=x", "grbl", &grbl_program);
  EXPECT_EQ(grbl, front);
  // Without an axis the pins have nowhere to stand.
  CTempDir dir;
  std::vector<std::string> args = common;
  args.emplace_back("-oout.nc");
  const ProgramRun run = RunQuenlith(args, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.out.find("alignment holes stand on the axis"),
            std::string::npos);
}

}  // namespace
