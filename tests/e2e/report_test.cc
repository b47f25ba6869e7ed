// --report and --preview on small files whose figures are worked out by
// hand.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "drill/drill_survey.h"
#include "drill/file_kind.h"
#include "drill/reading_judge.h"
#include "drill/scale_advice.h"
#include "tests/e2e/run_program.h"
#include "tests/e2e/svg_frame.h"

namespace {

// Two tools in millimetres with points. From (0, 0) the file order of T1
// travels 3 + 2 + 1 = 6, the ordered 1 + 1 + 1 = 3; T2 starts where the
// ordering leaves the reference point, the last hole but one of T1.
constexpr char kTwoTools[] =
    "M48\nMETRIC\nT1C0.8\nT2C1.0\n%\nT1\nX3.0Y0\nX1.0Y0\nX2.0Y0\nT2\n"
    "X2.0Y5.0\n";

// What a run prints: the report on standard output, after the banner, and
// the warnings on standard error.
struct Printed {
  std::string report;
  std::string warnings;
};

Printed RunReport(const std::string& file, std::vector<std::string> args) {
  CTempDir dir;
  WriteFile(dir / "board.drl", file);
  args.insert(args.begin(), "-iboard.drl");
  const ProgramRun run = RunQuenlith(args, dir.path());
  EXPECT_EQ(run.exit_status, 0) << run.out;
  EXPECT_EQ(run.out.substr(0, Banner().size()), Banner());
  // The depth is the plain default's, and its warning no report's subject.
  return {run.out.substr(std::min(run.out.size(), Banner().size())),
          WithoutDepthWarning(run.err)};
}

// Drops standard error, so a test that cares about warnings has to call RunReport.
std::string ReportOf(const std::string& file, std::vector<std::string> args) {
  return RunReport(file, std::move(args)).report;
}

// The report's lines from the first one that starts with `first`.
std::string LinesFrom(const std::string& report, const std::string& first) {
  // The newline in the search ties `first` to the start of a line, which also means that the
  // report's very first line is not found. A missing line gives "", which then fails the caller's
  // comparison visibly.
  const size_t at = report.find("\n" + first);
  return at == std::string::npos ? "" : report.substr(at + 1);
}

// The report and the JSON name what decided a reading the file does not
// declare, and the reading that came second, as fields a plugin can read.
TEST(ConvertReport, TheReadingsEvidenceAndRunnerUpAreNamed) {
  std::string spaced = "M48\nINCH,LZ\nT1C0.031\n%\nT1\n";
  for (int i = 0; i <= 20; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "X%06dY%06d\n", 10000 + 1000 * i,
                  20000 + 500 * i);
    spaced += line;
  }
  spaced += "M30\n";
  struct Case {
    const char* label;
    std::string drill;
    const char* json;
    const char* text;
  };
  const Case kCases[] = {
      {"digits judged by the spacing", spaced,
       "\"reading\": {\"judged\": true, \"reading\": \"inch LZ 2:4\", "
       "\"evidence\": \"spacing\", \"runner_up\": \"inch LZ 3:4\", "
       "\"in_doubt\": false}",
       "judged: digits 2:4, by the holes' spacing, runner-up inch LZ 3:4;"},
      {"everything declared",
       "M48\nMETRIC,TZ,000.000\nT1C0.8\n%\nT1\nX1.0Y1.0\nX5.0Y1.0\nM30\n",
       "\"reading\": {\"judged\": false, \"reading\": null, \"evidence\": "
       "\"declared\", \"runner_up\": null, \"in_doubt\": false}",
       "decimal points yes; unit used"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    CTempDir dir;
    WriteFile(dir / "board.drl", c.drill);
    const ProgramRun json = RunQuenlith(
        {"-iboard.drl", "-oo.nc", "--units=mm", "--report=json"}, dir.path());
    ASSERT_EQ(json.exit_status, 0) << json.out << json.err;
    EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
    const ProgramRun text = RunQuenlith(
        {"-iboard.drl", "-oo.nc", "--units=mm", "--report"}, dir.path());
    EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
  }
  // The plain reading judges nothing for the report: no reading field.
  CTempDir dir;
  WriteFile(dir / "board.drl", spaced);
  const ProgramRun plain =
      RunQuenlith({"-iboard.drl", "-oo.nc", "--report=json"}, dir.path());
  EXPECT_NE(plain.out.find("\"reading\": null"), std::string::npos)
      << plain.out;
}

// The JSON names the programs the run wrote, so that a front end (the
// KiCad plugin) needs nothing else: one, or one per tool when split.
TEST(ConvertReport, TheJsonNamesTheProgramsWritten) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kTwoTools);
  const ProgramRun one =
      RunQuenlith({"-iboard.drl", "-oone.nc", "--report=json"}, dir.path());
  ASSERT_EQ(one.exit_status, 0) << one.out;
  EXPECT_NE(one.out.find("\"programs\": [\"one.nc\"]"), std::string::npos)
      << one.out;
  const ProgramRun split = RunQuenlith(
      {"-iboard.drl", "-osplit.nc", "--machine=grbl", "--units=mm",
       "--feed=100", "-z-1", "--tool-change=split", "--report=json"},
      dir.path());
  ASSERT_EQ(split.exit_status, 0) << split.out;
  EXPECT_NE(split.out.find("\"programs\": [\"split-T1-0.80mm.nc\", "
                           "\"split-T2-1.00mm.nc\"]"),
            std::string::npos)
      << split.out;
  for (const char* name : {"split-T1-0.80mm.nc", "split-T2-1.00mm.nc"}) {
    EXPECT_TRUE(FileExists(dir / name)) << name;
  }
}

