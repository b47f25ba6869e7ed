// The value setters of the option rows: each checks its option's value
// and stores it in the settings or the run's options.
#include "convert/option_setters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "board/limits.h"

namespace {

// A rate below half a thousandth would be written F0.000: no feed at all.
bool FormatsAsZero(double rate) {
  std::string text;
  AppendFixed3(rate, &text);
  // Comparing the formatted text applies the same rounding as the output does: 0.0004 becomes
  // "0.000" and is caught, 0.001 is not.
  return text == "0.000";
}

// The whole value must be the number: "--feed=100mm" is a mistake.
bool ReadWholeDecimal(const std::string& text, double* value) {
  // The order of the tests matters: text[0] is looked at only when the text is not empty, and
  // *value only once the reader has used up the whole text. For "100mm" it stops after 3 of 5
  // characters, so the value is refused. Leading space is refused up front.
  return !text.empty() && !IsCSpace(text[0]) &&
         ReadDecimal(text, value) == text.size() && std::isfinite(*value);
}

// The base of the other number readers here: a whole, finite decimal within the program's limits,
// of either sign. The range is tested after the number has been read into *value, so callers must
// not use *value when this returns false.
bool ReadLength(const std::string& text, double* value) {
  return ReadWholeDecimal(text, value) && WithinLimits(*value);
}

bool ReadPositive(const std::string& text, double* value) {
  return ReadLength(text, value) && *value > 0;
}

bool ReadNonNegative(const std::string& text, double* value) {
  return ReadLength(text, value) && *value >= 0;
}

// "X,Y", two lengths.
bool ReadPoint(const std::string& text, CDrillPoint* point) {
  // Splits at the first comma; anything after it, further commas included, must be one whole
  // number. x is written before y is read, so a refused pair can leave the point half filled.
  // ApplyPoint reads into a local point for that reason.
  const size_t comma = text.find(',');
  return comma != std::string::npos &&
         ReadLength(text.substr(0, comma), &point->x) &&
         ReadLength(text.substr(comma + 1), &point->y);
}

template <typename T>
bool Store(bool ok, T value, std::optional<T>* field) {
  // Assigns only when the check passed, so a refused value leaves the optional as it was: empty,
  // or holding an earlier setting. Returning `ok` lets a setter end with this call.
  if (ok) {
    *field = value;
  }
  return ok;
}

bool ApplyLength(const std::string& text, std::optional<double>* field) {
  double value = 0;
  // The read is a statement of its own on purpose. Inside the call to Store the order of the
  // arguments is not fixed, and `value` could be copied while it is still 0.
  const bool ok = ReadLength(text, &value);
  return Store(ok, value, field);
}

bool ApplyPositive(const std::string& text, std::optional<double>* field) {
  double value = 0;
  const bool ok = ReadPositive(text, &value);
  return Store(ok, value, field);
}

bool ApplyPoint(const std::string& text, std::optional<CDrillPoint>* field) {
  CDrillPoint point;
  const bool ok = ReadPoint(text, &point);
  return Store(ok, point, field);
}

// "yes"/"no" in a machine file; nothing on the command line.
bool ReadSwitch(const std::string& text, bool* on) {
  // An empty text counts as on because a bare switch carries no value. The words are matched
  // exactly, so "Yes" is refused, and *on keeps its value on a refusal.
  if (text.empty() || text == "yes" || text == "true" || text == "1") {
    *on = true;
  } else if (text == "no" || text == "false" || text == "0") {
    *on = false;
  } else {
    return false;
  }
  return true;
}

// "X,Y,Z", three positive numbers.
bool ApplyTriple(const std::string& text,
                 std::optional<std::array<double, 3>>* field) {
  std::array<double, 3> values = {0, 0, 0};
  size_t from = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const size_t comma = text.find(',', from);
    // The first two numbers must be followed by a comma and the third must not, so both "500,500"
    // and "500,500,100,1" are refused. For "500,500,100" the parts start at 0, 4 and 8.
    if ((axis < 2) == (comma == std::string::npos)) {
      return false;
    }
    const std::string part = text.substr(
        from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!ReadPositive(part, &values[static_cast<size_t>(axis)])) {
      return false;
    }
    // After the third number there is no comma and this sum wraps round to 0, which does no harm
    // because the loop ends there.
    from = comma + 1;
  }
  *field = values;
  return true;
}

}  // namespace

