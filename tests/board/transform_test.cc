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

// "" when every point comes back to the byte it is written with; else the
// first that does not.
std::string FirstChanged(const std::vector<CDrillPoint>& before,
                         const std::vector<CDrillPoint>& after) {
  if (before.size() != after.size()) {
    return "point count changed";
  }
  for (size_t i = 0; i < before.size(); ++i) {
    for (const auto& [was, is] :
         {std::pair<double, double>{before[i].x, after[i].x},
          {before[i].y, after[i].y}}) {
      if (Fixed(was) != Fixed(is)) {
        return "point " + std::to_string(i) + ": " + Fixed(was) + " became " +
               Fixed(is);
      }
    }
  }
  return "";
}

// Mirrored twice about the same axis, every real board comes back to the
// bytes it was written with, about its own middle and about a given axis,
// read in either unit: also the values on a rounding tie (22.9235 mm from
// 0.9025 inch), which a mirror in millimetres would write with whichever
// neighbour of the tie its last bit fell on.
TEST(TransformBoard, MirroringTwiceGivesBackTheBoard) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadFile(file);
    const DrillFileFacts facts = SurveyDrillFile(text);
    for (const LengthUnit unit : {UNIT_MM, UNIT_INCH}) {
      CToolTable table;
      ExcellonNotes notes;
      ExcellonSettings settings;
      settings.output_unit = unit;
      if (!ReadExcellonFile(text, facts, settings, &table, &notes).ok()) {
        continue;
      }
      const BoardPart part = {
          &table,
          ScaleBetween(facts.declared_unit.value_or(AssumedUnit(facts)), unit)};
      const std::vector<CDrillPoint> before = Points(table);
      for (const MirrorAxis mirror : {MIRROR_X, MIRROR_Y}) {
        for (const bool given_axis : {false, true}) {
          BoardTransform transform;
          transform.mirror = mirror;
          if (given_axis) {
            transform.mirror_axis = 12.345;
          }
          const AppliedTransform first = TransformBoard(transform, {part});
          const std::vector<CDrillPoint> mirrored = Points(table);
          const AppliedTransform second = TransformBoard(transform, {part});
          EXPECT_NEAR(first.mirror_axis, second.mirror_axis, 1e-9);
          EXPECT_EQ(FirstChanged(before, Points(table)), "");
          if (given_axis && !before.empty()) {  // the mirror moved it
            EXPECT_NE(FirstChanged(before, mirrored), "");
          }
        }
      }
    }
  }
}

}  // namespace

// Holes on a rounding tie, as each reading makes them (an inch file read
// in mm, a mm file read in inch, the plain reading's -u), mirrored twice
// about axes of both signs: each comes back to the double it was read as.
TEST(TransformBoard, MirroringTwiceKeepsTiesOnTheirSide) {
  const FileScale kScales[] = {
      {kMillimetresPerInch, 1}, {1, kMillimetresPerInch}, {1, 1}, {0.001, 1}};
  for (const FileScale& scale : kScales) {
    for (const double axis : {0.0, 12.345, -7.5, 250.0}) {
      CToolTable table;
      std::vector<CDrillPoint> read;
      for (int i = 0; i < 2000; ++i) {
        // The double nearest a value of four decimals, as read.
        const double file_value = (5 * i + i % 7) / 10000.0;
        read.push_back({scale.ToTable(file_value), scale.ToTable(-file_value)});
      }
      table.AppendHoles(0, read.data(), read.data() + read.size());
      BoardTransform transform;
      transform.mirror = MIRROR_X;
      transform.mirror_axis = axis;
      const BoardPart part = {&table, scale};
      TransformBoard(transform, {part});
      TransformBoard(transform, {part});
      const std::vector<CDrillPoint>& back = table.holes(0);
      for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(back[i].x, read[i].x) << i << " about " << axis;
        ASSERT_EQ(back[i].y, read[i].y);
      }
    }
  }
}
