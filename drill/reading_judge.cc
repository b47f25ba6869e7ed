#include "drill/reading_judge.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/decimal.h"
#include "board/hole_extent.h"
#include "board/length_unit.h"
#include "board/pair_grid.h"
#include "board/tool_table.h"
#include "drill/excellon_reader.h"

namespace {

std::vector<LengthUnit> UnitsToTry(const DrillFileFacts& facts) {
  if (facts.declared_unit || facts.hole_size_unit) {
    return {facts.declared_unit.value_or(*facts.hole_size_unit)};
  }
  return {UNIT_MM, UNIT_INCH};
}

// Only numbers of varying lengths read differently with LZ and TZ.
std::vector<ZeroMode> ZerosToTry(const DrillFileFacts& facts) {
  if (facts.declared_zeros != ZEROS_UNDECLARED ||
      facts.min_plain_digits == facts.max_plain_digits) {
    return {EffectiveZeros(facts)};
  }
  return {ZEROS_LEADING_KEPT, ZEROS_TRAILING_KEPT};
}

// TZ numbers end at their last decimal: 2 to 6 decimals, fewer than the
// longest number's digits. LZ numbers start at their first integer digit:
// 1 to 4 integer digits, the rest of the longest number decimals.
std::vector<NumberFormat> DigitsToTry(const DrillFileFacts& facts,
                                      LengthUnit unit, ZeroMode zeros) {
  if (facts.declared_format.known() || facts.plain_numbers == 0) {
    return {EffectiveFormat(facts, unit)};
  }
  std::vector<NumberFormat> formats;
  const int longest = static_cast<int>(facts.max_plain_digits);
  const NumberFormat usual = DefaultFormat(unit);
  for (int decimals = 2; decimals <= 6; ++decimals) {
    const int integers = zeros == ZEROS_TRAILING_KEPT
                             ? std::max(usual.integers, longest - decimals)
                             : longest - decimals;
    if (decimals < longest && integers >= 1 && integers <= 4) {
      NumberFormat format;
      format.integers = integers;
      format.decimals = decimals;
      formats.push_back(format);
    }
  }
  if (formats.empty()) {
    formats.push_back(EffectiveFormat(facts, unit));
  }
  return formats;
}

// Tool sizes some files give only in comments, such as Allegro's
// ";T01 Holesize 1. = 8.000000 Tolerance = ... PLATED MILS", in mm.
std::map<int32_t, double> CommentToolSizesMm(std::string_view text) {
  std::map<int32_t, double> sizes;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    end = end == std::string_view::npos ? text.size() : end;
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    if (line.size() < 3 || line[0] != ';' || line[1] != 'T' ||
        line.find("Holesize") == std::string_view::npos) {
      continue;
    }
    const size_t equals = line.find('=');
    double size = 0;
    if (equals == std::string_view::npos ||
        ReadDecimal(line.substr(equals + 1), &size) == 0) {
      continue;
    }
    const double mm = line.find("MILS") != std::string_view::npos ? 0.0254
                      : line.find("MM") != std::string_view::npos
                          ? 1.0
                          : kMillimetresPerInch;
    sizes[static_cast<int32_t>(DecimalOrZero(line.substr(2)))] = size * mm;
  }
  return sizes;
}

// The holes of `text` read with `facts`, per tool, in millimetres: what
// every judgement looks at.
bool ReadInMillimetres(std::string_view text, const DrillFileFacts& facts,
                       CToolTable* table) {
  ExcellonSettings settings;
  settings.output_unit = UNIT_MM;
  settings.use_tools = true;
  ExcellonNotes notes;
  return ReadExcellonFile(text, facts, settings, table, &notes).ok();
}

void Measure(std::string_view text, const DrillFileFacts& facts,
             const std::map<int32_t, double>& comment_sizes,
             CandidateReading* candidate) {
  CToolTable table;
  if (!ReadInMillimetres(text, facts, &table)) {
    return;  // passes stays false
  }
  std::vector<RoundHole> holes;
  HoleExtent extent;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    double diameter = table.diameter(slot);
    const auto commented = comment_sizes.find(table.tool(slot));
    if (!(diameter > 0) && commented != comment_sizes.end()) {
      diameter = commented->second;
    }
    const bool used = !table.holes(slot).empty() || !table.cuts(slot).empty();
    if (used && diameter > 0 &&
        (diameter < kSmallestTool || diameter > kLargestTool)) {
      candidate->sizes_ok = false;
    }
    for (const CDrillPoint& p : table.holes(slot)) {
      holes.push_back({p, diameter / 2});
      extent.Add(p);
    }
    for (const SlotCut& cut : table.cuts(slot)) {  // slots may overlap
      extent.Add(cut.start);
      extent.Add(cut.end);
    }
  }
  if (!extent.any) {
    return;
  }
  candidate->extent = extent;
  candidate->width = extent.high.x - extent.low.x;
  candidate->height = extent.high.y - extent.low.y;
  candidate->holes = holes.size();
  const PairFigures pairs = MeasurePairs(holes);
  candidate->nearest = pairs.nearest;
  candidate->overlaps = pairs.overlaps;
  const double size = std::max(candidate->width, candidate->height);
  candidate->passes = candidate->sizes_ok && pairs.overlaps == 0 &&
                      (holes.size() < 2 || size >= kSmallestBoard) &&
                      size <= kLargestBoard;
}

