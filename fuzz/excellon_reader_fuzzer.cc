// Any bytes as a drill file read with --units, in either output unit, with
// tools on or off. Reading never crashes, the table keeps its shape, every
// hole is finite, each warning is said once at a line of the file, and
// reading the same bytes again gives the same table and notes.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "drill/drill_survey.h"
#include "drill/excellon_reader.h"

namespace {

// Compares exactly, without a tolerance, since both tables come from the same bytes. Equal slot
// counts come first, so that each index is valid in both.
bool SameTable(const CToolTable& a, const CToolTable& b) {
  if (a.slot_count() != b.slot_count()) {
    return false;
  }
  for (int i = 0; i < a.slot_count(); ++i) {
    if (a.tool(i) != b.tool(i) || a.holes(i) != b.holes(i) ||
        a.diameter(i) != b.diameter(i)) {
      return false;
    }
  }
  return true;
}

// Warnings must match in order as well as content; the size test keeps the index within both
// lists.
bool SameNotes(const ExcellonNotes& a, const ExcellonNotes& b) {
  if (a.warnings.size() != b.warnings.size() ||
      a.route_moves_skipped != b.route_moves_skipped ||
      a.end_line != b.end_line ||
      a.coordinate_lines_after_end != b.coordinate_lines_after_end) {
    return false;
  }
  for (size_t i = 0; i < a.warnings.size(); ++i) {
    if (a.warnings[i].kind != b.warnings[i].kind ||
        a.warnings[i].line != b.warnings[i].line ||
        a.warnings[i].code != b.warnings[i].code) {
      return false;
    }
  }
  return true;
}

// An upper bound for line numbers: empty text has one line, and CR LF counts twice, so "a\r\nb"
// gives 3.
size_t CountLines(std::string_view text) {
  size_t lines = 1;
  for (char c : text) {
    lines += c == '\n' || c == '\r';
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  ExcellonSettings settings;
  // The first byte holds the settings, tools in bit 0 and output unit in bit 1; the rest is the
  // file's text.
  settings.use_tools = (data[0] & 1) != 0;
  settings.output_unit = (data[0] & 2) != 0 ? UNIT_INCH : UNIT_MM;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  const DrillFileFacts facts = SurveyDrillFile(text);
  // This must hold even for text without a single number.
  if (facts.min_plain_digits > facts.max_plain_digits) {
    __builtin_trap();
  }
  CToolTable first;
  ExcellonNotes notes;
  const ReadResult result =
      ReadExcellonFile(text, facts, settings, &first, &notes);
  // The text is already in memory, so an I/O error is impossible here. Slot 0 holds tool 1
  // whatever the input, and without tools it is the only slot.
  if (result.status == READ_IO_ERROR || first.slot_count() < 1 ||
      first.slot_count() > kMaxSlots || first.tool(0) != 1 ||
      (!settings.use_tools && first.slot_count() != 1)) {
    __builtin_trap();
  }
  // Checked whatever the status, so holes stored before a failed read must be finite too.
  for (int i = 0; i < first.slot_count(); ++i) {
    for (const CDrillPoint& p : first.holes(i)) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        __builtin_trap();
      }
    }
  }
  const size_t lines = CountLines(text);
  for (size_t i = 0; i < notes.warnings.size(); ++i) {
    const ExcellonWarning& warning = notes.warnings[i];
    if (warning.line < 1 || warning.line > lines) {
      __builtin_trap();
    }
    // Looks back at the earlier warnings: the same kind may recur with another code, but a
    // repeated pair of kind and code traps, even at a different line.
    for (size_t k = 0; k < i; ++k) {
      if (notes.warnings[k].kind == warning.kind &&
          notes.warnings[k].code == warning.code) {
        __builtin_trap();
      }
    }
  }
  CToolTable second;
  ExcellonNotes again_notes;
  // The survey is run afresh instead of reusing `facts`, so a survey that varied between calls
  // could show up as a difference here.
  const ReadResult again = ReadExcellonFile(text, SurveyDrillFile(text),
                                            settings, &second, &again_notes);
  if (again.status != result.status || again.line != result.line ||
      !SameTable(first, second) || !SameNotes(notes, again_notes)) {
    __builtin_trap();
  }
  return 0;
}