TEST(ConvertReport, TravelPerToolAndTotalUnderThePerAxisMeasure) {
  // Per-axis time with X twice as fast: 0.5 + 0.5 + 0.5, then 5.
  EXPECT_EQ(
      ReportOf(kTwoTools, {"-u1", "-t", "--report", "-s1d", "-x2", "-y1"}),
      "Tool   Diameter  Holes  Slots  File order mm  Ordered mm  Saving  "
      "Rapid at -x -y\n"
      "T1        0.800      3      0          6.000       3.000   50.0%     "
      "      1.500\n"
      "T2        1.000      1      0          5.000       5.000    0.0%     "
      "      5.000\n"
      "Total                4      0         11.000       8.000   27.3%     "
      "      6.500\n"
      "Job time: not known: a feed move comes before any feed rate (give "
      "--feed)\n"
      "Extent: X 1.000 to 3.000, Y 0.000 to 5.000 (2.000 x 5.000)\n"
      "File declares: units metric, zeros none, digits none, decimal "
      "points yes; unit used: -u1\n"
      "Scale: -u1 gives millimetres, -u0.03937007874 gives inches "
      "(coordinates with decimal points, metric)\n");
}

TEST(ConvertReport, RefinedRouteStartsTheNextToolWhereItEnds) {
  // T1 ends at (3, 0); T2 comes from there: the square root of 26.
  const std::string report =
      ReportOf(kTwoTools, {"-u1", "-t", "--report", "--refine"});
  EXPECT_NE(report.find("T2        1.000      1      0          5.099       "
                        "5.099    0.0%           5.000\n"),
            std::string::npos)
      << report;
}

TEST(ConvertReport, DiametersFollowTheScale) {
  // -u25.4 makes millimetres of this inch file: 0.035 inch is 0.889 mm;
  // -u1 keeps inches. Under a -u that gives neither, the file's own value
  // is shown with its unit.
  const char* kInch = "M48\nINCH\nT1C0.035\n%\nT1\nX1.0Y1.0\n";
  EXPECT_NE(ReportOf(kInch, {"-t", "--report", "-u25.4"})
                .find("\nT1        0.889      1"),
            std::string::npos);
  EXPECT_NE(ReportOf(kInch, {"-t", "--report", "-u1"})
                .find("\nT1        0.035      1"),
            std::string::npos);
  // Half of neither unit is a length anyone can name, so the declared 0.035 appears with "in"
  // after it. The leading newline in these searches keeps them at the start of a row.
  EXPECT_NE(ReportOf(kInch, {"-t", "--report", "-u0.5"})
                .find("\nT1     0.035 in      1"),
            std::string::npos);
}

TEST(ConvertReport, NoOrderingSavesNothingAndUntoolsHaveNoDiameter) {
  const std::string report = ReportOf(kTwoTools, {"-u1", "--report", "-snone"});
  EXPECT_NE(report.find("T1            -      4      0         11.000      "
                        "11.000    0.0%"),
            std::string::npos)
      << report;
}

// Shared by two tables. In the one on warnings, `lines` holds the expected standard error and
// `warnings` keeps its default.
struct ScaleCase {
  const char* name;
  const char* file;
  const char* lines;          // the report from "Scale:" to the end
  const char* warnings = "";  // standard error
};

