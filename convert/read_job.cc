#include "convert/read_job.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/exit_status.h"
#include "convert/file_order_run.h"
#include "convert/messages.h"
#include "drill/excellon_reader.h"
#include "drill/scale_advice.h"
#include "gcode/tool_numbers.h"
#include "report/report_text.h"

namespace {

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

// The reading a file of a merged job takes: its own judgement, or the
// candidate that fits the board of the job's other files.
struct FileReading {
  std::string name;
  int fitted = -1;        // the candidate to take; -1: judged alone
  bool on_board = false;  // the fitted reading lies on the job's board
};

}  // namespace

bool NothingToDrill(const CToolTable& table) {
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (HasWork(table, slot)) {
      return false;
    }
  }
  return true;
}

namespace {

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

// What the file leaves undeclared is judged by the board it gives, or
// taken from the job's other files where the reading fitted to them.
JudgedReading JudgeOrFitReading(const Conversion& run, const std::string& text,
                                const DrillFileFacts& facts,
                                const FileReading& reading) {
  JudgedReading judged = JudgeReading(text, facts);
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
  return judged;
}

// With a survey (stored in *facts) the whole file is read first; --units
// then reads it as its declarations say, the plain reading as always.
ReadResult ReadHoles(const Conversion& run, ByteSource* input,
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
  const JudgedReading judged = JudgeOrFitReading(run, text, *facts, reading);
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

}  // namespace

namespace {

// The plain reading scales every number by -u: one that gives neither
// millimetres nor inches for this file writes a board of the wrong size.
// And what it does not read as the file means (slots drilled at their
// start, route moves drilled as holes, dropped trailing zeros) is said on
// every run, report or not. Judged from `whole` (the whole file's survey)
// when there is one, else from the file's start, so that a file read as a
// stream needs no second pass.
void WarnAboutPlainReading(const Conversion& run, std::string_view start,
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

}  // namespace

bool DrillsInFileOrder(const RunOptions& options,
                       const DistanceMetric& metric) {
  return metric.mode == DIST_NONE && !options.use_tools &&
         !NeedsSurvey(options) && !options.transform.moves() &&
         !options.work_area && !options.z_max;
}

int RunInFileOrder(const Conversion& run, CLineLimitSource* input,
                   const CRecordingSource& start, ByteSink* output) {
  const RunOptions& options = run.options;
  const FileOrderResult result = ConvertInFileOrder(
      input, run.settings.unit,
      LayoutFor(run.settings, options, options.use_tools), output);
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

namespace {

// Reads a file of the job whole, as --units reads it, and judges it.
// Returns false when it cannot be read (the reading proper says why).
bool JudgeFile(const Conversion& run, const std::string& name,
               std::string* text, JudgedReading* judged) {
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
std::vector<FileReading> FitReadings(const Conversion& run) {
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
int ReadAddedFiles(const Conversion& run,
                   const std::vector<FileReading>& readings, Job* job) {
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
void WarnAboutEmptyFiles(const Conversion& run, const Job& job,
                         bool input_empty) {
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

}  // namespace

int ReadBoard(const Conversion& run, CLineLimitSource* input,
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
