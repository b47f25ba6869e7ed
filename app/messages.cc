/*
 * Prints the banner, the one-line errors and the notes collected while a file was read as
 * Excellon, through printf. The error functions return kExitFailure, so a caller can print and end
 * the run in one return statement. PrintExcellonNotes hands each collected warning to
 * PrintWarning, then adds up to three summary lines, one for each counter above zero. Nothing is
 * kept between calls.
 */
#include "app/messages.h"

#include <cstdio>

#include "app/exit_status.h"

#ifndef QUENLITH_HOMEPAGE
// A build that defines this macro itself prints its own page; the guard leaves that definition in
// place.
#define QUENLITH_HOMEPAGE "https://quenlith.org/"
#endif

void PrintBanner() {
  std::printf("Quenlith v0.1.1\n");
  std::printf("%s\n", QUENLITH_HOMEPAGE);
}

// "writeing" is kept as it has always been printed: scripts match on it.
int ReportOpenInputFailed(const std::string& input_name) {
  std::printf("Error opening source file \"%s\" for reading\n",
              input_name.c_str());
  return kExitFailure;
}

int ReportOpenOutputFailed(const std::string& output_name) {
  std::printf("Error opening file \"%s\" for writeing\n", output_name.c_str());
  return kExitFailure;
}

int ReportReadFailed(const std::string& input_name) {
  std::printf("Error reading source file \"%s\"\n", input_name.c_str());
  return kExitFailure;
}

int ReportWriteFailed(const std::string& output_name) {
  std::printf("Error writing file \"%s\"\n", output_name.c_str());
  return kExitFailure;
}

int ReportCoordinateRange(const std::string& input_name, unsigned line) {
  std::printf("Error in source file \"%s\" line %u: coordinate out of range\n",
              input_name.c_str(), line);
  return kExitFailure;
}

// The 256 is plain text here, so it has to change together with the limit that leads a caller to
// this error.
int ReportTooManyTools(const std::string& input_name, unsigned line) {
  std::printf("Error in source file \"%s\" line %u: more than 256 tools\n",
              input_name.c_str(), line);
  return kExitFailure;
}

int ReportOptionRange(const std::string& option) {
  std::printf("Error: value of option %s is out of range\n", option.c_str());
  return kExitFailure;
}

int ReportOutOfMemory() {
  std::printf("Error: out of memory\n");
  return kExitFailure;
}

namespace {

// The advice every warning ends with is what the reading did instead.
void PrintWarning(const ExcellonWarning& warning) {
  // Stays empty only for a kind without a case below, which would print its line number and no
  // advice. The kinds that also show warning.code print for themselves and return.
  const char* text = "";
  switch (warning.kind) {
  case WARN_UNKNOWN_CODE:
    std::printf("Warning: line %u: %s is not understood and was passed over\n",
                warning.line, warning.code.c_str());
    return;
  // Here warning.code holds the reading that was assumed, not a code that was passed over.
  case WARN_NO_UNITS:
    std::printf(
        "Warning: line %u: coordinates before any units were declared; "
        "read as %s\n",
        warning.line, warning.code.c_str());
    return;
  case WARN_BAD_NUMBER:
    text = "a number that cannot be read was passed over";
    break;
  case WARN_SLOT_ENDS_ONLY:
    text = "slot of a tool without a diameter; only its two ends are drilled";
    break;
  case WARN_SLOT_TOO_LONG:
    text = "slot too long for its tool; only its two ends are drilled";
    break;
  case WARN_REPEAT_TOO_LARGE:
    text = "repeat of more than 100000 holes was passed over";
    break;
  }
  std::printf("Warning: line %u: %s\n", warning.line, text);
}

}  // namespace

void PrintExcellonNotes(const ExcellonNotes& notes) {
  for (const ExcellonWarning& warning : notes.warnings) {
    PrintWarning(warning);
  }
  if (notes.more_unknown_codes > 0) {
    std::printf(
        "Warning: line %u: %zu more codes not understood were passed over\n",
        notes.more_unknown_line, notes.more_unknown_codes);
  }
  if (notes.route_moves_skipped > 0) {
    std::printf("Route moves skipped, not drilled: %zu\n",
                notes.route_moves_skipped);
  }
  if (notes.coordinate_lines_after_end > 0) {
    std::printf(
        "Line %u: %s ends the program; %zu lines with coordinates after it "
        "were not drilled\n",
        notes.end_line, notes.end_code.c_str(),
        notes.coordinate_lines_after_end);
  }
}
