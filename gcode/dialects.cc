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
        /*inch_word=*/"",
        /*mm_word=*/"",
        /*needs_feed=*/false,
        /*tool_word=*/"T",
        /*tool_change=*/"M06",
        /*sender_tool_change=*/"M6",
        /*m6_stops_spindle=*/true,
        /*spindle_on=*/"M03 S",
        /*spindle_off=*/"M05",
        /*pause=*/"M00",
        /*comment_open=*/"(",
        /*comment_close=*/")",
        /*pause_note=*/"",
        /*dwell=*/"G4 P",
        /*dwell_units_per_second=*/1.0,
        /*block_end=*/";==================================",
        /*program_end=*/"M30",
        /*blank_line_before_end=*/true,
        /*cycle_plain=*/"",
        /*cycle_dwell=*/"",
        /*cycle_peck=*/"",
        /*cycle_cancel=*/"",
        /*cycle_return_start=*/"",
        /*cycle_return_r=*/"",
        /*arcs=*/true,
        /*skips_empty_tools=*/false,
        /*max_tool_number=*/2147483647,
        /*tools_numbered_in_use_order=*/false,
        /*length_offset=*/"",
        /*probe_move=*/"",
        /*set_work_z=*/"",
        /*max_line_length=*/0,
        /*default_change_z_mm=*/25.0,
        /*corner_accel_share=*/1.0,
        /*stop_accel_share=*/1.0,
        /*spindle_wait_seconds=*/0.0,
        /*change_seconds=*/0.0,
        /*timed_exact_stop=*/false,
    },
    // LinuxCNC: M6 stops the spindle; T must be in the tool table, so
    // tools are numbered 1, 2, 3 ... and the table can be written.
    {
        /*name=*/"linuxcnc",
        /*sets_modes=*/true,
        /*start_block=*/"G17 G90 G94 G40 G49 G80",
        /*inch_word=*/"G20",
        /*mm_word=*/"G21",
        /*needs_feed=*/true,
        /*tool_word=*/"T",
        /*tool_change=*/"M6",
        /*sender_tool_change=*/"M6",
        /*m6_stops_spindle=*/true,
        /*spindle_on=*/"M3 S",
        /*spindle_off=*/"M5",
        /*pause=*/"M0",
        /*comment_open=*/"(",
        /*comment_close=*/")",
        /*pause_note=*/"",
        /*dwell=*/"G4 P",
        /*dwell_units_per_second=*/1.0,
        /*block_end=*/"",
        /*program_end=*/"M30",
        /*blank_line_before_end=*/false,
        /*cycle_plain=*/"G81",
        /*cycle_dwell=*/"G82",
        /*cycle_peck=*/"G83",
        /*cycle_cancel=*/"G80",
        /*cycle_return_start=*/"G98",
        /*cycle_return_r=*/"G99",
        /*arcs=*/true,
        /*skips_empty_tools=*/true,
        /*max_tool_number=*/99999,
        /*tools_numbered_in_use_order=*/true,
        /*length_offset=*/"G43 H",
        /*probe_move=*/"G38.2 Z",
        /*set_work_z=*/"G10 L20 P0 Z",
        /*max_line_length=*/255,
        /*default_change_z_mm=*/25.0,
        /*corner_accel_share=*/0.9,
        /*stop_accel_share=*/0.5,
        /*spindle_wait_seconds=*/1.4,
        /*change_seconds=*/0.25,
        /*timed_exact_stop=*/true,
    },
    // GRBL 1.1: no M6 and no canned cycles, T at most 255.
    {
        /*name=*/"grbl",
        /*sets_modes=*/true,
        /*start_block=*/"G17 G90 G94",
        /*inch_word=*/"G20",
        /*mm_word=*/"G21",
        /*needs_feed=*/true,
        /*tool_word=*/"T",
        /*tool_change=*/"",
        /*sender_tool_change=*/"M6",
        /*m6_stops_spindle=*/true,
        /*spindle_on=*/"M3 S",
        /*spindle_off=*/"M5",
        /*pause=*/"M0",
        /*comment_open=*/"(",
        /*comment_close=*/")",
        /*pause_note=*/"; set it to the same length",
        /*dwell=*/"G4 P",
        /*dwell_units_per_second=*/1.0,
        /*block_end=*/"",
        /*program_end=*/"M30",
        /*blank_line_before_end=*/false,
        /*cycle_plain=*/"",
        /*cycle_dwell=*/"",
        /*cycle_peck=*/"",
        /*cycle_cancel=*/"",
        /*cycle_return_start=*/"",
        /*cycle_return_r=*/"",
        /*arcs=*/true,
        /*skips_empty_tools=*/true,
        /*max_tool_number=*/255,
        /*tools_numbered_in_use_order=*/false,
        /*length_offset=*/"",
        /*probe_move=*/"G38.2 Z",
        /*set_work_z=*/"G10 L20 P0 Z",
        /*max_line_length=*/79,
        /*default_change_z_mm=*/25.0,
        /*corner_accel_share=*/1.0,
        /*stop_accel_share=*/1.0,
        /*spindle_wait_seconds=*/0.0,
        /*change_seconds=*/0.0,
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

const Dialect* DialectRows() { return kDialects; }

size_t DialectRowCount() { return sizeof kDialects / sizeof kDialects[0]; }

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
