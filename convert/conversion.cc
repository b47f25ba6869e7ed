/*
 * Runs a conversion from settings or raw arguments to a finished result. ConvertArguments scans
 * the arguments and hands a valid set to Convert, which builds the shared Conversion and lets
 * ConvertBoard take it through checks, reading, ordering and writing. The steps report into one
 * Diagnostics, and a step that returns a nonzero status ends the run. Finish then copies status,
 * error and warnings from there into the result, so a failure must be recorded in the Diagnostics
 * and not just returned.
 */
#include "convert/conversion.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/exit_status.h"
#include "convert/messages.h"
#include "convert/order_job.h"
#include "convert/prepare_board.h"
#include "convert/read_job.h"
#include "convert/settings_files.h"
#include "convert/write_job.h"
#include "report/report_json.h"

namespace {}  // namespace

std::vector<std::string> FilesRead(const RunOptions& options) {
  std::vector<std::string> read = InputNames(options);
  // The optional files are listed only when they were given.
  for (const std::optional<std::string>& file :
       {options.config, options.grbl_settings, options.bit_file}) {
    if (file) {
      read.push_back(*file);
    }
  }
  return read;
}

namespace {

// The drill files of one job, each once: the input merged with itself (by
// any name, a link too) would drill every hole twice.
int CheckDrillFilesDiffer(const Conversion& run) {
  const std::vector<std::string> names = InputNames(run.options);
  for (size_t i = 0; i < names.size(); ++i) {
    // Starting at i + 1 compares each pair once and no name with itself; three files make three
    // comparisons.
    for (size_t j = i + 1; j < names.size(); ++j) {
      if (run.inputs->SameFile(names[i], names[j])) {
        return ReportSameInputTwice(run.d, names[i], names[j]);
      }
    }
  }
  return kExitSuccess;
}

// One program per tool has names of its own beside the output's: there
// are none beside a stream.
int CheckSplitTarget(const Conversion& run) {
  if (Splits(run.options, run.options.use_tools) &&
      run.outputs->IsStream(run.options.output_file_name)) {
    return ReportSplitToStream(run.d, run.options.output_file_name);
  }
  return kExitSuccess;
}

// The plain list of moves keeps its bytes whatever its heights; one at or
// below the depth is said (a machine refuses it).
void WarnAboutHeights(const Conversion& run) {
  // The work's surface is Z0: a program whose depth is not below it
  // drills nothing, which nothing else in its run would tell.
  if (run.settings.lower_val >= 0) {
    WarnDepthAboveTheWork(run.d, run.settings.lower_val);
  }
  // For a dialect that sets modes, the depth warning above is the only one given here.
  if (run.options.setup.dialect->sets_modes) {
    return;
  }
  for (const HeightOption& height :
       HeightsAboveTheWork(run.settings, run.options.setup)) {
    // A height equal to the depth counts too: with both at -2 the tool would not be lifted at all.
    if (height.z && *height.z <= run.settings.lower_val) {
      WarnHeightAtDepth(run.d, height.option, *height.z,
                        run.settings.lower_val);
    }
  }
}

// Returns the exit status of the first step that fails. The motion limits and bit file are read
// through the non-const pointer; from then on the run is used as const.
int ConvertBoard(Conversion* run_to_set) {
  WarnAboutHeights(*run_to_set);
  if (const int failed = ReadMotionLimits(run_to_set)) {
    return failed;
  }
  if (const int failed = ReadBitFile(run_to_set)) {
    return failed;
  }
  const Conversion& run = *run_to_set;
  const RunOptions& options = run.options;
  // Needs the bit rows read just above, since a spindle speed given by a single bit is enough to
  // silence this warning.
  if (!options.setup.spindle_by_hand &&
      NeverStartsTheSpindle(options, run.bit_rows)) {
    WarnSpindleNeverStarts(run.d);
  }
  // Both checks come before the input is opened and the outputs are created, so a run refused here
  // has made no output.
  if (const int failed = CheckDrillFilesDiffer(run)) {
    return failed;
  }
  if (const int failed = CheckSplitTarget(run)) {
    return failed;
  }
  const std::unique_ptr<ByteSource> file =
      run.inputs->Open(options.input_file_name);
  if (file == nullptr) {
    return ReportOpenInputFailed(run.d, options.input_file_name);
  }
  // Reads pass from input through start to file. Each wrapper holds a pointer to the one before
  // it, so the three must stay alive, in this order, until reading is done. The start source is
  // also handed to the readers by itself, for the bytes it recorded.
  CRecordingSource start(file.get(), kScaleSampleBytes);
  CLineLimitSource input(&start, kMaxLineBytes);
  Sinks sinks;
  // Comes after the input has been opened, so that a missing drill file creates no outputs.
  if (const int failed = CreateOutputs(run, &sinks)) {
    return failed;
  }
  Progress(run, quenlith::Stage::kRead, 0);
  const DistanceMetric metric = MetricFromSettings(run.settings);
  // This path writes while it reads and builds no Job, so preparing, ordering and the report below
  // are all passed by.
  if (DrillsInFileOrder(options, metric)) {
    const int status = RunInFileOrder(run, &input, start, sinks.program);
    Progress(run, quenlith::Stage::kWrite, 1);
    return status;
  }
  Job job;
  if (const int failed = ReadBoard(run, &input, start, &job)) {
    return failed;
  }
  if (const int failed = PrepareBoard(run, &job)) {
    return failed;
  }
  // Must follow reading and preparing, because the choice depends on the board's table, and must
  // precede ordering and writing, which receive it in the job.
  job.use_tools = ToolChangesForTheBoard(run, job.table);
  // Cancelled has already recorded the error, so its status is the one to return. Asking both
  // before and after the ordering keeps a stopped run from going on to write.
  if (Cancelled(run)) {
    return run.d->error().status;
  }
  Progress(run, quenlith::Stage::kOrder, 0);
  OrderJob(run, metric, &job);
  if (Cancelled(run)) {
    return run.d->error().status;
  }
  Progress(run, quenlith::Stage::kWrite, 0);
  if (const int failed = WriteJob(run, &job, sinks)) {
    return failed;
  }
  if (options.report) {
    MakeReport(run, job, metric);
  }
  Progress(run, quenlith::Stage::kWrite, 1);
  return kExitSuccess;
}

// Takes the status from the diagnostics, whatever the result held before, and passes the warnings
// into the JSON report if there is one.
quenlith::Result Finish(const Diagnostics& d, quenlith::Result result) {
  result.status = d.error().status;
  result.error = d.error();
  result.warnings = d.warnings();
  if (!result.report_json.empty()) {
    result.report_json = WithJsonWarnings(result.report_json, result.warnings);
  }
  return result;
}

}  // namespace

