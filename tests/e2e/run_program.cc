/*
 * Runs the program under test as a child process, captures its exit status and both output
 * streams, and supplies the scratch directories and the file and text helpers that tests check
 * results with. The public Run functions choose a binary and a prefix of wrapper commands, and
 * they all end in RunCommand, which forks, waits and reads the output back. Capture files are
 * named after the working directory and sit beside it, so its parent must be writable and two runs
 * in one directory must not overlap.
 */
#include "tests/e2e/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

ProgramRun RunCommand(const std::string& program,
                      const std::vector<std::string>& prefix,
                      const std::vector<std::string>& args,
                      const std::string& cwd);

}  // namespace

// A variable that is set but empty counts as unset.
bool TestingWindowsBuild() {
  const char* exe = std::getenv("QUENLITH_TEST_WINDOWS_EXE");
  return exe != nullptr && *exe != '\0';
}

const std::string& ProgramUnderTest() {
  // The environment is read once, on the first call, so later changes to it have no effect.
  static const std::string program =
      TestingWindowsBuild()
          ? std::string(QUENLITH_SOURCE_DIR "/tests/wine/quenlith-wine.sh")
          : std::string(QUENLITH_BINARY);
  return program;
}

ProgramRun RunNativeQuenlith(const std::vector<std::string>& args,
                             const std::string& cwd) {
  return RunCommand(QUENLITH_NATIVE_BINARY, {}, args, cwd);
}

ProgramRun RunQuenlith(const std::vector<std::string>& args,
                       const std::string& cwd) {
  return RunCommand(ProgramUnderTest(), {}, args, cwd);
}

// When *ran comes back false nothing was started, and the returned result must not be judged.
ProgramRun RunQuenlithUnprivileged(const std::vector<std::string>& args,
                                   const std::string& cwd, bool* ran) {
  *ran = true;
  // Root bypasses file permission checks, so only a root caller has to shed its rights first.
  if (geteuid() != 0) {
    return RunCommand(ProgramUnderTest(), {}, args, cwd);
  }
  const char* const kSetpriv = "/usr/bin/setpriv";
  if (access(kSetpriv, X_OK) != 0) {
    *ran = false;
    return {};
  }
  // The "--" ends setpriv's own options, so dashes in args reach the program. setpriv then
  // replaces itself with the program, whose exit status is therefore the one seen.
  return RunCommand(
      ProgramUnderTest(),
      {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"},
      args, cwd);
}

// *limit_holds is written only when *ran is true, so check *ran first.
ProgramRun RunQuenlithWithoutThreads(const std::vector<std::string>& args,
                                     const std::string& cwd, bool* ran,
                                     bool* limit_holds) {
  const char* const kPrlimit = "/usr/bin/prlimit";
  const char* const kSetpriv = "/usr/bin/setpriv";
  // LeakSanitizer needs a thread of its own to look for leaks at exit; the
  // other tests look for them.
  const char* const asan_options = std::getenv("ASAN_OPTIONS");
  // Later entries in ASAN_OPTIONS win, so detect_leaks=0 goes last: "verbosity=1" becomes
  // "verbosity=1:detect_leaks=0". Each wrapper executes the words after it, so the order here is
  // the order of execution.
  std::vector<std::string> prefix = {
      "/usr/bin/env",
      std::string("ASAN_OPTIONS=") +
          (asan_options != nullptr ? std::string(asan_options) + ":" : "") +
          "detect_leaks=0",
      kPrlimit, "--nproc=1:1", "--"};
  if (geteuid() == 0) {
    // The kernel does not enforce the process limit on root, so the user has to change as well.
    prefix.insert(prefix.end(), {kSetpriv, "--reuid=65534", "--regid=65534",
                                 "--clear-groups", "--"});
  }
  *ran = access(kPrlimit, X_OK) == 0 &&
         (geteuid() != 0 || access(kSetpriv, X_OK) == 0);
  if (!*ran) {
    return {};
  }
  // Probes the limit with a shell that must fork: a zero status means a second process could
  // start. The program is run either way, and the caller decides what its result is worth.
  const ProgramRun shell =
      RunCommand("/bin/sh", prefix, {"-c", "true & wait $!"}, cwd);
  *limit_holds = shell.exit_status != 0;
  return RunCommand(ProgramUnderTest(), prefix, args, cwd);
}

namespace {

ProgramRun RunCommand(const std::string& program,
                      const std::vector<std::string>& prefix,
                      const std::vector<std::string>& args,
                      const std::string& cwd) {
  // For cwd "/tmp/a" the files are /tmp/a.stdout and /tmp/a.stdout.err, outside cwd so that they
  // do not show up among the files a test lists there.
  const std::string out_path =
      cwd + "/../" + std::filesystem::path(cwd).filename().string() + ".stdout";
  const std::string err_path = out_path + ".err";
  std::vector<std::string> argv_strings = prefix;
  argv_strings.push_back(program);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_strings, which must not change from here until execv.
  for (std::string& s : argv_strings) {
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Both files are opened before chdir, so a relative path means the same here as in the
    // parent's later read.
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0 ||
        dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      // _exit skips the exit handlers and stdio buffers inherited from the test process, which
      // would otherwise run or be flushed twice.
      _exit(127);
    }
    // execv does not search PATH, so the first word must be a path. It returns only on failure.
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  // A child killed by a signal leaves exit_status at its initial value.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
  }
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

}  // namespace

CTempDir::CTempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quenlith-test-XXXXXX")
          .string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  path_ = pattern;
}

