#include "app/commit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/commit_journal.h"
#include "app/temp_registry.h"
#include "convert/messages.h"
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

// A rename that fails at the `failing`th call, counted in *renames.
RenameStep FailingRename(int failing, int* renames) {
  return [failing, renames](const std::string& from, const std::string& to) {
    return ++*renames != failing && RenameReplacing(from, to);
  };
}

// Whichever rename fails, every output is as it was and nothing is left
// beside them; when none fails, every output is new and no backup stays.
TEST(CommitAll, AFailedRenameAnywherePutsEveryOldOutputBack) {
  for (int failing = 1; failing <= 6; ++failing) {
    SCOPED_TRACE(failing);
    CTempDir dir;
    WriteOldOutputs(dir);
    int renames = 0;
    const RenameStep fail_one = FailingRename(failing, &renames);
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
      CTempDir elsewhere;
      const std::string said = elsewhere / "stderr.txt";
      WriteOldOutputs(dir);
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t pid = fork();
      if (pid == 0) {
        close(ready[0]);
        RemoveTempFilesOnInterrupt();
        ThreeOutputs outputs;
        PrepareNewOutputs(dir, &outputs);
        // The parent's clock starts at the first rename, inside the
        // commit, however slow the machine is in reaching it.
        bool started = false;
        const RenameStep slow = [&](const std::string& from,
                                    const std::string& to) {
          if (!started) {
            started = true;
            (void)!write(ready[1], "x", 1);
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(15));
          return RenameReplacing(from, to);
        };
        // What the interruption says goes where the parent reads it.
        if (!freopen(said.c_str(), "w", stderr)) {
          _exit(4);
        }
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
      EXPECT_EQ(ReadFile(said), InterruptedNewOutputsText());
    }
  }
}

// One output replaces its old file by a single rename, which leaves the
// name old or new at every moment: nothing is moved aside or written down.
TEST(CommitAll, OneOutputIsReplacedByOneRename) {
  CTempDir dir;
  WriteFile(dir / "board.nc", "old program\n");
  const std::string journal = JournalPathFor(dir / "board.nc");
  COutputFile file;
  ASSERT_TRUE(file.Open(dir / "board.nc", FileIdentity{}));
  ASSERT_TRUE(file.Write("new program\n"));
  ASSERT_TRUE(file.Prepare());
  int renames = 0;
  const RenameStep counted = [&](const std::string& from,
                                 const std::string& to) {
    ++renames;
    EXPECT_FALSE(FileExists(journal));
    EXPECT_FALSE(FileExists(dir / "board.nc.quenlith-old"));
    return RenameReplacing(from, to);
  };
  const CommitResult result =
      CommitAll({{&file, "board.nc"}}, counted, nullptr, journal);
  EXPECT_EQ(result.status, COMMIT_OK);
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(ReadFile(dir / "board.nc"), "new program\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.nc"}));
}

// A directory made at an output's name during the run is somebody's: it
// is neither moved aside nor replaced, and nothing else is either.
TEST(CommitAll, OnlyARegularFileIsReplaced) {
  CTempDir dir;
  WriteOldOutputs(dir);
  ThreeOutputs outputs;
  PrepareNewOutputs(dir, &outputs);
  ASSERT_EQ(std::remove((dir / "board.svg").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "board.svg").c_str(), 0755), 0);
  WriteFile(dir / "board.svg/inside.txt", "kept\n");
  const CommitResult result = CommitAll(outputs.named);
  EXPECT_EQ(result.status, COMMIT_NOT_A_FILE);
  EXPECT_EQ(result.name, "board.svg");
  EXPECT_EQ(ReadFile(dir / "board.nc"), "old program\n");
  EXPECT_EQ(ReadFile(dir / "board.svg/inside.txt"), "kept\n");
  EXPECT_FALSE(FileExists(dir / "board.tbl"));
}

// Where a failed commit cannot put an old output back either, it says
// where that output lies, and the journal stays for the next run, which
// puts it back.
TEST(CommitAll, AnOldOutputThatCannotBePutBackIsNamedAndRecoveredLater) {
  CTempDir dir;
  WriteOldOutputs(dir);
  const std::string journal = JournalPathFor(dir / "board.nc");
  int renames = 0;
  // The third rename (the new program in) fails, and so does putting the
  // old program back.
  const RenameStep failing = [&](const std::string& from,
                                 const std::string& to) {
    ++renames;
    return renames != 3 && !(renames > 3 && to == dir / "board.nc") &&
           RenameReplacing(from, to);
  };
  {
    ThreeOutputs outputs;
    PrepareNewOutputs(dir, &outputs);
    const CommitResult result =
        CommitAll(outputs.named, failing, nullptr, journal);
    EXPECT_EQ(result.status, COMMIT_FAILED);
    ASSERT_EQ(result.stranded.size(), 1u);
    EXPECT_EQ(result.stranded[0].name, "board.nc");
    EXPECT_EQ(result.stranded[0].backup, dir / "board.nc.quenlith-old");
  }
  EXPECT_TRUE(FileExists(journal));
  const Recovery recovery = RecoverCommit(journal);
  EXPECT_EQ(recovery.kind, RECOVERY_ROLLED_BACK);
  EXPECT_TRUE(AllOld(dir));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.nc", "board.svg"}));
}

