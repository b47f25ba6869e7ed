// One whole run of the program, as the user sees it.
#ifndef QUENLITH_APP_DRIVER_H_
#define QUENLITH_APP_DRIVER_H_

#include <string>

#include "convert/convert_settings.h"
#include "convert/options.h"

// Start-up, banner, option scan, then the usage text or the conversion.
// `settings` is the process-wide record the scan fills. Returns the exit
// status.
int RunDriver(int argc, const char* const* argv, ConvertSettings* settings);

#endif  // QUENLITH_APP_DRIVER_H_