// Each case decides the number of decimals or the unit by another rule, and the second scale
// follows from the first by 25.4. Five declared decimals in inches give 1e-05, times 25.4 is
// 0.000254; eight LZ digits with two before the point leave six decimals, so 1e-06.
TEST(ConvertReport, ScaleRuleBranches) {
  // The start of the warning for the default -u0.001. The two cases without it are metric with
  // three decimals, where 0.001 is just the millimetre scale.
  const char* kNeither =
      "quenlith: warning: -u0.001 gives neither millimetres "
      "nor inches for this file";
  const ScaleCase kCases[] = {
      {"points in an inch file", "INCH\nX1.5Y2.0\n",
       "Scale: -u25.4 gives millimetres, -u1 gives inches (coordinates with "
       "decimal points, inch)\n",
       kNeither},
      {"declared decimals", "M48\n;FILE_FORMAT=2:5\nINCH,TZ\n%\nX100000\n",
       "Scale: -u0.000254 gives millimetres, -u1e-05 gives inches (5 "
       "decimals declared by ;FILE_FORMAT, inch)\n",
       kNeither},
      {"digit pattern", "M48\nMETRIC,TZ,000.00\n%\nX12700\n",
       "Scale: -u0.01 gives millimetres, -u0.0003937007874 gives inches (2 "
       "decimals declared by the units line, metric)\n",
       kNeither},
      {"LZ of one length", "M48\nINCH,LZ\n%\nX00123456Y00234567\n",
       "Scale: -u2.54e-05 gives millimetres, -u1e-06 gives inches (LZ with 8 "
       "digits throughout, 2 integer digits, inch)\n",
       kNeither},
      {"metric default", "M48\nMETRIC,TZ\n%\nX12700\n",
       "Scale: -u0.001 gives millimetres, -u3.937007874e-05 gives inches (no "
       "digits declared, metric)\n"},
      {"inch guessed from small tools", "M48\nT1C0.035\n%\nX12700\n",
       "Scale: -u0.00254 gives millimetres, -u0.0001 gives inches (no digits "
       "declared, inch, guessed from the tool sizes)\n",
       kNeither},
      {"metric guessed from large tools", "M48\nT1C0.8\n%\nX12700\n",
       "Scale: -u0.001 gives millimetres, -u3.937007874e-05 gives inches (no "
       "digits declared, metric, guessed from the tool sizes)\n"},
  };
  for (const ScaleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // No -u is given, so the default is what gets judged against the file.
    const Printed printed = RunReport(c.file, {"--report"});
    EXPECT_EQ(LinesFrom(printed.report, "Scale:"), c.lines);
    // The warning names the -u values that do (checked elsewhere).
    EXPECT_EQ(printed.warnings.substr(0, std::string(c.warnings).size()),
              c.warnings);
    // Needed because an empty prefix matches any text: without this line an unexpected warning
    // would pass the check above.
    EXPECT_EQ(printed.warnings.empty(), std::string(c.warnings).empty());
  }
}

TEST(ConvertReport, TheInchScaleNeedsNoWarning) {
  // The value is 0.001 / 25.4 rounded to ten digits, the same form the report prints, so a user
  // can copy it back without being warned.
  const std::string report = ReportOf("M48\nMETRIC,TZ\n%\nX12700\n",
                                      {"--report", "-u3.937007874e-05"});
  EXPECT_EQ(report.find("Warning"), std::string::npos) << report;
  EXPECT_EQ(RunReport("M48\nMETRIC,TZ\n%\nX12700\n",
                      {"--report", "-u3.937007874e-05"})
                .warnings,
            "");
}

TEST(ConvertReport, WarningsForWhatThePlainReadingCannotFollow) {
  const ScaleCase kCases[] = {
      {"repeat", "M48\nMETRIC,TZ\n%\nX1000\nR2X1000\n",
       "quenlith: warning: line 5: R repeat codes are not repeated; --units=mm "
       "reads "
       "the file exactly\n"},
      {"slot", "M48\nMETRIC,TZ\n%\nX1000\nX1000Y0G85X2000Y0\nX3000\n",
       "quenlith: warning: line 5: G85 slots are drilled at their start only; "
       "--units=mm reads the file exactly\n"},
      {"route", "M48\nMETRIC,TZ\n%\nX1000\nG00X1000\nM15\nG01X2000\n",
       "quenlith: warning: line 5: route moves are drilled as holes; "
       "--units=mm reads "
       "the file exactly\n"},
      {"offset", "M48\nMETRIC,TZ\n%\nG93X1000Y1000\nX1000\n",
       "quenlith: warning: line 4: G93 offsets are not applied; --units=mm "
       "reads the "
       "file exactly\n"},
      {"incremental", "M48\nMETRIC,TZ\nICI,ON\n%\nX1000\nX1000\n",
       "quenlith: warning: line 3: incremental coordinates are read as "
       "absolute; "
       "--units=mm reads the file exactly\n"},
      {"dropped trailing zeros", "M48\nINCH,LZ\n%\nX015Y0015\nX0152Y0015\n",
       "quenlith: warning: line 4: trailing zeros are dropped, so no -u reads "
       "every "
       "coordinate right; --units=mm reads the file exactly\n"},
      {"dropped zeros shown by the numbers", "M48\n%\nM72\nX0152Y01\n",
       "quenlith: warning: line 4: trailing zeros are dropped, so no -u reads "
       "every "
       "coordinate right; --units=mm reads the file exactly\n"},
  };
  for (const ScaleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Printed printed = RunReport(c.file, {"--report", "-u0.00254"});
    const size_t at = printed.warnings.find("quenlith: warning: line");
    EXPECT_EQ(printed.warnings.substr(std::min(at, printed.warnings.size())),
              c.lines);
    EXPECT_EQ(printed.report.find("arning"), std::string::npos);
    // Without --report the program is just as wrong: the same words, once.
    CTempDir dir;
    WriteFile(dir / "board.drl", c.file);
    const ProgramRun plain =
        RunQuenlith({"-iboard.drl", "-oboard.nc", "-u0.001"}, dir.path());
    EXPECT_EQ(plain.exit_status, 0);
    EXPECT_EQ(WithoutPlainDefaultWarnings(plain.err), c.lines);
  }
  // A declared TZ wins over the numbers' shapes.
  EXPECT_EQ(RunReport("M48\nINCH,TZ\n%\nX0152Y01\n", {"--report", "-u0.00254"})
                .warnings,
            "");
}

