#include "app/commit.h"

#include "app/commit_journal.h"
#include "app/temp_registry.h"

namespace {

struct Step {
  COutputFile* file;        // nullptr: a file the commit removes
  const std::string* name;  // as reported
  std::string backup;       // empty when no file is replaced
  bool backed_up = false;
  bool renamed_in = false;
  std::string removed;  // the file removed, when `file` is nullptr

  const std::string& target() const {
    return file != nullptr ? file->target_path() : removed;
  }
};

// Puts back what the commit did so far, the new files out and the old
// ones in. Returns the old outputs that could not be put back.
std::vector<StrandedOutput> Undo(std::vector<Step>* steps,
                                 const RenameStep& rename) {
  std::vector<StrandedOutput> stranded;
  for (auto step = steps->rbegin(); step != steps->rend(); ++step) {
    if (step->renamed_in && !step->backed_up) {
      // A new output where nothing stood: it goes again.
      RemoveFile(step->target());
    }
    if (step->backed_up && !rename(step->backup, step->target())) {
      stranded.push_back({*step->name, step->backup});
    }
  }
  return stranded;
}

std::vector<JournalStep> JournalSteps(const std::vector<Step>& steps) {
  std::vector<JournalStep> written;
  written.reserve(steps.size());
  for (const Step& step : steps) {
    written.push_back({step.target(), step.backup,
                       step.file != nullptr ? step.file->temp_path() : ""});
  }
  return written;
}

// After a failure: the old outputs back, the journal gone unless one of
// them could not be put back (the next run then tries again). The journal
// says so first: a run killed while it puts them back, or one that cannot,
// has its commit rolled back by the next run whatever became of its
// temporary files.
CommitResult Abandon(std::vector<Step>* steps, const RenameStep& rename,
                     const std::string& journal, const std::string& text,
                     CommitResult result) {
  if (!journal.empty()) {
    (void)WriteDurably(journal, text + kJournalRollBack);
  }
  result.stranded = Undo(steps, rename);
  NoteOutputsState(result.stranded.empty() ? OUTPUTS_OLD : OUTPUTS_MIXED);
  if (result.stranded.empty() && !journal.empty()) {
    RemoveFile(journal);
  }
  return result;
}

// Each output's step: its temporary file, and the backup its old file is
// moved to; the removed files' backups. Nothing is touched: a name in the
// way fails the commit before it begins.
CommitResult PlanSteps(
    const std::vector<std::pair<COutputFile*, std::string>>& files,
    const std::vector<std::string>& removed, std::vector<Step>* steps) {
  for (const std::string& name : removed) {
    if (!NamesARegularFile(name)) {
      return {COMMIT_NOT_A_FILE, name, {}};
    }
    Step step{nullptr, &name, name + kBackupSuffix, false, false, name};
    if (PathExists(step.backup)) {
      return {COMMIT_BACKUP_EXISTS, step.backup, {}};
    }
    steps->push_back(step);
  }
  for (const auto& [file, name] : files) {
    if (file->temp_path().empty()) {
      continue;  // written straight through: nothing to rename
    }
    Step step{file, &name, "", false, false, ""};
    if (PathExists(file->target_path())) {
      // A directory (or anything but a file) made at the name during the
      // run is somebody's, not an old output.
      if (!NamesARegularFile(file->target_path())) {
        return {COMMIT_NOT_A_FILE, name, {}};
      }
      step.backup = file->target_path() + kBackupSuffix;
      // A backup name that is taken is never overwritten: it may be the
      // only copy left by an earlier commit that was cut off.
      if (PathExists(step.backup)) {
        return {COMMIT_BACKUP_EXISTS, step.backup, {}};
      }
    }
    steps->push_back(step);
  }
  return {};
}

}  // namespace

CommitResult CommitAll(
    const std::vector<std::pair<COutputFile*, std::string>>& files,
    const RenameStep& rename, const LastStep& last_step,
    const std::string& journal, const std::vector<std::string>& removed) {
  std::vector<Step> steps;
  CommitResult planned = PlanSteps(files, removed, &steps);
  if (planned.status != COMMIT_OK) {
    return planned;
  }
  const CInterruptsHeld held;
  // One output, with no last step to undo it for: a rename replaces the
  // old file at once, so the name holds the old text or the new, and
  // there is nothing to move aside, write down or recover.
  if (steps.size() == 1 && !last_step && removed.empty()) {
    Step& step = steps.front();
    if (!rename(step.file->temp_path(), step.file->target_path())) {
      return {COMMIT_FAILED, *step.name, {}};
    }
    step.file->MarkCommitted();
    NoteOutputsState(OUTPUTS_NEW);
    return {};
  }
  const bool journaled = !journal.empty() && !steps.empty();
  const std::string journal_text =
      journaled ? JournalText(JournalSteps(steps)) : std::string();
  if (journaled && !WriteDurably(journal, journal_text)) {
    RemoveFile(journal);
    return {COMMIT_JOURNAL_FAILED, journal, {}};
  }
  const std::string kept_journal = journaled ? journal : std::string();
  for (Step& step : steps) {
    if (!step.backup.empty()) {
      if (!rename(step.target(), step.backup)) {
        return Abandon(&steps, rename, kept_journal, journal_text,
                       {COMMIT_FAILED, *step.name, {}});
      }
      step.backed_up = true;
    }
  }
  for (Step& step : steps) {
    if (step.file == nullptr) {
      continue;  // removed: its backup goes with the others
    }
    if (!rename(step.file->temp_path(), step.file->target_path())) {
      return Abandon(&steps, rename, kept_journal, journal_text,
                     {COMMIT_FAILED, *step.name, {}});
    }
    step.renamed_in = true;
    step.file->MarkCommitted();
  }
  if (last_step && !last_step()) {
    return Abandon(&steps, rename, kept_journal, journal_text,
                   {COMMIT_LAST_STEP_FAILED, "", {}});
  }
  // From here a cut-off commit is finished by the next run, not undone:
  // every temporary file took its name.
  NoteOutputsState(OUTPUTS_NEW);
  for (const Step& step : steps) {
    if (step.backed_up) {
      RemoveFile(step.backup);
    }
  }
  if (journaled) {
    RemoveFile(journal);
  }
  return {};
}
