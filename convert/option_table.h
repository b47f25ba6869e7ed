// The long options, one row each: the name, what value it takes, its help
// line and the function that checks and stores the value. The scan, the
// machine file, --help, the range errors and "did you mean" all read these
// rows, so a new option is one row.
#ifndef QUENLITH_CONVERT_OPTION_TABLE_H_
#define QUENLITH_CONVERT_OPTION_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "board/limits.h"
#include "convert/convert_settings.h"
#include "convert/run_options.h"

enum OptionValue {
  VALUE_NONE,      // a switch: "--refine"
  VALUE_REQUIRED,  // "--feed=120"
  VALUE_OPTIONAL,  // "--refine" or "--refine=8"
};

struct LongOption {
  const char* name;        // without the leading "--"
  OptionValue value;       // whether "=VALUE" follows
  const char* value_help;  // how --help shows the value, such as "<rate>"
  const char* help;        // the rest of its --help line
  // Checks `value` (empty for a switch) and stores it. Returns false when
  // the value cannot be used; nothing is stored then.
  bool (*apply)(const std::string& value, ConvertSettings* settings,
                RunOptions* options);
  // Used only by a machine dialect: given with --machine=generic it is an
  // error, never silently ignored.
  bool machine_only = false;
  // The one-letter key the row is the long name of, or 0.
  char key = 0;
  // Given several times, every value counts (in order), not the last.
  bool repeatable = false;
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

#endif  // QUENLITH_CONVERT_OPTION_TABLE_H_
