// The fixed pieces of the program text, in the order the writer uses them.
// Every line ends in CR LF on every platform, as a DOS text file does.
#ifndef QUENLITH_GCODE_TEMPLATES_H_
#define QUENLITH_GCODE_TEMPLATES_H_

namespace gcode {

constexpr char kLineEnd[] = "\r\n";

// [G0 Z] Start: rapid move up to the safe height.
constexpr char kStart[] = "G0 Z";
// [F] Feed rate for the plunges that follow: "F<rate>".
constexpr char kFeed[] = "F";
// [M03 S] Spindle on, clockwise, at "M03 S<rpm>".
constexpr char kSpindleOn[] = "M03 S";
// [M05] Spindle stop, on the line before the program end's M30.
constexpr char kSpindleOff[] = "\r\nM05\r\nM30\r\n";
// [T M06] Tool change before a tool's block: "T<tool> M06".
constexpr char kToolPrefix[] = "T";
constexpr char kToolSuffix[] = " M06\r\n";
// [G0 X Y] Rapid move to the hole at the safe height.
constexpr char kHoleX[] = "G0 X";
constexpr char kHoleY[] = " Y";
// [G1 Z] Feed move down to the drilling height.
constexpr char kPlunge[] = "\r\nG1 Z";
// [G0 Z] Rapid move back up to the safe height.
constexpr char kRetract[] = "\r\nG0 Z";
// Block end: a blank line and a comment line of 34 '=' after each tool.
constexpr char kBlockEnd[] = "\r\n;==================================\r\n";
// [M30] Program end, after a blank line.
constexpr char kProgramEnd[] = "\r\nM30\r\n";

}  // namespace gcode

#endif  // QUENLITH_GCODE_TEMPLATES_H_