// The commit killed at each of its steps (SIGKILL: nothing of the program
// runs after it), then the next run's recovery: every old output back
// where the new ones were not all in, every new one kept where they were,
// and nothing left beside them once the temporary files of the killed run
// are removed.
TEST(CommitAll, AKillAtAnyStepIsRolledBackOrFinishedByTheNextRun) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX signals";
  }
  // Two backups and three renames in, the last step, the backups' removal.
  for (int killed_at = 1; killed_at <= 7; ++killed_at) {
    SCOPED_TRACE("killed at step " + std::to_string(killed_at));
    CTempDir dir;
    WriteOldOutputs(dir);
    const std::string journal = JournalPathFor(dir / "board.nc");
    const pid_t pid = fork();
    if (pid == 0) {
      int steps = 0;
      const auto step = [&] {
        if (++steps == killed_at) {
          kill(getpid(), SIGKILL);
        }
      };
      const RenameStep renaming = [&](const std::string& from,
                                      const std::string& to) {
        step();
        return RenameReplacing(from, to);
      };
      ThreeOutputs outputs;
      PrepareNewOutputs(dir, &outputs);
      const CommitResult result = CommitAll(
          outputs.named, renaming,
          [&] {
            step();
            return true;
          },
          journal);
      step();  // after the commit: nothing is left to recover
      _exit(result.status == COMMIT_OK ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const Recovery recovery = RecoverCommit(journal);
    // From the sixth step, the last one, every new output is in: the
    // backups alone remain, and the commit is finished.
    const bool all_in = killed_at >= 6;
    EXPECT_EQ(recovery.kind, killed_at == 7   ? RECOVERY_NONE
                             : killed_at == 6 ? RECOVERY_FINISHED
                                              : RECOVERY_ROLLED_BACK);
    EXPECT_TRUE(all_in ? AllNew(dir) : AllOld(dir));
    RemoveStaleTempFiles({dir / "board.nc"});
    EXPECT_EQ(dir.List(),
              all_in ? (std::vector<std::string>{"board.nc", "board.svg",
                                                 "board.tbl"})
                     : (std::vector<std::string>{"board.nc", "board.svg"}));
  }
}

// A file the commit removes (--clean-split: an earlier run's program for
// other tools) goes with the outputs or not at all: a failed rename
// anywhere puts it back with the old outputs; a kill at any step is rolled
// back or finished by the next run, it too.
TEST(CommitAll, AFileRemovedGoesWithTheOutputsOrNotAtAll) {
  const std::string kOldSplit = "old split program\n";
  // One backup of the removed file, two of old outputs, three renames in.
  for (int failing = 1; failing <= 7; ++failing) {
    SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
    CTempDir dir;
    WriteOldOutputs(dir);
    WriteFile(dir / "board-T9.nc", kOldSplit);
    int renames = 0;
    const RenameStep fail_one = FailingRename(failing, &renames);
    {
      ThreeOutputs outputs;
      PrepareNewOutputs(dir, &outputs);
      const CommitResult result =
          CommitAll(outputs.named, fail_one, nullptr,
                    JournalPathFor(dir / "board.nc"), {dir / "board-T9.nc"});
      EXPECT_EQ(result.status, failing <= 6 ? COMMIT_FAILED : COMMIT_OK);
    }
    if (failing <= 6) {
      EXPECT_TRUE(AllOld(dir));
      EXPECT_EQ(ReadFile(dir / "board-T9.nc"), kOldSplit);
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"board-T9.nc", "board.nc",
                                                      "board.svg"}));
    } else {
      EXPECT_TRUE(AllNew(dir));
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.nc", "board.svg",
                                                      "board.tbl"}));
    }
  }
  if (TestingWindowsBuild()) {
    return;  // POSIX signals
  }
  // Three backups and three renames in, then the backups' removal.
  for (int killed_at = 1; killed_at <= 7; ++killed_at) {
    SCOPED_TRACE("killed at step " + std::to_string(killed_at));
    CTempDir dir;
    WriteOldOutputs(dir);
    WriteFile(dir / "board-T9.nc", kOldSplit);
    const std::string journal = JournalPathFor(dir / "board.nc");
    const pid_t pid = fork();
    if (pid == 0) {
      int steps = 0;
      const RenameStep renaming = [&](const std::string& from,
                                      const std::string& to) {
        if (++steps == killed_at) {
          kill(getpid(), SIGKILL);
        }
        return RenameReplacing(from, to);
      };
      ThreeOutputs outputs;
      PrepareNewOutputs(dir, &outputs);
      CommitAll(outputs.named, renaming, nullptr, journal,
                {dir / "board-T9.nc"});
      kill(getpid(), SIGKILL);  // done: nothing is left to recover
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    RecoverCommit(journal);
    RemoveStaleTempFiles({dir / "board.nc"});
    // From the seventh rename on, every new output was in.
    if (killed_at == 7) {
      EXPECT_TRUE(AllNew(dir));
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.nc", "board.svg",
                                                      "board.tbl"}));
    } else {
      EXPECT_TRUE(AllOld(dir));
      EXPECT_EQ(ReadFile(dir / "board-T9.nc"), kOldSplit);
      EXPECT_EQ(dir.List(), (std::vector<std::string>{"board-T9.nc", "board.nc",
                                                      "board.svg"}));
    }
  }
}