TEST(ConvertReport, DeclaredReadingNamesItsUnitAndHasNoScaleLine) {
  const std::string report =
      ReportOf("M48\n;FILE_FORMAT=2:4\nINCH,LZ\nT1C0.02\n%\nT1\nX01Y01\n",
               {"--report", "--units=mm", "-t"});
  EXPECT_EQ(report,
            "Tool   Diameter  Holes  Slots  File order mm  Ordered mm  Saving  "
            "Rapid at -x -y\n"
            "T1        0.508      1      0         35.921      35.921    0.0%  "
            "        25.400\n"
            "Total                1      0         35.921      35.921    0.0%  "
            "        25.400\n"
            "Job time: not known: a feed move comes before any feed rate "
            "(give --feed)\n"
            "Extent: X 25.400 to 25.400, Y 25.400 to 25.400 (0.000 x 0.000)\n"
            "File declares: units inch, zeros LZ, digits 2:4 (;FILE_FORMAT), "
            "decimal points no; unit used: --units=mm\n");
}

// The shell's own "command -v" succeeds when the name can be run; its output is discarded and the
// exit status alone is used.
bool HaveCommand(const char* name) {
  return std::system(
             ("command -v " + std::string(name) + " >/dev/null").c_str()) == 0;
}

TEST(ConvertPreview, OnePathPerToolForHolesAndRouteYUp) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kTwoTools);
  const ProgramRun run = RunQuenlith(
      {"-iboard.drl", "-u1", "-t", "--preview=board.svg"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.out;
  EXPECT_EQ(run.out, Banner());
  const std::string svg = ReadFile(dir / "board.svg");
  EXPECT_EQ(CountOf(svg, "fill-opacity=\"0.75\""), 2u);  // one per tool
  EXPECT_EQ(CountOf(svg, " 0 1,0 "), 2u * 4);            // two arcs per hole
  // T2's hole at (2, 5), radius 0.5: drawn from (1.5, 5); its route
  // comes from the reference point (2, 0).
  const SvgFrame frame = SvgFrameOf(svg);
  ASSERT_GT(frame.scale, 0) << svg;
  EXPECT_NE(
      svg.find("M" + PicturePoint(frame, 1.5, 5) + "a" +
               PictureLength(frame, 0.5) + "," + PictureLength(frame, 0.5)),
      std::string::npos)
      << svg;
  EXPECT_NE(svg.find("d=\"M" + PicturePoint(frame, 2, 0) + "L" +
                     PicturePoint(frame, 2, 5) + "\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find(">T1 0.800: 3 holes</text>"), std::string::npos);
  EXPECT_NE(svg.find(">T2 1.000: 1 hole</text>"), std::string::npos);
}

// The picture is drawn in a space of its own: a board 0.005 units across
// and one of 10,000 give the same drawing, only the numbers of the labels
// differ; strokes and fonts never shrink to nothing.
TEST(ConvertPreview, SameDrawingAtEveryScale) {
  CTempDir dir;
  // No tool sizes: the holes are drawn at a share of the board's size.
  WriteFile(dir / "board.drl",
            "M48\n%\nT1\nX1000Y0\nX2000Y0\nX3000Y0\nT2\nX2000Y5000\n");
  std::vector<std::string> drawings;
  for (const char* unit : {"-u0.000001", "-u0.001", "-u2"}) {
    SCOPED_TRACE(unit);
    ASSERT_EQ(RunQuenlith({"-iboard.drl", unit, "-t", "--preview=board.svg"},
                          dir.path())
                  .exit_status,
              0);
    std::string svg = ReadFile(dir / "board.svg");
    // Without the texts (tick labels, the legend) and the frame's comment.
    std::string drawing;
    for (size_t at = 0; at < svg.size();) {
      const size_t text = svg.find("\">", at);
      const size_t comment = svg.find("<!--", at);
      const size_t next = std::min(text, comment);
      if (next == std::string::npos) {
        drawing += svg.substr(at);
        break;
      }
      const bool is_text = next == text;
      drawing += svg.substr(at, next - at + (is_text ? 2 : 0));
      const size_t end = svg.find(is_text ? "<" : "-->", next);
      at = end == std::string::npos ? svg.size() : end + (is_text ? 0 : 3);
    }
    drawings.push_back(drawing);
    EXPECT_EQ(svg.find("stroke-width=\"0.000\""), std::string::npos);
    EXPECT_EQ(svg.find("font-size=\"0.000\""), std::string::npos);
  }
  EXPECT_EQ(drawings[0], drawings[1]);
  EXPECT_EQ(drawings[1], drawings[2]);
}

// A file name that is not UTF-8 (Latin-1, as older systems write them)
// reaches the picture and the JSON as U+FFFD: both stay readable.
TEST(ConvertPreview, NamesThatAreNotUtf8StayReadable) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX file names are bytes";
  }
  CTempDir dir;
  const std::string name = "pl\xE4tine.drl";
  // The legend and the report name the files of a merged job.
  WriteFile(dir / name, "M48\nMETRIC\nT1C0.8\n%\nT1\nX1.0Y1.0\n");
  WriteFile(dir / "other.drl", "M48\nMETRIC\nT1C1.0\n%\nT1\nX3.0Y1.0\n");
  const ProgramRun run =
      RunQuenlith({"-i" + name, "--add=other.drl", "-ob.nc", "--units=mm", "-t",
                   "--preview=b.svg", "--report=json"},
                  dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string svg = ReadFile(dir / "b.svg");
  EXPECT_EQ(svg.find("\xE4"), std::string::npos);
  EXPECT_NE(svg.find("pl\xEF\xBF\xBDtine.drl"), std::string::npos);
  EXPECT_EQ(run.out.find("\xE4"), std::string::npos);
  // The JSON names a file where a message does.
  const ProgramRun missing =
      RunQuenlith({"-imissing-\xE4.drl", "--report=json"}, dir.path());
  EXPECT_EQ(
      missing.out,
      "{\"error\": \"Error opening source file \\\"missing-\xEF\xBF\xBD.drl"
      "\\\" for reading\", \"exit\": 1, \"kind\": \"input-unreadable\", "
      "\"concerns\": \"missing-\xEF\xBF\xBD.drl\"}\n");
  if (HaveCommand("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout '" + dir / "b.svg" + "'").c_str()),
              0);
  }
}