double Scale(const CandidateReading& c) { return std::max(c.width, c.height); }

// A reading fails on the whole file wherever it fails on the file's start:
// the start's holes overlap, its tools and its extent are all in the
// whole. So every reading is tried on the start first, and only the
// readings that pass there are read in full.
constexpr size_t kSampleBytes = size_t{256} * 1024;

std::string_view FileStart(std::string_view text) {
  if (text.size() <= kSampleBytes) {
    return text;
  }
  const size_t line_end = text.rfind('\n', kSampleBytes);
  return line_end == std::string_view::npos ? text
                                            : text.substr(0, line_end + 1);
}

void MeasureJudged(std::string_view text, const DrillFileFacts& facts,
                   const std::map<int32_t, double>& comment_sizes,
                   CandidateReading* candidate) {
  const std::string_view start = FileStart(text);
  Measure(start, facts, comment_sizes, candidate);
  if (start.size() == text.size()) {
    return;
  }
  if (!candidate->passes) {
    candidate->sampled = true;
    return;
  }
  CandidateReading whole = *candidate;
  whole.extent = HoleExtent();
  whole.width = whole.height = 0;
  whole.nearest = -1;
  whole.overlaps = whole.holes = 0;
  whole.sizes_ok = true;
  whole.passes = false;
  Measure(text, facts, comment_sizes, &whole);
  *candidate = whole;
}

// The reading a file's writer meant when it says nothing: its own
// default where it is recognised, else 3:3 mm and 2:4 inch (one per unit
// tried).
bool IsDefaultReading(const CandidateReading& c, const DrillFileFacts& facts) {
  const NumberFormat usual = EffectiveFormat(facts, c.unit);
  return c.zeros == EffectiveZeros(facts) &&
         c.digits.integers == usual.integers &&
         c.digits.decimals == usual.decimals;
}

// How far apart two boards are in size, as a factor of 1 or more.
double SizeRatio(const CandidateReading& a, const CandidateReading& b) {
  const double small = std::min(Scale(a), Scale(b));
  return small > 0 ? std::max(Scale(a), Scale(b)) / small : 0;
}

}  // namespace

