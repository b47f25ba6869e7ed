// Process start-up that the operating system needs before anything runs.
#ifndef QUENLITH_APP_PLATFORM_H_
#define QUENLITH_APP_PLATFORM_H_

#include <string>

// On Windows, switches off the system's error dialog boxes, so that a
// failing file open is reported by the program's own message only, and
// makes standard output and standard error binary so the usage text's
// bytes and the warnings' line ends pass unchanged.
// Elsewhere there is nothing to do.
void InitPlatform();

// The file descriptor a name such as /dev/stdout, /dev/stderr, /dev/fd/N
// or /proc/self/fd/N stands for: a stream the program is handed, written
// straight through and never replaced by a rename. Returns -1 for any
// other name (always on Windows).
int StreamDescriptor(const std::string& path);
constexpr int kStandardOutputDescriptor = 1;

// Makes everything printed on standard output go to standard error from
// now on, so that the program written to the real standard output is the
// stream's only content. Returns a descriptor of the real standard output
// for the program, or -1 on failure.
int DivertConsoleToStandardError();

#endif  // QUENLITH_APP_PLATFORM_H_
