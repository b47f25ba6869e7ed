#include "app/driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/commit.h"
#include "app/exit_status.h"
#include "app/file_order_run.h"
#include "app/input_file.h"
#include "app/messages.h"
#include "app/output_file.h"
#include "app/platform.h"
#include "app/report.h"
#include "app/temp_registry.h"
#include "app/usage.h"
#include "base/line_limit_source.h"
#include "base/recording_source.h"
#include "base/text.h"
#include "board/limits.h"
#include "board/merge.h"
#include "board/tool_table.h"
#include "drill/drill_reader.h"
#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"
#include "drill/reading_judge.h"
#include "drill/scale_advice.h"
#include "gcode/gcode_writer.h"
#include "gcode/job_time.h"
#include "preview/preview_svg.h"
#include "route/order_holes.h"
#include "route/route_figures.h"

namespace {

// `input` tells a line too long apart from a read error.
int ReportReadError(const ReadResult& result, const CLineLimitSource& input,
                    const std::string& input_name) {
  if (input.too_long()) {
    return ReportLineTooLong(input_name, input.line());
  }
  switch (result.status) {
  case READ_COORD_RANGE:
    return ReportCoordinateRange(input_name, result.line);
  case READ_TOO_MANY_TOOLS:
    return ReportTooManyTools(input_name, result.line);
  case READ_TOOL_RANGE:
    return ReportToolNumberRange(input_name, result.line);
  default:  // READ_IO_ERROR; READ_OK never reaches here
    return ReportReadFailed(input_name);
  }
}

GCodeLayout LayoutFor(const ConvertSettings& settings,
                      const RunOptions& options) {
  GCodeLayout layout;
  layout.use_tools = options.use_tools;
  layout.higher_val = settings.higher_val;
  layout.lower_val = settings.lower_val;
  layout.feed = options.machine.feed;
  layout.spindle = options.machine.spindle;
  layout.unit = options.output_unit;
  const MachineSetup& setup = options.setup;
  layout.dialect = setup.dialect;
  layout.cycle = setup.cycle;
  layout.dwell_seconds = setup.dwell.value_or(0.0);
  layout.peck_depth = setup.peck.value_or(0.0);
  layout.retract = setup.retract;
  layout.spinup_seconds = setup.spinup;
  layout.change = setup.change;
  // A bit is changed well above the work, never below the safe height.
  const double inch = options.output_unit == UNIT_INCH ? 25.4 : 1.0;
  layout.change_z = setup.change_z.value_or(
      std::max(setup.dialect->default_change_z_mm / inch, settings.higher_val));
  layout.change_xy = setup.change_xy;
  layout.touch_off = setup.touch_off;
  layout.probe_xy = setup.probe_xy;
  layout.probe_feed = setup.probe_feed.value_or(50.0 / inch);
  layout.probe_depth = setup.probe_depth.value_or(30.0 / inch);
  layout.end_z = setup.end_z;
  layout.end_xy = setup.end_xy;
  layout.tool_length_offsets = setup.tool_length_offsets;
  return layout;
}

// A tool that mills slots and drills no hole is used all the same.
bool HasWork(const CToolTable& table, int slot) {
  return !table.holes(slot).empty() || !table.cuts(slot).empty();
}

bool UsedSlot(const CToolTable& table, int slot, const Dialect& dialect) {
  return HasWork(table, slot) || !dialect.skips_empty_tools;
}

// Two slots of one bit, one drilling with it and one milling larger holes
// (--bits with --mill-larger): one tool, one block, no change between.
bool MillsWithTheSameBit(const CToolTable& table, int a, int b) {
  return table.diameter(a) == table.diameter(b) &&
         (table.mill_diameter(a) > 0 || table.mill_diameter(b) > 0);
}

// The T word of each slot: the file's tool, unless the controller needs
// 1, 2, 3 ... in order of use (LinuxCNC's tool table, without
// --keep-tool-numbers) or the file's numbers do not fit it (GRBL's 255).
std::vector<long> ToolNumbers(const CToolTable& table,
                              const MachineSetup& setup) {
  const Dialect& dialect = *setup.dialect;
  std::vector<long> numbers(table.slot_count());
  bool fit = true;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    numbers[slot] = table.tool(slot);
    if (UsedSlot(table, slot, dialect)) {
      fit =
          fit && numbers[slot] >= 1 && numbers[slot] <= dialect.max_tool_number;
    }
  }
  const bool renumber = dialect.tools_numbered_in_use_order
                            ? !setup.keep_tool_numbers || !fit
                            : !fit;
  long next = 1;
  int previous = -1;  // the last slot used
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!UsedSlot(table, slot, dialect)) {
      numbers[slot] = renumber ? 0 : numbers[slot];
      continue;
    }
    if (previous >= 0 && MillsWithTheSameBit(table, previous, slot)) {
      numbers[slot] = numbers[previous];
    } else if (renumber) {
      numbers[slot] = next++;
    }
    previous = slot;
  }
  return numbers;
}

// LinuxCNC's tool table: "T1 P1 D0.800 ;0.80 mm drill" per tool used.
std::string ToolTableText(const CToolTable& table,
                          const std::vector<long>& numbers,
                          const GCodeLayout& layout) {
  std::string text;
  long listed = -1;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    // A bit that drills and mills is one tool, listed once.
    if (!UsedSlot(table, slot, *layout.dialect) || numbers[slot] == listed) {
      continue;
    }
    listed = numbers[slot];
    const double diameter = table.diameter(slot);
    const double mm =
        layout.unit == UNIT_INCH ? diameter * kMillimetresPerInch : diameter;
    char line[160];
    std::snprintf(line, sizeof line, "T%ld P%ld D%.4f ;%.2f mm drill\n",
                  numbers[slot], numbers[slot], diameter, mm);
    text += line;
  }
  return text;
}

