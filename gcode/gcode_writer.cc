#include "gcode/gcode_writer.h"

#include <vector>

namespace {

// Text is gathered in one reused buffer and handed to the sink in large
// pieces, so a million holes cost a few hundred writes.
constexpr size_t kFlushSize = size_t{256} * 1024;

class COutputBuffer {
 public:
  explicit COutputBuffer(ByteSink* sink)
      : sink_(sink), buffer_(kFlushSize + kMaxPieceSize) {}

  // Where the next piece of up to kMaxPieceSize bytes goes.
  char* cursor() { return buffer_.data() + used_; }
  // Takes the bytes written up to `end`; flushes when the buffer is full.
  // Returns false on a write error.
  bool Advance(const char* end) {
    used_ = static_cast<size_t>(end - buffer_.data());
    return used_ < kFlushSize || Flush();
  }
  bool Flush() {
    const bool ok = sink_->Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
    return ok;
  }

 private:
  ByteSink* sink_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace

bool WriteGCode(ByteSink* output, const CToolTable& table,
                const GCodeLayout& layout) {
  const CProgramText text(layout);
  COutputBuffer buffer(output);
  if (!buffer.Advance(text.WriteStart(buffer.cursor()))) {
    return false;
  }
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (layout.use_tools && !buffer.Advance(text.WriteToolChange(
                                table.tool(slot), buffer.cursor()))) {
      return false;
    }
    for (const CDrillPoint& hole : table.holes(slot)) {
      if (!buffer.Advance(text.WriteHole(hole, buffer.cursor()))) {
        return false;
      }
    }
    if (!buffer.Advance(text.WriteBlockEnd(buffer.cursor()))) {
      return false;
    }
  }
  return buffer.Advance(text.WriteEnd(buffer.cursor())) && buffer.Flush();
}
