#include "gcode/job_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "base/decimal.h"
#include "base/text.h"
#include "board/length_unit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// LinuxCNC's G83 goes back down to this far above the last peck's depth
// (0.010 inch), as the programs for GRBL write it out.
constexpr double kPeckClearanceMm = 0.254;

// The largest value along `unit` that keeps every axis within `limit`
// (GRBL's limit_value_by_axis_maximum).
double LimitAlong(const std::array<double, 3>& limit,
                  const std::array<double, 3>& unit) {
  // With limits of 500 and a direction of (0.6, 0.8, 0) the axes allow 833.3 and 625, so the
  // result is 625. Axes that do not move are skipped to avoid a division by zero.
  double value = std::numeric_limits<double>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    if (unit[axis] != 0) {
      value = std::min(value, std::fabs(limit[axis] / unit[axis]));
    }
  }
  return value;
}

// The time a move of `length` takes from speed v0 to v1 (both at most
// `nominal`, and reachable from each other) under acceleration `accel`:
// a trapezoid, or a triangle when the move is too short to cruise.
double MoveSeconds(double length, double v0, double v1, double nominal,
                   double accel) {
  if (length <= 0) {
    return 0.0;
  }
  // Distances needed to reach `nominal` from v0 and to brake from it to v1. From rest to rest at
  // 10 mm/s and 10 mm/s^2 each is 5 mm, so a 10 mm move takes 2 s with no cruise.
  const double up = (nominal * nominal - v0 * v0) / (2 * accel);
  const double down = (nominal * nominal - v1 * v1) / (2 * accel);
  if (up + down <= length) {
    return (nominal - v0) / accel + (nominal - v1) / accel +
           (length - up - down) / nominal;
  }
  // The top speed when speeding up and braking together use the whole length: 5 mm in the same
  // example peaks at 7.07 mm/s and takes 1.41 s. The clamps keep rounding from giving a negative
  // time.
  const double peak =
      std::sqrt(std::max(0.0, (2 * accel * length + v0 * v0 + v1 * v1) / 2));
  return std::max(0.0, (peak - v0) / accel) +
         std::max(0.0, (peak - v1) / accel);
}

// The words of `line` into `words`, comments (from `open` to `close`)
// left out. The timer reads every line of a program of a million holes:
// the vector is the caller's, kept from line to line.
void ReadWords(std::string_view line, std::string_view open,
               std::string_view close, std::vector<ProgramWord>* words) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (!open.empty() && c == open[0] &&
        line.compare(i, open.size(), open) == 0) {
      const size_t end = line.find(close, i + open.size());
      i = end == std::string_view::npos ? line.size() : end + close.size();
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
      double value = 0.0;
      const size_t used = ReadDecimal(line.substr(i + 1), &value);
      words->push_back(
          {static_cast<char>(std::toupper(static_cast<unsigned char>(c))),
           value});
      i += 1 + used;
      continue;
    }
    ++i;
  }
}

bool Has(const std::vector<ProgramWord>& words, char letter, double* value) {
  for (const ProgramWord& word : words) {
    if (word.letter == letter) {
      *value = word.value;
      return true;
    }
  }
  return false;
}

bool HasCode(const std::vector<ProgramWord>& words, char letter, double code) {
  for (const ProgramWord& word : words) {
    if (word.letter == letter && std::fabs(word.value - code) < 1e-9) {
      return true;
    }
  }
  return false;
}

}  // namespace

CJobTimer::RowWord CJobTimer::FirstWord(const char* text) {
  std::vector<ProgramWord> words;
  ReadWords(text, "(", ")", &words);
  if (words.empty()) {
    return {};
  }
  return {words[0].letter, words[0].value};
}

