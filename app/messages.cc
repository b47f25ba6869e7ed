#include "app/messages.h"

#include <cstdio>

#include "app/exit_status.h"

#ifndef QUENLITH_HOMEPAGE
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
