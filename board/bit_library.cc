/*
 * Turns hand-kept text into bit rows, stopping at the first line it cannot accept. Each line is
 * split into words: the first must be a diameter above 0, and the rest go through ApplyValue into
 * a BitRow. Repeated keys, then repeated diameters, are checked before the row is stored, so rows
 * accepted before a failure stay in the caller's vector.
 */
#include "board/bit_library.h"

#include <cmath>

#include "base/decimal.h"
#include "base/text.h"
#include "board/limits.h"

namespace {

// The whole of `text` as a number within the limits of a coordinate.
bool WholeNumber(std::string_view text, double* value) {
  // The length comparison refuses trailing characters, so 0.8mm is not taken as 0.8.
  return !text.empty() && ReadDecimal(text, value) == text.size() &&
         std::isfinite(*value) && WithinLimits(*value);
}

bool Positive(std::string_view text, std::optional<double>* field) {
  double value = 0;
  if (!WholeNumber(text, &value) || !(value > 0)) {
    return false;
  }
  *field = value;
  return true;
}

// One "name=value" of a bit's line.
bool ApplyValue(std::string_view word, BitRow* bit) {
  const size_t equals = word.find('=');
  if (equals == std::string_view::npos) {
    return false;
  }
  const std::string_view name = word.substr(0, equals);
  const std::string_view value = word.substr(equals + 1);
  if (name == "name") {
    bit->name = std::string(value);
    return !value.empty();
  }
  if (name == "spindle") {
    double rpm = 0;
    // The range is checked before the cast to long; 12000.5 is refused because its floor is 12000.
    if (!WholeNumber(value, &rpm) || rpm < 1 || rpm > 100000 ||
        rpm != std::floor(rpm)) {
      return false;
    }
    bit->spindle = static_cast<long>(rpm);
    return true;
  }
  std::optional<double>* field = name == "feed"   ? &bit->feed
                                 : name == "peck" ? &bit->peck
                                 : name == "step" ? &bit->step
                                                  : nullptr;
  return field != nullptr && Positive(value, field);
}

// The name of each name=value after the diameter: the first one given
// twice, or "" when none is.
std::string_view KeyGivenTwice(const std::vector<std::string_view>& words) {
  // Starts at 1 to pass over the diameter. With feed=30 feed=60 the second key matches the first,
  // and feed is returned.
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string_view key = words[i].substr(0, words[i].find('='));
    for (size_t j = 1; j < i; ++j) {
      if (words[j].substr(0, words[j].find('=')) == key) {
        return key;
      }
    }
  }
  return {};
}

}  // namespace

bool ReadBitLibrary(std::string_view text, std::vector<BitRow>* bits,
                    BitFileProblem* problem) {
  std::vector<unsigned> lines;  // of each bit, for a diameter given twice
  for (const auto& [number, line] : SettingLines(text)) {
    std::vector<std::string_view> words;
    for (std::string_view rest_of_line = line; !rest_of_line.empty();) {
      const size_t end_of_word = rest_of_line.find_first_of(" \t\r");
      words.push_back(rest_of_line.substr(0, end_of_word));
      // Trimming the remainder swallows a run of blanks, so no empty word arises; after the last
      // word nothing remains and the loop ends.
      rest_of_line = TrimSpace(rest_of_line.substr(
          end_of_word == std::string_view::npos ? rest_of_line.size()
                                                : end_of_word));
    }
    BitRow bit;
    bool ok = WholeNumber(words[0], &bit.diameter) && bit.diameter > 0;
    for (size_t i = 1; ok && i < words.size(); ++i) {
      ok = ApplyValue(words[i], &bit);
    }
    problem->line = number;
    if (!ok) {
      problem->problem = BIT_LINE_NOT_A_BIT;
      return false;
    }
    const std::string_view twice = KeyGivenTwice(words);
    if (!twice.empty()) {
      problem->problem = BIT_LINE_KEY_TWICE;
      problem->key = std::string(twice);
      return false;
    }
    if (const BitRow* same = FindBit(*bits, bit.diameter)) {
      problem->problem = BIT_LINE_DIAMETER_TWICE;
      // The entries of lines run parallel to bits, so the matching row's offset finds its line
      // number. This needs bits to be empty on entry, as lines starts empty.
      problem->first_line = lines[static_cast<size_t>(same - bits->data())];
      return false;
    }
    bits->push_back(bit);
    lines.push_back(number);
  }
  *problem = {};
  return true;
}

// Compares exactly, with no tolerance, so the diameter must be the very value stored. The pointer
// is into the vector and lasts only until that reallocates.
const BitRow* FindBit(const std::vector<BitRow>& bits, double diameter) {
  for (const BitRow& bit : bits) {
    if (bit.diameter == diameter) {
      return &bit;
    }
  }
  return nullptr;
}
