#include "gcode/format_fixed.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// Holes are written by the million: most values take an exact integer
// path instead of the general conversion. A double is m * 2^e with an
// integer m below 2^53; for |value| < 2^53, e <= 0 and m * 1000 < 2^63, so
// value * 1000 is the integer m * 1000 shifted right by -e bits, and the
// bits shifted out decide the rounding exactly, ties going to even as
// printf's do.
bool ScaledThousandths(double value, uint64_t* thousandths) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int exponent_field = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mantissa;
  int shift;  // value = mantissa * 2^-shift
  if (exponent_field == 0) {
    mantissa = fraction;
    shift = 1074;
  } else {
    mantissa = fraction | (uint64_t{1} << 52);
    shift = 1075 - exponent_field;
  }
  if (shift < 0 || exponent_field == 0x7ff) {
    return false;  // |value| >= 2^53, or not finite
  }
  const uint64_t product = mantissa * 1000;
  if (shift == 0) {
    *thousandths = product;
    return true;
  }
  if (shift >= 64) {
    *thousandths = 0;  // product < 2^63 <= half of 2^shift
    return true;
  }
  uint64_t quotient = product >> shift;
  const uint64_t remainder = product & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) {
    ++quotient;
  }
  *thousandths = quotient;
  return true;
}

char* WriteUnsigned(uint64_t value, char* out) {
  return std::to_chars(out, out + 24, value).ptr;
}

}  // namespace

char* WriteFixed3(double value, char* out) {
  uint64_t thousandths;
  if (!ScaledThousandths(value, &thousandths)) {
    return std::to_chars(out, out + kMaxFixed3Size, value,
                         std::chars_format::fixed, 3)
        .ptr;
  }
  uint64_t sign_bit;
  std::memcpy(&sign_bit, &value, sizeof sign_bit);
  if ((sign_bit >> 63) != 0) {
    *out++ = '-';
  }
  out = WriteUnsigned(thousandths / 1000, out);
  const unsigned decimals = static_cast<unsigned>(thousandths % 1000);
  out[0] = '.';
  out[1] = static_cast<char>('0' + decimals / 100);
  out[2] = static_cast<char>('0' + decimals / 10 % 10);
  out[3] = static_cast<char>('0' + decimals % 10);
  return out + 4;
}

char* WriteInteger(long value, char* out) {
  return std::to_chars(out, out + 24, value).ptr;
}

void AppendFixed3(double value, std::string* out) {
  char text[kMaxFixed3Size];
  out->append(text, WriteFixed3(value, text));
}

void AppendInteger(long value, std::string* out) {
  char text[24];
  out->append(text, WriteInteger(value, text));
}
