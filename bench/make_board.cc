// Writes a drill file of N holes in one tool, of a given shape, from a fixed
// seed (or the one given, for other boards of the same shape): the input of
// the end-to-end benchmark.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/route/board_shapes.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_board SHAPE COUNT [SEED] > board.drl\n");
    return 2;
  }
  int shape = -1;
  for (int s = 0; s < kShapeCount; ++s) {
    if (std::strcmp(argv[1], ShapeName(static_cast<BoardShape>(s))) == 0) {
      shape = s;
    }
  }
  if (shape < 0) {
    std::fprintf(stderr, "unknown shape %s\n", argv[1]);
    return 2;
  }
  const size_t count = std::strtoul(argv[2], nullptr, 10);
  const uint32_t seed =
      argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))
                : 20261222;
  std::string text = "M48\nMETRIC,TZ\nT1C0.800\n%\nT1\n";
  char line[64];
  for (const CDrillPoint& p :
       MakeBoard(static_cast<BoardShape>(shape), count, seed)) {
    // Back to the file's integer units of 0.001.
    std::snprintf(line, sizeof line, "X%lldY%lld\n",
                  static_cast<long long>(p.x * 1000 + (p.x < 0 ? -0.5 : 0.5)),
                  static_cast<long long>(p.y * 1000 + (p.y < 0 ? -0.5 : 0.5)));
    text += line;
  }
  text += "T0\nM30\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
