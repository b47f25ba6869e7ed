#include "board/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/format_fixed.h"
#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"
#include "tests/e2e/run_program.h"

namespace {

std::vector<CDrillPoint> Points(const CToolTable& table) {
  std::vector<CDrillPoint> points;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    points.insert(points.end(), table.holes(slot).begin(),
                  table.holes(slot).end());
    for (const SlotCut& cut : table.cuts(slot)) {
      points.push_back(cut.start);
      points.push_back(cut.end);
    }
  }
  return points;
}

std::string Fixed(double value) {
  std::string text;
  AppendFixed3(value, &text);
  return text;
}

// A value on a half-thousandth (22.9235 mm from 0.9025 inch) is written
// with whichever neighbour of the tie its last bit falls on.
bool NearATie(double value) {
  const double thousandths = std::fabs(value) * 1000;
  return std::fabs(thousandths - std::floor(thousandths) - 0.5) < 1e-6;
}

// "" when every point comes back: to 1e-9, and to the byte wherever the
// value is not on a rounding tie; else the first that does not.
std::string FirstChanged(const std::vector<CDrillPoint>& before,
                         const std::vector<CDrillPoint>& after) {
  if (before.size() != after.size()) {
    return "point count changed";
  }
  for (size_t i = 0; i < before.size(); ++i) {
    for (const auto& [was, is] :
         {std::pair<double, double>{before[i].x, after[i].x},
          {before[i].y, after[i].y}}) {
      if (std::fabs(was - is) > 1e-9 ||
          (!NearATie(was) && Fixed(was) != Fixed(is))) {
        return "point " + std::to_string(i) + ": " + Fixed(was) + " became " +
               Fixed(is);
      }
    }
  }
  return "";
}

// Mirrored twice about the same axis, every real board comes back to the
// bytes it was written with (but for values on a rounding tie, which come
// back within 1e-9), about its own middle and about a given axis.
TEST(TransformBoard, MirroringTwiceGivesBackTheBoard) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    GTEST_SKIP() << "no corpus at " QUENLITH_CORPUS_DIR;
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadFile(file);
    CToolTable table;
    ExcellonNotes notes;
    if (!ReadExcellonFile(text, SurveyDrillFile(text), ExcellonSettings(),
                          &table, &notes)
             .ok()) {
      continue;
    }
    const std::vector<CDrillPoint> before = Points(table);
    for (const MirrorAxis mirror : {MIRROR_X, MIRROR_Y}) {
      for (const bool given_axis : {false, true}) {
        BoardTransform transform;
        transform.mirror = mirror;
        if (given_axis) {
          transform.mirror_axis = 12.345;
        }
        const AppliedTransform first = TransformBoard(transform, &table);
        const std::vector<CDrillPoint> mirrored = Points(table);
        const AppliedTransform second = TransformBoard(transform, &table);
        EXPECT_NEAR(first.mirror_axis, second.mirror_axis, 1e-9);
        EXPECT_EQ(FirstChanged(before, Points(table)), "");
        if (given_axis && !before.empty()) {  // the mirror moved it
          EXPECT_NE(FirstChanged(before, mirrored), "");
        }
      }
    }
  }
}

}  // namespace
