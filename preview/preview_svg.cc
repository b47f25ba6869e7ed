#include "preview/preview_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/format_fixed.h"
#include "base/text.h"
#include "board/hole_extent.h"

namespace {

constexpr size_t kFlushSize = size_t{256} * 1024;

// Distinct colours, repeated after the twelfth tool.
constexpr const char* kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                    "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
                                    "#bcbd22", "#17becf", "#393b79", "#637939"};
constexpr size_t kColourCount = sizeof kColours / sizeof kColours[0];

// The picture is drawn in a space of its own, 1000 units wide whatever the
// board's unit: a board 0.08 units across and one of 10,000 look the same,
// and three decimals place every point to a thousandth of the picture.
constexpr double kPictureWidth = 1000;

// Board to picture: x grows to the right from `left`, the board's y grows
// upwards and the picture's downwards from `top` (a drawing y, that is
// minus the board's).
struct PictureFrame {
  double left = 0;
  double top = 0;
  double scale = 1;  // picture units per board unit
};

class CSvgText {
 public:
  CSvgText(ByteSink* sink, const PictureFrame& frame)
      : sink_(sink), frame_(frame) {
    text_.reserve(kFlushSize);
  }

  CSvgText& operator<<(const char* text) {
    text_ += text;
    return *this;
  }
  CSvgText& operator<<(const std::string& text) {
    text_ += text;
    return *this;
  }
  // A number of the picture, with three decimals (never "-0.000").
  CSvgText& Number(double value) {
    AppendFixed3(value + 0.0, &text_);
    return *this;
  }
  // A length on the board, in the picture.
  CSvgText& Length(double board_length) {
    return Number(board_length * frame_.scale);
  }
  CSvgText& X(double board_x) {
    return Number((board_x - frame_.left) * frame_.scale);
  }
  // A drawing y: minus the board's y.
  CSvgText& DrawY(double drawing_y) {
    return Number((drawing_y - frame_.top) * frame_.scale);
  }
  CSvgText& Point(double x, double y) {
    X(x);
    text_ += ',';
    return DrawY(0.0 - y);
  }
  bool MaybeFlush() { return text_.size() < kFlushSize || Flush(); }
  bool Flush() {
    ok_ = ok_ && sink_->Write(text_);
    text_.clear();
    return ok_;
  }

 private:
  ByteSink* sink_;
  PictureFrame frame_;
  std::string text_;
  bool ok_ = true;
};

HoleExtent BoardBox(const CToolTable& table, const PreviewLayout& layout) {
  HoleExtent box;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    const double radius = layout.diameters[slot] / 2;
    for (const CDrillPoint& p : table.holes(slot)) {
      box.Add({p.x - radius, p.y - radius});
      box.Add({p.x + radius, p.y + radius});
    }
    if (!table.holes(slot).empty()) {
      box.Add(layout.route_starts[slot]);  // where the route comes from
    }
    for (const SlotCut& cut : table.cuts(slot)) {
      const double r =
          (cut.diameter > 0 ? cut.diameter : layout.diameters[slot]) / 2;
      for (const CDrillPoint& p : {cut.start, cut.end}) {
        box.Add({p.x - r, p.y - r});
        box.Add({p.x + r, p.y + r});
      }
    }
  }
  box.Add({0, 0});  // the origin is always in the picture
  return box;
}

// 1, 2 or 5 times a power of ten: the tick spacing for about five ticks
// across `size`.
double RoundStep(double size) {
  const double rough = size / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double factor : {2.0, 5.0, 10.0}) {
    if (factor * power <= rough) {
      step = factor * power;
    }
  }
  return step;
}

// A number as a tick's label: as short as it can be.
std::string Label(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::fabs(value) < 1e-9 ? 0 : value);
  return text;
}

// The colour of the route at `share` (0 start, 1 end): blue to red.
std::string RouteColour(double share) {
  const int red = static_cast<int>(std::lround(33 + share * (178 - 33)));
  const int green = static_cast<int>(std::lround(102 + share * (24 - 102)));
  const int blue = static_cast<int>(std::lround(172 + share * (43 - 172)));
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
  return text;
}