int ReportOptionsProblem(Diagnostics* d, const ScanResult& scan,
                         const RunOptions& options) {
  switch (scan.action) {
  case SCAN_NO_INPUT:
    return ReportNoInput(d);
  case SCAN_BAD_VALUE:
    return ReportOptionRange(d, scan.bad_option);
  case SCAN_UNKNOWN_OPTION:
    return ReportUnknownOption(d, scan.bad_option, scan.hint);
  case SCAN_VALUE_APART:
    return ReportValueApart(d, scan.bad_option, scan.hint);
  case SCAN_VALUE_UNWANTED:
    return ReportValueUnwanted(d, scan.bad_option);
  case SCAN_BAD_SETUP:
    // This setup problem alone is reported with its two heights; the others are told with the
    // dialect's name.
    if (scan.problem == SETUP_HEIGHT_AT_DEPTH) {
      return ReportHeightAtDepth(d, scan.bad_option, scan.height, scan.depth);
    }
    return ReportSetupProblem(d, scan.problem, scan.bad_option,
                              options.setup.dialect->name);
  case SCAN_CONFIG_UNREADABLE:
    return ReportMachineFileUnreadable(d, scan.file);
  case SCAN_CONFIG_READ_FAILED:
    return ReportSettingsFileReadFailed(d, "machine file", scan.file);
  case SCAN_CONFIG_TOO_LARGE:
    return ReportSettingsFileTooLarge(d, "machine file", scan.file);
  case SCAN_CONFIG_UNKNOWN:
    return ReportMachineFileUnknown(d, scan.file, scan.line, scan.bad_option,
                                    scan.hint);
  case SCAN_CONFIG_BAD_VALUE:
    return ReportMachineFileBadValue(d, scan.file, scan.line, scan.bad_option);
  case SCAN_CONFIG_REPEATED:
    return ReportMachineFileRepeated(d, scan.file, scan.line, scan.bad_option);
  // Help and version requests count as an error here: a caller that wants to answer them must do
  // so before calling this.
  case SCAN_HELP:
  case SCAN_LONG_HELP:
  case SCAN_VERSION:
    return ReportNothingToConvert(d);
  case SCAN_RUN:
    break;
  }
  return kExitSuccess;
}

