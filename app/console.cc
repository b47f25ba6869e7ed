/*
 * Writes go out unchecked; a failure on standard output stays in the stream's error flag until
 * ConsoleWritten looks, so callers ask once after printing.
 */
#include "app/console.h"

#include <cstdio>

#include "convert/exit_status.h"
#include "convert/messages.h"

void PrintText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

namespace {

void PrintOnStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

void PrintWarning(const std::string& text) {
  PrintOnStandardError(WarningText(text));
}

void PrintRefineProgress(int percent) {
  PrintOnStandardError(RefineProgressText(percent));
}

quenlith::Error PrintError(const quenlith::Error& error) {
  PrintText(error.text);
  return error;
}

// The status is unused: taking it as an argument lets a caller nest the Report call, which has
// then filled `d` before this body reads it.
quenlith::Error PrintError(const Diagnostics* d, int /*status*/) {
  return PrintError(d->error());
}

bool ConsoleWritten() {
  // The flush brings out failures still hidden in the buffer; ferror recalls earlier ones.
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

quenlith::Error ReportConsoleFailed() {
  PrintOnStandardError(ConsoleFailedText());
  quenlith::Error error;
  error.status = kExitFailure;
  error.kind = quenlith::ErrorKind::kOutput;
  return error;
}
