#include "report/report_input.h"

#include "drill/scale_advice.h"

std::vector<double> SlotDiameters(const CToolTable& table,
                                  const DrillFileFacts& facts, bool use_tools,
                                  std::optional<LengthUnit> output_unit,
                                  double unit) {
  std::vector<double> diameters(table.slot_count(), 0.0);
  if (!use_tools) {
    return diameters;  // one block holds every tool's holes
  }
  // The plain reading scales coordinates only; a diameter is in the
  // file's unit, which -u turns into millimetres or inches or neither.
  const ScaleAdvice advice = AdviseScale(facts);
  double factor = 0.0;
  if (SameUnit(unit, advice.millimetre_unit)) {
    factor = advice.file_unit == UNIT_INCH ? kMillimetresPerInch : 1.0;
  } else if (SameUnit(unit, advice.inch_unit)) {
    factor = advice.file_unit == UNIT_MM ? 1.0 / kMillimetresPerInch : 1.0;
  }
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    diameters[slot] = output_unit ? table.diameter(slot)
                                  : facts.DiameterOf(table.tool(slot)) * factor;
  }
  return diameters;
}
