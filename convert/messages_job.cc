// The words of what a run says of the job itself: the reading of its
// files, the board, its bits and slots, and the machine's limits. Their
// declarations are convert/messages.h's, with every other text.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "convert/exit_status.h"
#include "convert/messages.h"
#include "report/report_text.h"

// The text turns on the sign alone: above 0 the bit stays over the board, otherwise it stops at
// the surface. The caller has to have found the depth at or above Z0, since a negative depth would
// get the surface text as well.
void WarnDepthAboveTheWork(Diagnostics* d, double depth) {
  if (depth > 0) {
    d->Warn("the drilling depth -z" + Fixed3(depth) +
            " is above the work's surface (Z0): the bit does not reach it");
    return;
  }
  d->Warn("the drilling depth -z" + Fixed3(depth) +
          " is the work's surface (Z0): the bit does not go into the board; "
          "give the depth below it, as -z-1.8 for a 1.6 mm board");
}

// Nothing is tested here: the caller must know that neither the run nor a bit gives a speed, as
// the text states it for the whole program.
void WarnSpindleNeverStarts(Diagnostics* d) {
  d->Warn(
      "no spindle speed (--spindle, or a bit's spindle=): the program never "
      "starts the spindle and pauses before drilling for it to be started by "
      "hand; --spindle=manual says so and drops this warning");
}

void WarnToolChangesOff(Diagnostics* d) {
  d->Warn(
      "tool changes are off (-t given off): every hole is drilled with one "
      "bit, whatever its size");
}

void WarnPauseWithoutTouchOff(Diagnostics* d) {
  d->Warn(
      "the program pauses at each bit change, and Z is not zeroed again: set "
      "each bit to the same length, or give --touch-off=<plate thickness> "
      "to probe it, or --tool-change=split for one program per bit");
}

// The conversion goes on after this warning, with the coordinate taken as 0, so the line number is
// what lets the user find a hole that landed on an axis.
void WarnNumberWithoutDigits(Diagnostics* d, const std::string& input_name,
                             unsigned line) {
  d->Warn(input_name + " line " + std::to_string(line) +
          ": a coordinate without digits is read as 0");
}

// Records one of two errors and returns the status of Fail, so a caller can return this call's
// result directly. Both are filed under "--bits".
int ReportBitProblem(Diagnostics* d, const BitResult& result,
                     double tolerance) {
  // This case has to come first: without a diameter there is no size to compare with the bits, and
  // the text further down prints result.diameter.
  if (result.problem == BITS_NO_DIAMETER) {
    d->Printf(
        "Error: tool T%d has no diameter in the file, so no bit can be chosen "
        "for it\n",
        static_cast<int>(result.tool));
    return d->Fail(kExitFailure, quenlith::ErrorKind::kMachine, "--bits");
  }
  std::string nearest;
  // A neighbour of 0 or less stands for no bit on that side and is left out. With below 0.8 and
  // above 1.0 the text is "0.800 and 1.000"; with below 0 it is "1.000" alone, because the joining
  // word is added only once something is there.
  for (double bit : {result.below, result.above}) {
    if (bit > 0) {
      nearest += (nearest.empty() ? "" : " and ") + Fixed3(bit);
    }
  }
  // The strings made by Fixed3 and VisibleText live until the end of this whole statement, so
  // their c_str() pointers hold during the call. Keeping such a pointer in a variable beforehand
  // would leave it dangling.
  d->Printf(
      "Error: no bit within %s of a %s hole; the nearest bits are %s "
      "(--bits, --bit-tolerance, --mill-larger)\n",
      Fixed3(tolerance).c_str(), Fixed3(result.diameter).c_str(),
      VisibleText(nearest).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kMachine, "--bits");
}

