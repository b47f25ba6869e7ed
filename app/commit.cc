#include "app/commit.h"

#include "app/temp_registry.h"

namespace {

struct Step {
  COutputFile* file;
  const std::string* name;  // as reported
  std::string backup;       // empty when no file is replaced
  bool backed_up = false;
  bool renamed_in = false;
};

// Puts back what the commit did so far, the new files out and the old
// ones in.
void Undo(std::vector<Step>* steps, const RenameStep& rename) {
  for (auto step = steps->rbegin(); step != steps->rend(); ++step) {
    if (step->renamed_in && !step->backed_up) {
      // A new output where nothing stood: it goes again.
      RemoveFile(step->file->target_path());
    }
    if (step->backed_up) {
      rename(step->backup, step->file->target_path());
    }
  }
}

}  // namespace

CommitResult CommitAll(
    const std::vector<std::pair<COutputFile*, std::string>>& files,
    const RenameStep& rename, const LastStep& last_step) {
  std::vector<Step> steps;
  for (const auto& [file, name] : files) {
    if (file->temp_path().empty()) {
      continue;  // written straight through: nothing to rename
    }
    Step step{file, &name, "", false, false};
    if (PathExists(file->target_path())) {
      step.backup = file->target_path() + kBackupSuffix;
      // A backup name that is taken is never overwritten: it may be the
      // only copy left by an earlier commit that was cut off.
      if (PathExists(step.backup)) {
        return {COMMIT_BACKUP_EXISTS, step.backup};
      }
    }
    steps.push_back(step);
  }
  const CInterruptsHeld held;
  for (Step& step : steps) {
    if (!step.backup.empty()) {
      if (!rename(step.file->target_path(), step.backup)) {
        Undo(&steps, rename);
        return {COMMIT_FAILED, *step.name};
      }
      step.backed_up = true;
    }
  }
  for (Step& step : steps) {
    if (!rename(step.file->temp_path(), step.file->target_path())) {
      Undo(&steps, rename);
      return {COMMIT_FAILED, *step.name};
    }
    step.renamed_in = true;
    step.file->MarkCommitted();
  }
  if (last_step && !last_step()) {
    Undo(&steps, rename);
    return {COMMIT_LAST_STEP_FAILED, ""};
  }
  for (const Step& step : steps) {
    if (step.backed_up) {
      RemoveFile(step.backup);
    }
  }
  return {};
}
