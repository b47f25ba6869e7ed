// Fixed-point number text for G-code words, independent of the locale.
#ifndef QUENLITH_BASE_FORMAT_FIXED_H_
#define QUENLITH_BASE_FORMAT_FIXED_H_

#include <cstddef>
#include <string>

// Room that WriteFixed3 may use for any double: 309 integer digits, a
// sign, the point and three decimals.
constexpr size_t kMaxFixed3Size = 320;

// Writes `value` with three decimals, correctly rounded (ties to even on
// the exact binary value), '-' for negative values (also for a negative
// value that rounds to zero) and '.' as the decimal point: the bytes
// printf("%.3f") gives in the "C" locale. Returns the end of the text.
// REQUIRES: `out` has room for kMaxFixed3Size bytes.
char* WriteFixed3(double value, char* out);

// Writes a signed decimal integer, as printf("%d") does. Returns the end.
// REQUIRES: `out` has room for 24 bytes.
char* WriteInteger(long value, char* out);

// The same, appended to a string.
void AppendFixed3(double value, std::string* out);
void AppendInteger(long value, std::string* out);

// The same, as a string of its own.
std::string Fixed3(double value);

#endif  // QUENLITH_BASE_FORMAT_FIXED_H_