// The name of one tool's program under --tool-change=split:
// board.nc gives board-T2-0.80mm.nc.
struct SplitPattern {
  std::string stem;       // "dir/board-T"
  std::string extension;  // "mm.nc"
};

SplitPattern SplitPatternOf(const std::string& output) {
  const size_t slash = output.find_last_of("/\\");
  const size_t dot = output.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return {(has_extension ? output.substr(0, dot) : output) + "-T",
          "mm" + (has_extension ? output.substr(dot) : std::string())};
}

std::string SplitName(const std::string& output, long number,
                      double diameter_mm) {
  const SplitPattern pattern = SplitPatternOf(output);
  char size[64];
  std::snprintf(size, sizeof size, "%.2f", diameter_mm);
  return pattern.stem + std::to_string(number) + "-" + size + pattern.extension;
}

// Files of the split pattern that this run did not write: left by an
// earlier run with other tools, and never deleted, but named.
void WarnAboutOtherSplitFiles(const std::string& output,
                              const std::vector<std::string>& written) {
  const SplitPattern pattern = SplitPatternOf(output);
  const std::filesystem::path stem(pattern.stem);
  const std::filesystem::path folder =
      stem.has_parent_path() ? stem.parent_path() : ".";
  const std::string prefix = stem.filename().string();
  std::error_code error;
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool matches =
        name.size() > prefix.size() + pattern.extension.size() &&
        name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - pattern.extension.size(),
                     pattern.extension.size(), pattern.extension) == 0;
    const std::string path =
        stem.has_parent_path() ? (folder / name).string() : name;
    if (matches &&
        std::find(written.begin(), written.end(), path) == written.end()) {
      others.push_back(path);
    }
  }
  std::sort(others.begin(), others.end());
  for (const std::string& other : others) {
    WarnOtherSplitFile(other);
  }
}

// --units, --report and --preview need the file's survey.
bool NeedsSurvey(const RunOptions& options) {
  return options.output_unit || options.report || options.preview;
}

// Files written with old Macintosh line ends (CR alone) hold their lines
// all the same: --units, which reads a file as its writer meant, reads
// them so. (The plain reading keeps the text mode's line ends.)
void EndLinesAtLoneCarriageReturns(std::string* text) {
  for (size_t i = 0; i < text->size(); ++i) {
    if ((*text)[i] == '\r' &&
        (i + 1 == text->size() || (*text)[i + 1] != '\n')) {
      (*text)[i] = '\n';
    }
  }
}

// With a survey (stored in *facts) the whole file is read first; --units
// then reads it as its declarations say, the plain reading as always.
// The drill files of the job: the input, then the --add files.
std::vector<std::string> InputNames(const RunOptions& options) {
  std::vector<std::string> names = {options.input_file_name};
  names.insert(names.end(), options.add_files.begin(), options.add_files.end());
  return names;
}

// The reading a file of a merged job takes: its own judgement, or the
// candidate that fits the board of the job's other files.
struct FileReading {
  std::string name;
  int fitted = -1;  // the candidate to take; -1: judged alone
};

ReadResult ReadHoles(ByteSource* input, const ConvertSettings& settings,
                     const RunOptions& options, const FileReading& reading,
                     CToolTable* table, FileScale* scale, DrillFileFacts* facts,
                     DrillReadNotes* notes,
                     JudgedReading* judgement = nullptr) {
  scale->multiply = settings.unit;  // the plain reading's X * unit
  if (!NeedsSurvey(options)) {
    return ReadDrillFile(input, settings.unit, options.use_tools, table, {},
                         notes);
  }
  std::string text;
  if (!ReadAllBytes(input, &text)) {
    return {READ_IO_ERROR, 0};
  }
  if (options.output_unit) {
    EndLinesAtLoneCarriageReturns(&text);
  }
  *facts = SurveyDrillFile(text);
  if (!options.output_unit) {
    CStringSource source(text);
    return ReadDrillFile(&source, settings.unit, options.use_tools, table, {},
                         notes);
  }
  ExcellonSettings excellon;
  excellon.output_unit = *options.output_unit;
  excellon.use_tools = options.use_tools;
  // What the file leaves undeclared is judged by the board it gives.
  JudgedReading judged = JudgeReading(text, *facts);
  if (reading.fitted >= 0) {
    TakeReading(reading.fitted, &judged);
    judged.fitted = true;
    judged.rival = -1;
    WarnFittedReading(reading.name, judged);
  } else {
    WarnAboutJudgement(judged);
  }
  if (judgement != nullptr) {
    *judgement = judged;
  }
  *scale = ScaleBetween(
      judged.facts.declared_unit.value_or(AssumedUnit(judged.facts)),
      *options.output_unit);
  ExcellonNotes excellon_notes;
  const ReadResult read =
      ReadExcellonFile(text, judged.facts, excellon, table, &excellon_notes);
  PrintExcellonNotes(excellon_notes);
  return read;
}

// What was read without an error but may not be what the user meant.
void WarnAboutReading(const DrillReadNotes& notes, bool nothing_read,
                      const std::string& input_name) {
  if (notes.first_number_missing_line != 0) {
    WarnNumberWithoutDigits(input_name, notes.first_number_missing_line);
  }
  if (nothing_read) {
    WarnNoHoles(input_name);
  }
}

// Slots are holes too: a file of slots alone drills them.
bool NothingToDrill(const CToolTable& table) {
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!table.holes(slot).empty() || !table.cuts(slot).empty()) {
      return false;
    }
  }
  return true;
}

// How much of the file's start the plain reading's scale is judged from:
// its header and some ten thousand coordinates, so that a file read as a
// stream needs no second pass.
constexpr size_t kScaleSampleBytes = size_t{512} * 1024;

