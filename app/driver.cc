#include "app/driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/commit.h"
#include "app/commit_journal.h"
#include "app/console.h"
#include "app/input_file.h"
#include "app/output_file.h"
#include "app/platform.h"
#include "app/temp_registry.h"
#include "app/usage.h"
#include "base/text.h"
#include "convert/conversion.h"
#include "convert/exit_status.h"
#include "convert/messages.h"
#include "gcode/tool_numbers.h"
#include "report/report_json.h"

namespace {

// The drill files, the machine file and the "$$" dump, on disk.
class DiskInputs : public quenlith::InputFiles {
 public:
  explicit DiskInputs(std::string input_name)
      : input_name_(std::move(input_name)) {}

  std::unique_ptr<ByteSource> Open(const std::string& name) override {
    auto file = std::make_unique<CInputFile>();
    if (!file->Open(name)) {
      return nullptr;
    }
    if (name == input_name_) {
      input_identity_ = file->identity();
    }
    return file;
  }

  // By what the system says, a link too; a file that is not there is no
  // other's (its open says so).
  bool SameFile(const std::string& a, const std::string& b) override {
    FileIdentity first;
    if (!IdentifyPath(a, &first) || !first.name_in_folder.empty()) {
      return false;
    }
    FileIdentity second;
    return IdentifyPath(b, &second) && ::SameFile(first, second);
  }

  // The drill file's identity once it was opened: no output may be it.
  const FileIdentity& input_identity() const { return input_identity_; }

 private:
  std::string input_name_;
  FileIdentity input_identity_;
};

// Two names for one file, by what the system says: writing one would lose
// what the other holds. Names that cannot be identified are different.
bool SamePath(const std::string& a, const std::string& b) {
  FileIdentity first;
  FileIdentity second;
  return IdentifyPath(a, &first) && IdentifyPath(b, &second) &&
         SameFile(first, second);
}

// The outputs, each written in full to a temporary file before any takes
// its name; a stream name (/dev/stdout, /dev/fd/N) is written straight
// through.
class DiskOutputs : public quenlith::OutputFiles {
 public:
  // `taken`: every file the run reads, which no output may replace by any
  // name. `standard_output`: the real standard output when the console
  // was sent elsewhere, or -1.
  DiskOutputs(const DiskInputs* inputs, std::vector<std::string> taken,
              int standard_output)
      : inputs_(inputs),
        taken_(std::move(taken)),
        standard_output_(standard_output) {}

  ByteSink* Create(const std::string& name) override {
    auto file = std::make_unique<COutputFile>();
    if (!Open(name, file.get())) {
      return nullptr;
    }
    files_.emplace_back(name, std::move(file));
    return files_.back().second.get();
  }

  bool IsStream(const std::string& name) override {
    return StreamDescriptor(name) >= 0 || NamesAStream(name);
  }

  quenlith::OutputRefusal WhyRefused(const std::string& name) const override {
    return name == refused_name_ ? refusal_ : quenlith::OutputRefusal::kUnknown;
  }

  // The file made for `name`, or nullptr.
  COutputFile* Find(const std::string& name) const {
    for (const auto& [file_name, file] : files_) {
      if (file_name == name) {
        return file.get();
      }
    }
    return nullptr;
  }

 private:
  bool Open(const std::string& name, COutputFile* file) {
    refused_name_ = name;
    refusal_ = quenlith::OutputRefusal::kUnknown;
    const int stream = StreamDescriptor(name);
    bool opened = false;
    if (stream == kStandardOutputDescriptor && standard_output_ >= 0) {
      opened = file->OpenStream(standard_output_);
    } else if (stream >= 0) {
      opened = file->OpenStream(stream);
    } else {
      for (const std::string& taken : taken_) {
        if (SamePath(name, taken)) {
          refusal_ = quenlith::OutputRefusal::kTaken;
          return false;
        }
      }
      opened = file->Open(name, inputs_->input_identity());
      refusal_ = file->refusal();
    }
    taken_.push_back(name);
    return opened;
  }

