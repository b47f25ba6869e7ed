#include "drill/excellon_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/byte_stream.h"
#include "base/decimal.h"
#include "board/file_scale.h"
#include "board/limits.h"
#include "drill/excellon_code.h"
#include "drill/excellon_line.h"
#include "drill/line_reader.h"

namespace {

// The X and Y words of one part of a line, as written.
struct AxisWords {
  std::optional<std::string_view> x;
  std::optional<std::string_view> y;
  bool empty() const { return !x && !y; }
};

// Header words that change nothing about where holes are.
bool IsPassedKeyword(std::string_view name) {
  static constexpr std::string_view kPassed[] = {
      "FMAT", "VER", "DETECT", "ATC", "BLKD",  "SBK", "SG",  "TCST",
      "RSB",  "AFS", "CP",     "R",   "OSTOP", "PCR", "NCSL"};
  for (std::string_view passed : kPassed) {
    if (name == passed) {
      return true;
    }
  }
  return false;
}

// A word as the file writes it, for warnings: bytes a console cannot show
// become '?', and a long word is cut.
std::string WordText(const ExcellonWord& word) {
  constexpr size_t kMaxShown = 24;
  std::string text;
  if (word.letter != 0) {
    text += word.letter;
  }
  text += word.value.substr(0, kMaxShown);
  for (char& c : text) {
    if (c < ' ' || c > '~') {
      c = '?';
    }
  }
  if (word.value.size() > kMaxShown) {
    text += "...";
  }
  return text;
}

class CExcellonReader {
 public:
  CExcellonReader(const DrillFileFacts& facts, const ExcellonSettings& settings,
                  CToolTable* table, ExcellonNotes* notes)
      : facts_(facts), settings_(settings), table_(table), notes_(notes) {
    const ZeroMode zeros = EffectiveZeros(facts);
    inch_format_ = {zeros, EffectiveFormat(facts, UNIT_INCH)};
    mm_format_ = {zeros, EffectiveFormat(facts, UNIT_MM)};
  }

  ReadResult ReadLine(const ExcellonLine& line, unsigned number);
  // At the end of the file: a route section still open is finished.
  void Finish() { FinishSection(); }

 private:
  void ReadKeyword(const ExcellonLine& line);
  // What the words of one line of the body say, read word by word before
  // the line acts.
  struct LineCodes {
    AxisWords first;
    AxisWords second;  // after G85
    const ExcellonWord* repeat = nullptr;
    bool slot = false;
    bool route_line = false;
    bool arc_line = false;
    bool tool_down = false;  // M15
    bool tool_up = false;    // M16, M17
    bool offset_line = false;
    bool end_line = false;
  };
  ReadResult ReadCodes(const ExcellonLine& line);
  // Notes one word in *codes, and changes the modes it sets (units,
  // absolute or incremental, route or drill).
  void NoteCode(const ExcellonWord& word, bool first_word, LineCodes* codes);
  // The move, hole, slot or repeat a line with coordinates makes;
  // `selected` is what choosing the line's tool gave.
  ReadResult MoveByCodes(const LineCodes& codes, const ReadResult& selected);
  ReadResult SelectTool(const ExcellonLine& line);
  void SetOffset(const AxisWords& words);
  ReadResult Repeat(const ExcellonWord& count, const AxisWords& step);
  ReadResult DrillSlot(CDrillPoint start, CDrillPoint end);
  void FinishSection();
  ReadResult Drill(CDrillPoint point);

  // The file's current unit; the first coordinate without one warns and
  // settles on the assumed unit.
  LengthUnit FileUnit();
  FileScale Scale();
  double ToOutput(double file_value) { return Scale().ToTable(file_value); }
  // A position reached by adding numbers of the file (an incremental
  // move, a repeat's step, an offset): the double its exact value reads
  // as, however many steps led there.
  double Sum(double a, double b) { return Scale().OnGrid(a + b); }
  std::optional<double> ReadAxis(std::optional<std::string_view> value);
  CDrillPoint Move(CDrillPoint from, const AxisWords& words);
  void Warn(ExcellonWarningKind kind, std::string code = std::string());

  const DrillFileFacts& facts_;
  const ExcellonSettings& settings_;
  CToolTable* table_;
  ExcellonNotes* notes_;

