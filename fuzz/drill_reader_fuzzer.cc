// Any bytes as a drill file, with tools on or off and a unit taken from the
// input. Reading never crashes, the table keeps its shape, every stored
// hole is finite, and reading the same bytes again gives the same table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "drill/drill_reader.h"

namespace {

bool SameTable(const CToolTable& a, const CToolTable& b) {
  if (a.slot_count() != b.slot_count()) {
    return false;
  }
  for (int i = 0; i < a.slot_count(); ++i) {
    if (a.tool(i) != b.tool(i) || a.holes(i) != b.holes(i)) {
      return false;
    }
  }
  return true;
}

// A source that hands the data out in pieces of varying size, so block
// boundaries fall everywhere.
class CChoppedSource : public ByteSource {
 public:
  CChoppedSource(std::string_view data, uint8_t step)
      : data_(data), step_(step == 0 ? 1 : step) {}
  bool Read(char* buffer, size_t size, size_t* got) override {
    const size_t n = std::min({size, data_.size(), size_t{step_}});
    std::memcpy(buffer, data_.data(), n);
    data_.remove_prefix(n);
    *got = n;
    return true;
  }

 private:
  std::string_view data_;
  uint8_t step_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const bool use_tools = (data[0] & 1) != 0;
  const uint8_t step = data[1];
  double unit = 0.001;
  size_t header = 2;
  if ((data[0] & 2) != 0 && size >= 10) {
    std::memcpy(&unit, data + 2, sizeof unit);
    header = 10;
  }
  const std::string_view text(reinterpret_cast<const char*>(data) + header,
                              size - header);
  CToolTable first;
  CStringSource whole(text);
  const ReadResult result = ReadDrillFile(&whole, unit, use_tools, &first);

  if (first.slot_count() < 1 || first.slot_count() > kMaxSlots ||
      first.tool(0) != 1) {
    __builtin_trap();
  }
  if (result.status == READ_IO_ERROR ||
      (!use_tools && first.slot_count() != 1)) {
    __builtin_trap();
  }
  for (int i = 0; i < first.slot_count(); ++i) {
    for (const CDrillPoint& p : first.holes(i)) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        __builtin_trap();
      }
    }
  }
  CToolTable second;
  CChoppedSource chopped(text, step);
  const ReadResult again = ReadDrillFile(&chopped, unit, use_tools, &second);
  if (again.status != result.status || again.line != result.line ||
      !SameTable(first, second)) {
    __builtin_trap();
  }
  return 0;
}