  const DiskInputs* inputs_;
  std::vector<std::string> taken_;
  // The last output refused, and why.
  std::string refused_name_;
  quenlith::OutputRefusal refusal_ = quenlith::OutputRefusal::kUnknown;
  int standard_output_;
  std::vector<std::pair<std::string, std::unique_ptr<COutputFile>>> files_;
};

// Where the console goes, as the command line asked.
struct ConsoleRoute {
  // The real standard output, when an output goes there: the console was
  // then sent to standard error. -1 otherwise.
  int standard_output = -1;
  // With --report=json: where the JSON document goes (the real standard
  // output), and the store that holds the console text meanwhile.
  int json_output = -1;
  int console_store = -1;
};

using WarningSink = std::function<void(const std::string&)>;

// Every warning the run printed, in order, for the JSON document: the
// option scan's, the conversion's and the commit's.
struct WarningLog {
  std::vector<std::string> heard;
  WarningSink sink = [this](const std::string& text) {
    heard.push_back(text);
    PrintWarning(text);
  };
  WarningLog() = default;
  WarningLog(const WarningLog&) = delete;
  WarningLog& operator=(const WarningLog&) = delete;
};

// Files of the split pattern that this run did not write: left by an
// earlier run with other tools. Named, and removed only with
// --clean-split, by the commit.
std::vector<std::string> OtherSplitFiles(
    const std::string& output, const std::vector<std::string>& written) {
  const SplitPattern pattern = SplitPatternOf(output);
  const std::filesystem::path stem(pattern.stem);
  const std::filesystem::path folder =
      stem.has_parent_path() ? stem.parent_path() : ".";
  const std::string prefix = stem.filename().string();
  std::error_code error;
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool matches =
        name.size() > prefix.size() + pattern.extension.size() &&
        name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - pattern.extension.size(),
                     pattern.extension.size(), pattern.extension) == 0;
    const std::string path =
        stem.has_parent_path() ? (folder / name).string() : name;
    if (matches &&
        std::find(written.begin(), written.end(), path) == written.end()) {
      others.push_back(path);
    }
  }
  std::sort(others.begin(), others.end());
  return others;
}

// All outputs are prepared (on disk, closed) before any takes its name, so
// that a failure leaves every old file as it was.
quenlith::Error CommitOutputs(const RunOptions& options,
                              const quenlith::Result& result,
                              const DiskOutputs& outputs,
                              const LastStep& last_step,
                              const std::string& journal,
                              const WarningSink& warn,
                              const std::vector<std::string>& removed) {
  std::vector<std::string> names;
  if (result.split_names.empty()) {
    names.push_back(options.output_file_name);
  }
  names.insert(names.end(), result.split_names.begin(),
               result.split_names.end());
  for (const std::optional<std::string>& name :
       {options.preview, options.tool_table}) {
    if (name) {
      names.push_back(*name);
    }
  }
  std::vector<std::pair<COutputFile*, std::string>> files;
  for (const std::string& name : names) {
    if (COutputFile* file = outputs.Find(name)) {
      files.emplace_back(file, name);
    }
  }
  Diagnostics d;
  for (const auto& [file, name] : files) {
    if (!file->Prepare()) {
      return PrintError(&d, ReportWriteFailed(&d, name));
    }
  }
  const CommitResult commit =
      CommitAll(files, RenameReplacing, last_step, journal, removed);
  Diagnostics said(warn);
  for (const StrandedOutput& stranded : commit.stranded) {
    WarnStrandedOutput(&said, stranded.name, stranded.backup);
  }
  switch (commit.status) {
  case COMMIT_OK:
    return {};
  case COMMIT_LAST_STEP_FAILED:
    return ReportConsoleFailed();
  case COMMIT_BACKUP_EXISTS:
    return PrintError(&d, ReportBackupInTheWay(&d, commit.name));
  case COMMIT_NOT_A_FILE:
    return PrintError(&d, ReportOutputNotAFile(&d, commit.name));
  case COMMIT_JOURNAL_FAILED:
  case COMMIT_FAILED:
    break;
  }
  return PrintError(&d, ReportWriteFailed(&d, commit.name));
}

// The outputs that are files, not streams: the ones a commit replaces.
std::vector<std::string> FileOutputs(const RunOptions& options) {
  std::vector<std::string> files;
  for (const std::optional<std::string>& name :
       {std::optional<std::string>(options.output_file_name), options.preview,
        options.tool_table}) {
    if (name && StreamDescriptor(*name) < 0 && !NamesAStream(*name)) {
      files.push_back(*name);
    }
  }
  return files;
}

// How long a run waits for another that writes the same outputs.
constexpr int kLockWaitMs = 5000;

