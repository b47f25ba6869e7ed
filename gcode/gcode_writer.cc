#include "gcode/gcode_writer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gcode/format_fixed.h"
#include "gcode/templates.h"

namespace {

// Text is gathered in one reused buffer and handed to the sink in large
// pieces, so a million holes cost a few hundred writes.
constexpr size_t kFlushSize = size_t{256} * 1024;
// More than any one hole or line can take.
constexpr size_t kMaxPieceSize = 8 * kMaxFixed3Size;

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

template <size_t N>
char* Put(const char (&text)[N], char* out) {
  return std::copy(text, text + N - 1, out);  // without the terminating NUL
}

char* Put(const std::string& text, char* out) {
  return std::copy(text.begin(), text.end(), out);
}

}  // namespace

bool WriteGCode(ByteSink* output, const CToolTable& table,
                const GCodeLayout& layout) {
  COutputBuffer buffer(output);
  char* out = Put(gcode::kStart, buffer.cursor());
  out = Put(gcode::kLineEnd, WriteFixed3(layout.higher_val, out));
  if (layout.feed) {
    out = Put(gcode::kFeed, out);
    out = Put(gcode::kLineEnd, WriteFixed3(*layout.feed, out));
  }
  if (layout.spindle) {
    out = Put(gcode::kSpindleOn, out);
    out = Put(gcode::kLineEnd, WriteInteger(*layout.spindle, out));
  }
  if (!buffer.Advance(out)) {
    return false;
  }

  // The heights are the same for every hole: format them once.
  std::string hole_tail(gcode::kPlunge);
  AppendFixed3(layout.lower_val, &hole_tail);
  hole_tail.append(gcode::kRetract);
  AppendFixed3(layout.higher_val, &hole_tail);
  hole_tail.append(gcode::kLineEnd);

  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (layout.use_tools) {
      out = Put(gcode::kToolPrefix, buffer.cursor());
      out = Put(gcode::kToolSuffix, WriteInteger(table.tool(slot), out));
      if (!buffer.Advance(out)) {
        return false;
      }
    }
    for (const CDrillPoint& hole : table.holes(slot)) {
      out = Put(gcode::kHoleX, buffer.cursor());
      out = Put(gcode::kHoleY, WriteFixed3(hole.x, out));
      out = Put(hole_tail, WriteFixed3(hole.y, out));
      if (!buffer.Advance(out)) {
        return false;
      }
    }
    if (!buffer.Advance(Put(gcode::kBlockEnd, buffer.cursor()))) {
      return false;
    }
  }
  out = layout.spindle ? Put(gcode::kSpindleOff, buffer.cursor())
                       : Put(gcode::kProgramEnd, buffer.cursor());
  return buffer.Advance(out) && buffer.Flush();
}
