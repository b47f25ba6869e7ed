// What a conversion says besides its outputs: its warnings, each as it
// arises, and the one error that ends it, with the exit status and the
// option or input it concerns. The texts are those of convert/messages.h;
// a front end decides where they are shown.
#ifndef QUENLITH_CONVERT_DIAGNOSTICS_H_
#define QUENLITH_CONVERT_DIAGNOSTICS_H_

#include <functional>
#include <string>
#include <vector>

#include "quenlith/quenlith.h"

#if defined(__MINGW32__)
// MinGW's own printf takes %zu (the C++ library asks for it): checked as
// that printf, not the system's.
#include <cstdio>
#define QUENLITH_PRINTF_LIKE(pattern, first) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, pattern, first)))
#elif defined(__GNUC__)
#define QUENLITH_PRINTF_LIKE(pattern, first) \
  __attribute__((format(printf, pattern, first)))
#else
#define QUENLITH_PRINTF_LIKE(pattern, first)
#endif

class Diagnostics {
 public:
  // `on_warning` (optional) hears each warning as it arises, so that a
  // console shows it at once; the list keeps them all the same.
  explicit Diagnostics(
      std::function<void(const std::string&)> on_warning = nullptr);

  // One warning, without the "quenlith: warning: " a console puts first.
  void Warn(const std::string& text);
  // Appends to the error's text, as printf would print it.
  void Printf(const char* format, ...) QUENLITH_PRINTF_LIKE(2, 3);
  // Ends the error begun by Printf: the run stops with `status`, for a
  // problem of `kind`. Returns `status`, so that a failure reads
  // `return Report...(d, ...)`.
  int Fail(int status, quenlith::ErrorKind kind,
           const std::string& concerns = std::string());

  const std::vector<std::string>& warnings() const { return warnings_; }
  const quenlith::Error& error() const { return error_; }
  bool failed() const { return error_.status != 0; }

 private:
  std::function<void(const std::string&)> on_warning_;
  std::vector<std::string> warnings_;
  quenlith::Error error_;
};

#endif  // QUENLITH_CONVERT_DIAGNOSTICS_H_