CJobTimer::Vocabulary CJobTimer::VocabularyOf(const Dialect& dialect) {
  Vocabulary words;
  words.inch = FirstWord(dialect.inch_word);
  words.mm = FirstWord(dialect.mm_word);
  words.tool_change = FirstWord(dialect.tool_change);
  words.sender_tool_change = FirstWord(dialect.sender_tool_change);
  words.pause = FirstWord(dialect.pause);
  words.spindle_on = FirstWord(dialect.spindle_on);
  words.spindle_off = FirstWord(dialect.spindle_off);
  words.program_end = FirstWord(dialect.program_end);
  words.dwell = FirstWord(dialect.dwell);
  words.cycle_plain = FirstWord(dialect.cycle_plain);
  words.cycle_dwell = FirstWord(dialect.cycle_dwell);
  words.cycle_peck = FirstWord(dialect.cycle_peck);
  words.cycle_cancel = FirstWord(dialect.cycle_cancel);
  words.cycle_return_start = FirstWord(dialect.cycle_return_start);
  words.cycle_return_r = FirstWord(dialect.cycle_return_r);
  words.probe_move = FirstWord(dialect.probe_move);
  words.set_work_z = FirstWord(dialect.set_work_z);
  words.length_offset = FirstWord(dialect.length_offset);
  words.tool_letter = dialect.tool_word[0];
  // The dwell's time is the letter that ends its word ("G4 P").
  const std::string_view dwell = dialect.dwell;
  words.dwell_time_letter = dwell.empty() ? 'P' : dwell.back();
  words.dwell_units_per_second = dialect.dwell_units_per_second;
  words.comment_open = dialect.comment_open;
  words.comment_close = dialect.comment_close;
  words.block_end = dialect.block_end;
  return words;
}

CJobTimer::CJobTimer(const MotionLimits& limits, const Dialect& dialect)
    : limits_(limits),
      model_(dialect.timed_exact_stop ? TIME_STOP_AT_CORNERS
                                      : TIME_GRBL_PLANNER),
      words_(VocabularyOf(dialect)),
      corner_share_(dialect.corner_accel_share),
      stop_share_(dialect.stop_accel_share),
      change_seconds_(dialect.change_seconds),
      spindle_wait_(
          limits.spindle_wait.value_or(dialect.spindle_wait_seconds)) {
  job_.blocks.push_back({});
}

bool CJobTimer::Write(std::string_view data) {
  while (!data.empty()) {
    const size_t end = data.find('\n');
    if (end == std::string_view::npos) {
      // The data may end inside a line: "G0 X1" followed by "0\n" has to be read as X10.
      partial_.append(data);
      break;
    }
    partial_.append(data.substr(0, end));
    ReadLine(partial_);
    partial_.clear();
    data.remove_prefix(end + 1);
  }
  return true;
}

JobTime CJobTimer::Finish() {
  if (!partial_.empty()) {
    ReadLine(partial_);
    partial_.clear();
  }
  StopQueue();
  return job_;
}

bool CJobTimer::Is(const std::vector<ProgramWord>& words, const RowWord& row) {
  return row.letter != 0 && HasCode(words, row.letter, row.value);
}

void CJobTimer::ReadLine(std::string_view line) {
  if (!words_.block_end.empty() && line == words_.block_end) {
    return;
  }
  ReadWords(line, words_.comment_open, words_.comment_close, &line_words_);
  const std::vector<ProgramWord>& words = line_words_;
  if (words.empty()) {
    return;
  }
  ReadModes(words);
  ReadStopsAndChanges(words, line);
  double value = 0.0;
  if (Is(words, words_.dwell)) {
    Dwell(Has(words, words_.dwell_time_letter, &value)
              ? value / words_.dwell_units_per_second
              : 0.0);
    return;
  }
  if (Is(words, words_.set_work_z) || Is(words, words_.length_offset) ||
      HasCode(words, 'G', 49)) {
    return;  // offsets: no motion
  }
  ReadMotionMode(words);
  ReadMove(words);
}

// Units, distance mode, the cycles' return, and the feed.
void CJobTimer::ReadModes(const std::vector<ProgramWord>& words) {
  if (Is(words, words_.inch)) {
    scale_ = kMillimetresPerInch;
  }
  if (Is(words, words_.mm)) {
    scale_ = 1.0;
  }
  if (HasCode(words, 'G', 90)) {
    incremental_ = false;
  }
  if (HasCode(words, 'G', 91)) {
    incremental_ = true;
  }
  if (Is(words, words_.cycle_return_start)) {
    retract_to_old_z_ = true;
  }
  if (Is(words, words_.cycle_return_r)) {
    retract_to_old_z_ = false;
  }
  double value = 0.0;
  if (Has(words, 'F', &value)) {
    feed_ = value * scale_;
  }
}