// The two counts are independent: a job can get both warnings, one or none, and a count of zero is
// silent.
void WarnAboutSlots(Diagnostics* d, const SlotCounts& counts) {
  // A slot without a size was named where it was read.
  if (counts.too_long > 0) {
    d->Warn(std::to_string(counts.too_long) +
            " slots too long for their tool are drilled at their two "
            "ends only");
  }
  if (counts.skipped > 0) {
    d->Warn(std::to_string(counts.skipped) +
            " slots are not drilled (--slots=skip)");
  }
}

// `what` is put into the sentence as it comes, so it must read as its subject. With `board_moves`
// the message adds the --origin advice; the caller decides whether that advice can help.
int ReportOutsideWorkArea(Diagnostics* d, const char* what, CDrillPoint where,
                          CDrillPoint area, bool board_moves) {
  d->Printf(
      "Error: %s at X%s Y%s lies outside the work area X0 to %s, Y0 to %s "
      "(--work-area)%s\n",
      what, Fixed3(where.x).c_str(), Fixed3(where.y).c_str(),
      Fixed3(area.x).c_str(), Fixed3(area.y).c_str(),
      board_moves ? "; --origin=lower-left puts the board's lower-left "
                    "corner at X0 Y0"
                  : "");
  return d->Fail(kExitFailure, quenlith::ErrorKind::kMachine, "--work-area");
}

void WarnBoardBelowTheWork(Diagnostics* d, CDrillPoint low, CDrillPoint high) {
  d->Warn("the board lies at X" + Fixed3(low.x) + " to " + Fixed3(high.x) +
          ", Y" + Fixed3(low.y) + " to " + Fixed3(high.y) +
          ", below X0 or Y0 where a machine's work begins: "
          "--origin=lower-left puts its lower-left corner at X0 Y0");
}

int ReportAboveZMax(Diagnostics* d, const char* what, double z, double z_max) {
  d->Printf("Error: %s Z%s is above --z-max=%s\n", what, Fixed3(z).c_str(),
            Fixed3(z_max).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kMachine, "--z-max");
}

// The -u values go through UnitText and not Fixed3, unlike the lengths in the other messages here.
void WarnScale(Diagnostics* d, double unit, double millimetre_unit,
               double inch_unit) {
  d->Warn("-u" + UnitText(unit) +
          " gives neither millimetres nor inches for this file: -u" +
          UnitText(millimetre_unit) + " gives millimetres, -u" +
          UnitText(inch_unit) +
          " inches, and --units=mm reads it as it declares itself");
}

namespace {

// Builds one phrase for a candidate, adding only the figures that tell something, so both
// judgement warnings and the fitted one describe a reading in the same words.
std::string ReadingFigures(const CandidateReading& c) {
  std::string text = CandidateName(c) + " gives " + Fixed3(c.width) + " x " +
                     Fixed3(c.height) + " mm";
  // A negative `nearest` means there is no distance to show. Zero is a real distance, two holes at
  // one place, and is printed.
  if (c.nearest >= 0) {
    text += ", nearest holes " + Fixed3(c.nearest) + " mm apart";
  }
  if (c.overlaps > 0) {
    text += ", " + std::to_string(c.overlaps) + " overlapping";
  }
  if (!c.sizes_ok) {
    text += ", tools outside 0.05 to 10 mm";
  }
  // For a sampled reading the figures cover only the holes looked at, so the phrase ends by saying
  // how many those were.
  if (c.sampled) {
    text += " in the file's first " + std::to_string(c.holes) + " holes";
  }
  return text;
}

}  // namespace

