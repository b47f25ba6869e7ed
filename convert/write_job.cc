#include "convert/write_job.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/conversion.h"
#include "convert/exit_status.h"
#include "convert/messages.h"
#include "convert/order_job.h"
#include "convert/read_job.h"
#include "gcode/gcode_writer.h"
#include "gcode/tool_numbers.h"
#include "report/report_json.h"
#include "report/report_legend.h"
#include "report/report_text.h"

bool Splits(const RunOptions& options, bool use_tools) {
  return options.setup.change == CHANGE_SPLIT && use_tools &&
         !HasToolChanger(*options.setup.dialect);
}

namespace {

// True when the output `name` is a file the run reads, by any name: in
// memory as on disk, no output is made over an input.
bool NamesAnInput(const Conversion& run, const std::string& name) {
  const std::vector<std::string> read = FilesRead(run.options);
  return std::any_of(read.begin(), read.end(), [&](const std::string& input) {
    return run.inputs->SameFile(name, input);
  });
}

// Makes the output `name`, or says why it cannot be made.
ByteSink* CreateOutput(const Conversion& run, const std::string& name) {
  const bool is_input = NamesAnInput(run, name);
  ByteSink* sink = is_input ? nullptr : run.outputs->Create(name);
  if (sink == nullptr) {
    ReportOpenOutputFailed(run.d, name,
                           is_input ? quenlith::OutputRefusal::kIsAnInput
                                    : run.outputs->WhyRefused(name));
  } else {
    run.result->outputs.push_back(name);
  }
  return sink;
}

}  // namespace

int CreateOutputs(const Conversion& run, Sinks* sinks) {
  const RunOptions& options = run.options;
  if (!Splits(options, options.use_tools)) {
    sinks->program = CreateOutput(run, options.output_file_name);
    if (sinks->program == nullptr) {
      return run.d->error().status;
    }
  }
  if (options.preview) {
    sinks->preview = CreateOutput(run, *options.preview);
    if (sinks->preview == nullptr) {
      return run.d->error().status;
    }
  }
  if (options.tool_table) {
    sinks->tool_table = CreateOutput(run, *options.tool_table);
    if (sinks->tool_table == nullptr) {
      return run.d->error().status;
    }
  }
  return kExitSuccess;
}

