#include "app/temp_registry.h"

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// A run makes one temporary file per output: the program (or one per tool
// of a split), the preview and the tool table.
constexpr int kMaxTempFiles = 320;
constexpr size_t kMaxTempPath = 4096;

enum SlotState { SLOT_EMPTY, SLOT_LIVE, SLOT_DONE };

// The one process-wide state besides the settings: a signal handler can
// reach nothing else. Slots are never reused within a run, and a name is
// written before its slot goes live, so the handler (on any thread) reads
// only whole names; the atomics are lock-free, as a handler needs.
char g_names[kMaxTempFiles][kMaxTempPath];
std::atomic<int> g_states[kMaxTempFiles];
std::atomic<int> g_next_slot{0};

void RemoveLiveTempFiles() {
  const int used = g_next_slot.load();
  for (int slot = 0; slot < used && slot < kMaxTempFiles; ++slot) {
    if (g_states[slot].load() == SLOT_LIVE) {
#ifdef _WIN32
      DeleteFileA(g_names[slot]);
#else
      unlink(g_names[slot]);
#endif
    }
  }
}

#ifdef _WIN32
// Set while the outputs take their names: the console handler waits.
std::atomic<bool> g_committing{false};

// Runs on a thread of its own; returning FALSE lets the default handler
// end the process (status 0xC000013A, STATUS_CONTROL_C_EXIT). During a
// commit it waits for the commit's end, so that the outputs are all new.
BOOL WINAPI OnConsoleInterrupt(DWORD) {
  while (g_committing.load()) {
    Sleep(1);
  }
  RemoveLiveTempFiles();
  return FALSE;
}
#else
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void OnInterrupt(int signal_number) {
  RemoveLiveTempFiles();
  // Ended by the signal itself, so that a shell loop stops as it should.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}
#endif

}  // namespace

void RemoveTempFilesOnInterrupt() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE);
#else
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kInterrupts) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (int signal_number : kInterrupts) {
    struct sigaction old;
    // A signal ignored by whoever started the program stays ignored.
    if (sigaction(signal_number, nullptr, &old) == 0 &&
        old.sa_handler != SIG_IGN) {
      sigaction(signal_number, &action, nullptr);
    }
  }
#endif
}

int RememberTempFile(const std::string& path) {
  if (path.size() >= kMaxTempPath) {
    return -1;
  }
  const int slot = g_next_slot.fetch_add(1);
  if (slot >= kMaxTempFiles) {
    return -1;
  }
  std::memcpy(g_names[slot], path.c_str(), path.size() + 1);
  g_states[slot].store(SLOT_LIVE);
  return slot;
}

void ForgetTempFile(int slot) {
  if (slot >= 0 && slot < kMaxTempFiles) {
    g_states[slot].store(SLOT_DONE);
  }
}

#ifdef _WIN32
CInterruptsHeld::CInterruptsHeld() { g_committing.store(true); }
CInterruptsHeld::~CInterruptsHeld() { g_committing.store(false); }
#else
CInterruptsHeld::CInterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : kInterrupts) {
    sigaddset(&held, signal_number);
  }
  pthread_sigmask(SIG_BLOCK, &held, &old_mask_);
}

CInterruptsHeld::~CInterruptsHeld() {
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}
#endif
