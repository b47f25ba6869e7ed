#include "app/driver.h"

#include "app/exit_status.h"
#include "app/input_file.h"
#include "app/messages.h"
#include "app/output_file.h"
#include "app/platform.h"
#include "app/usage.h"
#include "drill/drill_reader.h"
#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"
#include "drill/tool_table.h"
#include "gcode/gcode_writer.h"
#include "route/order_holes.h"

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
  return layout;
}

// --units: the whole file is surveyed for its declarations first, then
// read as they say.
ReadResult ReadAsDeclared(ByteSource* input, const RunOptions& options,
                          CToolTable* table) {
  std::string text;
  if (!ReadAllBytes(input, &text)) {
    return {READ_IO_ERROR, 0};
  }
  const DrillFileFacts facts = SurveyDrillFile(text);
  ExcellonSettings settings;
  settings.output_unit = *options.output_unit;
  settings.use_tools = options.use_tools;
  ExcellonNotes notes;
  const ReadResult read =
      ReadExcellonFile(text, facts, settings, table, &notes);
  PrintExcellonNotes(notes);
  return read;
}

ReadResult ReadHoles(ByteSource* input, const ConvertSettings& settings,
                     const RunOptions& options, CToolTable* table) {
  if (options.output_unit) {
    return ReadAsDeclared(input, options, table);
  }
  return ReadDrillFile(input, settings.unit, options.use_tools, table);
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
  if (!output.Open(options.output_file_name, input.identity())) {
    return ReportOpenOutputFailed(options.output_file_name);
  }
  CToolTable table;
  const ReadResult read = ReadHoles(&input, settings, options, &table);
  if (!read.ok()) {
    return ReportReadError(read, options.input_file_name);
  }
  if (options.refine) {
    OrderHolesRefined(&table, MetricFromSettings(settings));
  } else {
    OrderHoles(&table, MetricFromSettings(settings));
  }
  if (!WriteGCode(&output, table, LayoutFor(settings, options))) {
    return ReportWriteFailed(options.output_file_name);
  }
  if (!output.Commit()) {
    return ReportWriteFailed(options.output_file_name);
  }
  return kExitSuccess;
}
