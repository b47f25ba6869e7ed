#include "convert/settings_files.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/exit_status.h"
#include "convert/messages.h"

namespace {

// A small file of settings (a "$$" dump, a bit file), read whole or not
// at all: a device without end, or a file cut short, would leave some
// out without a word. `what` names it in the errors. Returns 0, or the
// failure's status.
int ReadSettingsFile(const Conversion& run, const std::string& name,
                     const char* what, std::string* text) {
  const std::unique_ptr<ByteSource> file = run.inputs->Open(name);
  if (file == nullptr) {
    return ReportOpenInputFailed(run.d, name);
  }
  switch (ReadWholeUpTo(file.get(), kMaxSettingsFileBytes, text)) {
  case WHOLE_READ_OK:
    break;
  case WHOLE_READ_ERROR:
    return ReportSettingsFileReadFailed(run.d, what, name);
  case WHOLE_READ_TOO_LARGE:
    return ReportSettingsFileTooLarge(run.d, what, name);
  }
  return kExitSuccess;
}

}  // namespace

int ReadMotionLimits(Conversion* run) {
  const RunOptions& options = run->options;
  MotionLimits& motion = run->motion;
  if (options.grbl_settings) {
    const std::string& name = *options.grbl_settings;
    std::string dump;
    if (const int failed =
            ReadSettingsFile(*run, name, "GRBL settings", &dump)) {
      return failed;
    }
    GrblSettingProblem problem;
    const int taken = ReadGrblSettings(dump, &motion, &problem);
    if (taken < 0) {
      return ReportGrblSettingRange(run->d, name, problem);
    }
    if (taken == 0) {
      WarnNoGrblSettings(run->d, name);
    }
  }
  motion.max_rate = options.rapid.value_or(motion.max_rate);
  motion.max_accel = options.accel.value_or(motion.max_accel);
  motion.junction_deviation =
      options.junction_deviation.value_or(motion.junction_deviation);
  motion.spindle_wait = options.spindle_wait;
  return kExitSuccess;
}

int ReadBitFile(Conversion* run) {
  if (!run->options.bit_file) {
    return kExitSuccess;
  }
  const std::string& name = *run->options.bit_file;
  std::string text;
  if (const int failed = ReadSettingsFile(*run, name, "bit file", &text)) {
    return failed;
  }
  BitFileProblem problem;
  if (!ReadBitLibrary(text, &run->bit_rows, &problem)) {
    return ReportBitFileLine(run->d, name, problem);
  }
  if (run->bit_rows.empty()) {
    return ReportBitFileEmpty(run->d, name);
  }
  // A bit's own peck or step that would take more than the limit of
  // pecks or passes is the user's to mend before anything is written.
  const double travel =
      run->options.setup.retract.value_or(run->settings.higher_val);
  const double depth = run->settings.lower_val;
  for (const BitRow& row : run->bit_rows) {
    if (row.peck && !StepsWithinLimit(travel, depth, *row.peck)) {
      return ReportBitBeyondLimit(run->d, name, row.diameter, "peck");
    }
    if (row.step &&
        !StepsWithinLimit(std::min(travel, 0.0), depth, *row.step)) {
      return ReportBitBeyondLimit(run->d, name, row.diameter, "step");
    }
  }
  BitSettings& bits = run->bits.emplace(run->bits.value_or(BitSettings()));
  for (const BitRow& row : run->bit_rows) {
    bits.bits.push_back(row.diameter);
  }
  return kExitSuccess;
}
