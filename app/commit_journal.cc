#include "app/commit_journal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "app/commit.h"
#include "app/output_file.h"

namespace {

constexpr char kJournalHeader[] = "quenlith journal 1";
constexpr char kJournalEnd[] = "end";
constexpr std::string_view kTempMark = ".quenlith-";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string BesideAs(const std::string& output, const char* suffix) {
  const std::filesystem::path path(output);
  const std::string hidden = "." + path.filename().string() + suffix;
  return path.has_parent_path() ? (path.parent_path() / hidden).string()
                                : hidden;
}

// A field of a journal line: a tab or a line end in a name cannot end it.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}

// The journal as written: its steps, whether its list is whole, and
// whether the commit had failed and was putting the old outputs back.
struct JournalRead {
  bool readable = false;
  bool whole = false;
  bool rolling_back = false;
  std::vector<JournalStep> steps;
};

bool ReadStep(std::string_view line, JournalStep* step) {
  const size_t first = line.find('\t');
  const size_t second =
      first == std::string_view::npos ? first : line.find('\t', first + 1);
  if (second == std::string_view::npos) {
    return false;
  }
  step->target = Unescaped(line.substr(0, first));
  step->backup = Unescaped(line.substr(first + 1, second - first - 1));
  step->temp = Unescaped(line.substr(second + 1));
  // A file the commit removes has a backup and no temporary file.
  return !step->target.empty() &&
         (!step->temp.empty() || !step->backup.empty());
}

JournalRead ReadJournal(const std::string& path) {
  JournalRead read;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  if (!std::getline(file, line) || line != kJournalHeader) {
    return read;
  }
  read.readable = true;
  while (std::getline(file, line)) {
    if (line == kJournalEnd) {
      read.whole = true;
    } else if (read.whole && line + "\n" == kJournalRollBack) {
      read.rolling_back = true;
    } else if (!read.whole) {
      JournalStep step;
      if (!ReadStep(line, &step)) {
        read.readable = false;
        return read;
      }
      read.steps.push_back(step);
    }
  }
  return read;
}

// Puts back what a commit cut off had done: each old file under its name,
// each new output where nothing stood removed.
Recovery RollBack(const JournalRead& read, Recovery recovery) {
  for (auto step = read.steps.rbegin(); step != read.steps.rend(); ++step) {
    if (!step->backup.empty() && PathExists(step->backup)) {
      if (!RenameReplacing(step->backup, step->target)) {
        recovery.kind = RECOVERY_FAILED;
        recovery.failed = step->target;
        recovery.failed_backup = step->backup;
        return recovery;
      }
      recovery.touched.push_back(step->target);
    } else if (step->backup.empty() && !PathExists(step->temp) &&
               PathExists(step->target)) {
      // Its temporary file is gone because it took the name: the new one.
      RemoveFile(step->target);
      recovery.touched.push_back(step->target);
    }
    if (PathExists(step->temp)) {
      RemoveFile(step->temp);
    }
  }
  recovery.kind = RECOVERY_ROLLED_BACK;
  return recovery;
}

// A temporary file is gone once it took its output's name (the commit
// made them all before the journal): with all gone, every new output is
// in.
bool AllIn(const JournalRead& read) {
  return std::none_of(
      read.steps.begin(), read.steps.end(),
      [](const JournalStep& step) { return PathExists(step.temp); });
}

// Every new output was in: only the backups were left to remove.
Recovery Finish(const JournalRead& read, Recovery recovery) {
  for (const JournalStep& step : read.steps) {
    if (!step.backup.empty() && PathExists(step.backup)) {
      RemoveFile(step.backup);
      recovery.touched.push_back(step.backup);
    }
  }
  recovery.kind = RECOVERY_FINISHED;
  return recovery;
}

// The process number in ".<name>.quenlith-<pid>-<n>.tmp", or 0.
unsigned long TempFileProcess(std::string_view name) {
  if (name.empty() || name[0] != '.' || !EndsWith(name, ".tmp")) {
    return 0;
  }
  const size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos) {
    return 0;
  }
  std::string_view rest = name.substr(mark + kTempMark.size());
  rest.remove_suffix(4);  // ".tmp"
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) {
    return 0;
  }
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)) ||
      dash > 10) {
    return 0;
  }
  return std::stoul(std::string(rest.substr(0, dash)));
}

}  // namespace

std::string JournalPathFor(const std::string& output) {
  return BesideAs(output, kJournalSuffix);
}

std::string LockPathFor(const std::string& output) {
  return BesideAs(output, kLockSuffix);
}

bool IsReservedOutputName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return EndsWith(name, kBackupSuffix) || EndsWith(name, kJournalSuffix) ||
         EndsWith(name, kLockSuffix) || TempFileProcess(name) != 0;
}

std::string JournalText(const std::vector<JournalStep>& steps) {
  std::string text = std::string(kJournalHeader) + "\n";
  for (const JournalStep& step : steps) {
    text += Escaped(Absolute(step.target)) + "\t" +
            Escaped(step.backup.empty() ? "" : Absolute(step.backup)) + "\t" +
            Escaped(step.temp.empty() ? "" : Absolute(step.temp)) + "\n";
  }
  return text + kJournalEnd + "\n";
}

Recovery RecoverCommit(const std::string& journal) {
  Recovery recovery;
  if (!PathExists(journal)) {
    return recovery;
  }
  recovery.journal = journal;
  const JournalRead read = ReadJournal(journal);
  if (!read.readable) {
    recovery.kind = RECOVERY_UNREADABLE;
    return recovery;
  }
  // A list that is not whole was cut off while it was written, before
  // any rename: nothing was touched, and nothing is.
  if (!read.whole) {
    recovery.kind = RECOVERY_ROLLED_BACK;
  } else {
    recovery = !read.rolling_back && AllIn(read) ? Finish(read, recovery)
                                                 : RollBack(read, recovery);
  }
  if (recovery.kind != RECOVERY_FAILED) {
    RemoveFile(journal);
  }
  return recovery;
}

std::vector<std::string> RemoveStaleTempFiles(
    const std::vector<std::string>& outputs) {
  std::vector<std::filesystem::path> folders;
  for (const std::string& output : outputs) {
    const std::filesystem::path path(output);
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : ".";
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  std::vector<std::string> removed;
  const unsigned long self = CurrentProcessId();
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      const unsigned long pid = TempFileProcess(name);
      if (pid != 0 && pid != self && ProcessIsGone(pid)) {
        const std::string path =
            folder == "." ? name : (folder / name).string();
        if (RemoveFile(path)) {
          removed.push_back(path);
        }
      }
    }
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}
