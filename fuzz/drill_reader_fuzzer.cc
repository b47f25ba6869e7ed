// Any bytes as a drill file, with tools on or off and a unit taken from the
// input. Reading never crashes, the table keeps its shape, every stored
// hole is finite, and reading the same bytes again, handed out in pieces
// and cut into runs read side by side, gives the same table. Without tools
// the conversion that keeps no holes writes what the table path writes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/file_order_run.h"
#include "drill/plain_reader.h"
#include "gcode/gcode_writer.h"
#include "tests/byte_streams.h"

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
  RunCut one_run;
  one_run.run_size = size_t{1} << 30;
  one_run.workers = 1;
  CToolTable first;
  CStringSource whole(text);
  const ReadResult result =
      ReadDrillFile(&whole, unit, use_tools, &first, one_run);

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
  RunCut cut;
  // A few dozen runs at most, cut anywhere: small inputs get runs of a
  // byte or two, the corpus files runs of kilobytes.
  cut.run_size = text.size() / (step % 32 + 1) + 1;
  cut.in_flight = step / 16 % 4 + 1;
  cut.workers = step % 3 + 1;
  CToolTable second;
  // Handed out in pieces of varying size, so block boundaries fall
  // everywhere.
  CSteppedSource chopped(std::string(text), step);
  const ReadResult again =
      ReadDrillFile(&chopped, unit, use_tools, &second, cut);
  if (again.status != result.status || again.line != result.line ||
      !SameTable(first, second)) {
    __builtin_trap();
  }
  if (!use_tools) {
    CStringSink table_program;
    CStringSink file_order_program;
    CStringSource source(text);
    const FileOrderResult converted =
        ConvertInFileOrder(&source, unit, {}, &file_order_program, cut);
    if (converted.read.status != result.status ||
        converted.read.line != result.line) {
      __builtin_trap();
    }
    if (result.ok() &&
        (!WriteGCode(&table_program, first, {}) || !converted.written ||
         table_program.text != file_order_program.text)) {
      __builtin_trap();
    }
  }
  return 0;
}
