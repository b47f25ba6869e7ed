#include "convert/options.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/byte_stream.h"
#include "base/decimal.h"
#include "base/text.h"
#include "board/alignment.h"
#include "board/length_unit.h"
#include "board/limits.h"
#include "convert/option_table.h"
#include "gcode/program_text.h"

namespace {

ScanResult MakeScan(ScanAction action, std::string option = {},
                    std::string hint = {}) {
  ScanResult result;
  result.action = action;
  result.bad_option = std::move(option);
  result.hint = std::move(hint);
  return result;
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

// A key's number as strtod reads it; a value with none reads as 0, as it
// always has, and the argument is kept for a warning.
double KeyNumber(char key, std::string_view value, RunOptions* options) {
  double number = 0.0;
  if (ReadDecimal(value, &number) == 0) {
    options->keys_without_number.push_back(std::string("-") + key +
                                           std::string(value));
  }
  return number;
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
    settings->higher_val = KeyNumber(key, value, options);
    break;
  case 'z':
    settings->lower_val = KeyNumber(key, value, options);
    break;
  case 'u':
    settings->unit = KeyNumber(key, value, options);
    break;
  case 'x':
    settings->vel_x = KeyNumber(key, value, options);
    break;
  case 'y':
    settings->vel_y = KeyNumber(key, value, options);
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
  // Where each value came from: 0 the command line, else the line of the
  // machine file.
  std::vector<unsigned> lines = std::vector<unsigned>(kLongOptionCount);
  // Every value of a repeatable row, in order.
  std::vector<std::vector<std::string>> repeated =
      std::vector<std::vector<std::string>>(kLongOptionCount);
  std::string keys;        // the one-letter keys given on the command line
  ScanResult first_error;  // the first argument that names no usable row
};

size_t RowIndex(const LongOption* option) {
  return static_cast<size_t>(option - kLongOptions);
}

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
    error =
        MakeScan(SCAN_UNKNOWN_OPTION, "--" + std::string(name),
                 nearest ? std::string("--") + nearest->name : std::string());
  } else if (option->value == VALUE_NONE && HasValue(text)) {
    error = MakeScan(SCAN_VALUE_UNWANTED, "--" + std::string(name));
  } else if (option->value == VALUE_REQUIRED && !HasValue(text)) {
    const std::string value = next_argument != nullptr &&
                                      *next_argument != '\0' &&
                                      *next_argument != '-'
                                  ? std::string(TrimSpace(next_argument))
                                  : std::string(option->value_help);
    error = MakeScan(SCAN_VALUE_APART, "--" + std::string(name),
                     "--" + std::string(name) + "=" + value);
  } else {
    const size_t row = RowIndex(option);
    given->values[row] = equals == std::string_view::npos
                             ? std::string()
                             : std::string(text.substr(equals + 1));
    given->repeated[row].push_back(*given->values[row]);
    return;
  }
  // An unknown name is worse than a misplaced value: it is reported first.
  if (given->first_error.action == SCAN_RUN ||
      (error.action == SCAN_UNKNOWN_OPTION &&
       given->first_error.action != SCAN_UNKNOWN_OPTION)) {
    given->first_error = error;
  }
}

// The one-letter keys the command line reads; any other is ignored.
bool IsKey(char key) {
  return std::string_view("h?ioZzuxyts").find(key) != std::string_view::npos;
}

void ScanArgument(std::string_view argument, const char* next_argument,
                  ConvertSettings* settings, RunOptions* options,
                  GivenLongOptions* given) {
  std::string_view text = TrimSpace(argument);
  // Ignored as it always was, but said: a silently ignored -z drills at
  // the default depth.
  const auto ignore = [&options, argument] {
    options->ignored_arguments.emplace_back(argument);
  };
  if (text.empty() || text[0] != '-') {
    ignore();
    return;
  }
  if (text.size() >= 2 && text[1] == '-') {
    if (text.size() > 2) {
      ScanLongOption(text.substr(2), next_argument, given);
    } else {
      ignore();  // a bare "--"
    }
    return;
  }
  text = TrimSpaceFront(text.substr(1));
  if (text.empty() || !IsKey(text[0])) {
    ignore();
    return;
  }
  given->keys += text[0];
  ApplyKey(text[0], text.substr(1), settings, options);
}

