// The greedy ordering by the plain quadratic scan, exchanging holes into
// place: the definition every faster ordering is checked against.
// Research code: the tests and benchmarks link it, the program does not.
#ifndef QUENLITH_RESEARCH_ORDER_HOLES_REFERENCE_H_
#define QUENLITH_RESEARCH_ORDER_HOLES_REFERENCE_H_

#include "board/tool_table.h"
#include "route/distance.h"

void OrderHolesReference(CToolTable* table, const DistanceMetric& metric);

#endif  // QUENLITH_RESEARCH_ORDER_HOLES_REFERENCE_H_