  std::optional<LengthUnit> unit_;
  CoordinateFormat inch_format_;
  CoordinateFormat mm_format_;
  bool incremental_ = false;
  bool route_mode_ = false;
  // A route section, from M15 (tool down) to M16 (up): its points, whether
  // it has arcs, and its first line.
  bool section_open_ = false;
  std::vector<CDrillPoint> section_;
  bool section_arc_ = false;
  unsigned section_line_ = 0;
  size_t section_moves_ = 0;
  bool ended_ = false;
  CDrillPoint position_;
  CDrillPoint offset_;
  int current_slot_ = 0;
  double current_diameter_ = 0.0;  // output units; 0 when not known
  std::map<int32_t, double> diameters_;
  std::set<std::string> unknown_codes_;
  unsigned line_ = 0;
};

void CExcellonReader::Warn(ExcellonWarningKind kind, std::string code) {
  if (kind == WARN_UNKNOWN_CODE) {
    if (!unknown_codes_.insert(code).second) {
      return;
    }
    if (unknown_codes_.size() > kMaxListedCodes) {
      if (notes_->more_unknown_codes++ == 0) {
        notes_->more_unknown_line = line_;
      }
      return;
    }
  } else {
    for (const ExcellonWarning& warning : notes_->warnings) {
      if (warning.kind == kind) {
        return;
      }
    }
  }
  notes_->warnings.push_back({kind, line_, std::move(code)});
}

LengthUnit CExcellonReader::FileUnit() {
  if (!unit_) {
    // A tool-size comment that names the unit is the file's word for it.
    unit_ = AssumedUnit(facts_);
    if (!facts_.hole_size_unit) {
      Warn(WARN_NO_UNITS, *unit_ == UNIT_INCH ? "inch" : "mm");
    }
  }
  return *unit_;
}

FileScale CExcellonReader::Scale() {
  return ScaleBetween(unit_.value_or(AssumedUnit(facts_)),
                      settings_.output_unit);
}

std::optional<double> CExcellonReader::ReadAxis(
    std::optional<std::string_view> value) {
  if (!value) {
    return std::nullopt;
  }
  const LengthUnit unit = FileUnit();
  double file_value = 0.0;
  if (!ReadCoordinate(*value, unit == UNIT_INCH ? inch_format_ : mm_format_,
                      &file_value)) {
    Warn(WARN_BAD_NUMBER);
    return std::nullopt;
  }
  return ToOutput(file_value);
}

// A missing axis keeps its place; an incremental one moves by the value.
CDrillPoint CExcellonReader::Move(CDrillPoint from, const AxisWords& words) {
  const std::optional<double> x = ReadAxis(words.x);
  const std::optional<double> y = ReadAxis(words.y);
  CDrillPoint to = from;
  if (x) {
    to.x = Sum(incremental_ ? from.x : offset_.x, *x);
  }
  if (y) {
    to.y = Sum(incremental_ ? from.y : offset_.y, *y);
  }
  return to;
}

ReadResult CExcellonReader::Drill(CDrillPoint point) {
  // An infinite or NaN coordinate would reach the machine as "inf", a
  // huge one as hundreds of digits.
  if (!WithinLimits(point.x) || !WithinLimits(point.y)) {
    return {READ_COORD_RANGE, line_};
  }
  table_->AppendHole(current_slot_, point);
  return {};
}

void CExcellonReader::ReadKeyword(const ExcellonLine& line) {
  const std::string_view name = line.KeywordName();
  if (name == "ICI") {
    incremental_ = line.text == "ICI,ON";
  } else if (!IsPassedKeyword(name)) {
    Warn(WARN_UNKNOWN_CODE, std::string(name));
  }
}

// T<n>, with C<diameter> and other tool parameters when it defines the
// tool. T0 unloads the tool unless the file defines a tool 0.
ReadResult CExcellonReader::SelectTool(const ExcellonLine& line) {
  const ToolWord word = ReadToolWord(line);
  const int32_t tool = word.tool;
  // Numbers out of range would all become tool -1, one size for all.
  if (!word.in_range) {
    return {READ_TOOL_RANGE, line_};
  }
  if (diameters_.size() >= kMaxToolDefinitions &&
      diameters_.find(tool) == diameters_.end()) {
    return {READ_TOO_MANY_TOOLS, line_};
  }
  if (word.diameter > 0) {
    diameters_[tool] = ToOutput(word.diameter);
  }
  const auto known = diameters_.find(tool);
  if (tool == 0 && known == diameters_.end()) {
    current_diameter_ = 0.0;
    return {};
  }
  current_diameter_ = known == diameters_.end() ? 0.0 : known->second;
  if (!settings_.use_tools) {
    return {};
  }
  int slot = table_->FindSlot(tool);
  if (slot < 0) {
    slot = table_->AddSlot(tool);
  }
  if (slot < 0) {
    return {READ_TOO_MANY_TOOLS, line_};
  }
  current_slot_ = slot;
  if (current_diameter_ > 0) {
    table_->set_diameter(slot, current_diameter_);
  }
  return {};
}

void CExcellonReader::SetOffset(const AxisWords& words) {
  if (const std::optional<double> x = ReadAxis(words.x)) {
    offset_.x = *x;
  }
  if (const std::optional<double> y = ReadAxis(words.y)) {
    offset_.y = *y;
  }
}

ReadResult CExcellonReader::Repeat(const ExcellonWord& count,
                                   const AxisWords& step) {
  std::string_view digits;
  if (!IsPlainDigits(count.value, &digits) || count.value[0] == '-') {
    Warn(WARN_BAD_NUMBER);
    return {};
  }
  double repeats = 0.0;
  (void)ReadDecimal(digits, &repeats);
  if (repeats > static_cast<double>(kMaxRepeatHoles)) {
    Warn(WARN_REPEAT_TOO_LARGE);
    return {};
  }
  // The step is always relative to the hole before.
  const std::optional<double> dx = ReadAxis(step.x);
  const std::optional<double> dy = ReadAxis(step.y);
  for (long i = 0; i < static_cast<long>(repeats); ++i) {
    position_.x = Sum(position_.x, dx.value_or(0.0));
    position_.y = Sum(position_.y, dy.value_or(0.0));
    const ReadResult drilled = Drill(position_);
    if (!drilled.ok()) {
      return drilled;
    }
  }
  return {};
}

// A slot is kept as one cut from end to end; what it becomes (a row of
// holes, a milled cut) is decided later, for the bit that drills it.
ReadResult CExcellonReader::DrillSlot(CDrillPoint start, CDrillPoint end) {
  if (!WithinLimits(start.x) || !WithinLimits(start.y) ||
      !WithinLimits(end.x) || !WithinLimits(end.y)) {
    return {READ_COORD_RANGE, line_};
  }
  if (!(current_diameter_ > 0)) {
    Warn(WARN_SLOT_ENDS_ONLY);
  }
  table_->AppendCut(current_slot_, {start, end, current_diameter_});
  return {};
}

// A section whose points all lie on one line (within 0.01 mm) is a slot
// between its two extreme points, wherever the section starts; one that
// turns or has arcs is a milled contour, never drilled.
void CExcellonReader::FinishSection() {
  if (!section_open_) {
    return;
  }
  section_open_ = false;
  if (section_.size() < 2) {
    return;
  }
  const auto farthest_from = [&](CDrillPoint from) {
    CDrillPoint best = from;
    double best_distance = -1;
    for (const CDrillPoint& p : section_) {
      const double d = std::hypot(p.x - from.x, p.y - from.y);
      if (d > best_distance) {
        best_distance = d;
        best = p;
      }
    }
    return best;
  };
  const CDrillPoint a = farthest_from(section_.front());
  const CDrillPoint b = farthest_from(a);
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const double tolerance = FromMillimetres(0.01, settings_.output_unit);
  bool straight = !section_arc_;
  for (const CDrillPoint& p : section_) {
    const double off_line =
        length > 0
            ? std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) /
                  length
            : std::hypot(p.x - a.x, p.y - a.y);
    straight = straight && off_line <= tolerance;
  }
  if (!straight) {
    ++notes_->contours;
    notes_->route_moves_skipped += section_moves_;
    const unsigned line = line_;
    line_ = section_line_;
    Warn(WARN_CONTOUR);
    line_ = line;
    return;
  }
  const unsigned line = line_;
  line_ = section_line_;
  const ReadResult result = DrillSlot(a, b);
  line_ = line;
  (void)result;  // points were checked as they were read
}

