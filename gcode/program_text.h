// The pieces of a drilling program's text in one dialect, formatted once per
// run: its start, a tool change, one hole, a tool block's end and the
// program end. Holes arrive in output units; no unit maths happens here.
#ifndef QUENLITH_GCODE_PROGRAM_TEXT_H_
#define QUENLITH_GCODE_PROGRAM_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/format_fixed.h"
#include "board/bit_library.h"
#include "board/drill_point.h"
#include "board/length_unit.h"
#include "gcode/dialect.h"

enum DrillCycle {
  CYCLE_PLAIN,  // feed to depth, retract
  CYCLE_DWELL,  // the same with a dwell at the bottom
  CYCLE_PECK,   // down in pecks, out to the R plane after each
};

// How a dialect without M6 changes bits.
enum ToolChangeStyle {
  CHANGE_PAUSE,  // spindle off, up, M0 with the bit named, spindle on
  CHANGE_M6,     // "T<n>" and "M6" for senders that catch M6
  CHANGE_SPLIT,  // one program per tool: no change in any of them
};

// The most pecks one hole takes: a peck a thousandth of the depth or less
// is a mistyped value, and its program would grow without end.
constexpr long kMaxPecksPerHole = 1000;

// The pecks of one hole from `from` down to `depth`, `peck` at a time
// (1 when there is nothing to peck); at most kMaxPecksPerHole.
long PeckCount(double from, double depth, double peck);

// True when going from `from` down to `depth`, `step` at a time, takes no
// more than kMaxPecksPerHole steps: a cut beyond it is refused, never cut
// with its last pass going the whole way.
bool StepsWithinLimit(double from, double depth, double step);

// A touch-off probes at this feed (mm/min), at most this far below the
// tool-change height (mm), unless --probe-feed and --probe-depth say.
constexpr double kDefaultProbeFeedMm = 50.0;
constexpr double kDefaultProbeDepthMm = 30.0;
constexpr long kMaxSpindleRpm = 100000;

// A machine as the options describe it: the controller and the moves a
// program makes besides the holes. The option scan fills it and the
// writer takes it as it is; a value not given is worked out where it is
// used (ChangeZ, ProbeFeed, ProbeDepth).
struct MachineSetup {
  const Dialect* dialect = &GenericDialect();
  // Written only when set, so that without them the generic program is the
  // bare list of moves.
  std::optional<double> feed;   // a finite rate greater than 0
  std::optional<long> spindle;  // 1 to kMaxSpindleRpm
  // The spindle is switched by hand (--spindle=manual): where a machine's
  // program would start it and no speed is known, it pauses for the
  // operator instead.
  bool spindle_by_hand = false;
  DrillCycle cycle = CYCLE_PLAIN;
  std::optional<double> dwell;    // seconds at the bottom, CYCLE_DWELL
  std::optional<double> peck;     // depth of one peck, CYCLE_PECK
  std::optional<double> retract;  // R plane between holes of one tool
  double spinup = 0.0;            // dwell after every spindle start
  ToolChangeStyle change = CHANGE_PAUSE;
  std::optional<double> change_z;  // height of a bit change
  std::optional<CDrillPoint> change_xy;
  std::optional<double> touch_off;      // probe plate thickness
  std::optional<CDrillPoint> probe_xy;  // where the plate lies
  std::optional<double> probe_feed;     // per minute, output units
  std::optional<double> probe_depth;    // below the change height
  std::optional<double> end_z;
  std::optional<CDrillPoint> end_xy;
  // The deepest a milled slot is cut in one pass (--mill-step); the bit's
  // diameter when not given.
  std::optional<double> mill_step;
  bool tool_length_offsets = false;  // G43 H<n> after each change
  bool keep_tool_numbers = false;    // the file's T numbers on LinuxCNC
};

struct GCodeLayout {
  MachineSetup machine;
  // The bits of --bit-file: a tool whose diameter is one of them is
  // drilled with its feed, spindle speed and milling step.
  std::vector<BitRow> bits;
  bool use_tools = false;   // write a tool change before each tool's block
  double higher_val = 5.0;  // rapid-positioning Z
  double lower_val = 0.0;   // drilling Z
  std::optional<LengthUnit> unit;  // the coordinates' unit, when known
};

// A bit is changed well above the work, never below the safe height.
double ChangeZ(const GCodeLayout& layout);
double ProbeFeed(const GCodeLayout& layout);
double ProbeDepth(const GCodeLayout& layout);

// The tool a block is drilled with, as the program names it.
struct ToolBlock {
  long number = 0;        // the T word
  double diameter = 0.0;  // output units; 0 when not known
  // Larger than `diameter`: every hole of the block is milled out to this
  // size as a helix with the block's bit.
  double mill_diameter = 0.0;
  const BitRow* bit = nullptr;  // of --bit-file, when it names this bit
};

// Room any one piece below may take: a hole with its numbers of the
// largest size and its fixed text (a peck cycle writes a hole in a fixed
// number of pieces of this size each).
constexpr size_t kMaxPieceSize = 8 * kMaxFixed3Size;

class CProgramText {
 public:
  explicit CProgramText(const GCodeLayout& layout);

  const GCodeLayout& layout() const { return layout_; }

  void AppendStart(std::string* out) const;
  void AppendToolChange(const ToolBlock& tool, std::string* out) const;
  // The words a tool's block ends with (a canned cycle's G80, the climb
  // back to the safe height).
  void AppendBlockEnd(std::string* out) const;
  void AppendEnd(std::string* out) const;

  // Writes one hole at `out`, which has room for kMaxPieceSize bytes, and
  // returns the end of the text. `first_in_block` is set for the first
  // hole of a block (a canned cycle names its words there).
  // A peck cycle may write more: see HoleRoom().
  char* WriteHole(CDrillPoint hole, bool first_in_block, char* out) const;
  // The room WriteHole needs.
  size_t HoleRoom() const { return hole_room_; }

  // A hole milled as a helix: down in turns of at most half the bit's
  // diameter, one full circle at depth, then up.
  void AppendHelix(CDrillPoint center, double hole_diameter,
                   double bit_diameter, std::string* out) const;
  // A slot milled: plunge at one end, one feed move to the other, up.
  // A milled slot of a bit of `bit_diameter` (0: not known, one pass).
  void AppendCut(CDrillPoint start, CDrillPoint end, double bit_diameter,
                 const BitRow* bit, std::string* out) const;
  // Ends a canned cycle before moves of another kind.
  // Whether a slot milled with `bit_diameter` (its bit `bit`, or none),
  // or a hole milled round with it, takes passes within kMaxPecksPerHole.
  bool CutWithinLimit(double bit_diameter, const BitRow* bit) const;
  bool HelixWithinLimit(double bit_diameter) const;
  void AppendCycleEnd(std::string* out) const;

 private:
  void AppendLine(const std::string& line, std::string* out) const;
  // The spindle's start at the bit's speed, else the machine's.
  void AppendSpindleStart(const BitRow* bit, std::string* out) const;
  // The height between holes of one tool, which is also the R plane.
  double CutTop() const;
  double MillStep(double bit_diameter, const BitRow* bit) const;
  double TravelZ() const;

  GCodeLayout layout_;
  std::string hole_tail_;  // what follows the hole's Y, the same every hole
  size_t hole_room_ = kMaxPieceSize;
};

#endif  // QUENLITH_GCODE_PROGRAM_TEXT_H_
