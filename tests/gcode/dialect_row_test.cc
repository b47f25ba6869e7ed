// A controller is one row: two rows of this test's own, whose words no
// real controller uses, write whole jobs through the library, and every
// word of every line must come from the row, but for the motion words G0
// to G3 and the axis, feed, spindle and cycle-parameter letters. The job
// time read off those programs must be the one of the real row they
// stand for, word for word: the timer reads the row's words too.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/options.h"
#include "gcode/dialect.h"
#include "quenlith/files.h"
#include "tests/e2e/run_program.h"

namespace {

// LinuxCNC's capabilities (a tool changer, canned cycles, offsets,
// probing) in words of its own.
const Dialect kChangerRow = {
    /*name=*/"test-changer",
    /*sets_modes=*/true,
    /*start_block=*/"G117 G190 G194",
    /*inch_word=*/"G120",
    /*mm_word=*/"G121",
    /*needs_feed=*/true,
    /*tool_word=*/"T",
    /*tool_change=*/"M106",
    /*sender_tool_change=*/"M116",
    /*m6_stops_spindle=*/true,
    /*spindle_on=*/"M103 S",
    /*spindle_off=*/"M105",
    /*pause=*/"M100",
    /*comment_open=*/"[",
    /*comment_close=*/"]",
    /*pause_note=*/"",
    /*dwell=*/"G104 P",
    /*dwell_units_per_second=*/1.0,
    /*block_end=*/"",
    /*program_end=*/"M130",
    /*blank_line_before_end=*/false,
    /*cycle_plain=*/"G181",
    /*cycle_dwell=*/"G182",
    /*cycle_peck=*/"G183",
    /*cycle_cancel=*/"G180",
    /*cycle_return_start=*/"G198",
    /*cycle_return_r=*/"G199",
    /*arcs=*/true,
    /*skips_empty_tools=*/true,
    /*max_tool_number=*/99999,
    /*tools_numbered_in_use_order=*/true,
    /*length_offset=*/"G143 H",
    /*probe_move=*/"G138.2 Z",
    /*set_work_z=*/"G110 L20 P0 Z",
    /*max_line_length=*/255,
    /*default_change_z_mm=*/25.0,
    /*corner_accel_share=*/0.9,
    /*stop_accel_share=*/0.5,
    /*spindle_wait_seconds=*/1.4,
    /*change_seconds=*/0.25,
    /*timed_exact_stop=*/true,
};

// GRBL's (no changer, no cycles: a pause with a comment, moves written
// out) in words of its own, with a dwell in milliseconds and a comment of
// another syntax.
const Dialect kPauseRow = {
    /*name=*/"test-pause",
    /*sets_modes=*/true,
    /*start_block=*/"G117 G190 G194",
    /*inch_word=*/"G120",
    /*mm_word=*/"G121",
    /*needs_feed=*/true,
    /*tool_word=*/"T",
    /*tool_change=*/"",
    /*sender_tool_change=*/"M116",
    /*m6_stops_spindle=*/true,
    /*spindle_on=*/"M103 S",
    /*spindle_off=*/"M105",
    /*pause=*/"M100",
    /*comment_open=*/"{",
    /*comment_close=*/"}",
    /*pause_note=*/"; same length",
    /*dwell=*/"G104 P",
    /*dwell_units_per_second=*/1000.0,
    /*block_end=*/"",
    /*program_end=*/"M130",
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
    /*probe_move=*/"G138.2 Z",
    /*set_work_z=*/"G110 L20 P0 Z",
    /*max_line_length=*/79,
    /*default_change_z_mm=*/25.0,
    /*corner_accel_share=*/1.0,
    /*stop_accel_share=*/1.0,
    /*spindle_wait_seconds=*/0.0,
    /*change_seconds=*/0.0,
    /*timed_exact_stop=*/false,
};

std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) {
    tokens.push_back(token);
  }
  return tokens;
}

// The words a row gives, each as the program writes it ("G110", "L20",
// and the bare letters that take a number after them, such as "S").
std::set<std::string> RowWords(const Dialect& row) {
  std::set<std::string> words;
  for (const char* text :
       {row.start_block, row.inch_word, row.mm_word, row.tool_change,
        row.sender_tool_change, row.spindle_on, row.spindle_off, row.pause,
        row.dwell, row.program_end, row.cycle_plain, row.cycle_dwell,
        row.cycle_peck, row.cycle_cancel, row.cycle_return_start,
        row.cycle_return_r, row.length_offset, row.probe_move,
        row.set_work_z}) {
    for (const std::string& token : Tokens(text)) {
      words.insert(token);
    }
  }
  return words;
}

bool IsNumber(const std::string& text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0 && c != '.' &&
        c != '-') {
      return false;
    }
  }
  return true;
}

// A word the row does not explain, or "" when every word of `program`
// comes from the row.
std::string ForeignWord(const std::string& program, const Dialect& row) {
  const std::set<std::string> words = RowWords(row);
  std::istringstream lines(program);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // The comment is the row's; what it holds is text.
    const size_t open = line.find(row.comment_open);
    if (open != std::string::npos) {
      const size_t close = line.find(row.comment_close, open);
      if (close == std::string::npos) {
        return line + " (an open comment)";
      }
      line.erase(open, close + 1 - open);
    }
    for (const std::string& token : Tokens(line)) {
      const bool motion =
          token == "G0" || token == "G1" || token == "G2" || token == "G3";
      // A word of the row, or one of its letters with a number after it
      // ("S10000" of "M103 S", "Z-0.600" of "G138.2 Z").
      bool from_row = words.count(token) > 0;
      for (const std::string& word : words) {
        from_row =
            from_row ||
            (token.compare(0, word.size(), word) == 0 &&
             std::isalpha(static_cast<unsigned char>(word.back())) != 0 &&
             IsNumber(token.substr(word.size())));
      }
      const bool tool =
          token.compare(0, 1, row.tool_word) == 0 && IsNumber(token.substr(1));
      const bool parameter =
          std::string("XYZIJFSRPQH").find(token[0]) != std::string::npos &&
          IsNumber(token.substr(1));
      if (!motion && !from_row && !tool && !parameter) {
        return token + " in \"" + line + "\"";
      }
    }
    if (row.max_line_length > 0 && line.size() > row.max_line_length) {
      return "a line of " + std::to_string(line.size()) + " characters";
    }
  }
  return "";
}

