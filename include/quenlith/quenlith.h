// Quenlith as a library: NC/Drill (Excellon) files in, the G-code a CNC
// drill runs out, with the same bytes, warnings and errors as the
// command line.
//
//   quenlith::MemoryInputs inputs;
//   inputs.Add("board.drl", drill_file_bytes);
//   quenlith::MemoryOutputs outputs;
//   const quenlith::Result result = quenlith::ConvertArguments(
//       {"-iboard.drl", "--machine=grbl", "--units=mm", "-z-1.8"}, &inputs,
//       &outputs);
//   if (result.status != 0) { /* result.error.kind, result.error.text */ }
//   const std::string* program = outputs.Find("board.nc");
//
// What stays stable. Within one major version: the names declared in the
// quenlith/ headers and what they do; the arguments, which are the
// command line's options (quenlith --help); the ErrorKind values and
// their names; the keys of ResultJson and of --report=json's document
// (keys may be added, none is removed or changes meaning). The texts of
// errors and warnings may be reworded in any version: read the kind and
// `concerns`, not the words. The library is static only, so there is no
// binary interface to keep: rebuild against each version. Nothing outside
// these headers is part of the interface.
#ifndef QUENLITH_QUENLITH_H_
#define QUENLITH_QUENLITH_H_

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "quenlith/files.h"

#define QUENLITH_VERSION_MAJOR 0
#define QUENLITH_VERSION_MINOR 1
#define QUENLITH_VERSION_PATCH 1
#define QUENLITH_VERSION_STRING "0.1.1"

namespace quenlith {

// What kind of problem stopped a run: a caller acts on the kind (marks
// the option's field, asks for another file) and shows the text.
enum class ErrorKind {
  kNone,             // the run succeeded
  kUsage,            // no input named, an unknown option, --help
  kOption,           // an option's value, or two that do not go together
  kInputUnreadable,  // a file the run reads cannot be opened or read
  kInputContent,     // a file the run reads holds what it cannot take
  kMachine,          // the board does not fit the machine as set up
  kOutput,           // an output cannot be made or put in place
  kCancelled,        // Hooks::cancel stopped it
  kOutOfMemory,
};

// "none", "usage", "option", "input-unreadable", "input-content",
// "machine", "output", "cancelled", "out-of-memory": the names the JSON
// documents give.
const char* ErrorKindName(ErrorKind kind);

struct Error {
  int status = 0;  // the exit status; 0 while there is no error
  ErrorKind kind = ErrorKind::kNone;
  std::string text;      // the lines as printed, each ending in '\n'
  std::string concerns;  // "--feed" as written, or a file's name; or empty
};

// The steps of a conversion, in order, for a progress display.
enum class Stage {
  kRead,   // the drill files
  kOrder,  // the route (--refine reports its share as it goes)
  kWrite,  // the program and the other outputs
};

struct Hooks {
  // Hears each warning as it arises (optional): the result keeps them too.
  std::function<void(const std::string&)> warning;
  // Hears the share done (0 to 1) of each stage as it goes (optional).
  std::function<void(Stage, double)> progress;
  // Set by the caller (from any thread) to stop the run between its steps:
  // it then fails with ErrorKind::kCancelled and its outputs are to be
  // dropped.
  const std::atomic<bool>* cancel = nullptr;
};

struct Result {
  // 0 when everything was written; else the exit status the command line
  // would give, with the error.
  int status = 0;
  Error error;
  std::vector<std::string> warnings;  // without "quenlith: warning: "
  std::string report;                 // --report's text
  std::string report_json;            // --report=json's document
  // The names of the outputs made, in the order they were made.
  std::vector<std::string> outputs;
  std::vector<std::string> split_names;  // --tool-change=split's programs
};

// Converts as the command line does with `arguments` (its options,
// without the program's name), reading every file through `inputs` and
// writing through `outputs`. A run that fails leaves in `outputs` what it
// had begun: drop it. -h, --help and --version convert nothing and fail
// with ErrorKind::kUsage. Safe to call from several threads at once on
// different inputs and outputs.
Result ConvertArguments(const std::vector<std::string>& arguments,
                        InputFiles* inputs, OutputFiles* outputs,
                        const Hooks& hooks = {});

// `result` as one JSON object: {"version", "status", "kind", "error",
// "concerns", "warnings", "report", "report_json", "files"}, where
// "files" names the outputs of a run that succeeded (none otherwise).
std::string ResultJson(const Result& result);

// Every option the arguments take, with its kind, values, default and
// help text, as JSON: a front end builds its form from it.
std::string OptionTableJson();

// QUENLITH_VERSION_STRING of the library linked in.
const char* Version();

}  // namespace quenlith

#endif  // QUENLITH_QUENLITH_H_
