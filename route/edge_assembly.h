// Routes bred from a population of good routes by the edge assembly
// crossover (Nagata's EAX). Where two routes differ, their edges form
// cycles that take an edge of one route and an edge of the other in turn;
// swapping one such cycle's edges of the first route for the second's
// gives a child that keeps all of the first route but one place, and the
// pieces that swap cuts off are joined again by the cheapest exchange of
// two edges. A child replaces its first parent when it is shorter. On pad
// fields and clustered boards single searches end in different routes 1
// to 2 % apart; bred together, their best parts come into one route.
#ifndef QUENLITH_ROUTE_EDGE_ASSEMBLY_H_
#define QUENLITH_ROUTE_EDGE_ASSEMBLY_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "route/route_geometry.h"

struct AssemblySettings {
  uint32_t seed = 0;
  // Breeding ends after this many generations in a row that shorten no
  // member, or after the most generations.
  uint32_t idle_generations = 2;
  uint32_t most_generations = 1000;
  // Called with the share of the most generations done.
  std::function<void(double)> progress;
};

// Each member of `population` holds the hole nodes of `geometry` (0 to
// n - 1, each once) in route order from the start to the free end. `rows`
// are NearNeighbours' candidate rows of `row_size` for the same holes,
// where the joins look first. Each generation pairs every member with the
// next in a shuffled order. Returns the shortest route of the last
// generation, never longer than the shortest member (none for an empty
// population). Depends on the settings' seed and the arguments alone, not
// on how many processors breed.
std::vector<uint32_t> AssembleRoutes(
    const CRouteGeometry& geometry, const std::vector<uint32_t>& rows,
    uint32_t row_size, std::vector<std::vector<uint32_t>> population,
    const AssemblySettings& settings);

// The best child of `first` with one cycle of `second`'s edges swapped in
// (see above), or `first` itself when no child is shorter. `seed` picks
// how the differing edges fall into cycles.
std::vector<uint32_t> BestChild(const CRouteGeometry& geometry,
                                const std::vector<uint32_t>& rows,
                                uint32_t row_size,
                                const std::vector<uint32_t>& first,
                                const std::vector<uint32_t>& second,
                                uint32_t seed);

#endif  // QUENLITH_ROUTE_EDGE_ASSEMBLY_H_
