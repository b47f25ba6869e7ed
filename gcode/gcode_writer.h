// The one G-code writer: every program goes out through it, in the order
// start, then per tool a tool change, its holes and its block end, then the
// end, in the words of the layout's dialect. Knows nothing about the drill
// file's syntax; holes arrive in output units.
#ifndef QUENLITH_GCODE_GCODE_WRITER_H_
#define QUENLITH_GCODE_GCODE_WRITER_H_

#include <optional>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "board/tool_table.h"
#include "gcode/program_text.h"

class CGCodeWriter {
 public:
  // `sink` must outlive the writer.
  CGCodeWriter(const GCodeLayout& layout, ByteSink* sink);
  CGCodeWriter(const CGCodeWriter&) = delete;
  CGCodeWriter& operator=(const CGCodeWriter&) = delete;

  // Each returns false once the sink has reported a write error; nothing
  // more is written after that.
  bool Start();
  // A tool block: the tool change (when the layout uses tools) and the
  // block's opening words.
  bool BeginTool(const ToolBlock& tool);
  // The block goes on with the bit already in: more holes of the same bit
  // (milled to another size), no tool change, a canned cycle ended.
  bool ContinueTool(const ToolBlock& tool);
  // A hole of the block: drilled, or milled as a helix in a block that
  // says so.
  bool Hole(CDrillPoint hole);
  // A slot milled from end to end.
  bool Cut(const SlotCut& cut);
  // Holes formatted elsewhere by FormatHole, written as they are.
  bool Formatted(std::string_view text);
  bool EndTool();
  // The program end; flushes everything to the sink.
  bool End();

  // The text Hole writes for a hole that is not the first of its block,
  // appended at `out` (room: text().HoleRoom()); for writers that format
  // holes on other threads.
  const CProgramText& text() const { return text_; }
  // The bit whose cut would take more passes than kMaxPecksPerHole, when
  // writing stopped for it.
  std::optional<double> beyond_limit() const { return beyond_limit_; }

 private:
  bool Flush();

  CProgramText text_;
  std::optional<double> base_peck_;  // the machine's, for bits without one
  ByteSink* sink_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  bool first_in_block_ = true;
  ToolBlock block_;
  bool cycle_active_ = false;  // a canned cycle is modal after a hole
  bool ok_ = true;
  std::optional<double> beyond_limit_;
};

// Writes the whole program for `table` to `output`: one block per slot in
// slot order (holes in their stored order; slots without holes skipped
// where the dialect says so), numbered by `tool_numbers` when given (one
// per slot), else by the slots' own tools. Returns false when `output`
// reports a write error, or when a cut would take more passes than
// kMaxPecksPerHole (its bit's diameter then in *beyond_limit).
[[nodiscard]] bool WriteGCode(ByteSink* output, const CToolTable& table,
                              const GCodeLayout& layout,
                              const std::vector<long>& tool_numbers = {},
                              std::optional<double>* beyond_limit = nullptr);

#endif  // QUENLITH_GCODE_GCODE_WRITER_H_
