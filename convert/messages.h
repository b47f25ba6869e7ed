// Every text the program says, in one place (the report's own lines are
// in report/report_text.h, the usage text in the option table). A console
// prints the banner, the usage text, the report and the errors on standard
// output, and the warnings on standard error, one line each, starting
// "quenlith: warning: ". Each Report function records one error in the
// Diagnostics and returns the exit status the run ends with; each Warn
// function records one warning.
#ifndef QUENLITH_CONVERT_MESSAGES_H_
#define QUENLITH_CONVERT_MESSAGES_H_

#include <string>
#include <vector>

#include "board/bit_library.h"
#include "board/bits.h"
#include "board/slots.h"
#include "convert/diagnostics.h"
#include "convert/options.h"
#include "drill/drill_survey.h"
#include "drill/excellon_notes.h"
#include "drill/file_kind.h"
#include "gcode/job_time.h"
#include "preview/preview_svg.h"
#include "quenlith/files.h"
#include "report/report_input.h"

// The two banner lines: name and version, then the project's web page.
std::string BannerText();
// "quenlith <version>": the version CMake's project() gives, whatever the
// banner says.
std::string VersionText();
// The caller stopped the run (quenlith::Hooks::cancel).
int ReportCancelled(Diagnostics* d);
// A library call without a drill file, or one that asks for help: the
// command line prints its usage text instead.
int ReportNoInput(Diagnostics* d);
int ReportNothingToConvert(Diagnostics* d);
// "quenlith: warning: <text>", a line of standard error.
std::string WarningText(const std::string& text);
// Standard output failed (a full disk, a closed pipe): said on standard
// error.
std::string ConsoleFailedText();
// A line on standard error while a long --refine runs.
std::string RefineProgressText(int percent);

// What an interrupted run says of its outputs on standard error, as it
// ends by the signal: string literals, which a signal handler may write.
const char* InterruptedOldOutputsText();
const char* InterruptedNewOutputsText();
const char* InterruptedMixedOutputsText();

// --report=json with an output named /dev/stdout.
int ReportJsonSharesStandardOutput(Diagnostics* d);

int ReportOpenInputFailed(Diagnostics* d, const std::string& input_name);
// The output cannot be made; `refusal` says why, on standard error.
int ReportOpenOutputFailed(Diagnostics* d, const std::string& output_name,
                           quenlith::OutputRefusal refusal);
int ReportReadFailed(Diagnostics* d, const std::string& input_name);
int ReportWriteFailed(Diagnostics* d, const std::string& output_name);
int ReportCoordinateRange(Diagnostics* d, const std::string& input_name,
                          unsigned line);
int ReportLineTooLong(Diagnostics* d, const std::string& input_name,
                      unsigned line);
int ReportTooManyTools(Diagnostics* d, const std::string& input_name,
                       unsigned line);
// `option` is how the option is written, such as "-Z" or "--feed".
int ReportOptionRange(Diagnostics* d, const std::string& option);
// A "--name" that names no long option; `nearest` is the one probably
// meant, or empty. Returns the usage status.
int ReportUnknownOption(Diagnostics* d, const std::string& option,
                        const std::string& nearest);
// "--feed 120": `joined` is the argument as it should be, "--feed=120".
int ReportValueApart(Diagnostics* d, const std::string& option,
                     const std::string& joined);
// A switch such as --refine given "=value".
int ReportValueUnwanted(Diagnostics* d, const std::string& option);
// An --add file that is the input or another --add file (exit 2).
int ReportSameInputTwice(Diagnostics* d, const std::string& first,
                         const std::string& second);
// Two merged files give holes of one size at one place.
void WarnHolesInTwoFiles(Diagnostics* d, const std::string& first,
                         const std::string& second, size_t holes);
// Options that cannot make a program together; `machine` is the dialect's
// name.
int ReportSetupProblem(Diagnostics* d, SetupProblem problem,
                       const std::string& option, const char* machine);
int ReportMachineFileUnreadable(Diagnostics* d, const std::string& file);
// A --bit-file line that is not a bit, or a file with none (exit 1).
int ReportBitFileLine(Diagnostics* d, const std::string& file,
                      const BitFileProblem& problem);
int ReportBitFileEmpty(Diagnostics* d, const std::string& file);
// A safe, retract, change or end height at or below the depth: refused
// for a machine (exit 2), said for the plain list of moves.
int ReportHeightAtDepth(Diagnostics* d, const std::string& option,
                        double height, double depth);
void WarnHeightAtDepth(Diagnostics* d, const std::string& option, double height,
                       double depth);
// A tool number --units cannot trust (exit 1).
int ReportToolNumberRange(Diagnostics* d, const std::string& input_name,
                          unsigned line);
// The board's move put a hole beyond kMaxMagnitude (exit 1).
int ReportMovedOutOfRange(Diagnostics* d, CDrillPoint hole);
// An alignment pin beyond kMaxMagnitude.
int ReportPinOutOfRange(Diagnostics* d, CDrillPoint pin);
// A "$$" line whose value the timing cannot use (exit 1).
int ReportGrblSettingRange(Diagnostics* d, const std::string& file,
                           const GrblSettingProblem& problem);
// Split programs asked for beside a stream, such as -o/dev/stdout (exit 2).
int ReportSplitToStream(Diagnostics* d, const std::string& output);
// The name an old output is moved aside to is taken (exit 1).
int ReportBackupInTheWay(Diagnostics* d, const std::string& backup);
// The commit's other failures and the next run's recovery (app/commit.h,
// app/commit_journal.h).
int ReportOutputNotAFile(Diagnostics* d, const std::string& output);
int ReportReservedOutputName(Diagnostics* d, const std::string& output);
int ReportOutputsLocked(Diagnostics* d, const std::string& output);
void WarnStrandedOutput(Diagnostics* d, const std::string& output,
                        const std::string& backup);
