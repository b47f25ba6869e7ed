/*
 * Keeps the long options in one constant table and derives from it the lookup by name, the
 * suggestion for a misspelt name, the help text and a JSON description. Each row is built by
 * Option() and completed by chained calls, and it carries the setter that stores the option's
 * value, so a row ties together what a user reads and what the program does. The functions below
 * walk the rows in table order and change nothing, so the order shows in the JSON and decides ties
 * between equally near names. The rows hold strings made at start-up, so code that runs while
 * another source file's globals are being built must not rely on the table.
 */
#include "convert/option_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "convert/option_setters.h"

namespace {

// A default or a limit as a user types it: 0.1, 25, 0.001.
std::string Figure(double value) {
  // %g keeps six significant digits and drops trailing zeros, so 25.0 gives "25" and 0.1 gives
  // "0.1", but 1000000 gives "1e+06". The longest such text is far shorter than 32 characters, and
  // snprintf is bounded by the array in any case.
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Joined by commas without spaces, the form <x,y,z> that --rapid and --accel take, so a user can
// copy the default from the help and edit it: {500, 500, 10} gives "500,500,10".
std::string Triple(const std::array<double, 3>& values) {
  return Figure(values[0]) + "," + Figure(values[1]) + "," + Figure(values[2]);
}

// A row with the fields every option has; the others are set by name
// (LongOption::Needs and the like), so that the compiler checks each.
LongOption Option(const char* name, OptionValue value, const char* value_help,
                  const char* help, OptionApply apply, OptionKind kind,
                  OptionTopic topic) {
  // What is not set here keeps the value LongOption starts with. The functions below read an empty
  // text, a zero key or a false flag as "this row has none", so a row chains calls only for what
  // it does have.
  LongOption row;
  row.name = name;
  row.value = value;
  row.value_help = value_help;
  row.help = help;
  row.apply = apply;
  row.kind = kind;
  row.topic = topic;
  return row;
}

}  // namespace

// Names stand without the leading dashes and have to be unique, since FindLongOption stops at the
// first match. A KIND_CHOICE row must give its value help as the bare choices with bars between
// them, because ChoicesJson splits that text; this holds for DialectNames() too. Limits and
// defaults that exist as constants are formatted from them, so the help follows when a constant
// changes. The texts given to Needs are written to follow the word "needs" in a help line.
const LongOption kLongOptions[] = {
    Option("feed", VALUE_REQUIRED, "<rate>",
           "feed rate of the plunges: F<rate> after the start line", ApplyFeed,
           KIND_NUMBER, TOPIC_MACHINE)
        .Range("greater than 0"),
    Option("spindle", VALUE_REQUIRED, "<rpm>|manual",
           "M03 S<rpm> after the start line, M05 before M30; manual: "
           "a spindle switched by hand, which the program pauses for",
           ApplySpindle, KIND_WHOLE, TOPIC_MACHINE)
        .Range("1 to " + std::to_string(kMaxSpindleRpm) + ", or manual"),
    Option("refine", VALUE_OPTIONAL, "<effort>",
           "shorten each tool's route further after the greedy order; a larger "
           "effort searches longer",
           ApplyRefine, KIND_WHOLE, TOPIC_ROUTE)
        .Default(std::to_string(kDefaultRefineEffort))
        .Range("1 to " + std::to_string(kMaxRefineEffort)),
    Option(
        "units", VALUE_REQUIRED, "mm|inch",
        "read the file as Excellon declares it and write this unit (-u is not "
        "used)",
        ApplyUnits, KIND_CHOICE, TOPIC_READING),
    Option("report", VALUE_OPTIONAL, "text|json",
           "after the conversion, print the travel per tool before and after "
           "ordering, the job time, the extent and the file's scale; json: one "
           "JSON document on standard output, the banner on standard error",
           ApplyReport, KIND_CHOICE, TOPIC_OUTPUT)
        .Default("text"),
    Option("preview", VALUE_REQUIRED, "<file.svg>",
           "also write a drawing of the holes and the route", ApplyPreview,
           KIND_OUTPUT_FILE, TOPIC_OUTPUT),
    Option("input", VALUE_REQUIRED, "<file>",
           "the drill file to convert, as -i names it; a machine file's input "
           "and add are read beside the machine file",
           ApplyInput, KIND_FILE, TOPIC_BOARD)
        .Key('i'),
    Option(
        "add", VALUE_REQUIRED, "<file>",
        "another drill file of the same board: one job, holes of one diameter "
        "one tool",
        ApplyAdd, KIND_FILE, TOPIC_BOARD)
        .Needs("--units")
        .Repeatable(),
    Option("mirror", VALUE_REQUIRED, "x|y",
           "drill from the back: every X (or Y) becomes 2A - X", ApplyMirror,
           KIND_CHOICE, TOPIC_BOARD),
    Option("mirror-axis", VALUE_REQUIRED, "<a>", "the A of --mirror",
           ApplyMirrorAxis, KIND_NUMBER, TOPIC_BOARD)
        .Needs("--mirror")
        .Default("the middle of the holes"),
    Option("origin", VALUE_REQUIRED, "file|lower-left|center",
           "put 0,0 at the holes' lower left corner or middle, after --mirror",
           ApplyOrigin, KIND_CHOICE, TOPIC_BOARD)
        .Default("file"),
    Option("offset", VALUE_REQUIRED, "<x,y>", "then shift every hole by X,Y",
           ApplyOffset, KIND_POINT, TOPIC_BOARD),
    Option("alignment-holes", VALUE_REQUIRED, "<diameter>[,4]",
           "pins to flip a two-sided board onto, drilled first: two on "
           "the axis beyond the holes, four with ,4",
           ApplyAlignmentHoles, KIND_LIST, TOPIC_BOARD)
        .Needs("--units and --mirror or --alignment-axis")
        .Range("a diameter of " + Figure(kMinAlignmentPinMm) + " to " +
               Figure(kMaxAlignmentPinMm) + " mm"),
    Option("alignment-axis", VALUE_REQUIRED, "x|y",
           "the pins' axis on the front, where the back is mirrored "
           "with --mirror (the same --mirror-axis)",
           ApplyAlignmentAxis, KIND_CHOICE, TOPIC_BOARD)
        .Needs("--alignment-holes"),
    Option("alignment-margin", VALUE_REQUIRED, "<distance>",
           "how far beyond the holes the pins stand", ApplyAlignmentMargin,
           KIND_NUMBER, TOPIC_BOARD)
        .Needs("--alignment-holes")
        .Default(Figure(kDefaultAlignmentMarginMm) + " mm")
        .Range("greater than 0"),
    Option("bits", VALUE_REQUIRED, "<d1,d2,...>",
           "the bit diameters you own: each tool is drilled with the nearest",
           ApplyBits, KIND_LIST, TOPIC_BOARD)
        .Needs("--units"),
    Option("bit-file", VALUE_REQUIRED, "<file>",
           "the bits you own, one a line with what is known of each "
           "(name, feed, spindle, peck, step): each tool is drilled "
           "with the nearest, at its feed and speed",
           ApplyBitFile, KIND_FILE, TOPIC_BOARD)
        .Needs("--units"),
    Option("bit-tolerance", VALUE_REQUIRED, "<d>",
           "how far a bit may be from a hole's size", ApplyBitTolerance,
           KIND_NUMBER, TOPIC_BOARD)
        .Needs("--bits")
        .Default(Figure(kDefaultBitToleranceMm) + " mm"),
    Option("mill-larger", VALUE_NONE, "",
           "mill a hole larger than the largest bit as a helix with that bit",
           ApplyMillLarger, KIND_SWITCH, TOPIC_BOARD)
        .Needs("--bits"),
    Option(
        "slots", VALUE_REQUIRED, "drill|mill|skip",
        "slots (G85, straight route sections): a row of holes, one milled cut, "
        "or none",
        ApplySlots, KIND_CHOICE, TOPIC_READING)
        .Needs("--units")
        .Default("drill"),
    Option("mill-step", VALUE_REQUIRED, "<depth>",
           "the deepest a milled slot is cut in one pass", ApplyMillStep,
           KIND_NUMBER, TOPIC_READING)
        .Needs("--slots=mill")
        .Default("the bit's diameter")
        .Range("greater than 0"),
    Option(
        "work-area", VALUE_REQUIRED, "<x,y>",
        "the travel from the machine's zero: a hole or move outside 0..X, 0..Y "
        "stops the run before anything is written",
        ApplyWorkArea, KIND_POINT, TOPIC_LIMITS),
    Option("z-max", VALUE_REQUIRED, "<z>",
           "the highest Z the machine reaches: a move above it stops the run",
           ApplyZMax, KIND_NUMBER, TOPIC_LIMITS),
    Option("rapid", VALUE_REQUIRED, "<x,y,z>",
           "each axis's highest rate in mm/min, for the job time", ApplyRapid,
           KIND_TRIPLE, TOPIC_JOB_TIME)
        .Default("GRBL's " + Triple(MotionLimits{}.max_rate)),
    Option("accel", VALUE_REQUIRED, "<x,y,z>",
           "each axis's acceleration in mm/s^2, for the job time", ApplyAccel,
           KIND_TRIPLE, TOPIC_JOB_TIME)
        .Default("GRBL's " + Triple(MotionLimits{}.max_accel)),
    Option("junction-deviation", VALUE_REQUIRED, "<mm>",
           "GRBL's junction deviation in mm, for the job time",
           ApplyJunctionDeviation, KIND_NUMBER, TOPIC_JOB_TIME)
        .Default(Figure(MotionLimits{}.junction_deviation)),
    Option("spindle-wait", VALUE_REQUIRED, "<seconds>",
           "how long the first feed after the spindle starts waits "
           "for its speed, for the job time (a dwell before it counts)",
           ApplySpindleWait, KIND_NUMBER, TOPIC_JOB_TIME)
        .Default("1.4 on linuxcnc, 0 elsewhere")
        .Range("0 or more"),
    Option("grbl-settings", VALUE_REQUIRED, "<file>",
           "a pasted $$ dump: its $110..$112, $120..$122 and $11 lines set the "
           "rates, accelerations and junction deviation for the job time",
           ApplyGrblSettings, KIND_FILE, TOPIC_JOB_TIME),
    Option(
        "machine", VALUE_REQUIRED, DialectNames(),
        "the controller the program is for: generic is the flat list of moves; "
        "linuxcnc and grbl write a program that controller runs as it stands",
        ApplyMachine, KIND_CHOICE, TOPIC_MACHINE)
        .Default(GenericDialect().name),
    Option(
        "config", VALUE_REQUIRED, "<file>",
        "read long options from a machine file, one 'name = value' per line, "
        "'#' comments; the command line wins",
        ApplyConfig, KIND_FILE, TOPIC_MACHINE),
    Option("safe-z", VALUE_REQUIRED, "<height>",
           "the height of the moves between holes; the same as -Z", ApplySafeZ,
           KIND_NUMBER, TOPIC_MACHINE)
        .Default(Figure(kDefaultSafeZ))
        .Key('Z'),
    Option("depth", VALUE_REQUIRED, "<z>",
           "the depth each hole is drilled to; the same as -z", ApplyDepth,
           KIND_NUMBER, TOPIC_MACHINE)
        .Default(Figure(kDefaultDepth))
        .Key('z'),
    Option("tool-changes", VALUE_NONE, "",
           "a block per tool, with a tool change before each; the same as -t",
           ApplyToolChanges, KIND_SWITCH, TOPIC_TOOLS)
        .Key('t'),
    Option("cycle", VALUE_REQUIRED, "plain|dwell|peck",
           "drilling cycle: canned cycles on LinuxCNC, their moves on GRBL",
           ApplyCycle, KIND_CHOICE, TOPIC_CYCLE)
        .Default("plain")
        .MachineOnly(),
    Option("dwell", VALUE_REQUIRED, "<seconds>",
           "dwell at the bottom of each hole", ApplyDwell, KIND_NUMBER,
           TOPIC_CYCLE)
        .Needs("--cycle=dwell")
        .MachineOnly(),
    Option("peck", VALUE_REQUIRED, "<depth>", "depth of one peck", ApplyPeck,
           KIND_NUMBER, TOPIC_CYCLE)
        .Needs("--cycle=peck")
        .MachineOnly(),
    Option("retract", VALUE_REQUIRED, "<z>",
           "the R plane: the height between holes of one tool", ApplyRetract,
           KIND_NUMBER, TOPIC_CYCLE)
        .MachineOnly(),
    Option("spinup", VALUE_REQUIRED, "<seconds>",
           "dwell after every spindle start", ApplySpinup, KIND_NUMBER,
           TOPIC_CYCLE)
        .Default("0")
        .MachineOnly(),
    Option("tool-change", VALUE_REQUIRED, "pause|m6|split",
           "GRBL bit changes: a pause, M6 for senders that catch it, or one "
           "program per tool",
           ApplyToolChange, KIND_CHOICE, TOPIC_TOOLS)
        .Needs("-t")
        .Default("pause")
        .MachineOnly(),
    Option("clean-split", VALUE_NONE, "",
           "remove the programs an earlier split of this output wrote for "
           "other tools, with this run's outputs (all or nothing)",
           ApplyCleanSplit, KIND_SWITCH, TOPIC_TOOLS)
        .Needs("--tool-change=split")
        .MachineOnly(),
    Option("change-z", VALUE_REQUIRED, "<z>",
           "height of a bit change, never below the safe height", ApplyChangeZ,
           KIND_NUMBER, TOPIC_TOOLS)
        .Needs("-t")
        .Default(Figure(GenericDialect().default_change_z_mm) + " mm")
        .MachineOnly(),
    Option("change-xy", VALUE_REQUIRED, "<x,y>", "where a bit is changed",
           ApplyChangeXY, KIND_POINT, TOPIC_TOOLS)
        .Needs("-t")
        .MachineOnly(),
    Option("touch-off", VALUE_REQUIRED, "<thickness>",
           "after each change, probe the plate of this thickness and set Z",
           ApplyTouchOff, KIND_NUMBER, TOPIC_TOOLS)
        .Needs("-t")
        .MachineOnly(),
    Option("probe-xy", VALUE_REQUIRED, "<x,y>", "where the plate lies",
           ApplyProbeXY, KIND_POINT, TOPIC_TOOLS)
        .Needs("--touch-off")
        .Default("the change position")
        .MachineOnly(),
    Option("probe-feed", VALUE_REQUIRED, "<rate>", "feed of the probe move",
           ApplyProbeFeed, KIND_NUMBER, TOPIC_TOOLS)
        .Needs("--touch-off")
        .Default(Figure(kDefaultProbeFeedMm) + " mm/min")
        .MachineOnly(),
    Option("probe-depth", VALUE_REQUIRED, "<depth>",
           "how far below the change height the probe may go", ApplyProbeDepth,
           KIND_NUMBER, TOPIC_TOOLS)
        .Needs("--touch-off")
        .Default(Figure(kDefaultProbeDepthMm) + " mm")
        .MachineOnly(),
    Option("end-z", VALUE_REQUIRED, "<z>", "height the program ends at",
           ApplyEndZ, KIND_NUMBER, TOPIC_MACHINE)
        .MachineOnly(),
    Option("end-xy", VALUE_REQUIRED, "<x,y>", "where the program ends",
           ApplyEndXY, KIND_POINT, TOPIC_MACHINE)
        .MachineOnly(),
    Option("tool-length-offsets", VALUE_NONE, "",
           "G43 H<n> after each tool change (LinuxCNC)", ApplyToolLengthOffsets,
           KIND_SWITCH, TOPIC_TOOLS)
        .Needs("-t")
        .MachineOnly(),
    Option("keep-tool-numbers", VALUE_NONE, "",
           "keep the file's tool numbers instead of 1, 2, 3 in order of use",
           ApplyKeepToolNumbers, KIND_SWITCH, TOPIC_TOOLS)
        .Needs("-t")
        .MachineOnly(),
    Option("tool-table", VALUE_REQUIRED, "<file>",
           "also write the LinuxCNC tool table the program needs",
           ApplyToolTable, KIND_OUTPUT_FILE, TOPIC_OUTPUT)
        .MachineOnly(),
    Option(
        "scale", VALUE_REQUIRED, "<factor>",
        "every X and Y of the file times this (without --units); the same as "
        "-u",
        ApplyScale, KIND_NUMBER, TOPIC_READING)
        .Default(Figure(kDefaultUnit))
        .Key('u'),
    Option("distance", VALUE_REQUIRED, "2d|1d|none",
           "what the route makes short: the straight-line length, the slower "
           "axis's travel time, or nothing (the file's order); the same as -s",
           ApplyDistance, KIND_CHOICE, TOPIC_ROUTE)
        .Default("2d")
        .Key('s'),
    Option("x-velocity", VALUE_REQUIRED, "<v>",
           "the X axis's velocity, for --distance=1d; the same as -x",
           ApplyXVelocity, KIND_NUMBER, TOPIC_ROUTE)
        .Default("1")
        .Key('x'),
    Option("y-velocity", VALUE_REQUIRED, "<v>",
           "the Y axis's velocity, for --distance=1d; the same as -y",
           ApplyYVelocity, KIND_NUMBER, TOPIC_ROUTE)
        .Default("1")
        .Key('y'),
    Option("help", VALUE_NONE, "", "this help", ApplyHelp, KIND_SWITCH,
           TOPIC_HELP),
    Option("version", VALUE_NONE, "", "print the version and exit",
           ApplyVersion, KIND_SWITCH, TOPIC_HELP),
};
// Taken from the array itself, so a row added or removed is counted without further work. The
// division has to stand after the initializer, which is what gives the array its size.
const size_t kLongOptionCount = sizeof kLongOptions / sizeof kLongOptions[0];

// Matches the whole name exactly, with case and without dashes: "safe-z" finds its row, while
// "Safe-Z", "--safe-z" and the key "Z" do not. The result points into the table, so it stays good
// while the program runs and must not be freed.
const LongOption* FindLongOption(std::string_view name) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    if (name == kLongOptions[i].name) {
      return &kLongOptions[i];
    }
  }
  // Null is the ordinary answer for an unknown name, so a caller has to test for it before reading
  // the row.
  return nullptr;
}

