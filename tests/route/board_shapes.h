// Boards of holes for ordering tests and benchmarks, made from a seed so
// that every run sees the same holes.
#ifndef QUENLITH_TESTS_ROUTE_BOARD_SHAPES_H_
#define QUENLITH_TESTS_ROUTE_BOARD_SHAPES_H_

#include <cmath>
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
  SHAPE_GAUSSIAN,    // vias around parts: Gaussian clusters of about 100
  SHAPE_PADS,        // pad fields: BGA grids at 1.27 mm, QFP rows at 0.5 mm
};
constexpr int kShapeCount = 9;
constexpr BoardShape kAllShapes[] = {
    SHAPE_UNIFORM,    SHAPE_PITCH,     SHAPE_INTEGER,
    SHAPE_DUPLICATES, SHAPE_CLUSTERED, SHAPE_TINY,
    SHAPE_LINE,       SHAPE_GAUSSIAN,  SHAPE_PADS};

inline const char* ShapeName(BoardShape shape) {
  static const char* const kNames[] = {"uniform",    "pitch",     "integer",
                                       "duplicates", "clustered", "tiny",
                                       "line",       "gaussian",  "pads"};
  return kNames[shape];
}

// On a 0.001 grid, as a drill file writes it.
inline double OnThousandths(double value) {
  return std::round(value * 1000) * 0.001;
}

// Clusters of about 100 holes, each a Gaussian of 1.5 mm around a centre
// on a board that grows with the count (about 1 hole per 4 mm^2 overall).
inline std::vector<CDrillPoint> MakeGaussianClusters(size_t count,
                                                     uint32_t seed) {
  std::mt19937 random(seed);
  const size_t clusters = count / 100 + 1;
  const double side = std::sqrt(static_cast<double>(count) * 4.0);
  std::uniform_real_distribution<double> across(0.0, side);
  std::normal_distribution<double> spread(0.0, 1.5);
  std::vector<CDrillPoint> centres;
  for (size_t i = 0; i < clusters; ++i) {
    centres.push_back({across(random), across(random)});
  }
  std::vector<CDrillPoint> holes;
  holes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const CDrillPoint& c = centres[random() % clusters];
    holes.push_back({OnThousandths(c.x + spread(random)),
                     OnThousandths(c.y + spread(random))});
  }
  return holes;
}

// Packages spread over a board: BGA grids of 6 to 20 balls a side at
// 1.27 mm and QFPs of 8 to 40 pads a side at 0.5 mm, until `count`.
inline std::vector<CDrillPoint> MakePadFields(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  const double side = std::sqrt(static_cast<double>(count) * 6.0);
  std::uniform_real_distribution<double> across(0.0, side);
  std::vector<CDrillPoint> holes;
  holes.reserve(count);
  while (holes.size() < count) {
    const CDrillPoint corner = {across(random), across(random)};
    if (random() % 2 == 0) {
      const int balls = 6 + static_cast<int>(random() % 15);
      for (int i = 0; i < balls && holes.size() < count; ++i) {
        for (int j = 0; j < balls && holes.size() < count; ++j) {
          holes.push_back({OnThousandths(corner.x + i * 1.27),
                           OnThousandths(corner.y + j * 1.27)});
        }
      }
    } else {
      const int pads = 8 + static_cast<int>(random() % 33);
      const double length = (pads + 3) * 0.5;
      for (int i = 0; i < pads && holes.size() + 4 <= count; ++i) {
        const double along = (i + 2) * 0.5;
        holes.push_back({OnThousandths(corner.x + along), corner.y});
        holes.push_back({OnThousandths(corner.x + along),
                         OnThousandths(corner.y + length)});
        holes.push_back({corner.x, OnThousandths(corner.y + along)});
        holes.push_back({OnThousandths(corner.x + length),
                         OnThousandths(corner.y + along)});
      }
      if (holes.size() + 4 > count) {
        while (holes.size() < count) {
          holes.push_back(
              {OnThousandths(across(random)), OnThousandths(across(random))});
        }
      }
    }
  }
  for (CDrillPoint& p : holes) {
    p = {OnThousandths(p.x), OnThousandths(p.y)};
  }
  return holes;
}

inline std::vector<CDrillPoint> MakeBoard(BoardShape shape, size_t count,
                                          uint32_t seed) {
  if (shape == SHAPE_GAUSSIAN) {
    return MakeGaussianClusters(count, seed);
  }
  if (shape == SHAPE_PADS) {
    return MakePadFields(count, seed);
  }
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
    default:  // made above
      break;
    }
    holes.push_back(p);
  }
  return holes;
}

#endif  // QUENLITH_TESTS_ROUTE_BOARD_SHAPES_H_
