// The functions of quenlith/quenlith.h beside the conversion itself: the
// names of the error kinds, the result as JSON, the option table and the
// version.
#include <string>

#include "base/text.h"
#include "convert/option_table.h"
#include "quenlith/quenlith.h"

namespace quenlith {

namespace {

// In the order of ErrorKind.
constexpr const char* kErrorKindNames[] = {
    "none",    "usage",  "option",    "input-unreadable", "input-content",
    "machine", "output", "cancelled", "out-of-memory",
};
static_assert(std::size(kErrorKindNames) ==
                  static_cast<size_t>(ErrorKind::kOutOfMemory) + 1,
              "every error kind has its name");

}  // namespace

const char* ErrorKindName(ErrorKind kind) {
  return kErrorKindNames[static_cast<size_t>(kind)];
}

std::string ResultJson(const Result& result) {
  const std::vector<std::string> none;
  return std::string("{\"version\": ") + JsonString(Version()) +
         ", \"status\": " + std::to_string(result.status) +
         ", \"kind\": " + JsonString(ErrorKindName(result.error.kind)) +
         ", \"error\": " + JsonString(result.error.text) +
         ", \"concerns\": " + JsonString(result.error.concerns) +
         ", \"report\": " + JsonString(result.report) +
         ", \"report_json\": " + JsonString(result.report_json) +
         ", \"warnings\": " + JsonStringList(result.warnings) +
         ", \"files\": " +
         JsonStringList(result.status == 0 ? result.outputs : none) + "}";
}

std::string OptionTableJson() { return ::OptionTableJson(); }

const char* Version() { return QUENLITH_VERSION_STRING; }

}  // namespace quenlith
