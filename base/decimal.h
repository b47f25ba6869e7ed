// The one number reader of the program, shared by the option scan and the
// drill reader, plus the 32-bit tool-number reader.
#ifndef QUENLITH_BASE_DECIMAL_H_
#define QUENLITH_BASE_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads a decimal at the start of `text`: leading C white space, an optional
// sign, digits with an optional '.', and an exponent only when a digit
// follows its 'e' or 'E'. No hex, no "inf"/"nan", and never the locale's
// decimal point, all of which strtod would accept; the value is correctly
// rounded like strtod's. Returns the bytes used, or 0 (leaving *value
// untouched) when no number stands there. Values too large for a double
// become +-infinity, values too small +-0.
size_t ReadDecimal(std::string_view text, double* value);

// ReadDecimal, with 0.0 for text that holds no number: what an option value
// or a coordinate means when it is not a number.
double DecimalOrZero(std::string_view text);

// Reads a tool number at the start of `text` as a 32-bit strtoul in base 10
// does: leading C white space, an optional sign, decimal digits. The value
// saturates at 4294967295, a '-' negates it modulo 2^32, and the result is
// the 32-bit signed integer with the same bits (so "4294967295", "-1" and
// "99999999999" all give -1). No digits give 0.
int32_t ReadToolNumber(std::string_view text);

// True for the bytes C's isspace() accepts in the "C" locale.
inline bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

#endif  // QUENLITH_BASE_DECIMAL_H_