// Spindle words, pauses and tool changes empty the planner's buffer; a
// pause or a change starts a tool's block.
void CJobTimer::ReadStopsAndChanges(const std::vector<ProgramWord>& words,
                                    std::string_view line) {
  const bool tool_change =
      Is(words, words_.tool_change) || Is(words, words_.sender_tool_change);
  const bool pause = Is(words, words_.pause);
  if (tool_change || pause || Is(words, words_.spindle_on) ||
      Is(words, words_.spindle_off) || Is(words, words_.program_end)) {
    StopQueue();
  }
  if (Is(words, words_.spindle_on) && spindle_wait_ > 0) {
    since_spindle_on_ = 0.0;
  }
  double value = 0.0;
  if (tool_change || pause) {
    double tool = 0.0;
    const bool named = Has(words, words_.tool_letter, &tool);
    // A pause names its bit in a comment: "M0 (T3 0.800 mm)".
    const size_t open = line.find(words_.comment_open + words_.tool_letter);
    if (!named && !words_.comment_open.empty() &&
        open != std::string_view::npos) {
      (void)ReadDecimal(line.substr(open + words_.comment_open.size() + 1),
                        &tool);
    }
    StartBlock(static_cast<long>(tool));
    if (tool_change) {
      AddSeconds(change_seconds_);
    }
  } else if (Has(words, words_.tool_letter, &value) && words.size() == 1) {
    // "T<n>" alone, then "M6" on the next line (CHANGE_M6).
    pending_tool_ = static_cast<long>(value);
  }
}

// The motion mode this line sets, if any: G0 to G3, and the row's cycles
// and probe.
void CJobTimer::ReadMotionMode(const std::vector<ProgramWord>& words) {
  for (const ProgramWord& word : words) {
    if (word.letter != 'G') {
      continue;
    }
    for (int mode : {0, 1, 2, 3}) {
      if (std::fabs(word.value - mode) < 1e-9) {
        motion_ = mode;
      }
    }
  }
  const std::pair<const RowWord*, int> kModes[] = {
      {&words_.cycle_plain, 81}, {&words_.cycle_dwell, 82},
      {&words_.cycle_peck, 83},  {&words_.cycle_cancel, 80},
      {&words_.probe_move, 1},  // timed as the whole move at its feed
  };
  for (const auto& [row, mode] : kModes) {
    if (Is(words, *row)) {
      motion_ = mode;
    }
  }
  if (motion_ == 80) {
    in_cycle_ = false;
  }
}

// The move the line's axis words make in the motion mode.
void CJobTimer::ReadMove(const std::vector<ProgramWord>& words) {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  const bool have_x = Has(words, 'X', &x);
  const bool have_y = Has(words, 'Y', &y);
  const bool have_z = Has(words, 'Z', &z);
  if (!have_x && !have_y && !have_z) {
    return;
  }
  if (motion_ >= 81 && motion_ <= 83) {
    double value = 0.0;
    if (have_z) {
      cycle_z_ = z * scale_;
    }
    if (Has(words, 'R', &value)) {
      cycle_r_ = value * scale_;
    }
    if (Has(words, 'Q', &value)) {
      cycle_q_ = value * scale_;
    }
    if (Has(words, 'P', &value)) {
      cycle_p_ = value;
    }
    CannedCycle(x * scale_, y * scale_, have_x, have_y);
    return;
  }
  std::array<double, 3> to = position_;
  const double given[3] = {x, y, z};
  const bool present[3] = {have_x, have_y, have_z};
  for (int axis = 0; axis < 3; ++axis) {
    if (present[axis]) {
      to[axis] = incremental_ ? position_[axis] + given[axis] * scale_
                              : given[axis] * scale_;
    }
  }
  if (motion_ == 2 || motion_ == 3) {
    double i = 0.0;
    double j = 0.0;
    (void)Has(words, 'I', &i);
    (void)Has(words, 'J', &j);
    ArcMove(to, i * scale_, j * scale_);
    return;
  }
  StraightMove(to, motion_ == 0, /*line=*/true);
}

