/*
 * Puts the failures and warnings of a run into the words the user reads. The Report functions
 * print an error through Diagnostics and return what Fail gives for an exit status, an error kind
 * and, mostly, the name concerned, so a caller can return that result directly. The Warn functions
 * add a warning and return no status. The others return text and leave the printing to the caller.
 * Names the user gave go through Shown for the printed errors, while Fail receives them unchanged.
 */
#include "convert/messages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/text.h"
#include "convert/exit_status.h"
#include "convert/option_table.h"
#include "report/report_text.h"

#ifndef QUENLITH_VERSION
// Used when the build defines no version; a build that does must define it as a quoted string,
// since VersionText joins it to other text.
#define QUENLITH_VERSION "0.1.1"
#endif
#ifndef QUENLITH_HOMEPAGE
#define QUENLITH_HOMEPAGE "https://quenlith.org/"
#endif

namespace {

// A name or argument the user gave, as an error repeats it: one line, no
// terminal escapes.
std::string Shown(const std::string& text) { return VisibleText(text); }

}  // namespace

std::string BannerText() {
  return std::string("Quenlith v0.1.1\n") + QUENLITH_HOMEPAGE + "\n";
}

std::string VersionText() {
  return std::string("quenlith ") + QUENLITH_VERSION + "\n";
}

// Standard output can carry one document: a program or preview mixed into the JSON would leave a
// reader unable to parse either.
int ReportJsonSharesStandardOutput(Diagnostics* d) {
  d->Printf(
      "Error: --report=json writes standard output; the program, preview or "
      "tool table cannot go there too\n");
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOption, "--report");
}

// "writeing" is kept as it has always been printed: scripts match on it.
int ReportOpenInputFailed(Diagnostics* d, const std::string& input_name) {
  // Shown returns a temporary string, and its c_str() stays valid until the end of this statement,
  // so the pointer may be used in the call but not kept.
  d->Printf("Error opening source file \"%s\" for reading\n",
            Shown(input_name).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputUnreadable,
                 input_name);
}

namespace {

// The reason as the end of the sentence "X cannot be written: ...", or nullptr when none is known.
// The switch has no default, so a compiler that checks enum switches can point out a value added
// to OutputRefusal without a text here.
const char* RefusalText(quenlith::OutputRefusal refusal) {
  switch (refusal) {
  case quenlith::OutputRefusal::kIsAnInput:
    return "it is a file this run reads";
  case quenlith::OutputRefusal::kTaken:
    return "it is already an output of this run";
  case quenlith::OutputRefusal::kIsAFolder:
    return "a folder has that name";
  case quenlith::OutputRefusal::kFileReadOnly:
    return "the file is read-only";
  case quenlith::OutputRefusal::kNotPermitted:
    return "permission denied";
  case quenlith::OutputRefusal::kNoFolder:
    return "no such folder";
  case quenlith::OutputRefusal::kReadOnlyDisk:
    return "the file system is read-only";
  case quenlith::OutputRefusal::kDiskFull:
    return "no space left on the disk";
  case quenlith::OutputRefusal::kUnknown:
    break;
  }
  return nullptr;
}

}  // namespace

// Prints the fixed line first and adds the reason, if there is one, as a separate warning. For
// out.ngc and kTaken the warning reads "out.ngc cannot be written: it is already an output of this
// run"; for kUnknown the fixed line stands alone.
int ReportOpenOutputFailed(Diagnostics* d, const std::string& output_name,
                           quenlith::OutputRefusal refusal) {
  d->Printf("Error opening file \"%s\" for writeing\n",
            Shown(output_name).c_str());
  // The line above is the one scripts know; the reason goes beside it.
  if (const char* reason = RefusalText(refusal)) {
    d->Warn(Shown(output_name) + " cannot be written: " + reason);
  }
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, output_name);
}

// Status, kind and concerned name are those of ReportOpenInputFailed, so only the printed text
// tells a file that failed during reading from one that would not open.
int ReportReadFailed(Diagnostics* d, const std::string& input_name) {
  d->Printf("Error reading source file \"%s\"\n", Shown(input_name).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputUnreadable,
                 input_name);
}

// Shares its kind and status with ReportOpenOutputFailed; a caller that must tell the two apart
// has only the text to go by.
int ReportWriteFailed(Diagnostics* d, const std::string& output_name) {
  d->Printf("Error writing file \"%s\"\n", Shown(output_name).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, output_name);
}

