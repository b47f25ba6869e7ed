/*
 * Collects a run's warnings and builds its one error: Printf calls add up the text, and Fail then
 * sets status, kind and concern without touching it.
 */
#include "convert/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "base/text.h"

Diagnostics::Diagnostics(std::function<void(const std::string&)> on_warning)
    : on_warning_(std::move(on_warning)) {}

// A warning is one line, whatever user text it repeats.
void Diagnostics::Warn(const std::string& text) {
  warnings_.push_back(VisibleText(text));
  if (on_warning_) {
    on_warning_(warnings_.back());
  }
}

void Diagnostics::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call uses up args, so the printing call needs a copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size > 0) {
    // The extra byte takes the terminating null: "abc" needs 4, and pop_back leaves 3.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, again);
    text.pop_back();
    error_.text += text;
  }
  va_end(again);
}

int Diagnostics::Fail(int status, quenlith::ErrorKind kind,
                      const std::string& concerns) {
  error_.status = status;
  error_.kind = kind;
  error_.concerns = concerns;
  return status;
}