namespace {

CJobTimer TimerFor(const Conversion& run) {
  return CJobTimer(run.motion, *run.options.setup.dialect);
}

// Only the report and the preview's legend show the time; a plain run
// does not pay for reading its program back.
bool Timed(const RunOptions& options) {
  return options.report || options.preview;
}

// The slots from `first` to `last` (of one bit) as a table of their own.
void ToolsOf(const CToolTable& table, int first, int last, CToolTable* out) {
  CToolTable& one = *out;
  for (int part = first; part <= last; ++part) {
    const int target = part == first ? 0 : one.AddSlot(part - first + 1);
    one.AppendHoles(target, table.holes(part).data(),
                    table.holes(part).data() + table.holes(part).size());
    for (const SlotCut& cut : table.cuts(part)) {
      one.AppendCut(target, cut);
    }
    one.set_diameter(target, table.diameter(part));
    one.set_mill_diameter(target, table.mill_diameter(part));
  }
}

// One complete program per tool, named after the output, the tool and
// its diameter.
int WriteSplitPrograms(const Conversion& run, const Job& job,
                       const GCodeLayout& tool_layout, JobTime* time) {
  GCodeLayout layout = tool_layout;
  layout.use_tools = false;
  for (int slot = 0; slot < job.table.slot_count(); ++slot) {
    if (!HasWork(job.table, slot)) {
      continue;
    }
    if (Cancelled(run)) {
      return run.d->error().status;
    }
    // The slots of one bit (drilled and milled) are one program.
    int last = slot;
    while (last + 1 < job.table.slot_count() &&
           job.tool_numbers[last + 1] == job.tool_numbers[slot] &&
           HasWork(job.table, last + 1)) {
      ++last;
    }
    const std::string name =
        SplitName(run.options.output_file_name, job.tool_numbers[slot],
                  ToMillimetres(job.table.diameter(slot), layout.unit));
    ByteSink* file = CreateOutput(run, name);
    if (file == nullptr) {
      return run.d->error().status;
    }
    CToolTable one;
    ToolsOf(job.table, slot, last, &one);
    // A program of its own for the bit: its start runs at the bit's feed
    // and speed.
    const BitRow* bit = FindBit(layout.bits, job.table.diameter(slot));
    layout.machine.feed = BitOr(bit, &BitRow::feed, tool_layout.machine.feed);
    layout.machine.spindle =
        BitOr(bit, &BitRow::spindle, tool_layout.machine.spindle);
    // Each program is run on its own, after its bit goes in.
    CJobTimer timer = TimerFor(run);
    CTeeSink timed(file, &timer);
    ByteSink* program = Timed(run.options) ? static_cast<ByteSink*>(&timed)
                                           : static_cast<ByteSink*>(file);
    std::optional<double> beyond;
    if (!WriteGCode(program, one, layout,
                    std::vector<long>(static_cast<size_t>(one.slot_count()),
                                      job.tool_numbers[slot]),
                    &beyond)) {
      return beyond ? ReportCutBeyondLimit(run.d, *beyond, run.options)
                    : ReportWriteFailed(run.d, name);
    }
    const JobTime part = timer.Finish();
    time->seconds += part.seconds;
    time->feed_unknown = time->feed_unknown || part.feed_unknown;
    time->blocks.push_back({job.tool_numbers[slot], part.seconds});
    ++time->tool_changes;
    run.result->split_names.push_back(name);
    slot = last;
  }
  return kExitSuccess;
}

// What the report (and the preview's legend) is made of.
ReportInput JobReport(const Conversion& run, const Job& job) {
  const RunOptions& options = run.options;
  ReportInput report;
  report.ordered = &job.table;
  report.diameters = &job.diameters;
  report.file_order = &job.file_order;
  if (KeepsTheShorterRoute(options, MetricFromSettings(run.settings))) {
    report.file_order_kept = &job.file_order_kept;
  }
  report.facts = &job.facts;
  report.scale_facts = &job.scale_facts;
  report.refined = job.refined;
  report.use_tools = job.use_tools;
  report.output_unit = options.output_unit;
  report.unit = run.settings.unit;
  report.tool_numbers = &job.tool_numbers;
  report.files = InputNames(options);
  report.merged_diameters = &job.merged_diameters;
  report.origins = &job.origins;
  report.bits = run.bits ? &job.bits : nullptr;
  report.bit_rows = &run.bit_rows;
  if (options.transform.moves()) {
    report.transform = options.transform;
  }
  report.applied = job.transform;
  report.slots = job.slots;
  report.slot_mode = options.slots;
  report.judged = &job.judged;
  report.time = job.time ? &*job.time : nullptr;
  report.motion = run.motion;
  report.exact_stop = options.setup.dialect->timed_exact_stop;
  return report;
}

// A controller without a changer pauses for each bit, and GRBL cannot jog
// in that hold to zero the new bit: a job that does not probe it is told
// its choices once.
void HintAtPauses(const Conversion& run, const Job& job) {
  const MachineSetup& setup = run.options.setup;
  if (!setup.dialect->sets_modes || HasToolChanger(*setup.dialect) ||
      !job.use_tools || Splits(run.options, job.use_tools) ||
      setup.change != CHANGE_PAUSE || setup.touch_off ||
      NothingToDrill(job.table)) {
    return;
  }
  WarnPauseWithoutTouchOff(run.d);
}

}  // namespace

int WriteJob(const Conversion& run, Job* job_to_time, const Sinks& sinks) {
  const Job& job = *job_to_time;
  const RunOptions& options = run.options;
  HintAtPauses(run, job);
  const GCodeLayout layout =
      LayoutFor(run.settings, options, job.use_tools, run.bit_rows);
  // The job time is read off the program as it is written.
  CJobTimer timer = TimerFor(run);
  if (Splits(options, job.use_tools)) {
    JobTime time;
    if (const int failed = WriteSplitPrograms(run, job, layout, &time)) {
      return failed;
    }
    job_to_time->time = time;
  } else {
    CTeeSink timed(sinks.program, &timer);
    ByteSink* program =
        Timed(options) ? static_cast<ByteSink*>(&timed) : sinks.program;
    std::optional<double> beyond;
    if (!WriteGCode(program, job.table, layout, job.tool_numbers, &beyond)) {
      return beyond ? ReportCutBeyondLimit(run.d, *beyond, options)
                    : ReportWriteFailed(run.d, options.output_file_name);
    }
    if (Timed(options)) {
      job_to_time->time = timer.Finish();
    }
  }
  if (options.preview &&
      !WritePreviewSvg(sinks.preview, job.table,
                       {job.diameters, RouteStarts(job.table, job.refined),
                        PreviewLegendFor(JobReport(run, job))})) {
    return ReportWriteFailed(run.d, *options.preview);
  }
  if (options.tool_table &&
      !sinks.tool_table->Write(ToolTableText(
          job.table, job.tool_numbers, *layout.machine.dialect, layout.unit))) {
    return ReportWriteFailed(run.d, *options.tool_table);
  }
  return kExitSuccess;
}

void MakeReport(const Conversion& run, const Job& job,
                const DistanceMetric& metric) {
  ReportInput report = JobReport(run, job);
  report.velocities = metric;
  report.written = &run.result->split_names;
  report.program = run.options.output_file_name;
  if (run.options.report_json) {
    run.result->report_json = FormatJsonReport(report);
  } else {
    run.result->report = FormatReport(report);
  }
}