void CExcellonReader::NoteCode(const ExcellonWord& word, bool first_word,
                               LineCodes* codes) {
  AxisWords& axes = codes->slot ? codes->second : codes->first;
  switch (ClassifyWord(word)) {
  case CODE_X:
    axes.x = word.value;
    break;
  case CODE_Y:
    axes.y = word.value;
    break;
  case CODE_TOOL:
  case CODE_REPEAT:
    if (first_word) {
      codes->repeat = word.letter == 'R' ? &word : nullptr;
    } else {
      Warn(WARN_UNKNOWN_CODE, WordText(word));
    }
    break;
  case CODE_ROUTE_ARC:
    section_arc_ = section_arc_ || section_open_;
    route_mode_ = true;
    codes->route_line = true;
    codes->arc_line = true;
    break;
  case CODE_ROUTE_MOVE:
    route_mode_ = true;
    codes->route_line = true;
    break;
  case CODE_ROUTE_DOWN:
    route_mode_ = true;
    codes->route_line = true;
    codes->tool_down = true;
    break;
  case CODE_ROUTE_UP:
    codes->tool_up = true;
    break;
  case CODE_DRILL_MODE:
    route_mode_ = false;
    FinishSection();
    break;
  case CODE_G85_SLOT:
    codes->slot = true;
    break;
  case CODE_G90_ABSOLUTE:
    incremental_ = false;
    break;
  case CODE_G91_INCREMENTAL:
    incremental_ = true;
    break;
  case CODE_G93_OFFSET:
    codes->offset_line = true;
    break;
  case CODE_END:
    codes->end_line = true;
    notes_->end_line = line_;
    notes_->end_code = WordText(word);
    break;
  case CODE_UNITS_MM:
    unit_ = UNIT_MM;
    break;
  case CODE_UNITS_INCH:
    unit_ = UNIT_INCH;
    break;
  case CODE_PASSED:
    break;
  case CODE_UNKNOWN:
    Warn(WARN_UNKNOWN_CODE, WordText(word));
    break;
  }
}