// Gives at most one warning: no reading passed, or a second one passed too. When a single reading
// fits, it says nothing.
void WarnAboutJudgement(Diagnostics* d, const JudgedReading& judged) {
  if (judged.none_passed) {
    std::string text =
        "no reading of this file gives a board (holes apart, tools of 0.05 "
        "to 10 mm, 2 mm to 1.5 m across); it is read by the default rules. "
        "Readings tried:";
    // The first candidate follows "tried:" after a space and the later ones after "; ", which
    // avoids a stray separator at either end.
    const char* separator = " ";
    for (const CandidateReading& c : judged.candidates) {
      text += separator + ReadingFigures(c);
      separator = "; ";
    }
    d->Warn(text);
    return;
  }
  // `rival` is an index into `candidates`, negative when there is none. Index 0 is a valid rival,
  // hence the test for >= 0 and not > 0.
  if (judged.rival >= 0) {
    const CandidateReading& chosen = judged.candidates[judged.chosen];
    const CandidateReading& rival = judged.candidates[judged.rival];
    d->Warn(
        "this file does not say how to read its numbers and two "
        "readings give a board: " +
        ReadingFigures(chosen) + " (used); " + ReadingFigures(rival) +
        " (not used)");
  }
}

// `chosen` is used as an index without a check, so the caller must pass a judgement that has
// picked a candidate.
void WarnFittedReading(Diagnostics* d, const std::string& file,
                       const JudgedReading& judged) {
  d->Warn(file + " does not say how to read its numbers: read as " +
          ReadingFigures(judged.candidates[judged.chosen]) +
          ", the reading that lays its holes on the board of the other "
          "files");
}

namespace {

// What a file that is no drill file is, and where a drill file comes from.
std::string NotADrillFileText(const std::string& name, FileKind kind) {
  const std::string from =
      "a drill file is the NC/Drill (Excellon) text your PCB tool's drill "
      "export writes";
  switch (kind) {
  case FILE_GERBER:
    return name +
           " is a Gerber file, not a drill file: the holes are in "
           "the drill file your PCB tool writes beside the Gerbers";
  case FILE_BINARY:
    return name + " is not a text file: " + from;
  case FILE_UTF16:
    return name +
           " is not a text file but UTF-16: save it as ASCII or "
           "UTF-8, as " +
           from;
  case FILE_EMPTY:
    return name + " is empty: " + from;
  case FILE_NO_DRILL_CONTENT:
    return name + " holds no hole, no tool and no drill header: " + from;
  // A real drill file has nothing to explain and would come out as the bare name, so callers ask
  // for this text only for the other kinds.
  case FILE_DRILL:
    break;
  }
  return name;
}

std::string UnusableToolSizeText(const DrillFileFacts& facts) {
  return "tool T" + std::to_string(facts.unusable_size_tool) +
         " is given the size " + facts.unusable_size + ", which no drill has";
}

}  // namespace

// The printed name passes through VisibleText, while Fail receives the name as given, so the error
// record keeps the exact file name.
int ReportUnreadableNumber(Diagnostics* d, const std::string& name,
                           unsigned line) {
  d->Printf(
      "Error in source file \"%s\" line %u: a number that cannot be read; "
      "the hole's place is not known\n",
      VisibleText(name).c_str(), line);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, name);
}

void WarnUnusableToolSize(Diagnostics* d, const DrillFileFacts& facts) {
  d->Warn(LineText(facts.unusable_size_line) + ": " +
          UnusableToolSizeText(facts) + "; its holes are drilled all the same");
}

int ReportUnusableToolSize(Diagnostics* d, const std::string& name,
                           const DrillFileFacts& facts) {
  d->Printf(
      "Error in source file \"%s\" line %u: %s; mend it in the drill "
      "file\n",
      VisibleText(name).c_str(), facts.unusable_size_line,
      VisibleText(UnusableToolSizeText(facts)).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, name);
}

// The text holds a file name, so it is passed as an argument of "%s" and not as the format: a
// percent sign in the name would otherwise be read as a conversion.
int ReportNotADrillFile(Diagnostics* d, const std::string& name,
                        FileKind kind) {
  d->Printf("%s\n", NotADrillFileText(name, kind).c_str());
  return d->Fail(kExitFailure, quenlith::ErrorKind::kInputContent, name);
}

void WarnNotADrillFile(Diagnostics* d, const std::string& name, FileKind kind) {
  d->Warn(NotADrillFileText(name, kind) +
          "; the program drills what a plain reading finds in it");
}

