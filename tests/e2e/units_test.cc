// --units on small files: the program's bytes and what it says.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

constexpr char kBlockEnd[] = "\r\n;==================================\r\n";

std::string Hole(const char* x, const char* y) {
  return std::string("G0 X") + x + " Y" + y + "\r\nG1 Z0.000\r\nG0 Z5.000\r\n";
}

// An Altium-style inch file that drops trailing zeros, with a G85 slot, a
// straight route section (a slot too), a turning one (a contour), an
// unknown code and holes after the end.
constexpr char kBoard[] =
    "M48\r\n"
    ";FILE_FORMAT=2:4\r\n"
    "INCH,LZ\r\n"
    "T1C0.0200\r\n"
    "T2C0.0400\r\n"
    "%\r\n"
    "T01\r\n"
    "X0152Y00455\r\n"
    "X03035Y0166\r\n"
    "T02\r\n"
    "X01Y01G85X0108Y01\r\n"
    "G00X02Y02\r\n"
    "M15\r\n"
    "G01X03Y02\r\n"
    "M16\r\n"
    "G00X04Y04\r\n"
    "M15\r\n"
    "G01X05Y04\r\n"
    "G01X05Y05\r\n"
    "M16\r\n"
    "G05\r\n"
    "M09\r\n"
    "X02Y02\r\n"
    "M30\r\n"
    "X05Y05\r\n";

TEST(ConvertUnits, DeclaredFormatSlotsRoutesAndNotes) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kBoard);
  const ProgramRun run =
      RunQuenlith({"-iboard.drl", "--units=mm", "-t", "-snone"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, Banner());
  EXPECT_EQ(WithoutPlainDefaultWarnings(run.err),
            "quenlith: warning: line 17: a route section that turns or has "
            "arcs is a milled contour; it is not drilled\n"
            "quenlith: warning: line 22: M09 is not understood and was "
            "passed over\n"
            "quenlith: warning: milled contours not drilled: 1 (2 route "
            "moves)\n"
            "quenlith: warning: line 24: M30 ends the program; 1 lines with "
            "coordinates after it were not drilled\n");
  // After the holes of T2, its slots: the 0.08 inch G85 slot of a 0.04 inch
  // tool in 5 steps (a pitch of at most 0.4395 mm leaves a cusp of 0.05
  // mm), then the straight route section from its far end, 1 inch in 58.
  std::string route_slot;
  for (int i = 0; i <= 58; ++i) {
    char x[32];
    std::snprintf(x, sizeof x, "%.3f", 76.2 - 25.4 * i / 58);
    route_slot += Hole(x, "50.800");
  }
  EXPECT_EQ(ReadFile(dir / "board.nc"),
            "G0 Z5.000\r\nT1 M06\r\n" + Hole("38.608", "11.557") +
                Hole("77.089", "42.164") + kBlockEnd + "T2 M06\r\n" +
                Hole("50.800", "50.800") + Hole("25.400", "25.400") +
                Hole("25.806", "25.400") + Hole("26.213", "25.400") +
                Hole("26.619", "25.400") + Hole("27.026", "25.400") +
                Hole("27.432", "25.400") + route_slot + kBlockEnd +
                "\r\nM30\r\n");
}

TEST(ConvertUnits, QuietFileSaysWhatThePlainReadingSays) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC,TZ\n%\nX25400Y12700\n");
  for (const char* unit : {"-u0.001", "-u1", "-u25.4"}) {
    SCOPED_TRACE(unit);
    const ProgramRun run =
        RunQuenlith({"-iboard.drl", "--units=inch", unit}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, Banner());
    EXPECT_EQ(
        ReadFile(dir / "board.nc"),
        "G0 Z5.000\r\n" + Hole("1.000", "0.500") + kBlockEnd + "\r\nM30\r\n");
  }
}

TEST(ConvertUnits, ErrorsAreReportedAsInThePlainReading) {
  CTempDir dir;
  WriteFile(dir / "board.drl",
            "METRIC\nX1" + std::string(400, '0') + ".0Y1.0\n");
  const ProgramRun run = RunQuenlith({"-iboard.drl", "--units=mm"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, Banner() +
                         "Error in source file \"board.drl\" line 2: "
                         "coordinate out of range\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.drl"}));
}

