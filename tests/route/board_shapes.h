// Boards of holes for ordering tests and benchmarks, made from a seed so
// that every run sees the same holes.
#ifndef QUENLITH_TESTS_ROUTE_BOARD_SHAPES_H_
#define QUENLITH_TESTS_ROUTE_BOARD_SHAPES_H_

#include <cstdint>
#include <random>
#include <vector>

#include "board/drill_point.h"

enum BoardShape {
  SHAPE_UNIFORM,     // random on a 0.001 grid over 100 x 100
  SHAPE_PITCH,       // 2.54 mm lattice read from 0.001 units: exact ties
  SHAPE_INTEGER,     // integer lattice, every neighbour at the same distance
  SHAPE_DUPLICATES,  // few distinct positions, each many times
  SHAPE_CLUSTERED,   // tight groups far apart
  SHAPE_TINY,        // {0, 1, 2} squared
  SHAPE_LINE,        // one long row of holes
};
constexpr int kShapeCount = 7;
constexpr BoardShape kAllShapes[] = {
    SHAPE_UNIFORM,   SHAPE_PITCH, SHAPE_INTEGER, SHAPE_DUPLICATES,
    SHAPE_CLUSTERED, SHAPE_TINY,  SHAPE_LINE};

inline const char* ShapeName(BoardShape shape) {
  static const char* const kNames[] = {
      "uniform", "pitch", "integer", "duplicates", "clustered", "tiny", "line"};
  return kNames[shape];
}

inline std::vector<CDrillPoint> MakeBoard(BoardShape shape, size_t count,
                                          uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&](uint32_t n) { return static_cast<int>(random() % n); };
  std::vector<CDrillPoint> holes;
  holes.reserve(count);
  const int side = static_cast<int>(std::sqrt(static_cast<double>(count))) + 1;
  std::vector<CDrillPoint> centres;
  for (int i = 0; i < 20; ++i) {
    centres.push_back({below(1000000) * 0.001, below(1000000) * 0.001});
  }
  for (size_t i = 0; i < count; ++i) {
    CDrillPoint p;
    switch (shape) {
    case SHAPE_UNIFORM:
      p = {below(100000) * 0.001, below(100000) * 0.001};
      break;
    case SHAPE_PITCH:
      p = {(below(side) * 2540) * 0.001, (below(side) * 2540) * 0.001};
      break;
    case SHAPE_INTEGER:
      p = {static_cast<double>(below(side)), static_cast<double>(below(side))};
      break;
    case SHAPE_DUPLICATES:
      p = {static_cast<double>(below(4)) * 1.5, static_cast<double>(below(3))};
      break;
    case SHAPE_CLUSTERED: {
      const CDrillPoint& c = centres[below(20)];
      p = {c.x + below(2000) * 0.001, c.y + below(2000) * 0.001};
      break;
    }
    case SHAPE_TINY:
      p = {static_cast<double>(below(3)), static_cast<double>(below(3))};
      break;
    case SHAPE_LINE:
      p = {below(1000000) * 0.001, 5.0};
      break;
    }
    holes.push_back(p);
  }
  return holes;
}

#endif  // QUENLITH_TESTS_ROUTE_BOARD_SHAPES_H_
