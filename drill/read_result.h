// How reading a drill file ended.
#ifndef QUENLITH_DRILL_READ_RESULT_H_
#define QUENLITH_DRILL_READ_RESULT_H_

#include <cstddef>

#include "drill/file_kind.h"

enum ReadStatus {
  READ_OK,
  READ_IO_ERROR,          // the input could not be read to its end
  READ_COORD_RANGE,       // a hole's X or Y is beyond kMaxMagnitude
  READ_TOO_MANY_TOOLS,    // a tool beyond the table's slots was selected
  READ_TOOL_RANGE,        // a tool number is negative or beyond 2147483647
  READ_NOT_A_DRILL_FILE,  // a Gerber, binary, UTF-16 or empty file: `kind`
  READ_UNUSABLE_SIZE,     // for a machine: a tool size no drill has
  READ_BAD_NUMBER,        // for a machine: a coordinate that cannot be read
};

struct [[nodiscard]] ReadResult {
  ReadStatus status = READ_OK;
  unsigned line = 0;  // 1-based line of the offending hole or tool, 0 if none
  FileKind kind = FILE_DRILL;
  bool ok() const { return status == READ_OK; }
};

// What a plain reading read without stopping: worth a warning, not an
// error.
struct DrillReadNotes {
  unsigned first_number_missing_line = 0;  // "X-", "XINF": read as 0
  size_t holes = 0;
};

#endif  // QUENLITH_DRILL_READ_RESULT_H_
