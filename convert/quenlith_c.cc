// quenlith/quenlith_c.h on quenlith/quenlith.h: a session is memory files
// and the last run. Every index and pointer a caller gives is checked, as
// a foreign caller's mistakes would otherwise read past an array.
#include "quenlith/quenlith_c.h"

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "convert/diagnostics.h"
#include "convert/messages.h"
#include "quenlith/quenlith.h"

// Owns all text and file bytes handed to C, so those pointers last only until the member behind
// them is rewritten or the session is freed. Inputs stay from one run to the next; files and
// result are replaced by each run that starts.
struct qn_session {
  quenlith::MemoryInputs inputs;
  std::vector<std::pair<std::string, std::string>> files;  // the last run's
  quenlith::Result result;
  std::string json;   // qn_result_json's text
  std::string table;  // qn_option_table's text
  qn_warning_fn warning = nullptr;
  void* warning_context = nullptr;
  qn_progress_fn progress = nullptr;
  void* progress_context = nullptr;
};

namespace {

// qn_error_kind casts the C++ kind straight to an int, so a shift in either numbering must stop
// the build.
static_assert(QN_ERROR_OUT_OF_MEMORY ==
                  static_cast<int>(quenlith::ErrorKind::kOutOfMemory),
              "the C kinds are the C++ kinds");
static_assert(QN_ERROR_MACHINE ==
                  static_cast<int>(quenlith::ErrorKind::kMachine),
              "the C kinds are the C++ kinds");

// Returns null for a null session or an index outside the list: with two files, only 0 and 1 give
// one. The pointer goes stale when qn_convert clears the list.
const std::pair<std::string, std::string>* FileAt(const qn_session* session,
                                                  int index) {
  if (session == nullptr || index < 0 ||
      static_cast<size_t>(index) >= session->files.size()) {
    return nullptr;
  }
  return &session->files[static_cast<size_t>(index)];
}

// Copies each hook and its context by value, so a run uses the pair set when it began. `session`
// must not be null; qn_convert has checked it by then.
quenlith::Hooks HooksOf(const qn_session* session) {
  quenlith::Hooks hooks;
  if (session->warning != nullptr) {
    hooks.warning =
        [hook = session->warning, context = session->warning_context](
            const std::string& text) { hook(text.c_str(), context); };
  }
  if (session->progress != nullptr) {
    hooks.progress = [hook = session->progress,
                      context = session->progress_context](
                         quenlith::Stage stage, double share) {
      hook(static_cast<int>(stage), share, context);
    };
  }
  return hooks;
}

// Built through Diagnostics, so that status and error agree with each other as in any reported
// failure.
quenlith::Result OutOfMemory() {
  Diagnostics d;
  ReportOutOfMemory(&d);
  quenlith::Result result;
  result.status = d.error().status;
  result.error = d.error();
  return result;
}

}  // namespace

extern "C" {

qn_session* qn_session_new(void) { return new (std::nothrow) qn_session; }

// A null session is allowed, as deleting null does nothing.
void qn_session_free(qn_session* session) { delete session; }

// A null hook turns warnings off, since HooksOf then installs none. The context is only stored and
// passed back, so it must stay valid for as long as the hook uses it.
void qn_set_warning_hook(qn_session* session, qn_warning_fn hook,
                         void* context) {
  if (session != nullptr) {
    session->warning = hook;
    session->warning_context = context;
  }
}

void qn_set_progress_hook(qn_session* session, qn_progress_fn hook,
                          void* context) {
  if (session != nullptr) {
    session->progress = hook;
    session->progress_context = context;
  }
}

int qn_add_input(qn_session* session, const char* name, const char* bytes,
                 size_t size) {
  // Null bytes are accepted with size 0, which adds an empty file.
  if (session == nullptr || name == nullptr || (bytes == nullptr && size > 0)) {
    return -1;
  }
  try {
    // The size alone sets the length, so zero bytes inside the data are kept. The string is a copy
    // of the caller's buffer.
    session->inputs.Add(name,
                        size > 0 ? std::string(bytes, size) : std::string());
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

// Returns the run's status, or QN_BAD_CALL before anything is changed, so after a bad call the
// earlier run's files and result can still be read.
int qn_convert(qn_session* session, int argc, const char* const* argv) {
  if (session == nullptr || argc < 0 || (argv == nullptr && argc > 0)) {
    return QN_BAD_CALL;
  }
  // A std::string cannot be made from a null pointer, so every argument is checked before the
  // copy.
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) {
      return QN_BAD_CALL;
    }
  }
  const std::vector<std::string> arguments(argv, argv + argc);
  session->files.clear();
  // No exception crosses into C: memory that runs out outside the
  // conversion's own guard fails the run as inside it.
  try {
    quenlith::MemoryOutputs outputs;
    session->result = quenlith::ConvertArguments(arguments, &session->inputs,
                                                 &outputs, HooksOf(session));
    // Only a run with status 0 hands over its files; whatever a failed run had put in `outputs` is
    // dropped with it.
    if (session->result.status == 0) {
      session->files = outputs.Files();
    }
  } catch (const std::bad_alloc&) {
    // Memory can also run out while the files of a successful run are being fetched, so both the
    // list and the result are replaced, and no success is left standing without its files.
    session->files.clear();
    session->result = OutOfMemory();
  }
  return session->result.status;
}

int qn_error_kind(const qn_session* session) {
  return session == nullptr ? QN_ERROR_NONE
                            : static_cast<int>(session->result.error.kind);
}

// Each call rewrites the stored text, so a pointer from an earlier call must not be used after it.
const char* qn_result_json(qn_session* session) {
  if (session == nullptr) {
    return nullptr;
  }
  session->json = quenlith::ResultJson(session->result);
  return session->json.c_str();
}

int qn_file_count(const qn_session* session) {
  return session == nullptr ? 0 : static_cast<int>(session->files.size());
}

const char* qn_file_name(const qn_session* session, int index) {
  const auto* file = FileAt(session, index);
  return file == nullptr ? nullptr : file->first.c_str();
}

// The bytes may contain zeros, so their length comes from qn_file_size.
const char* qn_file_data(const qn_session* session, int index) {
  const auto* file = FileAt(session, index);
  return file == nullptr ? nullptr : file->second.data();
}

// 0 means an empty file or a bad index; qn_file_data tells them apart, being null only for the bad
// index.
size_t qn_file_size(const qn_session* session, int index) {
  const auto* file = FileAt(session, index);
  return file == nullptr ? 0 : file->second.size();
}

// Kept apart from the result's text, so asking for one does not disturb the other.
const char* qn_option_table(qn_session* session) {
  if (session == nullptr) {
    return nullptr;
  }
  session->table = quenlith::OptionTableJson();
  return session->table.c_str();
}

const char* qn_version(void) { return quenlith::Version(); }

}  // extern "C"