void WarnAboutArguments(Diagnostics* d, const RunOptions& options) {
  for (const std::string& argument : options.keys_without_number) {
    WarnKeyWithoutNumber(d, argument);
  }
  for (const std::string& argument : options.ignored_arguments) {
    WarnIgnoredArgument(d, argument);
  }
}

quenlith::Result Convert(const ConvertSettings& settings,
                         const RunOptions& options,
                         quenlith::InputFiles* inputs,
                         quenlith::OutputFiles* outputs,
                         const quenlith::Hooks& hooks) {
  Diagnostics d(hooks.warning);
  quenlith::Result result;
  // The run keeps references to the settings, options and hooks and pointers to d and result, so
  // all of them must outlive it. The bits are its own copy, which leaves the options unchanged.
  Conversion run{settings, options, inputs, outputs,      hooks,
                 &d,       {},      {},     options.bits, &result};
  // Out of memory in the middle of a run is one more error: what was
  // made is the caller's to drop.
  try {
    // The returned status is dropped because Finish reads the same outcome from d.
    ConvertBoard(&run);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(&d);
  }
  return Finish(d, std::move(result));
}

namespace quenlith {

Result ConvertArguments(const std::vector<std::string>& arguments,
                        InputFiles* inputs, OutputFiles* outputs,
                        const Hooks& hooks) {
  // The first entry takes the program name's place, as in a main function's argv. The other
  // pointers borrow the strings of arguments, which must not change during the scan.
  std::vector<const char*> argv = {"quenlith"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  ConvertSettings settings;
  RunOptions options;
  const ScanResult scan = ParseOptions(
      static_cast<int>(argv.size()), argv.data(), &settings, &options, inputs);
  if (scan.action != SCAN_RUN) {
    Diagnostics d(hooks.warning);
    WarnAboutArguments(&d, options);
    ReportOptionsProblem(&d, scan, options);
    return Finish(d, {});
  }
  // Convert requires an output name, so one is derived from the input when none was given.
  if (options.output_file_name.empty()) {
    options.output_file_name = DeriveOutputName(options.input_file_name);
  }
  Diagnostics d(hooks.warning);
  WarnAboutArguments(&d, options);
  quenlith::Result result = Convert(settings, options, inputs, outputs, hooks);
  // Convert keeps a Diagnostics of its own, so the argument warnings are put in front of its list,
  // in the order the hook heard them: one from the arguments and two from the run make three, the
  // argument's first.
  result.warnings.insert(result.warnings.begin(), d.warnings().begin(),
                         d.warnings().end());
  // Finish knew only Convert's warnings, so the report is given the full list.
  if (!result.report_json.empty()) {
    result.report_json = WithJsonWarnings(result.report_json, result.warnings);
  }
  return result;
}

}  // namespace quenlith
