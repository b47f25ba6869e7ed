// One whole run of the program, as the user sees it.
#ifndef QUENLITH_APP_DRIVER_H_
#define QUENLITH_APP_DRIVER_H_

#include <string>

#include "app/convert_settings.h"
#include "app/options.h"

// Start-up, banner, option scan, then the usage text or the conversion.
// `settings` is the process-wide record the scan fills. Returns the exit
// status.
int RunDriver(int argc, const char* const* argv, ConvertSettings* settings);

// Converts the input named in `options` into the output named there:
// opens both, reads, orders, writes, and makes the output permanent only
// when all of it worked. Prints one message on failure. With
// --report=json the report's document is written to the standard output
// the run was given before the outputs take their names (*json_written
// then true). Returns the exit status.
// REQUIRES: options.input_file_name and options.output_file_name are set.
int RunConversion(const ConvertSettings& settings, const RunOptions& options,
                  bool* json_written);

#endif  // QUENLITH_APP_DRIVER_H_