// The line number reaches the user through the text alone, as Fail gets just the file name.
// kInputContent separates a file whose contents are refused from one that could not be read.
int ReportCoordinateRange(Diagnostics* d, const std::string& input_name,
                          unsigned line) {
  d->Printf("Error in source file \"%s\" line %u: coordinate out of range\n",
            Shown(input_name).c_str(), line);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, input_name);
}

// The limit is spelled out in the message, so changing the limit itself means changing this text
// too.
int ReportLineTooLong(Diagnostics* d, const std::string& input_name,
                      unsigned line) {
  d->Printf("Error in source file \"%s\" line %u: line longer than 1 MiB\n",
            Shown(input_name).c_str(), line);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, input_name);
}

// As with the line length, 256 is part of the text and has to be kept equal to the real limit by
// hand.
int ReportTooManyTools(Diagnostics* d, const std::string& input_name,
                       unsigned line) {
  d->Printf("Error in source file \"%s\" line %u: more than 256 tools\n",
            Shown(input_name).c_str(), line);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, input_name);
}

// A known option with a bad value ends with kExitFailure and kOption, whereas an unknown option
// ends with kExitUsage and kUsage.
int ReportOptionRange(Diagnostics* d, const std::string& option) {
  d->Printf("Error: value of option %s is out of range\n",
            Shown(option).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOption, option);
}

int ReportUnknownOption(Diagnostics* d, const std::string& option,
                        const std::string& nearest) {
  // An empty `nearest` means that no known option is close enough to suggest, and the question is
  // left off.
  if (nearest.empty()) {
    d->Printf("unknown option %s\n", Shown(option).c_str());
  } else {
    d->Printf("unknown option %s; did you mean %s?\n", Shown(option).c_str(),
              Shown(nearest).c_str());
  }
  return d->Fail(kExitUsage, quenlith::ErrorKind::kUsage, option);
}

// `joined` is the whole argument as it should be typed: for --feed followed by 200 it would be
// --feed=200.
int ReportValueApart(Diagnostics* d, const std::string& option,
                     const std::string& joined) {
  d->Printf("Error: option %s takes its value after '=', as in %s\n",
            Shown(option).c_str(), Shown(joined).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOption, option);
}

// The error concerns the second name, since the first is a valid input by itself and the repeat is
// what has to go.
int ReportSameInputTwice(Diagnostics* d, const std::string& first,
                         const std::string& second) {
  d->Printf(
      "Error: %s and %s are one file; merged with itself, every hole would "
      "be drilled twice\n",
      Shown(first).c_str(), Shown(second).c_str());
  return d->Fail(kExitUsage, quenlith::ErrorKind::kUsage, second);
}

void WarnHolesInTwoFiles(Diagnostics* d, const std::string& first,
                         const std::string& second, size_t holes) {
  // Only the noun changes with the count: 1 gives "1 hole", while 2 gives "2 holes".
  d->Warn(first + " and " + second + " give " + std::to_string(holes) +
          (holes == 1 ? " hole" : " holes") +
          " of one size within 0.001 mm of each other; each is drilled "
          "twice");
}

int ReportValueUnwanted(Diagnostics* d, const std::string& option) {
  d->Printf("Error: option %s takes no value\n", Shown(option).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOption, option);
}

namespace {

// "--machine=linuxcnc or --machine=grbl": every row that is a machine.
std::string MachineChoices() {
  std::string choices;
  for (size_t row = 0; row < DialectRowCount(); ++row) {
    const Dialect& dialect = DialectRows()[row];
    // Rows that do not set modes are left out, as naming one would not satisfy an option that asks
    // for a machine dialect. The first match starts the list and each later one is joined with "
    // or ", so the text is empty if no row matches.
    if (dialect.sets_modes) {
      choices += (choices.empty() ? "--machine=" : " or --machine=") +
                 std::string(dialect.name);
    }
  }
  return choices;
}

// The option a form shows a setup problem beside, where the scan names
// none.
std::string OptionOfProblem(SetupProblem problem) {
  // The problems not listed here give an empty string, and the error then concerns no option
  // unless the caller named one.
  switch (problem) {
  case SETUP_NEEDS_UNITS:
    return "--units";
  case SETUP_NEEDS_FEED:
    return "--feed";
  case SETUP_NEEDS_DEPTH:
    return "--depth";
  case SETUP_NEEDS_DWELL:
    return "--dwell";
  case SETUP_NEEDS_PECK:
    return "--peck";
  case SETUP_RETRACT_RANGE:
    return "--retract";
  case SETUP_CHANGE_Z_LOW:
    return "--change-z";
  default:
    return std::string();
  }
}

}  // namespace

