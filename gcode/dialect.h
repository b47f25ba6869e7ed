// A controller's G-code vocabulary as one row of data: the words it has for
// the start, the units, a tool change, a pause, the spindle, drilling
// cycles and the end, and what it refuses. The writer walks the row; a new
// controller is one more row in gcode/dialects.cc.
#ifndef QUENLITH_GCODE_DIALECT_H_
#define QUENLITH_GCODE_DIALECT_H_

#include <cstddef>
#include <string_view>

struct Dialect {
  const char* name;  // as --machine names it
  // The program sets its own units, modes, feed and spindle and runs on the
  // controller as it stands; false for the flat list of moves of the
  // plain conversion, which leaves all of that to the machine.
  bool sets_modes;
  // [G17 G90 G94 ...] Modal words the program sets before its first move,
  // so that nothing is inherited from the job before; empty for none. The
  // units word follows the first word when `units_word` is set.
  const char* start_block;
  // [G20] [G21] The units words, written after the start block's first
  // word; empty when the program leaves the unit to the machine. When
  // they are written the output unit must be known.
  const char* inch_word;
  const char* mm_word;
  bool needs_feed;  // [F] a feed move without a rate set before is refused
  const char* tool_word;  // [T] "<word><n>" names a tool
  // [M6] The word after "T<n>" that changes the tool; empty when the
  // controller has none (the change is then a pause for the operator).
  const char* tool_change;
  // [M6] What a sender that catches tool changes is given
  // (--tool-change=m6) where the controller has no changer.
  const char* sender_tool_change;
  bool m6_stops_spindle;    // the spindle must be started again after M6
  const char* spindle_on;   // [M3 S] "<word><rpm>"
  const char* spindle_off;  // [M5]
  const char* pause;        // [M0] program pause until the operator resumes
  // [( )] A comment, as the pause names its bit: "M0 (T3 0.800 mm)".
  const char* comment_open;
  const char* comment_close;
  // What the pause's comment tells the operator after the bit, when the
  // program does not probe the new bit (--touch-off): GRBL cannot jog in
  // a hold, so Z stays where it was zeroed.
  const char* pause_note;
  const char* dwell;              // [G4 P] dwell, its time after the word
  double dwell_units_per_second;  // 1: the dwell's time is in seconds
  // Comment after each tool's block, after an empty line; empty for none.
  const char* block_end;
  const char* program_end;  // [M30] end of program, rewind
  bool blank_line_before_end;
  // [G81] [G82] [G83] The canned drilling cycles (plain, dwell, peck), the
  // word that ends them and the two returns (to the start height, to the R
  // plane); empty when the controller has none: the writer then writes
  // their moves.
  const char* cycle_plain;
  const char* cycle_dwell;
  const char* cycle_peck;
  const char* cycle_cancel;
  const char* cycle_return_start;
  const char* cycle_return_r;
  bool arcs;               // [G2,G3] arcs
  bool skips_empty_tools;  // a tool with no holes gets no tool change
  // Tool numbers: the largest the controller takes, and whether they must
  // be 1, 2, 3 ... in order of use (the entries of a tool table).
  long max_tool_number;
  bool tools_numbered_in_use_order;
  // [G43 H] The tool length offset word, "<word><n>"; empty for none.
  const char* length_offset;
  // [G38.2 Z] The probe move toward the plate, and the word that sets the
  // work Z where it touched ([G10 L20 P0 Z]); empty for no probing.
  const char* probe_move;
  const char* set_work_z;
  size_t max_line_length;      // the longest line it reads; 0: no limit
  double default_change_z_mm;  // height of a bit change above the work zero
  // What the job time knows of the controller's motion, as its planner
  // was measured running these programs: the share of the set
  // acceleration a move reaches when it ends at a corner (LinuxCNC: 90 %),
  // and when it is a G0 or G1 line at whose end the planner's queue stops
  // for a dwell, the spindle, a change or the end (LinuxCNC: 50 %);
  // how long its first feed after the spindle starts waits for the
  // spindle to come to speed (--spindle-wait); and the controller's own
  // time for a tool change, the operator's apart.
  double corner_accel_share;
  double stop_accel_share;
  double spindle_wait_seconds;
  double change_seconds;
  // How the job time is worked out: a stop at every corner and reversal,
  // straight-on joints taken at speed (LinuxCNC), or GRBL's planner, which
  // carries speed through every joint up to the junction deviation.
  bool timed_exact_stop;
};

// True when the controller changes tools itself (a T<n> and a change word
// such as M6); false when a change is a pause for the operator.
inline bool HasToolChanger(const Dialect& dialect) {
  return dialect.tool_change[0] != '\0';
}

// What the row's words say the controller has.
inline bool WritesUnits(const Dialect& dialect) {
  return dialect.inch_word[0] != '\0';
}
inline bool HasCannedCycles(const Dialect& dialect) {
  return dialect.cycle_plain[0] != '\0';
}
inline bool HasLengthOffsets(const Dialect& dialect) {
  return dialect.length_offset[0] != '\0';
}
inline bool HasProbing(const Dialect& dialect) {
  return dialect.probe_move[0] != '\0';
}

// The rows of the program itself (the test's own row comes through here).
const Dialect* DialectRows();
size_t DialectRowCount();

// The rows: "generic" (the default, a flat list of moves), "linuxcnc" and
// "grbl". Returns nullptr for an unknown name.
const Dialect* FindDialect(std::string_view name);
const Dialect& GenericDialect();

// The names of all rows, "|"-separated, as --help shows them: made from
// the rows, so a new row is named everywhere.
const char* DialectNames();

#endif  // QUENLITH_GCODE_DIALECT_H_
