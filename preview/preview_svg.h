// --preview: the board as the machine will drill it, as an SVG drawing.
// Every hole a circle in its tool's colour, slots as slots, the rapid path
// as a thin line whose colour runs from blue at the start to red at the
// end, each tool change marked, the origin with X and Y axes and ticks, a
// scale bar, and a legend of tools; Y points up. One path
// element per tool for the holes and one for the route, so that a million
// holes stay a drawing a browser opens.
#ifndef QUENLITH_PREVIEW_PREVIEW_SVG_H_
#define QUENLITH_PREVIEW_PREVIEW_SVG_H_

#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "board/drill_point.h"
#include "board/tool_table.h"

// The legend's words, given by the caller: per slot the text beside the
// tool's colour, lines under the tools (what moved the board), and what
// stands alone when there is nothing to drill.
struct PreviewLegend {
  std::vector<std::string> tools;
  std::vector<std::string> notes;
  std::string nothing;
  std::string unit;  // beside the scale bar: "mm", "in", or "" unknown
};

// Above this many holes the route is drawn through every n-th hole only
// (RouteStride gives n), so that the drawing stays one a browser opens
// and the route stays a line one can follow.
constexpr size_t kRouteHolesDrawn = 20000;
size_t RouteStride(const CToolTable& table);

struct PreviewLayout {
  // Per slot, in output units: the hole diameter (0 when the file gives
  // none: a small fixed share of the board is drawn) and where its route
  // starts.
  std::vector<double> diameters;
  std::vector<CDrillPoint> route_starts;
  PreviewLegend legend;
};

// Writes the drawing of `table`, whose slots are in drilling order.
// Returns false on a write error.
bool WritePreviewSvg(ByteSink* output, const CToolTable& table,
                     const PreviewLayout& layout);

#endif  // QUENLITH_PREVIEW_PREVIEW_SVG_H_
