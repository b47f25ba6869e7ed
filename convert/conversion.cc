#include "convert/conversion.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/line_limit_source.h"
#include "base/recording_source.h"
#include "base/text.h"
#include "board/alignment.h"
#include "board/limits.h"
#include "board/merge.h"
#include "board/tool_table.h"
#include "board/transform.h"
#include "board/work_area.h"
#include "convert/exit_status.h"
#include "convert/file_order_run.h"
#include "convert/messages.h"
#include "convert/options.h"
#include "drill/drill_reader.h"
#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"
#include "drill/file_kind.h"
#include "drill/reading_judge.h"
#include "drill/scale_advice.h"
#include "gcode/gcode_writer.h"
#include "gcode/job_time.h"
#include "gcode/tool_numbers.h"
#include "preview/preview_svg.h"
#include "report/report_input.h"
#include "report/report_text.h"
#include "route/order_holes.h"
#include "route/route_figures.h"

namespace {

// One conversion: what it was given, and where it says what it has to say.
struct Run {
  const ConvertSettings& settings;
  // What the command line said, but for tool changes a machine turned on
  // for a board of one size (ToolChangesForTheBoard).
  RunOptions options;
  quenlith::InputFiles* inputs;
  quenlith::OutputFiles* outputs;
  const quenlith::Hooks& hooks;
  Diagnostics* d;
  // What the job time uses: GRBL's defaults, a "$$" dump, then the
  // options that name them.
  MotionLimits motion;
  std::vector<BitRow> bit_rows;  // of --bit-file
  quenlith::Result* result;
};

void Progress(const Run& run, quenlith::Stage stage, double share) {
  if (run.hooks.progress) {
    run.hooks.progress(stage, share);
  }
}

// True (with the error said) when the caller asked the run to stop.
bool Cancelled(const Run& run) {
  if (run.hooks.cancel == nullptr || !run.hooks.cancel->load()) {
    return false;
  }
  ReportCancelled(run.d);
  return true;
}

// `input` tells a line too long apart from a read error.
// `facts`, the file's survey, names the tool of READ_UNUSABLE_SIZE.
int ReportReadError(Diagnostics* d, const ReadResult& result,
                    const CLineLimitSource& input,
                    const std::string& input_name,
                    const DrillFileFacts& facts = {}) {
  if (input.too_long()) {
    return ReportLineTooLong(d, input_name, input.line());
  }
  switch (result.status) {
  case READ_COORD_RANGE:
    return ReportCoordinateRange(d, input_name, result.line);
  case READ_TOO_MANY_TOOLS:
    return ReportTooManyTools(d, input_name, result.line);
  case READ_TOOL_RANGE:
    return ReportToolNumberRange(d, input_name, result.line);
  case READ_NOT_A_DRILL_FILE:
    return ReportNotADrillFile(d, input_name, result.kind);
  case READ_UNUSABLE_SIZE:
    return ReportUnusableToolSize(d, input_name, facts);
  case READ_BAD_NUMBER:
    return ReportUnreadableNumber(d, input_name, result.line);
  default:  // READ_IO_ERROR; READ_OK never reaches here
    return ReportReadFailed(d, input_name);
  }
}

// A machine's program with no spindle speed, of the options or of any
// bit, never starts the spindle.
bool NeverStartsTheSpindle(const RunOptions& options,
                           const std::vector<BitRow>& bits) {
  return options.setup.dialect->sets_modes && !options.setup.spindle &&
         std::none_of(bits.begin(), bits.end(),
                      [](const BitRow& bit) { return !!bit.spindle; });
}

GCodeLayout LayoutFor(const ConvertSettings& settings,
                      const RunOptions& options,
                      const std::vector<BitRow>& bits = {}) {
  GCodeLayout layout;
  layout.bits = bits;
  layout.machine = options.setup;
  // Such a program pauses for the spindle to be started by hand.
  layout.machine.spindle_by_hand =
      options.setup.spindle_by_hand || NeverStartsTheSpindle(options, bits);
  layout.use_tools = options.use_tools;
  layout.higher_val = settings.higher_val;
  layout.lower_val = settings.lower_val;
  layout.unit = options.output_unit;
  return layout;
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

// The drill files of the job: the input, then the --add files.
std::vector<std::string> InputNames(const RunOptions& options) {
  std::vector<std::string> names = {options.input_file_name};
  names.insert(names.end(), options.add_files.begin(), options.add_files.end());
  return names;
}

}  // namespace

std::vector<std::string> FilesRead(const RunOptions& options) {
  std::vector<std::string> read = InputNames(options);
  for (const std::optional<std::string>& file :
       {options.config, options.grbl_settings, options.bit_file}) {
    if (file) {
      read.push_back(*file);
    }
  }
  return read;
}

namespace {

// The reading a file of a merged job takes: its own judgement, or the
// candidate that fits the board of the job's other files.
struct FileReading {
  std::string name;
  int fitted = -1;        // the candidate to take; -1: judged alone
  bool on_board = false;  // the fitted reading lies on the job's board
};

// Slots are holes too: a file of slots alone drills them.
bool NothingToDrill(const CToolTable& table) {
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (HasWork(table, slot)) {
      return false;
    }
  }
  return true;
}

// How much of the file's start the judge reads for the plain reading's
// scale: its header and some thousand holes, enough to tell a board's
// spacing (a fraction of that can mislead on holes spread evenly), while
// a million-hole run pays next to nothing for it.
constexpr size_t kPlainJudgeBytes = size_t{16} * 1024;

// The facts the plain reading's scale (the warning and the report's Scale
// line alike) is judged by: the file's start, judged.
DrillFileFacts PlainScaleFacts(std::string_view text) {
  const std::string_view start =
      text.substr(0, text.rfind('\n', kPlainJudgeBytes) + 1);
  return JudgedFacts(start, SurveyDrillFile(start));
}

// With a survey (stored in *facts) the whole file is read first; --units
// then reads it as its declarations say, the plain reading as always.
ReadResult ReadHoles(const Run& run, ByteSource* input,
                     const FileReading& reading, CToolTable* table,
                     FileScale* scale, DrillFileFacts* facts,
                     DrillReadNotes* notes, JudgedReading* judgement = nullptr,
                     DrillFileFacts* scale_facts = nullptr) {
  const RunOptions& options = run.options;
  scale->multiply = run.settings.unit;  // the plain reading's X * unit
  if (!NeedsSurvey(options)) {
    return ReadDrillFile(input, run.settings.unit, options.use_tools, table, {},
                         notes);
  }
  std::string text;
  if (!ReadAllBytes(input, &text)) {
    return {READ_IO_ERROR, 0};
  }
  if (options.output_unit) {
    // Reading a file as its writer meant needs a drill file: a Gerber, a
    // binary or an empty file is refused, not drilled where it seems to
    // say.
    const FileKind kind = DetectFileKind(text);
    if (kind != FILE_DRILL) {
      return {READ_NOT_A_DRILL_FILE, 0, kind};
    }
    EndLinesAtLoneCarriageReturns(&text);
  }
  *facts = SurveyDrillFile(text);
  if (!options.output_unit) {
    // The scale the report names is the judge's, as --units reads it.
    if (scale_facts != nullptr) {
      *scale_facts = PlainScaleFacts(text);
    }
    CStringSource source(text);
    return ReadDrillFile(&source, run.settings.unit, options.use_tools, table,
                         {}, notes);
  }
  // A machine drills every tool with a bit of its size: a size no drill
  // has is the file's mistake, to be mended before anything is cut.
  if (facts->unusable_size_line != 0) {
    if (options.setup.dialect->sets_modes) {
      return {READ_UNUSABLE_SIZE, facts->unusable_size_line};
    }
    WarnUnusableToolSize(run.d, *facts);
  }
  ExcellonSettings excellon;
  excellon.output_unit = *options.output_unit;
  excellon.use_tools = options.use_tools;
  // What the file leaves undeclared is judged by the board it gives.
  JudgedReading judged = JudgeReading(text, *facts);
  if (reading.fitted >= 0) {
    TakeReading(reading.fitted, &judged);
    judged.fitted = true;
    judged.evidence = EVIDENCE_JOB;
    judged.rival = -1;
    if (!reading.on_board) {
      WarnFittedReading(run.d, reading.name, judged);
    }
  } else {
    WarnAboutJudgement(run.d, judged);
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
  // Text with no hole, no tool and no drill header is some other file.
  if (read.ok() && facts->tool_sizes.empty() && NothingToDrill(*table) &&
      text.find("M48") == std::string::npos) {
    return {READ_NOT_A_DRILL_FILE, 0, FILE_NO_DRILL_CONTENT};
  }
  // Passed over, the number leaves its hole where the one before was: a
  // machine would drill it there.
  if (read.ok() && options.setup.dialect->sets_modes) {
    for (const ExcellonWarning& warning : excellon_notes.warnings) {
      if (warning.kind == WARN_BAD_NUMBER) {
        return {READ_BAD_NUMBER, warning.line};
      }
    }
  }
  PrintExcellonNotes(run.d, excellon_notes);
  return read;
}

// What was read without an error but may not be what the user meant.
void WarnAboutReading(Diagnostics* d, const DrillReadNotes& notes,
                      bool nothing_read, const std::string& input_name) {
  if (notes.first_number_missing_line != 0) {
    WarnNumberWithoutDigits(d, input_name, notes.first_number_missing_line);
  }
  if (nothing_read) {
    WarnNoHoles(d, input_name, true);
  }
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
void WarnAboutPlainReading(const Run& run, std::string_view start,
                           FileKind kind, const DrillFileFacts* whole) {
  if (run.options.output_unit) {
    return;
  }
  // A file that is no drill file gets one word for it, not a warning for
  // each line the reading cannot follow.
  if (kind != FILE_DRILL) {
    WarnNotADrillFile(run.d, run.options.input_file_name, kind);
    return;
  }
  const DrillFileFacts start_facts = SurveyDrillFile(start);
  // No coordinate, no scale to judge by.
  if (start_facts.sized_numbers > 0 || start_facts.pointed_numbers > 0) {
    const ScaleAdvice advice = AdviseScale(PlainScaleFacts(start));
    if (!SameUnit(run.settings.unit, advice.millimetre_unit) &&
        !SameUnit(run.settings.unit, advice.inch_unit)) {
      WarnScale(run.d, run.settings.unit, advice.millimetre_unit,
                advice.inch_unit);
    }
  }
  const DrillFileFacts& facts = whole ? *whole : start_facts;
  for (const std::string& warning : PlainReadingWarnings(facts)) {
    run.d->Warn(warning);
  }
  if (facts.unusable_size_line != 0) {
    WarnUnusableToolSize(run.d, facts);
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

int RunInFileOrder(const Run& run, CLineLimitSource* input,
                   const CRecordingSource& start, ByteSink* output) {
  const RunOptions& options = run.options;
  const FileOrderResult result = ConvertInFileOrder(
      input, run.settings.unit, LayoutFor(run.settings, options), output);
  if (!result.read.ok()) {
    return ReportReadError(run.d, result.read, *input, options.input_file_name);
  }
  // A file that is no drill file is named once for what it is, not also
  // for the holes it lacks.
  const FileKind kind = DetectFileKind(start.WholeLines());
  WarnAboutReading(run.d, result.notes,
                   result.notes.holes == 0 && kind == FILE_DRILL,
                   options.input_file_name);
  WarnAboutPlainReading(run, start.WholeLines(), kind, nullptr);
  if (!result.written) {
    return ReportWriteFailed(run.d, options.output_file_name);
  }
  return kExitSuccess;
}

// Everything a run learns about the holes, from reading to the report.
struct Job {
  CToolTable table;
  FileScale scale;  // how the input's numbers became the table's
  // The --add files, until they are merged into `table`.
  std::vector<std::unique_ptr<CToolTable>> added;
  std::vector<FileScale> added_scales;
  DrillFileFacts facts;
  // The facts with the judged reading filled in: what the scale advice and
  // the diameters go by.
  DrillFileFacts scale_facts;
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
  // Per slot: true where the file's order was kept, shorter than the
  // ordering's route (under a machine and with --refine).
  std::vector<bool> file_order_kept;
};

// Reads a file of the job whole, as --units reads it, and judges it.
// Returns false when it cannot be read (the reading proper says why).
bool JudgeFile(const Run& run, const std::string& name, std::string* text,
               JudgedReading* judged) {
  const std::unique_ptr<ByteSource> file = run.inputs->Open(name);
  if (file == nullptr) {
    return false;
  }
  CLineLimitSource input(file.get(), kMaxLineBytes);
  if (!ReadAllBytes(&input, text)) {
    return false;
  }
  EndLinesAtLoneCarriageReturns(text);
  *judged = JudgeReading(*text, SurveyDrillFile(*text));
  return true;
}

// In a merged job, a file whose reading its holes alone do not settle (a
// sparse file of mounting holes, a reading in doubt) takes the reading
// that puts its holes on the board of the files that are settled
// (declared, or judged by their holes' spacing); with none settled, each
// is judged alone. Returns each file's reading.
std::vector<FileReading> FitReadings(const Run& run) {
  const std::vector<std::string> names = InputNames(run.options);
  std::vector<FileReading> readings;
  readings.reserve(names.size());
  for (const std::string& name : names) {
    readings.push_back({name, -1, false});
  }
  if (!run.options.output_unit || names.size() < 2) {
    return readings;
  }
  std::vector<JudgedReading> judged(names.size());
  HoleExtent board;
  bool any_unsettled = false;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string text;
    if (!JudgeFile(run, names[i], &text, &judged[i])) {
      return readings;
    }
    if (SettledAlone(judged[i])) {
      const HoleExtent extent = BoardExtentMm(text, judged[i].facts);
      if (extent.any) {
        board.Add(extent.low);
        board.Add(extent.high);
      }
    } else {
      any_unsettled = true;
    }
  }
  if (!any_unsettled || !board.any) {
    return readings;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (!SettledAlone(judged[i])) {
      readings[i].fitted = FitToBoard(judged[i], board, &readings[i].on_board);
    }
  }
  return readings;
}

// The --add files, read like the input.
int ReadAddedFiles(const Run& run, const std::vector<FileReading>& readings,
                   Job* job) {
  for (size_t i = 0; i < run.options.add_files.size(); ++i) {
    const std::string& name = run.options.add_files[i];
    const std::unique_ptr<ByteSource> file = run.inputs->Open(name);
    if (file == nullptr) {
      return ReportOpenInputFailed(run.d, name);
    }
    CLineLimitSource input(file.get(), kMaxLineBytes);
    job->added.push_back(std::make_unique<CToolTable>());
    job->added_scales.emplace_back();
    DrillFileFacts facts;
    DrillReadNotes notes;
    const ReadResult read =
        ReadHoles(run, &input, readings[i + 1], job->added.back().get(),
                  &job->added_scales.back(), &facts, &notes);
    if (!read.ok()) {
      return ReportReadError(run.d, read, input, name, facts);
    }
    WarnAboutReading(run.d, notes, false, name);
  }
  return kExitSuccess;
}

// A file with no holes is named once the job is read: alone, or beside
// files as empty, it leaves the program nothing to drill; beside a file
// with holes (KiCad writes a non-plated file even for a board with none)
// it is only empty.
void WarnAboutEmptyFiles(const Run& run, const Job& job, bool input_empty) {
  bool job_drills = !NothingToDrill(job.table);
  for (const std::unique_ptr<CToolTable>& added : job.added) {
    job_drills = job_drills || !NothingToDrill(*added);
  }
  if (input_empty) {
    WarnNoHoles(run.d, run.options.input_file_name, !job_drills);
  }
  for (size_t i = 0; i < job.added.size(); ++i) {
    if (NothingToDrill(*job.added[i])) {
      WarnNoHoles(run.d, run.options.add_files[i], false);
    }
  }
}

// The input (and what its start says of the plain reading's scale), then
// the --add files. Returns 0, or the failure's status.
int ReadBoard(const Run& run, CLineLimitSource* input,
              const CRecordingSource& start, Job* job) {
  const std::vector<FileReading> readings = FitReadings(run);
  DrillReadNotes notes;
  const ReadResult read =
      ReadHoles(run, input, readings[0], &job->table, &job->scale, &job->facts,
                &notes, &job->judged, &job->scale_facts);
  if (run.options.output_unit) {
    job->scale_facts = job->judged.facts;
  }
  if (!read.ok()) {
    return ReportReadError(run.d, read, *input, run.options.input_file_name,
                           job->facts);
  }
  const FileKind kind = DetectFileKind(start.WholeLines());
  WarnAboutReading(run.d, notes, false, run.options.input_file_name);
  WarnAboutPlainReading(run, start.WholeLines(), kind,
                        NeedsSurvey(run.options) ? &job->facts : nullptr);
  const int added = ReadAddedFiles(run, readings, job);
  if (added == kExitSuccess) {
    WarnAboutEmptyFiles(run, *job,
                        NothingToDrill(job->table) && kind == FILE_DRILL);
  }
  return added;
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

int CheckMovedBoard(const Run& run, const Job& job) {
  if (!run.options.transform.moves()) {
    return kExitSuccess;
  }
  std::optional<CDrillPoint> beyond = MovedOutOfRange(job.table);
  for (size_t i = 0; !beyond && i < job.added.size(); ++i) {
    beyond = MovedOutOfRange(*job.added[i]);
  }
  return beyond ? ReportMovedOutOfRange(run.d, *beyond) : kExitSuccess;
}

// The --add files merged with the input into one table: holes of one
// diameter from any file become one tool.
// On a machine two tools of one diameter in one file (KiCad 7's via and
// component drills, both 0.400) are one bit: one change, not two. The plain
// list keeps the file's tools, and --keep-tool-numbers the file's numbers.
// A file without two such tools keeps its tools as they are.
bool MergesOneFilesTools(const RunOptions& options, const CToolTable& table) {
  if (!options.setup.dialect->sets_modes || !options.use_tools ||
      options.setup.keep_tool_numbers || !options.output_unit) {
    return false;
  }
  std::vector<double> sizes;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (table.diameter(slot) > 0 && HasWork(table, slot)) {
      sizes.push_back(table.diameter(slot));
    }
  }
  std::sort(sizes.begin(), sizes.end());
  return std::adjacent_find(sizes.begin(), sizes.end()) != sizes.end();
}

int MergeJob(const Run& run, Job* job) {
  const RunOptions& options = run.options;
  if (job->added.empty() && !MergesOneFilesTools(options, job->table)) {
    return kExitSuccess;
  }
  std::vector<const CToolTable*> inputs = {&job->table};
  for (const auto& table : job->added) {
    inputs.push_back(table.get());
  }
  const std::vector<std::string> names = InputNames(options);
  for (const SharedHoles& shared :
       FindSharedHoles(inputs, *options.output_unit)) {
    WarnHolesInTwoFiles(run.d, names[static_cast<size_t>(shared.first)],
                        names[static_cast<size_t>(shared.second)],
                        shared.holes);
  }
  CToolTable merged;
  if (!MergeTables(inputs, *options.output_unit, options.use_tools, &merged,
                   &job->origins)) {
    return ReportTooManyTools(run.d, options.add_files.back(), 0);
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
int CheckWorkArea(const Run& run, const CToolTable& table,
                  const GCodeLayout& layout) {
  const RunOptions& options = run.options;
  if (options.work_area) {
    const WorkAreaProblem outside =
        FirstOutside(table,
                     {{"the tool-change position", layout.machine.change_xy},
                      {"the probe position", layout.machine.probe_xy},
                      {"the end position", layout.machine.end_xy}},
                     *options.work_area);
    if (outside.what != nullptr) {
      // A board the file puts below X0 or Y0 is moved onto the work by
      // its origin; a position of the machine's is the user's to change.
      const bool board_moves =
          options.transform.origin == ORIGIN_FILE &&
          (outside.where.x < 0 || outside.where.y < 0) &&
          std::string(outside.what).rfind("the hole", 0) == 0;
      return ReportOutsideWorkArea(run.d, outside.what, outside.where,
                                   *options.work_area, board_moves);
    }
  }
  if (options.z_max) {
    const bool machine = layout.machine.dialect->sets_modes;
    const WorkAreaProblem above = FirstAbove(
        {{"the safe height", layout.higher_val},
         {"the tool-change height", machine && layout.use_tools
                                        ? std::optional<double>(ChangeZ(layout))
                                        : std::nullopt},
         {"the end height", machine ? layout.machine.end_z : std::nullopt},
         {"the R plane", layout.machine.retract}},
        *options.z_max);
    if (above.what != nullptr) {
      return ReportAboveZMax(run.d, above.what, above.z, *options.z_max);
    }
  }
  return kExitSuccess;
}

// A two-sided board's pins, on the axis the back is mirrored about, where
// the board now lies (after its origin and offset): drilled first, as a
// tool of their own. A pin beyond the coordinate limit (a margin of a
// kilometre) fails the run, as a hole moved there does.
int AddAlignmentHoles(const Run& run, Job* job) {
  const RunOptions& options = run.options;
  if (!(options.alignment.diameter > 0)) {
    return kExitSuccess;
  }
  const bool on_x = options.transform.axis() == MIRROR_X;
  AlignmentHoles holes = options.alignment;
  holes.margin = options.alignment_margin.value_or(
      FromMillimetres(kDefaultAlignmentMarginMm, options.output_unit));
  const double axis = job->transform.mirror_axis +
                      (on_x ? job->transform.shift.x : job->transform.shift.y);
  const std::vector<CDrillPoint> pins =
      AlignmentPins(TableExtent(job->table), on_x, axis, holes);
  for (const CDrillPoint& pin : pins) {
    if (!WithinLimits(pin.x) || !WithinLimits(pin.y)) {
      return ReportPinOutOfRange(run.d, pin);
    }
  }
  AddAlignmentTool(pins, holes.diameter, &job->table);
  // What the report knows per slot moves one on.
  if (!job->merged_diameters.empty()) {
    job->merged_diameters.insert(job->merged_diameters.begin(), holes.diameter);
    job->origins.insert(job->origins.begin(), std::vector<ToolOrigin>());
  }
  if (!job->bits.sizes.empty()) {
    job->bits.sizes.insert(job->bits.sizes.begin(), {holes.diameter});
  }
  return kExitSuccess;
}

// A machine's work begins at X0 Y0 and goes up: a board its file puts
// below (KiCad's lie below Y0, its page's Y axis turned down) would be
// drilled off the blank, which the user is told with the cure, unless the
// board was moved on purpose.
void WarnAboutBoardPlace(const Run& run, const CToolTable& table) {
  const RunOptions& options = run.options;
  if (!options.setup.dialect->sets_modes ||
      options.transform.origin != ORIGIN_FILE ||
      options.transform.offset.x != 0 || options.transform.offset.y != 0 ||
      options.work_area) {
    return;
  }
  const HoleExtent extent = TableExtent(table);
  if (extent.any && (extent.low.x < 0 || extent.low.y < 0)) {
    WarnBoardBelowTheWork(run.d, extent.low, extent.high);
  }
}

// Mirror, origin and offset, the files merged, then bits, then slots: the
// table then holds what the machine drills, where it drills it, before the
// route is made.
int PrepareBoard(const Run& run, Job* job) {
  const RunOptions& options = run.options;
  TransformJob(options, job);
  if (const int failed = CheckMovedBoard(run, *job)) {
    return failed;
  }
  if (const int failed = MergeJob(run, job)) {
    return failed;
  }
  if (options.bits) {
    BitSettings bits = *options.bits;
    bits.tolerance = options.bit_tolerance.value_or(
        FromMillimetres(kDefaultBitToleranceMm, options.output_unit));
    bits.mill_larger = options.mill_larger;
    const int tools_before = job->table.slot_count();
    job->bits = MapToBits(bits, &job->table);
    if (job->bits.problem != BITS_OK) {
      return ReportBitProblem(run.d, job->bits, bits.tolerance);
    }
    // Tools that went to one bit leave gaps in the numbers (T1, T2, T4):
    // the bits are numbered in their order, one numbering for the program,
    // the report and the preview.
    if (job->table.slot_count() < tools_before &&
        !options.setup.keep_tool_numbers) {
      for (int slot = 0; slot < job->table.slot_count(); ++slot) {
        job->table.set_tool(slot, slot + 1);
      }
    }
  }
  // The board's own place, not its pins' (which stand beyond it).
  WarnAboutBoardPlace(run, job->table);
  if (const int failed = AddAlignmentHoles(run, job)) {
    return failed;
  }
  job->slots = ApplySlotMode(
      options.slots, options.output_unit.value_or(UNIT_MM),
      options.setup.dialect->sets_modes ? SPACING_HALF_BIT_AT_LEAST
                                        : SPACING_BY_CUSP,
      &job->table);
  WarnAboutSlots(run.d, job->slots);
  return CheckWorkArea(run, job->table, LayoutFor(run.settings, options));
}

// Where the machine stands when a tool's holes begin: at the tool-change
// position (or the probe's, after a touch-off) when the program goes there
// before every tool; otherwise where the tool before ended.
std::optional<CDrillPoint> WhereToolsStart(const GCodeLayout& layout) {
  if (!layout.use_tools || !layout.machine.dialect->sets_modes) {
    return std::nullopt;
  }
  if (layout.machine.touch_off && HasProbing(*layout.machine.dialect) &&
      layout.machine.probe_xy) {
    return layout.machine.probe_xy;
  }
  return layout.machine.change_xy;
}

// A machine's program, and a refined route, never travel farther than the
// file's own order: the greedy ordering makes some boards' routes longer,
// and a refined route from another start may be too. The plain list keeps
// the ordering it has always written.
bool KeepsTheShorterRoute(const RunOptions& options,
                          const DistanceMetric& metric) {
  return metric.mode != DIST_NONE &&
         (options.setup.dialect->sets_modes || options.refine);
}

// The cost of `holes` from `start` under `metric`: the per-axis time, or
// the straight-line length.
double RouteCost(CDrillPoint start, const std::vector<CDrillPoint>& holes,
                 const DistanceMetric& metric) {
  RouteFigures figures = MoveFigures(start, holes.front(), metric);
  figures += InnerRouteFigures(holes, metric);
  return metric.mode == DIST_1D ? figures.time : figures.length;
}

// Puts back the file's order of each slot whose route it makes shorter,
// each slot measured from where its route starts (as the report measures
// it). Returns, per slot, whether the file's order was kept.
std::vector<bool> KeepShorterFileOrder(
    const std::vector<std::vector<CDrillPoint>>& file_holes,
    const DistanceMetric& metric, bool refined, CToolTable* table) {
  std::vector<bool> kept(static_cast<size_t>(table->slot_count()), false);
  CDrillPoint start;
  for (int slot = 0; slot < table->slot_count(); ++slot) {
    std::vector<CDrillPoint>& holes = table->mutable_holes(slot);
    const std::vector<CDrillPoint>& file =
        file_holes[static_cast<size_t>(slot)];
    if (!holes.empty() && file.size() == holes.size() &&
        RouteCost(start, file, metric) <
            RouteCost(start, holes, metric) * (1 - 1e-12)) {
      holes = file;
      kept[static_cast<size_t>(slot)] = true;
    }
    start = NextRouteStart(start, holes, refined);
  }
  return kept;
}

void OrderJob(const Run& run, const DistanceMetric& metric, Job* job) {
  const RunOptions& options = run.options;
  if (options.report) {
    job->file_order = MeasureFileOrder(job->table, metric);
  }
  std::vector<std::vector<CDrillPoint>> file_holes;
  if (KeepsTheShorterRoute(options, metric)) {
    for (int slot = 0; slot < job->table.slot_count(); ++slot) {
      file_holes.push_back(job->table.holes(slot));
    }
  }
  if (options.refine) {
    RefineJob refine;
    refine.search.effort = options.refine_effort;
    refine.tool_change_at = WhereToolsStart(LayoutFor(run.settings, options));
    refine.progress = [&run](double share) {
      Progress(run, quenlith::Stage::kOrder, share);
    };
    OrderHolesRefined(&job->table, metric, refine);
  } else {
    OrderHoles(&job->table, metric);
  }
  job->refined = options.refine && metric.mode != DIST_NONE;
  if (!file_holes.empty()) {
    job->file_order_kept =
        KeepShorterFileOrder(file_holes, metric, job->refined, &job->table);
  }
  job->diameters =
      SlotDiameters(job->table, job->scale_facts, options.use_tools,
                    options.output_unit, run.settings.unit);
  if (options.setup.dialect->sets_modes) {
    job->tool_numbers = ToolNumbers(job->table, *options.setup.dialect,
                                    options.setup.keep_tool_numbers);
  }
}

bool Splits(const RunOptions& options) {
  return options.setup.change == CHANGE_SPLIT && options.use_tools &&
         !HasToolChanger(*options.setup.dialect);
}

// Every output of a run, made as the run goes.
struct Sinks {
  ByteSink* program = nullptr;
  ByteSink* preview = nullptr;
  ByteSink* tool_table = nullptr;
};

// True when the output `name` is a file the run reads, by any name: in
// memory as on disk, no output is made over an input.
bool NamesAnInput(const Run& run, const std::string& name) {
  const std::vector<std::string> read = FilesRead(run.options);
  return std::any_of(read.begin(), read.end(), [&](const std::string& input) {
    return run.inputs->SameFile(name, input);
  });
}

// Makes the output `name`, or says why it cannot be made.
ByteSink* CreateOutput(const Run& run, const std::string& name) {
  const bool is_input = NamesAnInput(run, name);
  ByteSink* sink = is_input ? nullptr : run.outputs->Create(name);
  if (sink == nullptr) {
    ReportOpenOutputFailed(run.d, name,
                           is_input ? quenlith::OutputRefusal::kIsAnInput
                                    : run.outputs->WhyRefused(name));
  } else {
    run.result->outputs.push_back(name);
  }
  return sink;
}

int CreateOutputs(const Run& run, Sinks* sinks) {
  const RunOptions& options = run.options;
  if (!Splits(options)) {
    sinks->program = CreateOutput(run, options.output_file_name);
    if (sinks->program == nullptr) {
      return run.d->error().status;
    }
  }
  if (options.preview) {
    sinks->preview = CreateOutput(run, *options.preview);
    if (sinks->preview == nullptr) {
      return run.d->error().status;
    }
  }
  if (options.tool_table) {
    sinks->tool_table = CreateOutput(run, *options.tool_table);
    if (sinks->tool_table == nullptr) {
      return run.d->error().status;
    }
  }
  return kExitSuccess;
}

CJobTimer TimerFor(const Run& run) {
  return CJobTimer(run.motion, *run.options.setup.dialect);
}

// Only the report and the preview's legend show the time; a plain run
// does not pay for reading its program back.
bool Timed(const RunOptions& options) {
  return options.report || options.preview;
}

// The slots from `first` to `last` (of one bit) as a table of their own.
void ToolsOf(const CToolTable& table, int first, int last, CToolTable* out) {
  CToolTable& one = *out;
  for (int part = first; part <= last; ++part) {
    const int target = part == first ? 0 : one.AddSlot(part - first + 1);
    one.AppendHoles(target, table.holes(part).data(),
                    table.holes(part).data() + table.holes(part).size());
    for (const SlotCut& cut : table.cuts(part)) {
      one.AppendCut(target, cut);
    }
    one.set_diameter(target, table.diameter(part));
    one.set_mill_diameter(target, table.mill_diameter(part));
  }
}

// One complete program per tool, named after the output, the tool and
// its diameter.
int WriteSplitPrograms(const Run& run, const Job& job,
                       const GCodeLayout& tool_layout, JobTime* time) {
  GCodeLayout layout = tool_layout;
  layout.use_tools = false;
  for (int slot = 0; slot < job.table.slot_count(); ++slot) {
    if (!HasWork(job.table, slot)) {
      continue;
    }
    if (Cancelled(run)) {
      return run.d->error().status;
    }
    // The slots of one bit (drilled and milled) are one program.
    int last = slot;
    while (last + 1 < job.table.slot_count() &&
           job.tool_numbers[last + 1] == job.tool_numbers[slot] &&
           HasWork(job.table, last + 1)) {
      ++last;
    }
    const std::string name =
        SplitName(run.options.output_file_name, job.tool_numbers[slot],
                  ToMillimetres(job.table.diameter(slot), layout.unit));
    ByteSink* file = CreateOutput(run, name);
    if (file == nullptr) {
      return run.d->error().status;
    }
    CToolTable one;
    ToolsOf(job.table, slot, last, &one);
    // A program of its own for the bit: its start runs at the bit's feed
    // and speed.
    const BitRow* bit = FindBit(layout.bits, job.table.diameter(slot));
    layout.machine.feed = BitOr(bit, &BitRow::feed, tool_layout.machine.feed);
    layout.machine.spindle =
        BitOr(bit, &BitRow::spindle, tool_layout.machine.spindle);
    // Each program is run on its own, after its bit goes in.
    CJobTimer timer = TimerFor(run);
    CTeeSink timed(file, &timer);
    ByteSink* program = Timed(run.options) ? static_cast<ByteSink*>(&timed)
                                           : static_cast<ByteSink*>(file);
    std::optional<double> beyond;
    if (!WriteGCode(program, one, layout,
                    std::vector<long>(static_cast<size_t>(one.slot_count()),
                                      job.tool_numbers[slot]),
                    &beyond)) {
      return beyond ? ReportCutBeyondLimit(run.d, *beyond, run.options)
                    : ReportWriteFailed(run.d, name);
    }
    const JobTime part = timer.Finish();
    time->seconds += part.seconds;
    time->feed_unknown = time->feed_unknown || part.feed_unknown;
    time->blocks.push_back({job.tool_numbers[slot], part.seconds});
    ++time->tool_changes;
    run.result->split_names.push_back(name);
    slot = last;
  }
  return kExitSuccess;
}

// What the report (and the preview's legend) is made of.
ReportInput JobReport(const Run& run, const Job& job) {
  const RunOptions& options = run.options;
  ReportInput report;
  report.ordered = &job.table;
  report.diameters = &job.diameters;
  report.file_order = &job.file_order;
  if (KeepsTheShorterRoute(options, MetricFromSettings(run.settings))) {
    report.file_order_kept = &job.file_order_kept;
  }
  report.facts = &job.facts;
  report.scale_facts = &job.scale_facts;
  report.refined = job.refined;
  report.use_tools = options.use_tools;
  report.output_unit = options.output_unit;
  report.unit = run.settings.unit;
  report.tool_numbers = &job.tool_numbers;
  report.files = InputNames(options);
  report.merged_diameters = &job.merged_diameters;
  report.origins = &job.origins;
  report.bits = options.bits ? &job.bits : nullptr;
  report.bit_rows = &run.bit_rows;
  if (options.transform.moves()) {
    report.transform = options.transform;
  }
  report.applied = job.transform;
  report.slots = job.slots;
  report.slot_mode = options.slots;
  report.judged = &job.judged;
  report.time = job.time ? &*job.time : nullptr;
  report.motion = run.motion;
  report.exact_stop = options.setup.dialect->timed_exact_stop;
  return report;
}

// A controller without a changer pauses for each bit, and GRBL cannot jog
// in that hold to zero the new bit: a job that does not probe it is told
// its choices once.
void HintAtPauses(const Run& run, const CToolTable& table) {
  const MachineSetup& setup = run.options.setup;
  if (!setup.dialect->sets_modes || HasToolChanger(*setup.dialect) ||
      !run.options.use_tools || Splits(run.options) ||
      setup.change != CHANGE_PAUSE || setup.touch_off ||
      NothingToDrill(table)) {
    return;
  }
  WarnPauseWithoutTouchOff(run.d);
}

int WriteJob(const Run& run, Job* job_to_time, const Sinks& sinks) {
  const Job& job = *job_to_time;
  const RunOptions& options = run.options;
  HintAtPauses(run, job.table);
  const GCodeLayout layout = LayoutFor(run.settings, options, run.bit_rows);
  // The job time is read off the program as it is written.
  CJobTimer timer = TimerFor(run);
  if (Splits(options)) {
    JobTime time;
    if (const int failed = WriteSplitPrograms(run, job, layout, &time)) {
      return failed;
    }
    job_to_time->time = time;
  } else {
    CTeeSink timed(sinks.program, &timer);
    ByteSink* program =
        Timed(options) ? static_cast<ByteSink*>(&timed) : sinks.program;
    std::optional<double> beyond;
    if (!WriteGCode(program, job.table, layout, job.tool_numbers, &beyond)) {
      return beyond ? ReportCutBeyondLimit(run.d, *beyond, options)
                    : ReportWriteFailed(run.d, options.output_file_name);
    }
    if (Timed(options)) {
      job_to_time->time = timer.Finish();
    }
  }
  if (options.preview &&
      !WritePreviewSvg(sinks.preview, job.table,
                       {job.diameters, RouteStarts(job.table, job.refined),
                        PreviewLegendFor(JobReport(run, job))})) {
    return ReportWriteFailed(run.d, *options.preview);
  }
  if (options.tool_table &&
      !sinks.tool_table->Write(ToolTableText(
          job.table, job.tool_numbers, *layout.machine.dialect, layout.unit))) {
    return ReportWriteFailed(run.d, *options.tool_table);
  }
  return kExitSuccess;
}

// The report as text, or as one JSON document.
void MakeReport(const Run& run, const Job& job, const DistanceMetric& metric) {
  ReportInput report = JobReport(run, job);
  report.velocities = metric;
  report.written = &run.result->split_names;
  if (run.options.report_json) {
    run.result->report_json = FormatJsonReport(report);
  } else {
    run.result->report = FormatReport(report);
  }
}

// A small file of settings (a "$$" dump, a bit file), read whole or not
// at all: a device without end, or a file cut short, would leave some
// out without a word. `what` names it in the errors. Returns 0, or the
// failure's status.
int ReadSettingsFile(const Run& run, const std::string& name, const char* what,
                     std::string* text) {
  const std::unique_ptr<ByteSource> file = run.inputs->Open(name);
  if (file == nullptr) {
    return ReportOpenInputFailed(run.d, name);
  }
  switch (ReadWholeUpTo(file.get(), kMaxSettingsFileBytes, text)) {
  case WHOLE_READ_OK:
    break;
  case WHOLE_READ_ERROR:
    return ReportSettingsFileReadFailed(run.d, what, name);
  case WHOLE_READ_TOO_LARGE:
    return ReportSettingsFileTooLarge(run.d, what, name);
  }
  return kExitSuccess;
}

// The machine's constants for the job time: GRBL's defaults, then a
// pasted "$$" dump, then the options that name them. Returns 0, or the
// failure's status.
int ReadMotionLimits(Run* run) {
  const RunOptions& options = run->options;
  MotionLimits& motion = run->motion;
  if (options.grbl_settings) {
    const std::string& name = *options.grbl_settings;
    std::string dump;
    if (const int failed =
            ReadSettingsFile(*run, name, "GRBL settings", &dump)) {
      return failed;
    }
    GrblSettingProblem problem;
    const int taken = ReadGrblSettings(dump, &motion, &problem);
    if (taken < 0) {
      return ReportGrblSettingRange(run->d, name, problem);
    }
    if (taken == 0) {
      WarnNoGrblSettings(run->d, name);
    }
  }
  motion.max_rate = options.rapid.value_or(motion.max_rate);
  motion.max_accel = options.accel.value_or(motion.max_accel);
  motion.junction_deviation =
      options.junction_deviation.value_or(motion.junction_deviation);
  motion.spindle_wait = options.spindle_wait;
  return kExitSuccess;
}

// --bit-file: the bits a user owns, which --bits matches the tools to,
// each with its feed and speed. Returns 0, or the failure's status.
int ReadBitFile(Run* run) {
  if (!run->options.bit_file) {
    return kExitSuccess;
  }
  const std::string& name = *run->options.bit_file;
  std::string text;
  if (const int failed = ReadSettingsFile(*run, name, "bit file", &text)) {
    return failed;
  }
  BitFileProblem problem;
  if (!ReadBitLibrary(text, &run->bit_rows, &problem)) {
    return ReportBitFileLine(run->d, name, problem);
  }
  if (run->bit_rows.empty()) {
    return ReportBitFileEmpty(run->d, name);
  }
  // A bit's own peck or step that would take more than the limit of
  // pecks or passes is the user's to mend before anything is written.
  const double travel =
      run->options.setup.retract.value_or(run->settings.higher_val);
  const double depth = run->settings.lower_val;
  for (const BitRow& row : run->bit_rows) {
    if (row.peck && !StepsWithinLimit(travel, depth, *row.peck)) {
      return ReportBitBeyondLimit(run->d, name, row.diameter, "peck");
    }
    if (row.step &&
        !StepsWithinLimit(std::min(travel, 0.0), depth, *row.step)) {
      return ReportBitBeyondLimit(run->d, name, row.diameter, "step");
    }
  }
  BitSettings& bits =
      run->options.bits.emplace(run->options.bits.value_or(BitSettings()));
  for (const BitRow& row : run->bit_rows) {
    bits.bits.push_back(row.diameter);
  }
  return kExitSuccess;
}

// The drill files of one job, each once: the input merged with itself (by
// any name, a link too) would drill every hole twice.
int CheckDrillFilesDiffer(const Run& run) {
  const std::vector<std::string> names = InputNames(run.options);
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j) {
      if (run.inputs->SameFile(names[i], names[j])) {
        return ReportSameInputTwice(run.d, names[i], names[j]);
      }
    }
  }
  return kExitSuccess;
}

// One program per tool has names of its own beside the output's: there
// are none beside a stream.
int CheckSplitTarget(const Run& run) {
  if (Splits(run.options) &&
      run.outputs->IsStream(run.options.output_file_name)) {
    return ReportSplitToStream(run.d, run.options.output_file_name);
  }
  return kExitSuccess;
}

// The plain list of moves keeps its bytes whatever its heights; one at or
// below the depth is said (a machine refuses it).
void WarnAboutHeights(const Run& run) {
  // The work's surface is Z0: a program whose depth is not below it
  // drills nothing, which nothing else in its run would tell.
  if (run.settings.lower_val >= 0) {
    WarnDepthAboveTheWork(run.d, run.settings.lower_val);
  }
  if (run.options.setup.dialect->sets_modes) {
    return;
  }
  for (const HeightOption& height :
       HeightsAboveTheWork(run.settings, run.options.setup)) {
    if (height.z && *height.z <= run.settings.lower_val) {
      WarnHeightAtDepth(run.d, height.option, *height.z,
                        run.settings.lower_val);
    }
  }
}

// The sizes of the tools that have work (a tool without a size is one of
// its own).
size_t SizesOf(const CToolTable& table) {
  std::vector<double> sizes;
  size_t unsized = 0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (!HasWork(table, slot)) {
      continue;
    }
    if (table.diameter(slot) <= 0) {
      ++unsized;
    } else if (std::find(sizes.begin(), sizes.end(), table.diameter(slot)) ==
               sizes.end()) {
      sizes.push_back(table.diameter(slot));
    }
  }
  return sizes.size() + unsized;
}

// On a machine the tools are changed whenever the board has more than one
// size, unless the command line turned changes off (which is said: every
// hole is then drilled with one bit).
void ToolChangesForTheBoard(Run* run, const CToolTable& table) {
  RunOptions& options = run->options;
  if (options.tools_by_default && SizesOf(table) <= 1) {
    options.use_tools = false;
  }
  if (options.setup.dialect->sets_modes && options.tools_given &&
      !options.use_tools) {
    WarnToolChangesOff(run->d);
  }
}

int ConvertBoard(Run* run_to_set) {
  WarnAboutHeights(*run_to_set);
  if (const int failed = ReadMotionLimits(run_to_set)) {
    return failed;
  }
  if (const int failed = ReadBitFile(run_to_set)) {
    return failed;
  }
  const Run& run = *run_to_set;
  const RunOptions& options = run.options;
  if (!options.setup.spindle_by_hand &&
      NeverStartsTheSpindle(options, run.bit_rows)) {
    WarnSpindleNeverStarts(run.d);
  }
  if (const int failed = CheckDrillFilesDiffer(run)) {
    return failed;
  }
  if (const int failed = CheckSplitTarget(run)) {
    return failed;
  }
  const std::unique_ptr<ByteSource> file =
      run.inputs->Open(options.input_file_name);
  if (file == nullptr) {
    return ReportOpenInputFailed(run.d, options.input_file_name);
  }
  CRecordingSource start(file.get(), kScaleSampleBytes);
  CLineLimitSource input(&start, kMaxLineBytes);
  Sinks sinks;
  if (const int failed = CreateOutputs(run, &sinks)) {
    return failed;
  }
  Progress(run, quenlith::Stage::kRead, 0);
  const DistanceMetric metric = MetricFromSettings(run.settings);
  if (DrillsInFileOrder(options, metric)) {
    const int status = RunInFileOrder(run, &input, start, sinks.program);
    Progress(run, quenlith::Stage::kWrite, 1);
    return status;
  }
  Job job;
  if (const int failed = ReadBoard(run, &input, start, &job)) {
    return failed;
  }
  if (const int failed = PrepareBoard(run, &job)) {
    return failed;
  }
  ToolChangesForTheBoard(run_to_set, job.table);
  if (Cancelled(run)) {
    return run.d->error().status;
  }
  Progress(run, quenlith::Stage::kOrder, 0);
  OrderJob(run, metric, &job);
  if (Cancelled(run)) {
    return run.d->error().status;
  }
  Progress(run, quenlith::Stage::kWrite, 0);
  if (const int failed = WriteJob(run, &job, sinks)) {
    return failed;
  }
  if (options.report) {
    MakeReport(run, job, metric);
  }
  Progress(run, quenlith::Stage::kWrite, 1);
  return kExitSuccess;
}

quenlith::Result Finish(const Diagnostics& d, quenlith::Result result) {
  result.status = d.error().status;
  result.error = d.error();
  result.warnings = d.warnings();
  if (!result.report_json.empty()) {
    result.report_json = WithJsonWarnings(result.report_json, result.warnings);
  }
  return result;
}

}  // namespace

int ReportOptionsProblem(Diagnostics* d, const ScanResult& scan,
                         const RunOptions& options) {
  switch (scan.action) {
  case SCAN_NO_INPUT:
    return ReportNoInput(d);
  case SCAN_BAD_VALUE:
    return ReportOptionRange(d, scan.bad_option);
  case SCAN_UNKNOWN_OPTION:
    return ReportUnknownOption(d, scan.bad_option, scan.hint);
  case SCAN_VALUE_APART:
    return ReportValueApart(d, scan.bad_option, scan.hint);
  case SCAN_VALUE_UNWANTED:
    return ReportValueUnwanted(d, scan.bad_option);
  case SCAN_BAD_SETUP:
    if (scan.problem == SETUP_HEIGHT_AT_DEPTH) {
      return ReportHeightAtDepth(d, scan.bad_option, scan.height, scan.depth);
    }
    return ReportSetupProblem(d, scan.problem, scan.bad_option,
                              options.setup.dialect->name);
  case SCAN_CONFIG_UNREADABLE:
    return ReportMachineFileUnreadable(d, scan.file);
  case SCAN_CONFIG_READ_FAILED:
    return ReportSettingsFileReadFailed(d, "machine file", scan.file);
  case SCAN_CONFIG_TOO_LARGE:
    return ReportSettingsFileTooLarge(d, "machine file", scan.file);
  case SCAN_CONFIG_UNKNOWN:
    return ReportMachineFileUnknown(d, scan.file, scan.line, scan.bad_option,
                                    scan.hint);
  case SCAN_CONFIG_BAD_VALUE:
    return ReportMachineFileBadValue(d, scan.file, scan.line, scan.bad_option);
  case SCAN_CONFIG_REPEATED:
    return ReportMachineFileRepeated(d, scan.file, scan.line, scan.bad_option);
  case SCAN_HELP:
  case SCAN_LONG_HELP:
  case SCAN_VERSION:
    return ReportNothingToConvert(d);
  case SCAN_RUN:
    break;
  }
  return kExitSuccess;
}

void WarnAboutArguments(Diagnostics* d, const RunOptions& options) {
  for (const std::string& argument : options.keys_without_number) {
    WarnKeyWithoutNumber(d, argument);
  }
  for (const std::string& argument : options.ignored_arguments) {
    WarnIgnoredArgument(d, argument);
  }
}

quenlith::Result Convert(const ConvertSettings& settings,
                         const RunOptions& options,
                         quenlith::InputFiles* inputs,
                         quenlith::OutputFiles* outputs,
                         const quenlith::Hooks& hooks) {
  Diagnostics d(hooks.warning);
  quenlith::Result result;
  Run run{settings, options, inputs, outputs, hooks, &d, {}, {}, &result};
  // Out of memory in the middle of a run is one more error: what was
  // made is the caller's to drop.
  try {
    ConvertBoard(&run);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(&d);
  }
  return Finish(d, std::move(result));
}

namespace quenlith {

Result ConvertArguments(const std::vector<std::string>& arguments,
                        InputFiles* inputs, OutputFiles* outputs,
                        const Hooks& hooks) {
  std::vector<const char*> argv = {"quenlith"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  ConvertSettings settings;
  RunOptions options;
  const ScanResult scan = ParseOptions(
      static_cast<int>(argv.size()), argv.data(), &settings, &options, inputs);
  if (scan.action != SCAN_RUN) {
    Diagnostics d(hooks.warning);
    WarnAboutArguments(&d, options);
    ReportOptionsProblem(&d, scan, options);
    return Finish(d, {});
  }
  if (options.output_file_name.empty()) {
    options.output_file_name = DeriveOutputName(options.input_file_name);
  }
  Diagnostics d(hooks.warning);
  WarnAboutArguments(&d, options);
  quenlith::Result result = Convert(settings, options, inputs, outputs, hooks);
  result.warnings.insert(result.warnings.begin(), d.warnings().begin(),
                         d.warnings().end());
  if (!result.report_json.empty()) {
    result.report_json = WithJsonWarnings(result.report_json, result.warnings);
  }
  return result;
}

}  // namespace quenlith