// A file that declares no units is read in the unit the report names for
// it: the reader and the report follow one rule. Tools of 0.2 and more are
// millimetres (a 0.8 inch bit would be 20 mm), smaller ones inches.
TEST(ConvertUnitsRegression, UndeclaredUnitIsTheReportsUnit) {
  struct Case {
    const char* file;
    const char* x;
    const char* y;
    const char* report_unit;
  };
  const Case kCases[] = {
      {"M48\nT1C0.8\n%\nT1\nX1.5Y2.0\n", "1.500", "2.000", "metric"},
      {"M48\nT1C0.035\n%\nT1\nX1.5Y2.0\n", "38.100", "50.800", "inch"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    CTempDir dir;
    WriteFile(dir / "board.drl", c.file);
    const ProgramRun run =
        RunQuenlith({"-iboard.drl", "--units=mm", "--report"}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(ReadFile(dir / "board.nc").find(Hole(c.x, c.y)),
              std::string::npos);
    const ProgramRun plain =
        RunQuenlith({"-iboard.drl", "-u1", "--report"}, dir.path());
    EXPECT_NE(plain.out.find(std::string(c.report_unit) +
                             ", guessed from the tool sizes"),
              std::string::npos)
        << plain.out;
  }
}

}  // namespace

namespace {

// A file with old Macintosh line ends (CR alone) reads as the same file
// with LF or CR LF, line for line.
TEST(ConvertUnits, EveryLineEndReadsTheSame) {
  const std::string kLines[] = {"M48", "METRIC",   "T1C0.8",   "%",
                                "T1",  "X1.0Y1.0", "X2.0Y2.0", "M30"};
  std::string expected;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
    std::string file;
    for (const std::string& line : kLines) {
      file += line + end;
    }
    CTempDir dir;
    WriteFile(dir / "board.drl", file);
    const ProgramRun run = RunQuenlith(
        {"-iboard.drl", "-oboard.nc", "--units=mm", "-t"}, dir.path());
    ASSERT_EQ(run.exit_status, 0);
    const std::string program = ReadFile(dir / "board.nc");
    if (expected.empty()) {
      expected = program;
      EXPECT_NE(program.find("X2.000 Y2.000"), std::string::npos) << program;
    }
    EXPECT_EQ(program, expected);
  }
}

}  // namespace

namespace {

// A Gerber, a binary, a UTF-16, an empty or a drill-less text file given
// as the drill file: read as its writer meant (--units, a machine), it is
// refused with what it is (exit 1, nothing written); the plain reading
// keeps its bytes and status and says it once.
TEST(ConvertUnits, WhatIsNoDrillFileIsRefusedOrNamedOnce) {
  struct Case {
    const char* label;
    std::string bytes;
    const char* says;
  };
  const Case kCases[] = {
      {"Gerber",
       "%FSLAX26Y26*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\nX1000000Y1000000D03*\n"
       "X2000000Y1000000D03*\nM02*\n",
       "board.drl is a Gerber file, not a drill file"},
      {"binary",
       std::string("T\a\x02\x80T\x04\x08\x80#\x01v\0\0\x02", 14) +
           std::string(40, '\x02') + "X1Y1\n",
       "board.drl is not a text file"},
      {"UTF-16",
       std::string("\xff\xfeX\0"
                   "1\0"
                   "Y\0"
                   "1\0\n\0",
                   12),
       "board.drl is not a text file but UTF-16"},
      {"empty", "", "board.drl is empty"},
      {"no drill content", "hello\nworld\n",
       "board.drl holds no hole, no tool and no drill header"},
  };
  const std::vector<std::vector<std::string>> kStrictRuns = {
      {"--units=mm"},
      {"--units=mm", "--machine=grbl", "--feed=100", "-z-1.8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    for (const std::vector<std::string>& extra : kStrictRuns) {
      CTempDir dir;
      WriteFile(dir / "board.drl", c.bytes);
      std::vector<std::string> args = {"-iboard.drl", "-oboard.nc", "-t"};
      args.insert(args.end(), extra.begin(), extra.end());
      const ProgramRun run = RunQuenlith(args, dir.path());
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
      EXPECT_EQ(dir.List(), std::vector<std::string>{"board.drl"});
    }
    CTempDir dir;
    WriteFile(dir / "board.drl", c.bytes);
    const ProgramRun plain =
        RunQuenlith({"-iboard.drl", "-oboard.nc", "-t"}, dir.path());
    EXPECT_EQ(plain.exit_status, 0);
    // The plain reading sees text with no hole in it as such.
    const std::string says = std::string(c.label) == "no drill content"
                                 ? "board.drl holds no holes"
                                 : c.says;
    size_t mentions = 0;
    for (size_t at = plain.err.find(says); at != std::string::npos;
         at = plain.err.find(says, at + 1)) {
      ++mentions;
    }
    EXPECT_EQ(mentions, 1u) << plain.err;
  }
}

}  // namespace