bool ApplyMachine(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  // Only the pointer is kept, so the dialect it points to must outlive the options. An unknown
  // name gives null and leaves the earlier choice in place.
  const Dialect* dialect = FindDialect(value);
  if (dialect == nullptr) {
    return false;
  }
  options->setup.dialect = dialect;
  return true;
}

bool ApplySafeZ(const std::string& value, ConvertSettings* settings,
                RunOptions*) {
  return ReadLength(value, &settings->higher_val);
}

// Any sign within the limits is accepted. A depth at or above the surface is a matter for the
// messages, not for this setter.
bool ApplyDepth(const std::string& value, ConvertSettings* settings,
                RunOptions*) {
  return ReadLength(value, &settings->lower_val);
}

bool ApplyToolChanges(const std::string& value, ConvertSettings*,
                      RunOptions* options) {
  return ReadSwitch(value, &options->use_tools);
}

bool ApplyCycle(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  if (value == "plain") {
    options->setup.cycle = CYCLE_PLAIN;
  } else if (value == "dwell") {
    options->setup.cycle = CYCLE_DWELL;
  } else if (value == "peck") {
    options->setup.cycle = CYCLE_PECK;
  } else {
    return false;
  }
  return true;
}

// Zero is refused, so a stored dwell is a real pause; a run without one leaves the field empty.
bool ApplyDwell(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  return ApplyPositive(value, &options->setup.dwell);
}

bool ApplyPeck(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  return ApplyPositive(value, &options->setup.peck);
}

// A height may be zero or negative here. How it stands to the depth is not compared, because the
// options can come in any order and the depth may not be set yet.
bool ApplyRetract(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  return ApplyLength(value, &options->setup.retract);
}

// Unlike the dwell, a spin-up of 0 is accepted.
bool ApplySpinup(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  return ReadNonNegative(value, &options->setup.spinup);
}

bool ApplyToolChange(const std::string& value, ConvertSettings*,
                     RunOptions* options) {
  if (value == "pause") {
    options->setup.change = CHANGE_PAUSE;
  } else if (value == "m6") {
    options->setup.change = CHANGE_M6;
  } else if (value == "split") {
    options->setup.change = CHANGE_SPLIT;
  } else {
    return false;
  }
  return true;
}

// Takes "diameter" or "diameter,count". "3.2" gives two holes of 3.2 and "3.2,4" gives four.
// Nothing is stored until both parts have passed, so a bad count does not leave a new diameter
// behind.
bool ApplyAlignmentHoles(const std::string& value, ConvertSettings*,
                         RunOptions* options) {
  const size_t comma = value.find(',');
  double diameter = 0;
  // Without a comma, `comma` is npos and substr returns the whole value, so one call serves both
  // forms.
  if (!ReadPositive(value.substr(0, comma), &diameter)) {
    return false;
  }
  int count = 2;
  if (comma != std::string::npos) {
    const std::string rest = value.substr(comma + 1);
    // The count is compared as text: "2" and "4" are the only ones taken, and "04" or "2.0" is
    // refused.
    if (rest != "2" && rest != "4") {
      return false;
    }
    count = rest == "4" ? 4 : 2;
  }
  options->alignment.diameter = diameter;
  options->alignment.count = count;
  return true;
}

bool ApplyAlignmentAxis(const std::string& value, ConvertSettings*,
                        RunOptions* options) {
  if (value == "x" || value == "y") {
    options->transform.alignment_axis = value == "x" ? MIRROR_X : MIRROR_Y;
    return true;
  }
  return false;
}