// The plain reading scales every number by -u: one that gives neither
// millimetres nor inches for this file writes a board of the wrong size.
// And what it does not read as the file means (slots drilled at their
// start, route moves drilled as holes, dropped trailing zeros) is said on
// every run, report or not. Judged from `whole` (the whole file's survey)
// when there is one, else from the file's start, so that a file read as a
// stream needs no second pass.
void WarnAboutPlainReading(std::string_view start, const DrillFileFacts* whole,
                           const ConvertSettings& settings,
                           const RunOptions& options) {
  if (options.output_unit) {
    return;
  }
  const DrillFileFacts start_facts = SurveyDrillFile(start);
  // No coordinate, no scale to judge by.
  if (start_facts.sized_numbers > 0 || start_facts.pointed_numbers > 0) {
    const ScaleAdvice advice = AdviseScale(start_facts);
    if (!SameUnit(settings.unit, advice.millimetre_unit) &&
        !SameUnit(settings.unit, advice.inch_unit)) {
      WarnScale(settings.unit, advice.millimetre_unit, advice.inch_unit);
    }
  }
  for (const std::string& warning :
       PlainReadingWarnings(whole ? *whole : start_facts)) {
    PrintWarning(warning);
  }
}

// Holes drilled in the order the file gives them go out as they are read:
// none need to be kept.
// (Moving the board and checking it against the work area need them.)
bool DrillsInFileOrder(const RunOptions& options,
                       const DistanceMetric& metric) {
  return metric.mode == DIST_NONE && !options.use_tools &&
         !NeedsSurvey(options) && !options.transform.moves() &&
         !options.work_area && !options.z_max;
}

int RunInFileOrder(CLineLimitSource* input, const CRecordingSource& start,
                   COutputFile* output, const ConvertSettings& settings,
                   const RunOptions& options) {
  const FileOrderResult result = ConvertInFileOrder(
      input, settings.unit, LayoutFor(settings, options), output);
  if (!result.read.ok()) {
    return ReportReadError(result.read, *input, options.input_file_name);
  }
  WarnAboutReading(result.notes, result.notes.holes == 0,
                   options.input_file_name);
  WarnAboutPlainReading(start.WholeLines(), nullptr, settings, options);
  if (!result.written || !output->Commit()) {
    return ReportWriteFailed(options.output_file_name);
  }
  return kExitSuccess;
}

// Two names for one file, by what the system says: writing one would lose
// what the other holds. Names that cannot be identified are different.
bool SamePath(const std::string& a, const std::string& b) {
  FileIdentity first;
  FileIdentity second;
  return IdentifyPath(a, &first) && IdentifyPath(b, &second) &&
         SameFile(first, second);
}
// Everything a run learns about the holes, from reading to the report.
struct Job {
  CToolTable table;
  FileScale scale;  // how the input's numbers became the table's
  // The --add files, until they are merged into `table`.
  std::vector<std::unique_ptr<CToolTable>> added;
  std::vector<FileScale> added_scales;
  DrillFileFacts facts;
  FileOrderFigures file_order;  // measured before ordering, for --report
  std::vector<double> diameters;
  std::vector<long> tool_numbers;  // the T word of each slot
  bool refined = false;
  // What the board steps did, for the report.
  std::vector<std::vector<ToolOrigin>> origins;  // with --add
  std::vector<double> merged_diameters;
  JudgedReading judged;  // with --units: what was judged, and how
  BitResult bits;        // with --bits
  AppliedTransform transform;
  SlotCounts slots;
  std::optional<JobTime> time;  // with --report or --preview
};

// Reads a file of the job whole, as --units reads it, and judges it.
// Returns false when it cannot be read (the reading proper says why).
bool JudgeFile(const std::string& name, std::string* text,
               JudgedReading* judged) {
  CInputFile file;
  if (!file.Open(name)) {
    return false;
  }
  CLineLimitSource input(&file, kMaxLineBytes);
  if (!ReadAllBytes(&input, text)) {
    return false;
  }
  EndLinesAtLoneCarriageReturns(text);
  *judged = JudgeReading(*text, SurveyDrillFile(*text));
  return true;
}

// In a merged job, a file that leaves its reading to be judged takes the
// reading that puts its holes on the board of the files whose reading is
// certain (declared digits or decimal points); with none certain, each is
// judged alone, with a warning. Returns each file's reading.
std::vector<FileReading> FitReadings(const RunOptions& options) {
  const std::vector<std::string> names = InputNames(options);
  std::vector<FileReading> readings;
  readings.reserve(names.size());
  for (const std::string& name : names) {
    readings.push_back({name, -1});
  }
  if (!options.output_unit || names.size() < 2) {
    return readings;
  }
  std::vector<JudgedReading> judged(names.size());
  HoleExtent board;
  bool any_certain = false;
  bool any_uncertain = false;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string text;
    if (!JudgeFile(names[i], &text, &judged[i])) {
      return readings;
    }
    if (judged[i].certain) {
      const HoleExtent extent = BoardExtentMm(text, judged[i].facts);
      if (extent.any) {
        board.Add(extent.low);
        board.Add(extent.high);
        any_certain = true;
      }
    } else if (!judged[i].candidates.empty()) {
      any_uncertain = true;
    }
  }
  if (!any_uncertain) {
    return readings;
  }
  if (!any_certain) {
    WarnNoCertainReading();
    return readings;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (!judged[i].certain && !judged[i].candidates.empty()) {
      readings[i].fitted = FitToBoard(judged[i], board);
    }
  }
  return readings;
}

ReadResult ReadJob(ByteSource* input, const ConvertSettings& settings,
                   const RunOptions& options, const FileReading& reading,
                   Job* job) {
  DrillReadNotes notes;
  const ReadResult read =
      ReadHoles(input, settings, options, reading, &job->table, &job->scale,
                &job->facts, &notes, &job->judged);
  if (!read.ok()) {
    return read;
  }
  WarnAboutReading(notes, NothingToDrill(job->table), options.input_file_name);
  return read;
}

