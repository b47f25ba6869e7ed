// Where a file leaves its units, zero suppression or decimals undeclared,
// the readings it allows are tried and judged by the board each gives: no
// two holes overlapping, tool sizes a drill has, an extent a board has.
// What the file declares is never judged.
#ifndef QUENLITH_DRILL_READING_JUDGE_H_
#define QUENLITH_DRILL_READING_JUDGE_H_

#include <string_view>
#include <vector>

#include "board/hole_extent.h"
#include "drill/drill_survey.h"

// The bounds a real board stays within, in millimetres.
constexpr double kSmallestTool = 0.05;
constexpr double kLargestTool = 10.0;
constexpr double kSmallestBoard = 2.0;
constexpr double kLargestBoard = 1500.0;

struct CandidateReading {
  LengthUnit unit = UNIT_INCH;
  ZeroMode zeros = ZEROS_LEADING_KEPT;
  NumberFormat digits;
  // What the reading gives, in millimetres.
  HoleExtent extent;
  double width = 0.0;
  double height = 0.0;
  double nearest = -1.0;  // the closest two holes apart; -1 for none
  size_t overlaps = 0;
  size_t holes = 0;
  bool sizes_ok = true;  // every tool between the bounds
  bool passes = false;
  // Failed on the file's start: the figures are of the start alone.
  bool sampled = false;
};

struct JudgedReading {
  // The facts to read with: the file's, with the judged ones filled in.
  DrillFileFacts facts;
  bool judged_unit = false;
  bool judged_zeros = false;
  bool judged_digits = false;
  std::vector<CandidateReading> candidates;  // empty when nothing judged
  int chosen = -1;  // the candidate read; -1: the default rules
  bool none_passed = false;
  // Another passing reading: within a factor of 3 of the chosen one, or
  // 10 or more away from it.
  int rival = -1;
  // Chosen to fit the board of the job's other files (--add), not alone.
  bool fitted = false;
  // Nothing was left to judge: the file declares how to read it.
  bool certain = false;
};

// Judges `text` (surveyed as `facts`). The writer's default reading is
// taken where it passes; otherwise, among the readings that pass, the one
// with the smallest board: a reading ten times larger also passes but is
// not the board. O(n log n) in the holes.
JudgedReading JudgeReading(std::string_view text, const DrillFileFacts& facts);

// Makes `candidate` the reading of `judged`: its facts become the ones to
// read with.
void TakeReading(int candidate, JudgedReading* judged);

// Where the holes of `text` (read with `facts`) lie, in millimetres.
HoleExtent BoardExtentMm(std::string_view text, const DrillFileFacts& facts);

// A file of a job whose reading is not certain takes the reading whose
// holes overlap `board` (the files whose reading is certain), or else lie
// nearest it. Returns the candidate, or -1 when there is none to take.
int FitToBoard(const JudgedReading& judged, const HoleExtent& board);

#endif  // QUENLITH_DRILL_READING_JUDGE_H_
