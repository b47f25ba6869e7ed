// What the format reading tells the user besides the holes: warnings for
// what it could not honour, and counts of what it did not drill.
#ifndef QUENLITH_DRILL_EXCELLON_NOTES_H_
#define QUENLITH_DRILL_EXCELLON_NOTES_H_

#include <cstddef>
#include <string>
#include <vector>

enum ExcellonWarningKind {
  WARN_UNKNOWN_CODE,      // `code` holds it as written (upper case)
  WARN_NO_UNITS,          // a coordinate before any units were declared
  WARN_BAD_NUMBER,        // a coordinate or repeat count that is no number
  WARN_SLOT_ENDS_ONLY,    // a G85 slot of a tool without a known diameter
  WARN_REPEAT_TOO_LARGE,  // an R code repeating more holes than allowed
  WARN_CONTOUR,           // a route section that turns or has arcs
};

struct ExcellonWarning {
  ExcellonWarningKind kind = WARN_UNKNOWN_CODE;
  unsigned line = 0;
  std::string code;
};

// Unknown codes are listed one by one up to this many; the rest are
// counted, so that a file of nonsense gives a few lines, not millions.
constexpr size_t kMaxListedCodes = 20;

struct ExcellonNotes {
  // One warning per kind (per code for unknown codes), at its first line.
  std::vector<ExcellonWarning> warnings;
  size_t more_unknown_codes = 0;   // distinct codes beyond kMaxListedCodes
  unsigned more_unknown_line = 0;  // the first line of one of those
  size_t route_moves_skipped = 0;  // moves of contours, not drilled
  size_t contours = 0;             // route sections that are no slot
  unsigned end_line = 0;  // line of the M30 or M00 that ended the program
  std::string end_code;
  size_t coordinate_lines_after_end = 0;
};

#endif  // QUENLITH_DRILL_EXCELLON_NOTES_H_
