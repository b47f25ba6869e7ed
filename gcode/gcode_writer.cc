#include "gcode/gcode_writer.h"

#include <string>

#include "gcode/format_fixed.h"
#include "gcode/templates.h"

namespace {

// Text is gathered in one reused buffer and handed to the sink in large
// pieces, so a million holes cost a few hundred writes.
constexpr size_t kFlushSize = 256 * 1024;

class CBufferedWriter {
 public:
  explicit CBufferedWriter(ByteSink* sink) : sink_(sink) {
    text_.reserve(kFlushSize + 1024);
  }
  std::string* text() { return &text_; }
  bool FlushIfFull() { return text_.size() < kFlushSize || Flush(); }
  bool Flush() {
    const bool ok = sink_->Write(text_);
    text_.clear();
    return ok;
  }

 private:
  ByteSink* sink_;
  std::string text_;
};

}  // namespace

bool WriteGCode(ByteSink* output, const CToolTable& table,
                const GCodeLayout& layout) {
  CBufferedWriter writer(output);
  std::string* text = writer.text();
  text->append(gcode::kStart);
  AppendFixed3(layout.higher_val, text);
  text->append(gcode::kLineEnd);

  // The heights are the same for every hole: format them once.
  std::string hole_tail(gcode::kPlunge);
  AppendFixed3(layout.lower_val, &hole_tail);
  hole_tail.append(gcode::kRetract);
  AppendFixed3(layout.higher_val, &hole_tail);
  hole_tail.append(gcode::kLineEnd);

  for (int slot = 0; slot < table.slot_count(); ++slot) {
    if (layout.use_tools) {
      text->append(gcode::kToolPrefix);
      AppendInteger(table.tool(slot), text);
      text->append(gcode::kToolSuffix);
    }
    for (const CDrillPoint& hole : table.holes(slot)) {
      text->append(gcode::kHoleX);
      AppendFixed3(hole.x, text);
      text->append(gcode::kHoleY);
      AppendFixed3(hole.y, text);
      text->append(hole_tail);
      if (!writer.FlushIfFull()) {
        return false;
      }
    }
    text->append(gcode::kBlockEnd);
  }
  text->append(gcode::kProgramEnd);
  return writer.Flush();
}
