// How an Excellon file writes its numbers: the unit, which zeros a
// coordinate without a decimal point keeps, and how many digits stand
// before and after the implied point. Pure functions; no reader state.
#ifndef QUENLITH_DRILL_EXCELLON_FORMAT_H_
#define QUENLITH_DRILL_EXCELLON_FORMAT_H_

#include <optional>
#include <string_view>

#include "board/length_unit.h"

enum ZeroMode {
  ZEROS_UNDECLARED,
  ZEROS_LEADING_KEPT,   // LZ: trailing zeros are dropped
  ZEROS_TRAILING_KEPT,  // TZ: leading zeros are dropped
};

// Digits before and after the implied decimal point; -1 when not known.
struct NumberFormat {
  int integers = -1;
  int decimals = -1;
  bool known() const { return integers >= 0 && decimals >= 0; }
};

// What Excellon assumes where a file declares nothing: inch 2.4, metric 3.3.
NumberFormat DefaultFormat(LengthUnit unit);

// What a units line declares: "METRIC", "INCH", "M71" or "M72", each
// optionally followed by ",LZ" or ",TZ" and a digit pattern such as
// ",000.000" (in any order). `text` is upper case, without comment.
struct UnitsDeclaration {
  std::optional<LengthUnit> unit;
  ZeroMode zeros = ZEROS_UNDECLARED;
  NumberFormat format;
};
std::optional<UnitsDeclaration> ReadUnitsLine(std::string_view text);

// Where a file declares its digit counts.
enum FormatSource {
  FORMAT_UNDECLARED,
  FORMAT_UNITS_LINE,      // METRIC,TZ,000.000
  FORMAT_FILE_FORMAT,     // ;FILE_FORMAT=m:n
  FORMAT_BRACED_COMMENT,  // ;FORMAT={m:n/ ...}
  FORMAT_BANNER_COMMENT,  // ; Format : m.n / ...
  FORMAT_JUDGED,          // none: judged from the board the numbers give
};

struct FormatDeclaration {
  NumberFormat format;
  FormatSource source = FORMAT_UNDECLARED;
};

// The digit counts CAD tools write in comments (the text after ';'):
// "FILE_FORMAT=m:n", "FORMAT={m:n/ ...}" and "Format : m.n / ...".
// Anything malformed declares nothing.
std::optional<FormatDeclaration> ReadFormatComment(std::string_view comment);

// The unit a tool-size comment names ("Holesize ... MILS", "... inch",
// "... MM", "... METRIC"), which is all some files say about their units.
std::optional<LengthUnit> ReadHoleSizeUnit(std::string_view comment);

// How one coordinate number is to be read.
struct CoordinateFormat {
  ZeroMode zeros = ZEROS_LEADING_KEPT;  // never ZEROS_UNDECLARED
  NumberFormat digits;                  // both counts known
};

// Reads the value of an X or Y word in file units. A number with a '.' is
// read as it stands; a plain digit run (with an optional sign) is scaled
// as `format` says: LZ puts the point after the first `integers` digits,
// TZ puts it `decimals` digits before the end. Returns false when `text`
// is not a number (the whole text must be used).
bool ReadCoordinate(std::string_view text, const CoordinateFormat& format,
                    double* value);

// True when `text` is a plain digit run with an optional sign; `digits`
// receives the run without the sign.
bool IsPlainDigits(std::string_view text, std::string_view* digits);

#endif  // QUENLITH_DRILL_EXCELLON_FORMAT_H_
