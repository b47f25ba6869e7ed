// The Windows side of the input and output files.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/input_file.h"
#include "app/output_file.h"
#include "app/temp_name.h"
#include "app/temp_registry.h"

namespace {

// Attempts at a fresh temporary name before giving up.
constexpr int kMaxTempAttempts = 100;

HANDLE AsHandle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
intptr_t FromHandle(HANDLE handle) {
  return reinterpret_cast<intptr_t>(handle);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    return ".";
  }
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The volume and file index: the same for every name of one file.
bool IdentityOf(HANDLE file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    return false;
  }
  *identity = {
      info.dwVolumeSerialNumber,
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
      true,
      {}};
  return true;
}

// The identity of whatever `path` names, a folder too; opening for no
// access at all touches nothing.
bool IdentityOfName(const std::string& path, FileIdentity* identity) {
  HANDLE file = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = IdentityOf(file, identity);
  CloseHandle(file);
  return known;
}

}  // namespace

bool IdentifyPath(const std::string& path, FileIdentity* identity) {
  if (IdentityOfName(path, identity)) {
    return true;
  }
  const DWORD error = GetLastError();
  if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
      !IdentityOfName(DirectoryOf(path), identity)) {
    return false;
  }
  // NTFS and FAT compare names without case.
  std::string name = BaseNameOf(path);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  identity->name_in_folder = name;
  return true;
}

CInputFile::~CInputFile() {
  if (fd_ >= 0) {
    CloseHandle(AsHandle(fd_));
  }
}

bool CInputFile::Open(const std::string& path) {
  // No sharing for writers: nobody may change the file while it is read.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  fd_ = FromHandle(file);
  regular_ = GetFileType(file) == FILE_TYPE_DISK;
  LARGE_INTEGER size;
  if (regular_ && GetFileSizeEx(file, &size)) {
    size_at_open_ = static_cast<uint64_t>(size.QuadPart);
  }
  if (!IdentityOf(file, &identity_)) {
    identity_ = {};
  }
  return true;
}

bool CInputFile::Read(char* buffer, size_t size, size_t* got) {
  DWORD n = 0;
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(AsHandle(fd_), buffer, want, &n, nullptr)) {
    // A pipe whose writer has gone is the end of the data.
    if (GetLastError() == ERROR_BROKEN_PIPE) {
      *got = 0;
      return true;
    }
    return false;
  }
  bytes_read_ += n;
  *got = n;
  return n > 0 || !(regular_ && bytes_read_ < size_at_open_);
}

COutputFile::~COutputFile() { Discard(); }

void COutputFile::Discard() {
  if (fd_ >= 0) {
    CloseHandle(AsHandle(fd_));
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    DeleteFileA(temp_path_.c_str());
    temp_path_.clear();
  }
  ForgetTempFile(temp_slot_);
  temp_slot_ = -1;
}

namespace {

quenlith::OutputRefusal RefusalOf(DWORD error) {
  switch (error) {
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
    return quenlith::OutputRefusal::kNotPermitted;
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_NAME:
    return quenlith::OutputRefusal::kNoFolder;
  case ERROR_WRITE_PROTECT:
    return quenlith::OutputRefusal::kReadOnlyDisk;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return quenlith::OutputRefusal::kDiskFull;
  default:
    return quenlith::OutputRefusal::kUnknown;
  }
}

}  // namespace

bool COutputFile::Open(const std::string& path, const FileIdentity& input) {
  target_path_ = path;
  refusal_ = quenlith::OutputRefusal::kUnknown;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      refusal_ = quenlith::OutputRefusal::kIsAFolder;
      return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      refusal_ = quenlith::OutputRefusal::kFileReadOnly;
      return false;
    }
    // Asking for no access at all still tells which file this is, even
    // while the input holds it.
    HANDLE existing = CreateFileA(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      refusal_ = RefusalOf(GetLastError());
      return false;
    }
    FileIdentity identity;
    const bool known = IdentityOf(existing, &identity);
    const DWORD type = GetFileType(existing);
    CloseHandle(existing);
    if (known && input.known && identity.device == input.device &&
        identity.inode == input.inode) {
      refusal_ = quenlith::OutputRefusal::kIsAnInput;
      return false;  // writing would destroy the file being read
    }
    if (type != FILE_TYPE_DISK) {
      // A device such as NUL cannot be replaced; it is written as it is.
      HANDLE device = CreateFileA(
          path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (device == INVALID_HANDLE_VALUE) {
        return false;
      }
      fd_ = FromHandle(device);
      return true;
    }
  } else if (const DWORD error = GetLastError();
             error != ERROR_FILE_NOT_FOUND) {
    refusal_ = RefusalOf(error);
    return false;
  }
  const std::string stem =
      DirectoryOf(path) + "\\" +
      TempNameStem(BaseNameOf(path), GetCurrentProcessId());
  for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
    std::string candidate = stem + std::to_string(attempt) + ".tmp";
    temp_slot_ = RememberTempFile(candidate);
    // Shared for deleting only, so that Ctrl-C can remove it while open.
    HANDLE file =
        CreateFileA(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      fd_ = FromHandle(file);
      temp_path_ = std::move(candidate);
      return true;
    }
    const DWORD error = GetLastError();
    ForgetTempFile(temp_slot_);
    temp_slot_ = -1;
    if (error != ERROR_FILE_EXISTS) {
      refusal_ = RefusalOf(error);
      return false;
    }
  }
  return false;
}

bool COutputFile::OpenStream(int) { return false; }

bool COutputFile::Write(std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    const DWORD chunk =
        data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
    if (!WriteFile(AsHandle(fd_), data.data(), chunk, &written, nullptr) ||
        written == 0) {
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

bool COutputFile::Prepare() {
  if (prepared_) {
    return true;
  }
  const HANDLE file = AsHandle(fd_);
  // On disk before it takes the name: after a power cut the name holds
  // the old text or the new.
  if (!temp_path_.empty() && !FlushFileBuffers(file)) {
    Discard();
    return false;
  }
  fd_ = -1;
  if (!CloseHandle(file)) {
    Discard();
    return false;
  }
  prepared_ = true;
  return true;
}

bool COutputFile::Commit() {
  if (!Prepare()) {
    return false;
  }
  if (temp_path_.empty()) {
    return true;
  }
  if (!MoveFileExA(temp_path_.c_str(), target_path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Discard();
    return false;
  }
  temp_path_.clear();
  ForgetTempFile(temp_slot_);
  temp_slot_ = -1;
  return true;
}

void COutputFile::MarkCommitted() {
  temp_path_.clear();
  ForgetTempFile(temp_slot_);
  temp_slot_ = -1;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool NamesAStream(const std::string& path) {
  // NUL, CON and the like are devices; a file name is not.
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool NamesARegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool WriteDurably(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()),
                      &written, nullptr) != 0 &&
            written == text.size() && FlushFileBuffers(file) != 0;
  ok = CloseHandle(file) != 0 && ok;
  return ok;
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsGone(unsigned long pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) {
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

COutputLock::~COutputLock() {
  if (handle_ != -1) {
    CloseHandle(AsHandle(handle_));  // deleted on close
  }
}

bool COutputLock::Take(const std::string& path, int wait_ms, bool* busy) {
  constexpr auto kPoll = std::chrono::milliseconds(20);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  *busy = false;
  for (;;) {
    // Opened by one process at a time, and gone when it closes, however
    // the process ends.
    HANDLE file = CreateFileA(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = FromHandle(file);
      path_ = path;
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      *busy = true;
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}