ReadResult CExcellonReader::ReadCodes(const ExcellonLine& line) {
  LineCodes codes;
  for (size_t i = 0; i < line.words.size(); ++i) {
    NoteCode(line.words[i], i == 0, &codes);
  }
  ReadResult result;
  if (line.words.front().letter == 'T') {
    result = SelectTool(line);
  }
  if (codes.end_line) {
    ended_ = true;
    FinishSection();
  }
  if (codes.tool_down && !section_open_) {
    section_open_ = true;
    section_ = {position_};
    section_arc_ = false;
    section_line_ = line_;
    section_moves_ = 0;
  }
  const bool no_axes = codes.first.empty() && codes.second.empty();
  if (codes.tool_up && no_axes) {
    FinishSection();
  }
  if (!result.ok() || no_axes) {
    return result;
  }
  return MoveByCodes(codes, result);
}

ReadResult CExcellonReader::MoveByCodes(const LineCodes& codes,
                                        const ReadResult& selected) {
  if (codes.offset_line) {
    SetOffset(codes.first);
    return selected;
  }
  if (codes.repeat != nullptr) {
    return Repeat(*codes.repeat, codes.first);
  }
  if (route_mode_ || codes.route_line) {
    position_ = Move(Move(position_, codes.first), codes.second);
    if (section_open_) {
      // An arc's end point says nothing of the arc between: the section is
      // a contour whatever its points.
      section_arc_ = section_arc_ || codes.arc_line;
      section_.push_back(position_);
      ++section_moves_;
    }
    if (codes.tool_up) {
      FinishSection();
    }
    return selected;
  }
  if (codes.slot) {
    const CDrillPoint start = Move(position_, codes.first);
    position_ = Move(start, codes.second);
    return DrillSlot(start, position_);
  }
  position_ = Move(position_, codes.first);
  return Drill(position_);
}

ReadResult CExcellonReader::ReadLine(const ExcellonLine& line,
                                     unsigned number) {
  line_ = number;
  if (ended_) {
    if (line.kind == LINE_CODES && line.HasCoordinates()) {
      ++notes_->coordinate_lines_after_end;
    }
    return {};
  }
  if (line.kind == LINE_BLANK || line.kind == LINE_MARKER) {
    return {};
  }
  if (const std::optional<UnitsDeclaration> units = ReadUnitsLine(line.text)) {
    unit_ = units->unit;
    return {};
  }
  if (line.kind == LINE_KEYWORD) {
    ReadKeyword(line);
    return {};
  }
  return ReadCodes(line);
}

}  // namespace

ReadResult ReadExcellonFile(std::string_view text, const DrillFileFacts& facts,
                            const ExcellonSettings& settings, CToolTable* table,
                            ExcellonNotes* notes) {
  CExcellonReader reader(facts, settings, table, notes);
  CStringSource source(text);
  CLineReader lines(&source);
  CExcellonLineParser parser;
  std::string_view raw;
  unsigned number = 0;
  while (lines.NextLine(&raw)) {
    ++number;
    const ReadResult result = reader.ReadLine(parser.Parse(raw), number);
    if (!result.ok()) {
      return result;
    }
  }
  reader.Finish();
  return {};
}
