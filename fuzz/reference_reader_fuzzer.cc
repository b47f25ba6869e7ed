// Any bytes as a drill file, read by the fast plain reader and by the
// reference reading of the tests: the same holes in the same slots, the
// same error on the same line. The first byte chooses tools and the unit.
#include <cstdint>
#include <string>

#include "drill/plain_reader.h"
#include "tests/byte_streams.h"
#include "tests/drill/reference_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  const bool use_tools = (data[0] & 1) != 0;
  const double unit = (data[0] & 2) != 0 ? 1.0 : 0.001;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CToolTable fast;
  CStringSource source(text);
  const ReadResult fast_result = ReadDrillFile(&source, unit, use_tools, &fast);
  CToolTable slow;
  const ReadResult slow_result =
      reference::ReadDrillText(text, unit, use_tools, &slow);
  if (fast_result.status != slow_result.status) {
    __builtin_trap();
  }
  if (!slow_result.ok()) {
    if (fast_result.line != slow_result.line) {
      __builtin_trap();
    }
    return 0;
  }
  if (fast.slot_count() != slow.slot_count()) {
    __builtin_trap();
  }
  for (int slot = 0; slot < slow.slot_count(); ++slot) {
    if (fast.tool(slot) != slow.tool(slot) ||
        fast.holes(slot) != slow.holes(slot)) {
      __builtin_trap();
    }
  }
  return 0;
}
