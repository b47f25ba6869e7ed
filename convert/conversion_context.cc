/*
 * Connects a run to its caller's hooks for progress and cancelling, and derives from the options
 * what several steps need: the writer's layout, the spindle test and the list of drill files.
 */
#include "convert/conversion_context.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/messages.h"

void Progress(const Conversion& run, quenlith::Stage stage, double share) {
  if (run.hooks.progress) {
    run.hooks.progress(stage, share);
  }
}

bool Cancelled(const Conversion& run) {
  // Without a cancel flag a run cannot be stopped this way.
  if (run.hooks.cancel == nullptr || !run.hooks.cancel->load()) {
    return false;
  }
  // The error is recorded here, so a caller that gets true only has to return its status.
  ReportCancelled(run.d);
  return true;
}

GCodeLayout LayoutFor(const ConvertSettings& settings,
                      const RunOptions& options, bool use_tools,
                      const std::vector<BitRow>& bits) {
  GCodeLayout layout;
  layout.bits = bits;
  layout.machine = options.setup;
  // Such a program pauses for the spindle to be started by hand.
  layout.machine.spindle_by_hand =
      options.setup.spindle_by_hand || NeverStartsTheSpindle(options, bits);
  layout.use_tools = use_tools;
  layout.higher_val = settings.higher_val;
  layout.lower_val = settings.lower_val;
  layout.unit = options.output_unit;
  return layout;
}

bool NeverStartsTheSpindle(const RunOptions& options,
                           const std::vector<BitRow>& bits) {
  // One bit with a spindle speed makes this false. With no bits none_of is true, and the dialect
  // and the option alone decide.
  return options.setup.dialect->sets_modes && !options.setup.spindle &&
         std::none_of(bits.begin(), bits.end(),
                      [](const BitRow& bit) { return !!bit.spindle; });
}

std::vector<std::string> InputNames(const RunOptions& options) {
  std::vector<std::string> names = {options.input_file_name};
  names.insert(names.end(), options.add_files.begin(), options.add_files.end());
  return names;
}
