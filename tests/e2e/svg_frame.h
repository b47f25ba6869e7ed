// Reads back where a preview put the board: the picture is drawn in a
// space of its own, and says in a comment how board numbers map to it.
#ifndef QUENLITH_TESTS_E2E_SVG_FRAME_H_
#define QUENLITH_TESTS_E2E_SVG_FRAME_H_

#include <cstdio>
#include <string>

#include "base/format_fixed.h"

struct SvgFrame {
  double left = 0;
  double top = 0;
  double scale = 0;  // 0: the picture says nothing
};

inline SvgFrame SvgFrameOf(const std::string& svg) {
  SvgFrame frame;
  const size_t at = svg.find("<!-- board to picture:");
  if (at != std::string::npos &&
      std::sscanf(svg.c_str() + at,
                  "<!-- board to picture: x' = (x - %lf) * %lf, y' = (-y - "
                  "%lf) * %lf",
                  &frame.left, &frame.scale, &frame.top, &frame.scale) != 4) {
    frame.scale = 0;
  }
  return frame;
}

// "x,y" of the board point (x, y) in the picture, as the preview writes it.
inline std::string PicturePoint(const SvgFrame& frame, double x, double y) {
  return Fixed3((x - frame.left) * frame.scale + 0.0) + "," +
         Fixed3((-y - frame.top) * frame.scale + 0.0);
}

inline std::string PictureLength(const SvgFrame& frame, double length) {
  return Fixed3(length * frame.scale + 0.0);
}

#endif  // QUENLITH_TESTS_E2E_SVG_FRAME_H_
