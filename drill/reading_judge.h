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
// No drawing tool puts a board's holes farther than this from its origin
// (the largest page is 1.2 m across): a reading that does has them ten
// times too far out.
constexpr double kFarthestHole = 1500.0;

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
  // The closest two holes apart, in the smallest tool's diameters: a few
  // on a board read at its scale (pins on 2.54 mm, vias between them),
  // ten times more on one read ten times too large. -1 for none.
  double spacing = -1.0;
  bool sizes_ok = true;  // every tool between the bounds
  bool passes = false;
  // Failed on the file's start: the figures are of the start alone.
  bool sampled = false;
};

// What decided a judged reading, strongest first.
enum ReadingEvidence {
  EVIDENCE_NONE,      // nothing judged: declared, or nothing to judge by
  EVIDENCE_JOB,       // the reading that lays it on the job's board
  EVIDENCE_SPACING,   // the one reading whose holes lie as a board's do
  EVIDENCE_DEFAULT,   // the writer's own default, which gives a board
  EVIDENCE_SMALLEST,  // the smallest board among the readings that pass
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
  ReadingEvidence evidence = EVIDENCE_NONE;
  // Another reading as plausible as the chosen one after all the
  // evidence: the doubt a warning names. -1 when there is none.
  int rival = -1;
  // The runner-up, named by the report whether in doubt or not; -1: none.
  int runner_up = -1;
  // Chosen to fit the board of the job's other files (--add), not alone.
  bool fitted = false;
  // Nothing was left to judge: the file declares how to read it.
  bool certain = false;
  // One hole alone, which every reading places alike: read by the
  // default rules unless the job's other files place it.
  bool lone_hole = false;
  // The candidate the file alone would take; for a lone hole, the default
  // reading's.
  int preferred = -1;
};

// Judges `text` (surveyed as `facts`). Among the readings that give a
// board (no two holes overlapping, tools a drill has, a board's extent):
// on a file of many holes, the one whose holes lie as close as a board's
// do (a reading ten times too large spaces them ten times too far); else
// the writer's default (for LZ files only the integer digits matter, for
// TZ files only the decimals); else the smallest board. A rival is named
// only where two readings remain plausible. O(n log n) in the holes.
JudgedReading JudgeReading(std::string_view text, const DrillFileFacts& facts);

// Makes `candidate` the reading of `judged`: its facts become the ones to
// read with.
void TakeReading(int candidate, JudgedReading* judged);

// The facts of `text` (surveyed as `facts`) with what the judge found
// filled in: the one reading the plain reading's scale advice, the report
// and --units all go by.
DrillFileFacts JudgedFacts(std::string_view text, const DrillFileFacts& facts);

// Where the holes of `text` (read with `facts`) lie, in millimetres.
HoleExtent BoardExtentMm(std::string_view text, const DrillFileFacts& facts);

// True when the reading needs no other file to stand: declared, or
// judged by its holes' spacing without doubt.
bool SettledAlone(const JudgedReading& judged);

// A file of a job whose reading is not settled takes the reading whose
// holes overlap `board` (the settled files'), or else lie nearest it.
// Returns the candidate, or -1 when there is none to take; *overlaps says
// whether it lies on the board without doubt.
int FitToBoard(const JudgedReading& judged, const HoleExtent& board,
               bool* overlaps = nullptr);

#endif  // QUENLITH_DRILL_READING_JUDGE_H_