// The --add files, read like the input.
int ReadAddedFiles(const ConvertSettings& settings, const RunOptions& options,
                   const std::vector<FileReading>& readings, Job* job) {
  for (size_t i = 0; i < options.add_files.size(); ++i) {
    const std::string& name = options.add_files[i];
    CInputFile file;
    if (!file.Open(name)) {
      return ReportOpenInputFailed(name);
    }
    CLineLimitSource input(&file, kMaxLineBytes);
    job->added.push_back(std::make_unique<CToolTable>());
    job->added_scales.emplace_back();
    DrillFileFacts facts;
    DrillReadNotes notes;
    const ReadResult read = ReadHoles(
        &input, settings, options, readings[i + 1], job->added.back().get(),
        &job->added_scales.back(), &facts, &notes);
    if (!read.ok()) {
      return ReportReadError(read, input, name);
    }
    WarnAboutReading(notes, NothingToDrill(*job->added.back()), name);
  }
  return kExitSuccess;
}

// Mirror, origin and offset, on every file's holes in the file's own
// numbers, all files as one board.
void TransformJob(const RunOptions& options, Job* job) {
  std::vector<BoardPart> parts = {{&job->table, job->scale}};
  for (size_t i = 0; i < job->added.size(); ++i) {
    parts.push_back({job->added[i].get(), job->added_scales[i]});
  }
  job->transform = TransformBoard(options.transform, parts);
}

// The --add files merged with the input into one table: holes of one
// diameter from any file become one tool.
int MergeJob(const RunOptions& options, Job* job) {
  if (job->added.empty()) {
    return kExitSuccess;
  }
  std::vector<const CToolTable*> inputs = {&job->table};
  for (const auto& table : job->added) {
    inputs.push_back(table.get());
  }
  const std::vector<std::string> names = InputNames(options);
  for (const SharedHoles& shared :
       FindSharedHoles(inputs, *options.output_unit)) {
    WarnHolesInTwoFiles(names[static_cast<size_t>(shared.first)],
                        names[static_cast<size_t>(shared.second)],
                        shared.holes);
  }
  CToolTable merged;
  if (!MergeTables(inputs, *options.output_unit, options.use_tools, &merged,
                   &job->origins)) {
    return ReportTooManyTools(options.add_files.back(), 0);
  }
  job->table.Swap(&merged);
  job->added.clear();
  for (int slot = 0; slot < job->table.slot_count(); ++slot) {
    job->merged_diameters.push_back(job->table.diameter(slot));
  }
  return kExitSuccess;
}

// A machine with soft limits would stop mid-job with an alarm: every hole,
// slot end, change, probe and end position must lie in the work area, and
// every height at or under --z-max. Returns 0, or the failure's status.
int CheckWorkArea(const CToolTable& table, const GCodeLayout& layout,
                  const RunOptions& options) {
  if (options.work_area) {
    const CDrillPoint area = *options.work_area;
    const auto outside = [&](CDrillPoint p) {
      return p.x < 0 || p.y < 0 || p.x > area.x || p.y > area.y;
    };
    for (int slot = 0; slot < table.slot_count(); ++slot) {
      for (const CDrillPoint& hole : table.holes(slot)) {
        if (outside(hole)) {
          return ReportOutsideWorkArea("the hole", hole, area);
        }
      }
      for (const SlotCut& cut : table.cuts(slot)) {
        for (const CDrillPoint& end : {cut.start, cut.end}) {
          if (outside(end)) {
            return ReportOutsideWorkArea("the slot end", end, area);
          }
        }
      }
    }
    const std::pair<const char*, std::optional<CDrillPoint>> kMoves[] = {
        {"the tool-change position", layout.change_xy},
        {"the probe position", layout.probe_xy},
        {"the end position", layout.end_xy}};
    for (const auto& [what, where] : kMoves) {
      if (where && outside(*where)) {
        return ReportOutsideWorkArea(what, *where, area);
      }
    }
  }
  if (options.z_max) {
    const bool machine = layout.dialect->sets_modes;
    const std::pair<const char*, std::optional<double>> kHeights[] = {
        {"the safe height", layout.higher_val},
        {"the tool-change height",
         machine && layout.use_tools ? layout.change_z : std::nullopt},
        {"the end height", machine ? layout.end_z : std::nullopt},
        {"the R plane", layout.retract}};
    for (const auto& [what, z] : kHeights) {
      if (z && *z > *options.z_max) {
        return ReportAboveZMax(what, *z, *options.z_max);
      }
    }
  }
  return kExitSuccess;
}

// The input (and what its start says of the plain reading's scale), then
// the --add files. Returns 0, or the failure's status.
int ReadBoard(CLineLimitSource* input, const CRecordingSource& start,
              const ConvertSettings& settings, const RunOptions& options,
              Job* job) {
  const std::vector<FileReading> readings = FitReadings(options);
  const ReadResult read = ReadJob(input, settings, options, readings[0], job);
  if (!read.ok()) {
    return ReportReadError(read, *input, options.input_file_name);
  }
  WarnAboutPlainReading(start.WholeLines(),
                        NeedsSurvey(options) ? &job->facts : nullptr, settings,
                        options);
  return ReadAddedFiles(settings, options, readings, job);
}

// Mirror, origin and offset, the files merged, then bits, then slots: the
// table then holds what the machine drills, where it drills it, before the
// route is made.
// The first hole or slot end the board's move put beyond the limits, if
// any: a coordinate too large for a controller's line.
std::optional<CDrillPoint> MovedOutOfRange(const CToolTable& table) {
  const auto beyond = [](CDrillPoint p) {
    return !WithinLimits(p.x) || !WithinLimits(p.y);
  };
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    for (const CDrillPoint& hole : table.holes(slot)) {
      if (beyond(hole)) {
        return hole;
      }
    }
    for (const SlotCut& cut : table.cuts(slot)) {
      for (const CDrillPoint& end : {cut.start, cut.end}) {
        if (beyond(end)) {
          return end;
        }
      }
    }
  }
  return std::nullopt;
}