bool WriteHoles(CSvgText* svg, const std::vector<CDrillPoint>& holes,
                double radius, const char* colour) {
  *svg << "<path fill=\"" << colour << "\" fill-opacity=\"0.75\" d=\"";
  for (const CDrillPoint& p : holes) {
    *svg << "M";
    svg->Point(p.x - radius, p.y) << "a";
    svg->Length(radius) << ",";
    svg->Length(radius) << " 0 1,0 ";
    svg->Length(2 * radius) << ",0a";
    svg->Length(radius) << ",";
    svg->Length(radius) << " 0 1,0 ";
    svg->Length(-2 * radius) << ",0";
    if (!svg->MaybeFlush()) {
      return false;
    }
  }
  *svg << "\"/>\n";
  return true;
}

// Milled slots as what they cut: a stroke as wide as the bit with round
// ends, from end to end.
bool WriteCuts(CSvgText* svg, const std::vector<SlotCut>& cuts, double diameter,
               const char* colour) {
  for (const SlotCut& cut : cuts) {
    *svg << "<path fill=\"none\" stroke=\"" << colour
         << "\" stroke-opacity=\"0.75\" stroke-linecap=\"round\" "
            "stroke-width=\"";
    svg->Length(cut.diameter > 0 ? cut.diameter : diameter) << "\" d=\"M";
    svg->Point(cut.start.x, cut.start.y) << "L";
    svg->Point(cut.end.x, cut.end.y) << "\"/>\n";
    if (!svg->MaybeFlush()) {
      return false;
    }
  }
  return true;
}

// One tool's route, from `start` through every `stride`-th hole (and its
// last), in pieces whose colour follows the share of the whole job's
// holes drilled: `first` is the job's count before this tool, `total`
// the job's.
bool WriteRoute(CSvgText* svg, CDrillPoint start,
                const std::vector<CDrillPoint>& holes, double width,
                size_t stride, size_t first, size_t total) {
  constexpr size_t kPieces = 24;  // colour steps over the whole job
  const size_t per_piece = std::max<size_t>(1, total / kPieces);
  CDrillPoint at = start;
  size_t i = 0;
  while (i < holes.size()) {
    const size_t piece = (first + i) / per_piece;
    const size_t end = std::min(holes.size(), (piece + 1) * per_piece - first);
    const double share =
        total > 1 ? static_cast<double>(first + i) / static_cast<double>(total)
                  : 0.0;
    *svg << "<path fill=\"none\" stroke=\"" << RouteColour(share)
         << "\" stroke-opacity=\"0.7\" stroke-width=\"";
    svg->Length(width) << "\" d=\"M";
    svg->Point(at.x, at.y);
    for (; i < end; ++i) {
      if ((first + i) % stride == 0 || i + 1 == holes.size()) {
        *svg << "L";
        svg->Point(holes[i].x, holes[i].y);
        at = holes[i];
      }
      if (!svg->MaybeFlush()) {
        return false;
      }
    }
    *svg << "\"/>\n";
  }
  return true;
}

void WriteLine(CSvgText* svg, CDrillPoint from, CDrillPoint to, double width,
               const char* colour) {
  *svg << "<line x1=\"";
  svg->X(from.x) << "\" y1=\"";
  svg->DrawY(0.0 - from.y) << "\" x2=\"";
  svg->X(to.x) << "\" y2=\"";
  svg->DrawY(0.0 - to.y) << "\" stroke=\"" << colour << "\" stroke-width=\"";
  svg->Length(width) << "\"/>\n";
}