// Prints one message for the problem, then fails at the end with kExitFailure; too many pecks is
// the one case that returns on its own. `machine` goes to %s as it is, so it must not be null for
// the cases that print it, while `option` may be empty where the message does not use it. Call
// this only for a real problem, because SETUP_OK would fail the run too, without a message.
int ReportSetupProblem(Diagnostics* d, SetupProblem problem,
                       const std::string& option, const char* machine) {
  switch (problem) {
  // The choices come from the dialect table, so a machine added there appears in this message
  // without a change here.
  case SETUP_NEEDS_MACHINE:
    d->Printf("Error: option %s is for a machine dialect: give %s\n",
              Shown(option).c_str(), MachineChoices().c_str());
    break;
  case SETUP_NEEDS_UNITS:
    d->Printf(
        "Error: --machine=%s writes the units word (G20/G21), so the "
        "coordinates' unit must be known: give --units=mm or --units=inch\n",
        machine);
    break;
  case SETUP_NEEDS_FEED:
    d->Printf(
        "Error: --machine=%s refuses a plunge without a feed rate: give "
        "--feed=<rate>\n",
        machine);
    break;
  case SETUP_NEEDS_DEPTH:
    d->Printf(
        "Error: --machine=%s drills to the depth you give: give -z<depth> "
        "(as -z-1.8) or --depth=<z>\n",
        machine);
    break;
  case SETUP_NEEDS_DWELL:
    d->Printf("Error: --cycle=dwell needs --dwell=<seconds>\n");
    break;
  case SETUP_NEEDS_PECK:
    d->Printf("Error: --cycle=peck needs --peck=<depth>\n");
    break;
  case SETUP_RETRACT_RANGE:
    d->Printf(
        "Error: --retract must lie above the drilling depth (-z) and not "
        "above the safe height (-Z)\n");
    break;
  case SETUP_CHANGE_Z_LOW:
    d->Printf("Error: --change-z is below the safe height (-Z)\n");
    break;
  // One problem serves two options. "--peck" reads as "pecks per hole from the R plane", and
  // anything else as "milling passes from the work's surface (Z0)". %ld requires kMaxPecksPerHole
  // to be a long.
  case SETUP_TOO_MANY_PECKS:
    d->Printf(
        "Error: %s gives more than %ld %s from the %s to the depth (-z)\n",
        Shown(option).c_str(), kMaxPecksPerHole,
        option == "--peck" ? "pecks per hole" : "milling passes",
        option == "--peck" ? "R plane" : "work's surface (Z0)");
    return d->Fail(kExitUsage, quenlith::ErrorKind::kOption,
                   option);  // the options alone make the count
  case SETUP_NOT_THIS_MACHINE:
    d->Printf("Error: option %s is not available with --machine=%s\n",
              Shown(option).c_str(), machine);
    break;
  case SETUP_OPTION_NEEDS_UNITS:
    d->Printf(
        "Error: %s works on files read at their true scale: give --units=mm "
        "or --units=inch\n",
        Shown(option).c_str());
    break;
  case SETUP_ALIGNMENT_NEEDS_AXIS:
    d->Printf(
        "Error: alignment holes stand on the axis the board is flipped "
        "about: give --mirror=x|y for the back, --alignment-axis=x|y for "
        "the front\n");
    break;
  // Nothing is printed here, though the call still fails the run; the heights needed for the
  // message are not among this function's parameters.
  case SETUP_HEIGHT_AT_DEPTH:  // ReportHeightAtDepth says it with values
  case SETUP_OK:
    break;
  }
  // An option named by the caller wins; the fixed one for the problem is only the fallback. With
  // an empty option, SETUP_NEEDS_FEED concerns "--feed".
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOption,
                 option.empty() ? OptionOfProblem(problem) : option);
}