int CheckMovedBoard(const RunOptions& options, const Job& job) {
  if (!options.transform.moves()) {
    return kExitSuccess;
  }
  std::optional<CDrillPoint> beyond = MovedOutOfRange(job.table);
  for (size_t i = 0; !beyond && i < job.added.size(); ++i) {
    beyond = MovedOutOfRange(*job.added[i]);
  }
  return beyond ? ReportMovedOutOfRange(*beyond) : kExitSuccess;
}

int PrepareBoard(const ConvertSettings& settings, const RunOptions& options,
                 Job* job) {
  TransformJob(options, job);
  if (const int failed = CheckMovedBoard(options, *job)) {
    return failed;
  }
  if (const int failed = MergeJob(options, job)) {
    return failed;
  }
  if (options.bits) {
    BitSettings bits = *options.bits;
    const double mm = options.output_unit == UNIT_INCH ? 1 / 25.4 : 1.0;
    bits.tolerance = options.bit_tolerance.value_or(0.1 * mm);
    bits.mill_larger = options.mill_larger;
    job->bits = MapToBits(bits, &job->table);
    if (job->bits.problem != BITS_OK) {
      return ReportBitProblem(job->bits, bits.tolerance);
    }
  }
  job->slots = ApplySlotMode(
      options.slots, options.output_unit.value_or(UNIT_MM), &job->table);
  WarnAboutSlots(job->slots);
  return CheckWorkArea(job->table, LayoutFor(settings, options), options);
}

// A refine that runs longer than this says how far it is.
constexpr std::chrono::seconds kQuietRefine{2};

// Where the machine stands when a tool's holes begin: at the tool-change
// position (or the probe's, after a touch-off) when the program goes there
// before every tool; otherwise where the tool before ended.
std::optional<CDrillPoint> WhereToolsStart(const GCodeLayout& layout) {
  if (!layout.use_tools || !layout.dialect->sets_modes) {
    return std::nullopt;
  }
  if (layout.touch_off && layout.dialect->probing && layout.probe_xy) {
    return layout.probe_xy;
  }
  return layout.change_xy;
}

void OrderJob(const ConvertSettings& settings, const RunOptions& options,
              const DistanceMetric& metric, Job* job) {
  if (options.report) {
    job->file_order = MeasureFileOrder(job->table, metric);
  }
  if (options.refine) {
    RefineJob refine;
    refine.search.effort = options.refine_effort;
    refine.tool_change_at = WhereToolsStart(LayoutFor(settings, options));
    // Quiet for the first seconds; then a line at every tenth done.
    const auto begun = std::chrono::steady_clock::now();
    int shown = 0;
    refine.progress = [&begun, &shown](double share) {
      const int tenths = static_cast<int>(share * 10);
      if (tenths > shown &&
          std::chrono::steady_clock::now() - begun > kQuietRefine) {
        shown = tenths;
        PrintRefineProgress(tenths * 10);
      }
    };
    OrderHolesRefined(&job->table, metric, refine);
  } else {
    OrderHoles(&job->table, metric);
  }
  job->refined = options.refine && metric.mode != DIST_NONE;
  job->diameters = SlotDiameters(job->table, job->facts, options.use_tools,
                                 options.output_unit, settings.unit);
  if (options.setup.dialect != &GenericDialect()) {
    job->tool_numbers = ToolNumbers(job->table, options.setup);
  }
}

// Every file a run writes. Each is written in full to its temporary file
// before any takes its name.
struct Outputs {
  COutputFile program;
  COutputFile preview;
  COutputFile tool_table;
  std::vector<std::unique_ptr<COutputFile>> split;  // one per tool
  std::vector<std::string> split_names;
  // The input, the machine file and every output opened so far: no output
  // may be any of them, by any name.
  std::vector<std::string> taken;
};

// A stream name (/dev/stdout, /dev/fd/N) is written straight through; any
// other name gets a temporary file that takes the name at the end. A name
// that is the input, the machine file or another output is refused.
bool OpenOutput(const std::string& name, const RunOptions& options,
                const CInputFile& input, Outputs* outputs, COutputFile* file) {
  const int stream = StreamDescriptor(name);
  bool opened = false;
  if (stream == kStandardOutputDescriptor && options.standard_output >= 0) {
    opened = file->OpenStream(options.standard_output);
  } else if (stream >= 0) {
    opened = file->OpenStream(stream);
  } else {
    for (const std::string& taken : outputs->taken) {
      if (SamePath(name, taken)) {
        return false;
      }
    }
    opened = file->Open(name, input.identity());
  }
  outputs->taken.push_back(name);
  return opened;
}

bool Splits(const RunOptions& options) {
  return options.setup.change == CHANGE_SPLIT && options.use_tools &&
         !HasToolChanger(*options.setup.dialect);
}