TEST(ConvertPreview, ParsesAsXmlAndRenders) {
  const bool have_xmllint = HaveCommand("xmllint");
  const bool have_rsvg = HaveCommand("rsvg-convert");
  // Either program alone makes the test worthwhile, so it is skipped when both are missing and
  // otherwise uses what there is.
  if (!have_xmllint && !have_rsvg) {
    GTEST_SKIP() << "neither xmllint nor rsvg-convert is installed";
  }
  // The second file has a header and an end but no hole, so a drawing with nothing in it must be
  // well formed and render too.
  for (const char* file : {kTwoTools, "M48\nMETRIC\n%\nM30\n"}) {
    CTempDir dir;
    WriteFile(dir / "board.drl", file);
    ASSERT_EQ(
        RunQuenlith({"-iboard.drl", "-u1", "-t", "--preview=b.svg"}, dir.path())
            .exit_status,
        0);
    if (have_xmllint) {
      EXPECT_EQ(
          std::system(("xmllint --noout '" + dir / "b.svg" + "'").c_str()), 0);
    }
    if (have_rsvg) {
      EXPECT_EQ(std::system(("rsvg-convert -o '" + dir / "b.png" + "' '" +
                             dir / "b.svg" + "'")
                                .c_str()),
                0);
      // A small lower limit that rules out an empty or cut-off image without fixing its size.
      EXPECT_GT(ReadFile(dir / "b.png").size(), 100u);
    }
  }
}

// The preview of every real board is XML and renders, with its axes, its
// scale bar and the time of the job; a board of 50,000 holes has its
// route thinned and says so.
TEST(ConvertPreview, EveryCorpusBoardParsesAndRenders) {
  if (!HaveCommand("xmllint") || !HaveCommand("rsvg-convert")) {
    GTEST_SKIP() << "xmllint or rsvg-convert is not installed";
  }
  std::vector<std::string> files = CorpusFiles();
  CTempDir dir;
  std::string text = "M48\nMETRIC\nT1C0.8\n%\nT1\n";
  for (int i = 0; i < 50000; ++i) {
    text += "X" + std::to_string(i % 250) + ".0Y" + std::to_string(i / 250) +
            ".0\n";
  }
  WriteFile(dir / "many.drl", text);
  files.push_back(dir / "many.drl");
  int drawn = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const ProgramRun run =
        RunQuenlith({"-z0", "-i" + file, "-ob.nc", "-t", "--units=mm",
                     "--machine=grbl", "--feed=120", "--preview=b.svg"},
                    dir.path());
    if (run.exit_status != 0) {
      continue;  // not a drill file
    }
    ++drawn;
    const std::string svg = ReadFile(dir / "b.svg");
    EXPECT_NE(svg.find(">X</text>"), std::string::npos);
    EXPECT_NE(svg.find(" mm</text>"), std::string::npos);  // the scale bar
    EXPECT_NE(svg.find(">Job time: "), std::string::npos);
    EXPECT_EQ(svg.find("The route is drawn through every") != std::string::npos,
              file == dir / "many.drl");
    EXPECT_EQ(std::system(("xmllint --noout '" + dir / "b.svg" + "'").c_str()),
              0);
    EXPECT_EQ(std::system(("rsvg-convert -o '" + dir / "b.png" + "' '" +
                           dir / "b.svg" + "'")
                              .c_str()),
              0);
  }
  // The generated board is drawn with the corpus or without it.
  if (files.size() == 1) {
    EXPECT_EQ(drawn, 1);
    return SkipWithoutCorpus();
  }
  EXPECT_GT(drawn, 20);
}

