// The page's way into the conversion. A session holds the files the user
// gave (in memory) and what the last run made; the page's worker fills
// it, converts with the options as the command line takes them, and reads
// the outputs back. Everything is the library's: these functions only
// carry bytes across.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "convert/conversion.h"
#include "convert/memory_files.h"
#include "convert/option_table.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define QUENLITH_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define QUENLITH_EXPORT
#endif

namespace {

struct Session {
  std::unique_ptr<MemoryInputs> inputs = std::make_unique<MemoryInputs>();
  std::unique_ptr<MemoryOutputs> outputs;
  std::vector<std::pair<std::string, std::string>> files;  // the last run's
  ConversionResult result;
  std::string json;   // qn_result_json's text
  std::string table;  // qn_option_table's text
};

#ifdef __EMSCRIPTEN__
// The worker hears each stage as it goes (Module.onProgress).
EM_JS(void, ReportProgress, (int stage, double share), {
  if (Module["onProgress"]) {
    Module["onProgress"](stage, share);
  }
});
#else
void ReportProgress(int, double) {}
#endif

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    lines.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  return lines;
}

std::string ResultJson(const Session& session) {
  const ConversionResult& result = session.result;
  std::string json = "{\"status\": " + std::to_string(result.status) +
                     ", \"error\": " + JsonString(result.error.text) +
                     ", \"concerns\": " + JsonString(result.error.concerns) +
                     ", \"report\": " + JsonString(result.report) +
                     ", \"report_json\": " + JsonString(result.report_json) +
                     ", \"warnings\": [";
  for (size_t i = 0; i < result.warnings.size(); ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(result.warnings[i]);
  }
  json += "], \"files\": [";
  for (size_t i = 0; i < session.files.size(); ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(session.files[i].first);
  }
  return json + "]}";
}

}  // namespace

extern "C" {

QUENLITH_EXPORT Session* qn_session_new() { return new Session; }

QUENLITH_EXPORT void qn_session_free(Session* session) { delete session; }

// The file `name` of `size` bytes at `bytes`, for the runs to come.
QUENLITH_EXPORT void qn_add_input(Session* session, const char* name,
                                  const char* bytes, int size) {
  session->inputs->Add(name, std::string(bytes, static_cast<size_t>(size)));
}

// Converts with `arguments`, one per line, as the command line takes them.
// A failed run keeps no output. Returns the exit status.
QUENLITH_EXPORT int qn_convert(Session* session, const char* arguments) {
  session->files.clear();
  session->outputs = std::make_unique<MemoryOutputs>();
  ConversionHooks hooks;
  hooks.progress = [](ConversionStage stage, double share) {
    ReportProgress(static_cast<int>(stage), share);
  };
  session->result = ConvertArguments(Lines(arguments), session->inputs.get(),
                                     session->outputs.get(), hooks);
  if (session->result.status == 0) {
    session->files = session->outputs->Files();
  }
  session->outputs.reset();
  return session->result.status;
}

// The last run as JSON: status, error, concerns, report, report_json,
// warnings and the names of its files.
QUENLITH_EXPORT const char* qn_result_json(Session* session) {
  session->json = ResultJson(*session);
  return session->json.c_str();
}

QUENLITH_EXPORT const char* qn_file_data(Session* session, int index) {
  return session->files[static_cast<size_t>(index)].second.data();
}

QUENLITH_EXPORT int qn_file_size(Session* session, int index) {
  return static_cast<int>(
      session->files[static_cast<size_t>(index)].second.size());
}

// The option table (convert/option_table.h) as JSON.
QUENLITH_EXPORT const char* qn_option_table(Session* session) {
  session->table = OptionTableJson();
  return session->table.c_str();
}

}  // extern "C"