// Killed after every new output was in (no temporary file is left), with
// the backups still there, the next run finishes the commit.
TEST(RecoverCommit, AJournalWhoseNewOutputsAreAllInIsFinished) {
  CTempDir dir;
  WriteFile(dir / "board.nc", "new program\n");
  WriteFile(dir / "board.nc.quenlith-old", "old program\n");
  const std::string journal = JournalPathFor(dir / "board.nc");
  WriteFile(journal,
            JournalText({{dir / "board.nc", dir / "board.nc.quenlith-old",
                          dir / ".board.nc.quenlith-1-0.tmp"}}));
  const Recovery recovery = RecoverCommit(journal);
  EXPECT_EQ(recovery.kind, RECOVERY_FINISHED);
  EXPECT_EQ(recovery.touched,
            (std::vector<std::string>{dir / "board.nc.quenlith-old"}));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"board.nc"}));
  EXPECT_EQ(ReadFile(dir / "board.nc"), "new program\n");
}

// Names with a tab or a line end are written down and read back whole; a
// journal cut off before its end touches nothing; a file that is no
// journal of ours is left alone.
TEST(RecoverCommit, OddNamesTornAndForeignJournals) {
  CTempDir dir;
  const std::string odd = dir / "odd\tname\nhere.nc";
  WriteFile(odd + ".quenlith-old", "old\n");
  const std::string journal = JournalPathFor(odd);
  // Killed after the old file was moved aside, the new one not yet in.
  WriteFile(dir / ".odd.quenlith-1-0.tmp", "new\n");
  WriteFile(journal, JournalText({{odd, odd + ".quenlith-old",
                                   dir / ".odd.quenlith-1-0.tmp"}}));
  EXPECT_EQ(RecoverCommit(journal).kind, RECOVERY_ROLLED_BACK);
  EXPECT_EQ(ReadFile(odd), "old\n");
  EXPECT_FALSE(FileExists(journal));
  EXPECT_FALSE(FileExists(dir / ".odd.quenlith-1-0.tmp"));

  const std::string whole = JournalText({{odd, "", dir / ".x.tmp"}});
  WriteFile(journal, whole.substr(0, whole.size() - 4));  // no "end"
  EXPECT_EQ(RecoverCommit(journal).kind, RECOVERY_ROLLED_BACK);
  EXPECT_EQ(ReadFile(odd), "old\n");  // its temporary file is not gone: kept

  WriteFile(journal, "not a journal\n");
  EXPECT_EQ(RecoverCommit(journal).kind, RECOVERY_UNREADABLE);
  EXPECT_TRUE(FileExists(journal));
}

TEST(IsReservedOutputName, TheRunsOwnNames) {
  const std::pair<const char*, bool> kNamesAndReserved[] = {
      {"p.svg.quenlith-old", true},        {"dir/o.nc.quenlith-old", true},
      {".o.nc.quenlith-journal", true},    {".o.nc.quenlith-lock", true},
      {".o.nc.quenlith-1234-0.tmp", true}, {"o.nc", false},
      {"o.quenlith-old.nc", false},        {".o.nc.quenlith-x-0.tmp", false},
      {"quenlith-1-0.tmp", false},
  };
  for (const auto& [name, reserved] : kNamesAndReserved) {
    EXPECT_EQ(IsReservedOutputName(name), reserved) << name;
  }
}

// Only the temporary files of a process that is gone are removed: a
// running one's, and other files, stay.
TEST(RemoveStaleTempFiles, OnlyThoseOfAProcessThatIsGone) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "POSIX processes";
  }
  const unsigned long gone = ProcessThatIsGone();
  CTempDir dir;
  const std::string stale =
      ".board.nc.quenlith-" + std::to_string(gone) + "-0.tmp";
  const std::string running =
      ".board.nc.quenlith-" + std::to_string(getppid()) + "-0.tmp";
  WriteFile(dir / stale, "left\n");
  WriteFile(dir / running, "being written\n");
  WriteFile(dir / "board.nc", "kept\n");
  EXPECT_EQ(RemoveStaleTempFiles({dir / "board.nc"}),
            (std::vector<std::string>{dir / stale}));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{running, "board.nc"}));
}

}  // namespace