// File names in the legend may hold any byte XML gives a meaning to.
std::string EscapedText(const std::string& text) {
  std::string escaped;
  for (char c : ValidUtf8(text)) {
    switch (c) {
    case '&':
      escaped += "&amp;";
      break;
    case '<':
      escaped += "&lt;";
      break;
    case '>':
      escaped += "&gt;";
      break;
    default:  // XML has no control characters but tab and line ends
      escaped += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return escaped;
}

void WriteText(CSvgText* svg, double x, double y, double size,
               const std::string& text) {
  *svg << "<text x=\"";
  svg->X(x) << "\" y=\"";
  svg->DrawY(y) << "\" font-family=\"sans-serif\" font-size=\"";
  svg->Length(size) << "\">" << EscapedText(text) << "</text>\n";
}

// A sans-serif letter is about this share of the font size wide.
constexpr double kLetterWidth = 0.55;

// `text` cut to at most `letters` letters where it is too long: its
// longest path (a word with a '/' or '\\') loses its middle to "...",
// as many times as it takes; a line with no path keeps its words.
std::string Shortened(std::string text, size_t letters) {
  while (text.size() > letters) {
    size_t best = std::string::npos;
    size_t best_size = 0;
    for (size_t start = 0; start < text.size();) {
      const size_t end =
          std::min(text.find_first_of(" ,;", start), text.size());
      const std::string word = text.substr(start, end - start);
      if (word.find_first_of("/\\") != std::string::npos &&
          word.size() > best_size && word.size() > 12) {
        best = start;
        best_size = word.size();
      }
      start = end + 1;
    }
    if (best == std::string::npos) {
      break;
    }
    const size_t cut = std::min(text.size() - letters + 3, best_size - 9);
    const size_t keep_head = (best_size - cut) / 2;
    text = text.substr(0, best + keep_head) + "..." +
           text.substr(best + keep_head + cut);
  }
  return text;
}

// A legend line that stays within the picture: a long file name is cut
// in its middle, and the whole line is its tooltip.
void WriteLegendText(CSvgText* svg, double x, double y, double size,
                     double room, const std::string& text) {
  const size_t letters =
      static_cast<size_t>(std::max(8.0, room / (size * kLetterWidth)));
  const std::string shown = Shortened(text, letters);
  if (shown == text) {
    WriteText(svg, x, y, size, text);
    return;
  }
  *svg << "<text x=\"";
  svg->X(x) << "\" y=\"";
  svg->DrawY(y) << "\" font-family=\"sans-serif\" font-size=\"";
  svg->Length(size) << "\"><title>" << EscapedText(text) << "</title>"
                    << EscapedText(shown) << "</text>\n";
}

// The origin with X and Y axes across the board and a labelled tick at
// every `step`.
void WriteAxes(CSvgText* svg, const HoleExtent& box, double step, double font,
               double width) {
  const char* kAxis = "#444444";
  WriteLine(svg, {box.low.x, 0}, {box.high.x, 0}, width, kAxis);
  WriteLine(svg, {0, box.low.y}, {0, box.high.y}, width, kAxis);
  const double tick = font * 0.4;
  for (double x = std::ceil(box.low.x / step) * step; x <= box.high.x + 1e-9;
       x += step) {
    WriteLine(svg, {x, -tick}, {x, tick}, width, kAxis);
    // (Text takes the drawing's coordinates, whose Y grows downwards.)
    WriteText(svg, x + tick / 2, font, font * 0.7, Label(x));
  }
  for (double y = std::ceil(box.low.y / step) * step; y <= box.high.y + 1e-9;
       y += step) {
    WriteLine(svg, {-tick, y}, {tick, y}, width, kAxis);
    if (std::fabs(y) > step / 2) {
      WriteText(svg, tick, tick / 2 - y, font * 0.7, Label(y));
    }
  }
  WriteText(svg, box.high.x, -font / 2, font, "X");
  WriteText(svg, font / 3, -box.high.y - font / 3, font, "Y");
  // The origin: a ring with its cross.
  *svg << "<circle cx=\"";
  svg->X(0) << "\" cy=\"";
  svg->DrawY(0) << "\" r=\"";
  svg->Length(tick * 1.5) << "\" fill=\"none\" stroke=\"black\" "
                             "stroke-width=\"";
  svg->Length(width * 2) << "\"/>\n";
}

}  // namespace

size_t RouteStride(const CToolTable& table) {
  size_t total = 0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    total += table.holes(slot).size();
  }
  return std::max<size_t>(1, (total + kRouteHolesDrawn - 1) / kRouteHolesDrawn);
}

