/*
 * Walks the whole file text once, line by line, and gathers into one DrillFileFacts what the lines
 * declare and what shape their X and Y numbers have. The survey helpers write into that shared
 * object, so line order matters: several facts keep their first value, while the digit format
 * keeps its last valid one. A line's comment is read first, then a units line is taken whole, and
 * other code lines go on to be surveyed word by word. The functions after the pass only read the
 * finished facts and settle zero mode, format and a fallback unit from them.
 */
#include "drill/drill_survey.h"

#include <algorithm>

#include "base/byte_stream.h"
#include "board/length_unit.h"
#include "drill/excellon_code.h"
#include "drill/excellon_line.h"
#include "drill/line_reader.h"
#include "drill/plain_line.h"

namespace {

// Zero stands for "not seen yet", which works because line numbers start at 1.
void NoteFirst(unsigned line, unsigned* first) {
  if (*first == 0) {
    *first = line;
  }
}

void SurveyComment(std::string_view comment, DrillFileFacts* facts) {
  const std::string_view text = TrimSpace(comment);
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the comment.
  if (text.rfind("LEADER:", 0) == 0 || text.rfind("HEADER:", 0) == 0) {
    facts->allegro_banner = true;
  }
  if (!facts->hole_size_unit) {
    facts->hole_size_unit = ReadHoleSizeUnit(text);
  }
  // The units line's digit pattern is the format's own declaration; of
  // the comments, the last well-formed one counts.
  if (facts->format_source == FORMAT_UNITS_LINE) {
    return;
  }
  if (const std::optional<FormatDeclaration> declared =
          ReadFormatComment(text)) {
    facts->declared_format = declared->format;
    facts->format_source = declared->source;
  }
}

void SurveyUnits(const UnitsDeclaration& units, DrillFileFacts* facts) {
  if (!facts->declared_unit) {
    facts->declared_unit = units.unit;
  }
  // Tested apart from the unit, so a later units line can still supply the zero mode. "METRIC"
  // followed by "INCH,TZ,00.0000" leaves millimetres, TZ and 2.4.
  if (facts->declared_zeros == ZEROS_UNDECLARED) {
    facts->declared_zeros = units.zeros;
  }
  if (units.format.known()) {
    facts->declared_format = units.format;
    facts->format_source = FORMAT_UNITS_LINE;
  }
}

constexpr size_t kLengthsTracked = 32;

// The first line of each plain number length, to find the first number
// shorter than the longest once the whole file is seen.
using FirstLineByLength = unsigned[kLengthsTracked + 1];

void SurveyNumber(std::string_view value, unsigned line,
                  FirstLineByLength first_line, DrillFileFacts* facts) {
  std::string_view digits;
  if (!IsPlainDigits(value, &digits)) {
    // A word that is neither a digit run nor has a point counts in neither total.
    if (value.find('.') != std::string_view::npos) {
      ++facts->pointed_numbers;
    }
    return;
  }
  ++facts->plain_numbers;
  // Zero is zero in every mode: its digits tell nothing about the form.
  if (digits.find_first_not_of('0') == std::string_view::npos) {
    return;
  }
  // The first sized number seeds both bounds. Without this the initial 0 would remain the minimum
  // for good.
  if (facts->sized_numbers == 0) {
    facts->min_plain_digits = digits.size();
    facts->max_plain_digits = digits.size();
  }
  ++facts->sized_numbers;
  // Lengths of kLengthsTracked and above share the last slot, which keeps the index inside the
  // array.
  NoteFirst(line, &first_line[std::min(digits.size(), kLengthsTracked)]);
  facts->min_plain_digits = std::min(facts->min_plain_digits, digits.size());
  facts->max_plain_digits = std::max(facts->max_plain_digits, digits.size());
  // The sign is already gone from digits, so "-0125" counts as starting with zero.
  if (digits[0] == '0') {
    facts->plain_with_leading_zero = true;
  }
}

// The first C word no drill could have. A size is read in the unit the
// file declared before it; with none yet, as millimetres, which gives the
// smaller size.
void SurveyUnusableSize(const ToolWord& word, const ExcellonLine& line,
                        unsigned number, DrillFileFacts* facts) {
  if (facts->unusable_size_line != 0) {
    return;
  }
  // With inch declared, a size of 5 is 127 mm and over the limit; with no unit declared yet it is
  // taken as 5 mm and passes.
  const double mm = facts->declared_unit == UNIT_INCH
                        ? word.diameter * kMillimetresPerInch
                        : word.diameter;
  std::string written = word.unusable_diameter;
  if (written.empty() && mm > kMaxToolDiameterMm) {
    // Runs on to the end without a break so that the last C word wins, the same one ReadToolWord
    // took the diameter from.
    for (const ExcellonWord& parameter : line.words) {
      if (parameter.letter == 'C') {
        written = "C" + std::string(parameter.value);
      }
    }
  }
  if (!written.empty()) {
    facts->unusable_size_line = number;
    facts->unusable_size_tool = word.tool;
    facts->unusable_size = written;
  }
}

void SurveyToolSize(const ExcellonLine& line, unsigned number,
                    DrillFileFacts* facts) {
  const ToolWord word = ReadToolWord(line);
  SurveyUnusableSize(word, line, number, facts);
  // Beyond kMaxToolDefinitions the reading stops; the survey keeps no more.
  if (word.diameter > 0 && facts->tool_sizes.size() < kMaxToolDefinitions) {
    facts->tool_sizes.emplace(word.tool, word.diameter);  // the first stays
  }
}

void SurveyCodes(const ExcellonLine& line, unsigned number,
                 FirstLineByLength first_line, DrillFileFacts* facts) {
  // Needs at least one word on the line, since front() on an empty list is undefined.
  if (line.words.front().letter == 'T') {
    SurveyToolSize(line, number, facts);
  }
  bool offset_line = false;
  for (const ExcellonWord& word : line.words) {
    const ExcellonCode code = ClassifyWord(word);
    if (IsRouteCode(code)) {
      NoteFirst(number, &facts->first_route_line);
    } else if (code == CODE_G85_SLOT) {
      NoteFirst(number, &facts->first_slot_line);
    } else if (code == CODE_G93_OFFSET) {
      NoteFirst(number, &facts->first_offset_line);
      offset_line = true;
    } else if (code == CODE_G91_INCREMENTAL) {
      NoteFirst(number, &facts->first_incremental_line);
    } else if (code == CODE_REPEAT && &word == &line.words.front()) {
      NoteFirst(number, &facts->first_repeat_line);
    }
  }
  // Numbers wait for a second loop because a G93 anywhere on the line rules out all of them, even
  // those written before it.
  if (offset_line || !line.HasCoordinates()) {
    return;  // an offset's zeros say nothing about the coordinates' form
  }
  for (const ExcellonWord& word : line.words) {
    if (word.letter == 'X' || word.letter == 'Y') {
      SurveyNumber(word.value, number, first_line, facts);
    }
  }
}

}  // namespace

