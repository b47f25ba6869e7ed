// The console: what a run says, on standard output (the banner, the
// usage text, the report, the error) and standard error (warnings,
// progress). The words are convert/messages.h's.
#ifndef QUENLITH_APP_CONSOLE_H_
#define QUENLITH_APP_CONSOLE_H_

#include <string>

#include "convert/diagnostics.h"

// Text on standard output, as it is.
void PrintText(const std::string& text);
// "quenlith: warning: <text>" on standard error.
void PrintWarning(const std::string& text);
// A line on standard error while a long --refine runs.
void PrintRefineProgress(int percent);
// The error's text on standard output. Returns the error, for the JSON
// document that tells it again.
quenlith::Error PrintError(const quenlith::Error& error);
// The error recorded in `d` (by the Report call that gave `status`).
quenlith::Error PrintError(const Diagnostics* d, int status);
// True when everything printed on standard output so far reached it.
bool ConsoleWritten();
// Standard output failed (a full disk, a closed pipe): said on standard
// error. Returns the failure.
quenlith::Error ReportConsoleFailed();

#endif  // QUENLITH_APP_CONSOLE_H_
