// The outputs of one run take their names all together or not at all:
// each file an output replaces is moved aside first, the new ones are
// renamed in, and the old ones are put back on any failure; interruptions
// wait until the commit is done.
#ifndef QUENLITH_APP_COMMIT_H_
#define QUENLITH_APP_COMMIT_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/output_file.h"

// What an old output is called while the new one takes its name; it is
// removed once every new output is in. Left behind only by a power cut or
// a SIGKILL in the middle of a commit.
constexpr char kBackupSuffix[] = ".quenlith-old";

// One rename of the commit, `from` to `to`, replacing `to`: a test passes
// its own to fail or pause between the renames.
using RenameStep =
    std::function<bool(const std::string& from, const std::string& to)>;

enum CommitStatus {
  COMMIT_OK,
  COMMIT_BACKUP_EXISTS,     // `name` (a backup's) is taken: nothing was touched
  COMMIT_NOT_A_FILE,        // `name` is a directory or such: nothing touched
  COMMIT_JOURNAL_FAILED,    // the journal `name` could not be written
  COMMIT_FAILED,            // the output `name` could not be put in place
  COMMIT_LAST_STEP_FAILED,  // every output was in, then put back
};

// An old output the commit could not put back after a failure: its text
// lies under `backup`.
struct StrandedOutput {
  std::string name;  // as reported
  std::string backup;
};

struct CommitResult {
  CommitStatus status = COMMIT_OK;
  std::string name;
  // COMMIT_FAILED and COMMIT_LAST_STEP_FAILED: old outputs not put back
  // (the journal then stays, for the next run to finish putting them back).
  std::vector<StrandedOutput> stranded;
};

// What runs once every new output is in and before the old ones are let
// go (the report that tells of them): false puts every old output back.
using LastStep = std::function<bool()>;

// Commits `files` (each prepared, with the name it is reported by): after
// it, every output is new (COMMIT_OK) or every one is as it was. Only a
// regular file is replaced. Holds the catchable signals for its length;
// one that came meanwhile ends the run right after, saying which of the
// two the outputs are. With a `journal` (app/commit_journal.h) the commit
// is written down first, so that a kill at any point can be recovered by
// the next run. The files named in `removed` (an earlier run's programs
// that this one replaces under other names) go in the same commit: moved
// aside with the old outputs, and back with them on a failure.
CommitResult CommitAll(
    const std::vector<std::pair<COutputFile*, std::string>>& files,
    const RenameStep& rename = RenameReplacing,
    const LastStep& last_step = nullptr, const std::string& journal = {},
    const std::vector<std::string>& removed = {});

#endif  // QUENLITH_APP_COMMIT_H_
