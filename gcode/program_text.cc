#include "gcode/program_text.h"

#include <algorithm>

#include "gcode/templates.h"

namespace {

template <size_t N>
char* Put(const char (&text)[N], char* out) {
  return std::copy(text, text + N - 1, out);  // without the terminating NUL
}

char* Put(const std::string& text, char* out) {
  return std::copy(text.begin(), text.end(), out);
}

}  // namespace

CProgramText::CProgramText(const GCodeLayout& layout) : layout_(layout) {
  hole_tail_ = gcode::kPlunge;
  AppendFixed3(layout.lower_val, &hole_tail_);
  hole_tail_.append(gcode::kRetract);
  AppendFixed3(layout.higher_val, &hole_tail_);
  hole_tail_.append(gcode::kLineEnd);
}

char* CProgramText::WriteStart(char* out) const {
  out = Put(gcode::kStart, out);
  out = Put(gcode::kLineEnd, WriteFixed3(layout_.higher_val, out));
  if (layout_.feed) {
    out = Put(gcode::kFeed, out);
    out = Put(gcode::kLineEnd, WriteFixed3(*layout_.feed, out));
  }
  if (layout_.spindle) {
    out = Put(gcode::kSpindleOn, out);
    out = Put(gcode::kLineEnd, WriteInteger(*layout_.spindle, out));
  }
  return out;
}

char* CProgramText::WriteToolChange(int32_t tool, char* out) const {
  out = Put(gcode::kToolPrefix, out);
  return Put(gcode::kToolSuffix, WriteInteger(tool, out));
}

char* CProgramText::WriteHole(CDrillPoint hole, char* out) const {
  out = Put(gcode::kHoleX, out);
  out = Put(gcode::kHoleY, WriteFixed3(hole.x, out));
  return Put(hole_tail_, WriteFixed3(hole.y, out));
}

char* CProgramText::WriteBlockEnd(char* out) const {
  return Put(gcode::kBlockEnd, out);
}

char* CProgramText::WriteEnd(char* out) const {
  return layout_.spindle ? Put(gcode::kSpindleOff, out)
                         : Put(gcode::kProgramEnd, out);
}
