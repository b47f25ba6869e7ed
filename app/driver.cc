#include "app/driver.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/file_order_run.h"
#include "app/input_file.h"
#include "app/messages.h"
#include "app/output_file.h"
#include "app/platform.h"
#include "app/report.h"
#include "app/usage.h"
#include "board/tool_table.h"
#include "drill/drill_reader.h"
#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"
#include "gcode/gcode_writer.h"
#include "preview/preview_svg.h"
#include "route/order_holes.h"
#include "route/route_figures.h"

namespace {

int ReportReadError(const ReadResult& result, const std::string& input_name) {
  switch (result.status) {
  case READ_COORD_RANGE:
    return ReportCoordinateRange(input_name, result.line);
  case READ_TOO_MANY_TOOLS:
    return ReportTooManyTools(input_name, result.line);
  default:  // READ_IO_ERROR; READ_OK never reaches here
    return ReportReadFailed(input_name);
  }
}

GCodeLayout LayoutFor(const ConvertSettings& settings,
                      const RunOptions& options) {
  GCodeLayout layout;
  layout.use_tools = options.use_tools;
  layout.higher_val = settings.higher_val;
  layout.lower_val = settings.lower_val;
  layout.feed = options.machine.feed;
  layout.spindle = options.machine.spindle;
  layout.unit = options.output_unit;
  return layout;
}

// --units, --report and --preview need the file's survey.
bool NeedsSurvey(const RunOptions& options) {
  return options.output_unit || options.report || options.preview;
}

// With a survey (stored in *facts) the whole file is read first; --units
// then reads it as its declarations say, the plain reading as always.
ReadResult ReadHoles(ByteSource* input, const ConvertSettings& settings,
                     const RunOptions& options, CToolTable* table,
                     DrillFileFacts* facts) {
  if (!NeedsSurvey(options)) {
    return ReadDrillFile(input, settings.unit, options.use_tools, table);
  }
  std::string text;
  if (!ReadAllBytes(input, &text)) {
    return {READ_IO_ERROR, 0};
  }
  *facts = SurveyDrillFile(text);
  if (!options.output_unit) {
    CStringSource source(text);
    return ReadDrillFile(&source, settings.unit, options.use_tools, table);
  }
  ExcellonSettings excellon;
  excellon.output_unit = *options.output_unit;
  excellon.use_tools = options.use_tools;
  ExcellonNotes notes;
  const ReadResult read =
      ReadExcellonFile(text, *facts, excellon, table, &notes);
  PrintExcellonNotes(notes);
  return read;
}

// Holes drilled in the order the file gives them go out as they are read:
// none need to be kept.
bool DrillsInFileOrder(const RunOptions& options,
                       const DistanceMetric& metric) {
  return metric.mode == DIST_NONE && !options.use_tools &&
         !NeedsSurvey(options);
}

int RunInFileOrder(ByteSource* input, COutputFile* output,
                   const ConvertSettings& settings, const RunOptions& options) {
  const FileOrderResult result = ConvertInFileOrder(
      input, settings.unit, LayoutFor(settings, options), output);
  if (!result.read.ok()) {
    return ReportReadError(result.read, options.input_file_name);
  }
  if (!result.written || !output->Commit()) {
    return ReportWriteFailed(options.output_file_name);
  }
  return kExitSuccess;
}

// Two output names for one file would lose the first one written.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code error;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a, error);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b, error);
  return error ? a == b : pa == pb;
}

// Everything a run learns about the holes, from reading to the report.
struct Job {
  CToolTable table;
  DrillFileFacts facts;
  FileOrderFigures file_order;  // measured before ordering, for --report
  std::vector<double> diameters;
  bool refined = false;
};

ReadResult ReadJob(ByteSource* input, const ConvertSettings& settings,
                   const RunOptions& options, const DistanceMetric& metric,
                   Job* job) {
  const ReadResult read =
      ReadHoles(input, settings, options, &job->table, &job->facts);
  if (read.ok() && options.report) {
    job->file_order = MeasureFileOrder(job->table, metric);
  }
  return read;
}

void OrderJob(const ConvertSettings& settings, const RunOptions& options,
              const DistanceMetric& metric, Job* job) {
  if (options.refine) {
    OrderHolesRefined(&job->table, metric);
  } else {
    OrderHoles(&job->table, metric);
  }
  job->refined = options.refine && metric.mode != DIST_NONE;
  job->diameters = SlotDiameters(job->table, job->facts, options.use_tools,
                                 options.output_unit, settings.unit);
}