// One complete program per tool, named after the output, the tool and
// its diameter.
int WriteSplitPrograms(const Job& job, const GCodeLayout& tool_layout,
                       const RunOptions& options, const CInputFile& input,
                       Outputs* outputs, JobTime* time) {
  GCodeLayout layout = tool_layout;
  layout.use_tools = false;
  for (int slot = 0; slot < job.table.slot_count(); ++slot) {
    if (!HasWork(job.table, slot)) {
      continue;
    }
    // The slots of one bit (drilled and milled) are one program.
    int last = slot;
    while (last + 1 < job.table.slot_count() &&
           job.tool_numbers[last + 1] == job.tool_numbers[slot] &&
           HasWork(job.table, last + 1)) {
      ++last;
    }
    const double diameter = job.table.diameter(slot);
    const std::string name = SplitName(
        options.output_file_name, job.tool_numbers[slot],
        layout.unit == UNIT_INCH ? diameter * kMillimetresPerInch : diameter);
    outputs->split.push_back(std::make_unique<COutputFile>());
    COutputFile* file = outputs->split.back().get();
    if (!OpenOutput(name, options, input, outputs, file)) {
      return ReportOpenOutputFailed(name);
    }
    CToolTable one;
    for (int part = slot; part <= last; ++part) {
      const int target = part == slot ? 0 : one.AddSlot(part - slot + 1);
      one.AppendHoles(
          target, job.table.holes(part).data(),
          job.table.holes(part).data() + job.table.holes(part).size());
      for (const SlotCut& cut : job.table.cuts(part)) {
        one.AppendCut(target, cut);
      }
      one.set_diameter(target, job.table.diameter(part));
      one.set_mill_diameter(target, job.table.mill_diameter(part));
    }
    // Each program is run on its own, after its bit goes in.
    CJobTimer timer(options.motion, layout.dialect->timed_exact_stop
                                        ? TIME_EXACT_STOP
                                        : TIME_GRBL_PLANNER);
    CTeeSink timed(file, &timer);
    ByteSink* program = options.report || options.preview
                            ? static_cast<ByteSink*>(&timed)
                            : static_cast<ByteSink*>(file);
    if (!WriteGCode(program, one, layout,
                    std::vector<long>(static_cast<size_t>(one.slot_count()),
                                      job.tool_numbers[slot]))) {
      return ReportWriteFailed(name);
    }
    const JobTime part = timer.Finish();
    time->seconds += part.seconds;
    time->feed_unknown = time->feed_unknown || part.feed_unknown;
    time->blocks.push_back({job.tool_numbers[slot], part.seconds});
    ++time->tool_changes;
    outputs->split_names.push_back(name);
    slot = last;
  }
  return kExitSuccess;
}

// What the report (and the preview's legend) is made of.
ReportInput JobReport(const Job& job, const ConvertSettings& settings,
                      const RunOptions& options) {
  ReportInput report;
  report.ordered = &job.table;
  report.diameters = &job.diameters;
  report.file_order = &job.file_order;
  report.facts = &job.facts;
  report.refined = job.refined;
  report.use_tools = options.use_tools;
  report.output_unit = options.output_unit;
  report.unit = settings.unit;
  report.tool_numbers = &job.tool_numbers;
  report.files = InputNames(options);
  report.merged_diameters = &job.merged_diameters;
  report.origins = &job.origins;
  report.bits = options.bits ? &job.bits : nullptr;
  if (options.transform.moves()) {
    report.transform = options.transform;
  }
  report.applied = job.transform;
  report.slots = job.slots;
  report.slot_mode = options.slots;
  report.judged = &job.judged;
  report.time = job.time ? &*job.time : nullptr;
  report.motion = options.motion;
  report.exact_stop = options.setup.dialect->timed_exact_stop;
  return report;
}

int WriteJob(Job* job_to_time, const ConvertSettings& settings,
             const RunOptions& options, const CInputFile& input,
             Outputs* outputs) {
  const Job& job = *job_to_time;
  const GCodeLayout layout = LayoutFor(settings, options);
  // The job time is read off the program as it is written.
  CJobTimer timer(options.motion, layout.dialect->timed_exact_stop
                                      ? TIME_EXACT_STOP
                                      : TIME_GRBL_PLANNER);
  CTeeSink timed(&outputs->program, &timer);
  // Only the report and the preview's legend show the time; a plain run
  // does not pay for reading its program back.
  const bool timing = options.report || options.preview;
  ByteSink* program = timing ? static_cast<ByteSink*>(&timed)
                             : static_cast<ByteSink*>(&outputs->program);
  if (Splits(options)) {
    JobTime time;
    if (const int failed =
            WriteSplitPrograms(job, layout, options, input, outputs, &time)) {
      return failed;
    }
    job_to_time->time = time;
    WarnAboutOtherSplitFiles(options.output_file_name, outputs->split_names);
  } else if (!WriteGCode(program, job.table, layout, job.tool_numbers)) {
    return ReportWriteFailed(options.output_file_name);
  } else if (timing) {
    job_to_time->time = timer.Finish();
  }
  if (options.preview &&
      !WritePreviewSvg(&outputs->preview, job.table,
                       {job.diameters, RouteStarts(job.table, job.refined),
                        PreviewLegendFor(JobReport(job, settings, options))})) {
    return ReportWriteFailed(*options.preview);
  }
  const std::optional<std::string>& table_name = options.setup.tool_table;
  if (table_name && !outputs->tool_table.Write(
                        ToolTableText(job.table, job.tool_numbers, layout))) {
    return ReportWriteFailed(*table_name);
  }
  return kExitSuccess;
}

// All outputs are prepared (on disk, closed) before any takes its name, so
// that a failure leaves every old file as it was.
int CommitOutputs(const RunOptions& options, Outputs* outputs) {
  std::vector<std::pair<COutputFile*, std::string>> files;
  if (!Splits(options)) {
    files.emplace_back(&outputs->program, options.output_file_name);
  }
  for (size_t i = 0; i < outputs->split.size(); ++i) {
    files.emplace_back(outputs->split[i].get(), outputs->split_names[i]);
  }
  if (options.preview) {
    files.emplace_back(&outputs->preview, *options.preview);
  }
  if (options.setup.tool_table) {
    files.emplace_back(&outputs->tool_table, *options.setup.tool_table);
  }
  for (const auto& [file, name] : files) {
    if (!file->Prepare()) {
      return ReportWriteFailed(name);
    }
  }
  const CommitResult commit = CommitAll(files);
  switch (commit.status) {
  case COMMIT_OK:
    return kExitSuccess;
  case COMMIT_BACKUP_EXISTS:
    return ReportBackupInTheWay(commit.name);
  case COMMIT_FAILED:
    break;
  }
  return ReportWriteFailed(commit.name);
}

// The text report on the console, or the JSON document into *json (it is
// printed once the outputs have their names).
void PrintJobReport(const Job& job, const ConvertSettings& settings,
                    const RunOptions& options, const DistanceMetric& metric,
                    const std::vector<std::string>& written,
                    std::string* json) {
  ReportInput report = JobReport(job, settings, options);
  report.velocities = metric;
  report.written = &written;
  if (options.report_json) {
    *json = FormatJsonReport(report);
  } else {
    PrintReport(report);
  }
}