CTempDir::~CTempDir() {
  // The error_code overloads report failure without throwing, which a destructor must not do.
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> CTempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling symlink counts as existing.
  return std::filesystem::symlink_status(path, ignored).type() !=
         std::filesystem::file_type::not_found;
}

// Overlapping matches count, as the search resumes one character on: "aa" occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

void SkipWithoutCorpus() {
  const ::testing::TestInfo* test =
      ::testing::UnitTest::GetInstance()->current_test_info();
  // GTEST_SKIP returns from this function only, so the caller must return by itself.
  GTEST_SKIP() << "no corpus at " QUENLITH_CORPUS_DIR ": "
               << (test != nullptr ? std::string(test->test_suite_name()) +
                                         "." + test->name()
                                   : std::string("this test"))
               << " walks the real drill files and is skipped";
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code error;
  // With the error overload a missing directory gives an empty list instead of an exception.
  for (const auto& entry :
       std::filesystem::directory_iterator(QUENLITH_CORPUS_DIR, error)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Banner() { return "Quenlith v0.1.1\n" QUENLITH_HOMEPAGE "\n"; }

namespace {

bool IsDepthWarning(const std::string& line) {
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  return line.rfind(
             "quenlith: warning: the drilling depth -z0.000 is the "
             "work's surface",
             0) == 0;
}

bool IsScaleWarning(const std::string& line) {
  return line.rfind("quenlith: warning: -u", 0) == 0 &&
         line.find(" gives neither millimetres nor inches") !=
             std::string::npos;
}

// Passes drop each line with its newline, and a last line without one as it stands; kept lines
// stay byte for byte.
template <typename Drop>
std::string WithoutLines(const std::string& err, Drop drop) {
  std::string kept;
  size_t from = 0;
  while (from < err.size()) {
    size_t end = err.find('\n', from);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(from, end - from);
    if (!drop(line)) {
      kept += line;
    }
    from = end;
  }
  return kept;
}

}  // namespace

std::string WithoutPlainDefaultWarnings(const std::string& err) {
  return WithoutLines(err, [](const std::string& line) {
    return IsScaleWarning(line) || IsDepthWarning(line);
  });
}

std::string WithoutDepthWarning(const std::string& err) {
  return WithoutLines(err, IsDepthWarning);
}

// Returns -1 if no time is found. "Job time: 2 min 5 s" gives 125.
double ReportedJobSeconds(const std::string& report) {
  const size_t at = report.find("Job time: ");
  if (at == std::string::npos) {
    return -1;
  }
  long minutes = 0;
  long seconds = 0;
  // 10 is the length of "Job time: ".
  const char* text = report.c_str() + at + 10;
  if (std::sscanf(text, "%ld min %ld s", &minutes, &seconds) == 2) {
    return static_cast<double>(minutes * 60 + seconds);
  }
  // For "45 s" the first pattern stops at "min" after one number, so the text is parsed again as
  // seconds.
  return std::sscanf(text, "%ld s", &seconds) == 1
             ? static_cast<double>(seconds)
             : -1;
}

unsigned long ProcessThatIsGone() {
  const pid_t gone = fork();
  if (gone == 0) {
    _exit(0);
  }
  // Until it is reaped, the exited child still occupies its process id.
  waitpid(gone, nullptr, 0);
  return static_cast<unsigned long>(gone);
}