// The program and the preview, each written in full to its temporary file.
int WriteJob(const Job& job, const ConvertSettings& settings,
             const RunOptions& options, COutputFile* output,
             COutputFile* preview) {
  if (!WriteGCode(output, job.table, LayoutFor(settings, options))) {
    return ReportWriteFailed(options.output_file_name);
  }
  if (options.preview &&
      !WritePreviewSvg(preview, job.table,
                       {job.diameters, RouteStarts(job.table, job.refined)})) {
    return ReportWriteFailed(*options.preview);
  }
  return kExitSuccess;
}

int CommitOutputs(const RunOptions& options, COutputFile* output,
                  COutputFile* preview) {
  if (!output->Commit()) {
    return ReportWriteFailed(options.output_file_name);
  }
  if (options.preview && !preview->Commit()) {
    return ReportWriteFailed(*options.preview);
  }
  return kExitSuccess;
}

void PrintJobReport(const Job& job, const ConvertSettings& settings,
                    const RunOptions& options, const DistanceMetric& metric) {
  ReportInput report;
  report.ordered = &job.table;
  report.diameters = &job.diameters;
  report.file_order = &job.file_order;
  report.facts = &job.facts;
  report.velocities = metric;
  report.refined = job.refined;
  report.use_tools = options.use_tools;
  report.output_unit = options.output_unit;
  report.unit = settings.unit;
  PrintReport(report);
}

int OpenOutputs(const RunOptions& options, const CInputFile& input,
                COutputFile* output, COutputFile* preview) {
  if (!output->Open(options.output_file_name, input.identity())) {
    return ReportOpenOutputFailed(options.output_file_name);
  }
  if (options.preview &&
      (SamePath(*options.preview, options.output_file_name) ||
       !preview->Open(*options.preview, input.identity()))) {
    return ReportOpenOutputFailed(*options.preview);
  }
  return kExitSuccess;
}

}  // namespace

int RunDriver(int argc, const char* const* argv, ConvertSettings* settings) {
  InitPlatform();
  PrintBanner();
  RunOptions options;
  const ScanResult scan = ParseOptions(argc, argv, settings, &options);
  switch (scan.action) {
  case SCAN_HELP:
    PrintUsage();
    return kExitSuccess;
  case SCAN_LONG_HELP:
    PrintUsage();
    PrintLongOptions();
    return kExitSuccess;
  case SCAN_VERSION:
    return kExitSuccess;  // the banner says it all
  case SCAN_NO_INPUT:
    PrintUsage();
    return kExitUsage;
  case SCAN_BAD_VALUE:
    return ReportOptionRange(scan.bad_option);
  case SCAN_UNKNOWN_OPTION:
    return ReportUnknownOption(scan.bad_option, scan.hint);
  case SCAN_VALUE_APART:
    return ReportValueApart(scan.bad_option, scan.hint);
  case SCAN_VALUE_UNWANTED:
    return ReportValueUnwanted(scan.bad_option);
  case SCAN_RUN:
    break;
  }
  if (options.output_file_name.empty()) {
    options.output_file_name = DeriveOutputName(options.input_file_name);
  }
  return RunConversion(*settings, options);
}

int RunConversion(const ConvertSettings& settings, const RunOptions& options) {
  CInputFile input;
  if (!input.Open(options.input_file_name)) {
    return ReportOpenInputFailed(options.input_file_name);
  }
  COutputFile output;
  COutputFile preview;
  if (const int failed = OpenOutputs(options, input, &output, &preview)) {
    return failed;
  }
  const DistanceMetric metric = MetricFromSettings(settings);
  if (DrillsInFileOrder(options, metric)) {
    return RunInFileOrder(&input, &output, settings, options);
  }
  Job job;
  const ReadResult read = ReadJob(&input, settings, options, metric, &job);
  if (!read.ok()) {
    return ReportReadError(read, options.input_file_name);
  }
  OrderJob(settings, options, metric, &job);
  // Every output is written in full before any replaces its name.
  if (const int failed = WriteJob(job, settings, options, &output, &preview)) {
    return failed;
  }
  if (const int failed = CommitOutputs(options, &output, &preview)) {
    return failed;
  }
  if (options.report) {
    PrintJobReport(job, settings, options, metric);
  }
  return kExitSuccess;
}
