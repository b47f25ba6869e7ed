/*
 * Builds the text of a drilling program piece by piece, in the words of one dialect. The
 * constructor works out once what follows the coordinates of a hole; WriteHole then copies it for
 * each hole into a raw buffer, while the Append methods add whole lines to the caller's string. A
 * program is its start, then per tool a change, the holes or cuts and a block end, then the
 * program end. Nothing changes in the object after construction, but the text relies on modal
 * state: a feed, a height or a canned cycle written by one piece holds for the next.
 */
#include "gcode/program_text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char kLineEnd[] = "\r\n";

// Neither overload writes a closing NUL or checks for room. The returned pointer is where the next
// piece goes, which is what lets WriteHole chain its calls.
char* Put(const std::string& text, char* out) {
  return std::copy(text.begin(), text.end(), out);
}

char* Put(const char* text, char* out) {
  while (*text != '\0') {
    *out++ = *text++;
  }
  return out;
}

std::string Integer(long value) {
  std::string text;
  AppendInteger(value, &text);
  return text;
}

// A dwell of `seconds` in the row's word and unit.
std::string Dwell(const Dialect& dialect, double seconds) {
  return std::string(dialect.dwell) +
         Fixed3(seconds * dialect.dwell_units_per_second);
}

std::string XY(CDrillPoint point) {
  return "X" + Fixed3(point.x) + " Y" + Fixed3(point.y);
}

// A peck climbs out to the R plane and comes back down to just above the
// depth it reached, as LinuxCNC's G83 does (0.010 inch, 0.254 mm).
double PeckClearance(const GCodeLayout& layout) {
  // An unknown unit counts as millimetres here: only a known inch unit selects 0.01.
  return layout.unit == UNIT_INCH ? 0.01 : 0.254;
}

}  // namespace

double ChangeZ(const GCodeLayout& layout) {
  // A height that was given is taken as it stands. Only the dialect's default, kept in millimetres
  // and converted to the output unit, is raised to the safe height when it lies below it.
  return layout.machine.change_z.value_or(std::max(
      FromMillimetres(layout.machine.dialect->default_change_z_mm, layout.unit),
      layout.higher_val));
}

double ProbeFeed(const GCodeLayout& layout) {
  // The option is already in output units, so only the default goes through the conversion.
  return layout.machine.probe_feed.value_or(
      FromMillimetres(kDefaultProbeFeedMm, layout.unit));
}

double ProbeDepth(const GCodeLayout& layout) {
  return layout.machine.probe_depth.value_or(
      FromMillimetres(kDefaultProbeDepthMm, layout.unit));
}

long PeckCount(double from, double depth, double peck) {
  // Written as negated comparisons so that a NaN also lands here and yields a single plunge.
  if (!(from > depth) || !(peck > 0)) {
    return 1;
  }
  // Compared before the cast: a peck of 1e-20 gives a count no long holds.
  const double pecks = std::ceil((from - depth) / peck);
  // From 2 down to -1.6 with a peck of 1 is 3.6 pecks, rounded up to 4. Callers send the last one
  // to the exact depth, so it may be shorter than the others.
  return pecks < static_cast<double>(kMaxPecksPerHole)
             ? static_cast<long>(pecks)
             : kMaxPecksPerHole;
}

bool StepsWithinLimit(double from, double depth, double step) {
  // No way down needs no steps and passes whatever the step is; with a way down, a step of zero
  // fails. Going 5 deep in steps of 0.004 takes 1250 and is over the limit, while exactly 1000
  // still passes.
  return !(from > depth) ||
         (step > 0 && std::ceil((from - depth) / step) <=
                          static_cast<double>(kMaxPecksPerHole));
}

