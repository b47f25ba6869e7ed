// Every text the program prints, in one place. The banner, the usage text,
// the report and the error messages go to standard output; warnings go to
// standard error, one line each, starting "quenlith: warning: ". Each
// Report function prints one line and returns the exit status the run ends
// with.
#ifndef QUENLITH_APP_MESSAGES_H_
#define QUENLITH_APP_MESSAGES_H_

#include <string>
#include <vector>

#include "app/options.h"
#include "app/report.h"
#include "board/bits.h"
#include "board/slots.h"
#include "drill/drill_survey.h"
#include "drill/excellon_notes.h"
#include "preview/preview_svg.h"

// The two banner lines: name and version, then the project's web page.
void PrintBanner();
// "quenlith <version>": the version CMake's project() gives, whatever the
// banner says.
void PrintVersion();
std::string BannerText();

// --report=json with an output named /dev/stdout.
int ReportJsonSharesStandardOutput();

int ReportOpenInputFailed(const std::string& input_name);
int ReportOpenOutputFailed(const std::string& output_name);
int ReportReadFailed(const std::string& input_name);
int ReportWriteFailed(const std::string& output_name);
int ReportCoordinateRange(const std::string& input_name, unsigned line);
int ReportLineTooLong(const std::string& input_name, unsigned line);
int ReportTooManyTools(const std::string& input_name, unsigned line);
// `option` is how the option is written, such as "-Z" or "--feed".
int ReportOptionRange(const std::string& option);
// A "--name" that names no long option; `nearest` is the one probably
// meant, or empty. Returns the usage status.
int ReportUnknownOption(const std::string& option, const std::string& nearest);
// "--feed 120": `joined` is the argument as it should be, "--feed=120".
int ReportValueApart(const std::string& option, const std::string& joined);
// A switch such as --refine given "=value".
int ReportValueUnwanted(const std::string& option);
// An --add file that is the input or another --add file (exit 2).
int ReportSameInputTwice(const std::string& first, const std::string& second);
// Two merged files give holes of one size at one place.
void WarnHolesInTwoFiles(const std::string& first, const std::string& second,
                         size_t holes);
// Options that cannot make a program together; `machine` is the dialect's
// name.
int ReportSetupProblem(SetupProblem problem, const std::string& option,
                       const char* machine);
int ReportMachineFileUnreadable(const std::string& file);
// A tool number --units cannot trust (exit 1).
int ReportToolNumberRange(const std::string& input_name, unsigned line);
// The board's move put a hole beyond kMaxMagnitude (exit 1).
int ReportMovedOutOfRange(CDrillPoint hole);
// A "$$" line whose value the timing cannot use (exit 1).
int ReportGrblSettingRange(const std::string& file, unsigned line);
// Split programs asked for beside a stream, such as -o/dev/stdout (exit 2).
int ReportSplitToStream(const std::string& output);
// The name an old output is moved aside to is taken (exit 1).
int ReportBackupInTheWay(const std::string& backup);
// A machine file or GRBL settings (`what` names which) that failed before
// its end, or holds more than kMaxSettingsFileBytes.
int ReportSettingsFileReadFailed(const char* what, const std::string& file);
int ReportSettingsFileTooLarge(const char* what, const std::string& file);
// A name that is no long option: the usage status, as on the command line.
int ReportMachineFileUnknown(const std::string& file, unsigned line,
                             const std::string& name,
                             const std::string& nearest);
int ReportMachineFileBadValue(const std::string& file, unsigned line,
                              const std::string& option);
int ReportMachineFileRepeated(const std::string& file, unsigned line,
                              const std::string& name);
// True when everything printed on standard output so far reached it.
bool ConsoleWritten();
// Standard output failed (a full disk, a closed pipe): said on standard
// error.
int ReportConsoleFailed();
int ReportOutOfMemory();

// What reading a file as Excellon found worth saying: one warning per
// note, then the route moves skipped and what followed the end. Prints
// nothing when there is nothing to say.
void PrintExcellonNotes(const ExcellonNotes& notes);

// The warnings for what the plain reading cannot follow in the file, each
// at its first line, without the "quenlith: warning: " prefix; empty when
// it follows everything.
std::vector<std::string> PlainReadingWarnings(const DrillFileFacts& facts);

// The report's lines, each ending in '\n'.
std::string FormatReport(const ReportInput& input);

// The warnings that go with the report: what the plain reading cannot
// follow, and a -u that gives neither millimetres nor inches.
std::vector<std::string> ReportWarnings(const ReportInput& input);

// Prints FormatReport to standard output (the run has printed its
// warnings already).
void PrintReport(const ReportInput& input);

// --grbl-settings named a file without any line the timing uses.
void WarnNoGrblSettings(const std::string& name);

// --report=json: the report's figures as one JSON document (described in
// the man page), and what a failed run prints instead.
std::string FormatJsonReport(const ReportInput& input);
std::string JsonError(const std::string& message, int status);

// A line on standard error while a long --refine runs.
void PrintRefineProgress(int percent);

// The words of the --preview legend, from what the report is made of.
PreviewLegend PreviewLegendFor(const ReportInput& input);

// Prints "quenlith: warning: <text>" on standard error.
void PrintWarning(const std::string& text);

// "-Z=5 holds no number and is read as 0 ...": `argument` as written.
void WarnKeyWithoutNumber(const std::string& argument);
// An X or Y with no number after it ("X-", "XINF"), at its first line.
void WarnNumberWithoutDigits(const std::string& input_name, unsigned line);
// A tool size with no bit near it, or no size at all.
int ReportBitProblem(const BitResult& result, double tolerance);
// Slots drilled at their ends only, or skipped.
void WarnAboutSlots(const SlotCounts& counts);
// The first hole or move outside --work-area, or height above --z-max.
int ReportOutsideWorkArea(const char* what, CDrillPoint where,
                          CDrillPoint area);
int ReportAboveZMax(const char* what, double z, double z_max);
// A file of the --tool-change=split pattern this run did not write.
void WarnOtherSplitFile(const std::string& name);
// The plain reading's -u gives neither unit; the two that do are named.
void WarnScale(double unit, double millimetre_unit, double inch_unit);
// No reading of an undeclared file gives a board, or two do.
void WarnAboutJudgement(const JudgedReading& judged);
// A file of a merged job read to fit the other files' board.
void WarnFittedReading(const std::string& file, const JudgedReading& judged);
// A merged job of which no file's reading is certain.
void WarnNoCertainReading();
// An empty file, or one with nothing a reading takes for a hole.
void WarnNoHoles(const std::string& input_name);

#endif  // QUENLITH_APP_MESSAGES_H_