// The diameter must already be in the output unit, since only the label changes with it: 0.125 is
// printed as "0.125 in" and is not converted.
int ReportCutBeyondLimit(Diagnostics* d, double bit_diameter,
                         const RunOptions& options) {
  d->Printf(
      "Error: milling with the %s bit takes more than %ld passes down to the "
      "depth (-z): give --mill-step (or the bit's step= in --bit-file), or "
      "check the tool's size in the drill file\n",
      (Fixed3(bit_diameter) +
       (options.output_unit == UNIT_INCH ? " in" : " mm"))
          .c_str(),
      kMaxPecksPerHole);
  return d->Fail(kExitFailure, quenlith::ErrorKind::kMachine);
}

// Ends with the usage status, where the other errors here end with the failure status, and records
// the bit file as the subject.
int ReportBitBeyondLimit(Diagnostics* d, const std::string& file,
                         double diameter, const char* key) {
  d->Printf(
      "Error: %s: the %s bit's %s= gives more than %ld %s down to the depth "
      "(-z)\n",
      VisibleText(file).c_str(), Fixed3(diameter).c_str(), key,
      kMaxPecksPerHole,
      std::string(key) == "peck" ? "pecks per hole" : "milling passes");
  return d->Fail(kExitUsage, quenlith::ErrorKind::kMachine, file);
}

void WarnNoHoles(Diagnostics* d, const std::string& input_name,
                 bool job_empty) {
  d->Warn(input_name + (job_empty
                            ? " holds no holes: the program drills nothing"
                            : " holds no holes"));
}

namespace {

// The advice every warning ends with is what the reading did instead.
std::string ExcellonWarningText(const ExcellonWarning& warning) {
  std::string at = LineText(warning.line) + ": ";
  switch (warning.kind) {
  case WARN_UNKNOWN_CODE:
    return at + warning.code + " is not understood and was passed over";
  case WARN_NO_UNITS:
    // For this kind `code` carries the units that were assumed, not a code found on the line as in
    // the case of an unknown one.
    return at + "coordinates before any units were declared; read as " +
           warning.code;
  case WARN_BAD_NUMBER:
    return at + "a number that cannot be read was passed over";
  case WARN_SLOT_ENDS_ONLY:
    return at +
           "slot of a tool without a diameter; only its two ends are drilled";
  case WARN_REPEAT_TOO_LARGE:
    return at + "repeat of more than 100000 holes was passed over";
  case WARN_CONTOUR:
    return at +
           "a route section that turns or has arcs is a milled contour; it "
           "is not drilled";
  }
  return at;
}

}  // namespace

// The warnings come out in their stored order, then the totals. Each total is tested against zero,
// so a file without notes prints nothing.
void PrintExcellonNotes(Diagnostics* d, const ExcellonNotes& notes) {
  for (const ExcellonWarning& warning : notes.warnings) {
    d->Warn(ExcellonWarningText(warning));
  }
  // Unknown codes beyond those listed one by one are given as a single count, which keeps a file
  // full of them from flooding the output.
  if (notes.more_unknown_codes > 0) {
    d->Warn(LineText(notes.more_unknown_line) + ": " +
            std::to_string(notes.more_unknown_codes) +
            " more codes not understood were passed over");
  }
  if (notes.contours > 0) {
    d->Warn("milled contours not drilled: " + std::to_string(notes.contours) +
            " (" + std::to_string(notes.route_moves_skipped) + " route moves)");
  }
  if (notes.coordinate_lines_after_end > 0) {
    d->Warn(LineText(notes.end_line) + ": " + notes.end_code +
            " ends the program; " +
            std::to_string(notes.coordinate_lines_after_end) +
            " lines with coordinates after it were not drilled");
  }
}

void WarnNoGrblSettings(Diagnostics* d, const std::string& name) {
  d->Warn(name +
          " has no $110..$112, $120..$122 or $11 line; the job time uses "
          "GRBL's defaults");
}
