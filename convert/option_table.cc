#include "convert/option_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/decimal.h"
#include "base/format_fixed.h"
#include "base/text.h"
#include "gcode/dialect.h"

namespace {

// A rate below half a thousandth would be written F0.000: no feed at all.
bool FormatsAsZero(double rate) {
  std::string text;
  AppendFixed3(rate, &text);
  return text == "0.000";
}

// The whole value must be the number: "--feed=100mm" is a mistake.
bool ReadWholeDecimal(const std::string& text, double* value) {
  return !text.empty() && !IsCSpace(text[0]) &&
         ReadDecimal(text, value) == text.size() && std::isfinite(*value);
}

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
  const size_t comma = text.find(',');
  return comma != std::string::npos &&
         ReadLength(text.substr(0, comma), &point->x) &&
         ReadLength(text.substr(comma + 1), &point->y);
}

template <typename T>
bool Store(bool ok, T value, std::optional<T>* field) {
  if (ok) {
    *field = value;
  }
  return ok;
}

bool ApplyLength(const std::string& text, std::optional<double>* field) {
  double value = 0;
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
  if (text.empty() || text == "yes" || text == "true" || text == "1") {
    *on = true;
  } else if (text == "no" || text == "false" || text == "0") {
    *on = false;
  } else {
    return false;
  }
  return true;
}

bool ApplyMachine(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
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

bool ApplyDwell(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  return ApplyPositive(value, &options->setup.dwell);
}

bool ApplyPeck(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  return ApplyPositive(value, &options->setup.peck);
}

bool ApplyRetract(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  return ApplyLength(value, &options->setup.retract);
}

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

bool ApplyChangeZ(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  return ApplyLength(value, &options->setup.change_z);
}

bool ApplyChangeXY(const std::string& value, ConvertSettings*,
                   RunOptions* options) {
  return ApplyPoint(value, &options->setup.change_xy);
}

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
  options->setup.tool_table = value;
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

bool ApplyOffset(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  return ReadPoint(value, &options->transform.offset);
}

// "0.8,1.0,3.175": bit diameters, each greater than 0.
bool ApplyBits(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  BitSettings bits;
  size_t from = 0;
  while (from <= value.size()) {
    const size_t comma = std::min(value.find(',', from), value.size());
    double diameter = 0;
    if (!ReadPositive(value.substr(from, comma - from), &diameter)) {
      return false;
    }
    bits.bits.push_back(diameter);
    from = comma + 1;
  }
  options->bits = bits;
  return true;
}

bool ApplyBitTolerance(const std::string& value, ConvertSettings*,
                       RunOptions* options) {
  double tolerance = 0;
  const bool ok = ReadNonNegative(value, &tolerance);
  return Store(ok, tolerance, &options->bit_tolerance);
}

bool ApplyMillLarger(const std::string& value, ConvertSettings*,
                     RunOptions* options) {
  return ReadSwitch(value, &options->mill_larger);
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
  options->slots_given = true;
  return true;
}

bool ApplyWorkArea(const std::string& value, ConvertSettings*,
                   RunOptions* options) {
  CDrillPoint area;
  const bool ok = ReadPoint(value, &area) && area.x > 0 && area.y > 0;
  return Store(ok, area, &options->work_area);
}

// "X,Y,Z", three positive numbers.
bool ApplyTriple(const std::string& text,
                 std::optional<std::array<double, 3>>* field) {
  std::array<double, 3> values = {0, 0, 0};
  size_t from = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const size_t comma = text.find(',', from);
    if ((axis < 2) == (comma == std::string::npos)) {
      return false;
    }
    const std::string part = text.substr(
        from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!ReadPositive(part, &values[static_cast<size_t>(axis)])) {
      return false;
    }
    from = comma + 1;
  }
  *field = values;
  return true;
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
  if (!ReadWholeDecimal(value, &rate) || !(rate > 0) || FormatsAsZero(rate) ||
      !WithinLimits(rate)) {
    return false;
  }
  options->machine.feed = rate;
  return true;
}

bool ApplySpindle(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  bool digits_only = !value.empty() && value.size() <= 6;
  for (char c : value) {
    digits_only = digits_only && c >= '0' && c <= '9';
  }
  long rpm = 0;
  if (digits_only) {
    std::from_chars(value.data(), value.data() + value.size(), rpm);
  }
  if (!digits_only || rpm < 1 || rpm > kMaxSpindleRpm) {
    return false;
  }
  options->machine.spindle = rpm;
  return true;
}