// The layout is copied, but its dialect is held by pointer and must outlive this object. layout_
// is set before the body runs, so TravelZ() can be used below.
CProgramText::CProgramText(const GCodeLayout& layout) : layout_(layout) {
  const Dialect& dialect = *layout.machine.dialect;
  if (HasCannedCycles(dialect)) {
    return;  // every hole but the first is "X.. Y.."
  }
  // WriteHole leaves the line open after the Y number, so the tail has to begin by ending it.
  hole_tail_ = kLineEnd;
  // The first hole of a block comes from the safe height: down to the R
  // plane at rapid speed (a no-op for the holes after it).
  if (dialect.sets_modes && layout.machine.retract &&
      *layout.machine.retract != layout.higher_val) {
    hole_tail_ += "G0 Z" + Fixed3(TravelZ()) + kLineEnd;
  }
  if (layout.machine.cycle == CYCLE_PECK) {
    // Pecks are counted from the R plane, not from the work surface. A missing peck counts as 0
    // and gives one plunge to full depth.
    const long pecks = PeckCount(TravelZ(), layout.lower_val,
                                 layout.machine.peck.value_or(0.0));
    double z = TravelZ();
    for (long i = 1; i <= pecks; ++i) {
      // Each depth is taken from the R plane anew instead of from the peck before, so rounding
      // does not add up. With R 2, depth -1.6 and peck 1 the plunges end at Z 1, 0, -1 and -1.6.
      z = i == pecks
              ? layout.lower_val
              : std::max(layout.lower_val,
                         TravelZ() - i * layout.machine.peck.value_or(0.0));
      hole_tail_ += "G1 Z" + Fixed3(z) + kLineEnd;
      if (i < pecks) {
        hole_tail_ += "G0 Z" + Fixed3(TravelZ()) + kLineEnd;
        // After a peck to Z 1 in millimetres the bit returns at rapid speed to 1.254 and feeds
        // from there. The minimum matters for pecks smaller than the clearance: one ending at 1.9
        // under an R plane of 2 would otherwise re-enter at 2.154, above that plane.
        hole_tail_ += "G0 Z" +
                      Fixed3(std::min(TravelZ(), z + PeckClearance(layout))) +
                      kLineEnd;
      }
    }
  } else {
    hole_tail_ += "G1 Z" + Fixed3(layout.lower_val) + kLineEnd;
    if (layout.machine.cycle == CYCLE_DWELL) {
      hole_tail_ +=
          Dwell(dialect, layout.machine.dwell.value_or(0.0)) + kLineEnd;
    }
  }
  hole_tail_ += "G0 Z" + Fixed3(TravelZ()) + kLineEnd;
  // Two numbers of the largest size, the tail, and 16 bytes that more than cover "G0 X" and " Y".
  // A peck tail can outgrow kMaxPieceSize, so buffers must be sized by HoleRoom().
  hole_room_ = hole_tail_.size() + 2 * kMaxFixed3Size + 16;
}

// Between holes of one tool the machine travels at the R plane when one is
// given, else at the safe height.
double CProgramText::TravelZ() const {
  return layout_.machine.retract.value_or(layout_.higher_val);
}

void CProgramText::AppendLine(const std::string& line, std::string* out) const {
  out->append(line);
  out->append(kLineEnd);
}

void CProgramText::AppendSpindleStart(const BitRow* bit,
                                      std::string* out) const {
  // `bit` may be null, as AppendStart passes it; the machine's speed is then the one left to use.
  const std::optional<long> spindle =
      BitOr(bit, &BitRow::spindle, layout_.machine.spindle);
  const Dialect& dialect = *layout_.machine.dialect;
  if (!spindle) {
    // A spindle switched by hand: the machine waits before it plunges.
    if (layout_.machine.spindle_by_hand && dialect.sets_modes) {
      AppendLine(std::string(dialect.pause) + " " + dialect.comment_open +
                     "start the spindle by hand" + dialect.comment_close,
                 out);
    }
    return;
  }
  AppendLine(layout_.machine.dialect->spindle_on + Integer(*spindle), out);
  // The dwell directly follows the start, so the spindle is up to speed before the next move. Zero
  // writes no line.
  if (layout_.machine.spinup > 0) {
    AppendLine(Dwell(*layout_.machine.dialect, layout_.machine.spinup), out);
  }
}

void CProgramText::AppendStart(std::string* out) const {
  const Dialect& dialect = *layout_.machine.dialect;
  if (dialect.sets_modes) {
    std::string block = dialect.start_block;
    if (WritesUnits(dialect)) {
      const size_t first_word = block.find(' ');
      // The unit word goes in behind the first word of the start block, or at its end when it is a
      // single word: "G90 G94" with G21 becomes "G90 G21 G94". An unknown unit is written as
      // millimetres.
      block.insert(
          first_word == std::string::npos ? block.size() : first_word,
          std::string(" ") + (layout_.unit == UNIT_INCH ? dialect.inch_word
                                                        : dialect.mm_word));
    }
    AppendLine(block, out);
  }
  AppendLine("G0 Z" + Fixed3(layout_.higher_val), out);
  if (layout_.machine.feed) {
    AppendLine("F" + Fixed3(*layout_.machine.feed), out);
  }
  // Under a machine dialect every tool change starts the spindle itself.
  if (!layout_.use_tools || !dialect.sets_modes) {
    AppendSpindleStart(nullptr, out);
  }
}

