#include "app/temp_registry.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "convert/messages.h"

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

std::atomic<int> g_outputs_state{OUTPUTS_OLD};

const char* OutputsStateText() {
  switch (g_outputs_state.load()) {
  case OUTPUTS_NEW:
    return InterruptedNewOutputsText();
  case OUTPUTS_MIXED:
    return InterruptedMixedOutputsText();
  default:
    return InterruptedOldOutputsText();
  }
}

// Only what a signal handler may call: one write of a whole literal.
void SayOutputsState() {
  const char* text = OutputsStateText();
#ifdef _WIN32
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text,
            static_cast<DWORD>(std::strlen(text)), &written, nullptr);
#else
  ssize_t written = write(2, text, std::strlen(text));
  (void)written;
#endif
}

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
  SayOutputsState();
  return FALSE;
}
#else
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void OnInterrupt(int signal_number) {
  RemoveLiveTempFiles();
  // SIGPIPE: standard error may be the pipe that closed; a line nobody
  // reads costs nothing.
  SayOutputsState();
  // Ended by the signal itself, so that a shell loop stops as it should.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  // The handler runs with the signal blocked: unblocked, it ends the
  // process at once, before any other line of this thread runs.
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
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

void NoteOutputsState(OutputsState state) { g_outputs_state.store(state); }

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
