#include "app/options.h"

#include <cmath>
#include <string_view>

#include "drill/decimal.h"
#include "drill/drill_line.h"

namespace {

std::string_view TrimSpaceFront(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsCSpace(text[begin])) {
    ++begin;
  }
  return text.substr(begin);
}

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

void ScanArgument(std::string_view argument, ConvertSettings* settings,
                  RunOptions* options) {
  std::string_view text = TrimSpace(argument);
  if (text.empty() || text[0] != '-') {
    return;
  }
  text = TrimSpaceFront(text.substr(1));
  if (text.empty()) {
    return;
  }
  ApplyKey(text[0], text.substr(1), settings, options);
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
    return {SCAN_BAD_VALUE, "-Z"};
  }
  if (!std::isfinite(settings.lower_val)) {
    return {SCAN_BAD_VALUE, "-z"};
  }
  return {};
}

}  // namespace

ScanResult ParseOptions(int argc, const char* const* argv,
                        ConvertSettings* settings, RunOptions* options) {
  for (int i = 1; i < argc; ++i) {
    ScanArgument(argv[i], settings, options);
  }
  DeriveInverseVelocities(settings);
  if (options->help_requested) {
    return {SCAN_HELP, {}};
  }
  if (options->input_file_name.empty()) {
    return {SCAN_NO_INPUT, {}};
  }
  return CheckHeights(*settings);
}

std::string DeriveOutputName(const std::string& input_file_name) {
  const size_t dot = input_file_name.rfind('.');
  if (dot == std::string::npos) {
    return input_file_name;
  }
  return input_file_name.substr(0, dot + 1) + "nc";
}
