#include "gcode/format_fixed.h"

#include <charconv>

namespace {
// Enough for any double in fixed notation with three decimals: 309 integer
// digits, a sign, the point and the decimals.
constexpr size_t kFixedRoom = 320;
}  // namespace

void AppendFixed3(double value, std::string* out) {
  char text[kFixedRoom];
  const auto result = std::to_chars(text, text + sizeof text, value,
                                    std::chars_format::fixed, 3);
  out->append(text, result.ptr);
}

void AppendInteger(long value, std::string* out) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out->append(text, result.ptr);
}