int OpenOutputs(const RunOptions& options, const CInputFile& input,
                Outputs* outputs) {
  outputs->taken.push_back(options.input_file_name);
  for (const std::string& added : options.add_files) {
    outputs->taken.push_back(added);
  }
  // Every file the run reads is protected, by identity, as the drill file
  // is: no output may replace it.
  for (const std::optional<std::string>& read :
       {options.config, options.grbl_settings}) {
    if (read) {
      outputs->taken.push_back(*read);
    }
  }
  if (!Splits(options) && !OpenOutput(options.output_file_name, options, input,
                                      outputs, &outputs->program)) {
    return ReportOpenOutputFailed(options.output_file_name);
  }
  if (options.preview && !OpenOutput(*options.preview, options, input, outputs,
                                     &outputs->preview)) {
    return ReportOpenOutputFailed(*options.preview);
  }
  const std::optional<std::string>& table = options.setup.tool_table;
  if (table &&
      !OpenOutput(*table, options, input, outputs, &outputs->tool_table)) {
    return ReportOpenOutputFailed(*table);
  }
  return kExitSuccess;
}
// Where the JSON document goes: the standard output the run was given.
int JsonDescriptor(const RunOptions& options) {
  return options.json_output >= 0 ? options.json_output
                                  : kStandardOutputDescriptor;
}
}  // namespace

// --report=json: standard output holds one document, the report's or,
// when the run failed, {"error": ...} with what the console said (which
// goes to standard error too). Returns the run's status.
int FinishJsonReport(int status, bool document_written,
                     const RunOptions& options) {
  std::string console = options.json_output >= 0
                            ? ReleaseCapturedConsole(options.console_store)
                            : std::string();
  const std::string banner = BannerText();
  if (console.compare(0, banner.size(), banner) == 0) {
    console.erase(0, banner.size());
  }
  while (!console.empty() && console.back() == '\n') {
    console.pop_back();
  }
  // The report's document went out before the commit; a commit that
  // failed after it says so on standard error alone, so that standard
  // output never holds two documents.
  if (!document_written) {
    (void)WriteToDescriptor(JsonDescriptor(options),
                            JsonError(console, status));
  }
  return status;
}

// The machine's constants for the job time: GRBL's defaults, then a
// pasted "$$" dump, then the options that name them. Returns 0, or the
// failure's status.
int ReadMotionLimits(RunOptions* options) {
  MotionLimits& motion = options->motion;
  if (options->grbl_settings) {
    CInputFile file;
    std::string dump;
    if (!file.Open(*options->grbl_settings)) {
      return ReportOpenInputFailed(*options->grbl_settings);
    }
    switch (ReadWholeUpTo(&file, kMaxSettingsFileBytes, &dump)) {
    case WHOLE_READ_OK:
      break;
    case WHOLE_READ_ERROR:
      return ReportSettingsFileReadFailed("GRBL settings",
                                          *options->grbl_settings);
    case WHOLE_READ_TOO_LARGE:
      return ReportSettingsFileTooLarge("GRBL settings",
                                        *options->grbl_settings);
    }
    unsigned bad_line = 0;
    const int taken = ReadGrblSettings(dump, &motion, &bad_line);
    if (taken < 0) {
      return ReportGrblSettingRange(*options->grbl_settings, bad_line);
    }
    if (taken == 0) {
      WarnNoGrblSettings(*options->grbl_settings);
    }
  }
  motion.max_rate = options->rapid.value_or(motion.max_rate);
  motion.max_accel = options->accel.value_or(motion.max_accel);
  motion.junction_deviation =
      options->junction_deviation.value_or(motion.junction_deviation);
  return kExitSuccess;
}

// True when an output named in `options` is the standard output: the
// program (or picture) is then the stream's only content.
bool WritesToStandardOutput(const RunOptions& options) {
  for (const std::optional<std::string>& name :
       {std::optional<std::string>(options.output_file_name), options.preview,
        options.setup.tool_table}) {
    if (name && StreamDescriptor(*name) == kStandardOutputDescriptor) {
      return true;
    }
  }
  return false;
}

namespace {

// What the options say is wrong, on the console. Returns the status.
int ReportScanProblem(const ScanResult& scan, const RunOptions& options) {
  switch (scan.action) {
  case SCAN_NO_INPUT:
    PrintUsage();
    return kExitUsage;
  case SCAN_BAD_VALUE:
    return ReportOptionRange(scan.bad_option);
  case SCAN_UNKNOWN_OPTION:
    return ReportUnknownOption(scan.bad_option, scan.hint);
  case SCAN_VALUE_APART:
    return ReportValueApart(scan.bad_option, scan.hint);
  case SCAN_VALUE_UNWANTED:
    return ReportValueUnwanted(scan.bad_option);
  case SCAN_BAD_SETUP:
    return ReportSetupProblem(scan.problem, scan.bad_option,
                              options.setup.dialect->name);
  case SCAN_CONFIG_UNREADABLE:
    return ReportMachineFileUnreadable(scan.file);
  case SCAN_CONFIG_READ_FAILED:
    return ReportSettingsFileReadFailed("machine file", scan.file);
  case SCAN_CONFIG_TOO_LARGE:
    return ReportSettingsFileTooLarge("machine file", scan.file);
  case SCAN_CONFIG_UNKNOWN:
    return ReportMachineFileUnknown(scan.file, scan.line, scan.bad_option,
                                    scan.hint);
  case SCAN_CONFIG_BAD_VALUE:
    return ReportMachineFileBadValue(scan.file, scan.line, scan.bad_option);
  case SCAN_CONFIG_REPEATED:
    return ReportMachineFileRepeated(scan.file, scan.line, scan.bad_option);
  case SCAN_HELP:
  case SCAN_LONG_HELP:
  case SCAN_VERSION:
  case SCAN_RUN:
    break;
  }
  return kExitSuccess;
}

// The last --report on the command line decides whether the run answers
// in JSON, else the machine file's: a run whose options are wrong answers
// as it was asked to as well.
bool AnswersInJson(int argc, const char* const* argv,
                   const RunOptions& options) {
  for (int i = argc - 1; i >= 1; --i) {
    const std::string_view arg = TrimSpace(argv[i]);
    if (arg == "--report" || arg.rfind("--report=", 0) == 0) {
      return arg == "--report=json";
    }
  }
  return options.report_json;
}

// Reading the machine's limits and converting. Returns the status.
int ReadAndConvert(const ConvertSettings& settings, RunOptions* options,
                   bool* json_written) {
  // Out of memory in the middle of a JSON run still answers in JSON: the
  // console is captured here, which main() cannot reach.
  try {
    const int status = ReadMotionLimits(options);
    return status != kExitSuccess
               ? status
               : RunConversion(settings, *options, json_written);
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  }
}

}  // namespace