void CProgramText::AppendToolChange(const ToolBlock& tool,
                                    std::string* out) const {
  const Dialect& dialect = *layout_.machine.dialect;
  const std::string number = Integer(tool.number);
  if (!dialect.sets_modes) {
    // The flat program keeps its one line; M6 stops the spindle there too.
    AppendLine(dialect.tool_word + number + " " + dialect.tool_change, out);
    // The change has stopped the spindle, so it is started again, at the new bit's speed if it has
    // one.
    if (dialect.m6_stops_spindle) {
      AppendSpindleStart(tool.bit, out);
    }
    return;
  }
  const bool has_m6 = HasToolChanger(dialect);
  const double change_z = ChangeZ(layout_);
  if (layout_.machine.spindle && !has_m6) {
    AppendLine(dialect.spindle_off, out);
  }
  // Up first, then across: the move to the change position must not run at drilling height.
  AppendLine("G0 Z" + Fixed3(change_z), out);
  if (layout_.machine.change_xy) {
    AppendLine("G0 " + XY(*layout_.machine.change_xy), out);
  }
  std::string bit = dialect.tool_word + number;
  if (tool.diameter > 0) {
    bit += " " + Fixed3(tool.diameter) +
           (layout_.unit == UNIT_INCH ? " in" : " mm");
  }
  // Marks where number and size end, so that a pause line that is too long can be cut back to
  // them, without name, feed and speed.
  const size_t bit_size_end = bit.size();
  // The bit of --bit-file, and what it is run at.
  if (tool.bit != nullptr) {
    bit += tool.bit->name.empty() ? "" : " " + tool.bit->name;
    bit += tool.bit->feed ? " F" + Fixed3(*tool.bit->feed) : "";
    bit += tool.bit->spindle ? " S" + Integer(*tool.bit->spindle) : "";
  }
  // The feed this tool runs at, worked out here because a probe move below overwrites the modal
  // one.
  const std::optional<double> feed =
      BitOr(tool.bit, &BitRow::feed, layout_.machine.feed);
  // Three ways to change: the controller's own tool change, T and the sender's command on lines of
  // their own, or a pause that names the bit for the operator.
  if (has_m6) {
    AppendLine(dialect.tool_word + number + " " + dialect.tool_change, out);
  } else if (layout_.machine.change == CHANGE_M6) {
    AppendLine(dialect.tool_word + number, out);
    AppendLine(dialect.sender_tool_change, out);
  } else {
    // The dialect's note to the operator is dropped when a probe sets Z right after the pause.
    const bool probed = layout_.machine.touch_off && HasProbing(dialect);
    const std::string note = probed ? "" : dialect.pause_note;
    std::string pause = std::string(dialect.pause) + " " +
                        dialect.comment_open + bit + note +
                        dialect.comment_close;
    // A controller that reads lines of at most so many characters gets the
    // bit's number and size alone, when a long bit name would not fit.
    if (dialect.max_line_length > 0 && pause.size() > dialect.max_line_length) {
      pause = std::string(dialect.pause) + " " + dialect.comment_open +
              bit.substr(0, bit_size_end) + note + dialect.comment_close;
    }
    AppendLine(pause, out);
  }
  if (layout_.machine.tool_length_offsets && HasLengthOffsets(dialect)) {
    AppendLine(dialect.length_offset + number, out);
  }
  if (layout_.machine.touch_off && HasProbing(dialect)) {
    // Without a plate position the change position serves; with neither, the probe goes down where
    // the machine stands.
    const std::optional<CDrillPoint> plate = layout_.machine.probe_xy
                                                 ? layout_.machine.probe_xy
                                                 : layout_.machine.change_xy;
    if (plate) {
      AppendLine("G0 " + XY(*plate), out);
    }
    // The target is the lowest point the probe may reach: a change height of 40 and a depth of 30
    // give Z 10.
    AppendLine(dialect.probe_move + Fixed3(change_z - ProbeDepth(layout_)) +
                   " F" + Fixed3(ProbeFeed(layout_)),
               out);
    // On contact the tip rests on top of the plate, so Z there is the plate's thickness. The climb
    // after it is already in the new coordinates.
    AppendLine(dialect.set_work_z + Fixed3(*layout_.machine.touch_off), out);
    AppendLine("G0 Z" + Fixed3(change_z), out);
    if (feed) {
      AppendLine("F" + Fixed3(*feed), out);  // G38.2 set its own
    }
  } else if (tool.bit != nullptr && tool.bit->feed) {
    AppendLine("F" + Fixed3(*feed), out);
  }
  // Comes after any probing and before the descent, so the spindle is started while the bit is
  // still at the change height.
  AppendSpindleStart(tool.bit, out);
  AppendLine("G0 Z" + Fixed3(layout_.higher_val), out);
}

