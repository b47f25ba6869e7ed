// Fixed-point number text for G-code words, independent of the locale.
#ifndef QUENLITH_GCODE_FORMAT_FIXED_H_
#define QUENLITH_GCODE_FORMAT_FIXED_H_

#include <string>

// Appends `value` with three decimals, correctly rounded, '-' for negative
// values (also for a negative value that rounds to zero) and '.' as the
// decimal point: the bytes printf("%.3f") gives in the "C" locale.
void AppendFixed3(double value, std::string* out);

// Appends a signed decimal integer, as printf("%d") does.
void AppendInteger(long value, std::string* out);

#endif  // QUENLITH_GCODE_FORMAT_FIXED_H_
