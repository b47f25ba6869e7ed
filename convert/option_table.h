// The long options, one row each: the name, what value it takes, its help
// line and the function that checks and stores the value. The scan, the
// machine file, --help, the range errors and "did you mean" all read these
// rows, so a new option is one row.
#ifndef QUENLITH_CONVERT_OPTION_TABLE_H_
#define QUENLITH_CONVERT_OPTION_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "board/limits.h"
#include "convert/convert_settings.h"
#include "convert/run_options.h"

enum OptionValue {
  VALUE_NONE,      // a switch: "--refine"
  VALUE_REQUIRED,  // "--feed=120"
  VALUE_OPTIONAL,  // "--refine" or "--refine=8"
};

// What a value is, for a form that asks for it.
enum OptionKind {
  KIND_SWITCH,       // on or off
  KIND_NUMBER,       // a decimal number
  KIND_WHOLE,        // a whole number
  KIND_CHOICE,       // one of the words of value_help, "a|b|c"
  KIND_POINT,        // "x,y"
  KIND_TRIPLE,       // "x,y,z"
  KIND_LIST,         // "d1,d2,..."
  KIND_FILE,         // a file the run reads
  KIND_OUTPUT_FILE,  // a file the run writes
};

// The topics --help groups the options under, in the order it lists them.
enum OptionTopic {
  TOPIC_READING,   // how the drill file is read
  TOPIC_BOARD,     // the files of one board, moved, and the bits
  TOPIC_MACHINE,   // the controller, its words and heights
  TOPIC_TOOLS,     // tool changes
  TOPIC_CYCLE,     // drilling cycles
  TOPIC_ROUTE,     // the order of the holes
  TOPIC_LIMITS,    // the machine's travel
  TOPIC_JOB_TIME,  // the machine's constants for the job time
  TOPIC_OUTPUT,    // what is written besides the program
  TOPIC_HELP,
};
constexpr int kOptionTopicCount = TOPIC_HELP + 1;

// The topic's heading in --help and on the page.
const char* TopicTitle(OptionTopic topic);

// Checks `value` (empty for a switch) and stores it. Returns false when
// the value cannot be used; nothing is stored then.
using OptionApply = bool (*)(const std::string& value,
                             ConvertSettings* settings, RunOptions* options);

struct LongOption {
  const char* name = "";           // without the leading "--"
  OptionValue value = VALUE_NONE;  // whether "=VALUE" follows
  const char* value_help = "";  // how --help shows the value, such as "<rate>"
  const char* help = "";        // the rest of its --help line
  OptionApply apply = nullptr;
  OptionKind kind = KIND_SWITCH;
  OptionTopic topic = TOPIC_HELP;
  // What the option works with, as --help says it ("--units", "-t"), or
  // empty; a machine_only option also needs a --machine.
  const char* needs = "";
  // What holds when the option is not given, made from the constant the
  // program uses ("0.1 mm"), or empty when nothing is written then.
  std::string default_text;
  // The values it takes, where the value help does not say ("1 to 1000").
  std::string range;
  // Used only by a machine dialect: given with --machine=generic it is an
  // error, never silently ignored.
  bool machine_only = false;
  // The one-letter key the row is the long name of, or 0.
  char key = 0;
  // Given several times, every value counts (in order), not the last.
  bool repeatable = false;

  // The fields most rows leave as they are, set by name in the table.
  LongOption& Needs(const char* what) {
    needs = what;
    return *this;
  }
  LongOption& Default(std::string text) {
    default_text = std::move(text);
    return *this;
  }
  LongOption& Range(std::string text) {
    range = std::move(text);
    return *this;
  }
  LongOption& MachineOnly() {
    machine_only = true;
    return *this;
  }
  LongOption& Key(char letter) {
    key = letter;
    return *this;
  }
  LongOption& Repeatable() {
    repeatable = true;
    return *this;
  }
};

// The rows, in the order --help lists them and their values are checked.
extern const LongOption kLongOptions[];
extern const size_t kLongOptionCount;

// The row named exactly `name` (without "--"), or nullptr.
const LongOption* FindLongOption(std::string_view name);

// The row whose name is nearest to `name`, when one is near enough to be
// what the user meant: `name` is the start of it, or a few letters away.
// Returns nullptr when none is.
const LongOption* NearestLongOption(std::string_view name);

// "--name" or "--name=<value>", as --help and the messages show a row.
std::string OptionSpelling(const LongOption& option);

// A row's --help line after its spelling: its help, then its default,
// range and what it needs, as "(default 5; 1 to 1000; needs --units)".
std::string OptionHelpLine(const LongOption& option);

// The rows as one JSON document, for a page that builds its form from
// them: name, key, kind, value, choices, default, range, topic, needs,
// help.
std::string OptionTableJson();

#endif  // QUENLITH_CONVERT_OPTION_TABLE_H_