// Before anything is written: no output takes a name the run keeps for
// itself, the outputs are this run's alone (the lock), a commit an earlier
// run was cut off in is rolled back or finished, and the temporary files
// of killed runs go. Sets *journal to the name this run's commit writes
// down. Returns the failure, if any.
quenlith::Error GuardOutputs(const RunOptions& options, COutputLock* lock,
                             std::string* journal, const WarningSink& warn) {
  const std::vector<std::string> files = FileOutputs(options);
  Diagnostics d;
  for (const std::string& name : files) {
    if (IsReservedOutputName(name)) {
      return PrintError(&d, ReportReservedOutputName(&d, name));
    }
  }
  if (files.empty()) {
    return {};
  }
  bool busy = false;
  if (!lock->Take(LockPathFor(files.front()), kLockWaitMs, &busy)) {
    // Where no lock can be made, no output can be either: the output's
    // own open says so.
    return busy ? PrintError(&d, ReportOutputsLocked(&d, files.front()))
                : quenlith::Error{};
  }
  *journal = JournalPathFor(files.front());
  const Recovery recovery = RecoverCommit(*journal);
  Diagnostics said(warn);
  switch (recovery.kind) {
  case RECOVERY_NONE:
    break;
  case RECOVERY_ROLLED_BACK:
  case RECOVERY_FINISHED:
    WarnRecovered(&said, recovery.kind == RECOVERY_FINISHED, recovery.touched);
    break;
  case RECOVERY_FAILED:
    return PrintError(
        &d, ReportRecoveryFailed(&d, recovery.failed, recovery.failed_backup));
  case RECOVERY_UNREADABLE:
    return PrintError(&d, ReportJournalUnreadable(&d, *journal));
  }
  // After the recovery, which tells a new output by its temporary file
  // being gone.
  for (const std::string& temp : RemoveStaleTempFiles(files)) {
    WarnStaleTempFile(&said, temp);
  }
  return {};
}

// The command line names no input: it printed its usage, which the JSON
// document tells as a usage error about -i.
quenlith::Error NoInputNamed() {
  quenlith::Error error;
  error.status = kExitUsage;
  error.kind = quenlith::ErrorKind::kUsage;
  error.concerns = "-i";
  return error;
}

// Where the JSON document goes: the standard output the run was given.
int JsonDescriptor(const ConsoleRoute& route) {
  return route.json_output >= 0 ? route.json_output : kStandardOutputDescriptor;
}

// --report=json: standard output holds one document, the report's or,
// when the run failed, {"error": ...} with what the console said (which
// goes to standard error too), its kind and what it concerns. Returns
// the run's status.
int FinishJsonReport(const quenlith::Error& failure, bool document_written,
                     const ConsoleRoute& route) {
  std::string console = route.json_output >= 0
                            ? ReleaseCapturedConsole(route.console_store)
                            : std::string();
  const std::string banner = BannerText();
  if (console.compare(0, banner.size(), banner) == 0) {
    console.erase(0, banner.size());
  }
  while (!console.empty() && console.back() == '\n') {
    console.pop_back();
  }
  // The report's document goes out only after the commit; where it did
  // not, the error is the one document on standard output.
  if (!document_written) {
    (void)WriteToDescriptor(JsonDescriptor(route), JsonError(console, failure));
  }
  return failure.status;
}

// True when an output named in `options` is the standard output: the
// program (or picture) is then the stream's only content.
bool WritesToStandardOutput(const RunOptions& options) {
  for (const std::optional<std::string>& name :
       {std::optional<std::string>(options.output_file_name), options.preview,
        options.tool_table}) {
    if (name && StreamDescriptor(*name) == kStandardOutputDescriptor) {
      return true;
    }
  }
  return false;
}

// The last --report on the command line decides whether the run answers
// in JSON, else the machine file's: a run whose options are wrong answers
// as it was asked to as well.
bool AnswersInJson(int argc, const char* const* argv,
                   const RunOptions& options) {
  for (int i = argc - 1; i >= 1; --i) {
    const std::string_view arg = TrimSpace(argv[i]);
    if (arg == "--report" || arg.rfind("--report=", 0) == 0) {
      return arg == "--report=json";
    }
  }
  return options.report_json;
}

// A refine that runs longer than this says how far it is.
constexpr std::chrono::seconds kQuietRefine{2};

// The console's side of a conversion: warnings at once, and a line at
// every tenth of a refine once it has run for a while.
quenlith::Hooks ConsoleHooks(const WarningSink& warn) {
  quenlith::Hooks hooks;
  hooks.warning = warn;
  const auto begun = std::chrono::steady_clock::now();
  hooks.progress = [begun, shown = 0](quenlith::Stage stage,
                                      double share) mutable {
    const int tenths = static_cast<int>(share * 10);
    if (stage == quenlith::Stage::kOrder && tenths > shown &&
        std::chrono::steady_clock::now() - begun > kQuietRefine) {
      shown = tenths;
      PrintRefineProgress(tenths * 10);
    }
  };
  return hooks;
}