int RunDriver(int argc, const char* const* argv, ConvertSettings* settings) {
  InitPlatform();
  RemoveTempFilesOnInterrupt();
  RunOptions options;
  // The scan prints nothing: the banner can wait until it is known where
  // the console goes.
  const ScanResult scan = ParseOptions(argc, argv, settings, &options);
  if (scan.action == SCAN_RUN && options.output_file_name.empty()) {
    options.output_file_name = DeriveOutputName(options.input_file_name);
  }
  const bool asks_for_text = scan.action == SCAN_HELP ||
                             scan.action == SCAN_LONG_HELP ||
                             scan.action == SCAN_VERSION;
  const bool json = !asks_for_text && AnswersInJson(argc, argv, options);
  if (json) {
    options.json_output = CaptureConsole(&options.console_store);
    if (scan.action == SCAN_RUN && WritesToStandardOutput(options)) {
      return FinishJsonReport(ReportJsonSharesStandardOutput(), false, options);
    }
  } else if (scan.action == SCAN_RUN && WritesToStandardOutput(options)) {
    options.standard_output = DivertConsoleToStandardError();
  }
  if (scan.action == SCAN_VERSION) {
    PrintVersion();
    return ConsoleWritten() ? kExitSuccess : ReportConsoleFailed();
  }
  PrintBanner();
  for (const std::string& argument : options.keys_without_number) {
    WarnKeyWithoutNumber(argument);
  }
  switch (scan.action) {
  case SCAN_HELP:
    PrintUsage();
    return ConsoleWritten() ? kExitSuccess : ReportConsoleFailed();
  case SCAN_LONG_HELP:
    PrintUsage();
    PrintLongOptions();
    return ConsoleWritten() ? kExitSuccess : ReportConsoleFailed();
  default:
    break;
  }
  bool json_written = false;
  int status = ReportScanProblem(scan, options);
  if (scan.action == SCAN_RUN) {
    status = ReadAndConvert(*settings, &options, &json_written);
  }
  if (json) {
    return FinishJsonReport(status, json_written, options);
  }
  if (status == kExitSuccess && !ConsoleWritten()) {
    return ReportConsoleFailed();
  }
  return status;
}

namespace {

// The drill files of one job, each once: the input merged with itself (by
// any name, a link too) would drill every hole twice.
int CheckDrillFilesDiffer(const RunOptions& options) {
  const std::vector<std::string> names = InputNames(options);
  for (size_t i = 0; i < names.size(); ++i) {
    FileIdentity first;
    if (!IdentifyPath(names[i], &first) || !first.name_in_folder.empty()) {
      continue;  // missing: the open says so
    }
    for (size_t j = i + 1; j < names.size(); ++j) {
      FileIdentity second;
      if (IdentifyPath(names[j], &second) && SameFile(first, second)) {
        return ReportSameInputTwice(names[i], names[j]);
      }
    }
  }
  return kExitSuccess;
}

// One program per tool has names of its own beside the output's: there
// are none beside a stream.
int CheckSplitTarget(const RunOptions& options) {
  if (Splits(options) && (StreamDescriptor(options.output_file_name) >= 0 ||
                          NamesAStream(options.output_file_name))) {
    return ReportSplitToStream(options.output_file_name);
  }
  return kExitSuccess;
}

}  // namespace

int RunConversion(const ConvertSettings& settings, const RunOptions& options,
                  bool* json_written) {
  if (const int failed = CheckDrillFilesDiffer(options)) {
    return failed;
  }
  if (const int failed = CheckSplitTarget(options)) {
    return failed;
  }
  CInputFile file;
  if (!file.Open(options.input_file_name)) {
    return ReportOpenInputFailed(options.input_file_name);
  }
  CRecordingSource start(&file, kScaleSampleBytes);
  CLineLimitSource input(&start, kMaxLineBytes);
  Outputs outputs;
  if (const int failed = OpenOutputs(options, file, &outputs)) {
    return failed;
  }
  const DistanceMetric metric = MetricFromSettings(settings);
  if (DrillsInFileOrder(options, metric)) {
    return RunInFileOrder(&input, start, &outputs.program, settings, options);
  }
  Job job;
  if (const int failed = ReadBoard(&input, start, settings, options, &job)) {
    return failed;
  }
  if (const int failed = PrepareBoard(settings, options, &job)) {
    return failed;
  }
  OrderJob(settings, options, metric, &job);
  if (const int failed = WriteJob(&job, settings, options, file, &outputs)) {
    return failed;
  }
  std::string json;
  if (options.report) {
    PrintJobReport(job, settings, options, metric, outputs.split_names, &json);
  }
  // A report that did not reach its reader fails the run before any output
  // takes its name, the JSON document as the text.
  if (options.report_json) {
    if (!WriteToDescriptor(JsonDescriptor(options), json)) {
      return ReportConsoleFailed();
    }
    *json_written = true;
  }
  return ConsoleWritten() ? CommitOutputs(options, &outputs)
                          : ReportConsoleFailed();
}