void CProgramText::AppendBlockEnd(std::string* out) const {
  const Dialect& dialect = *layout_.machine.dialect;
  // The cycle is cancelled before the climb, since a canned cycle stays active until then.
  if (HasCannedCycles(dialect)) {
    AppendLine(dialect.cycle_cancel, out);
  }
  if (dialect.sets_modes && TravelZ() != layout_.higher_val) {
    AppendLine("G0 Z" + Fixed3(layout_.higher_val), out);
  }
  if (dialect.block_end[0] != '\0') {
    out->append(kLineEnd);
    AppendLine(dialect.block_end, out);
  }
}

void CProgramText::AppendEnd(std::string* out) const {
  const Dialect& dialect = *layout_.machine.dialect;
  if (dialect.blank_line_before_end) {
    out->append(kLineEnd);
  }
  if (layout_.machine.spindle) {
    AppendLine(dialect.spindle_off, out);
  }
  if (dialect.sets_modes) {
    // The climb comes before the move to the end position, so the bit crosses the work raised.
    AppendLine(
        "G0 Z" + Fixed3(layout_.machine.end_z.value_or(layout_.higher_val)),
        out);
    if (layout_.machine.end_xy) {
      AppendLine("G0 " + XY(*layout_.machine.end_xy), out);
    }
  }
  AppendLine(dialect.program_end, out);
}

char* CProgramText::WriteHole(CDrillPoint hole, bool first_in_block,
                              char* out) const {
  const GCodeLayout& layout = layout_;
  const Dialect& dialect = *layout.machine.dialect;
  if (!HasCannedCycles(dialect)) {
    out = Put("G0 X", out);
    // The inner call runs first: it writes the X number and returns its end, where " Y" then goes.
    // The same nesting is used below.
    out = Put(" Y", WriteFixed3(hole.x, out));
    return Put(hole_tail_, WriteFixed3(hole.y, out));
  }
  // Cycle, depth and R plane are modal, so later holes need X and Y alone. After AppendBlockEnd or
  // AppendCycleEnd has cancelled the cycle, the next hole must again be passed as the first.
  if (first_in_block) {
    // G98 climbs back to where the cycle started (the safe height), G99
    // only to the R plane.
    out = Put(layout.machine.retract ? dialect.cycle_return_r
                                     : dialect.cycle_return_start,
              out);
    out = Put(" ", out);
    out = Put(layout.machine.cycle == CYCLE_PLAIN   ? dialect.cycle_plain
              : layout.machine.cycle == CYCLE_DWELL ? dialect.cycle_dwell
                                                    : dialect.cycle_peck,
              out);
    out = Put(" ", out);
  }
  out = Put("X", out);
  out = Put(" Y", WriteFixed3(hole.x, out));
  out = WriteFixed3(hole.y, out);
  if (first_in_block) {
    out = Put(" Z", out);
    out = Put(" R", WriteFixed3(layout.lower_val, out));
    // Without a retract height this is the safe height, so the R word is written in either case.
    out = WriteFixed3(TravelZ(), out);
    if (layout.machine.cycle == CYCLE_DWELL) {
      out = WriteFixed3(layout.machine.dwell.value_or(0.0), Put(" P", out));
    } else if (layout.machine.cycle == CYCLE_PECK) {
      out = WriteFixed3(layout.machine.peck.value_or(0.0), Put(" Q", out));
    }
  }
  return Put(kLineEnd, out);
}

