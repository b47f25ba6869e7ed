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

// Only numbers of varying lengths read differently with LZ and TZ; and
// a writer that drops leading zeros never writes one, so numbers of
// varying lengths that show one keep them (LZ).
bool ZerosInDoubt(const DrillFileFacts& facts) {
  return facts.declared_zeros == ZEROS_UNDECLARED &&
         facts.min_plain_digits != facts.max_plain_digits &&
         !facts.plain_with_leading_zero;
}

std::vector<ZeroMode> ZerosToTry(const DrillFileFacts& facts) {
  if (!ZerosInDoubt(facts)) {
    return {EffectiveZeros(facts)};
  }
  return {ZEROS_LEADING_KEPT, ZEROS_TRAILING_KEPT};
}

// TZ numbers end at their last decimal: 2 to 6 decimals, the integers
// whatever the longest number leaves (at most 4). LZ numbers start at
// their first integer digit: 1 to 4 integer digits, the decimals only a
// name (the longest number's rest, or the unit's usual count).
std::vector<NumberFormat> DigitsToTry(const DrillFileFacts& facts,
                                      LengthUnit unit, ZeroMode zeros) {
  if (facts.declared_format.known() || facts.plain_numbers == 0) {
    return {EffectiveFormat(facts, unit)};
  }
  std::vector<NumberFormat> formats;
  const int longest = static_cast<int>(facts.max_plain_digits);
  const NumberFormat usual = DefaultFormat(unit);
  if (zeros == ZEROS_LEADING_KEPT) {
    for (int integers = 1; integers <= 4; ++integers) {
      NumberFormat format;
      format.integers = integers;
      format.decimals = std::max(longest - integers, usual.decimals);
      formats.push_back(format);
    }
    return formats;
  }
  for (int decimals = 2; decimals <= 6; ++decimals) {
    NumberFormat format;
    format.integers = std::max(usual.integers, longest - decimals);
    format.decimals = decimals;
    if (format.integers <= 4) {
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

// The longer side stands for the board, so a single row of holes, with a height of 0, can still be
// compared.
double Scale(const CandidateReading& c) { return std::max(c.width, c.height); }

// How far from the origin the farthest corner of the holes' extent lies,
// along either axis.
double Reach(const CandidateReading& c) {
  return std::max({std::abs(c.extent.low.x), std::abs(c.extent.low.y),
                   std::abs(c.extent.high.x), std::abs(c.extent.high.y)});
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
  double smallest = 0;
  for (const RoundHole& hole : holes) {
    if (hole.radius > 0 && (smallest == 0 || hole.radius < smallest)) {
      smallest = hole.radius;
    }
  }
  if (pairs.nearest > 0 && smallest > 0) {
    candidate->spacing = pairs.nearest / (2 * smallest);
  }
  candidate->overlaps = pairs.overlaps;
  const double size = std::max(candidate->width, candidate->height);
  candidate->passes = candidate->sizes_ok && pairs.overlaps == 0 &&
                      (holes.size() < 2 || size >= kSmallestBoard) &&
                      size <= kLargestBoard &&
                      Reach(*candidate) <= kFarthestHole;
}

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
// tried). A number that keeps its leading zeros is placed by its integer
// digits alone, and one that keeps its trailing zeros by its decimals
// alone: KiCad's LZ 3:2 is its 3:3.
bool IsDefaultReading(const CandidateReading& c, const DrillFileFacts& facts) {
  const NumberFormat usual = EffectiveFormat(facts, c.unit);
  if (c.zeros != EffectiveZeros(facts)) {
    return false;
  }
  // Where the file names no unit, the one its tool sizes look like.
  if (!facts.declared_unit && c.unit != AssumedUnit(facts)) {
    return false;
  }
  if (c.zeros == ZEROS_LEADING_KEPT) {
    // A number wider than the default's digits was written by another
    // format (KiCad at 4:4 keeps eight digits where its 3:3 keeps six):
    // the default's integer digits are then only a guess.
    const size_t usual_width = static_cast<size_t>(usual.integers) +
                               static_cast<size_t>(usual.decimals);
    return c.digits.integers == usual.integers &&
           facts.max_plain_digits <= usual_width;
  }
  return c.digits.decimals == usual.decimals;
}

// A file of this many holes or more lies as a board does: its closest
// holes a few diameters apart. Fewer (a file of mounting holes) may lie
// anywhere.
constexpr size_t kSpacingEvidenceHoles = 16;
// Closest holes farther apart than this many of the smallest tool's
// diameters: a board read too large.
constexpr double kBoardSpacing = 8.0;
// A board larger than this, where a reading ten times smaller also gives
// one, is more likely that smaller board.
constexpr double kLargestLikelyBoard = 600.0;
// Holes farther than this from the origin, where a reading ten times
// smaller also gives a board, more likely lie on that smaller board.
constexpr double kFarthestLikelyHole = 1000.0;

// A board neither too large nor too far out to be the likely reading.
bool Likely(const CandidateReading& c) {
  return c.passes && Scale(c) <= kLargestLikelyBoard &&
         Reach(c) <= kFarthestLikelyHole;
}

bool Spaced(const CandidateReading& c) {
  return c.passes && c.spacing >= 0 && c.spacing < kBoardSpacing;
}

// Among the candidates `take` accepts, the one with the smallest board
// (defaults first where `prefer_default`); -1 for none.
template <typename Accept>
int Smallest(const std::vector<CandidateReading>& candidates,
             const DrillFileFacts& facts, bool prefer_default, Accept take) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    const CandidateReading& c = candidates[i];
    if (!take(c)) {
      continue;
    }
    if (best < 0) {
      best = i;
      continue;
    }
    const CandidateReading& b = candidates[best];
    const bool c_default = prefer_default && IsDefaultReading(c, facts);
    const bool b_default = prefer_default && IsDefaultReading(b, facts);
    if (c_default != b_default ? c_default : Scale(c) < Scale(b)) {
      best = i;
    }
  }
  return best;
}

// The likely reading with the largest board; -1 for none.
int LargestLikely(const std::vector<CandidateReading>& candidates) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    if (Likely(candidates[i]) &&
        (best < 0 || Scale(candidates[i]) > Scale(candidates[best]))) {
      best = i;
    }
  }
  return best;
}