// Finds the row a mistyped name most likely meant, or null when none is near enough. Ask
// FindLongOption first: a full name can also be the start of an earlier one, as "tool-change" is
// of "tool-changes", and both then score 0 here.
const LongOption* NearestLongOption(std::string_view name) {
  const LongOption* nearest = nullptr;
  // This 0 is a placeholder and not a best score. It is compared only once nearest is set, which
  // is why the test below asks for null first.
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
      // The second condition ties the edits allowed to the length typed: one edit needs three
      // letters or more, two need five. So "dpth", one edit from "depth", passes with 2 < 4, while
      // a two-letter name passes only as the start of an option. For an empty name the condition
      // is true at any distance, so each row is skipped and the result is null.
      continue;
    }
    // Strictly less, so the earlier row wins a tie: "tool" starts several names, all at distance
    // 0, and gives "tool-changes", the first of them in the table.
    if (nearest == nullptr || distance < nearest_distance) {
      nearest = &kLongOptions[i];
      nearest_distance = distance;
    }
  }
  return nearest;
}

// Shows how the option is typed, with its value: "--depth=<z>" where one is required,
// "--refine[=<effort>]" where it may be left out, and plain "--help" for a switch.
std::string OptionSpelling(const LongOption& option) {
  std::string text = std::string("--") + option.name;
  if (option.value == VALUE_REQUIRED) {
    text += std::string("=") + option.value_help;
  } else if (option.value == VALUE_OPTIONAL) {
    // The equals sign stands inside the brackets because it is left out together with the value.
    text += std::string("[=") + option.value_help + "]";
  }
  return text;
}

