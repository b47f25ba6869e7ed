// The library against the program: any options and any drill file, the
// library converting in memory and the program on disk in a folder of its
// own, must end with the same status, say the same error and make the same
// files, byte for byte.
//
// The input: arguments, each ended by a NUL, a second NUL, then the bytes
// of board.drl; an input without "\0\0" is all drill file (so the corpus
// replays as boards). The run always starts "-iboard.drl -oboard.nc".
// Arguments the two answer differently by design are left out: a name
// with a '/' or '\' (a path out of the folder, a device, standard output),
// --report (its text goes to standard output), and the help and version
// requests, which the library refuses.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/conversion.h"
#include "convert/messages.h"
#include "quenlith/files.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
  int status = -1;
  std::string error;
  Files files;
};

bool Kept(std::string_view arg) {
  const auto starts = [&](std::string_view prefix) {
    return arg.substr(0, prefix.size()) == prefix;
  };
  return arg.find_first_of("/\\") == std::string_view::npos &&
         !starts("--report") && !starts("--help") && !starts("--version") &&
         !starts("-h") && !starts("-?") && !starts("--h") && !starts("--v");
}

void SplitInput(std::string_view input, std::vector<std::string>* args,
                std::string* drill) {
  *args = {"-iboard.drl", "-oboard.nc"};
  const size_t end = input.find(std::string_view("\0\0", 2));
  if (end == std::string_view::npos) {
    *drill = std::string(input);
    return;
  }
  for (std::string_view rest = input.substr(0, end + 1); !rest.empty();) {
    const size_t nul = rest.find('\0');
    const std::string_view arg = rest.substr(0, nul);
    if (!arg.empty() && Kept(arg)) {
      args->emplace_back(arg);
    }
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
  }
  *drill = std::string(input.substr(end + 2));
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Outcome RunLibrary(const std::vector<std::string>& args,
                   const std::string& drill) {
  quenlith::MemoryInputs inputs;
  inputs.Add("board.drl", drill);
  quenlith::MemoryOutputs outputs;
  const quenlith::Result result = ConvertArguments(args, &inputs, &outputs);
  Outcome outcome;
  outcome.status = result.status;
  if (result.status != 0) {
    outcome.error = result.error.text;
    return outcome;  // nothing is offered after a failure
  }
  outcome.files = outputs.Files();
  std::sort(outcome.files.begin(), outcome.files.end());
  return outcome;
}

Outcome RunProgram(const std::vector<std::string>& args,
                   const std::string& drill) {
  char pattern[] = "/tmp/quenlith-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) {
    __builtin_trap();
  }
  const std::filesystem::path dir(made);
  std::ofstream(dir / "board.drl", std::ios::binary) << drill;
  const std::filesystem::path out = dir.string() + ".out";
  Outcome outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> strings = {QUENLITH_PROGRAM};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings) {
      argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    const int stdout_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (stdout_fd < 0 || null_fd < 0 || chdir(made) != 0 ||
        dup2(stdout_fd, 1) < 0 || dup2(null_fd, 2) < 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string said = ReadWhole(out);
  const std::string banner = BannerText();
  if (said.compare(0, banner.size(), banner) == 0) {
    said.erase(0, banner.size());
  }
  if (outcome.status != 0) {
    outcome.error = said;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != "board.drl" && outcome.status == 0) {
      outcome.files.emplace_back(name, ReadWhole(entry.path()));
    }
  }
  std::sort(outcome.files.begin(), outcome.files.end());
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::remove(out, ignored);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string drill;
  SplitInput(std::string_view(reinterpret_cast<const char*>(data), size), &args,
             &drill);
  const Outcome library = RunLibrary(args, drill);
  const Outcome program = RunProgram(args, drill);
  if (library.status != program.status || library.error != program.error ||
      library.files != program.files) {
    std::fprintf(stderr, "status %d / %d\nlibrary: %s\nprogram: %s\n",
                 library.status, program.status, library.error.c_str(),
                 program.error.c_str());
    __builtin_trap();
  }
  return 0;
}