void WarnRecovered(Diagnostics* d, bool finished,
                   const std::vector<std::string>& touched);
int ReportRecoveryFailed(Diagnostics* d, const std::string& output,
                         const std::string& backup);
int ReportJournalUnreadable(Diagnostics* d, const std::string& journal);
void WarnStaleTempFile(Diagnostics* d, const std::string& temp);
// A machine file or GRBL settings (`what` names which) that failed before
// its end, or holds more than kMaxSettingsFileBytes.
int ReportSettingsFileReadFailed(Diagnostics* d, const char* what,
                                 const std::string& file);
int ReportSettingsFileTooLarge(Diagnostics* d, const char* what,
                               const std::string& file);
// A name that is no long option: the usage status, as on the command line.
int ReportMachineFileUnknown(Diagnostics* d, const std::string& file,
                             unsigned line, const std::string& name,
                             const std::string& nearest);
int ReportMachineFileBadValue(Diagnostics* d, const std::string& file,
                              unsigned line, const std::string& option);
int ReportMachineFileRepeated(Diagnostics* d, const std::string& file,
                              unsigned line, const std::string& name);
int ReportOutOfMemory(Diagnostics* d);

// What reading a file as Excellon found worth saying: one warning per
// note, then the route moves skipped and what followed the end. Prints
// nothing when there is nothing to say.
void PrintExcellonNotes(Diagnostics* d, const ExcellonNotes& notes);

// --grbl-settings named a file without any line the timing uses.
void WarnNoGrblSettings(Diagnostics* d, const std::string& name);

// "-Z=5 holds no number and is read as 0 ...": `argument` as written.
void WarnKeyWithoutNumber(Diagnostics* d, const std::string& argument);
// A depth at or above Z0, the work's surface: nothing is drilled.
void WarnDepthAboveTheWork(Diagnostics* d, double depth);
// A machine told -tn: every size drilled with one bit.
// Under a machine, no spindle speed anywhere: the program pauses for it.
void WarnSpindleNeverStarts(Diagnostics* d);
void WarnToolChangesOff(Diagnostics* d);
// --tool-change=pause without --touch-off: the new bit's Z is not zeroed.
void WarnPauseWithoutTouchOff(Diagnostics* d);
// An argument the scan does not read: "ignored '-d-1.8'; did you mean -z
// or --depth?".
void WarnIgnoredArgument(Diagnostics* d, const std::string& argument);
// An X or Y with no number after it ("X-", "XINF"), at its first line.
void WarnNumberWithoutDigits(Diagnostics* d, const std::string& input_name,
                             unsigned line);
// A tool size with no bit near it, or no size at all.
int ReportBitProblem(Diagnostics* d, const BitResult& result, double tolerance);
// Slots drilled at their ends only, or skipped.
void WarnAboutSlots(Diagnostics* d, const SlotCounts& counts);
// The first hole or move outside --work-area, or height above --z-max.
int ReportOutsideWorkArea(Diagnostics* d, const char* what, CDrillPoint where,
                          CDrillPoint area, bool board_moves);
// Under a machine, a board its file puts below X0 or Y0.
void WarnBoardBelowTheWork(Diagnostics* d, CDrillPoint low, CDrillPoint high);
int ReportAboveZMax(Diagnostics* d, const char* what, double z, double z_max);
// A file of the --tool-change=split pattern this run did not write.
void WarnOtherSplitFile(Diagnostics* d, const std::string& name);
// The same file, which --clean-split removes in the commit.
void WarnRemovedSplitFile(Diagnostics* d, const std::string& name);
// The plain reading's -u gives neither unit; the two that do are named.
void WarnScale(Diagnostics* d, double unit, double millimetre_unit,
               double inch_unit);
// No reading of an undeclared file gives a board, or two do.
void WarnAboutJudgement(Diagnostics* d, const JudgedReading& judged);
// A file of a merged job read to fit the other files' board.
void WarnFittedReading(Diagnostics* d, const std::string& file,
                       const JudgedReading& judged);
// An empty file, or one with nothing a reading takes for a hole.
// `job_empty`: no file of the job has a hole, so the program drills
// nothing.
void WarnNoHoles(Diagnostics* d, const std::string& input_name, bool job_empty);
// A milled slot or hole whose bit would take more passes than the limit
// down to the depth: refused, never capped.
int ReportCutBeyondLimit(Diagnostics* d, double bit_diameter,
                         const RunOptions& options);
// A --bit-file bit whose peck= or step= (`key`) gives more than the limit.
int ReportBitBeyondLimit(Diagnostics* d, const std::string& file,
                         double diameter, const char* key);
// A file given as a drill file that is none (a Gerber, a binary file, ...):
// the reading as its writer meant refuses it; the plain reading warns.
// A tool size no drill has (DrillFileFacts::unusable_size_line): said in
// a reading that drills without the size, refused under a machine.
// For a machine, a coordinate that cannot be read (X1.2.3) is refused.
int ReportUnreadableNumber(Diagnostics* d, const std::string& name,
                           unsigned line);
void WarnUnusableToolSize(Diagnostics* d, const DrillFileFacts& facts);
int ReportUnusableToolSize(Diagnostics* d, const std::string& name,
                           const DrillFileFacts& facts);
int ReportNotADrillFile(Diagnostics* d, const std::string& name, FileKind kind);
void WarnNotADrillFile(Diagnostics* d, const std::string& name, FileKind kind);

#endif  // QUENLITH_CONVERT_MESSAGES_H_
