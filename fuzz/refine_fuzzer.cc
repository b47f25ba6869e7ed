// The refined route on any holes: coordinates on a coarse grid so that
// ties, duplicates and collinear holes are common, either measure. It must
// hold every hole exactly once and never be longer than the greedy route.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_metric.h"
#include "route/order_holes.h"
#include "route/refine_route.h"

namespace {

bool Less(const CDrillPoint& a, const CDrillPoint& b) {
  return a.x != b.x ? a.x < b.x : a.y < b.y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  const DistanceMetric metric = MetricFromFuzzBytes(data[0], data[1]);
  const double scale = 0.001 * (1 + (data[2] & 15));
  std::vector<CDrillPoint> holes;
  for (size_t i = 3; i + 2 <= size; i += 2) {
    holes.push_back({static_cast<int8_t>(data[i]) * scale,
                     static_cast<int8_t>(data[i + 1]) * scale});
  }
  const CDrillPoint start{0.5 * scale, -0.5 * scale};
  CDrillPoint reference = start;
  OrderSlotReference(&holes, &reference, metric);
  std::vector<CDrillPoint> refined = holes;
  RefineRoute(start, metric, &refined);
  if (RouteLength(start, refined, metric) > RouteLength(start, holes, metric)) {
    __builtin_trap();
  }
  std::sort(holes.begin(), holes.end(), Less);
  std::sort(refined.begin(), refined.end(), Less);
  if (!(holes == refined)) {
    __builtin_trap();
  }
  return 0;
}
