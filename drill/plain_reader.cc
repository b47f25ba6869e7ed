/*
 * Stores a drill file's holes in the tool table, taking runs that were parsed side by side in file
 * order. ReadPosition carries the coordinates, slot and line count from run to run, so figures
 * counted within a run become those of the file. The first error ends the taking.
 */
#include "drill/plain_reader.h"

namespace {

// Where the holes of the next run go, carried from run to run.
struct ReadPosition {
  CDrillPoint current;
  int slot = 0;
  unsigned lines = 0;  // lines before the run
};

}  // namespace

void NoteRun(const DrillRun& run, unsigned lines_before,
             DrillReadNotes* notes) {
  if (run.first_number_missing != 0 && notes->first_number_missing_line == 0) {
    notes->first_number_missing_line = lines_before + run.first_number_missing;
  }
  notes->holes += run.holes.size();
}

namespace {

// Stores the run's holes in their slots, opening a slot for each new tool.
ReadResult StoreRun(DrillRun* run, ReadPosition* at, CToolTable* table,
                    DrillReadNotes* notes) {
  // Fills the run's leading open holes, so it must come before they are appended.
  at->current = CompleteDrillRun(at->current, run);
  NoteRun(*run, at->lines, notes);
  const CDrillPoint* holes = run->holes.data();
  size_t stored = 0;
  // With 5 holes and a tool at hole 2, holes 0 and 1 go to the old slot, 2 to 4 to the new one.
  for (const ToolSelection& selection : run->tools) {
    table->AppendHoles(at->slot, holes + stored, holes + selection.hole);
    stored = selection.hole;
    int slot = table->FindSlot(selection.tool);
    if (slot < 0) {
      slot = table->AddSlot(selection.tool);
    }
    if (slot < 0) {
      return {READ_TOO_MANY_TOOLS, at->lines + selection.line};
    }
    at->slot = slot;
  }
  table->AppendHoles(at->slot, holes + stored, holes + run->holes.size());
  // Checked after storing, so holes before the bad line are kept.
  if (!run->result.ok()) {
    return {run->result.status, at->lines + run->result.line};
  }
  at->lines += run->lines;
  return {};
}

}  // namespace

ReadResult ReadDrillFile(ByteSource* input, double unit, bool use_tools,
                         CToolTable* table, const RunCut& cut,
                         DrillReadNotes* notes) {
  DrillReadNotes unused;
  ReadPosition at;
  ReadResult result;
  const bool read_all = ReadDrillRuns(
      input, unit, use_tools, cut, [](size_t, DrillRun*) {},
      [&](size_t, DrillRun* run) {
        result = StoreRun(run, &at, table, notes ? notes : &unused);
        return result.ok();
      });
  // Stopping early still returns true, so false means the input failed.
  if (result.ok() && !read_all) {
    return {READ_IO_ERROR, 0};
  }
  return result;
}
