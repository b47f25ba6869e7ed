#include "app/options.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "app/option_table.h"
#include "base/decimal.h"
#include "base/text.h"

namespace {

bool ValueTurnsOn(std::string_view value) {
  return value.empty() || value[0] == 'y' || value[0] == '1';
}

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// "none" is looked for first, so "-snone1d" turns ordering off.
void ApplyDistanceMode(std::string_view value, ConvertSettings* settings) {
  if (Contains(value, "none")) {
    settings->distance_mode = DIST_NONE;
  } else if (Contains(value, "1d")) {
    settings->distance_mode = DIST_1D;
  } else if (Contains(value, "2d")) {
    settings->distance_mode = DIST_2D;
  }
}

void ApplyKey(char key, std::string_view value, ConvertSettings* settings,
              RunOptions* options) {
  switch (key) {
  case 'h':
  case '?':
    options->help_requested = true;
    break;
  case 'i':
    options->input_file_name = std::string(value);
    break;
  case 'o':
    options->output_file_name = std::string(value);
    break;
  case 'Z':
    settings->higher_val = DecimalOrZero(value);
    break;
  case 'z':
    settings->lower_val = DecimalOrZero(value);
    break;
  case 'u':
    settings->unit = DecimalOrZero(value);
    break;
  case 'x':
    settings->vel_x = DecimalOrZero(value);
    break;
  case 'y':
    settings->vel_y = DecimalOrZero(value);
    break;
  case 't':
    options->use_tools = ValueTurnsOn(value);
    break;
  case 's':
    ApplyDistanceMode(value, settings);
    break;
  default:
    break;  // unknown keys are ignored on purpose, without a message
  }
}

// The long options given, by row, with the value each was last given.
struct GivenLongOptions {
  std::vector<std::optional<std::string>> values =
      std::vector<std::optional<std::string>>(kLongOptionCount);
  ScanResult first_error;  // the first argument that names no usable row
};

bool HasValue(std::string_view text) {
  return text.find('=') != std::string_view::npos;
}

// Long options match their whole name, without abbreviation.
void ScanLongOption(std::string_view text, const char* next_argument,
                    GivenLongOptions* given) {
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const LongOption* option = FindLongOption(name);
  ScanResult error;
  if (option == nullptr) {
    const LongOption* nearest = NearestLongOption(name);
    error = {SCAN_UNKNOWN_OPTION, "--" + std::string(name),
             nearest ? std::string("--") + nearest->name : std::string()};
  } else if (option->value == VALUE_NONE && HasValue(text)) {
    error = {SCAN_VALUE_UNWANTED, "--" + std::string(name), {}};
  } else if (option->value == VALUE_REQUIRED && !HasValue(text)) {
    const std::string value = next_argument != nullptr &&
                                      *next_argument != '\0' &&
                                      *next_argument != '-'
                                  ? std::string(TrimSpace(next_argument))
                                  : std::string(option->value_help);
    error = {SCAN_VALUE_APART, "--" + std::string(name),
             "--" + std::string(name) + "=" + value};
  } else {
    given->values[static_cast<size_t>(option - kLongOptions)] =
        equals == std::string_view::npos ? std::string()
                                         : std::string(text.substr(equals + 1));
    return;
  }
  // An unknown name is worse than a misplaced value: it is reported first.
  if (given->first_error.action == SCAN_RUN ||
      (error.action == SCAN_UNKNOWN_OPTION &&
       given->first_error.action != SCAN_UNKNOWN_OPTION)) {
    given->first_error = error;
  }
}

void ScanArgument(std::string_view argument, const char* next_argument,
                  ConvertSettings* settings, RunOptions* options,
                  GivenLongOptions* given) {
  std::string_view text = TrimSpace(argument);
  if (text.empty() || text[0] != '-') {
    return;
  }
  if (text.size() >= 2 && text[1] == '-') {
    if (text.size() > 2) {  // a bare "--" is ignored
      ScanLongOption(text.substr(2), next_argument, given);
    }
    return;
  }
  text = TrimSpaceFront(text.substr(1));
  if (text.empty()) {
    return;
  }
  ApplyKey(text[0], text.substr(1), settings, options);
}

// Each row given is checked in table order; the first that fails is named.
ScanResult ApplyLongOptions(const GivenLongOptions& given,
                            ConvertSettings* settings, RunOptions* options) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    if (given.values[i] &&
        !kLongOptions[i].apply(*given.values[i], settings, options)) {
      return {SCAN_BAD_VALUE, std::string("--") + kLongOptions[i].name, {}};
    }
  }
  return {};
}

// A velocity of zero or below leaves its inverse at 1.
void DeriveInverseVelocities(ConvertSettings* settings) {
  if (settings->vel_x > 0) {
    settings->inv_vel_x = 1.0 / settings->vel_x;
  }
  if (settings->vel_y > 0) {
    settings->inv_vel_y = 1.0 / settings->vel_y;
  }
}

// The heights are written into every hole: a value that is not finite
// would reach the machine as "inf" or "nan".
ScanResult CheckHeights(const ConvertSettings& settings) {
  if (!std::isfinite(settings.higher_val)) {
    return {SCAN_BAD_VALUE, "-Z", {}};
  }
  if (!std::isfinite(settings.lower_val)) {
    return {SCAN_BAD_VALUE, "-z", {}};
  }
  return {};
}

}  // namespace

ScanResult ParseOptions(int argc, const char* const* argv,
                        ConvertSettings* settings, RunOptions* options) {
  GivenLongOptions given;
  for (int i = 1; i < argc; ++i) {
    ScanArgument(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, settings,
                 options, &given);
  }
  DeriveInverseVelocities(settings);
  if (given.first_error.action == SCAN_UNKNOWN_OPTION) {
    return given.first_error;
  }
  // Help and --version are looked at before any other value is checked.
  const size_t help =
      static_cast<size_t>(FindLongOption("help") - kLongOptions);
  const size_t version =
      static_cast<size_t>(FindLongOption("version") - kLongOptions);
  if (given.values[help]) {
    return {SCAN_LONG_HELP, {}, {}};
  }
  if (options->help_requested) {
    return {SCAN_HELP, {}, {}};
  }
  if (given.values[version]) {
    return {SCAN_VERSION, {}, {}};
  }
  if (options->input_file_name.empty()) {
    return {SCAN_NO_INPUT, {}, {}};
  }
  if (given.first_error.action != SCAN_RUN) {
    return given.first_error;
  }
  ScanResult heights = CheckHeights(*settings);
  if (heights.action != SCAN_RUN) {
    return heights;
  }
  return ApplyLongOptions(given, settings, options);
}

std::string DeriveOutputName(const std::string& input_file_name) {
  const size_t dot = input_file_name.rfind('.');
  if (dot == std::string::npos) {
    return input_file_name;
  }
  return input_file_name.substr(0, dot + 1) + "nc";
}