bool ApplyAlignmentMargin(const std::string& value, ConvertSettings*,
                          RunOptions* options) {
  double margin = 0;
  if (!ReadPositive(value, &margin)) {
    return false;
  }
  options->alignment_margin = margin;
  return true;
}

bool ApplySpindleWait(const std::string& value, ConvertSettings*,
                      RunOptions* options) {
  double seconds = 0;
  if (!ReadLength(value, &seconds) || seconds < 0) {
    return false;
  }
  options->spindle_wait = seconds;
  return true;
}

// Only an empty name is refused here. Whether the file exists or can be read is not tried, so a
// wrong name passes this setter.
bool ApplyBitFile(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  if (value.empty()) {
    return false;
  }
  options->bit_file = value;
  return true;
}

bool ApplyMillStep(const std::string& value, ConvertSettings*,
                   RunOptions* options) {
  return ApplyPositive(value, &options->setup.mill_step);
}

bool ApplyChangeZ(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  return ApplyLength(value, &options->setup.change_z);
}

bool ApplyChangeXY(const std::string& value, ConvertSettings*,
                   RunOptions* options) {
  return ApplyPoint(value, &options->setup.change_xy);
}

// A thickness of 0 is valid and is stored, which differs from leaving the optional empty: the
// field then says that touch-off was asked for.
bool ApplyTouchOff(const std::string& value, ConvertSettings*,
                   RunOptions* options) {
  double thickness = 0;
  const bool ok = ReadNonNegative(value, &thickness);
  return Store(ok, thickness, &options->setup.touch_off);
}

bool ApplyProbeXY(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  return ApplyPoint(value, &options->setup.probe_xy);
}

bool ApplyProbeFeed(const std::string& value, ConvertSettings*,
                    RunOptions* options) {
  return ApplyPositive(value, &options->setup.probe_feed);
}

// The depth is given as a positive distance; a negative number is refused, unlike the Z heights of
// the other options.
bool ApplyProbeDepth(const std::string& value, ConvertSettings*,
                     RunOptions* options) {
  return ApplyPositive(value, &options->setup.probe_depth);
}

bool ApplyEndZ(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  return ApplyLength(value, &options->setup.end_z);
}

bool ApplyEndXY(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  return ApplyPoint(value, &options->setup.end_xy);
}

bool ApplyToolLengthOffsets(const std::string& value, ConvertSettings*,
                            RunOptions* options) {
  return ReadSwitch(value, &options->setup.tool_length_offsets);
}

bool ApplyKeepToolNumbers(const std::string& value, ConvertSettings*,
                          RunOptions* options) {
  return ReadSwitch(value, &options->setup.keep_tool_numbers);
}

bool ApplyToolTable(const std::string& value, ConvertSettings*,
                    RunOptions* options) {
  if (value.empty()) {
    return false;
  }
  options->tool_table = value;
  return true;
}

bool ApplyConfig(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  if (value.empty()) {
    return false;
  }
  options->config = value;
  return true;
}

bool ApplyInput(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  if (value.empty()) {
    return false;
  }
  options->input_file_name = value;
  return true;
}

// Each use appends to the list, where the other file options replace their value. A file named
// twice is stored twice; this setter does not compare names.
bool ApplyAdd(const std::string& value, ConvertSettings*, RunOptions* options) {
  if (value.empty()) {
    return false;
  }
  options->add_files.push_back(value);
  return true;
}

bool ApplyMirror(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  if (value == "x") {
    options->transform.mirror = MIRROR_X;
  } else if (value == "y") {
    options->transform.mirror = MIRROR_Y;
  } else {
    return false;
  }
  return true;
}

bool ApplyMirrorAxis(const std::string& value, ConvertSettings*,
                     RunOptions* options) {
  return ApplyLength(value, &options->transform.mirror_axis);
}

