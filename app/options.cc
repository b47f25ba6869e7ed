#include "app/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/decimal.h"
#include "base/format_fixed.h"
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

// Long options match their whole name, without abbreviation; unknown
// ones are ignored like unknown keys.
void ApplyLongOption(std::string_view text, RunOptions* options) {
  const size_t equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  const std::optional<std::string> value =
      equals == std::string_view::npos
          ? std::nullopt
          : std::optional<std::string>(std::string(text.substr(equals + 1)));
  if (name == "help" && !value) {
    options->long_help_requested = true;
  } else if (name == "version" && !value) {
    options->version_requested = true;
  } else if (name == "refine" && !value) {
    options->refine = true;
  } else if (name == "feed") {
    options->feed = value.value_or(std::string());
  } else if (name == "spindle") {
    options->spindle = value.value_or(std::string());
  } else if (name == "units") {
    options->units = value.value_or(std::string());
  } else if (name == "report" && !value) {
    options->report = true;
  } else if (name == "preview") {
    options->preview = value.value_or(std::string());
  }
}

void ScanArgument(std::string_view argument, ConvertSettings* settings,
                  RunOptions* options) {
  std::string_view text = TrimSpace(argument);
  if (text.empty() || text[0] != '-') {
    return;
  }
  if (text.size() >= 2 && text[1] == '-') {
    ApplyLongOption(text.substr(2), options);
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

// A rate below half a thousandth would be written F0.000: no feed at all.
bool FormatsAsZero(double rate) {
  std::string text;
  AppendFixed3(rate, &text);
  return text == "0.000";
}

// Checks the values of --feed and --spindle. Returns false, naming the
// option in *bad_option, when one is given without a usable value.
bool ReadMachineWords(const RunOptions& options, MachineWords* words,
                      std::string* bad_option) {
  if (options.feed) {
    double rate = 0.0;
    const std::string& text = *options.feed;
    // The whole value must be the number: "--feed=100mm" is a mistake.
    if (ReadDecimal(text, &rate) != text.size() || text.empty() ||
        IsCSpace(text[0]) || !std::isfinite(rate) || !(rate > 0) ||
        FormatsAsZero(rate)) {
      *bad_option = "--feed";
      return false;
    }
    words->feed = rate;
  }
  if (options.spindle) {
    const std::string& text = *options.spindle;
    long rpm = 0;
    bool digits_only = !text.empty() && text.size() <= 6;
    for (char c : text) {
      digits_only = digits_only && c >= '0' && c <= '9';
    }
    if (digits_only) {
      std::from_chars(text.data(), text.data() + text.size(), rpm);
    }
    if (!digits_only || rpm < 1 || rpm > kMaxSpindleRpm) {
      *bad_option = "--spindle";
      return false;
    }
    words->spindle = rpm;
  }
  return true;
}

bool ReadOutputUnit(RunOptions* options) {
  if (!options->units) {
    return true;
  }
  if (*options->units == "mm") {
    options->output_unit = UNIT_MM;
  } else if (*options->units == "inch") {
    options->output_unit = UNIT_INCH;
  }
  return options->output_unit.has_value();
}

}  // namespace

ScanResult ParseOptions(int argc, const char* const* argv,
                        ConvertSettings* settings, RunOptions* options) {
  for (int i = 1; i < argc; ++i) {
    ScanArgument(argv[i], settings, options);
  }
  DeriveInverseVelocities(settings);
  if (options->long_help_requested) {
    return {SCAN_LONG_HELP, {}};
  }
  if (options->help_requested) {
    return {SCAN_HELP, {}};
  }
  if (options->version_requested) {
    return {SCAN_VERSION, {}};
  }
  if (options->input_file_name.empty()) {
    return {SCAN_NO_INPUT, {}};
  }
  ScanResult heights = CheckHeights(*settings);
  if (heights.action != SCAN_RUN) {
    return heights;
  }
  std::string bad_option;
  if (!ReadMachineWords(*options, &options->machine, &bad_option)) {
    return {SCAN_BAD_VALUE, bad_option};
  }
  if (!ReadOutputUnit(options)) {
    return {SCAN_BAD_VALUE, "--units"};
  }
  if (options->preview && options->preview->empty()) {
    return {SCAN_BAD_VALUE, "--preview"};
  }
  return {};
}

std::string DeriveOutputName(const std::string& input_file_name) {
  const size_t dot = input_file_name.rfind('.');
  if (dot == std::string::npos) {
    return input_file_name;
  }
  return input_file_name.substr(0, dot + 1) + "nc";
}