// "--refine" searches with the default effort, "--refine=8" with 8 (a
// machine file's "refine = yes" and "= no" as for any switch).
bool ApplyRefine(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  bool digits_only = !value.empty() && value.size() <= 4;
  for (char c : value) {
    digits_only = digits_only && c >= '0' && c <= '9';
  }
  if (!digits_only || value == "0") {
    return ReadSwitch(value, &options->refine);
  }
  unsigned effort = 0;
  std::from_chars(value.data(), value.data() + value.size(), effort);
  if (effort > kMaxRefineEffort) {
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

// "--report" or "--report=text" prints the report, "--report=json" the
// JSON document.
bool ApplyReport(const std::string& value, ConvertSettings*,
                 RunOptions* options) {
  if (value == "json" || value == "text") {
    options->report = true;
    options->report_json = value == "json";
    return true;
  }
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

bool ApplyHelp(const std::string&, ConvertSettings*, RunOptions* options) {
  options->long_help_requested = true;
  return true;
}

bool ApplyVersion(const std::string&, ConvertSettings*, RunOptions* options) {
  options->version_requested = true;
  return true;
}

}  // namespace

const LongOption kLongOptions[] = {
    {"feed", VALUE_REQUIRED, "<rate>",
     "feed rate of the plunges: F<rate> after the start line", ApplyFeed},
    {"spindle", VALUE_REQUIRED, "<rpm>",
     "M03 S<rpm> after the start line, M05 before M30", ApplySpindle},
    {"refine", VALUE_OPTIONAL, "<effort>",
     "shorten each tool's route further after the greedy order; a larger "
     "effort (default 5, at most 1000) searches longer",
     ApplyRefine},
    {"units", VALUE_REQUIRED, "mm|inch",
     "read the file as Excellon declares it and write this unit (-u is not "
     "used)",
     ApplyUnits},
    {"report", VALUE_OPTIONAL, "text|json",
     "after the conversion, print the travel per tool before and after "
     "ordering, the job time, the extent and the file's scale; json: one "
     "JSON document on standard output, the banner on standard error",
     ApplyReport},
    {"preview", VALUE_REQUIRED, "<file.svg>",
     "also write a drawing of the holes and the route", ApplyPreview},
    {"add", VALUE_REQUIRED, "<file>",
     "another drill file of the same board (with --units): one job, holes "
     "of one diameter one tool",
     ApplyAdd, false, 0, true},
    {"mirror", VALUE_REQUIRED, "x|y",
     "drill from the back: every X (or Y) becomes 2A - X", ApplyMirror},
    {"mirror-axis", VALUE_REQUIRED, "<a>",
     "the A of --mirror (default the middle of the holes)", ApplyMirrorAxis},
    {"origin", VALUE_REQUIRED, "file|lower-left|center",
     "put 0,0 at the holes' lower left corner or middle (after --mirror)",
     ApplyOrigin},
    {"offset", VALUE_REQUIRED, "<x,y>", "then shift every hole by X,Y",
     ApplyOffset},
    {"bits", VALUE_REQUIRED, "<d1,d2,...>",
     "the bit diameters you own: each tool is drilled with the nearest "
     "(with --units)",
     ApplyBits},
    {"bit-tolerance", VALUE_REQUIRED, "<d>",
     "how far a bit may be from a hole's size (default 0.1 mm)",
     ApplyBitTolerance},
    {"mill-larger", VALUE_NONE, "",
     "mill a hole larger than the largest bit as a helix with that bit",
     ApplyMillLarger},
    {"slots", VALUE_REQUIRED, "drill|mill|skip",
     "slots (G85, straight route sections, with --units): a row of holes, "
     "one milled cut, or none",
     ApplySlots},
    {"work-area", VALUE_REQUIRED, "<x,y>",
     "the travel from the machine's zero: a hole or move outside 0..X, 0..Y "
     "stops the run before anything is written",
     ApplyWorkArea},
    {"z-max", VALUE_REQUIRED, "<z>",
     "the highest Z the machine reaches: a move above it stops the run",
     ApplyZMax},
    {"rapid", VALUE_REQUIRED, "<x,y,z>",
     "each axis's highest rate in mm/min, for the job time (default GRBL's "
     "500,500,500)",
     ApplyRapid},
    {"accel", VALUE_REQUIRED, "<x,y,z>",
     "each axis's acceleration in mm/s^2, for the job time (default GRBL's "
     "10,10,10)",
     ApplyAccel},
    {"junction-deviation", VALUE_REQUIRED, "<mm>",
     "GRBL's junction deviation in mm, for the job time (default 0.01)",
     ApplyJunctionDeviation},
    {"grbl-settings", VALUE_REQUIRED, "<file>",
     "a pasted $$ dump: its $110..$112, $120..$122 and $11 lines set the "
     "rates, accelerations and junction deviation for the job time",
     ApplyGrblSettings},
    {"machine", VALUE_REQUIRED, DialectNames(),
     "the controller the program is for: generic (the default) is the flat "
     "list of moves; linuxcnc and grbl write a program that controller runs "
     "as it stands",
     ApplyMachine},
    {"config", VALUE_REQUIRED, "<file>",
     "read long options from a machine file, one 'name = value' per line, "
     "'#' comments; the command line wins",
     ApplyConfig},
    {"safe-z", VALUE_REQUIRED, "<height>", "the same as -Z", ApplySafeZ, false,
     'Z'},
    {"depth", VALUE_REQUIRED, "<z>", "the same as -z", ApplyDepth, false, 'z'},
    {"tool-changes", VALUE_NONE, "", "the same as -t", ApplyToolChanges, false,
     't'},
    {"cycle", VALUE_REQUIRED, "plain|dwell|peck",
     "drilling cycle: canned cycles on LinuxCNC, their moves on GRBL",
     ApplyCycle, true},
    {"dwell", VALUE_REQUIRED, "<seconds>",
     "dwell at the bottom of each hole (--cycle=dwell)", ApplyDwell, true},
    {"peck", VALUE_REQUIRED, "<depth>", "depth of one peck (--cycle=peck)",
     ApplyPeck, true},
    {"retract", VALUE_REQUIRED, "<z>",
     "the R plane: the height between holes of one tool", ApplyRetract, true},
    {"spinup", VALUE_REQUIRED, "<seconds>", "dwell after every spindle start",
     ApplySpinup, true},
    {"tool-change", VALUE_REQUIRED, "pause|m6|split",
     "GRBL bit changes: a pause, M6 for senders that catch it, or one "
     "program per tool",
     ApplyToolChange, true},
    {"change-z", VALUE_REQUIRED, "<z>",
     "height of a bit change (default 25 mm, never below the safe height)",
     ApplyChangeZ, true},
    {"change-xy", VALUE_REQUIRED, "<x,y>", "where a bit is changed",
     ApplyChangeXY, true},
    {"touch-off", VALUE_REQUIRED, "<thickness>",
     "after each change, probe the plate of this thickness and set Z",
     ApplyTouchOff, true},
    {"probe-xy", VALUE_REQUIRED, "<x,y>",
     "where the plate lies (default the change position)", ApplyProbeXY, true},
    {"probe-feed", VALUE_REQUIRED, "<rate>",
     "feed of the probe move (default 50 mm/min)", ApplyProbeFeed, true},
    {"probe-depth", VALUE_REQUIRED, "<depth>",
     "how far below the change height the probe may go (default 30 mm)",
     ApplyProbeDepth, true},
    {"end-z", VALUE_REQUIRED, "<z>", "height the program ends at", ApplyEndZ,
     true},
    {"end-xy", VALUE_REQUIRED, "<x,y>", "where the program ends", ApplyEndXY,
     true},
    {"tool-length-offsets", VALUE_NONE, "",
     "G43 H<n> after each tool change (LinuxCNC)", ApplyToolLengthOffsets,
     true},
    {"keep-tool-numbers", VALUE_NONE, "",
     "keep the file's tool numbers instead of 1, 2, 3 in order of use",
     ApplyKeepToolNumbers, true},
    {"tool-table", VALUE_REQUIRED, "<file>",
     "also write the LinuxCNC tool table the program needs", ApplyToolTable,
     true},
    {"help", VALUE_NONE, "", "this help", ApplyHelp},
    {"version", VALUE_NONE, "", "print the version and exit", ApplyVersion},
};
const size_t kLongOptionCount = sizeof kLongOptions / sizeof kLongOptions[0];

const LongOption* FindLongOption(std::string_view name) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    if (name == kLongOptions[i].name) {
      return &kLongOptions[i];
    }
  }
  return nullptr;
}

const LongOption* NearestLongOption(std::string_view name) {
  const LongOption* nearest = nullptr;
  size_t nearest_distance = 0;
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const std::string_view candidate = kLongOptions[i].name;
    // A start of a name is nearer than any misspelling.
    const size_t distance =
        !name.empty() && candidate.substr(0, name.size()) == name
            ? 0
            : EditDistance(name, candidate);
    // Up to two edits, and fewer than half the letters typed.
    if (distance > 2 || 2 * distance >= name.size()) {
      continue;
    }
    if (nearest == nullptr || distance < nearest_distance) {
      nearest = &kLongOptions[i];
      nearest_distance = distance;
    }
  }
  return nearest;
}

std::string OptionSpelling(const LongOption& option) {
  std::string text = std::string("--") + option.name;
  if (option.value == VALUE_REQUIRED) {
    text += std::string("=") + option.value_help;
  } else if (option.value == VALUE_OPTIONAL) {
    text += std::string("[=") + option.value_help + "]";
  }
  return text;
}
