// The page's way into the conversion: the library's C interface
// (quenlith/quenlith_c.h), which the worker calls, and one session maker
// of the page's own that reports each stage's progress to the worker
// (Module.onProgress) as it goes.
#include "quenlith/quenlith_c.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define QUENLITH_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define QUENLITH_EXPORT
#endif

namespace {

#ifdef __EMSCRIPTEN__
EM_JS(void, ReportProgress, (int stage, double share), {
  if (Module["onProgress"]) {
    Module["onProgress"](stage, share);
  }
});
#else
void ReportProgress(int, double) {}
#endif

void ProgressToPage(int stage, double share, void* /*context*/) {
  ReportProgress(stage, share);
}

}  // namespace

extern "C" {

// A session whose runs tell the page how far they are.
QUENLITH_EXPORT qn_session* qn_web_session_new() {
  qn_session* session = qn_session_new();
  qn_set_progress_hook(session, ProgressToPage, nullptr);
  return session;
}

}  // extern "C"
