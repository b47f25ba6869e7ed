#include "drill/run_cutter.h"

#include <algorithm>

namespace {
constexpr size_t kMaxBlock = size_t{1} << 20;
}  // namespace

CRunCutter::CRunCutter(ByteSource* source, size_t run_size)
    : source_(source), run_size_(run_size) {}

bool CRunCutter::ReadMore(std::string* run) {
  if (at_end_) {
    return false;
  }
  // A run is read a block at a time; a line longer than that makes the
  // reads grow with it.
  const size_t old_size = run->size();
  const size_t wanted = std::max(std::min(run_size_, kMaxBlock), old_size);
  run->resize(old_size + wanted);
  size_t got = 0;
  if (!source_->Read(&(*run)[old_size], wanted, &got)) {
    failed_ = true;
    got = 0;
  }
  const size_t text = BytesBeforeCtrlZ(run->data() + old_size, got);
  at_end_ = text < got || got == 0;
  run->resize(old_size + text);
  return text > 0;
}

bool CRunCutter::Next(std::string* run) {
  run->assign(carry_);
  carry_.clear();
  // The run ends at the first line end at or after its run_size-th byte.
  size_t searched = run_size_ - 1;
  for (;;) {
    if (run->size() > searched) {
      const size_t lf = run->find('\n', searched);
      if (lf != std::string::npos) {
        carry_.assign(*run, lf + 1, std::string::npos);
        run->resize(lf + 1);
        return true;
      }
      searched = run->size();
    }
    if (!ReadMore(run)) {
      break;
    }
  }
  if (failed_) {
    // The bytes after the last line end may be a line cut short.
    const size_t last_lf = run->rfind('\n');
    run->resize(last_lf == std::string::npos ? 0 : last_lf + 1);
  }
  return !run->empty();
}
