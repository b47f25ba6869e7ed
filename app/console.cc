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

int PrintError(const ConversionError& error) {
  PrintText(error.text);
  return error.status;
}

int PrintError(const Diagnostics* d, int status) {
  PrintText(d->error().text);
  return status;
}

bool ConsoleWritten() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

int ReportConsoleFailed() {
  PrintOnStandardError(ConsoleFailedText());
  return kExitFailure;
}