DrillFileFacts SurveyDrillFile(std::string_view text) {
  DrillFileFacts facts;
  CStringSource source(text);
  CLineReader reader(&source);
  CExcellonLineParser parser;
  std::string_view raw;
  unsigned number = 0;
  FirstLineByLength first_line = {};
  while (reader.NextLine(&raw)) {
    // Counts every line the reader yields, blank and comment lines included, so the numbers match
    // the file.
    ++number;
    const ExcellonLine& line = parser.Parse(raw);
    if (!line.comment.empty()) {
      SurveyComment(line.comment, &facts);
    }
    if (line.kind == LINE_KEYWORD || line.kind == LINE_CODES) {
      if (const std::optional<UnitsDeclaration> units =
              ReadUnitsLine(line.text)) {
        SurveyUnits(*units, &facts);
        // A units line ends here, so its words never reach SurveyCodes.
        continue;
      }
    }
    if (line.kind == LINE_KEYWORD && line.text == "ICI,ON") {
      NoteFirst(number, &facts.first_incremental_line);
    } else if (line.kind == LINE_CODES) {
      SurveyCodes(line, number, first_line, &facts);
    }
  }
  const size_t longest = std::min(facts.max_plain_digits, kLengthsTracked);
  for (size_t length = 1; length < longest; ++length) {
    if (first_line[length] != 0 &&
        (facts.first_short_line == 0 ||
         first_line[length] < facts.first_short_line)) {
      facts.first_short_line = first_line[length];
    }
  }
  return facts;
}

double DrillFileFacts::DiameterOf(int32_t tool) const {
  const auto size = tool_sizes.find(tool);
  return size == tool_sizes.end() ? 0.0 : size->second;
}

bool DropsTrailingZeros(const DrillFileFacts& facts) {
  // With no sized numbers both bounds are 0 and equal, so such a file gives false.
  return EffectiveZeros(facts) == ZEROS_LEADING_KEPT &&
         facts.min_plain_digits != facts.max_plain_digits;
}

// Does not look at declared_unit; a caller has to check that first and come here only when it is
// empty.
LengthUnit AssumedUnit(const DrillFileFacts& facts) {
  if (facts.hole_size_unit) {
    return *facts.hole_size_unit;
  }
  return ToolSizesLookInch(facts) ? UNIT_INCH : UNIT_MM;
}

// Drills run from 0.1 to 6.5 mm: a diameter of 0.2 or more is no inch bit.
bool ToolSizesLookInch(const DrillFileFacts& facts) {
  // One large tool settles it: 0.04 and 0.12 look like inch, but adding a 0.3 turns the answer to
  // false. An empty table gives true.
  for (const auto& [tool, diameter] : facts.tool_sizes) {
    if (!(diameter < 0.2)) {
      return false;
    }
  }
  return true;
}

ZeroMode EffectiveZeros(const DrillFileFacts& facts) {
  if (facts.declared_zeros != ZEROS_UNDECLARED) {
    return facts.declared_zeros;
  }
  // A file that kept leading zeros would write some of them.
  if (!facts.plain_with_leading_zero) {
    return ZEROS_TRAILING_KEPT;
  }
  // Lengths that differ beside a leading zero, such as "0125" and "01", show that zeros were cut
  // at the end.
  if (facts.min_plain_digits != facts.max_plain_digits) {
    return ZEROS_LEADING_KEPT;
  }
  return facts.allegro_banner ? ZEROS_TRAILING_KEPT : ZEROS_LEADING_KEPT;
}

NumberFormat EffectiveFormat(const DrillFileFacts& facts, LengthUnit unit) {
  if (facts.declared_format.known()) {
    return facts.declared_format;
  }
  // Applies to inch only; an Allegro file in millimetres gets the ordinary metric default.
  if (facts.allegro_banner && unit == UNIT_INCH) {
    NumberFormat allegro;
    allegro.integers = 3;
    allegro.decimals = 5;
    return allegro;
  }
  return DefaultFormat(unit);
}
