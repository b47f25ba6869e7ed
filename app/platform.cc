/*
 * Steers the process's standard streams at descriptor level, with one set of functions for Windows
 * and one for other systems. Redirection changes what descriptor 1 refers to, so code that prints
 * needs no change. CaptureConsole sends output to a temporary file; ReleaseCapturedConsole, given
 * that file's descriptor, reads it back, copies it to standard error and closes it. stdout is
 * flushed before each switch, because buffered text goes wherever descriptor 1 points at the time
 * of the flush.
 */
#include "app/platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

void InitPlatform() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // In text mode the C runtime would write each LF as CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  // Warnings end in LF on every platform, as the rest of the console does.
  _setmode(_fileno(stderr), _O_BINARY);
}

int StreamDescriptor(const std::string&) { return -1; }

int DivertConsoleToStandardError() { return -1; }

int CaptureConsole(int* store_out) {
  std::fflush(stdout);
  char* name = _tempnam(nullptr, "quenlith");
  if (name == nullptr) {
    return -1;
  }
  // Deleted when its last descriptor closes.
  const int store =
      _open(name, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
            _S_IREAD | _S_IWRITE);
  std::free(name);
  if (store < 0) {
    return -1;
  }
  const int real = _dup(_fileno(stdout));
  // Unlike POSIX dup2, which returns the new descriptor, _dup2 returns 0 on success.
  if (real < 0 || _dup2(store, _fileno(stdout)) != 0) {
    _close(store);
    return -1;
  }
  *store_out = store;
  return real;
}

std::string ReleaseCapturedConsole(int store) {
  std::fflush(stdout);
  std::string text;
  if (store < 0 || _lseek(store, 0, SEEK_SET) < 0) {
    return text;
  }
  char buffer[4096];
  int n = 0;
  while ((n = _read(store, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
  }
  (void)WriteToDescriptor(_fileno(stderr), text);
  _dup2(_fileno(stderr), _fileno(stdout));
  _close(store);
  return text;
}

bool WriteToDescriptor(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const int n = _write(fd, text.data() + done,
                         static_cast<unsigned>(text.size() - done));
    if (n < 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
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
      // At most nine digits keeps std::stoi within a 32-bit int: "/dev/fd/3" gives 3, while
      // "/dev/fd/3x" or a ten-digit number gives -1.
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
  // The 3 asks for the lowest free descriptor from 3 up, so the copy cannot take the place of a
  // closed standard stream.
  const int program = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (program < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    return -1;
  }
  return program;
}
int CaptureConsole(int* store_out) {
  std::fflush(stdout);
  char name[] = "/tmp/quenlith-console-XXXXXX";
  const int store = mkstemp(name);
  if (store < 0) {
    return -1;
  }
  unlink(name);  // gone with its last descriptor
  const int real = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || dup2(store, STDOUT_FILENO) < 0) {
    close(store);
    return -1;
  }
  *store_out = store;
  return real;
}

std::string ReleaseCapturedConsole(int store) {
  std::fflush(stdout);
  std::string text;
  // Writing through descriptor 1 moved the offset it shares with the store, so reading must first
  // go back to the start.
  if (store < 0 || lseek(store, 0, SEEK_SET) < 0) {
    return text;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(store, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
  }
  (void)WriteToDescriptor(STDERR_FILENO, text);
  dup2(STDERR_FILENO, STDOUT_FILENO);  // later console text: standard error
  close(store);
  return text;
}

bool WriteToDescriptor(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so each pass resumes at `done`; one interrupted by a
    // signal before writing anything is retried.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
#endif
