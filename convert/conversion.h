// The conversion inside the library: drill files in, a program (or one
// per tool), a tool table, a preview and a report out, from the settings
// the option scan made. Everything it reads comes through InputFiles and
// everything it writes goes to OutputFiles; what it says comes back as a
// list of warnings and one error with its exit status. No file system,
// console, signals or global state: the command line (app/) calls
// Convert with the options it scanned itself; every other caller takes
// quenlith::ConvertArguments (quenlith/quenlith.h).
#ifndef QUENLITH_CONVERT_CONVERSION_H_
#define QUENLITH_CONVERT_CONVERSION_H_

#include <string>
#include <vector>

#include "convert/convert_settings.h"
#include "convert/diagnostics.h"
#include "convert/options.h"
#include "convert/run_options.h"
#include "quenlith/quenlith.h"

// Converts the input named in `options` into the outputs named there.
// REQUIRES: options.input_file_name and options.output_file_name are set.
quenlith::Result Convert(const ConvertSettings& settings,
                         const RunOptions& options,
                         quenlith::InputFiles* inputs,
                         quenlith::OutputFiles* outputs,
                         const quenlith::Hooks& hooks = {});

// Every file a run reads: the drill files, the machine file, the GRBL
// settings and the bit file. No output may be one of them, by any name.
std::vector<std::string> FilesRead(const RunOptions& options);

// What the option scan read but warns of: keys without a number, and the
// arguments it ignored.
void WarnAboutArguments(Diagnostics* d, const RunOptions& options);

// What the option scan found wrong, in the command line's words (the
// command line prints its usage text for SCAN_NO_INPUT itself). Returns
// the exit status.
int ReportOptionsProblem(Diagnostics* d, const ScanResult& scan,
                         const RunOptions& options);

#endif  // QUENLITH_CONVERT_CONVERSION_H_