// An arc is timed alone, from rest to rest, at its feed; (i, j) is its
// centre from where it starts, in millimetres.
void CJobTimer::ArcMove(const std::array<double, 3>& to, double i, double j) {
  WaitForSpindle();
  const double radius = std::hypot(i, j);
  const double cx = position_[0] + i;
  const double cy = position_[1] + j;
  double sweep = std::atan2(to[1] - cy, to[0] - cx) -
                 std::atan2(position_[1] - cy, position_[0] - cx);
  if (motion_ == 2) {
    sweep = -sweep;
  }
  if (sweep <= 1e-12) {
    sweep += 2 * kPi;  // the same point: a whole turn
  }
  Stop();
  const double length = std::hypot(sweep * radius, to[2] - position_[2]);
  const double accel =
      std::min(limits_.max_accel[0], limits_.max_accel[1]) * corner_share_;
  const double nominal =
      std::min(feed_, std::min(limits_.max_rate[0], limits_.max_rate[1])) /
      60.0;
  if (nominal > 0) {
    const double seconds = MoveSeconds(length, 0, 0, nominal, accel);
    AddSeconds(seconds);
  } else {
    job_.feed_unknown = true;
  }
  position_ = to;
}

void CJobTimer::StraightMove(const std::array<double, 3>& to, bool rapid,
                             bool line) {
  Move move;
  move.rapid = rapid;
  move.line = line;
  double squared = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    move.delta[axis] = to[axis] - position_[axis];
    squared += move.delta[axis] * move.delta[axis];
  }
  position_ = to;
  move.length = std::sqrt(squared);
  if (move.length <= 0) {
    return;
  }
  std::array<double, 3>& unit = move.unit;
  for (int axis = 0; axis < 3; ++axis) {
    unit[axis] = move.delta[axis] / move.length;
  }
  const double axis_rate = LimitAlong(limits_.max_rate, unit);  // mm/min
  double rate = rapid ? axis_rate : std::min(feed_, axis_rate);
  if (!(rate > 0)) {
    job_.feed_unknown = true;
    rate = axis_rate;
  }
  move.nominal = rate / 60.0;
  move.accel = LimitAlong(limits_.max_accel, unit);
  move.max_entry = 0.0;
  if (model_ == TIME_STOP_AT_CORNERS) {
    JoinAtCorner(&move);
    if (!rapid) {
      WaitForSpindle();
    }
    pending_.push_back(move);
    return;
  }
  if (!rapid) {
    WaitForSpindle();
  }
  if (!pending_.empty()) {
    const Move& before = pending_.back();
    double cos_theta = 0.0;
    std::array<double, 3> junction;
    double junction_length = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double u1 = before.delta[axis] / before.length;
      cos_theta -= u1 * unit[axis];
      junction[axis] = unit[axis] - u1;
      junction_length += junction[axis] * junction[axis];
    }
    junction_length = std::sqrt(junction_length);
    double entry_squared = 0.0;
    if (cos_theta > 0.999999) {
      entry_squared = 0.0;  // a reversal stops
    } else if (cos_theta < -0.999999) {
      entry_squared = std::numeric_limits<double>::infinity();  // straight on
    } else {
      for (double& component : junction) {
        component /= junction_length;
      }
      const double accel = LimitAlong(limits_.max_accel, junction);
      const double sin_half = std::sqrt(0.5 * (1.0 - cos_theta));
      entry_squared =
          accel * limits_.junction_deviation * sin_half / (1.0 - sin_half);
    }
    const double slower = std::min(before.nominal, move.nominal);
    move.max_entry = std::sqrt(std::min(entry_squared, slower * slower));
  }
  // A move entered from rest (a drill's retract reverses its plunge) plans
  // the same whatever came before it: the moves before it are timed now,
  // so that a million holes need no million moves kept.
  if (move.max_entry == 0.0 && !pending_.empty()) {
    Stop();
  }
  pending_.push_back(move);
}

