#include "drill/reading_judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "board/tool_table.h"
#include "drill/excellon_reader.h"
#include "tests/e2e/run_program.h"

namespace {

// A 10 x 8 grid of holes at `pitch` (in the file's unit), written as
// plain numbers of `digits` digits with `decimals` of them after the
// implied point, leading zeros kept (LZ) or not (TZ).
std::string GridFile(const std::string& header, double pitch, int digits,
                     int decimals, bool leading_zeros) {
  std::string text = "M48\n" + header + "%\nT1\n";
  char number[64];
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 8; ++j) {
      std::string line;
      for (const double value : {1 + i * pitch, 1 + j * pitch}) {
        const long long scaled = std::llround(value * std::pow(10.0, decimals));
        if (leading_zeros) {
          std::snprintf(number, sizeof number, "%0*lld", digits, scaled);
        } else {
          std::snprintf(number, sizeof number, "%lld", scaled);
        }
        line += (line.empty() ? "X" : "Y") + std::string(number);
      }
      text += line + "\n";
    }
  }
  return text + "M30\n";
}

struct Expected {
  LengthUnit unit;
  ZeroMode zeros;
  int decimals;
};

TEST(JudgeReading, OneReadingGivesTheBoard) {
  struct Case {
    const char* name;
    std::string file;
    Expected reading;
  };
  const Case kCases[] = {
      // 0.1 inch pitch, 0.8 mm (0.0315 inch) tools.
      {"6 digits inch 2.4",
       GridFile("T1C0.0315\n", 0.1, 6, 4, true),
       {UNIT_INCH, ZEROS_LEADING_KEPT, 4}},
      {"8 digits inch 2.6",
       GridFile("T1C0.0315\n", 0.1, 8, 6, true),
       {UNIT_INCH, ZEROS_LEADING_KEPT, 6}},
      // 2.54 mm pitch, 0.8 mm tools.
      {"7 digits mm 3.4",
       GridFile("T1C0.8\n", 2.54, 7, 4, true),
       {UNIT_MM, ZEROS_LEADING_KEPT, 4}},
      {"8 digits mm 3.5",
       GridFile("T1C0.8\n", 2.54, 8, 5, true),
       {UNIT_MM, ZEROS_LEADING_KEPT, 5}},
      // Leading zeros dropped, lengths varying: TZ with 3 decimals.
      {"suppressed zeros mm",
       GridFile("T1C0.8\n", 2.54, 0, 3, false),
       {UNIT_MM, ZEROS_TRAILING_KEPT, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const JudgedReading judged = JudgeReading(c.file, SurveyDrillFile(c.file));
    ASSERT_GE(judged.chosen, 0);
    const CandidateReading& chosen = judged.candidates[judged.chosen];
    EXPECT_EQ(chosen.unit, c.reading.unit);
    EXPECT_EQ(chosen.zeros, c.reading.zeros);
    EXPECT_EQ(chosen.digits.decimals, c.reading.decimals);
    // A reading ten times larger may give a board too; it is named, and
    // nothing nearer the chosen size is.
    if (judged.rival >= 0) {
      EXPECT_GE(judged.candidates[judged.rival].width / chosen.width,
                10 - 1e-9);
    }
    EXPECT_FALSE(judged.none_passed);
    // The board it gives: 9 and 7 pitches of 2.54 mm.
    EXPECT_NEAR(chosen.width, 9 * 2.54, 1e-6);
    EXPECT_NEAR(chosen.height, 7 * 2.54, 1e-6);
    EXPECT_EQ(chosen.overlaps, 0u);
  }
}

// No tool sizes and 6-digit numbers: millimetres 3:3 and inches 2:4 are
// 2.54 times apart and both give a board. The smaller is taken, and the
// doubt is kept for a warning.
// No unit and no tool size: both units give the board, and nothing tells
// them apart, so the doubt is named.
TEST(JudgeReading, NoUnitAndNoToolSizeLeaveTheUnitInDoubt) {
  const std::string file = GridFile("", 2.54, 6, 3, true);
  const JudgedReading judged = JudgeReading(file, SurveyDrillFile(file));
  ASSERT_GE(judged.chosen, 0);
  ASSERT_GE(judged.rival, 0);
  const CandidateReading& chosen = judged.candidates[judged.chosen];
  const CandidateReading& rival = judged.candidates[judged.rival];
  EXPECT_NE(chosen.unit, rival.unit);
  EXPECT_NEAR(
      std::max(rival.width, chosen.width) / std::min(rival.width, chosen.width),
      2.54, 1e-9);
}

// A dense board written with 5 inch decimals and trailing zeros kept: the
// default 2:4 also gives a board, ten times too large, whose closest holes
// stand 25 mm apart for 0.8 mm tools. The spacing decides, with no doubt.
TEST(JudgeReading, SpacingOverrulesTheDefaultDigits) {
  const std::string file = GridFile("INCH,TZ\nT1C0.0315\n", 0.1, 0, 5, false);
  const JudgedReading judged = JudgeReading(file, SurveyDrillFile(file));
  ASSERT_GE(judged.chosen, 0);
  EXPECT_EQ(judged.candidates[judged.chosen].digits.decimals, 5);
  EXPECT_EQ(judged.evidence, EVIDENCE_SPACING);
  EXPECT_EQ(judged.rival, -1);
}

// Leading zeros kept: only the integer digits place a number. KiCad's
// sparse non-plated file (3:3, its last zero dropped) is its default
// reading however many digits its widest number has.
TEST(JudgeReading, LeadingZerosAreReadByTheirIntegerDigits) {
  const std::string file =
      "M48\nMETRIC,LZ\nT1C4.300\n%\nG90\nG05\nT1\nX07747Y-04445\n"
      "X07747Y-13589\nX15875Y-04445\nX15875Y-13589\nX22987Y-04445\n"
      "X22987Y-13589\nT0\nM30\n";
  const JudgedReading judged = JudgeReading(file, SurveyDrillFile(file));
  ASSERT_GE(judged.chosen, 0);
  EXPECT_EQ(judged.candidates[judged.chosen].digits.integers, 3);
  EXPECT_NEAR(judged.candidates[judged.chosen].width, 229.87 - 77.47, 1e-9);
  EXPECT_EQ(judged.evidence, EVIDENCE_DEFAULT);
  EXPECT_EQ(judged.rival, -1);
}

// What the file declares is never judged.
TEST(JudgeReading, DeclaredFactsWin) {
  const std::string file =
      GridFile("INCH,LZ\n;FILE_FORMAT=2:4\nT1C0.0315\n", 0.1, 6, 4, true);
  const JudgedReading judged = JudgeReading(file, SurveyDrillFile(file));
  EXPECT_TRUE(judged.candidates.empty());
  EXPECT_FALSE(judged.judged_unit || judged.judged_zeros ||
               judged.judged_digits);
}

// A 12 mm tool is no drill in millimetres nor in inches: no reading
// passes, and the default rules read the file.
TEST(JudgeReading, NoReadingPasses) {
  const std::string file = GridFile("T1C12.0\n", 2.54, 7, 4, true);
  const JudgedReading judged = JudgeReading(file, SurveyDrillFile(file));
  EXPECT_TRUE(judged.none_passed);
  EXPECT_EQ(judged.chosen, -1);
  EXPECT_FALSE(judged.candidates.empty());
}

// Every corpus file whose reading was judged reads to a board on which no
// two holes overlap, checked pair by pair here, apart from the grid.
TEST(JudgeReading, EveryJudgedCorpusBoardHasNoOverlappingHoles) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  size_t judged_files = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadFile(file);
    const JudgedReading judged = JudgeReading(text, SurveyDrillFile(text));
    if (judged.chosen < 0) {
      continue;
    }
    ++judged_files;
    CToolTable table;
    ExcellonSettings settings;
    settings.use_tools = true;
    ExcellonNotes notes;
    ASSERT_TRUE(
        ReadExcellonFile(text, judged.facts, settings, &table, &notes).ok());
    std::vector<std::pair<CDrillPoint, double>> holes;
    for (int slot = 0; slot < table.slot_count(); ++slot) {
      for (const CDrillPoint& p : table.holes(slot)) {
        holes.push_back({p, table.diameter(slot) / 2});
      }
    }
    size_t overlaps = 0;
    for (size_t a = 0; a < holes.size(); ++a) {
      for (size_t b = a + 1; b < holes.size(); ++b) {
        const double d = std::hypot(holes[a].first.x - holes[b].first.x,
                                    holes[a].first.y - holes[b].first.y);
        overlaps += d > 1e-6 && d < holes[a].second + holes[b].second;
      }
    }
    EXPECT_EQ(overlaps, 0u);
  }
  EXPECT_GT(judged_files, 3u);
}

}  // namespace