// Gives the heading of a group of options. The switch has no default label, so a compiler that
// checks enum switches can point out a topic added without a title.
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
  // Leaves the switch for the return at the end, which also serves a number that is no topic. The
  // result is therefore never null, and OptionTableJson can pass it on untested.
  case TOPIC_HELP:
    break;
  }
  return "Help";
}

namespace {

// What a machine-only option needs, with what the row says.
std::string Needs(const LongOption& option) {
  // Starts from a copy, so the row keeps its own text. With needs "-t" and the machine flag the
  // result is "-t and a --machine", with the flag alone "a --machine", and with neither it is
  // empty, which callers take as no need.
  std::string needs = option.needs;
  if (option.machine_only) {
    // The conversion to std::string is required: without it both operands of the plus would be
    // character pointers, which cannot be added.
    needs += std::string(needs.empty() ? "" : " and ") + "a --machine";
  }
  return needs;
}

}  // namespace

// Puts the row's help first and then its default, range and needs in one pair of parentheses. The
// spinup row, with default "0", no range and the machine flag, ends in " (default 0; needs a
// --machine)".
std::string OptionHelpLine(const LongOption& option) {
  // The notes are gathered before any is written, because the opening parenthesis and the
  // semicolons depend on which of them exist.
  std::vector<std::string> notes;
  if (!option.default_text.empty()) {
    notes.push_back("default " + option.default_text);
  }
  // The range goes in without a leading word, so a row's text has to read well alone, as "greater
  // than 0" does.
  if (!option.range.empty()) {
    notes.push_back(option.range);
  }
  const std::string needs = Needs(option);
  if (!needs.empty()) {
    notes.push_back("needs " + needs);
  }
  std::string line = option.help;
  for (size_t i = 0; i < notes.size(); ++i) {
    // The first note opens the parenthesis and later ones follow a semicolon. The conditional
    // needs its own parentheses, since plus binds tighter than the question mark.
    line += (i == 0 ? " (" : "; ") + notes[i];
  }
  // Closes the parenthesis only if a note opened it. A row without notes, such as preview, gives
  // its help text unchanged.
  return notes.empty() ? line : line + ")";
}