namespace {

// Where everything of the picture goes, in board units.
struct PictureGeometry {
  HoleExtent box;     // the board, and the machine's origin
  double size = 0;    // the larger side
  double margin = 0;  // round the board
  double line = 0;    // the legend's line height
  double left = 0;    // the picture's edges, Y turned down
  double top = 0;
  double width = 0;
  double height = 0;
  double stroke = 0;  // the route's width
  double step = 0;    // the axes' tick and the scale bar
};

int DrawnTools(const CToolTable& table) {
  int drawn = 0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    drawn += table.holes(slot).empty() && table.cuts(slot).empty() ? 0 : 1;
  }
  return drawn;
}

PictureGeometry GeometryOf(const CToolTable& table,
                           const PreviewLayout& layout) {
  PictureGeometry g;
  g.box = BoardBox(table, layout);
  g.size =
      std::max({g.box.high.x - g.box.low.x, g.box.high.y - g.box.low.y, 0.001});
  g.margin = g.size / 20;
  g.line = g.size / 25;
  g.left = g.box.low.x - g.margin;
  g.top = -g.box.high.y - g.margin;
  g.width = std::max(g.box.high.x - g.box.low.x, g.size) + 2 * g.margin;
  // The tools, the notes, the scale bar.
  g.height =
      g.box.high.y - g.box.low.y + 2 * g.margin +
      g.line *
          (static_cast<double>(DrawnTools(table) + layout.legend.notes.size()) +
           2);
  g.stroke = g.size / 1000;
  g.step = RoundStep(g.size);
  return g;
}

// The legend's line `row` (0 the first), below the board.
double LegendY(const PictureGeometry& g, double row) {
  return g.box.high.y - g.box.low.y + 2 * g.margin + g.top + g.line * row;
}

void WriteHeader(CSvgText* svg_out, const PictureFrame& frame, double height) {
  CSvgText& svg = *svg_out;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" "
         "height=\"";
  svg.Length(height) << "\" viewBox=\"0 0 1000 ";
  svg.Length(height) << "\">\n<rect x=\"0\" y=\"0\" width=\"1000\" height=\"";
  svg.Length(height) << "\" fill=\"white\"/>\n";
  // Where the board's numbers went, for whoever reads the picture back.
  char where[160];
  std::snprintf(where, sizeof where,
                "<!-- board to picture: x' = (x - %.17g) * %.17g, "
                "y' = (-y - %.17g) * %.17g -->\n",
                frame.left, frame.scale, frame.top, frame.scale);
  svg << where;
}

// Where the bit changes: a black ring round the tool's first hole, and
// its T number.
void WriteToolChange(CSvgText* svg_out, const PictureGeometry& g,
                     CDrillPoint first, double hole_diameter, int32_t tool) {
  CSvgText& svg = *svg_out;
  svg << "<circle cx=\"";
  svg.X(first.x) << "\" cy=\"";
  svg.DrawY(0.0 - first.y) << "\" r=\"";
  svg.Length(hole_diameter / 2 + 3 * g.stroke)
      << "\" fill=\"none\" stroke=\"black\" stroke-width=\"";
  svg.Length(g.stroke * 2) << "\"/>\n";
  WriteText(&svg, first.x + hole_diameter, 0.0 - first.y, g.line * 0.5,
            "T" + std::to_string(tool));
}

