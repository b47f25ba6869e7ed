#include "convert/file_order_run.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "gcode/gcode_writer.h"

namespace {

// Text grown as it is written, kMaxPieceSize bytes of room at a time; the
// storage is kept from run to run.
class CTextBuffer {
 public:
  char* Room() {
    if (storage_.size() - used_ < kMaxPieceSize) {
      storage_.resize(std::max(2 * storage_.size(), used_ + kMaxPieceSize));
    }
    return storage_.data() + used_;
  }
  void Took(const char* end) {
    used_ = static_cast<size_t>(end - storage_.data());
  }
  std::string_view text() const {
    return std::string_view(storage_.data(), used_);
  }
  void Clear() { used_ = 0; }

 private:
  std::vector<char> storage_;
  size_t used_ = 0;
};

void WriteHoles(const CProgramText& program, const DrillRun& run, size_t first,
                size_t last, CTextBuffer* out) {
  for (size_t i = first; i < last; ++i) {
    out->Took(
        program.WriteHole(run.holes[i], /*first_in_block=*/false, out->Room()));
  }
}

}  // namespace

FileOrderResult ConvertInFileOrder(ByteSource* input, double unit,
                                   const GCodeLayout& layout, ByteSink* output,
                                   const RunCut& cut) {
  CGCodeWriter writer(layout, output);
  const CProgramText& program = writer.text();
  std::vector<CTextBuffer> run_texts(RunSlots(cut));
  CTextBuffer text;
  bool written = writer.Start() && writer.BeginTool({});
  CDrillPoint current;
  ReadResult read;
  unsigned lines = 0;  // before the run at hand
  DrillReadNotes notes;
  const bool read_all = ReadDrillRuns(
      input, unit, /*use_tools=*/false, cut,
      // The holes after a run's open ones need nothing from other runs.
      [&](size_t slot, DrillRun* run) {
        CTextBuffer& out = run_texts[slot];
        out.Clear();
        WriteHoles(program, *run, run->open_holes(), run->holes.size(), &out);
      },
      [&](size_t slot, DrillRun* run) {
        current = CompleteDrillRun(current, run);
        if (!run->result.ok()) {
          read = {run->result.status, lines + run->result.line};
          return false;
        }
        NoteRun(*run, lines, &notes);
        lines += run->lines;
        // After a write error the rest is still read: a read error in it
        // is the one to report.
        if (written) {
          text.Clear();
          WriteHoles(program, *run, 0, run->open_holes(), &text);
          written = writer.Formatted(text.text()) &&
                    writer.Formatted(run_texts[slot].text());
        }
        return true;
      });
  if (!read.ok()) {
    return {read, false, notes};
  }
  if (!read_all) {
    return {{READ_IO_ERROR, 0}, false, notes};
  }
  written = written && writer.EndTool() && writer.End();
  return {{}, written, notes};
}