namespace {

// Six 4.3 mm mounting holes, as KiCad writes a non-plated file with a
// minimal header: 3:3 (the writer's default) gives the board's own place,
// and 2:4, a tenth of it, also passes; the default is read, and the other
// is named.
TEST(JudgeReading, SparseFileKeepsTheDefaultReading) {
  const std::string file =
      "M48\nMETRIC\nT1C4.300\n%\nG90\nG05\nT1\nX077470Y-044450\n"
      "X077470Y-135890\nX158750Y-044450\nX158750Y-135890\nX229870Y-044450\n"
      "X229870Y-135890\nT0\nM30\n";
  const JudgedReading judged = JudgeReading(file, SurveyDrillFile(file));
  ASSERT_GE(judged.chosen, 0);
  const CandidateReading& chosen = judged.candidates[judged.chosen];
  EXPECT_EQ(chosen.digits.integers, 3);
  EXPECT_EQ(chosen.digits.decimals, 3);
  EXPECT_NEAR(chosen.width, 229.87 - 77.47, 1e-9);
  // The reading ten times smaller gives a board too, but the writer's
  // default leaves no doubt: it is the runner-up, and no warning names it.
  EXPECT_EQ(judged.rival, -1);
  ASSERT_GE(judged.runner_up, 0);
  EXPECT_NEAR(judged.candidates[judged.runner_up].width * 10, chosen.width,
              1e-9);
}

// KiCad's inch writer at 2:5 with its leading zeros dropped: read at the
// default 2:4, the board's holes would lie 1.7 m from the origin, farther
// than any drawing puts them, so the reading ten times smaller is taken.
// Holes 1 m out (the test_pads board at mm 4:4 read as 4:3) are possible
// but unlikely: the nearer reading is taken, and the default named as the
// doubt.
TEST(JudgeReading, HolesFarFromTheOriginAreReadTenTimesNearer) {
  struct Case {
    const char* file;
    double low_x;  // mm, of the reading taken
    bool in_doubt;
  };
  const Case cases[] = {
      {"M48\nINCH\nT1C0.0394\n%\nT1\nX673150Y-471614\nX673150Y-501614\n"
       "X683150Y-501614\nX685433Y-491614\nM30\n",
       170.9801, false},
      {"M48\nMETRIC,TZ\nT1C1.000\n%\nT1\nX812800Y-379730\nX812800Y-411480\n"
       "X1076960Y-614680\nX1016000Y-500000\nM30\n",
       81.28, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const JudgedReading judged = JudgeReading(c.file, SurveyDrillFile(c.file));
    ASSERT_GE(judged.chosen, 0);
    EXPECT_NEAR(judged.candidates[judged.chosen].extent.low.x, c.low_x, 1e-6);
    EXPECT_EQ(judged.rival >= 0, c.in_doubt);
  }
}

// KiCad at mm 4:4 keeping every zero writes eight digits where its 3:3
// writes six: its default integer digits no longer tell, so a sparse file
// is in doubt between the board and the one ten times smaller.
TEST(JudgeReading, NumbersWiderThanTheDefaultLeaveASparseFileInDoubt) {
  const std::string file =
      "M48\nMETRIC\nT1C4.300\n%\nG90\nG05\nT1\nX00774700Y-00444500\n"
      "X00774700Y-01358900\nX01587500Y-00444500\nX01587500Y-01358900\n"
      "X02298700Y-00444500\nX02298700Y-01358900\nT0\nM30\n";
  const JudgedReading judged = JudgeReading(file, SurveyDrillFile(file));
  ASSERT_GE(judged.chosen, 0);
  ASSERT_GE(judged.rival, 0);
  const double widths[] = {judged.candidates[judged.chosen].width,
                           judged.candidates[judged.rival].width};
  EXPECT_NEAR(std::max(widths[0], widths[1]), 229.87 - 77.47, 1e-9);
  EXPECT_NEAR(std::min(widths[0], widths[1]) * 10, 229.87 - 77.47, 1e-9);
}

}  // namespace
