// What the driver keeps of the command line besides ConvertSettings.
#ifndef QUENLITH_APP_RUN_OPTIONS_H_
#define QUENLITH_APP_RUN_OPTIONS_H_

#include <optional>
#include <string>

#include "board/length_unit.h"

constexpr long kMaxSpindleRpm = 100000;

// The values of --feed and --spindle, once checked.
struct MachineWords {
  std::optional<double> feed;   // a finite rate greater than 0
  std::optional<long> spindle;  // 1 to kMaxSpindleRpm
};

struct RunOptions {
  std::string input_file_name;
  std::string output_file_name;  // empty: derived from the input name
  bool use_tools = false;        // holes per tool, with tool changes
  bool help_requested = false;   // -h or -?
  // Long options, each "--name" or "--name=value".
  bool long_help_requested = false;  // --help
  bool version_requested = false;    // --version
  bool refine = false;               // --refine
  MachineWords machine;              // --feed, --spindle
  // --units: read the file as Excellon and write this unit; -u is unused.
  std::optional<LengthUnit> output_unit;
  bool report = false;                 // --report
  std::optional<std::string> preview;  // --preview=FILE.svg
};

#endif  // QUENLITH_APP_RUN_OPTIONS_H_
