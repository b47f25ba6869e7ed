// The decimal reader against strtod in the "C" locale, wherever the text
// fits the grammar both accept; the formatter against snprintf("%.3f") on
// the finite double made of the first eight bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/decimal.h"
#include "base/format_fixed.h"

namespace {

// strtod also reads hex floats, "inf" and "nan", which the grammar leaves
// out on purpose.
bool OutsideTheGrammar(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == 'x' || c == 'X' || c == 'i' || c == 'I' || c == 'n' || c == 'N' ||
        c == 'p' || c == 'P') {
      return true;
    }
  }
  return false;
}

void CheckDecimal(const std::string& text) {
  double value = -1.0;
  const size_t used = ReadDecimal(text, &value);
  char* end = nullptr;
  const double expected = std::strtod(text.c_str(), &end);
  const size_t expected_used = static_cast<size_t>(end - text.c_str());
  if (OutsideTheGrammar(text.c_str(), expected_used)) {
    return;
  }
  if (used != expected_used) {
    __builtin_trap();
  }
  if (used != 0 && std::memcmp(&value, &expected, sizeof value) != 0) {
    __builtin_trap();
  }
}

void CheckFixed3(double value) {
  if (!std::isfinite(value)) {
    return;
  }
  char expected[400];
  std::snprintf(expected, sizeof expected, "%.3f", value);
  std::string text;
  AppendFixed3(value, &text);
  if (text != expected) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text stops at a NUL, as strtod's does.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  CheckDecimal(text);
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    CheckFixed3(value);
  }
  double read = 0.0;
  if (ReadDecimal(text, &read) > 0) {
    CheckFixed3(read);
    CheckFixed3(read * 0.001);
  }
  return 0;
}