// Takes the reading the evidence points to; sets evidence and rival.
void ChooseReading(const DrillFileFacts& facts, JudgedReading* judged) {
  const std::vector<CandidateReading>& all = judged->candidates;
  const auto passes = [](const CandidateReading& c) { return c.passes; };
  const int spaced = Smallest(all, facts, true, Spaced);
  const int count_spaced =
      static_cast<int>(std::count_if(all.begin(), all.end(), Spaced));
  const int passing = Smallest(all, facts, false, passes);
  const int by_default = Smallest(all, facts, false, [&](const auto& c) {
    return c.passes && IsDefaultReading(c, facts);
  });
  const size_t holes = passing >= 0 ? all[passing].holes : 0;
  if (holes >= kSpacingEvidenceHoles && spaced >= 0) {
    judged->chosen = spaced;
    judged->evidence = EVIDENCE_SPACING;
    // Two readings that both space the holes as a board's (a unit in
    // doubt) leave the doubt, unless the writer's default is one of them.
    if (count_spaced > 1 && !IsDefaultReading(all[spaced], facts)) {
      judged->rival = Smallest(all, facts, false, [&](const auto& c) {
        return Spaced(c) && &c != &all[spaced];
      });
    }
  } else if (by_default >= 0 && Likely(all[by_default])) {
    judged->chosen = by_default;
    judged->evidence = EVIDENCE_DEFAULT;
  } else {
    judged->chosen = passing;
    judged->evidence = EVIDENCE_SMALLEST;
    if (by_default >= 0) {
      // The default gives a board too, only a very large or far one:
      // the likely reading nearest it in scale.
      judged->chosen = LargestLikely(all);
      if (judged->chosen < 0) {
        judged->chosen = by_default;
      }
      if (judged->chosen != by_default) {
        judged->rival = by_default;
      }
    } else {
      judged->rival = Smallest(all, facts, false, [&](const auto& c) {
        return c.passes && &c != &all[passing];
      });
    }
  }
  // A file that names no unit and no tool size leaves its unit to the
  // board alone, which both units give: 2.54 apart, no evidence tells.
  const CandidateReading& chosen = all[judged->chosen];
  if (judged->rival < 0 && judged->judged_unit && facts.tool_sizes.empty()) {
    double closest = 0;  // the other unit's board nearest in size
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
      const CandidateReading& c = all[i];
      if (!c.passes || c.unit == chosen.unit || !(Scale(c) > 0)) {
        continue;
      }
      const double ratio =
          std::max(Scale(c), Scale(chosen)) / std::min(Scale(c), Scale(chosen));
      if (judged->rival < 0 || ratio < closest) {
        judged->rival = i;
        closest = ratio;
      }
    }
  }
  // The runner-up: the next plausible reading, for the report.
  judged->runner_up = judged->rival;
  if (judged->runner_up < 0) {
    judged->runner_up = Smallest(all, facts, true, [&](const auto& c) {
      return c.passes && &c != &all[judged->chosen];
    });
  }
}

}  // namespace

