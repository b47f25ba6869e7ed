/*
 * Holds the table of long options, the functions that check and store their values, and the
 * lookups by name. An apply function returns false for a value it cannot use and then leaves the
 * options untouched. The lookups return pointers into the table, so a caller gets a row's index by
 * subtracting kLongOptions; ParseOptions keeps the given values under that index and applies them
 * in table order once the scan is over.
 */
#include "app/option_table.h"

#include <charconv>
#include <cmath>

#include "base/decimal.h"
#include "base/format_fixed.h"
#include "base/text.h"

namespace {

// A rate below half a thousandth would be written F0.000: no feed at all.
bool FormatsAsZero(double rate) {
  // Comparing the formatted text leaves the rounding to AppendFixed3: 0.0004 is refused here
  // without a threshold of its own.
  std::string text;
  AppendFixed3(rate, &text);
  return text == "0.000";
}

// The whole value must be the number: "--feed=100mm" is a mistake.
bool ReadWholeDecimal(const std::string& text, double* value) {
  // The order matters: text[0] needs a text that is not empty, and isfinite needs the value
  // ReadDecimal has filled in. "100mm" fails because reading stops after 3 of its 5 characters.
  return !text.empty() && !IsCSpace(text[0]) &&
         ReadDecimal(text, value) == text.size() && std::isfinite(*value);
}

bool ApplyFeed(const std::string& value, ConvertSettings*,
               RunOptions* options) {
  double rate = 0.0;
  if (!ReadWholeDecimal(value, &rate) || !(rate > 0) || FormatsAsZero(rate)) {
    return false;
  }
  options->machine.feed = rate;
  return true;
}

bool ApplySpindle(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  // Six digits are at most 999999, which fits any long, so the result of from_chars needs no
  // check. A sign, a space or a decimal point is refused.
  bool digits_only = !value.empty() && value.size() <= 6;
  for (char c : value) {
    digits_only = digits_only && c >= '0' && c <= '9';
  }
  long rpm = 0;
  if (digits_only) {
    std::from_chars(value.data(), value.data() + value.size(), rpm);
  }
  if (!digits_only || rpm < 1 || rpm > kMaxSpindleRpm) {
    return false;
  }
  options->machine.spindle = rpm;
  return true;
}

// The value can be ignored in the switches: the scan reports "--refine=x" as an error before
// anything is applied.
bool ApplyRefine(const std::string&, ConvertSettings*, RunOptions* options) {
  options->refine = true;
  return true;
}

bool ApplyUnits(const std::string& value, ConvertSettings*,
                RunOptions* options) {
  if (value == "mm") {
    options->output_unit = UNIT_MM;
  } else if (value == "inch") {
    options->output_unit = UNIT_INCH;
  } else {
    return false;
  }
  return true;
}

bool ApplyReport(const std::string&, ConvertSettings*, RunOptions* options) {
  options->report = true;
  return true;
}

bool ApplyPreview(const std::string& value, ConvertSettings*,
                  RunOptions* options) {
  // "--preview=" passes the scan, since it has its equals sign, and is refused only here.
  if (value.empty()) {
    return false;
  }
  options->preview = value;
  return true;
}

bool ApplyHelp(const std::string&, ConvertSettings*, RunOptions* options) {
  options->long_help_requested = true;
  return true;
}

bool ApplyVersion(const std::string&, ConvertSettings*, RunOptions* options) {
  options->version_requested = true;
  return true;
}

}  // namespace

// Row order decides which bad value is reported first. ParseOptions looks up "help" and "version"
// without a null check, so these two rows must stay.
const LongOption kLongOptions[] = {
    {"feed", VALUE_REQUIRED, "<rate>",
     "feed rate of the plunges: F<rate> after the start line", ApplyFeed},
    {"spindle", VALUE_REQUIRED, "<rpm>",
     "M03 S<rpm> after the start line, M05 before M30", ApplySpindle},
    {"refine", VALUE_NONE, "",
     "shorten each tool's route further after the greedy order", ApplyRefine},
    {"units", VALUE_REQUIRED, "mm|inch",
     "read the file as Excellon declares it and write this unit (-u is not "
     "used)",
     ApplyUnits},
    {"report", VALUE_NONE, "",
     "after the conversion, print the travel per tool before and after "
     "ordering, the extent and the file's scale",
     ApplyReport},
    {"preview", VALUE_REQUIRED, "<file.svg>",
     "also write a drawing of the holes and the route", ApplyPreview},
    {"help", VALUE_NONE, "", "this help", ApplyHelp},
    {"version", VALUE_NONE, "", "print the version and exit", ApplyVersion},
};
const size_t kLongOptionCount = sizeof kLongOptions / sizeof kLongOptions[0];

const LongOption* FindLongOption(std::string_view name) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    if (name == kLongOptions[i].name) {
      return &kLongOptions[i];
    }
  }
  return nullptr;
}

const LongOption* NearestLongOption(std::string_view name) {
  const LongOption* nearest = nullptr;
  // Read only once nearest is set, so the starting zero never counts as a match.
  size_t nearest_distance = 0;
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const std::string_view candidate = kLongOptions[i].name;
    // A start of a name is nearer than any misspelling.
    const size_t distance =
        !name.empty() && candidate.substr(0, name.size()) == name
            ? 0
            : EditDistance(name, candidate);
    // Up to two edits, and fewer than half the letters typed.
    if (distance > 2 || 2 * distance >= name.size()) {
      continue;
    }
    // Strictly less, so the earlier row wins a tie: "re" starts both "refine" and "report" and
    // gives "refine". "fed" is one edit from "feed" and passes the test above, as 2 is less than
    // 3.
    if (nearest == nullptr || distance < nearest_distance) {
      nearest = &kLongOptions[i];
      nearest_distance = distance;
    }
  }
  return nearest;
}

// Gives "--feed=<rate>" for a row that takes a value and "--refine" for a switch.
std::string OptionSpelling(const LongOption& option) {
  std::string text = std::string("--") + option.name;
  if (option.value != VALUE_NONE) {
    text += std::string("=") + option.value_help;
  }
  return text;
}