// The second character decides how the value is joined on, so that the message repeats what the
// user could have typed: "--retract" gets "=" before the number, while "-Z" has the number
// directly after it. `option` must therefore come with its dashes and never be empty. A height
// equal to the depth is refused as well.
int ReportHeightAtDepth(Diagnostics* d, const std::string& option,
                        double height, double depth) {
  d->Printf(
      "Error: %s%s%s is at or below the drilling depth -z%s: a rapid move "
      "at that height would cut through the board\n",
      Shown(option).c_str(), option[1] == '-' ? "=" : "",
      Fixed3(height).c_str(), Fixed3(depth).c_str());
  return d->Fail(kExitUsage, quenlith::ErrorKind::kOption, option);
}

// The same finding as ReportHeightAtDepth for a run that goes on: it returns no status, and the
// caller decides which of the two applies. The rule for "=" is the same and has to stay so.
void WarnHeightAtDepth(Diagnostics* d, const std::string& option, double height,
                       double depth) {
  d->Warn(option + (option[1] == '-' ? "=" : "") + Fixed3(height) +
          " is at or below the drilling depth -z" + Fixed3(depth) +
          ": a rapid move at that height cuts through the board");
}

int ReportBitFileLine(Diagnostics* d, const std::string& file,
                      const BitFileProblem& problem) {
  // This opening has no newline; the switch below completes the line, so each of its branches must
  // print exactly one ending.
  d->Printf("Error in bit file \"%s\" line %u: ", Shown(file).c_str(),
            problem.line);
  switch (problem.problem) {
  case BIT_LINE_KEY_TWICE:
    d->Printf("%s= is given twice; give each value once\n",
              Shown(problem.key).c_str());
    break;
  // Both lines are named, the repeat in the opening and the earlier one here, so the user can
  // choose which to remove.
  case BIT_LINE_DIAMETER_TWICE:
    d->Printf("the bit of line %u has this diameter too; give each bit once\n",
              problem.first_line);
    break;
  // Every other problem is answered with the form a line should have, which also covers a problem
  // kind added later without its own text.
  default:
    d->Printf(
        "a bit is its diameter, then name=, feed=, spindle=, peck= or step= "
        "values\n");
    break;
  }
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, file);
}

// A bit file without bits is an error of content, not of reading: it was read and had nothing to
// choose from.
int ReportBitFileEmpty(Diagnostics* d, const std::string& file) {
  d->Printf("Error: the bit file \"%s\" names no bit\n", Shown(file).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, file);
}

int ReportMachineFileUnreadable(Diagnostics* d, const std::string& file) {
  d->Printf("Error opening machine file \"%s\" for reading\n",
            Shown(file).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputUnreadable, file);
}

// Both ends of the range are written into the text and do not follow a constant.
int ReportToolNumberRange(Diagnostics* d, const std::string& input_name,
                          unsigned line) {
  d->Printf(
      "Error in source file \"%s\" line %u: tool number out of range (0 to "
      "2147483647)\n",
      Shown(input_name).c_str(), line);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, input_name);
}

// The position shown is the one after the move, not the one in the drill file, so the user sees
// how far out it went. Three options can share the blame, but Fail takes one name, and --offset
// stands for them.
int ReportMovedOutOfRange(Diagnostics* d, CDrillPoint hole) {
  d->Printf(
      "Error: --mirror, --origin and --offset move a hole to X%s Y%s, "
      "beyond a million units\n",
      FigureText(hole.x).c_str(), FigureText(hole.y).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kMachine, "--offset");
}

// The counterpart of ReportMovedOutOfRange for pins, which come from the options and not from the
// drill file; here --alignment-margin stands for both options.
int ReportPinOutOfRange(Diagnostics* d, CDrillPoint pin) {
  d->Printf(
      "Error: --alignment-holes and --alignment-margin put a pin at X%s Y%s, "
      "beyond a million units\n",
      FigureText(pin.x).c_str(), FigureText(pin.y).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kMachine,
                 "--alignment-margin");
}

