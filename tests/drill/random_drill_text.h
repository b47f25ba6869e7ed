// Drill text for tests that read files in pieces.
#ifndef QUENLITH_TESTS_DRILL_RANDOM_DRILL_TEXT_H_
#define QUENLITH_TESTS_DRILL_RANDOM_DRILL_TEXT_H_

#include <random>
#include <string>

// Lines of every kind the plain reading knows, at random, so that runs
// start anywhere: before an X, between a T and its holes, in a comment.
inline std::string RandomDrillText(unsigned seed, size_t lines) {
  std::mt19937 random(seed);
  const char* kLineEnds[] = {"\n", "\r\n"};
  std::string text = "M48\r\nMETRIC\n";
  for (size_t i = 0; i < lines; ++i) {
    switch (random() % 8) {
    case 0:
      text += "T" + std::to_string(random() % 12);
      break;
    case 1:
      text += "Y" + std::to_string(random() % 5000);
      break;
    case 2:
      text += "X-" + std::to_string(random() % 5000) + ".5";
      break;
    case 3:
      text += "; X1Y1 in a comment";
      break;
    case 4:
      text += "";
      break;
    default:
      text += "X" + std::to_string(random() % 90000) + "Y" +
              std::to_string(random() % 90000);
    }
    text += kLineEnds[random() % 2];
  }
  return text;
}

#endif  // QUENLITH_TESTS_DRILL_RANDOM_DRILL_TEXT_H_