void CProgramText::AppendHelix(CDrillPoint center, double hole_diameter,
                               double bit_diameter, std::string* out) const {
  // The path of the bit's centre: a hole of 3 with a bit of 1 gives a radius of 1 and a pitch of
  // 0.5. The hole must be wider than the bit.
  const double radius = (hole_diameter - bit_diameter) / 2;
  const double pitch = bit_diameter / 2;
  const double depth = layout_.lower_val;
  const double top = CutTop();
  const std::string start =
      "X" + Fixed3(center.x + radius) + " Y" + Fixed3(center.y);
  // The start lies one radius to the right of the centre, so the arc's centre is at minus the
  // radius in X. Ending each G2 where it began makes it a full circle.
  const std::string around = " I" + Fixed3(-radius) + " J0.000";
  AppendLine("G0 " + start, out);
  AppendLine("G1 Z" + Fixed3(top), out);
  const long turns = PeckCount(top, depth, pitch > 0 ? pitch : 1.0);
  // PeckCount gives 1 even with no way down; the second condition then leaves out the turn. From 0
  // to -1.6 with pitch 0.5 the turns end at -0.5, -1, -1.5 and -1.6.
  for (long i = 1; i <= turns && top > depth; ++i) {
    const double z =
        i == turns ? depth
                   : std::max(depth, top - static_cast<double>(i) * pitch);
    std::string turn = "G2 " + start;
    turn += " Z";
    turn += Fixed3(z);
    turn += around;
    AppendLine(turn, out);
  }
  // The last turn still slopes, so one flat circle at depth levels the floor. Moving to the centre
  // then takes the bit off the wall before it climbs.
  AppendLine("G2 " + start + around, out);
  AppendLine("G1 X" + Fixed3(center.x) + " Y" + Fixed3(center.y), out);
  AppendLine("G0 Z" + Fixed3(TravelZ()), out);
}

void CProgramText::AppendCut(CDrillPoint start, CDrillPoint end,
                             double bit_diameter, const BitRow* bit,
                             std::string* out) const {
  AppendLine("G0 " + XY(start), out);
  if (layout_.machine.dialect->sets_modes && layout_.machine.retract &&
      *layout_.machine.retract != layout_.higher_val) {
    AppendLine("G0 Z" + Fixed3(TravelZ()), out);
  }
  // Passes of at most a step, down from the work's surface (Z0), to and
  // fro: each plunges where the one before ended.
  const double depth = layout_.lower_val;
  const double top = CutTop();
  const double step = MillStep(bit_diameter, bit);
  // Without a step the whole way down counts as one, which gives a single pass.
  const long passes = PeckCount(top, depth, step > 0 ? step : top - depth);
  for (long i = 1; i <= passes; ++i) {
    const double z = i == passes
                         ? depth
                         : std::max(depth, top - static_cast<double>(i) * step);
    AppendLine("G1 Z" + Fixed3(z), out);
    // Odd passes run to `end`, even ones back to `start`. Down to -1.6 in steps of 1 is two
    // passes: at Z -1 to `end`, at Z -1.6 back, so the bit climbs out at `start`.
    AppendLine("G1 " + XY(i % 2 == 1 ? end : start), out);
  }
  AppendLine("G0 Z" + Fixed3(TravelZ()), out);
}

// The work surface is Z0: a cut or a helix above it cuts air.
double CProgramText::CutTop() const {
  // With depth -1.6, a travel height of 2 gives 0 and one of -0.5 gives -0.5. The outer maximum
  // keeps the top from falling below the depth when the depth is above zero.
  return std::max(layout_.lower_val, std::min(TravelZ(), 0.0));
}

// The plain list keeps its one pass unless --mill-step asks for more.
double CProgramText::MillStep(double bit_diameter, const BitRow* bit) const {
  // The bit's own step comes first, then the machine's, then the dialect's default. A result of 0
  // means one pass to AppendCut and CutWithinLimit.
  return BitOr(bit, &BitRow::step, layout_.machine.mill_step)
      .value_or(layout_.machine.dialect->sets_modes ? bit_diameter : 0.0);
}

bool CProgramText::CutWithinLimit(double bit_diameter,
                                  const BitRow* bit) const {
  // To be asked before AppendCut: PeckCount stops at the limit, and the last pass would then take
  // all the depth that is left.
  const double step = MillStep(bit_diameter, bit);
  return !(step > 0) || StepsWithinLimit(CutTop(), layout_.lower_val, step);
}

bool CProgramText::HelixWithinLimit(double bit_diameter) const {
  // Half the bit's diameter is the pitch AppendHelix uses; the two must stay the same for this
  // answer to hold.
  return StepsWithinLimit(CutTop(), layout_.lower_val, bit_diameter / 2);
}

void CProgramText::AppendCycleEnd(std::string* out) const {
  if (HasCannedCycles(*layout_.machine.dialect)) {
    AppendLine(layout_.machine.dialect->cycle_cancel, out);
  }
}
