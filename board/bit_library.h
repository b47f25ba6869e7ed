// The bits a user owns, from a file kept by hand (--bit-file): one bit a
// line, its diameter first, then what is known of it as name=value:
//
//   # diameter  name, plunge feed, spindle speed, peck, depth per pass
//   0.3   name=carbide-0.3  feed=30   spindle=24000  peck=0.3
//   0.8   name=carbide-0.8  feed=60   spindle=20000
//   3.175 name=mill-1/8     feed=150  spindle=12000  step=0.8
//
// Each tool is drilled with its bit's values; a value a bit leaves out is
// the command line's.
#ifndef QUENLITH_BOARD_BIT_LIBRARY_H_
#define QUENLITH_BOARD_BIT_LIBRARY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BitRow {
  double diameter = 0;  // in the file's numbers (the output unit)
  std::string name;     // empty when not given
  std::optional<double> feed;
  std::optional<long> spindle;
  std::optional<double> peck;
  std::optional<double> step;  // the deepest one milling pass cuts
};

enum BitLineProblem {
  BIT_LINE_OK,
  BIT_LINE_NOT_A_BIT,      // no diameter above 0, an unknown name, a bad value
  BIT_LINE_KEY_TWICE,      // one name= given twice on the line: `key`
  BIT_LINE_DIAMETER_TWICE  // a diameter of an earlier line: `first_line`
};

// Where and why a bit file is refused. Lines are counted from 1.
struct BitFileProblem {
  BitLineProblem problem = BIT_LINE_OK;
  unsigned line = 0;
  std::string key;          // BIT_LINE_KEY_TWICE
  unsigned first_line = 0;  // BIT_LINE_DIAMETER_TWICE
};

// Reads `text`. Returns false at the first line that is not a bit, or that
// says one thing twice (which of the two was meant is not known), with
// *problem saying where and why.
bool ReadBitLibrary(std::string_view text, std::vector<BitRow>* bits,
                    BitFileProblem* problem);

// The row of `diameter` (as MapToBits left it on a slot), or nullptr.
const BitRow* FindBit(const std::vector<BitRow>& bits, double diameter);

// What `bit` (nullptr for none) gives of `field`, else `fallback`, the
// command line's: BitOr(bit, &BitRow::feed, machine.feed).
template <typename T>
std::optional<T> BitOr(const BitRow* bit, std::optional<T> BitRow::*field,
                       std::optional<T> fallback) {
  return bit != nullptr && bit->*field ? bit->*field : fallback;
}

#endif  // QUENLITH_BOARD_BIT_LIBRARY_H_
