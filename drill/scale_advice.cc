/*
 * Works out the factor that turns a drill file's plain numbers into millimetres or inches, with a
 * sentence saying why. The unit is settled first, since the default integer digits and the 25.4
 * factor depend on it. Then the implied decimals are chosen: decimal points win, then equal-length
 * LZ numbers, then a declared or judged format, then the defaults. Both factors follow from that
 * one count, so they agree.
 */
#include "drill/scale_advice.h"

#include <cmath>

#include "base/decimal.h"

namespace {

struct FileUnit {
  LengthUnit unit = UNIT_INCH;
  bool guessed = false;
};

FileUnit UnitOf(const DrillFileFacts& facts) {
  if (facts.declared_unit) {
    return {*facts.declared_unit, false};
  }
  // A unit taken from the hole sizes counts as known; without one, the assumed unit is reported as
  // a guess.
  return {AssumedUnit(facts), !facts.hole_size_unit};
}

std::string SourceName(FormatSource source) {
  switch (source) {
  case FORMAT_UNITS_LINE:
    return "the units line";
  case FORMAT_FILE_FORMAT:
    return ";FILE_FORMAT";
  case FORMAT_BRACED_COMMENT:
    return ";FORMAT={m:n}";
  case FORMAT_BANNER_COMMENT:
    return "the Format comment";
  case FORMAT_JUDGED:
    return "the board the numbers give";
  case FORMAT_UNDECLARED:
    break;
  }
  return "nothing";
}

// 10^-n, or 25.4 * 10^-n, correctly rounded from its decimal form.
double UnitForDecimals(int decimals, LengthUnit unit) {
  // Four inch decimals give "254e-5", which is 0.00254. Parsing that text rounds once, where
  // multiplying 25.4 by an inexact power of ten could round again.
  const std::string text = unit == UNIT_INCH
                               ? "254e-" + std::to_string(decimals + 1)
                               : "1e-" + std::to_string(decimals);
  return DecimalOrZero(text);
}

std::string Decimals(int n) {
  return std::to_string(n) + (n == 1 ? " decimal" : " decimals");
}

}  // namespace

ScaleAdvice AdviseScale(const DrillFileFacts& facts) {
  const FileUnit file = UnitOf(facts);
  const bool inch = file.unit == UNIT_INCH;
  ScaleAdvice advice;
  advice.file_unit = file.unit;
  advice.unit_guessed = file.guessed;
  // Leading zeros kept: a number's integer digits place its point, so
  // numbers all of one length L scale by L minus those digits, whatever
  // decimals a declaration names.
  const int integers = facts.declared_format.known()
                           ? facts.declared_format.integers
                           : (inch ? 2 : 3);
  // The last test keeps the subtraction below from going negative: one digit with two integer
  // digits would give -1, the mark for decimal points. Six digits in inch give 6 - 2 = 4 decimals.
  const bool one_length_lz =
      EffectiveZeros(facts) == ZEROS_LEADING_KEPT && facts.sized_numbers > 0 &&
      facts.min_plain_digits == facts.max_plain_digits &&
      static_cast<int>(facts.max_plain_digits) >= integers;
  if (facts.has_points()) {
    advice.decimals = -1;
    advice.reason = "coordinates with decimal points";
  } else if (one_length_lz) {
    advice.decimals = static_cast<int>(facts.max_plain_digits) - integers;
    advice.reason = "LZ with " + std::to_string(facts.max_plain_digits) +
                    " digits throughout, " + std::to_string(integers) +
                    " integer digits";
    if (facts.format_source != FORMAT_UNDECLARED) {
      advice.reason += " (" + SourceName(facts.format_source) + ")";
    }
  } else if (facts.declared_format.known()) {
    advice.decimals = facts.declared_format.decimals;
    advice.reason = Decimals(advice.decimals) +
                    (facts.format_source == FORMAT_JUDGED ? " judged from "
                                                          : " declared by ") +
                    SourceName(facts.format_source);
  } else {
    advice.decimals = EffectiveFormat(facts, file.unit).decimals;
    advice.reason = facts.allegro_banner && inch
                        ? "Allegro's fixed fields, 5 decimals"
                        : "no digits declared";
  }
  advice.reason += inch ? ", inch" : ", metric";
  if (file.guessed) {
    advice.reason += ", guessed from the tool sizes";
  }
  // The -1 must not reach UnitForDecimals, which would build "1e--1" for a metric file.
  if (advice.decimals < 0) {
    advice.millimetre_unit = inch ? kMillimetresPerInch : 1.0;
  } else {
    advice.millimetre_unit = UnitForDecimals(advice.decimals, file.unit);
  }
  // UNIT_MM here only leaves out the 25.4: an inch file with four decimals gets 0.0001, one with
  // points gets 1.
  advice.inch_unit =
      inch ? UnitForDecimals(advice.decimals < 0 ? 0 : advice.decimals, UNIT_MM)
           : advice.millimetre_unit / kMillimetresPerInch;
  return advice;
}

// The tolerance is relative, so small factors are compared as strictly as large ones; a `wanted`
// of zero matches only zero.
bool SameUnit(double unit, double wanted) {
  return std::fabs(unit - wanted) <= 1e-9 * std::fabs(wanted);
}
