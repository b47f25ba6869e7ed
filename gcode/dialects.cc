#include "gcode/dialect.h"

namespace {

const Dialect kDialects[] = {
    // Today's flat list of moves: no units, modes or feed of its own, a
    // tool change for every tool the file defines.
    {
        "generic",
        "",                                     // start block
        false,                                  // units word
        false,                                  // needs feed
        "M06",                                  // tool change
        true,                                   // M6 stops the spindle
        "M03 S",                                // spindle on
        "M05",                                  // spindle off
        "M00",                                  // pause
        "G4 P",                                 // dwell
        ";==================================",  // block end
        "M30",                                  // program end
        true,                                   // blank line before end
        false,                                  // canned cycles
        true,                                   // arcs
        false,                                  // skips empty tools
        2147483647,                             // max tool number
        false,                                  // tools in use order
        false,                                  // tool length offsets
        false,                                  // probing
        25.0,                                   // change height, mm
        false,                                  // timed exact stop
    },
    // LinuxCNC: M6 stops the spindle; T must be in the tool table, so
    // tools are numbered 1, 2, 3 ... and the table can be written.
    {
        "linuxcnc", "G17 G90 G94 G40 G49 G80",
        true,       true,
        "M6",       true,
        "M3 S",     "M5",
        "M0",       "G4 P",
        "",         "M30",
        false,      true,
        true,       true,
        99999,      true,
        true,       true,
        25.0,       true,
    },
    // GRBL 1.1: no M6 and no canned cycles, T at most 255.
    {
        "grbl", "G17 G90 G94", true,  true,  "",    true,  "M3 S", "M5",
        "M0",   "G4 P",        "",    "M30", false, false, true,   true,
        255,    false,         false, true,  25.0,  false,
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

const char* DialectNames() { return "generic|linuxcnc|grbl"; }