// The legend's line of a tool: its colour's swatch, then its words.
void WriteLegendTool(CSvgText* svg_out, const PictureGeometry& g, int drawn,
                     const char* colour, const std::string& words) {
  CSvgText& svg = *svg_out;
  const double y = LegendY(g, drawn + 0.8);
  svg << "<rect x=\"";
  svg.X(g.left + g.margin) << "\" y=\"";
  svg.DrawY(y - g.line * 0.6) << "\" width=\"";
  svg.Length(g.line * 0.6) << "\" height=\"";
  svg.Length(g.line * 0.6) << "\" fill=\"" << colour << "\"/>\n";
  WriteLegendText(&svg, g.left + g.margin + g.line, y, g.line * 0.6,
                  g.width - 2 * g.margin - g.line, words);
}

// Every tool: its route, holes and slots, its change and its legend line.
bool WriteTools(CSvgText* svg, const PictureGeometry& g,
                const CToolTable& table, const PreviewLayout& layout) {
  const double default_diameter = g.size / 200;
  const size_t stride = RouteStride(table);
  size_t total = 0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    total += table.holes(slot).size();
  }
  size_t drilled = 0;
  for (int slot = 0, drawn = 0; slot < table.slot_count(); ++slot) {
    const std::vector<CDrillPoint>& holes = table.holes(slot);
    const std::vector<SlotCut>& cuts = table.cuts(slot);
    if (holes.empty() && cuts.empty()) {
      continue;
    }
    const char* colour = kColours[drawn % kColourCount];
    const double diameter =
        layout.diameters[slot] > 0 ? layout.diameters[slot] : default_diameter;
    // A hole milled as a helix is drawn at the size it is milled to.
    const double hole_diameter = table.mill_diameter(slot) > diameter
                                     ? table.mill_diameter(slot)
                                     : diameter;
    if ((!holes.empty() && !WriteRoute(svg, layout.route_starts[slot], holes,
                                       g.stroke, stride, drilled, total)) ||
        !WriteHoles(svg, holes, hole_diameter / 2, colour) ||
        !WriteCuts(svg, cuts, diameter, colour)) {
      return false;
    }
    if (drawn > 0 && !holes.empty()) {
      WriteToolChange(svg, g, holes.front(), hole_diameter, table.tool(slot));
    }
    drilled += holes.size();
    WriteLegendTool(svg, g, drawn, colour, layout.legend.tools[slot]);
    ++drawn;
  }
  return true;
}

// The notes under the tools, what stands alone on an empty board, and
// the scale bar, one tick step long, under everything.
void WriteLegendEnd(CSvgText* svg, const PictureGeometry& g, int drawn_tools,
                    const PreviewLegend& legend) {
  for (size_t i = 0; i < legend.notes.size(); ++i) {
    WriteLegendText(svg, g.left + g.margin,
                    LegendY(g, static_cast<double>(drawn_tools + i) + 0.8),
                    g.line * 0.6, g.width - 2 * g.margin, legend.notes[i]);
  }
  if (drawn_tools == 0) {
    WriteText(svg, g.left + g.margin, g.top + g.height - g.line * 1.4,
              g.line * 0.6, legend.nothing);
  }
  const double bar_y = -(g.top + g.height - g.line * 0.6);
  WriteLine(svg, {g.left + g.margin, bar_y},
            {g.left + g.margin + g.step, bar_y}, g.line * 0.15, "black");
  WriteText(svg, g.left + g.margin + g.step + g.line * 0.3,
            g.top + g.height - g.line * 0.4, g.line * 0.6,
            Label(g.step) + (legend.unit.empty() ? "" : " " + legend.unit));
}

}  // namespace

bool WritePreviewSvg(ByteSink* output, const CToolTable& table,
                     const PreviewLayout& layout) {
  const PictureGeometry g = GeometryOf(table, layout);
  PictureFrame frame;
  frame.left = g.left;
  frame.top = g.top;
  frame.scale = kPictureWidth / g.width;
  CSvgText svg(output, frame);
  WriteHeader(&svg, frame, g.height);
  WriteAxes(&svg, g.box, g.step, g.line * 0.6, g.stroke);
  if (!WriteTools(&svg, g, table, layout)) {
    return false;
  }
  WriteLegendEnd(&svg, g, DrawnTools(table), layout.legend);
  svg << "</svg>\n";
  return svg.Flush();
}
