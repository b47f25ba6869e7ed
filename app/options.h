// The command line: one-letter keys, each as '-', the key and its value in
// one argument. Unknown keys and arguments without '-' are ignored.
#ifndef QUENLITH_APP_OPTIONS_H_
#define QUENLITH_APP_OPTIONS_H_

#include <optional>
#include <string>

#include "app/convert_settings.h"
#include "drill/excellon_format.h"

// The values of --feed and --spindle, once checked.
struct MachineWords {
  std::optional<double> feed;   // a finite rate greater than 0
  std::optional<long> spindle;  // 1 to kMaxSpindleRpm
};

constexpr long kMaxSpindleRpm = 100000;

// What the driver keeps of the command line besides the settings.
struct RunOptions {
  std::string input_file_name;
  std::string output_file_name;  // empty: derived from the input name
  bool use_tools = false;        // holes per tool, with tool changes
  bool help_requested = false;   // -h or -?
  // Long options, each "--name" or "--name=value".
  bool long_help_requested = false;    // --help
  bool version_requested = false;      // --version
  bool refine = false;                 // --refine
  std::optional<std::string> feed;     // --feed=RATE as written
  std::optional<std::string> spindle;  // --spindle=RPM as written
  std::optional<std::string> units;    // --units=mm|inch as written
  bool report = false;                 // --report
  std::optional<std::string> preview;  // --preview=FILE.svg as written
  MachineWords machine;  // their values, set once the scan checked them
  // --units: read the file as Excellon and write this unit; -u is unused.
  std::optional<LengthUnit> output_unit;
};

enum ScanAction {
  SCAN_RUN,        // convert
  SCAN_HELP,       // -h or -?: the usage text
  SCAN_LONG_HELP,  // --help: the usage text and the long options
  SCAN_VERSION,    // --version: the banner alone
  SCAN_NO_INPUT,   // no input file named: print the usage text
  SCAN_BAD_VALUE,  // an option's value cannot be used; see bad_option
};

struct ScanResult {
  ScanAction action = SCAN_RUN;
  std::string bad_option;  // as the user writes it, such as "-Z"
};

// Scans argv[1] to argv[argc - 1] left to right into `settings` and
// `options` (a key given twice keeps its last value), derives the inverse
// velocities, and says what the run does next. Help wins over everything,
// then --version, then a missing input, then bad values. Arguments that
// start with "--" are long options; any other is a one-letter key.
ScanResult ParseOptions(int argc, const char* const* argv,
                        ConvertSettings* settings, RunOptions* options);

// The default output name: everything after the last '.' of the input name
// is replaced by "nc" (board.drl gives board.nc, a.b.c gives a.b.nc). A
// name without '.' is returned unchanged.
std::string DeriveOutputName(const std::string& input_file_name);

#endif  // QUENLITH_APP_OPTIONS_H_
