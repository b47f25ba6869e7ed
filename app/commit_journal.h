// What makes a commit of several outputs recoverable, the way a database
// makes its own: before the first rename the commit writes down every
// output, the name its old file is moved aside to and the temporary file
// that holds the new one, and has that on disk. A run killed before it
// removed the journal leaves it, and the next run with the same -o,
// holding the lock, puts the old outputs back before anything else, or,
// where every temporary file had taken its name (all new outputs in),
// finishes the commit by removing the backups.
#ifndef QUENLITH_APP_COMMIT_JOURNAL_H_
#define QUENLITH_APP_COMMIT_JOURNAL_H_

#include <string>
#include <vector>

// The names beside the first output file that a run keeps for itself: no
// output may take them, nor a backup's or a temporary file's.
constexpr char kJournalSuffix[] = ".quenlith-journal";
constexpr char kLockSuffix[] = ".quenlith-lock";

// ".<name>.quenlith-journal" and ".<name>.quenlith-lock" beside `output`.
std::string JournalPathFor(const std::string& output);
std::string LockPathFor(const std::string& output);

// True when `path`'s file name is one a run keeps for itself: a backup
// (.quenlith-old), a journal, a lock or a temporary file.
bool IsReservedOutputName(const std::string& path);

// One output of a commit, by the names the file system knows.
struct JournalStep {
  std::string target;  // the output's name, its links followed
  std::string backup;  // where the old file goes; empty when none stood
  std::string temp;    // the temporary file of the new one; empty for a
                       // file the commit removes
};

// The journal's text for `steps`, whole: a reader tells a torn one.
std::string JournalText(const std::vector<JournalStep>& steps);
// The line a failed commit appends before it puts the old outputs back.
constexpr char kJournalRollBack[] = "back\n";

// What the next run did with a journal it found.
enum RecoveryKind {
  RECOVERY_NONE,         // no journal
  RECOVERY_ROLLED_BACK,  // the old outputs are back under their names
  RECOVERY_FINISHED,     // the new outputs were all in: backups removed
  RECOVERY_FAILED,       // a file could not be put back: `failed` says which
  RECOVERY_UNREADABLE,   // not a journal this program wrote; left alone
};

struct Recovery {
  RecoveryKind kind = RECOVERY_NONE;
  std::string journal;
  std::vector<std::string> touched;  // each output put back or removed
  std::string failed;                // RECOVERY_FAILED: the file in question
  std::string failed_backup;         // and where its old text lies
};

// Rolls the commit of `journal` back or forward, as far as it got. Called
// with the lock held, so the run that wrote it is gone.
Recovery RecoverCommit(const std::string& journal);

// Removes the temporary files beside each of `outputs` whose process is
// gone (a run that was killed). Returns their names.
std::vector<std::string> RemoveStaleTempFiles(
    const std::vector<std::string>& outputs);

#endif  // QUENLITH_APP_COMMIT_JOURNAL_H_
