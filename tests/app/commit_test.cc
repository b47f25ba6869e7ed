#include "app/commit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/temp_registry.h"
#include "tests/e2e/run_program.h"

namespace {

// Three outputs, two of which replace files: the program, the picture and
// the tool table of one run.
struct ThreeOutputs {
  std::vector<std::unique_ptr<COutputFile>> files;
  std::vector<std::pair<COutputFile*, std::string>> named;
};

const char* const kNames[] = {"board.nc", "board.svg", "board.tbl"};

void WriteOldOutputs(const CTempDir& dir) {
  WriteFile(dir / "board.nc", "old program\n");
  WriteFile(dir / "board.svg", "old picture\n");
  std::remove((dir / "board.tbl").c_str());
}

void PrepareNewOutputs(const CTempDir& dir, ThreeOutputs* outputs) {
  for (const char* name : kNames) {
    outputs->files.push_back(std::make_unique<COutputFile>());
    COutputFile* file = outputs->files.back().get();
    ASSERT_TRUE(file->Open(dir / name, FileIdentity{}));
    ASSERT_TRUE(file->Write(std::string("new ") + name + "\n"));
    ASSERT_TRUE(file->Prepare());
    outputs->named.emplace_back(file, name);
  }
}

bool AllOld(const CTempDir& dir) {
  return ReadFile(dir / "board.nc") == "old program\n" &&
         ReadFile(dir / "board.svg") == "old picture\n" &&
         !FileExists(dir / "board.tbl");
}

bool AllNew(const CTempDir& dir) {
  for (const char* name : kNames) {
    if (ReadFile(dir / name) != std::string("new ") + name + "\n") {
      return false;
    }
  }
  return true;
}

// Whichever rename fails, every output is as it was and nothing is left
// beside them; when none fails, every output is new and no backup stays.
TEST(CommitAll, AFailedRenameAnywherePutsEveryOldOutputBack) {
  for (int failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    CTempDir dir;
    WriteOldOutputs(dir);
    int renames = 0;
    const RenameStep fail_one = [&](const std::string& from,
                                    const std::string& to) {
      return ++renames != failing && RenameReplacing(from, to);
    };
    {
      ThreeOutputs outputs;
      PrepareNewOutputs(dir, &outputs);
      const CommitResult result = CommitAll(outputs.named, fail_one);
      // Two backups and three renames in: the sixth would be none.
      if (failing <= 5) {
        EXPECT_EQ(result.status, COMMIT_FAILED);
        EXPECT_TRUE(AllOld(dir));
      } else {
        EXPECT_EQ(result.status, COMMIT_OK);
        EXPECT_TRUE(AllNew(dir));
      }
    }
    const std::vector<std::string> expected =
        failing <= 5
            ? std::vector<std::string>{"board.nc", "board.svg"}
            : std::vector<std::string>{"board.nc", "board.svg", "board.tbl"};
    EXPECT_EQ(dir.List(), expected);
  }
}

// A backup name that is taken may be the only copy of an old output: it is
// never overwritten, and nothing is replaced.
TEST(CommitAll, ATakenBackupNameStopsTheCommitUntouched) {
  CTempDir dir;
  WriteOldOutputs(dir);
  WriteFile(dir / "board.svg.quenlith-old", "left by a power cut\n");
  ThreeOutputs outputs;
  PrepareNewOutputs(dir, &outputs);
  const CommitResult result = CommitAll(outputs.named);
  EXPECT_EQ(result.status, COMMIT_BACKUP_EXISTS);
  EXPECT_EQ(result.name, dir / "board.svg.quenlith-old");
  EXPECT_TRUE(AllOld(dir));
  EXPECT_EQ(ReadFile(dir / "board.svg.quenlith-old"), "left by a power cut\n");
}

// Killed while the commit renames (each rename made slow), the run still
// finishes the commit and then ends by the signal: all new, no backup.
TEST(CommitAll, ASignalDuringTheCommitWaitsForItsEnd) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX signals";
  }
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    for (const int at_ms : {5, 25, 55}) {
      SCOPED_TRACE(std::to_string(signal_number) + " at " +
                   std::to_string(at_ms) + " ms");
      CTempDir dir;
      WriteOldOutputs(dir);
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        close(ready[0]);
        RemoveTempFilesOnInterrupt();
        ThreeOutputs outputs;
        PrepareNewOutputs(dir, &outputs);
        const RenameStep slow = [](const std::string& from,
                                   const std::string& to) {
          std::this_thread::sleep_for(std::chrono::milliseconds(15));
          return RenameReplacing(from, to);
        };
        // The parent's clock starts as the commit does.
        (void)!write(ready[1], "x", 1);
        const CommitResult result = CommitAll(outputs.named, slow);
        _exit(result.status == COMMIT_OK ? 0 : 3);
      }
      close(ready[1]);
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      close(ready[0]);
      std::this_thread::sleep_for(std::chrono::milliseconds(at_ms));
      kill(pid, signal_number);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      EXPECT_TRUE(AllNew(dir));
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.nc", "board.svg",
                                                      "board.tbl"}));
    }
  }
}

}  // namespace