// LinuxCNC's planner, as it was measured running drilling programs: a
// move followed straight on by one of its kind (rapid after rapid, feed
// after feed) keeps its speed through the joint; every other joint is a
// stop. A move that ends at a corner reaches only a share of the
// acceleration; one that reverses, or is followed straight on by a move
// of the other kind (a peck's rapid down, then its feed), all of it.
void CJobTimer::JoinAtCorner(Move* move) {
  if (pending_.empty()) {
    return;
  }
  Move& before = pending_.back();
  double along = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    along += before.unit[axis] * move->unit[axis];
  }
  constexpr double kStraight = 1.0 - 1e-9;
  if (along > kStraight && before.rapid == move->rapid) {
    move->max_entry = std::min(before.nominal, move->nominal);
    return;
  }
  if (std::fabs(along) <= kStraight) {
    before.accel *= corner_share_;
  }
  Stop();
}

// As LinuxCNC runs G81, G82 and G83: up to the R plane when below it, over
// to the hole, down to R; the drilling; back to R (G99) or to the height
// the cycle began at (G98).
void CJobTimer::CannedCycle(double x, double y, bool have_x, bool have_y) {
  if (!in_cycle_) {
    cycle_old_z_ = position_[2];
    in_cycle_ = true;
  }
  std::array<double, 3> at = position_;
  if (at[2] < cycle_r_) {
    at[2] = cycle_r_;
    StraightMove(at, true, /*line=*/false);
  }
  if (have_x) {
    at[0] = incremental_ ? at[0] + x : x;
  }
  if (have_y) {
    at[1] = incremental_ ? at[1] + y : y;
  }
  StraightMove(at, true, /*line=*/false);
  at[2] = cycle_r_;
  StraightMove(at, true, /*line=*/false);
  if (motion_ == 83 && cycle_q_ > 0) {
    double depth = cycle_r_;
    while (depth > cycle_z_) {
      const double next = std::max(cycle_z_, depth - cycle_q_);
      if (depth < cycle_r_) {
        at[2] = depth + kPeckClearanceMm;
        StraightMove(at, true, /*line=*/false);
      }
      at[2] = next;
      StraightMove(at, false, /*line=*/false);
      depth = next;
      at[2] = cycle_r_;
      StraightMove(at, true, /*line=*/false);
    }
  } else {
    at[2] = cycle_z_;
    StraightMove(at, false, /*line=*/false);
    if (motion_ == 82 && cycle_p_ > 0) {
      Dwell(cycle_p_);
    }
  }
  at[2] = retract_to_old_z_ ? std::max(cycle_old_z_, cycle_r_) : cycle_r_;
  StraightMove(at, true, /*line=*/false);
}

void CJobTimer::AddSeconds(double seconds) {
  job_.seconds += seconds;
  job_.blocks.back().seconds += seconds;
  if (since_spindle_on_ >= 0) {
    since_spindle_on_ += seconds;
  }
}

// The controller's first feed after the spindle starts waits until it is
// at speed; a dwell or the moves since the start count toward the wait.
void CJobTimer::WaitForSpindle() {
  if (since_spindle_on_ < 0) {
    return;
  }
  Stop();
  const double wait = std::max(0.0, spindle_wait_ - since_spindle_on_);
  since_spindle_on_ = -1.0;
  AddSeconds(wait);
}

void CJobTimer::Dwell(double seconds) {
  StopQueue();
  AddSeconds(seconds);
}

void CJobTimer::StartBlock(long tool) {
  if (pending_tool_ != 0 && tool == 0) {
    tool = pending_tool_;
  }
  pending_tool_ = 0;
  ++job_.tool_changes;
  job_.blocks.push_back({tool, 0.0});
}

