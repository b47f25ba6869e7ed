/*
 * Writes a whole drilling program: WriteGCode walks the table slot by slot and drives a
 * CGCodeWriter in the order Start, then BeginTool, holes and cuts, and EndTool for a block, and at
 * last End. The words come from text_; the writer adds the buffering and the state kept between
 * calls: the open block, whether its next hole is the first, and whether a canned cycle is
 * running. Once ok_ is false, after a failed write or a refused diameter, nothing more reaches the
 * sink, so End still reports an error whose result was ignored earlier.
 */
#include "gcode/gcode_writer.h"

#include <algorithm>

namespace {

// Text is gathered in one reused buffer and handed to the sink in large
// pieces, so a million holes cost a few hundred writes.
constexpr size_t kFlushSize = size_t{256} * 1024;

}  // namespace

// The room past kFlushSize lets Hole write into the buffer without a check, since used_ is below
// kFlushSize between calls. text_ must be declared before buffer_, whose size depends on its
// HoleRoom.
CGCodeWriter::CGCodeWriter(const GCodeLayout& layout, ByteSink* sink)
    : text_(layout),
      base_peck_(layout.machine.peck),
      sink_(sink),
      buffer_(kFlushSize + std::max(kMaxPieceSize, text_.HoleRoom())) {}

// After a failure the && skips the sink, yet used_ still returns to 0: the gathered text is
// dropped.
bool CGCodeWriter::Flush() {
  ok_ = ok_ && sink_->Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return ok_;
}

bool CGCodeWriter::Formatted(std::string_view text) {
  if (!ok_) {
    return false;
  }
  if (used_ + text.size() > buffer_.size()) {
    if (!Flush()) {
      return false;
    }
    if (text.size() > buffer_.size()) {
      ok_ = sink_->Write(text);
      return ok_;
    }
  }
  std::copy(text.begin(), text.end(), buffer_.data() + used_);
  used_ += text.size();
  return used_ < kFlushSize || Flush();
}

bool CGCodeWriter::Start() {
  std::string piece;
  text_.AppendStart(&piece);
  return Formatted(piece);
}

bool CGCodeWriter::BeginTool(const ToolBlock& tool) {
  // A bit of --bit-file pecks by its own depth: its block's holes are
  // written for it (and may take more room).
  const std::optional<double> peck = BitOr(tool.bit, &BitRow::peck, base_peck_);
  // Compared with the peck text_ uses now, not with base_peck_, so the base comes back after a bit
  // with its own: base 1.0, then bits with 0.5 and none, rebuilds text_ twice.
  if (peck != text_.layout().machine.peck) {
    GCodeLayout layout = text_.layout();
    layout.machine.peck = peck;
    text_ = CProgramText(layout);
    const size_t room = kFlushSize + std::max(kMaxPieceSize, text_.HoleRoom());
    if (buffer_.size() < room) {
      buffer_.resize(room);
    }
  }
  std::string piece;
  if (text_.layout().use_tools) {
    text_.AppendToolChange(tool, &piece);
  }
  first_in_block_ = true;
  block_ = tool;
  return Formatted(piece);
}

bool CGCodeWriter::ContinueTool(const ToolBlock& tool) {
  std::string piece;
  if (cycle_active_) {
    text_.AppendCycleEnd(&piece);
    cycle_active_ = false;
  }
  first_in_block_ = true;
  block_ = tool;
  return Formatted(piece);
}

bool CGCodeWriter::Cut(const SlotCut& cut) {
  std::string piece;
  if (cycle_active_) {
    text_.AppendCycleEnd(&piece);
    cycle_active_ = false;
  }
  const double diameter = cut.diameter > 0 ? cut.diameter : block_.diameter;
  if (!text_.CutWithinLimit(diameter, block_.bit)) {
    beyond_limit_ = diameter;
    return ok_ = false;
  }
  text_.AppendCut(cut.start, cut.end, diameter, block_.bit, &piece);
  return Formatted(piece);
}

bool CGCodeWriter::Hole(CDrillPoint hole) {
  if (!ok_) {
    return false;
  }
  // A mill_diameter of 3.0 over a diameter of 1.0 is cut as a helix; an equal or smaller one, or a
  // diameter of 0, falls through to WriteHole.
  if (block_.mill_diameter > block_.diameter && block_.diameter > 0) {
    std::string piece;
    if (!text_.HelixWithinLimit(block_.diameter)) {
      beyond_limit_ = block_.diameter;
      return ok_ = false;
    }
    text_.AppendHelix(hole, block_.mill_diameter, block_.diameter, &piece);
    return Formatted(piece);
  }
  cycle_active_ = HasCannedCycles(*text_.layout().machine.dialect);
  char* end = text_.WriteHole(hole, first_in_block_, buffer_.data() + used_);
  first_in_block_ = false;
  used_ = static_cast<size_t>(end - buffer_.data());
  return used_ < kFlushSize || Flush();
}

bool CGCodeWriter::EndTool() {
  std::string piece;
  text_.AppendBlockEnd(&piece);
  return Formatted(piece);
}

bool CGCodeWriter::End() {
  std::string piece;
  text_.AppendEnd(&piece);
  // Up to kFlushSize of text may still be waiting in the buffer, so the program is complete only
  // after this Flush.
  return Formatted(piece) && Flush();
}

bool WriteGCode(ByteSink* output, const CToolTable& table,
                const GCodeLayout& layout,
                const std::vector<long>& tool_numbers,
                std::optional<double>* beyond_limit) {
  CGCodeWriter writer(layout, output);
  writer.Start();
  bool open = false;
  long open_number = 0;
  double open_bit = 0.0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    // Skipping before the block test lets a tool's block run on across an empty slot between two
    // slots of the same number and diameter.
    if (table.holes(slot).empty() && table.cuts(slot).empty() &&
        layout.machine.dialect->skips_empty_tools) {
      continue;
    }
    // When tool_numbers is given it is indexed by slot, so it needs entries for skipped slots too.
    const long number =
        tool_numbers.empty() ? table.tool(slot) : tool_numbers[slot];
    const ToolBlock block{number, table.diameter(slot),
                          table.mill_diameter(slot),
                          FindBit(layout.bits, table.diameter(slot))};
    // A tool written under the number of the one before, with the same
    // bit, is the same block: the bit is not changed for nothing.
    if (open && number == open_number && table.diameter(slot) == open_bit) {
      writer.ContinueTool(block);
    } else {
      if (open) {
        writer.EndTool();
      }
      writer.BeginTool(block);
      open = true;
      open_number = number;
      open_bit = table.diameter(slot);
    }
    for (const CDrillPoint& hole : table.holes(slot)) {
      if (!writer.Hole(hole)) {
        if (beyond_limit != nullptr) {
          *beyond_limit = writer.beyond_limit();
        }
        return false;
      }
    }
    for (const SlotCut& cut : table.cuts(slot)) {
      if (!writer.Cut(cut)) {
        if (beyond_limit != nullptr) {
          *beyond_limit = writer.beyond_limit();
        }
        return false;
      }
    }
  }
  if (open) {
    writer.EndTool();
  }
  return writer.End();
}
