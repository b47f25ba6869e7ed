// How a reader makes a table's numbers (output units) from a file's, and
// the grid a file's numbers lie on. Sums of file numbers (incremental
// moves, repeats, offsets, mirrors) are put back on that grid, so that
// they are the doubles their exact values read as, whatever order of
// steps led there.
#ifndef QUENLITH_BOARD_FILE_SCALE_H_
#define QUENLITH_BOARD_FILE_SCALE_H_

#include "board/length_unit.h"

// Drill files write six decimals at most, so a file's number is the
// double nearest a multiple of a billionth. Returns the double nearest the
// multiple next to `file_value` (values from a million on as they are: no
// drill file reaches them, and their billionths pass 2^53).
double OnFileGrid(double file_value);

// A table's number is the file's times `multiply`, then divided by
// `divide`, in that order and with those very values, so that undoing and
// redoing the steps gives back the reader's doubles.
struct FileScale {
  double multiply = 1.0;
  double divide = 1.0;

  double ToTable(double file_value) const {
    return file_value * multiply / divide;
  }
  double ToFile(double table_value) const {
    return multiply == 0 || divide == 0 ? table_value
                                        : table_value * divide / multiply;
  }
  // The table's number whose file number is on the grid, nearest
  // `table_value`: what the reader gives for the exact value.
  double OnGrid(double table_value) const {
    return multiply == 0 || divide == 0
               ? table_value
               : ToTable(OnFileGrid(ToFile(table_value)));
  }
};

// What the Excellon reader does to a file in `file_unit` read in
// `output_unit`: 25.4 times an inch, a millimetre divided by 25.4.
FileScale ScaleBetween(LengthUnit file_unit, LengthUnit output_unit);

#endif  // QUENLITH_BOARD_FILE_SCALE_H_
