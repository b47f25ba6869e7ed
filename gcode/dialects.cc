#include <string>

#include "gcode/dialect.h"

namespace {

// One field a line, each with its name: a row reads as what the
// controller has.
const Dialect kDialects[] = {
    // Today's flat list of moves: no units, modes or feed of its own, a
    // tool change for every tool the file defines.
    {
        /*name=*/"generic",
        /*sets_modes=*/false,
        /*start_block=*/"",
        /*units_word=*/false,
        /*needs_feed=*/false,
        /*tool_change=*/"M06",
        /*m6_stops_spindle=*/true,
        /*spindle_on=*/"M03 S",
        /*spindle_off=*/"M05",
        /*pause=*/"M00",
        /*dwell=*/"G4 P",
        /*block_end=*/";==================================",
        /*program_end=*/"M30",
        /*blank_line_before_end=*/true,
        /*canned_cycles=*/false,
        /*arcs=*/true,
        /*skips_empty_tools=*/false,
        /*max_tool_number=*/2147483647,
        /*tools_numbered_in_use_order=*/false,
        /*tool_length_offsets=*/false,
        /*probing=*/false,
        /*default_change_z_mm=*/25.0,
        /*timed_exact_stop=*/false,
    },
    // LinuxCNC: M6 stops the spindle; T must be in the tool table, so
    // tools are numbered 1, 2, 3 ... and the table can be written.
    {
        /*name=*/"linuxcnc",
        /*sets_modes=*/true,
        /*start_block=*/"G17 G90 G94 G40 G49 G80",
        /*units_word=*/true,
        /*needs_feed=*/true,
        /*tool_change=*/"M6",
        /*m6_stops_spindle=*/true,
        /*spindle_on=*/"M3 S",
        /*spindle_off=*/"M5",
        /*pause=*/"M0",
        /*dwell=*/"G4 P",
        /*block_end=*/"",
        /*program_end=*/"M30",
        /*blank_line_before_end=*/false,
        /*canned_cycles=*/true,
        /*arcs=*/true,
        /*skips_empty_tools=*/true,
        /*max_tool_number=*/99999,
        /*tools_numbered_in_use_order=*/true,
        /*tool_length_offsets=*/true,
        /*probing=*/true,
        /*default_change_z_mm=*/25.0,
        /*timed_exact_stop=*/true,
    },
    // GRBL 1.1: no M6 and no canned cycles, T at most 255.
    {
        /*name=*/"grbl",
        /*sets_modes=*/true,
        /*start_block=*/"G17 G90 G94",
        /*units_word=*/true,
        /*needs_feed=*/true,
        /*tool_change=*/"",
        /*m6_stops_spindle=*/true,
        /*spindle_on=*/"M3 S",
        /*spindle_off=*/"M5",
        /*pause=*/"M0",
        /*dwell=*/"G4 P",
        /*block_end=*/"",
        /*program_end=*/"M30",
        /*blank_line_before_end=*/false,
        /*canned_cycles=*/false,
        /*arcs=*/true,
        /*skips_empty_tools=*/true,
        /*max_tool_number=*/255,
        /*tools_numbered_in_use_order=*/false,
        /*tool_length_offsets=*/false,
        /*probing=*/true,
        /*default_change_z_mm=*/25.0,
        /*timed_exact_stop=*/false,
    },
};

}  // namespace

const Dialect* FindDialect(std::string_view name) {
  for (const Dialect& dialect : kDialects) {
    if (name == dialect.name) {
      return &dialect;
    }
  }
  return nullptr;
}

const Dialect& GenericDialect() { return kDialects[0]; }

const char* DialectNames() {
  static const std::string names = [] {
    std::string joined;
    for (const Dialect& dialect : kDialects) {
      joined += (joined.empty() ? "" : "|") + std::string(dialect.name);
    }
    return joined;
  }();
  return names.c_str();
}