int ReportGrblSettingRange(Diagnostics* d, const std::string& file,
                           const GrblSettingProblem& problem) {
  const unsigned line = problem.line;
  // Checked first, because a list of allowed ranges would not help with a value that is no number
  // at all.
  if (problem.unreadable) {
    d->Printf(
        "Error in GRBL settings \"%s\" line %u: its value cannot be read as "
        "a number\n",
        Shown(file).c_str(), line);
    return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, file);
  }
  // The limits are filled in from the constants, so the message follows a change to them. One text
  // covers rates, accelerations and junction deviation, since the problem does not say here which
  // of them was out of range.
  d->Printf(
      "Error in GRBL settings \"%s\" line %u: value out of range (rates "
      "%g to %g mm/min, accelerations %g to %g mm/s^2, junction deviation "
      "up to %g mm)\n",
      Shown(file).c_str(), line, kMinGrblRate, kMaxGrblRate, kMinGrblAccel,
      kMaxGrblAccel, kMaxJunctionDeviation);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, file);
}

// The files per tool take their names from the output's, and a stream has no place beside it to
// put them. The error concerns the output name, not --tool-change.
int ReportSplitToStream(Diagnostics* d, const std::string& output) {
  d->Printf(
      "Error: --tool-change=split writes one file per tool beside %s, which "
      "is a stream: name a file with -o\n",
      Shown(output).c_str());
  return d->Fail(kExitUsage, quenlith::ErrorKind::kOption, output);
}

// The file in the way may hold the only good copy of an old output, so the user is asked to
// compare before removing anything. The text promises that nothing was replaced, so it may only be
// used before any output has taken its name.
int ReportBackupInTheWay(Diagnostics* d, const std::string& backup) {
  d->Printf(
      "Error: \"%s\" is in the way: it may be an old output an earlier run "
      "was cut off from putting back; nothing was replaced. Compare it with "
      "the output of its name, keep the one you want under that name, and "
      "remove or rename the other\n",
      Shown(backup).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, backup);
}

// Also promises that nothing was replaced, which limits it to the time before the first output is
// put in place.
int ReportOutputNotAFile(Diagnostics* d, const std::string& output) {
  d->Printf(
      "Error: \"%s\" is no longer a file (a directory or such was made "
      "there during the run); nothing was replaced\n",
      Shown(output).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, output);
}

// An output under such a name could later be mistaken for a leftover of the program's own and be
// put back, removed or read as a journal.
int ReportReservedOutputName(Diagnostics* d, const std::string& output) {
  d->Printf(
      "Error: \"%s\" is a name quenlith keeps for its own files (a backup, "
      "journal, lock or temporary file); choose another output name\n",
      Shown(output).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, output);
}

// The only remedy is to wait, so the text says to try again and does not ask for another name.
int ReportOutputsLocked(Diagnostics* d, const std::string& output) {
  d->Printf("Error: another run is writing %s; try again when it is done\n",
            Shown(output).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, output);
}

// Names both files, because until the next run the old contents exist only under the backup's
// name. It sets no status, so the failure that led here has to be reported by its own call.
void WarnStrandedOutput(Diagnostics* d, const std::string& output,
                        const std::string& backup) {
  d->Warn("the old " + output + " could not be put back: it is kept as " +
          backup + "; the next run with this -o puts it back");
}

// Tells how the leftovers of an interrupted run were settled. `finished` chooses between a commit
// that was completed, where `touched` lists what was removed, and one that was rolled back, where
// it lists what was put back.
void WarnRecovered(Diagnostics* d, bool finished,
                   const std::vector<std::string>& touched) {
  std::string names;
  for (const std::string& name : touched) {
    // The separator goes before every name but the first, so two names read "a.ngc, b.ngc".
    names += (names.empty() ? "" : ", ") + name;
  }
  // Tested before `finished`, which has no meaning when nothing was touched; the other two texts
  // would end without a name.
  if (touched.empty()) {
    d->Warn(
        "an earlier run was cut off before its outputs took their names; "
        "no output was touched");
  } else if (finished) {
    d->Warn(
        "an earlier run was cut off after its new outputs were in; its "
        "commit was finished, removing " +
        names);
  } else {
    d->Warn(
        "an earlier run was cut off while its outputs took their names; "
        "its commit was rolled back, putting back " +
        names);
  }
}

// Unlike WarnStrandedOutput this stops the new run: writing now could cost the user the old output
// that is still waiting under the backup's name. "Nothing was written" has to be true when this is
// called.
int ReportRecoveryFailed(Diagnostics* d, const std::string& output,
                         const std::string& backup) {
  d->Printf(
      "Error: an earlier run was cut off while its outputs took their names, "
      "and the old \"%s\" could not be put back: it is kept as \"%s\"; "
      "nothing was written\n",
      Shown(output).c_str(), Shown(backup).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, output);
}

