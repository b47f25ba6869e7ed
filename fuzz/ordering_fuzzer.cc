// The indexed ordering against the plain scan on any holes: coordinates on
// a coarse grid so that ties and duplicates are common, any measure and
// velocities, and up to three slots so the reference point is carried.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_metric.h"
#include "route/order_holes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) {
    return 0;
  }
  const DistanceMetric metric = MetricFromFuzzBytes(data[0], data[1]);
  const int scale = 1 + (data[2] & 15);
  const int slots = 1 + data[3] % 3;
  CToolTable fast;
  CToolTable plain;
  for (int s = 1; s < slots; ++s) {
    fast.AddSlot(s + 1);
    plain.AddSlot(s + 1);
  }
  for (size_t i = 4; i + 2 <= size; i += 2) {
    const CDrillPoint p{static_cast<int8_t>(data[i]) * 0.001 * scale,
                        static_cast<int8_t>(data[i + 1]) * 0.001 * scale};
    const int slot = static_cast<int>((i / 2) % static_cast<size_t>(slots));
    fast.AppendHole(slot, p);
    plain.AppendHole(slot, p);
  }
  // Slot by slot through the k-d tree itself, whatever the slot's size,
  // and the whole table through OrderHoles as the program calls it.
  CDrillPoint fast_point;
  CDrillPoint plain_point;
  for (int s = 0; s < slots; ++s) {
    OrderSlotIndexed(&fast.mutable_holes(s), &fast_point, metric);
    OrderSlotReference(&plain.mutable_holes(s), &plain_point, metric);
    if (std::memcmp(&fast_point, &plain_point, sizeof fast_point) != 0) {
      __builtin_trap();
    }
  }
  for (int s = 0; s < slots; ++s) {
    const auto& a = fast.holes(s);
    const auto& b = plain.holes(s);
    if (a.size() != b.size() ||
        (!a.empty() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) != 0)) {
      __builtin_trap();
    }
  }
  return 0;
}
