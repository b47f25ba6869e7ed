#include "app/platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

void InitPlatform() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  _setmode(_fileno(stdout), _O_BINARY);
  // Warnings end in LF on every platform, as the rest of the console does.
  _setmode(_fileno(stderr), _O_BINARY);
}

int StreamDescriptor(const std::string&) { return -1; }

int DivertConsoleToStandardError() { return -1; }
#else
void InitPlatform() {}

int StreamDescriptor(const std::string& path) {
  if (path == "/dev/stdout") {
    return 1;
  }
  if (path == "/dev/stderr") {
    return 2;
  }
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string start = prefix;
    if (path.size() > start.size() &&
        path.compare(0, start.size(), start) == 0) {
      const std::string digits = path.substr(start.size());
      if (digits.size() > 9 ||
          digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
      }
      return std::stoi(digits);
    }
  }
  return -1;
}

int DivertConsoleToStandardError() {
  std::fflush(stdout);
  const int program = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (program < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    return -1;
  }
  return program;
}
#endif