// The file is not removed here, since it may belong to something else; the user is left to decide,
// and the error concerns the journal itself.
int ReportJournalUnreadable(Diagnostics* d, const std::string& journal) {
  d->Printf(
      "Error: \"%s\" is no journal this program wrote; remove it once you "
      "know no run of quenlith needs it\n",
      Shown(journal).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutput, journal);
}

// Worded as done, so it belongs after the removal has succeeded.
void WarnStaleTempFile(Diagnostics* d, const std::string& temp) {
  d->Warn("removed " + temp + ", left by a run that was killed");
}

// `what` is the noun for the kind of file, such as "machine file", and is printed without passing
// through Shown. It should be a fixed phrase and must not be null.
int ReportSettingsFileReadFailed(Diagnostics* d, const char* what,
                                 const std::string& file) {
  d->Printf("Error: the %s \"%s\" could not be read to its end\n", what,
            Shown(file).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputUnreadable, file);
}

// %zu requires kMaxSettingsFileBytes to be a size_t. The kind is kInputContent because the size of
// the file is at fault, whereas a read that broke off is kInputUnreadable.
int ReportSettingsFileTooLarge(Diagnostics* d, const char* what,
                               const std::string& file) {
  d->Printf("Error: the %s \"%s\" holds more than %zu bytes\n", what,
            Shown(file).c_str(), kMaxSettingsFileBytes);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, file);
}

// Ends with the same status as an unknown option on the command line, but the kind and the
// concerned name point to the machine file, where the correction has to be made. An empty
// `nearest` drops the suggestion.
int ReportMachineFileUnknown(Diagnostics* d, const std::string& file,
                             unsigned line, const std::string& name,
                             const std::string& nearest) {
  if (nearest.empty()) {
    d->Printf("machine file %s line %u: unknown option %s\n",
              Shown(file).c_str(), line, Shown(name).c_str());
  } else {
    d->Printf("machine file %s line %u: unknown option %s; did you mean %s?\n",
              Shown(file).c_str(), line, Shown(name).c_str(),
              Shown(nearest).c_str());
  }
  return d->Fail(kExitUsage, quenlith::ErrorKind::kInputContent, file);
}

// The option is named in the text only; Fail gets the file, because that is where the value
// stands.
int ReportMachineFileBadValue(Diagnostics* d, const std::string& file,
                              unsigned line, const std::string& option) {
  d->Printf(
      "Error in machine file \"%s\" line %u: value of option %s is out of "
      "range\n",
      Shown(file).c_str(), line, Shown(option).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, file);
}

// `line` is a single place, so the user has to look for the other occurrence by name.
int ReportMachineFileRepeated(Diagnostics* d, const std::string& file,
                              unsigned line, const std::string& name) {
  d->Printf("Error in machine file \"%s\" line %u: %s is given twice\n",
            Shown(file).c_str(), line, Shown(name).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, file);
}

std::string ConsoleFailedText() {
  return "quenlith: error writing standard output\n";
}

// The message is a fixed literal, so no Shown copy has to be built while memory is short, and no
// name is given as concerned.
int ReportOutOfMemory(Diagnostics* d) {
  d->Printf("Error: out of memory\n");
  return d->Fail(kExitFailure, quenlith::ErrorKind::kOutOfMemory);
}

// A kind of its own lets a caller tell a run stopped on request from one that went wrong, although
// the exit status is the same.
int ReportCancelled(Diagnostics* d) {
  d->Printf("Error: the conversion was cancelled\n");
  return d->Fail(kExitFailure, quenlith::ErrorKind::kCancelled);
}

// The error concerns -i, so a form can show it beside the input although no argument was given.
int ReportNoInput(Diagnostics* d) {
  d->Printf("Error: no drill file given: name one with -i\n");
  return d->Fail(kExitUsage, quenlith::ErrorKind::kUsage, "-i");
}

int ReportNothingToConvert(Diagnostics* d) {
  d->Printf("Error: -h, --help and --version convert nothing\n");
  return d->Fail(kExitUsage, quenlith::ErrorKind::kUsage);
}

// Adds the program's name and the newline, so `text` comes without either: "x" becomes "quenlith:
// warning: x" on its own line.
std::string WarningText(const std::string& text) {
  return "quenlith: warning: " + text + "\n";
}

