// The conversion as a library: drill files in, a program (or one per
// tool), a tool table, a preview and a report out. Everything it reads
// comes through InputFiles and everything it writes goes to OutputFiles;
// what it says comes back as a list of warnings and one error with its
// exit status. No file system, console, signals or global state: the
// command line (app/) and the page (web/) are shells around it.
#ifndef QUENLITH_CONVERT_CONVERSION_H_
#define QUENLITH_CONVERT_CONVERSION_H_

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "convert/convert_settings.h"
#include "convert/diagnostics.h"
#include "convert/files.h"
#include "convert/options.h"
#include "convert/run_options.h"

// The steps of a conversion, in order, for a progress display.
enum ConversionStage {
  STAGE_READ,   // the drill files
  STAGE_ORDER,  // the route (--refine reports its share as it goes)
  STAGE_WRITE,  // the program and the other outputs
};

struct ConversionHooks {
  // Hears each warning as it arises (optional): the list keeps them too.
  std::function<void(const std::string&)> warning;
  // Hears the share done (0 to 1) of each stage as it goes (optional).
  std::function<void(ConversionStage, double)> progress;
  // Set by the caller (from any thread) to stop the run between its steps:
  // it then fails with "cancelled" and its outputs are to be dropped.
  const std::atomic<bool>* cancel = nullptr;
};

struct ConversionResult {
  // 0 when everything was written; else the exit status, with the error's
  // text and the option or input it concerns.
  int status = 0;
  ConversionError error;
  std::vector<std::string> warnings;  // without "quenlith: warning: "
  std::string report;                 // --report's text
  std::string report_json;            // --report=json's document
  // The names of the outputs made, in the order they were made.
  std::vector<std::string> outputs;
  std::vector<std::string> split_names;  // --tool-change=split's programs
};

// Converts the input named in `options` into the outputs named there.
// REQUIRES: options.input_file_name and options.output_file_name are set.
ConversionResult Convert(const ConvertSettings& settings,
                         const RunOptions& options, InputFiles* inputs,
                         OutputFiles* outputs,
                         const ConversionHooks& hooks = {});

// Every file a run reads: the drill files, the machine file, the GRBL
// settings and the bit file. No output may be one of them, by any name.
std::vector<std::string> FilesRead(const RunOptions& options);

// The options as the command line takes them (without the program's
// name), the machine file read through `inputs`, then Convert. A usage
// problem fails as the command line does, with its words; -h, --help and
// --version fail with the usage status, as they convert nothing.
ConversionResult ConvertArguments(const std::vector<std::string>& arguments,
                                  InputFiles* inputs, OutputFiles* outputs,
                                  const ConversionHooks& hooks = {});

// What the option scan read but warns of: keys without a number, and the
// arguments it ignored.
void WarnAboutArguments(Diagnostics* d, const RunOptions& options);

// What the option scan found wrong, in the command line's words (the
// command line prints its usage text for SCAN_NO_INPUT itself). Returns
// the exit status.
int ReportOptionsProblem(Diagnostics* d, const ScanResult& scan,
                         const RunOptions& options);

#endif  // QUENLITH_CONVERT_CONVERSION_H_