bool ApplyOrigin(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  if (value == "file") {
    options->transform.origin = ORIGIN_FILE;
  } else if (value == "lower-left") {
    options->transform.origin = ORIGIN_LOWER_LEFT;
  } else if (value == "center") {
    options->transform.origin = ORIGIN_CENTER;
  } else {
    return false;
  }
  return true;
}

// Either part may be negative, so the board can be shifted in any direction.
bool ApplyOffset(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  return ReadPoint(value, &options->transform.offset);
}

bool ApplyBits(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  BitSettings bits;
  size_t from = 0;
  // The bound is <= so that an empty last part is still read and refused: "0.8," has length 4 and
  // the second pass starts at 4. For "0.8,1.0" the second part ends at 7, `from` becomes 8 and the
  // loop stops. An empty value fails on the first pass.
  while (from <= value.size()) {
    const size_t comma = std::min(value.find(',', from), value.size());
    double diameter = 0;
    if (!ReadPositive(value.substr(from, comma - from), &diameter)) {
      return false;
    }
    bits.bits.push_back(diameter);
    from = comma + 1;
  }
  // The list is built aside and assigned as a whole: a bad entry leaves the earlier bits alone,
  // and a second --bits replaces the first one.
  options->bits = bits;
  return true;
}

bool ApplyBitTolerance(const std::string& value, ConvertSettings*,
                       RunOptions* options) {
  double tolerance = 0;
  // Zero is allowed and stored as a tolerance of its own, distinct from an empty field.
  const bool ok = ReadNonNegative(value, &tolerance);
  return Store(ok, tolerance, &options->bit_tolerance);
}

bool ApplyMillLarger(const std::string& value, ConvertSettings*,
                     RunOptions* options) {
  return ReadSwitch(value, &options->mill_larger);
}

bool ApplyCleanSplit(const std::string& value, ConvertSettings*,
                     RunOptions* options) {
  return ReadSwitch(value, &options->clean_split);
}

bool ApplySlots(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  if (value == "drill") {
    options->slots = SLOTS_DRILL;
  } else if (value == "mill") {
    options->slots = SLOTS_MILL;
  } else if (value == "skip") {
    options->slots = SLOTS_SKIP;
  } else {
    return false;
  }
  // Set only after a known word, and also for "drill", so that later code can tell a choice the
  // user made from a value nobody touched.
  options->slots_given = true;
  return true;
}

bool ApplyWorkArea(const std::string& value, ConvertSettings*,
                   RunOptions* options) {
  CDrillPoint area;
  // The far corner must lie above zero on both axes, as an area without width or height could hold
  // no board. The sizes are looked at only after both numbers were read.
  const bool ok = ReadPoint(value, &area) && area.x > 0 && area.y > 0;
  return Store(ok, area, &options->work_area);
}

bool ApplyRapid(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  return ApplyTriple(value, &options->rapid);
}

bool ApplyAccel(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  return ApplyTriple(value, &options->accel);
}

bool ApplyJunctionDeviation(const std::string& value, ConvertSettings*,
                            RunOptions* options) {
  return ApplyPositive(value, &options->junction_deviation);
}

bool ApplyGrblSettings(const std::string& value, ConvertSettings*,
                       RunOptions* options) {
  if (value.empty()) {
    return false;
  }
  options->grbl_settings = value;
  return true;
}

bool ApplyZMax(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  return ApplyLength(value, &options->z_max);
}

bool ApplyFeed(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  double rate = 0.0;
  // ReadWholeDecimal runs first and fills `rate` for the tests after it. Being above zero is not
  // enough: 0.0004 passes that test but would be written as a feed of 0.000, so it is refused too.
  if (!ReadWholeDecimal(value, &rate) || !(rate > 0) || FormatsAsZero(rate) ||
      !WithinLimits(rate)) {
    return false;
  }
  options->setup.feed = rate;
  return true;
}

