// How reading a drill file ended.
#ifndef QUENLITH_DRILL_READ_RESULT_H_
#define QUENLITH_DRILL_READ_RESULT_H_

enum ReadStatus {
  READ_OK,
  READ_IO_ERROR,        // the input could not be read to its end
  READ_COORD_RANGE,     // a hole's X or Y is beyond kMaxMagnitude
  READ_TOO_MANY_TOOLS,  // a tool beyond the table's slots was selected
};

struct [[nodiscard]] ReadResult {
  ReadStatus status = READ_OK;
  unsigned line = 0;  // 1-based line of the offending hole or tool, 0 if none
  bool ok() const { return status == READ_OK; }
};

#endif  // QUENLITH_DRILL_READ_RESULT_H_