// Each row given is checked in table order; the first that fails is named.
ScanResult ApplyLongOptions(const GivenLongOptions& given,
                            const std::string& config_file,
                            ConvertSettings* settings, RunOptions* options) {
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    if (!given.values[i]) {
      continue;
    }
    bool applied = true;
    if (kLongOptions[i].repeatable) {
      for (const std::string& value : given.repeated[i]) {
        applied = applied && kLongOptions[i].apply(value, settings, options);
      }
    } else {
      applied = kLongOptions[i].apply(*given.values[i], settings, options);
    }
    if (applied) {
      continue;
    }
    const std::string name = std::string("--") + kLongOptions[i].name;
    if (given.lines[i] != 0) {
      ScanResult error = MakeScan(SCAN_CONFIG_BAD_VALUE, name);
      error.file = config_file;
      error.line = given.lines[i];
      return error;
    }
    return MakeScan(SCAN_BAD_VALUE, name);
  }
  return {};
}

ScanResult ConfigError(ScanAction action, const std::string& file,
                       unsigned line, std::string option = {},
                       std::string hint = {}) {
  ScanResult error = MakeScan(action, std::move(option), std::move(hint));
  error.file = file;
  error.line = line;
  return error;
}

// The rows whose files a machine file names relative to its own folder.
bool ReadBesideMachineFile(const LongOption& option) {
  return option.name == std::string_view("input") ||
         option.name == std::string_view("add");
}

// The machine file: "name = value" per line (a switch may stand alone),
// '#' to the end of a line is a comment. Fills the rows the command line
// left unset; the command line wins.
ScanResult ReadMachineFile(const std::string& path, quenlith::InputFiles* files,
                           GivenLongOptions* given) {
  // Read whole or not at all: a folder, a device without end or a file cut
  // short while it is read would leave settings out without a word.
  const std::unique_ptr<ByteSource> file = files->Open(path);
  if (file == nullptr) {
    return ConfigError(SCAN_CONFIG_UNREADABLE, path, 0);
  }
  std::string text;
  switch (ReadWholeUpTo(file.get(), kMaxSettingsFileBytes, &text)) {
  case WHOLE_READ_OK:
    break;
  case WHOLE_READ_ERROR:
    return ConfigError(SCAN_CONFIG_READ_FAILED, path, 0);
  case WHOLE_READ_TOO_LARGE:
    return ConfigError(SCAN_CONFIG_TOO_LARGE, path, 0);
  }
  std::vector<bool> seen(kLongOptionCount);
  for (const auto& [number, line] : SettingLines(text)) {
    const size_t equals = line.find('=');
    const std::string_view name = TrimSpace(line.substr(0, equals));
    const std::string line_value(equals == std::string_view::npos
                                     ? std::string_view()
                                     : TrimSpace(line.substr(equals + 1)));
    const LongOption* option = FindLongOption(name);
    if (option == nullptr || option == FindLongOption("config") ||
        option == FindLongOption("help") ||
        option == FindLongOption("version")) {
      const LongOption* nearest =
          option == nullptr ? NearestLongOption(name) : nullptr;
      return ConfigError(SCAN_CONFIG_UNKNOWN, path, number, std::string(name),
                         nearest ? std::string(nearest->name) : "");
    }
    const size_t row = RowIndex(option);
    if (seen[row] && !option->repeatable) {
      return ConfigError(SCAN_CONFIG_REPEATED, path, number, std::string(name));
    }
    seen[row] = true;
    if (option->value == VALUE_REQUIRED && equals == std::string_view::npos) {
      return ConfigError(SCAN_CONFIG_BAD_VALUE, path, number,
                         "--" + std::string(name));
    }
    const bool key_given =
        option->key != 0 && given->keys.find(option->key) != std::string::npos;
    if ((!given->values[row] || given->lines[row] != 0) && !key_given) {
      // The job's drill files lie beside the machine file that names them,
      // wherever the run starts.
      const std::string value = ReadBesideMachineFile(*option)
                                    ? NameBesideFile(path, line_value)
                                    : line_value;
      given->values[row] = value;
      given->lines[row] = number;
      given->repeated[row].push_back(value);
    }
  }
  return {};
}

}  // namespace

std::vector<HeightOption> HeightsAboveTheWork(const ConvertSettings& settings,
                                              const MachineSetup& setup) {
  return {{"-Z", settings.higher_val},
          {"--retract", setup.retract},
          {"--change-z", setup.change_z},
          {"--end-z", setup.end_z}};
}