// The queue stops for a dwell, the spindle, a change or the end: a line
// move at its end reaches only the row's share of the acceleration.
void CJobTimer::StopQueue() {
  if (!pending_.empty() && pending_.back().line) {
    pending_.back().accel *= stop_share_;
  }
  Stop();
}

void CJobTimer::Stop() {
  const double seconds = PlanPending();
  pending_.clear();
  AddSeconds(seconds);
}

// The planner's two passes over the moves since the last stop: backwards
// so that every move can slow down to what the next one may enter with,
// forwards so that every move only reaches what it can speed up to.
double CJobTimer::PlanPending() {
  const size_t count = pending_.size();
  if (count == 0) {
    return 0.0;
  }
  std::vector<double> entry(count + 1, 0.0);  // entry[count]: the stop
  // entry[k] is the speed at which move k begins. From v^2 = v_next^2 + 2*a*length, a last move of
  // 5 mm at 10 mm/s^2 may begin at no more than 10 mm/s; move 0 begins at rest.
  for (size_t k = count; k-- > 0;) {
    const Move& move = pending_[k];
    const double reachable =
        std::sqrt(entry[k + 1] * entry[k + 1] + 2 * move.accel * move.length);
    entry[k] = k == 0 ? 0.0 : std::min(move.max_entry, reachable);
  }
  double seconds = 0.0;
  for (size_t k = 0; k < count; ++k) {
    const Move& move = pending_[k];
    const double reachable =
        std::sqrt(entry[k] * entry[k] + 2 * move.accel * move.length);
    // A speed lowered here is still at least entry[k], so the braking limits found by the first
    // pass hold.
    entry[k + 1] = std::min(entry[k + 1], reachable);
    seconds += MoveSeconds(move.length, entry[k], entry[k + 1], move.nominal,
                           move.accel);
  }
  return seconds;
}

namespace {

bool SettingInRange(int setting, double value) {
  if (setting == 11) {
    return value > 0 && value <= kMaxJunctionDeviation;
  }
  if (setting >= 110 && setting <= 112) {
    return value >= kMinGrblRate && value <= kMaxGrblRate;
  }
  return value >= kMinGrblAccel && value <= kMaxGrblAccel;
}

// The setting "$<n>=" names, or -1 for a line that is no setting.
int SettingNumber(std::string_view name) {
  name = TrimSpace(name);
  double number = 0.0;
  if (name.empty() || ReadDecimal(name, &number) != name.size()) {
    return -1;
  }
  // Compared before the cast: "$1e30=5" names no setting.
  return number >= 0 && number <= 1000 ? static_cast<int>(number) : -1;
}

bool IsTimedSetting(int setting) {
  return setting == 11 || (setting >= 110 && setting <= 112) ||
         (setting >= 120 && setting <= 122);
}

}  // namespace

int ReadGrblSettings(std::string_view dump, MotionLimits* limits,
                     GrblSettingProblem* problem) {
  GrblSettingProblem unused;
  GrblSettingProblem& found = problem != nullptr ? *problem : unused;
  int taken = 0;
  for (const auto& [number, line] : SettingLines(dump)) {
    const size_t equals = line.find('=');
    if (line[0] != '$' || equals == std::string_view::npos) {
      continue;
    }
    const int setting = SettingNumber(line.substr(1, equals - 1));
    if (!IsTimedSetting(setting)) {
      continue;
    }
    // A value may be followed by GRBL's own note: "$110=500 (x max rate)".
    double value = 0.0;
    const std::string_view value_text = TrimSpace(line.substr(equals + 1));
    if (ReadDecimal(value_text, &value) == 0 || !std::isfinite(value)) {
      found = {number, true};
      return -1;
    }
    if (setting == 11 && value == 0) {
      continue;
    }
    if (!SettingInRange(setting, value)) {
      found = {number, false};
      return -1;
    }
    if (setting >= 110 && setting <= 112) {
      limits->max_rate[static_cast<size_t>(setting - 110)] = value;
    } else if (setting >= 120 && setting <= 122) {
      limits->max_accel[static_cast<size_t>(setting - 120)] = value;
    } else {
      limits->junction_deviation = value;
    }
    ++taken;
  }
  return taken;
}