TEST(ConvertPreview, RefusedNamesLeaveNothingBehind) {
  // The first case clashes without any -o, because the program's default name is taken from the
  // input: board.drl gives board.nc.
  const std::vector<std::vector<std::string>> kCases = {
      {"-iboard.drl", "--preview=board.nc"},   // the G-code's own name
      {"-iboard.drl", "--preview=board.drl"},  // the input
      {"-iboard.drl", "--preview=missing/board.svg"},
  };
  for (const std::vector<std::string>& args : kCases) {
    SCOPED_TRACE(args[1]);
    CTempDir dir;
    WriteFile(dir / "board.drl", kTwoTools);
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    // Cuts off the ten characters of "--preview=" to get the name that the message must quote.
    EXPECT_EQ(run.out, Banner() + "Error opening file \"" + args[1].substr(10) +
                           "\" for writeing\n");
    // The refusal comes before the G-code is left on disk as well, not just the picture.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.drl"}));
  }
  CTempDir dir;
  // No board.drl exists in this directory, yet the complaint is about the option: its value is
  // checked before the input is opened.
  const ProgramRun run = RunQuenlith({"-iboard.drl", "--preview="}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out,
            Banner() + "Error: value of option --preview is out of range\n");
}

// Without --report too, and in the streaming file-order run: the default
// -u draws one warning on standard error exactly where it gives neither
// millimetres nor inches; standard output and the program stay the same.
TEST(ScaleWarning, FiresExactlyWhereTheDefaultScaleIsNeither) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  size_t fired = 0;
  size_t quiet = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadFile(file);
    const DrillFileFacts facts = JudgedFacts(text, SurveyDrillFile(text));
    const ScaleAdvice advice = AdviseScale(facts);
    // A file that is no drill file is named for that instead.
    const bool has_numbers =
        DetectFileKind(text) == FILE_DRILL &&
        (facts.sized_numbers > 0 || facts.pointed_numbers > 0);
    const bool neither = has_numbers &&
                         !SameUnit(0.001, advice.millimetre_unit) &&
                         !SameUnit(0.001, advice.inch_unit);
    (neither ? fired : quiet) += 1;
    for (const char* mode : {"-snone", "-s2d"}) {
      CTempDir dir;
      const ProgramRun run =
          RunQuenlith({"-i" + file, "-oout.nc", mode}, dir.path());
      ASSERT_EQ(run.exit_status, 0) << run.out;
      EXPECT_EQ(run.out, Banner());
      const bool warned =
          run.err.find(
              "quenlith: warning: -u0.001 gives neither millimetres "
              "nor inches for this file: -u") != std::string::npos;
      EXPECT_EQ(warned, neither) << mode << ": " << run.err;
    }
  }
  EXPECT_GT(fired, 0u);
  EXPECT_GT(quiet, 0u);
}

TEST(ScaleWarning, NamesBothScalesAndUnits) {
  CTempDir dir;
  WriteFile(dir / "board.drl", "M48\nMETRIC\n%\nX1.5Y2.0\n");
  const ProgramRun run = RunQuenlith({"-iboard.drl", "-z-1"}, dir.path());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, Banner());
  EXPECT_EQ(run.err,
            "quenlith: warning: -u0.001 gives neither millimetres nor inches "
            "for this file: -u1 gives millimetres, -u0.03937007874 inches, "
            "and --units=mm reads it as it declares itself\n");
  EXPECT_EQ(RunQuenlith({"-iboard.drl", "-u1", "-z-1"}, dir.path()).err, "");
}

}  // namespace