JudgedReading JudgeReading(std::string_view text, const DrillFileFacts& facts) {
  JudgedReading judged;
  judged.facts = facts;
  const bool has_plain = facts.sized_numbers > 0;
  judged.judged_unit = !facts.declared_unit && !facts.hole_size_unit &&
                       (facts.sized_numbers > 0 || facts.pointed_numbers > 0);
  judged.judged_zeros = has_plain && facts.declared_zeros == ZEROS_UNDECLARED &&
                        facts.min_plain_digits != facts.max_plain_digits;
  judged.judged_digits = has_plain && !facts.declared_format.known();
  if (!judged.judged_unit && !judged.judged_zeros && !judged.judged_digits) {
    judged.certain = true;
    return judged;
  }
  // A file that gives no coordinate at all gives nothing to judge by.
  if (facts.sized_numbers == 0 && facts.pointed_numbers == 0) {
    judged.judged_unit = judged.judged_zeros = judged.judged_digits = false;
    return judged;
  }
  const std::map<int32_t, double> comment_sizes = CommentToolSizesMm(text);
  for (const LengthUnit unit : UnitsToTry(facts)) {
    for (const ZeroMode zeros : ZerosToTry(facts)) {
      for (const NumberFormat& digits : DigitsToTry(facts, unit, zeros)) {
        CandidateReading candidate;
        candidate.unit = unit;
        candidate.zeros = zeros;
        candidate.digits = digits;
        DrillFileFacts tried = facts;
        tried.hole_size_unit = unit;
        tried.declared_zeros = zeros;
        tried.declared_format = digits;
        MeasureJudged(text, tried, comment_sizes, &candidate);
        judged.candidates.push_back(candidate);
      }
    }
  }
  // The writer's default wins where it gives a board: a sparse file (a
  // few mounting holes) also gives a board at a tenth of its size.
  for (int i = 0; i < static_cast<int>(judged.candidates.size()); ++i) {
    const CandidateReading& c = judged.candidates[i];
    if (c.passes && IsDefaultReading(c, facts) &&
        (judged.chosen < 0 ||
         Scale(c) < Scale(judged.candidates[judged.chosen]))) {
      judged.chosen = i;
    }
  }
  const bool default_passed = judged.chosen >= 0;
  for (int i = 0;
       !default_passed && i < static_cast<int>(judged.candidates.size()); ++i) {
    const CandidateReading& c = judged.candidates[i];
    if (c.passes && (judged.chosen < 0 ||
                     Scale(c) < Scale(judged.candidates[judged.chosen]))) {
      judged.chosen = i;
    }
  }
  // One hole gives no board to judge by: every reading passes alike.
  if (judged.chosen >= 0 && judged.candidates[judged.chosen].holes < 2) {
    judged.candidates.clear();
    judged.chosen = -1;
    judged.judged_unit = judged.judged_zeros = judged.judged_digits = false;
    return judged;
  }
  if (judged.chosen < 0) {
    // Where no reading finds a hole (route files), there was nothing to
    // judge by.
    const bool any_board = std::any_of(
        judged.candidates.begin(), judged.candidates.end(),
        [](const CandidateReading& c) { return c.width > 0 || c.height > 0; });
    judged.none_passed = any_board;
    if (!any_board) {
      judged.candidates.clear();
      judged.judged_unit = judged.judged_zeros = judged.judged_digits = false;
    }
    return judged;  // the default rules read it
  }
  const CandidateReading& chosen = judged.candidates[judged.chosen];
  // Another reading that gives a board as well is named: one near the
  // chosen board's size, or one ten times or more away from it (which a
  // reader may have meant).
  for (const bool near : {true, false}) {
    for (int i = 0;
         judged.rival < 0 && i < static_cast<int>(judged.candidates.size());
         ++i) {
      const CandidateReading& c = judged.candidates[i];
      const bool doubt =
          near ? SizeRatio(c, chosen) < 3 : SizeRatio(c, chosen) >= 10;
      if (i != judged.chosen && c.passes && Scale(c) > 0 && doubt) {
        judged.rival = i;
      }
    }
  }
  TakeReading(judged.chosen, &judged);
  return judged;
}

void TakeReading(int candidate, JudgedReading* judged) {
  const CandidateReading& chosen = judged->candidates[candidate];
  judged->chosen = candidate;
  if (judged->judged_unit) {
    judged->facts.hole_size_unit = chosen.unit;
  }
  if (judged->judged_zeros) {
    judged->facts.declared_zeros = chosen.zeros;
  }
  if (judged->judged_digits) {
    judged->facts.declared_format = chosen.digits;
  }
}

HoleExtent BoardExtentMm(std::string_view text, const DrillFileFacts& facts) {
  CToolTable table;
  HoleExtent extent;
  if (!ReadInMillimetres(text, facts, &table)) {
    return extent;
  }
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& p : table.holes(slot)) {
      extent.Add(p);
    }
    for (const SlotCut& cut : table.cuts(slot)) {
      extent.Add(cut.start);
      extent.Add(cut.end);
    }
  }
  return extent;
}

namespace {

// How far two boxes lie apart; 0 when they overlap or touch.
double BoxGap(const HoleExtent& a, const HoleExtent& b) {
  const double dx = std::max({0.0, a.low.x - b.high.x, b.low.x - a.high.x});
  const double dy = std::max({0.0, a.low.y - b.high.y, b.low.y - a.high.y});
  return std::hypot(dx, dy);
}

}  // namespace

int FitToBoard(const JudgedReading& judged, const HoleExtent& board) {
  int best = -1;
  double best_gap = 0;
  bool best_passes = false;
  for (int i = 0; i < static_cast<int>(judged.candidates.size()); ++i) {
    const CandidateReading& c = judged.candidates[i];
    if (!c.extent.any) {
      continue;
    }
    const double gap = BoxGap(c.extent, board);
    // Overlapping first, then nearest; among equals a reading that gives
    // a board, then the one the file alone would take.
    const bool better =
        best < 0 || gap < best_gap ||
        (gap == best_gap && ((c.passes && !best_passes) ||
                             (c.passes == best_passes && i == judged.chosen)));
    if (better) {
      best = i;
      best_gap = gap;
      best_passes = c.passes;
    }
  }
  return best;
}