namespace {

ScanResult SetupError(SetupProblem problem, std::string option = {}) {
  ScanResult error = MakeScan(SCAN_BAD_SETUP, std::move(option));
  error.problem = problem;
  return error;
}

// The pins' diameter, given in the unit of the program, within what a
// drill makes.
bool AlignmentPinDrillable(const RunOptions& options) {
  const double mm = ToMillimetres(options.alignment.diameter,
                                  options.output_unit.value_or(UNIT_MM));
  return mm >= kMinAlignmentPinMm && mm <= kMaxAlignmentPinMm;
}

// Files are merged, bits matched, pins placed and slots read at true
// scale only; the pins must be drillable and stand on an axis.
ScanResult CheckTrueScaleOptions(const RunOptions& options) {
  if (!options.output_unit) {
    const struct {
      bool given;
      const char* option;
    } kTrueScaleOnly[] = {
        {!options.add_files.empty(), "--add"},
        {options.bits.has_value(), "--bits"},
        {options.bit_file.has_value(), "--bit-file"},
        {options.alignment.diameter > 0, "--alignment-holes"},
        {options.slots_given, "--slots"},
    };
    for (const auto& row : kTrueScaleOnly) {
      if (row.given) {
        return SetupError(SETUP_OPTION_NEEDS_UNITS, row.option);
      }
    }
  }
  if (options.alignment.diameter > 0 && !AlignmentPinDrillable(options)) {
    return MakeScan(SCAN_BAD_VALUE, "--alignment-holes");
  }
  if (options.alignment.diameter > 0 &&
      options.transform.axis() == MIRROR_NONE) {
    return SetupError(SETUP_ALIGNMENT_NEEDS_AXIS, "--alignment-holes");
  }
  return {};
}

// What a machine's program cannot go without: the unit, the feed, the
// depth, and the dwell or peck of its cycle.
ScanResult CheckMachineNeeds(const GivenLongOptions& given,
                             const RunOptions& options) {
  const MachineSetup& setup = options.setup;
  if (!options.output_unit) {
    return SetupError(SETUP_NEEDS_UNITS);
  }
  if (!setup.feed) {
    return SetupError(SETUP_NEEDS_FEED);
  }
  // A machine drills to the depth given, never to a default one: a
  // forgotten -z would drill at the surface.
  const size_t depth_row = RowIndex(FindLongOption("depth"));
  if (given.keys.find('z') == std::string::npos && !given.values[depth_row]) {
    return SetupError(SETUP_NEEDS_DEPTH);
  }
  if (setup.cycle == CYCLE_DWELL && !setup.dwell) {
    return SetupError(SETUP_NEEDS_DWELL);
  }
  if (setup.cycle == CYCLE_PECK && !setup.peck) {
    return SetupError(SETUP_NEEDS_PECK);
  }
  return {};
}

// The heights above the depth, the retract between them, and pecks and
// milling passes within their limit.
ScanResult CheckHeights(const ConvertSettings& settings,
                        const MachineSetup& setup) {
  // A move at or below the depth cuts through the board at rapid speed.
  for (const HeightOption& height : HeightsAboveTheWork(settings, setup)) {
    if (height.z && *height.z <= settings.lower_val) {
      ScanResult error = SetupError(SETUP_HEIGHT_AT_DEPTH, height.option);
      error.height = *height.z;
      error.depth = settings.lower_val;
      return error;
    }
  }
  if (setup.retract && !(*setup.retract > settings.lower_val &&
                         *setup.retract <= settings.higher_val)) {
    return SetupError(SETUP_RETRACT_RANGE);
  }
  // The pecks come from the options alone: a count beyond the limit is the
  // user's to mend before anything is written.
  if (setup.cycle == CYCLE_PECK &&
      !StepsWithinLimit(setup.retract.value_or(settings.higher_val),
                        settings.lower_val, *setup.peck)) {
    return SetupError(SETUP_TOO_MANY_PECKS, "--peck");
  }
  // Milling passes go down from the work's surface (Z0).
  if (setup.mill_step &&
      !StepsWithinLimit(
          std::min(setup.retract.value_or(settings.higher_val), 0.0),
          settings.lower_val, *setup.mill_step)) {
    return SetupError(SETUP_TOO_MANY_PECKS, "--mill-step");
  }
  if (setup.change_z && *setup.change_z < settings.higher_val) {
    return SetupError(SETUP_CHANGE_Z_LOW);
  }
  return {};
}

// What each option asks of the controller, as its row says it.
ScanResult CheckControllerNeeds(const GivenLongOptions& given,
                                const RunOptions& options) {
  const MachineSetup& setup = options.setup;
  const Dialect& dialect = *setup.dialect;
  const size_t change_row = RowIndex(FindLongOption("tool-change"));
  const struct {
    const char* option;
    bool given;
    bool available;
  } kNeeds[] = {
      {"--tool-change", given.values[change_row].has_value(),
       !HasToolChanger(dialect)},
      {"--tool-length-offsets", setup.tool_length_offsets,
       HasLengthOffsets(dialect)},
      {"--touch-off", setup.touch_off.has_value(), HasProbing(dialect)},
      {"--tool-table", options.tool_table.has_value(),
       dialect.tools_numbered_in_use_order},
  };
  for (const auto& need : kNeeds) {
    if (need.given && !need.available) {
      return SetupError(SETUP_NOT_THIS_MACHINE, need.option);
    }
  }
  return {};
}

// What the machine dialects need to write a program that runs as it
// stands, and options the dialect in use has no words for.
ScanResult CheckSetup(const GivenLongOptions& given,
                      const ConvertSettings& settings,
                      const RunOptions& options) {
  const bool generic = !options.setup.dialect->sets_modes;
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    if (given.values[i] && kLongOptions[i].machine_only && generic) {
      return SetupError(SETUP_NEEDS_MACHINE,
                        std::string("--") + kLongOptions[i].name);
    }
  }
  ScanResult problem = CheckTrueScaleOptions(options);
  if (problem.action != SCAN_RUN || generic) {
    return problem;
  }
  // In this order: the heights' checks read the peck the needs require.
  problem = CheckMachineNeeds(given, options);
  if (problem.action == SCAN_RUN) {
    problem = CheckHeights(settings, options.setup);
  }
  if (problem.action == SCAN_RUN) {
    problem = CheckControllerNeeds(given, options);
  }
  return problem;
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

// The heights are written into every hole: a value beyond the limits
// would reach the machine as "inf", "nan" or hundreds of digits.
ScanResult CheckHeights(const ConvertSettings& settings) {
  if (!WithinLimits(settings.higher_val)) {
    return MakeScan(SCAN_BAD_VALUE, "-Z");
  }
  if (!WithinLimits(settings.lower_val)) {
    return MakeScan(SCAN_BAD_VALUE, "-z");
  }
  return {};
}

}  // namespace