namespace {

// The job time follows the machine's constants: GRBL's defaults, a pasted
// "$$" dump, and the options, which win over the dump; a program without
// a feed rate has no time; a dump that cannot be read stops the run.
TEST(ConvertReport, JobTimeFollowsTheMachinesConstants) {
  CTempDir dir;
  WriteFile(dir / "board.drl", kTwoTools);
  WriteFile(dir / "fast.txt",
            "$110=5000\n$111=5000\n$112=1000\n$120=500\n"
            "$121=500\n$122=200\n$11=0.02\n");
  const std::vector<std::string> grbl = {"-z0",
                                         "-iboard.drl",
                                         "-t",
                                         "--units=mm",
                                         "--machine=grbl",
                                         "--feed=300",
                                         "--spindle=10000",
                                         "--report"};
  const auto seconds = [&](std::vector<std::string> more) {
    std::vector<std::string> args = grbl;
    args.insert(args.end(), more.begin(), more.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out;
    return ReportedJobSeconds(run.out);
  };
  const double slow = seconds({});
  const double fast = seconds({"--grbl-settings=fast.txt"});
  const double overridden =
      seconds({"--grbl-settings=fast.txt", "--rapid=500,500,500",
               "--accel=10,10,10", "--junction-deviation=0.01"});
  EXPECT_GT(slow, 0);
  EXPECT_LT(fast, slow);
  EXPECT_EQ(overridden, slow);
  // The preview's legend gives each tool's time and the job's.
  seconds({"--preview=board.svg"});
  const std::string svg = ReadFile(dir / "board.svg");
  EXPECT_NE(svg.find(">T1 0.800: 3 holes; "), std::string::npos) << svg;
  EXPECT_NE(svg.find(">Job time: "), std::string::npos) << svg;
  EXPECT_NE(svg.find(", and 2 tool changes</text>"), std::string::npos);

  const std::string generic =
      ReportOf(kTwoTools, {"--units=mm", "-t", "--report"});
  EXPECT_NE(generic.find("Job time: not known"), std::string::npos);

  const ProgramRun missing = RunQuenlith(
      {"-iboard.drl", "-onew.nc", "--grbl-settings=none.txt"}, dir.path());
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_FALSE(FileExists(dir / "new.nc"));
  const ProgramRun bad =
      RunQuenlith({"-iboard.drl", "--rapid=500,500"}, dir.path());
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_NE(bad.out.find("--rapid"), std::string::npos);
}

}  // namespace

namespace {

// The text report's table as "T1 110 1679.199 554.640 498.048" lines (tool,
// holes, file order, ordered, rapid time) and the total, then the job's
// seconds: what tests/report/json_figures.js prints of the JSON document.
std::string TableFigures(const std::string& report) {
  std::string figures;
  std::istringstream lines(report);
  std::string line;
  bool in_table = false;
  while (std::getline(lines, line)) {
    if (line.rfind("Tool ", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) {
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) {
      w.push_back(word);
    }
    // Tool [diameter] holes slots file-order ordered saving rapid-time
    if (w.size() < 7) {
      break;
    }
    const size_t n = w.size();
    figures += w[0] + " " + w[n - 6] + " " + w[n - 5] + " " + w[n - 4] + " " +
               w[n - 3] + " " + w[n - 1] + "\n";
    if (w[0] == "Total") {
      break;
    }
  }
  const double seconds = ReportedJobSeconds(report);
  figures += "seconds " +
             (seconds < 0 ? std::string("null")
                          : std::to_string(static_cast<long>(seconds))) +
             "\n";
  return figures;
}

// --report=json is one document on standard output that a JSON parser
// reads, with the text report's figures, on every real board; the banner
// and the messages go to standard error; a failed run prints
// {"error": ...} and exits as it would.
TEST(ConvertReport, JsonHasTheTextReportsFiguresOnEveryCorpusFile) {
  if (!HaveCommand("node")) {
    GTEST_SKIP() << "node is not installed";
  }
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  int compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CTempDir dir;
    const std::vector<std::string> common = {
        "-i" + file, "-t", "--units=mm", "--machine=grbl", "--feed=120", "-z0"};
    std::vector<std::string> text_args = common;
    text_args.push_back("-otext.nc");
    text_args.push_back("--report");
    const ProgramRun text = RunQuenlith(text_args, dir.path());
    if (text.exit_status != 0) {
      continue;
    }
    std::vector<std::string> json_args = common;
    json_args.push_back("-ojson.nc");
    json_args.push_back("--report=json");
    const ProgramRun json = RunQuenlith(json_args, dir.path());
    ASSERT_EQ(json.exit_status, 0);
    EXPECT_EQ(json.out.front(), '{');
    EXPECT_NE(json.err.find(Banner()), std::string::npos);
    WriteFile(dir / "report.json", json.out);
    ASSERT_EQ(
        std::system(("node '" QUENLITH_SOURCE_DIR
                     "/tests/report/json_figures.js' <'" +
                     dir / "report.json" + "' >'" + dir / "figures.txt" + "'")
                        .c_str()),
        0)
        << json.out;
    EXPECT_EQ(ReadFile(dir / "figures.txt"), TableFigures(text.out));
    EXPECT_EQ(ReadFile(dir / "json.nc"), ReadFile(dir / "text.nc"));
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

// Asked for JSON, a run that fails answers with one JSON document on
// standard output, whatever failed and however early: the error in the
// words of the text console, the exit status, the kind of the error (what
// a front end acts on) and what it concerns.
TEST(ConvertReport, EveryFailureIsOneJsonDocument) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    int status;
    std::string kind;
    std::string concerns;
  };
  const Case kCases[] = {
      {{"-imissing.drl"},
       "Error opening source file \\\"missing.drl\\\" for reading",
       1,
       "input-unreadable",
       "missing.drl"},
      {{"-iboard.drl", "--feed=abc"},
       "Error: value of option --feed is out of range",
       1,
       "option",
       "--feed"},
      {{"-iboard.drl", "--bogus"},
       "unknown option --bogus",
       2,
       "usage",
       "--bogus"},
      {{"-iboard.drl", "--config=missing.cfg"},
       "Error opening machine file \\\"missing.cfg\\\" for reading",
       1,
       "input-unreadable",
       "missing.cfg"},
      {{"-z0", "-iboard.drl", "--machine=grbl", "--units=mm"},
       "Error: --machine=grbl refuses a plunge without a feed rate: give "
       "--feed=<rate>",
       1,
       "option",
       "--feed"},
      {{"-iboard.drl", "--units=mm", "--work-area=2,2"},
       "",
       1,
       "machine",
       "--work-area"},
      {{"-iboard.drl", "-ono/such/folder.nc"},
       "Error opening file \\\"no/such/folder.nc\\\" for writeing",
       1,
       "output",
       "no/such/folder.nc"},
      {{"-iboard.drl", "--units=mm", "-inot.drl"},
       "",
       1,
       "input-content",
       "not.drl"},
      // The last --report decides.
      {{"-iboard.drl", "--report", "--bogus"},
       "unknown option --bogus",
       2,
       "usage",
       "--bogus"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.back());
    CTempDir dir;
    WriteFile(dir / "board.drl", kTwoTools);
    WriteFile(dir / "not.drl", "G04 a Gerber file*\n%FSLAX26Y26*%\n");
    std::vector<std::string> args = {"--report=json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.args.size() > 1 && c.args[1] == "--report") {
      args.erase(args.begin());
      args.push_back("--report=json");
    }
    const ProgramRun run = RunQuenlith(args, dir.path());
    EXPECT_EQ(run.exit_status, c.status);
    const std::string tail = "\", \"exit\": " + std::to_string(c.status) +
                             ", \"kind\": \"" + c.kind +
                             "\", \"concerns\": \"" + c.concerns + "\"}\n";
    if (c.error.empty()) {
      EXPECT_EQ(run.out.compare(0, 11, "{\"error\": \""), 0) << run.out;
      EXPECT_TRUE(
          run.out.size() > tail.size() &&
          run.out.compare(run.out.size() - tail.size(), tail.size(), tail) == 0)
          << run.out;
    } else {
      EXPECT_EQ(run.out, "{\"error\": \"" + c.error + tail);
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.drl", "not.drl"}));
  }
  if (!TestingWindowsBuild() && FileExists("/dev/full")) {
    // The document is written, and its write checked, as the commit's last
    // step: a reader that cannot take it gets the old outputs back.
    CTempDir dir;
    WriteFile(dir / "board.drl", kTwoTools);
    WriteFile(dir / "board.nc", "old program\n");
    const int status = std::system(
        ("cd '" + dir.path() + "' && '" + ProgramUnderTest() +
         "' -iboard.drl -oboard.nc -t --report=json >/dev/full 2>/dev/null")
            .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(dir / "board.nc"), "old program\n");
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.drl", "board.nc"}));
  }
  {
    // A commit that fails (a backup in the way) answers with its error
    // alone: never the success report with exit 1.
    CTempDir dir;
    WriteFile(dir / "board.drl", kTwoTools);
    WriteFile(dir / "board.nc", "old program\n");
    WriteFile(dir / "board.nc.quenlith-old", "an earlier backup\n");
    const ProgramRun run = RunQuenlith(
        {"-iboard.drl", "-oboard.nc", "-t", "--report=json"}, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out.rfind("{\"error\": ", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("\"tools\""), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(dir / "board.nc"), "old program\n");
  }
  if (!TestingWindowsBuild()) {  // Windows has no /dev/stdout
    CTempDir dir;
    WriteFile(dir / "board.drl", kTwoTools);
    const ProgramRun shared = RunQuenlith(
        {"-iboard.drl", "-o/dev/stdout", "--report=json"}, dir.path());
    EXPECT_EQ(shared.exit_status, 1);
    EXPECT_EQ(shared.out.substr(0, 10), "{\"error\": ");
  }
}

}  // namespace

namespace {

// Every warning standard error shows is in the JSON document's list, the
// same text in the same order, whatever heard it: the option scan (an
// ignored argument), the plain reading (the scale), the --units reading
// (a file in doubt).
TEST(ConvertReport, JsonListsEveryWarningStandardErrorShows) {
  struct Case {
    const char* label;
    std::string file;
    std::vector<std::string> args;
  };
  const Case kCases[] = {
      {"ignored argument and scale", kTwoTools, {"-u2", "stray"}},
      {"a reading in doubt",
       "M48\nT1\n%\nT1\nX025400Y025400\nX050800Y025400\nX076200Y025400\n"
       "X025400Y050800\nX050800Y050800\nX076200Y050800\n",
       {"--units=mm"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    CTempDir dir;
    WriteFile(dir / "board.drl", c.file);
    std::vector<std::string> args = {"-iboard.drl", "-oboard.nc", "-t",
                                     "--report=json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunQuenlith(args, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string listed;
    const std::string prefix = "quenlith: warning: ";
    size_t from = 0;
    while (from < run.err.size()) {
      const size_t end = run.err.find('\n', from);
      const std::string line = run.err.substr(from, end - from);
      from = end == std::string::npos ? run.err.size() : end + 1;
      if (line.rfind(prefix, 0) == 0) {
        listed += (listed.empty() ? "" : ", ") +
                  ("\"" + line.substr(prefix.size()) + "\"");
      }
    }
    ASSERT_FALSE(listed.empty()) << run.err;
    EXPECT_NE(run.out.find("\"warnings\": [" + listed + "]\n}"),
              std::string::npos)
        << run.out << "\n"
        << run.err;
  }
}

}  // namespace
