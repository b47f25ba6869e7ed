// What a drill file declares about itself and how its numbers look, read
// in one pass before the holes are: the units, the zero mode and digit
// counts (and where they were declared), whether coordinates carry decimal
// points, and the first line of each construct a plain reading cannot
// follow.
#ifndef QUENLITH_DRILL_DRILL_SURVEY_H_
#define QUENLITH_DRILL_DRILL_SURVEY_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "drill/excellon_format.h"

// No drill is larger: a tool size beyond it is a wrong number.
constexpr double kMaxToolDiameterMm = 100.0;

struct DrillFileFacts {
  std::optional<LengthUnit> declared_unit;   // the first units line or M71/M72
  std::optional<LengthUnit> hole_size_unit;  // named by tool-size comments
  ZeroMode declared_zeros = ZEROS_UNDECLARED;  // the first LZ or TZ
  NumberFormat declared_format;                // the last valid declaration
  FormatSource format_source = FORMAT_UNDECLARED;
  bool allegro_banner = false;  // ";LEADER:" and ";HEADER:" lines

  // X and Y numbers, with and without a written point.
  size_t pointed_numbers = 0;
  size_t plain_numbers = 0;
  size_t sized_numbers = 0;     // plain numbers other than zero
  size_t min_plain_digits = 0;  // over the sized numbers
  size_t max_plain_digits = 0;
  bool plain_with_leading_zero = false;  // some plain number starts with 0
  unsigned first_short_line = 0;         // first plain number shorter than the
                                         // longest one

  // First line (1-based) of each construct; 0 when the file has none.
  unsigned first_repeat_line = 0;       // R<n>X..Y..
  unsigned first_slot_line = 0;         // G85
  unsigned first_route_line = 0;        // G00 to G03, M15
  unsigned first_offset_line = 0;       // G93
  unsigned first_incremental_line = 0;  // G91, ICI,ON

  // Tool diameters as written (file units), at each tool's first
  // definition, by tool number.
  std::map<int32_t, double> tool_sizes;

  // The first tool whose C word no drill could have: no size (C0, Cnan)
  // or one over kMaxToolDiameterMm in the unit declared so far (in
  // millimetres where none is). Line 0 when every size is one.
  unsigned unusable_size_line = 0;
  int32_t unusable_size_tool = 0;
  std::string unusable_size;  // the C word as written

  bool has_points() const { return pointed_numbers > 0; }
  // The diameter the file gives `tool`, or 0.
  double DiameterOf(int32_t tool) const;
};

// Plain numbers whose trailing zeros are dropped, so that their length
// says where the point stands: LZ declared or shown by their shapes, and
// lengths that differ. No -u reads such a file right.
bool DropsTrailingZeros(const DrillFileFacts& facts);

// Surveys `text`, the whole file, split into lines as the plain reading
// splits them.
DrillFileFacts SurveyDrillFile(std::string_view text);

// The unit the file's coordinates are in where it declares none: a tool
// size comment's, else inch when every tool diameter is under 0.2 (or the
// file gives none, as Excellon assumes), else millimetres. The one rule
// for the reader and the report.
LengthUnit AssumedUnit(const DrillFileFacts& facts);

// True when no tool diameter is 0.2 or more.
bool ToolSizesLookInch(const DrillFileFacts& facts);

// Which zeros plain numbers keep: what the file declares, else what their
// shapes show. Without a plain number that starts with '0', leading zeros
// are dropped (TZ); with one, numbers of differing lengths drop trailing
// zeros (LZ), and numbers all of one length keep both, read as LZ
// (Allegro's fixed fields as TZ, which its 5 decimals need).
ZeroMode EffectiveZeros(const DrillFileFacts& facts);

// The digit counts for plain numbers in `unit`: the declared ones, else
// the defaults (Allegro: 5 decimals in inch).
NumberFormat EffectiveFormat(const DrillFileFacts& facts, LengthUnit unit);

#endif  // QUENLITH_DRILL_DRILL_SURVEY_H_