namespace {

// These words go into the JSON as the value of "kind", so changing one changes the output for
// whoever reads it. They are put between quotes there without escaping and must therefore hold no
// quote or backslash.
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
  // The last kind shares its return with any number outside the enum, so each path returns a
  // string.
  case KIND_OUTPUT_FILE:
    break;
  }
  return "output-file";
}

// Works as KindName does, for the "value" field, and its words are bound by the same rule.
// VALUE_OPTIONAL is the case that falls out to the final return.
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

// Turns a value help such as "2d|1d|none" into ["2d", "1d", "none"]. Other kinds give [], even
// where their help has a bar: in spindle's "<rpm>|manual" the first part is a placeholder and not
// a word to type.
std::string ChoicesJson(const LongOption& option) {
  std::string json = "[";
  if (option.kind == KIND_CHOICE) {
    std::string_view rest = option.value_help;
    // Empty for the first choice and a comma from then on, so the list neither starts nor ends
    // with one.
    const char* separator = "";
    while (!rest.empty()) {
      const size_t bar = rest.find('|');
      // When no bar is left, bar is npos and substr takes all that remains, so the last choice
      // needs no code of its own.
      json += separator + JsonString(std::string(rest.substr(0, bar)));
      separator = ", ";
      // Drops the choice and its bar. For "x|y" the bar is at 1, two characters go and "y" is
      // left; the next search finds no bar and the rest is emptied, which ends the loop. The test
      // for npos is needed because npos + 1 wraps to 0, which would remove nothing and loop
      // forever.
      rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
    }
  }
  return json + "]";
}

}  // namespace

// Describes the table to other programs as one JSON object: the topic titles, then an object for
// each option in table order. The text is built whole in memory and returned, so writing it is
// left to the caller.
std::string OptionTableJson() {
  std::string json = "{\n  \"topics\": [";
  // A title's place in this list has to equal its topic's number, because an option below gives
  // its topic as that number. The topics must therefore count up from 0 without gaps to
  // kOptionTopicCount - 1; a number without a case would appear as "Help".
  for (int topic = 0; topic < kOptionTopicCount; ++topic) {
    json += (topic == 0 ? "" : ", ") +
            JsonString(TopicTitle(static_cast<OptionTopic>(topic)));
  }
  json += "],\n  \"options\": [\n";
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    // A row without a key gives null, while a missing default, range or need goes out as an empty
    // text. Free text passes through JsonString, which brings its own quotes; only the fixed words
    // of KindName and ValueName are quoted by hand. The needs come from Needs(), so they say the
    // same as the help line. JSON allows no comma after the last element, so the last row ends
    // with a newline alone.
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
  // Closes the options array and the object opened at the top, and ends the text with a newline.
  return json + "  ]\n}\n";
}
