// Greedy nearest-neighbour ordering of each tool's holes. Holes never move
// between slots and slots keep their order.
#ifndef QUENLITH_ROUTE_ORDER_HOLES_H_
#define QUENLITH_ROUTE_ORDER_HOLES_H_

#include <functional>
#include <optional>
#include <vector>

#include "board/drill_point.h"
#include "board/tool_table.h"
#include "route/distance.h"
#include "route/hole_index.h"
#include "route/refine_route.h"

// Re-orders the holes of every slot: starting from (0, 0), each position
// takes the nearest hole not yet placed; ties go to the hole stored first.
// The last hole placed but one of a slot is where the next slot starts.
void OrderHoles(CToolTable* table, const DistanceMetric& metric);

struct RefineJob {
  RefineSettings search;  // its next_holes and progress are set per slot
  // Where the machine is when each tool starts, when it goes to a
  // tool-change position first; otherwise each tool starts where the one
  // before ended (the first at the reference point).
  std::optional<CDrillPoint> tool_change_at;
  // Called now and then with the share of the whole job's search done.
  std::function<void(double)> progress;
};

// OrderHoles followed by RefineRoute on each slot: the route of a slot
// starts where the machine is (see RefineJob) and ends where the next
// slot's route starts well. The whole job's travel is never longer than
// OrderHoles gives: when the refined routes do not come out shorter, the
// greedy order is kept. With DIST_NONE nothing moves.
void OrderHolesRefined(CToolTable* table, const DistanceMetric& metric,
                       const RefineJob& job = RefineJob());

// The machine's travel through every slot in order, each slot's route
// starting as RefineJob says.
double JobTravel(const CToolTable& table, const DistanceMetric& metric,
                 const std::optional<CDrillPoint>& tool_change_at);

// Orders one slot's holes greedily from `*reference`, by whichever scan
// is faster for them (the order is the same), and moves *reference to
// where the next slot starts.
void OrderSlot(std::vector<CDrillPoint>* holes, CDrillPoint* reference,
               const DistanceMetric& metric);

// Orders one slot's holes by the plain scan from `*reference`, and moves
// *reference to where the next slot starts. Returns nothing; exposed for
// tests and benchmarks.
void OrderSlotReference(std::vector<CDrillPoint>* holes, CDrillPoint* reference,
                        const DistanceMetric& metric);

// Orders one slot's holes with the k-d tree, with the very result of
// OrderSlotReference. OrderHoles uses it for large slots; exposed so that
// tests compare the two at every size.
// REQUIRES: metric.mode != DIST_NONE, finite holes, and no distance that
// comes out NaN (see IndexGivesTheSameOrder in order_holes.cc).
// `built_alone` is passed to CHoleIndex.
void OrderSlotIndexed(std::vector<CDrillPoint>* holes, CDrillPoint* reference,
                      const DistanceMetric& metric,
                      size_t built_alone = CHoleIndex::kBuiltAlone);

#endif  // QUENLITH_ROUTE_ORDER_HOLES_H_