// The example in the message is built from the key itself: the first two characters of "-z" with 5
// after them give "-z5".
void WarnKeyWithoutNumber(Diagnostics* d, const std::string& argument) {
  d->Warn(argument +
          " holds no number and is read as 0 (the value goes "
          "right after the key, as in " +
          argument.substr(0, 2) + "5)");
}

namespace {

// What an ignored argument was probably meant to be: for "-d-1.8" the key
// of the other case, or the first long option of that letter ("-z or
// --depth"); for a word without '-', the input.
std::string MeantInstead(const std::string& argument) {
  const std::string_view text = TrimSpace(argument);
  if (text.empty()) {
    return "";
  }
  double number = 0;
  // So "holes.drl" gives "-iholes.drl", while "1.8", which ReadDecimal consumes to its last
  // character, gives no suggestion.
  if (text[0] != '-') {
    // A number is the value of the key before it (that warning says how);
    // anything else a file name.
    return ReadDecimal(text, &number) == text.size() ? ""
                                                     : "-i" + std::string(text);
  }
  // A lone dash has no letter to go by, and an argument with two dashes is not a short key.
  if (text.size() < 2 || text[1] == '-') {
    return "";
  }
  const char letter = text[1];
  // The casts matter: the ctype functions are undefined for a negative value, which a char outside
  // ASCII can have. For a character without case, `other` equals `letter`.
  const char other =
      static_cast<char>(std::isupper(static_cast<unsigned char>(letter)) != 0
                            ? std::tolower(static_cast<unsigned char>(letter))
                            : std::toupper(static_cast<unsigned char>(letter)));
  // The whole table is searched for the key of the other case first, so an exact key wins over a
  // long name that merely starts with the letter.
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    if (kLongOptions[i].key == other) {
      return std::string("-") + other;
    }
  }
  // The first row whose name begins with the letter is taken, so the table's order settles ties.
  // For "-d-1.8", a row named "depth" with key z gives "-z or --depth"; a key of 0 means the
  // option has only its long name.
  for (size_t i = 0; i < kLongOptionCount; ++i) {
    const LongOption& option = kLongOptions[i];
    if (option.name[0] == std::tolower(static_cast<unsigned char>(letter))) {
      return (option.key != 0 ? std::string("-") + option.key + " or " : "") +
             "--" + option.name;
    }
  }
  return "";
}

}  // namespace

// An empty guess drops the question, leaving "ignored '1.8'"; a file name gives "ignored
// 'holes.drl'; did you mean -iholes.drl?".
void WarnIgnoredArgument(Diagnostics* d, const std::string& argument) {
  const std::string meant = MeantInstead(argument);
  d->Warn("ignored '" + argument + "'" +
          (meant.empty() ? "" : "; did you mean " + meant + "?"));
}

// The file matters because it looks like part of this job's set: someone running every file beside
// the output would run it too.
void WarnOtherSplitFile(Diagnostics* d, const std::string& name) {
  d->Warn(name +
          " is left from an earlier run with other tools; it was kept "
          "and is not part of this job");
}

// The counterpart for --clean-split. It says "is removed with this run's outputs", not "was", so
// it can be given before the removal takes place.
void WarnRemovedSplitFile(Diagnostics* d, const std::string& name) {
  d->Warn(name +
          " is left from an earlier run with other tools; it is removed with "
          "this run's outputs (--clean-split)");
}

// The three interruption texts describe how far the commit had come, and the caller has to choose
// by that: before it, after it, or after one that failed part way. Each is a string literal, valid
// for the whole run and needing no memory to return.
const char* InterruptedOldOutputsText() {
  return "quenlith: interrupted: no output was replaced; every old one is as "
         "it was\n";
}

const char* InterruptedNewOutputsText() {
  return "quenlith: interrupted after the commit: every output is new\n";
}

// "See above" relies on the warnings about the outputs concerned, such as those of
// WarnStrandedOutput, having been printed before this.
const char* InterruptedMixedOutputsText() {
  return "quenlith: interrupted after a failed commit: not every old output "
         "could be put back (see above); the next run puts them back\n";
}

// The number is printed as given, without a check of its range: 40 reads "40% done". Each call
// makes a complete line, so progress appears as successive lines.
std::string RefineProgressText(int percent) {
  return "quenlith: refining the routes: " + std::to_string(percent) +
         "% done\n";
}