struct RowJob {
  const char* label;
  std::vector<std::string> args;
};

// Jobs that reach every word: tool changes, spindle, spin-up dwell,
// cycles, pauses, sender changes, offsets, probing, helixes and slots.
const RowJob kChangerJobs[] = {
    {"plain cycle, offsets", {"--tool-length-offsets"}},
    {"dwell cycle", {"--cycle=dwell", "--dwell=0.5"}},
    {"peck cycle, R plane", {"--cycle=peck", "--peck=0.6", "--retract=1"}},
    {"probing", {"--touch-off=1.5", "--change-xy=5,5"}},
};
const RowJob kPauseJobs[] = {
    {"pause", {}},
    {"sender change", {"--tool-change=m6"}},
    {"peck moves, probing",
     {"--cycle=peck", "--peck=0.6", "--touch-off=1.5", "--probe-xy=1,1"}},
    {"dwell moves, helixes, milled slots",
     {"--cycle=dwell", "--dwell=0.25", "--bits=0.8,1.0", "--mill-larger",
      "--slots=mill"}},
};

struct Written {
  quenlith::Result result;
  std::string program;
};

// The job converted with `row` in place of the dialect --machine names.
Written ConvertWith(const std::string& board, const Dialect& row,
                    const std::vector<std::string>& job, const char* machine) {
  std::vector<std::string> arguments = {
      "quenlith",        "-iboard.drl",
      "-oboard.nc",      "-t",
      "--units=mm",      "--feed=120",
      "--spindle=10000", "--spinup=2",
      "-z-1.6",          "-Z3",
      "--report=json",   std::string("--machine=") + machine};
  arguments.insert(arguments.end(), job.begin(), job.end());
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  ConvertSettings settings;
  RunOptions options;
  const ScanResult scan = ParseOptions(static_cast<int>(argv.size()),
                                       argv.data(), &settings, &options);
  EXPECT_EQ(scan.action, SCAN_RUN);
  options.setup.dialect = &row;
  quenlith::MemoryInputs inputs;
  inputs.Add("board.drl", board);
  quenlith::MemoryOutputs outputs;
  Written written;
  written.result = Convert(settings, options, &inputs, &outputs);
  if (const std::string* program = outputs.Find("board.nc")) {
    written.program = *program;
  }
  return written;
}

// The job's seconds, from the report: the same job on the real row
// must take as long.
std::string JobSeconds(const quenlith::Result& result) {
  const std::string& json = result.report_json;
  const size_t at = json.find("\"seconds\": ");
  return at == std::string::npos ? "" : json.substr(at, 24);
}

void ExpectEveryWordFromTheRow(const std::string& board) {
  const std::pair<const Dialect*, const char*> kRows[] = {
      {&kChangerRow, "linuxcnc"}, {&kPauseRow, "grbl"}};
  for (const auto& [row, machine] : kRows) {
    const RowJob* begin = row == &kChangerRow ? kChangerJobs : kPauseJobs;
    for (const RowJob* job = begin; job != begin + 4; ++job) {
      SCOPED_TRACE(std::string(row->name) + ", " + job->label);
      const Written test = ConvertWith(board, *row, job->args, machine);
      if (test.result.status != 0) {
        // A file the job cannot take (no bit near a size): the real row
        // refuses it in the same words.
        const Written real =
            ConvertWith(board, *FindDialect(machine), job->args, machine);
        EXPECT_EQ(test.result.error.text, real.result.error.text);
        continue;
      }
      EXPECT_EQ(ForeignWord(test.program, *row), "");
      const Written real =
          ConvertWith(board, *FindDialect(machine), job->args, machine);
      ASSERT_EQ(real.result.status, 0) << real.result.error.text;
      EXPECT_EQ(JobSeconds(test.result), JobSeconds(real.result));
      EXPECT_NE(JobSeconds(test.result), "");
    }
  }
}

TEST(DialectRow, EveryWordOfTheExamplesComesFromTheRow) {
  for (const char* example : {"board.drl", "board-PTH.drl", "board-NPTH.drl"}) {
    SCOPED_TRACE(example);
    ExpectEveryWordFromTheRow(
        ReadFile(std::string(QUENLITH_EXAMPLES "/") + example));
  }
}

TEST(DialectRowCorpus, EveryWordOfEveryFileComesFromTheRow) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ExpectEveryWordFromTheRow(ReadFile(file));
  }
}

// The check itself finds a word that is not the row's.
TEST(DialectRow, AWordOfAnotherControllerIsFound) {
  EXPECT_EQ(
      ForeignWord("G117 G190 G194 G121\nG0 Z3.000\nM103 S100\n", kChangerRow),
      "");
  EXPECT_EQ(ForeignWord("G0 Z3.000\nM6\n", kChangerRow), "M6 in \"M6\"");
  EXPECT_EQ(ForeignWord("M100 (T1 0.8 mm)\n", kPauseRow),
            "(T1 in \"M100 (T1 0.8 mm)\"");
}

}  // namespace
