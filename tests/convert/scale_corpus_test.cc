// On every real drill file of the corpus: the -u the report names for
// millimetres reads the file as --units=mm does (one judge for both, the
// judged reading filled in) wherever the plain reading can follow the file
// at all, and the report's warnings fire exactly where it cannot.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "base/byte_stream.h"
#include "convert/messages.h"
#include "drill/excellon_reader.h"
#include "drill/plain_reader.h"
#include "drill/reading_judge.h"
#include "drill/scale_advice.h"
#include "report/report_text.h"
#include "tests/e2e/run_program.h"

namespace {

std::vector<CDrillPoint> PlainHoles(const std::string& text, double unit) {
  CToolTable table;
  CStringSource source(text);
  EXPECT_TRUE(ReadDrillFile(&source, unit, false, &table).ok());
  return table.holes(0);
}

std::vector<CDrillPoint> DeclaredHoles(const std::string& text,
                                       const DrillFileFacts& facts) {
  CToolTable table;
  ExcellonNotes notes;
  EXPECT_TRUE(
      ReadExcellonFile(text, facts, ExcellonSettings(), &table, &notes).ok());
  return table.holes(0);
}

// Within what three decimals of output can show.
bool SameHoles(const std::vector<CDrillPoint>& a,
               const std::vector<CDrillPoint>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::fabs(a[i].x - b[i].x) > 1e-6 ||
        std::fabs(a[i].y - b[i].y) > 1e-6) {
      return false;
    }
  }
  return true;
}

TEST(ScaleAdviceOnCorpus, NamedUnitReadsRightOrTheWarningsSayWhyNot) {
  if (!std::filesystem::is_directory(QUENLITH_CORPUS_DIR)) {
    return SkipWithoutCorpus();
  }
  const std::vector<std::string> files = CorpusFiles();
  for (const std::string& path : files) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string text = ReadFile(path);
    const DrillFileFacts facts = JudgedFacts(text, SurveyDrillFile(text));
    const std::vector<CDrillPoint> truth = DeclaredHoles(text, facts);
    if (truth.empty()) {
      continue;  // nothing to drill: any scale reads it right
    }
    const ScaleAdvice advice = AdviseScale(facts);
    const bool right =
        SameHoles(PlainHoles(text, advice.millimetre_unit), truth);
    const std::vector<std::string> warnings = PlainReadingWarnings(facts);
    EXPECT_EQ(right, warnings.empty())
        << name << ": -u" << advice.millimetre_unit << " (" << advice.reason
        << ") " << (right ? "reads it right" : "reads it wrong")
        << "; warnings: " << ::testing::PrintToString(warnings);
  }
  EXPECT_FALSE(files.empty()) << "no corpus at " QUENLITH_CORPUS_DIR;
}

}  // namespace