bool ApplySpindle(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  if (value == "manual") {
    options->setup.spindle_by_hand = true;
    return true;
  }
  // At most six digits keep the number within a long, so the conversion cannot overflow. Leading
  // zeros count towards the six: "012000" is read as 12000, "0012000" is refused.
  bool digits_only = !value.empty() && value.size() <= 6;
  // Every character is checked because from_chars stops quietly at the first one it cannot use:
  // "120x" would otherwise be taken as 120. A minus sign is refused here as well.
  for (char c : value) {
    digits_only = digits_only && c >= '0' && c <= '9';
  }
  long rpm = 0;
  if (digits_only) {
    std::from_chars(value.data(), value.data() + value.size(), rpm);
  }
  // `rpm` is still 0 when the text was not all digits. A speed of 0 is refused too; the word for
  // starting the spindle by hand is "manual".
  if (!digits_only || rpm < 1 || rpm > kMaxSpindleRpm) {
    return false;
  }
  options->setup.spindle = rpm;
  return true;
}

// Takes a switch or an effort. One to four digits are an effort, which also turns the refine on;
// other text goes to ReadSwitch, so a bare --refine and "yes" set the switch and leave the effort
// as it was.
bool ApplyRefine(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  bool digits_only = !value.empty() && value.size() <= 4;
  for (char c : value) {
    digits_only = digits_only && c >= '0' && c <= '9';
  }
  if (!digits_only) {
    // Since digits never get this far, "1" means effort 1 and not "on". Five or more digits do
    // arrive here and are refused as no known word.
    return ReadSwitch(value, &options->refine);
  }
  // "0" is no effort, not a switch: "no" turns the refine off.
  unsigned effort = 0;
  std::from_chars(value.data(), value.data() + value.size(), effort);
  if (effort < 1 || effort > kMaxRefineEffort) {
    return false;
  }
  options->refine = true;
  options->refine_effort = effort;
  return true;
}

bool ApplyUnits(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  if (value == "mm") {
    options->output_unit = UNIT_MM;
  } else if (value == "inch") {
    options->output_unit = UNIT_INCH;
  } else {
    return false;
  }
  return true;
}

// "json" and "text" both turn the report on and choose its form. Any other value is a switch, so a
// bare --report gives the text form.
bool ApplyReport(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  if (value == "json" || value == "text") {
    options->report = true;
    options->report_json = value == "json";
    return true;
  }
  // Cleared before the switch is read, so that a later --report or --report=no undoes the form an
  // earlier --report=json chose.
  options->report_json = false;
  return ReadSwitch(value, &options->report);
}

bool ApplyPreview(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  if (value.empty()) {
    return false;
  }
  options->preview = value;
  return true;
}

// --help and --version convert nothing: the scan answers them by the
// rows given, before any value is stored.
bool ApplyHelp(const std::string&, ConvertSettings*, RunOptions*) {
  return true;
}

bool ApplyVersion(const std::string&, ConvertSettings*, RunOptions*) {
  return true;
}

bool ApplyScale(const std::string& value, ConvertSettings* settings,
                RunOptions*) {
  double unit = 0;
  // Read into a local first, so a refused scale leaves the unit in the settings unchanged.
  if (!ReadPositive(value, &unit)) {
    return false;
  }
  settings->unit = unit;
  return true;
}

bool ApplyDistance(const std::string& value, ConvertSettings* settings,
                   RunOptions*) {
  const std::pair<const char*, DistanceMode> kModes[] = {
      {"2d", DIST_2D}, {"1d", DIST_1D}, {"none", DIST_NONE}};
  for (const auto& [word, mode] : kModes) {
    // `value` is a std::string, so this compares the letters of the word and not its address. The
    // match is exact: "2D" is refused.
    if (value == word) {
      settings->distance_mode = mode;
      return true;
    }
  }
  return false;
}

// A velocity of zero is refused, here and for Y.
bool ApplyXVelocity(const std::string& value, ConvertSettings* settings,
                    RunOptions*) {
  return ReadPositive(value, &settings->vel_x);
}

bool ApplyYVelocity(const std::string& value, ConvertSettings* settings,
                    RunOptions*) {
  return ReadPositive(value, &settings->vel_y);
}
