// What a run takes from its options besides ConvertSettings: the files,
// the machine and everything done to the board; the option scan
// (convert/options.h) fills it, the conversion only reads it.
#ifndef QUENLITH_CONVERT_RUN_OPTIONS_H_
#define QUENLITH_CONVERT_RUN_OPTIONS_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "board/alignment.h"
#include "board/bits.h"
#include "board/drill_point.h"
#include "board/length_unit.h"
#include "board/slots.h"
#include "board/transform.h"
#include "gcode/dialect.h"
#include "gcode/job_time.h"
#include "gcode/program_text.h"
#include "route/refine_route.h"

struct RunOptions {
  std::string input_file_name;
  std::string output_file_name;  // empty: derived from the input name
  bool use_tools = false;        // holes per tool, with tool changes
  // -t or --tool-changes given, on or off; when neither is, a machine and
  // --bits turn tool changes on (tools_by_default), for a board of more
  // than one size.
  bool tools_given = false;
  bool tools_by_default = false;
  bool help_requested = false;  // -h or -?
  // Long options, each "--name" or "--name=value".
  bool refine = false;                            // --refine
  unsigned refine_effort = kDefaultRefineEffort;  // --refine=EFFORT
  bool report_json = false;                       // --report=json
  // --units: read the file as Excellon and write this unit; -u is unused.
  std::optional<LengthUnit> output_unit;
  bool report = false;                 // --report
  std::optional<std::string> preview;  // --preview=FILE.svg
  // --machine and the options of the machine's moves, as the writer
  // takes them (--feed and --spindle among them).
  MachineSetup setup;
  std::optional<std::string> tool_table;  // --tool-table=FILE
  std::optional<std::string> config;      // --config=FILE, the machine file
  // A whole board in one job.
  std::vector<std::string> add_files;   // --add, in order
  BoardTransform transform;             // --mirror, --origin, --offset
  std::optional<BitSettings> bits;      // --bits, --bit-tolerance, ...
  std::optional<double> bit_tolerance;  // default 0.1 mm
  std::optional<std::string> bit_file;  // --bit-file=FILE
  // --alignment-holes=DIAMETER[,4] and --alignment-margin (default 5 mm).
  AlignmentHoles alignment;
  std::optional<double> alignment_margin;
  bool mill_larger = false;
  // --clean-split: the split programs of an earlier run with other tools
  // are removed with this run's commit.
  bool clean_split = false;
  SlotMode slots = SLOTS_DRILL;
  bool slots_given = false;  // --slots named on the command line or file
  // The travel available from where the machine is zeroed.
  std::optional<CDrillPoint> work_area;  // --work-area=X,Y: 0..X, 0..Y
  std::optional<double> z_max;           // --z-max=Z
  // The machine's constants for the job time, in mm/min, mm/s^2 and mm.
  std::optional<std::array<double, 3>> rapid;  // --rapid=X,Y,Z
  std::optional<std::array<double, 3>> accel;  // --accel=X,Y,Z
  std::optional<double> junction_deviation;    // --junction-deviation
  std::optional<double> spindle_wait;          // --spindle-wait, seconds
  std::optional<std::string> grbl_settings;    // --grbl-settings=FILE
  // One-letter numeric keys whose value holds no number, as written
  // ("-Z=5"): they read as 0, with a warning.
  std::vector<std::string> keys_without_number;
  // Arguments the scan does not read (an unknown key, a word without '-'),
  // as written: each is ignored, with a warning.
  std::vector<std::string> ignored_arguments;
};

#endif  // QUENLITH_CONVERT_RUN_OPTIONS_H_