// Converts, prints what the conversion says, and gives the outputs their
// names. Returns the failure, if any.
quenlith::Error ConvertFiles(const ConvertSettings& settings,
                             const RunOptions& options,
                             const ConsoleRoute& route, WarningLog* log,
                             bool* json_written) {
  COutputLock lock;
  std::string journal;
  if (quenlith::Error failed =
          GuardOutputs(options, &lock, &journal, log->sink);
      failed.status != kExitSuccess) {
    return failed;
  }
  DiskInputs inputs(options.input_file_name);
  DiskOutputs outputs(&inputs, FilesRead(options), route.standard_output);
  const quenlith::Result result =
      Convert(settings, options, &inputs, &outputs, ConsoleHooks(log->sink));
  if (result.status != kExitSuccess) {
    return PrintError(result.error);
  }
  std::vector<std::string> removed;
  if (!result.split_names.empty()) {
    Diagnostics d(log->sink);
    for (const std::string& other :
         OtherSplitFiles(options.output_file_name, result.split_names)) {
      if (options.clean_split) {
        removed.push_back(other);
        WarnRemovedSplitFile(&d, other);
      } else {
        WarnOtherSplitFile(&d, other);
      }
    }
  }
  if (!result.report.empty()) {
    PrintText(result.report);
  }
  if (!ConsoleWritten()) {
    return ReportConsoleFailed();
  }
  // The JSON document tells what became of the run: the report once every
  // output is in, as the commit's last step (a reader that cannot take it
  // gets the old outputs back), else the error (FinishJsonReport). It
  // holds every warning standard error showed.
  LastStep report;
  if (options.report_json) {
    report = [&] {
      *json_written =
          WriteToDescriptor(JsonDescriptor(route),
                            WithJsonWarnings(result.report_json, log->heard));
      return *json_written;
    };
  }
  return CommitOutputs(options, result, outputs, report, journal, log->sink,
                       removed);
}

}  // namespace

int RunDriver(int argc, const char* const* argv, ConvertSettings* settings) {
  InitPlatform();
  RemoveTempFilesOnInterrupt();
  RunOptions options;
  DiskInputs machine_files(std::string{});
  // The scan prints nothing: the banner can wait until it is known where
  // the console goes.
  const ScanResult scan =
      ParseOptions(argc, argv, settings, &options, &machine_files);
  if (scan.action == SCAN_RUN && options.output_file_name.empty()) {
    options.output_file_name = DeriveOutputName(options.input_file_name);
  }
  const bool asks_for_text = scan.action == SCAN_HELP ||
                             scan.action == SCAN_LONG_HELP ||
                             scan.action == SCAN_VERSION;
  const bool json = !asks_for_text && AnswersInJson(argc, argv, options);
  ConsoleRoute route;
  if (json) {
    route.json_output = CaptureConsole(&route.console_store);
    if (scan.action == SCAN_RUN && WritesToStandardOutput(options)) {
      Diagnostics d;
      return FinishJsonReport(
          PrintError(&d, ReportJsonSharesStandardOutput(&d)), false, route);
    }
  } else if (scan.action == SCAN_RUN && WritesToStandardOutput(options)) {
    route.standard_output = DivertConsoleToStandardError();
  }
  if (scan.action == SCAN_VERSION) {
    PrintText(VersionText());
    return ConsoleWritten() ? kExitSuccess : ReportConsoleFailed().status;
  }
  PrintText(BannerText());
  WarningLog log;
  Diagnostics scan_words(log.sink);
  WarnAboutArguments(&scan_words, options);
  switch (scan.action) {
  case SCAN_HELP:
    PrintUsage();
    return ConsoleWritten() ? kExitSuccess : ReportConsoleFailed().status;
  case SCAN_LONG_HELP:
    PrintUsage();
    PrintLongOptions();
    return ConsoleWritten() ? kExitSuccess : ReportConsoleFailed().status;
  case SCAN_NO_INPUT:
    PrintUsage();
    PrintUsageHint();
    return json ? FinishJsonReport(NoInputNamed(), false, route) : kExitUsage;
  default:
    break;
  }
  bool json_written = false;
  quenlith::Error failure =
      PrintError(&scan_words, ReportOptionsProblem(&scan_words, scan, options));
  if (scan.action == SCAN_RUN) {
    failure = ConvertFiles(*settings, options, route, &log, &json_written);
  }
  if (json) {
    return FinishJsonReport(failure, json_written, route);
  }
  if (failure.status == kExitSuccess && !ConsoleWritten()) {
    return ReportConsoleFailed().status;
  }
  return failure.status;
}
