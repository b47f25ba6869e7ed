// The command line: one-letter keys, each as '-', the key and its value in
// one argument (unknown keys and arguments without '-' are ignored), and
// the long options of app/option_table.h.
#ifndef QUENLITH_APP_OPTIONS_H_
#define QUENLITH_APP_OPTIONS_H_

#include <string>

#include "app/convert_settings.h"
#include "app/run_options.h"

enum ScanAction {
  SCAN_RUN,             // convert
  SCAN_HELP,            // -h or -?: the usage text
  SCAN_LONG_HELP,       // --help: the usage text and the long options
  SCAN_VERSION,         // --version: the banner alone
  SCAN_NO_INPUT,        // no input file named: print the usage text
  SCAN_BAD_VALUE,       // an option's value cannot be used; see bad_option
  SCAN_UNKNOWN_OPTION,  // "--name" that names no long option
  SCAN_VALUE_APART,     // "--feed 120": the value is not after '='
  SCAN_VALUE_UNWANTED,  // "--refine=1": a switch given a value
};

struct ScanResult {
  ScanAction action = SCAN_RUN;
  std::string bad_option;  // as the user writes it, such as "-Z" or "--feed"
  // SCAN_UNKNOWN_OPTION: the option probably meant ("--refine"), or empty.
  // SCAN_VALUE_APART: the argument as it should have been ("--feed=120").
  std::string hint;
};

// Scans argv[1] to argv[argc - 1] left to right into `settings` and
// `options` (an option given twice keeps its last value), derives the
// inverse velocities, and says what the run does next. An unknown long
// option wins over everything, then help, --version, a missing input and
// bad values. Arguments that start with "--" are long options (a bare
// "--" is ignored); any other is a one-letter key.
ScanResult ParseOptions(int argc, const char* const* argv,
                        ConvertSettings* settings, RunOptions* options);

// The default output name: everything after the last '.' of the input name
// is replaced by "nc" (board.drl gives board.nc, a.b.c gives a.b.nc). A
// name without '.' is returned unchanged.
std::string DeriveOutputName(const std::string& input_file_name);

#endif  // QUENLITH_APP_OPTIONS_H_