JudgedReading JudgeReading(std::string_view text, const DrillFileFacts& facts) {
  JudgedReading judged;
  judged.facts = facts;
  const bool has_plain = facts.sized_numbers > 0;
  judged.judged_unit = !facts.declared_unit && !facts.hole_size_unit &&
                       (facts.sized_numbers > 0 || facts.pointed_numbers > 0);
  judged.judged_zeros = has_plain && ZerosInDoubt(facts);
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
  const bool any_passes =
      std::any_of(judged.candidates.begin(), judged.candidates.end(),
                  [](const CandidateReading& c) { return c.passes; });
  if (any_passes) {
    ChooseReading(facts, &judged);
  }
  // One hole gives no board to judge by: every reading passes alike. The
  // default rules read it, unless the job's other files place it.
  if (judged.chosen >= 0 && judged.candidates[judged.chosen].holes < 2) {
    judged.preferred = judged.chosen;
    judged.chosen = judged.rival = judged.runner_up = -1;
    judged.evidence = EVIDENCE_NONE;
    judged.lone_hole = true;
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
  judged.preferred = judged.chosen;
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
    judged->facts.format_source = FORMAT_JUDGED;
  }
}

DrillFileFacts JudgedFacts(std::string_view text, const DrillFileFacts& facts) {
  return JudgeReading(text, facts).facts;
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

// How much two boxes are one: their common area over the area of both
// (0 to 1), each grown by a margin of the board's size so that a row of
// holes has an area. A reading ten times too large or too small shares a
// hundredth of what the right one does.
double BoxLikeness(const HoleExtent& a, const HoleExtent& board) {
  const double margin =
      0.02 * std::max(board.high.x - board.low.x, board.high.y - board.low.y) +
      0.5;
  const auto area = [](double x0, double y0, double x1, double y1) {
    return std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
  };
  const double ax0 = a.low.x - margin, ay0 = a.low.y - margin;
  const double ax1 = a.high.x + margin, ay1 = a.high.y + margin;
  const double bx0 = board.low.x - margin, by0 = board.low.y - margin;
  const double bx1 = board.high.x + margin, by1 = board.high.y + margin;
  const double common = area(std::max(ax0, bx0), std::max(ay0, by0),
                             std::min(ax1, bx1), std::min(ay1, by1));
  const double both =
      area(ax0, ay0, ax1, ay1) + area(bx0, by0, bx1, by1) - common;
  return both > 0 ? common / both : 0;
}

}  // namespace

bool SettledAlone(const JudgedReading& judged) {
  return judged.certain || (judged.candidates.empty() && !judged.lone_hole) ||
         (judged.evidence == EVIDENCE_SPACING && judged.rival < 0);
}

int FitToBoard(const JudgedReading& judged, const HoleExtent& board,
               bool* overlaps) {
  // Only readings that give a board are weighed, where there are any.
  const bool any_passes =
      std::any_of(judged.candidates.begin(), judged.candidates.end(),
                  [](const CandidateReading& c) { return c.passes; });
  // The file's own reading stands where it lies on the board, or near
  // it: a lone hole has no box to compare.
  const int own = judged.chosen >= 0 ? judged.chosen : judged.preferred;
  const double board_size =
      std::max(board.high.x - board.low.x, board.high.y - board.low.y);
  // One or two holes of no named unit lie on the board in more than one
  // reading: their fit is not taken for certain.
  const bool few_of_no_unit =
      judged.judged_unit && own >= 0 && judged.candidates[own].holes < 3;
  if (own >= 0 && judged.candidates[own].holes < 2 &&
      judged.candidates[own].extent.any && judged.candidates[own].passes &&
      BoxGap(judged.candidates[own].extent, board) <= 0.25 * board_size) {
    if (overlaps != nullptr) {
      *overlaps = !few_of_no_unit;
    }
    return own;
  }
  int best = -1;
  double best_likeness = 0;
  double best_gap = 0;
  for (int i = 0; i < static_cast<int>(judged.candidates.size()); ++i) {
    const CandidateReading& c = judged.candidates[i];
    if (!c.extent.any || (any_passes && !c.passes)) {
      continue;
    }
    // The box most like the board's; where none overlaps, the nearest;
    // among equals the one the file alone would take.
    const double likeness = BoxLikeness(c.extent, board);
    const double gap = BoxGap(c.extent, board);
    const bool better =
        best < 0 || (likeness != best_likeness ? likeness > best_likeness
                     : gap != best_gap         ? gap < best_gap
                                               : i == judged.chosen);
    if (better) {
      best = i;
      best_likeness = likeness;
      best_gap = gap;
    }
  }
  if (overlaps != nullptr) {
    // Mounting holes stand beyond the parts' holes, near the edge.
    *overlaps = best >= 0 && !few_of_no_unit &&
                (best_likeness > 0 || best_gap <= 0.25 * board_size);
  }
  return best;
}
