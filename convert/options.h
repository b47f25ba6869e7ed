// The command line: one-letter keys, each as '-', the key and its value in
// one argument (unknown keys and arguments without '-' are ignored), and
// the long options of convert/option_table.h.
#ifndef QUENLITH_CONVERT_OPTIONS_H_
#define QUENLITH_CONVERT_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "convert/convert_settings.h"
#include "convert/run_options.h"
#include "quenlith/files.h"

enum ScanAction {
  SCAN_RUN,                 // convert
  SCAN_HELP,                // -h or -?: the usage text
  SCAN_LONG_HELP,           // --help: the usage text and the long options
  SCAN_VERSION,             // --version: the banner alone
  SCAN_NO_INPUT,            // no input file named: print the usage text
  SCAN_BAD_VALUE,           // an option's value cannot be used; see bad_option
  SCAN_UNKNOWN_OPTION,      // "--name" that names no long option
  SCAN_VALUE_APART,         // "--feed 120": the value is not after '='
  SCAN_VALUE_UNWANTED,      // "--refine=1": a switch given a value
  SCAN_BAD_SETUP,           // options that do not go together; see problem
  SCAN_CONFIG_UNREADABLE,   // the machine file cannot be opened
  SCAN_CONFIG_READ_FAILED,  // the machine file failed before its end
  SCAN_CONFIG_TOO_LARGE,    // the machine file is over kMaxSettingsFileBytes
  SCAN_CONFIG_UNKNOWN,      // a machine file line names no long option
  SCAN_CONFIG_BAD_VALUE,    // a machine file value cannot be used
  SCAN_CONFIG_REPEATED,     // a name given twice in the machine file
};

// Why the options given cannot make a program.
enum SetupProblem {
  SETUP_OK,
  SETUP_NEEDS_MACHINE,         // bad_option is used by machine dialects only
  SETUP_NEEDS_UNITS,           // a machine dialect writes G20/G21
  SETUP_NEEDS_FEED,            // a machine dialect refuses G1 without F
  SETUP_NEEDS_DEPTH,           // a machine drills to a depth the user gives
  SETUP_NEEDS_DWELL,           // --cycle=dwell without --dwell
  SETUP_NEEDS_PECK,            // --cycle=peck without --peck
  SETUP_RETRACT_RANGE,         // --retract not between the depth and safe Z
  SETUP_CHANGE_Z_LOW,          // --change-z below the safe height
  SETUP_TOO_MANY_PECKS,        // --peck gives more than kMaxPecksPerHole
  SETUP_NOT_THIS_MACHINE,      // bad_option is not available on this dialect
  SETUP_OPTION_NEEDS_UNITS,    // bad_option reads files at true scale
  SETUP_HEIGHT_AT_DEPTH,       // bad_option's height is at or below the depth
  SETUP_ALIGNMENT_NEEDS_AXIS,  // pins without --mirror or --alignment-axis
};

struct ScanResult {
  ScanAction action = SCAN_RUN;
  std::string bad_option;  // as the user writes it, such as "-Z" or "--feed"
  // SCAN_UNKNOWN_OPTION: the option probably meant ("--refine"), or empty.
  // SCAN_VALUE_APART: the argument as it should have been ("--feed=120").
  std::string hint;
  SetupProblem problem = SETUP_OK;
  // SCAN_CONFIG_*: the machine file and its 1-based line.
  std::string file;
  unsigned line = 0;
  // SETUP_HEIGHT_AT_DEPTH: the height and the depth it is not above.
  double height = 0;
  double depth = 0;
};

// The heights a program moves at above the work, each with the option
// that sets it (the safe height always; the others when given).
struct HeightOption {
  const char* option;
  std::optional<double> z;
};
std::vector<HeightOption> HeightsAboveTheWork(const ConvertSettings& settings,
                                              const MachineSetup& setup);

// Scans argv[1] to argv[argc - 1] left to right into `settings` and
// `options` (an option given twice keeps its last value), derives the
// inverse velocities, and says what the run does next. An unknown long
// option wins over everything, then help, --version, a missing input and
// bad values. Arguments that start with "--" are long options (a bare
// "--" is ignored); any other is a one-letter key.
// The machine file (--config) is read through `files`; without them it
// cannot be opened.
ScanResult ParseOptions(int argc, const char* const* argv,
                        ConvertSettings* settings, RunOptions* options,
                        quenlith::InputFiles* files = nullptr);

// The default output name: everything after the last '.' of the input name
// is replaced by "nc" (board.drl gives board.nc, a.b.c gives a.b.nc). When
// the last '.' is in a folder's name, ".nc" is appended (rev.v2/board gives
// rev.v2/board.nc). A name without '.' is returned unchanged.
std::string DeriveOutputName(const std::string& input_file_name);

#endif  // QUENLITH_CONVERT_OPTIONS_H_
