// The temporary files a run has made and not yet given their names, kept
// where an interruption can find them: Ctrl-C, SIGTERM, SIGHUP or SIGPIPE
// (Ctrl-C and Ctrl-Break on Windows) remove them, then end the process as
// the interruption would have, so the shell still sees it killed.
#ifndef QUENLITH_APP_TEMP_REGISTRY_H_
#define QUENLITH_APP_TEMP_REGISTRY_H_

#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

// Installs the handlers. Called once at start-up.
void RemoveTempFilesOnInterrupt();

// Remembers `path` as a temporary file (which may be about to be made).
// Returns its slot for ForgetTempFile, or -1 when it cannot be kept (a
// name too long, too many files): the file then stays behind if the run
// is interrupted, nothing worse.
int RememberTempFile(const std::string& path);

// The file of `slot` took its name or was removed. A slot of -1 is
// ignored.
void ForgetTempFile(int slot);

// What an interruption finds the outputs to be, for the line it says on
// standard error before the run ends by the signal.
enum OutputsState {
  OUTPUTS_OLD,    // every output as it was before the run (the default)
  OUTPUTS_NEW,    // the commit put every new output in
  OUTPUTS_MIXED,  // a failed commit could not put every old one back
};
void NoteOutputsState(OutputsState state);

// While one exists, the interruptions above wait: the outputs of a run take
// their names all together or not at all. Only for the calling thread, so
// made where it is the only one.
class CInterruptsHeld {
 public:
  CInterruptsHeld();
  ~CInterruptsHeld();
  CInterruptsHeld(const CInterruptsHeld&) = delete;
  CInterruptsHeld& operator=(const CInterruptsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t old_mask_;  // the mask it replaced
#endif
};

#endif  // QUENLITH_APP_TEMP_REGISTRY_H_
