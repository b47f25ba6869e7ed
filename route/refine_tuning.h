// The tuned numbers of --refine, in one place, each with what it was
// measured on: the local search's candidates, kicks and moves first, then
// the strategies' trials, population, groups and pieces.
#ifndef QUENLITH_ROUTE_REFINE_TUNING_H_
#define QUENLITH_ROUTE_REFINE_TUNING_H_

#include <cstddef>
#include <cstdint>

// Candidates per hole: the nearest few are where nearly all improving
// moves are found.
constexpr int kNeighbours = 10;

// Longest run a kick moves, in holes: the classic search's, and the one
// in use: about a cluster's or a package's on short routes (a third of the
// route at most), and on long ones up to a fifth of the route, 2,000 at
// most, which moves whole stretches of clusters and packages past each
// other. Runs of up to 120 holes on every route left Gaussian clusters of
// 10,000 holes under -s1d 0.5 % longer on average, the pad fields 0.1 to
// 0.2 %; runs of up to a third of every route left the corpus's boards of
// 2,000 to 4,000 holes 0.2 % longer than runs of 120, a fifth the same.
constexpr uint32_t kKickRun = 30;
constexpr uint32_t kShortRouteKickRun = 120;
constexpr uint32_t kLongestKickRun = 2000;
// The classic repair after a kick is local: its moves turn around at
// most this many holes, which keeps a kick cheap whatever the board's
// size but leaves the order of far-apart clusters and packages as the
// first pass found them. Now the repair may turn any stretch of a route
// (or of a long route's piece, see RefineInPieces): on clustered boards
// and pad fields under -s1d that is 3 to 4 % of the route.
constexpr uint32_t kKickReversal = 1000;
constexpr uint32_t kNoLimit = 0xffffffffu;
// One kick per this many holes: each costs a few microseconds and, on
// uniform boards, this many buy about one per cent of the route.
constexpr size_t kHolesPerKick = 2;
// A jump is an edge this many times longer than the way from its first
// hole to the nearest of rank kJumpRank (0 the nearest); kicks look for
// the next two jumps this many holes along at most.
constexpr double kJumpFactor = 3.0;
constexpr int kJumpRank = 4;
constexpr uint32_t kJumpWindow = 5000;
constexpr uint32_t kKicksPerJumpKick = 8;
constexpr uint32_t kKicksPerProgress = 4096;
// Steps of the deep move's chain: each adds one edge pair to the move.
constexpr int kDeepSteps = 5;
constexpr size_t kFewestKicksPerEffort = 100;
constexpr uint32_t kLongRouteKickShare = 5;
// A fixed seed: the same board gives the same route on every run.
constexpr uint32_t kKickSeed = 20261222;

// Routes above kMostAssemblyHoles are searched as kTrials routes side by
// side, in kRounds rounds (shorter routes and the pieces of long ones are
// one search each: trials == 1): each round every trial kicks the best route so
// far with a seed of its own, and the shortest trial, merged with the others'
// shorter parts (PartitionCrossover), is where the next round starts. The merge
// keeps gains that trials found in different places. The route comes out
// as short as that of one search given all the trials' kicks, in a
// quarter of its time on eight processors. Each trial depends on its seed
// and the round's start alone, so the route is the same on any number of
// processors.
constexpr uint32_t kTrials = 8;
constexpr uint32_t kRounds = 8;

// Routes of kLeastAssemblyHoles to kMostAssemblyHoles holes are bred
// (AssembleRoutes) from a population of local optima, each the search's
// first one shaken by a swap of neighbouring runs per kHolesPerShake holes
// and searched again. Against the trials side by side, on boards of 1,000
// to 4,000 holes (eight seeds each), that came out shorter on average on
// every kind: Gaussian clusters 0.05 to 0.22 %, pad fields 0.11 to 0.62 %,
// uniform holes 0.20 to 0.37 %; one board of 1,000 pads 1.9 % shorter,
// none more than 0.45 % longer. Above 5,000 holes breeding takes longer
// than the trials (each child is built on the whole route); below 1,000
// it joins the kicks from both starts (RefineBelowSegmented).
constexpr size_t kLeastAssemblyHoles = 1000;
constexpr size_t kMostAssemblyHoles = 5000;
constexpr size_t kHolesPerShake = 50;

// Members per effort on up to kFullPopulationHoles holes; on larger routes
// fewer, so that the time grows no faster than the route.
constexpr uint32_t kMembersPerEffort = 20;
constexpr size_t kFullPopulationHoles = 3000;
constexpr uint32_t kFewestMembers = 8;
constexpr uint32_t kMostMembers = 1000;

// The population is built this many members at a time, and reports its
// progress as this share of the whole.
constexpr uint32_t kMembersPerBatch = 64;
constexpr double kPopulationShare = 0.2;

// Holes lie in one group when a chain of candidate edges joins them, each
// shorter than this many times the mean way from a hole to its nearest.
// On Gaussian clusters that finds the clusters, on pad fields the
// packages, and on evenly spread holes one group. A factor of 2 split
// 10,000 evenly spread holes into some 1,400 groups, to no gain; 8 left
// 2,000-hole pad fields 0.2 % longer than 4 on average.
constexpr double kGroupFactor = 4.0;

// Fewer holes per group than this on average: mostly lone holes (many
// at the same place, say), not groups.
constexpr size_t kLeastGroupMean = 8;

// Routes of fewer than kLeastAssemblyHoles holes cost little: they are
// searched from the greedy route and, on grouped boards, from the grouped
// start (from the grouped start alone, the corpus's small boards came out
// up to 1.9 % longer as often as shorter); from kLeastBredHoles on they
// are also bred from each start, and the shortest of these comes out.
// Bred alone (from both starts), routes of 200 and 500 holes came out up
// to 0.35 % shorter on average by kind and mode than from the kicks, but
// some of the corpus's small boards up to 1.6 % longer; the shortest of
// all four is never longer, and as much shorter on average. Longer routes
// start from the grouped start, within their time: bred up to
// kMostAssemblyHoles, as trials side by side above.
constexpr size_t kLeastBredHoles = 12;

// A long route is refined a piece of piece_holes at a time, each piece
// the stretch between two holes that stay where they are (the first piece
// starts where the route does, the last ends freely), as a short route of
// its own: its kicks then stay in memory that is near, every move may
// turn any stretch of it, and the pieces run side by side. A second pass
// with the cuts half a piece further mends what the first pass could not
// move across them. The pieces and their cuts depend on the route alone,
// so the result is the same on any number of processors.
// Each piece is one search where a short route is kTrials: a share of the
// effort keeps a million holes within half a minute.
constexpr unsigned kPieceEffortShare = 5;

#endif  // QUENLITH_ROUTE_REFINE_TUNING_H_
