// What every step of a conversion works with: the settings and options,
// the files, the hooks and the diagnostics of one run, and the helpers
// that report through them.
#ifndef QUENLITH_CONVERT_CONVERSION_CONTEXT_H_
#define QUENLITH_CONVERT_CONVERSION_CONTEXT_H_

#include <optional>
#include <string>
#include <vector>

#include "board/bit_library.h"
#include "board/bits.h"
#include "convert/convert_settings.h"
#include "convert/diagnostics.h"
#include "convert/run_options.h"
#include "gcode/job_time.h"
#include "gcode/program_text.h"
#include "quenlith/quenlith.h"

// One conversion: what it was given, and where it says what it has to say.
struct Conversion {
  const ConvertSettings& settings;
  // What the command line said. Whether a board of one size changes
  // tools is the job's (Job::use_tools), decided once it is read.
  const RunOptions& options;
  quenlith::InputFiles* inputs;
  quenlith::OutputFiles* outputs;
  const quenlith::Hooks& hooks;
  Diagnostics* d;
  // What the job time uses: GRBL's defaults, a "$$" dump, then the
  // options that name them.
  MotionLimits motion;
  std::vector<BitRow> bit_rows;  // of --bit-file
  // The bits the tools are matched to: --bits, with the bit file's bits.
  std::optional<BitSettings> bits;
  quenlith::Result* result;
};

void Progress(const Conversion& run, quenlith::Stage stage, double share);

// True (with the error said) when the caller asked the run to stop.
bool Cancelled(const Conversion& run);

// The writer's layout for the options, with tool changes or without
// (`use_tools`: the options' choice, or the board's once it is known).
GCodeLayout LayoutFor(const ConvertSettings& settings,
                      const RunOptions& options, bool use_tools,
                      const std::vector<BitRow>& bits = {});

// A machine's program with no spindle speed, of the options or of any
// bit, never starts the spindle.
bool NeverStartsTheSpindle(const RunOptions& options,
                           const std::vector<BitRow>& bits);

// The drill files of the job: the input, then the --add files.
std::vector<std::string> InputNames(const RunOptions& options);

#endif  // QUENLITH_CONVERT_CONVERSION_CONTEXT_H_
