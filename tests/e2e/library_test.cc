// The conversion as a library, held against the program: the same drill
// files and settings through ConvertArguments (files in memory) and
// through the built program (files on disk) give the same outputs byte
// for byte, the same warnings and the same error with its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/messages.h"
#include "quenlith/files.h"
#include "report/report_json.h"
#include "report/report_legend.h"
#include "report/report_text.h"
#include "tests/e2e/interpreter.h"
#include "tests/e2e/run_program.h"

namespace {

// Settings a user picks often, each dialect and each output kind among
// them. "board.drl" stands for the file under test.
struct Job {
  const char* label;
  std::vector<std::string> args;
};

const Job kJobs[] = {
    {"plain list", {}},
    {"plain, ordered by time, report", {"-st", "--report"}},
    {"file order", {"-snone"}},
    {"GRBL, tool changes, preview, report",
     {"--machine=grbl", "--units=mm", "--feed=120", "--spindle=10000", "-t",
      "-Z2", "-z-1.8", "--preview=board.svg", "--report"}},
    {"GRBL, one program per tool, JSON",
     {"--machine=grbl", "--units=mm", "--feed=120", "-t", "-z-1.8",
      "--tool-change=split", "--report=json"}},
    {"LinuxCNC, peck cycle, tool table",
     {"--machine=linuxcnc", "--units=inch", "--feed=4", "-t", "--cycle=peck",
      "--peck=0.02", "--tool-table=board.tbl", "-Z0.1", "-z-0.07"}},
    {"mirrored, moved, bits, refined",
     {"--units=mm", "-t", "--mirror=x", "--origin=lower-left", "--offset=2,3",
      "--bits=0.6,0.8,1.0,3.0", "--mill-larger", "--refine=1"}},
};

struct Outcome {
  int status = -1;
  std::string out;  // standard output after the banner
  std::string err;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

// The files a run left in `dir` besides the inputs, sorted by name.
std::vector<std::pair<std::string, std::string>> FilesMade(
    const CTempDir& dir, const std::vector<std::string>& inputs) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : dir.List()) {
    if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) {
      files.emplace_back(name, ReadFile(dir / name));
    }
  }
  return files;
}

// `inputs`: the names and bytes of the files the run reads, all in one
// folder.
std::string WithoutRefineProgress(const std::string& err) {
  std::string kept;
  for (const std::string& line : TextLines(err)) {
    if (line.rfind("quenlith: refining the routes: ", 0) != 0) {
      kept += line + "\n";
    }
  }
  return kept;
}

Outcome RunProgram(
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& inputs) {
  CTempDir dir;
  std::vector<std::string> names;
  for (const auto& [name, bytes] : inputs) {
    WriteFile(dir / name, bytes);
    names.push_back(name);
  }
  const ProgramRun run = RunNativeQuenlith(args, dir.path());
  Outcome outcome;
  outcome.status = run.exit_status;
  // The banner is the console's, not the conversion's: on standard output,
  // or with --report=json (whose document has standard output to itself)
  // echoed to standard error.
  outcome.out = run.out;
  outcome.err = run.err;
  std::string& console = run.out.compare(0, Banner().size(), Banner()) == 0
                             ? outcome.out
                             : outcome.err;
  const size_t banner = console.find(Banner());
  if (banner != std::string::npos) {
    console.erase(banner, Banner().size());
  }
  // So are the refine's progress lines, shown only once a refine has run
  // for a while: how many there are depends on the machine's speed.
  outcome.err = WithoutRefineProgress(outcome.err);
  outcome.files = FilesMade(dir, names);
  return outcome;
}

Outcome RunLibrary(
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& inputs) {
  quenlith::MemoryInputs files;
  for (const auto& [name, bytes] : inputs) {
    files.Add(name, bytes);
  }
  quenlith::MemoryOutputs outputs;
  const quenlith::Result result = ConvertArguments(args, &files, &outputs);
  Outcome outcome;
  outcome.status = result.status;
  outcome.out = result.status != 0 ? result.error.text
                                   : result.report + result.report_json;
  for (const std::string& warning : result.warnings) {
    outcome.err += WarningText(warning);
  }
  // A failed --report=json run answers on standard output with the error
  // as a document, the error's lines on standard error.
  if (result.status != 0 &&
      std::find(args.begin(), args.end(), "--report=json") != args.end()) {
    std::string text = result.error.text;
    while (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    outcome.out = JsonError(text, result.error);
    outcome.err += result.error.text;
  }
  // A failed run leaves nothing behind, as the program's commit does.
  if (result.status == 0) {
    outcome.files = outputs.Files();
    std::sort(outcome.files.begin(), outcome.files.end());
  }
  return outcome;
}

void ExpectSameOutcome(
    const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& inputs) {
  const Outcome program = RunProgram(args, inputs);
  const Outcome library = RunLibrary(args, inputs);
  EXPECT_EQ(library.status, program.status);
  EXPECT_EQ(library.out, program.out);
  EXPECT_EQ(library.err, program.err);
  ASSERT_EQ(library.files.size(), program.files.size());
  for (size_t i = 0; i < library.files.size(); ++i) {
    EXPECT_EQ(library.files[i].first, program.files[i].first);
    EXPECT_TRUE(library.files[i].second == program.files[i].second)
        << library.files[i].first << " differs";
  }
}

std::vector<std::string> WithInput(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-iboard.drl", "-oboard.nc"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

TEST(Library, SameOutcomeAsTheProgramOnTheExamples) {
  for (const char* example : {"board.drl", "board-PTH.drl"}) {
    const std::string bytes =
        ReadFile(std::string(QUENLITH_EXAMPLES "/") + example);
    for (const Job& job : kJobs) {
      SCOPED_TRACE(std::string(example) + ", " + job.label);
      ExpectSameOutcome(WithInput(job.args), {{"board.drl", bytes}});
    }
  }
}

TEST(Library, SameOutcomeAsTheProgramForABoardAndAMachineFile) {
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"board.drl", ReadFile(QUENLITH_EXAMPLES "/board-PTH.drl")},
      {"npth.drl", ReadFile(QUENLITH_EXAMPLES "/board-NPTH.drl")},
      {"router.cfg", ReadFile(QUENLITH_EXAMPLES "/grbl-router.cfg")},
      {"grbl.txt", "$110=2000\n$111=2000\n$112=500\n$120=50\n"}};
  ExpectSameOutcome(WithInput({"--add=npth.drl", "--config=router.cfg",
                               "--grbl-settings=grbl.txt", "--report"}),
                    inputs);
}

