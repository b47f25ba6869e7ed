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

// Makes everything printed on standard output go to a temporary store
// from now on (--report=json: standard output then holds the one JSON
// document). Returns a descriptor of the real standard output and sets
// *store_out, or returns -1 where the platform cannot (Windows: the console
// stays where it is).
int CaptureConsole(int* store_out);

// What was printed into `store` since CaptureConsole, which is also copied
// to standard error so that the user still sees it; later console text
// goes to standard error.
std::string ReleaseCapturedConsole(int store);

// Writes all of `text` to descriptor `fd`. Returns false on an error.
bool WriteToDescriptor(int fd, const std::string& text);

#endif  // QUENLITH_APP_PLATFORM_H_