ScanResult ParseOptions(int argc, const char* const* argv,
                        ConvertSettings* settings, RunOptions* options,
                        quenlith::InputFiles* files) {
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
    return MakeScan(SCAN_LONG_HELP);
  }
  if (options->help_requested) {
    return MakeScan(SCAN_HELP);
  }
  if (given.values[version]) {
    return MakeScan(SCAN_VERSION);
  }
  // The input may come from --input or the machine file; with neither
  // the usage comes before any other word.
  const size_t config = RowIndex(FindLongOption("config"));
  const size_t input = RowIndex(FindLongOption("input"));
  if (options->input_file_name.empty() && !given.values[input] &&
      !given.values[config]) {
    return MakeScan(SCAN_NO_INPUT);
  }
  if (given.first_error.action != SCAN_RUN) {
    return given.first_error;
  }
  std::string config_file;
  if (given.values[config] && !given.values[config]->empty()) {
    config_file = *given.values[config];
    ScanResult read = files != nullptr
                          ? ReadMachineFile(config_file, files, &given)
                          : ConfigError(SCAN_CONFIG_UNREADABLE, config_file, 0);
    if (read.action != SCAN_RUN) {
      return read;
    }
  }
  ScanResult heights = CheckHeights(*settings);
  if (heights.action != SCAN_RUN) {
    return heights;
  }
  ScanResult applied = ApplyLongOptions(given, config_file, settings, options);
  if (applied.action != SCAN_RUN) {
    return applied;
  }
  if (options->input_file_name.empty()) {
    return MakeScan(SCAN_NO_INPUT);
  }
  DeriveInverseVelocities(settings);  // --x-velocity and --y-velocity
  // Tool changes are on by default wherever a wrong bit breaks something:
  // on a machine, and with --bits (which matches each tool's size).
  const size_t tools_row = RowIndex(FindLongOption("tool-changes"));
  options->tools_given = given.keys.find('t') != std::string::npos ||
                         given.values[tools_row].has_value();
  if (!options->tools_given && (options->setup.dialect->sets_modes ||
                                options->bits || options->bit_file)) {
    options->use_tools = true;
    options->tools_by_default = true;
  }
  return CheckSetup(given, *settings, *options);
}

std::string DeriveOutputName(const std::string& input_file_name) {
  const size_t dot = input_file_name.rfind('.');
  if (dot == std::string::npos) {
    return input_file_name;
  }
  // A dot in a folder's name is not the file's extension: rev.v2/board
  // gives rev.v2/board.nc, not ./rev.nc outside the input's folder.
  const size_t slash = input_file_name.find_last_of("/\\");
  if (slash != std::string::npos && slash > dot) {
    return input_file_name + ".nc";
  }
  return input_file_name.substr(0, dot + 1) + "nc";
}