// Each error is the program's, with its words and status, and nothing
// is offered as written.
TEST(Library, SameErrorsAsTheProgram) {
  const std::string board = ReadFile(QUENLITH_EXAMPLES "/board.drl");
  const std::vector<std::vector<std::string>> cases = {
      {"--feed=-1"},
      {"--machine=grbl", "--units=mm"},
      {"--machine=grbl", "--units=mm", "--feed=100", "--cycle=peck"},
      {"--refine", "--refin"},
      {"--add=missing.drl", "--units=mm"},
      {"--config=missing.cfg"},
      {"--units=mm", "--work-area=5,5"},
      {"--units=mm", "-t", "--bits=0.1"},
      {"--units=mm", "--add=board.drl"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.front());
    ExpectSameOutcome(WithInput(args), {{"board.drl", board}});
  }
  ExpectSameOutcome({"-imissing.drl"}, {{"board.drl", board}});
}

TEST(LibraryCorpus, SameOutcomeAsTheProgramOnEveryFile) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) {
    return SkipWithoutCorpus();
  }
  for (const std::string& file : files) {
    const std::string bytes = ReadFile(file);
    for (const Job& job : kJobs) {
      SCOPED_TRACE(std::filesystem::path(file).filename().string() + ", " +
                   job.label);
      ExpectSameOutcome(WithInput(job.args), {{"board.drl", bytes}});
    }
  }
}

TEST(Library, ACancelledRunFailsAndSaysSo) {
  quenlith::MemoryInputs files;
  files.Add("board.drl", ReadFile(QUENLITH_EXAMPLES "/board.drl"));
  quenlith::MemoryOutputs outputs;
  std::atomic<bool> cancel{true};
  quenlith::Hooks hooks;
  hooks.cancel = &cancel;
  const quenlith::Result result =
      ConvertArguments({"-iboard.drl", "--units=mm"}, &files, &outputs, hooks);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error.text, "Error: the conversion was cancelled\n");
}

// A form shows the error beside the field it concerns.
TEST(Library, AnErrorNamesTheOptionOrFileItConcerns) {
  quenlith::MemoryInputs files;
  files.Add("board.drl", ReadFile(QUENLITH_EXAMPLES "/board.drl"));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-iboard.drl", "--feed=0"}, "--feed"},
      {{"-iboard.drl", "--spindle=0"}, "--spindle"},
      {{"-iboard.drl", "--machine=grbl", "--units=mm"}, "--feed"},
      {{"-iboard.drl", "--machine=grbl", "--feed=9"}, "--units"},
      {{"-inone.drl"}, "none.drl"},
      {{"-iboard.drl", "--units=mm", "--add=board.drl"}, "board.drl"},
  };
  for (const auto& [args, concerns] : cases) {
    quenlith::MemoryOutputs outputs;
    const quenlith::Result result = ConvertArguments(args, &files, &outputs);
    EXPECT_NE(result.status, 0) << args.back();
    EXPECT_EQ(result.error.concerns, concerns) << args.back();
  }
}

// The progress a page shows: every stage, in order, each ending done.
TEST(Library, ProgressGoesThroughEveryStage) {
  quenlith::MemoryInputs files;
  files.Add("board.drl", ReadFile(QUENLITH_EXAMPLES "/board.drl"));
  quenlith::MemoryOutputs outputs;
  std::vector<quenlith::Stage> stages;
  quenlith::Hooks hooks;
  hooks.progress = [&stages](quenlith::Stage stage, double) {
    if (stages.empty() || stages.back() != stage) {
      stages.push_back(stage);
    }
  };
  const quenlith::Result result = ConvertArguments(
      {"-iboard.drl", "--units=mm", "--refine=1"}, &files, &outputs, hooks);
  ASSERT_EQ(result.status, 0) << result.error.text;
  EXPECT_EQ(stages, (std::vector<quenlith::Stage>{quenlith::Stage::kRead,
                                                  quenlith::Stage::kOrder,
                                                  quenlith::Stage::kWrite}));
}

}  // namespace
