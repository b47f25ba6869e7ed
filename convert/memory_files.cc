// The memory files of quenlith/files.h: the page's dropped files and its
// downloads, a library caller's buffers, and the tests' fixtures.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_stream.h"
#include "quenlith/files.h"

namespace quenlith {

// Defined ahead of the members below because they create, read and destroy Sink objects, which
// needs the complete type.
class MemoryOutputs::Sink : public ByteSink {
 public:
  // Appends, so several writes to one output join up in the order they come; it cannot report
  // failure.
  bool Write(std::string_view data) override {
    text.append(data);
    return true;
  }
  std::string text;
};

MemoryOutputs::MemoryOutputs() = default;
MemoryOutputs::~MemoryOutputs() = default;

void MemoryInputs::Add(const std::string& name, std::string bytes) {
  // Adding a name again replaces the earlier bytes.
  files_[name] = std::move(bytes);
}

std::unique_ptr<ByteSource> MemoryInputs::Open(const std::string& name) {
  const auto found = files_.find(name);
  if (found == files_.end()) {
    return nullptr;
  }
  return std::make_unique<CStringSource>(found->second);
}

ByteSink* MemoryOutputs::Create(const std::string& name) {
  // Names compare exactly, letter for letter, so another spelling of a path counts as a new
  // output.
  if (Find(name) != nullptr) {
    return nullptr;
  }
  // The sink is held by pointer, so the address returned here stays valid when the vector grows
  // and moves its elements.
  files_.emplace_back(name, std::make_unique<Sink>());
  return files_.back().second.get();
}

OutputRefusal MemoryOutputs::WhyRefused(const std::string& name) const {
  return Find(name) != nullptr ? OutputRefusal::kTaken
                               : OutputRefusal::kUnknown;
}

std::vector<std::pair<std::string, std::string>> MemoryOutputs::Files() const {
  std::vector<std::pair<std::string, std::string>> files;
  files.reserve(files_.size());
  for (const auto& [name, sink] : files_) {
    // Copies the text as it stands now; later writes do not reach the returned list.
    files.emplace_back(name, sink->text);
  }
  return files;
}

const std::string* MemoryOutputs::Find(const std::string& name) const {
  for (const auto& [file, sink] : files_) {
    if (file == name) {
      return &sink->text;
    }
  }
  return nullptr;
}

}  // namespace quenlith
