// Runs the built program in a directory of its own and captures what it
// prints, for the end-to-end tests.
#ifndef QUENLITH_TESTS_E2E_RUN_PROGRAM_H_
#define QUENLITH_TESTS_E2E_RUN_PROGRAM_H_

#include <string>
#include <vector>

struct ProgramRun {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string out;       // standard output
  std::string err;       // standard error, which must stay empty
};

// Runs the program with `args` (argv[1] onwards) in directory `cwd`.
ProgramRun RunQuenlith(const std::vector<std::string>& args,
                       const std::string& cwd);

// The same as an unprivileged user, so that permission checks apply when
// the tests run as the superuser: through setpriv as "nobody" when root,
// directly otherwise. Returns false in *ran when that is not possible.
ProgramRun RunQuenlithUnprivileged(const std::vector<std::string>& args,
                                   const std::string& cwd, bool* ran);

// The same with the processes of the user it runs as limited to one, so
// that the program cannot start a thread: through prlimit, as "nobody"
// through setpriv when root (whom the limit does not bind). Returns false
// in *ran when that is not possible; *limit_holds tells whether a shell
// under the same limit was refused a child, as the program's threads are.
ProgramRun RunQuenlithWithoutThreads(const std::vector<std::string>& args,
                                     const std::string& cwd, bool* ran,
                                     bool* limit_holds);

// A fresh directory, removed with everything in it when the object dies.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// `err` without the warnings the small test files draw by the plain
// reading's defaults: -u giving neither millimetres nor inches, and the
// depth Z0 drilling nothing.
std::string WithoutPlainDefaultWarnings(const std::string& err);
// `err` without the depth's warning alone.
std::string WithoutDepthWarning(const std::string& err);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool FileExists(const std::string& path);

// The program the end-to-end tests run: this build's, or, with
// QUENLITH_TEST_WINDOWS_EXE naming a Quenlith.exe in the environment, that
// Windows build under Wine (through tests/wine/quenlith-wine.sh), so that
// one build of the tests serves both.
const std::string& ProgramUnderTest();

// True when the program under test is the Windows build run under Wine:
// tests of POSIX file semantics (links, devices, modes) then skip.
bool TestingWindowsBuild();

// Runs this platform's own build, whatever program is under test.
ProgramRun RunNativeQuenlith(const std::vector<std::string>& args,
                             const std::string& cwd);

// The times `word` stands in `text`.
size_t CountOf(const std::string& text, const std::string& word);

// The number of a process that ran and is gone (POSIX): what the
// temporary files of a killed run carry.
unsigned long ProcessThatIsGone();

// The real drill files of the corpus, sorted; empty where it is absent.
std::vector<std::string> CorpusFiles();

// Marks the running test skipped because it walks the corpus and the
// corpus is absent, naming the test and where the corpus was looked for.
// Every test that walks the corpus skips through here: a clone with
// nothing beside it passes, and says what it did not run.
//   if (files.empty()) { return SkipWithoutCorpus(); }
void SkipWithoutCorpus();

// The seconds of a report's "Job time: 12 min 05 s" (or "35 s") line; -1
// without one.
double ReportedJobSeconds(const std::string& report);

// The two banner lines every run starts with.
std::string Banner();

#endif  // QUENLITH_TESTS_E2E_RUN_PROGRAM_H_
