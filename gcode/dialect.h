// A controller's G-code vocabulary as one row of data: the words it has for
// the start, the units, a tool change, a pause, the spindle, drilling
// cycles and the end, and what it refuses. The writer walks the row; a new
// controller is one more row in gcode/dialects.cc.
#ifndef QUENLITH_GCODE_DIALECT_H_
#define QUENLITH_GCODE_DIALECT_H_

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
  bool units_word;  // [G20,G21] written, so the output unit must be known
  bool needs_feed;  // [F] a feed move without a rate set before is refused
  // [T M6] The word after "T<n>" that changes the tool; empty when the
  // controller has none (the change is then a pause for the operator).
  const char* tool_change;
  bool m6_stops_spindle;    // the spindle must be started again after M6
  const char* spindle_on;   // [M3 S] "<word><rpm>"
  const char* spindle_off;  // [M5]
  const char* pause;        // [M0] program pause until the operator resumes
  const char* dwell;        // [G4 P] dwell, seconds after P
  // Comment after each tool's block, after an empty line; empty for none.
  const char* block_end;
  const char* program_end;  // [M30] end of program, rewind
  bool blank_line_before_end;
  bool canned_cycles;      // [G81,G82,G83,G80,G98,G99] drilling cycles
  bool arcs;               // [G2,G3] arcs
  bool skips_empty_tools;  // a tool with no holes gets no tool change
  // Tool numbers: the largest the controller takes, and whether they must
  // be 1, 2, 3 ... in order of use (the entries of a tool table).
  long max_tool_number;
  bool tools_numbered_in_use_order;
  bool tool_length_offsets;    // [G43 H] available
  bool probing;                // [G38.2, G10 L20] available
  double default_change_z_mm;  // height of a bit change above the work zero
  // How the job time is worked out: the moves from rest to rest (LinuxCNC
  // in exact-stop mode), or GRBL's planner, which carries speed through
  // joints.
  bool timed_exact_stop;
};

// True when the controller changes tools itself (a T<n> and a change word
// such as M6); false when a change is a pause for the operator.
inline bool HasToolChanger(const Dialect& dialect) {
  return dialect.tool_change[0] != '\0';
}

// The rows: "generic" (the default, a flat list of moves), "linuxcnc" and
// "grbl". Returns nullptr for an unknown name.
const Dialect* FindDialect(std::string_view name);
const Dialect& GenericDialect();

// The names of all rows, "|"-separated, as --help shows them: made from
// the rows, so a new row is named everywhere.
const char* DialectNames();

#endif  // QUENLITH_GCODE_DIALECT_H_
