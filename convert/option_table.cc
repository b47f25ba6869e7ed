#include "convert/option_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "base/format_fixed.h"
#include "base/text.h"
#include "gcode/dialect.h"
#include "gcode/job_time.h"
#include "gcode/program_text.h"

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

bool ApplyAlignmentHoles(const std::string& value, ConvertSettings*,
                         RunOptions* options) {
  const size_t comma = value.find(',');
  double diameter = 0;
  if (!ReadPositive(value.substr(0, comma), &diameter)) {
    return false;
  }
  int count = 2;
  if (comma != std::string::npos) {
    const std::string rest = value.substr(comma + 1);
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
  options->setup.feed = rate;
  return true;
}

bool ApplySpindle(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  if (value == "manual") {
    options->setup.spindle_by_hand = true;
    return true;
  }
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
  options->setup.spindle = rpm;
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
  if (!digits_only) {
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

// A default or a limit as a user types it: 0.1, 25, 0.001.
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Triple(const std::array<double, 3>& values) {
  return Figure(values[0]) + "," + Figure(values[1]) + "," + Figure(values[2]);
}

bool ApplyScale(const std::string& value, ConvertSettings* settings,
                RunOptions*) {
  double unit = 0;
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
    if (value == word) {
      settings->distance_mode = mode;
      return true;
    }
  }
  return false;
}

bool ApplyXVelocity(const std::string& value, ConvertSettings* settings,
                    RunOptions*) {
  return ReadPositive(value, &settings->vel_x);
}

bool ApplyYVelocity(const std::string& value, ConvertSettings* settings,
                    RunOptions*) {
  return ReadPositive(value, &settings->vel_y);
}

}  // namespace

const LongOption kLongOptions[] = {
    {
        /*name=*/"feed",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<rate>",
        /*help=*/"feed rate of the plunges: F<rate> after the start line",
        /*apply=*/ApplyFeed,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/"greater than 0",
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"spindle",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<rpm>|manual",
        /*help=*/
        "M03 S<rpm> after the start line, M05 before M30; manual: "
        "a spindle switched by hand, which the program pauses for",
        /*apply=*/ApplySpindle,
        /*kind=*/KIND_WHOLE,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/"1 to " + std::to_string(kMaxSpindleRpm) + ", or manual",
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"refine",
        /*value=*/VALUE_OPTIONAL,
        /*value_help=*/"<effort>",
        /*help=*/
        "shorten each tool's route further after the greedy order; a larger "
        "effort searches longer",
        /*apply=*/ApplyRefine,
        /*kind=*/KIND_WHOLE,
        /*topic=*/TOPIC_ROUTE,
        /*needs=*/"",
        /*default_text=*/std::to_string(kDefaultRefineEffort),
        /*range=*/"1 to " + std::to_string(kMaxRefineEffort),
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"units",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"mm|inch",
        /*help=*/
        "read the file as Excellon declares it and write this unit (-u is not "
        "used)",
        /*apply=*/ApplyUnits,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_READING,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"report",
        /*value=*/VALUE_OPTIONAL,
        /*value_help=*/"text|json",
        /*help=*/
        "after the conversion, print the travel per tool before and after "
        "ordering, the job time, the extent and the file's scale; json: one "
        "JSON document on standard output, the banner on standard error",
        /*apply=*/ApplyReport,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_OUTPUT,
        /*needs=*/"",
        /*default_text=*/"text",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"preview",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<file.svg>",
        /*help=*/"also write a drawing of the holes and the route",
        /*apply=*/ApplyPreview,
        /*kind=*/KIND_OUTPUT_FILE,
        /*topic=*/TOPIC_OUTPUT,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"add",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<file>",
        /*help=*/
        "another drill file of the same board: one job, holes of one diameter "
        "one tool",
        /*apply=*/ApplyAdd,
        /*kind=*/KIND_FILE,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--units",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/true,
    },
    {
        /*name=*/"mirror",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"x|y",
        /*help=*/"drill from the back: every X (or Y) becomes 2A - X",
        /*apply=*/ApplyMirror,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"mirror-axis",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<a>",
        /*help=*/"the A of --mirror",
        /*apply=*/ApplyMirrorAxis,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--mirror",
        /*default_text=*/"the middle of the holes",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"origin",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"file|lower-left|center",
        /*help=*/
        "put 0,0 at the holes' lower left corner or middle, after --mirror",
        /*apply=*/ApplyOrigin,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"",
        /*default_text=*/"file",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"offset",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<x,y>",
        /*help=*/"then shift every hole by X,Y",
        /*apply=*/ApplyOffset,
        /*kind=*/KIND_POINT,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"alignment-holes",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<diameter>[,4]",
        /*help=*/
        "pins to flip a two-sided board onto, drilled first: two on "
        "the axis beyond the holes, four with ,4",
        /*apply=*/ApplyAlignmentHoles,
        /*kind=*/KIND_LIST,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--units and --mirror or --alignment-axis",
        /*default_text=*/{},
        /*range=*/"a diameter of " + Figure(kMinAlignmentPinMm) + " to " +
            Figure(kMaxAlignmentPinMm) + " mm",
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"alignment-axis",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"x|y",
        /*help=*/
        "the pins' axis on the front, where the back is mirrored "
        "with --mirror (the same --mirror-axis)",
        /*apply=*/ApplyAlignmentAxis,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--alignment-holes",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"alignment-margin",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<distance>",
        /*help=*/"how far beyond the holes the pins stand",
        /*apply=*/ApplyAlignmentMargin,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--alignment-holes",
        /*default_text=*/Figure(kDefaultAlignmentMarginMm) + " mm",
        /*range=*/"greater than 0",
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"bits",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<d1,d2,...>",
        /*help=*/
        "the bit diameters you own: each tool is drilled with the nearest",
        /*apply=*/ApplyBits,
        /*kind=*/KIND_LIST,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--units",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"bit-file",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<file>",
        /*help=*/
        "the bits you own, one a line with what is known of each "
        "(name, feed, spindle, peck, step): each tool is drilled "
        "with the nearest, at its feed and speed",
        /*apply=*/ApplyBitFile,
        /*kind=*/KIND_FILE,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--units",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"bit-tolerance",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<d>",
        /*help=*/"how far a bit may be from a hole's size",
        /*apply=*/ApplyBitTolerance,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--bits",
        /*default_text=*/Figure(kDefaultBitToleranceMm) + " mm",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"mill-larger",
        /*value=*/VALUE_NONE,
        /*value_help=*/"",
        /*help=*/
        "mill a hole larger than the largest bit as a helix with that bit",
        /*apply=*/ApplyMillLarger,
        /*kind=*/KIND_SWITCH,
        /*topic=*/TOPIC_BOARD,
        /*needs=*/"--bits",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"slots",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"drill|mill|skip",
        /*help=*/
        "slots (G85, straight route sections): a row of holes, one milled cut, "
        "or none",
        /*apply=*/ApplySlots,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_READING,
        /*needs=*/"--units",
        /*default_text=*/"drill",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"mill-step",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<depth>",
        /*help=*/"the deepest a milled slot is cut in one pass",
        /*apply=*/ApplyMillStep,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_READING,
        /*needs=*/"--slots=mill",
        /*default_text=*/"the bit's diameter",
        /*range=*/"greater than 0",
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"work-area",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<x,y>",
        /*help=*/
        "the travel from the machine's zero: a hole or move outside 0..X, 0..Y "
        "stops the run before anything is written",
        /*apply=*/ApplyWorkArea,
        /*kind=*/KIND_POINT,
        /*topic=*/TOPIC_LIMITS,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"z-max",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<z>",
        /*help=*/
        "the highest Z the machine reaches: a move above it stops the run",
        /*apply=*/ApplyZMax,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_LIMITS,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"rapid",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<x,y,z>",
        /*help=*/"each axis's highest rate in mm/min, for the job time",
        /*apply=*/ApplyRapid,
        /*kind=*/KIND_TRIPLE,
        /*topic=*/TOPIC_JOB_TIME,
        /*needs=*/"",
        /*default_text=*/"GRBL's " + Triple(MotionLimits{}.max_rate),
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"accel",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<x,y,z>",
        /*help=*/"each axis's acceleration in mm/s^2, for the job time",
        /*apply=*/ApplyAccel,
        /*kind=*/KIND_TRIPLE,
        /*topic=*/TOPIC_JOB_TIME,
        /*needs=*/"",
        /*default_text=*/"GRBL's " + Triple(MotionLimits{}.max_accel),
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"junction-deviation",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<mm>",
        /*help=*/"GRBL's junction deviation in mm, for the job time",
        /*apply=*/ApplyJunctionDeviation,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_JOB_TIME,
        /*needs=*/"",
        /*default_text=*/Figure(MotionLimits{}.junction_deviation),
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"spindle-wait",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<seconds>",
        /*help=*/
        "how long the first feed after the spindle starts waits "
        "for its speed, for the job time (a dwell before it counts)",
        /*apply=*/ApplySpindleWait,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_JOB_TIME,
        /*needs=*/"",
        /*default_text=*/"1.4 on linuxcnc, 0 elsewhere",
        /*range=*/"0 or more",
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"grbl-settings",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<file>",
        /*help=*/
        "a pasted $$ dump: its $110..$112, $120..$122 and $11 lines set the "
        "rates, accelerations and junction deviation for the job time",
        /*apply=*/ApplyGrblSettings,
        /*kind=*/KIND_FILE,
        /*topic=*/TOPIC_JOB_TIME,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"machine",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/DialectNames(),
        /*help=*/
        "the controller the program is for: generic is the flat list of moves; "
        "linuxcnc and grbl write a program that controller runs as it stands",
        /*apply=*/ApplyMachine,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/GenericDialect().name,
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"config",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<file>",
        /*help=*/
        "read long options from a machine file, one 'name = value' per line, "
        "'#' comments; the command line wins",
        /*apply=*/ApplyConfig,
        /*kind=*/KIND_FILE,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"safe-z",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<height>",
        /*help=*/"the height of the moves between holes; the same as -Z",
        /*apply=*/ApplySafeZ,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/Figure(kDefaultSafeZ),
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/'Z',
        /*repeatable=*/false,
    },
    {
        /*name=*/"depth",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<z>",
        /*help=*/"the depth each hole is drilled to; the same as -z",
        /*apply=*/ApplyDepth,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/Figure(kDefaultDepth),
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/'z',
        /*repeatable=*/false,
    },
    {
        /*name=*/"tool-changes",
        /*value=*/VALUE_NONE,
        /*value_help=*/"",
        /*help=*/
        "a block per tool, with a tool change before each; the same as -t",
        /*apply=*/ApplyToolChanges,
        /*kind=*/KIND_SWITCH,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/'t',
        /*repeatable=*/false,
    },
    {
        /*name=*/"cycle",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"plain|dwell|peck",
        /*help=*/
        "drilling cycle: canned cycles on LinuxCNC, their moves on GRBL",
        /*apply=*/ApplyCycle,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_CYCLE,
        /*needs=*/"",
        /*default_text=*/"plain",
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"dwell",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<seconds>",
        /*help=*/"dwell at the bottom of each hole",
        /*apply=*/ApplyDwell,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_CYCLE,
        /*needs=*/"--cycle=dwell",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"peck",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<depth>",
        /*help=*/"depth of one peck",
        /*apply=*/ApplyPeck,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_CYCLE,
        /*needs=*/"--cycle=peck",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"retract",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<z>",
        /*help=*/"the R plane: the height between holes of one tool",
        /*apply=*/ApplyRetract,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_CYCLE,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"spinup",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<seconds>",
        /*help=*/"dwell after every spindle start",
        /*apply=*/ApplySpinup,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_CYCLE,
        /*needs=*/"",
        /*default_text=*/"0",
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"tool-change",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"pause|m6|split",
        /*help=*/
        "GRBL bit changes: a pause, M6 for senders that catch it, or one "
        "program per tool",
        /*apply=*/ApplyToolChange,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"-t",
        /*default_text=*/"pause",
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"clean-split",
        /*value=*/VALUE_NONE,
        /*value_help=*/"",
        /*help=*/
        "remove the programs an earlier split of this output wrote for "
        "other tools, with this run's outputs (all or nothing)",
        /*apply=*/ApplyCleanSplit,
        /*kind=*/KIND_SWITCH,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"--tool-change=split",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"change-z",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<z>",
        /*help=*/"height of a bit change, never below the safe height",
        /*apply=*/ApplyChangeZ,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"-t",
        /*default_text=*/Figure(GenericDialect().default_change_z_mm) + " mm",
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"change-xy",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<x,y>",
        /*help=*/"where a bit is changed",
        /*apply=*/ApplyChangeXY,
        /*kind=*/KIND_POINT,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"-t",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"touch-off",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<thickness>",
        /*help=*/
        "after each change, probe the plate of this thickness and set Z",
        /*apply=*/ApplyTouchOff,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"-t",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"probe-xy",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<x,y>",
        /*help=*/"where the plate lies",
        /*apply=*/ApplyProbeXY,
        /*kind=*/KIND_POINT,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"--touch-off",
        /*default_text=*/"the change position",
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"probe-feed",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<rate>",
        /*help=*/"feed of the probe move",
        /*apply=*/ApplyProbeFeed,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"--touch-off",
        /*default_text=*/Figure(kDefaultProbeFeedMm) + " mm/min",
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"probe-depth",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<depth>",
        /*help=*/"how far below the change height the probe may go",
        /*apply=*/ApplyProbeDepth,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"--touch-off",
        /*default_text=*/Figure(kDefaultProbeDepthMm) + " mm",
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"end-z",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<z>",
        /*help=*/"height the program ends at",
        /*apply=*/ApplyEndZ,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"end-xy",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<x,y>",
        /*help=*/"where the program ends",
        /*apply=*/ApplyEndXY,
        /*kind=*/KIND_POINT,
        /*topic=*/TOPIC_MACHINE,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"tool-length-offsets",
        /*value=*/VALUE_NONE,
        /*value_help=*/"",
        /*help=*/"G43 H<n> after each tool change (LinuxCNC)",
        /*apply=*/ApplyToolLengthOffsets,
        /*kind=*/KIND_SWITCH,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"-t",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"keep-tool-numbers",
        /*value=*/VALUE_NONE,
        /*value_help=*/"",
        /*help=*/
        "keep the file's tool numbers instead of 1, 2, 3 in order of use",
        /*apply=*/ApplyKeepToolNumbers,
        /*kind=*/KIND_SWITCH,
        /*topic=*/TOPIC_TOOLS,
        /*needs=*/"-t",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"tool-table",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<file>",
        /*help=*/"also write the LinuxCNC tool table the program needs",
        /*apply=*/ApplyToolTable,
        /*kind=*/KIND_OUTPUT_FILE,
        /*topic=*/TOPIC_OUTPUT,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/true,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"scale",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<factor>",
        /*help=*/
        "every X and Y of the file times this (without --units); the same as "
        "-u",
        /*apply=*/ApplyScale,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_READING,
        /*needs=*/"",
        /*default_text=*/Figure(kDefaultUnit),
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/'u',
        /*repeatable=*/false,
    },
    {
        /*name=*/"distance",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"2d|1d|none",
        /*help=*/
        "what the route makes short: the straight-line length, the slower "
        "axis's travel time, or nothing (the file's order); the same as -s",
        /*apply=*/ApplyDistance,
        /*kind=*/KIND_CHOICE,
        /*topic=*/TOPIC_ROUTE,
        /*needs=*/"",
        /*default_text=*/"2d",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/'s',
        /*repeatable=*/false,
    },
    {
        /*name=*/"x-velocity",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<v>",
        /*help=*/"the X axis's velocity, for --distance=1d; the same as -x",
        /*apply=*/ApplyXVelocity,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_ROUTE,
        /*needs=*/"",
        /*default_text=*/"1",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/'x',
        /*repeatable=*/false,
    },
    {
        /*name=*/"y-velocity",
        /*value=*/VALUE_REQUIRED,
        /*value_help=*/"<v>",
        /*help=*/"the Y axis's velocity, for --distance=1d; the same as -y",
        /*apply=*/ApplyYVelocity,
        /*kind=*/KIND_NUMBER,
        /*topic=*/TOPIC_ROUTE,
        /*needs=*/"",
        /*default_text=*/"1",
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/'y',
        /*repeatable=*/false,
    },
    {
        /*name=*/"help",
        /*value=*/VALUE_NONE,
        /*value_help=*/"",
        /*help=*/"this help",
        /*apply=*/ApplyHelp,
        /*kind=*/KIND_SWITCH,
        /*topic=*/TOPIC_HELP,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
    {
        /*name=*/"version",
        /*value=*/VALUE_NONE,
        /*value_help=*/"",
        /*help=*/"print the version and exit",
        /*apply=*/ApplyVersion,
        /*kind=*/KIND_SWITCH,
        /*topic=*/TOPIC_HELP,
        /*needs=*/"",
        /*default_text=*/{},
        /*range=*/{},
        /*machine_only=*/false,
        /*key=*/0,
        /*repeatable=*/false,
    },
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

const char* TopicTitle(OptionTopic topic) {
  switch (topic) {
  case TOPIC_READING:
    return "Reading the drill file";
  case TOPIC_BOARD:
    return "The board: its files, its place, the bits";
  case TOPIC_MACHINE:
    return "The machine and its heights";
  case TOPIC_TOOLS:
    return "Tool changes";
  case TOPIC_CYCLE:
    return "Drilling cycles";
  case TOPIC_ROUTE:
    return "The route";
  case TOPIC_LIMITS:
    return "The machine's travel";
  case TOPIC_JOB_TIME:
    return "The job time";
  case TOPIC_OUTPUT:
    return "What is written besides the program";
  case TOPIC_HELP:
    break;
  }
  return "Help";
}

namespace {

// What a machine-only option needs, with what the row says.
std::string Needs(const LongOption& option) {
  std::string needs = option.needs;
  if (option.machine_only) {
    needs += std::string(needs.empty() ? "" : " and ") + "a --machine";
  }
  return needs;
}

}  // namespace

std::string OptionHelpLine(const LongOption& option) {
  std::vector<std::string> notes;
  if (!option.default_text.empty()) {
    notes.push_back("default " + option.default_text);
  }
  if (!option.range.empty()) {
    notes.push_back(option.range);
  }
  const std::string needs = Needs(option);
  if (!needs.empty()) {
    notes.push_back("needs " + needs);
  }
  std::string line = option.help;
  for (size_t i = 0; i < notes.size(); ++i) {
    line += (i == 0 ? " (" : "; ") + notes[i];
  }
  return notes.empty() ? line : line + ")";
}

namespace {

const char* KindName(OptionKind kind) {
  switch (kind) {
  case KIND_SWITCH:
    return "switch";
  case KIND_NUMBER:
    return "number";
  case KIND_WHOLE:
    return "whole";
  case KIND_CHOICE:
    return "choice";
  case KIND_POINT:
    return "point";
  case KIND_TRIPLE:
    return "triple";
  case KIND_LIST:
    return "list";
  case KIND_FILE:
    return "file";
  case KIND_OUTPUT_FILE:
    break;
  }
  return "output-file";
}

const char* ValueName(OptionValue value) {
  switch (value) {
  case VALUE_NONE:
    return "none";
  case VALUE_REQUIRED:
    return "required";
  case VALUE_OPTIONAL:
    break;
  }
  return "optional";
}

std::string ChoicesJson(const LongOption& option) {
  std::string json = "[";
  if (option.kind == KIND_CHOICE) {
    std::string_view rest = option.value_help;
    const char* separator = "";
    while (!rest.empty()) {
      const size_t bar = rest.find('|');
      json += separator + JsonString(std::string(rest.substr(0, bar)));
      separator = ", ";
      rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
    }
  }
  return json + "]";
}

}  // namespace

std::string OptionTableJson() {
  std::string json = "{\n  \"topics\": [";
  for (int topic = 0; topic < kOptionTopicCount; ++topic) {
    json += (topic == 0 ? "" : ", ") +
            JsonString(TopicTitle(static_cast<OptionTopic>(topic)));
  }
  json += "],\n  \"options\": [\n";
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    json += std::string("    {\"name\": ") + JsonString(option.name) +
            ", \"key\": " +
            (option.key != 0 ? JsonString(std::string(1, option.key))
                             : std::string("null")) +
            ", \"kind\": \"" + KindName(option.kind) + "\", \"value\": \"" +
            ValueName(option.value) +
            "\", \"value_help\": " + JsonString(option.value_help) +
            ", \"choices\": " + ChoicesJson(option) +
            ", \"default\": " + JsonString(option.default_text) +
            ", \"range\": " + JsonString(option.range) +
            ", \"topic\": " + std::to_string(option.topic) +
            ", \"needs\": " + JsonString(Needs(option)) +
            ", \"machine_only\": " + (option.machine_only ? "true" : "false") +
            ", \"repeatable\": " + (option.repeatable ? "true" : "false") +
            ", \"help\": " + JsonString(option.help) + "}" +
            (i + 1 < kLongOptionCount ? ",\n" : "\n");
  }
  return json + "  ]\n}\n";
}
