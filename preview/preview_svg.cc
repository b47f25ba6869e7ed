#include "preview/preview_svg.h"

#include <algorithm>
#include <string>

#include "base/format_fixed.h"
#include "board/hole_extent.h"

namespace {

constexpr size_t kFlushSize = size_t{256} * 1024;

// Distinct colours, repeated after the twelfth tool.
constexpr const char* kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                    "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
                                    "#bcbd22", "#17becf", "#393b79", "#637939"};
constexpr size_t kColourCount = sizeof kColours / sizeof kColours[0];

class CSvgText {
 public:
  explicit CSvgText(ByteSink* sink) : sink_(sink) { text_.reserve(kFlushSize); }

  CSvgText& operator<<(const char* text) {
    text_ += text;
    return *this;
  }
  CSvgText& operator<<(const std::string& text) {
    text_ += text;
    return *this;
  }
  // Lengths with three decimals, as the G-code has them.
  CSvgText& Number(double value) {
    AppendFixed3(value, &text_);
    return *this;
  }
  CSvgText& Point(double x, double y) {
    // The drawing's Y grows downwards; the board's grows upwards.
    Number(x);
    text_ += ',';
    return Number(0.0 - y);  // and never "-0.000"
  }
  bool MaybeFlush() { return text_.size() < kFlushSize || Flush(); }
  bool Flush() {
    ok_ = ok_ && sink_->Write(text_);
    text_.clear();
    return ok_;
  }

 private:
  ByteSink* sink_;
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
  if (!box.any) {
    box.Add({0, 0});
  }
  return box;
}

bool WriteHoles(CSvgText* svg, const std::vector<CDrillPoint>& holes,
                double radius, const char* colour) {
  *svg << "<path fill=\"" << colour << "\" fill-opacity=\"0.75\" d=\"";
  for (const CDrillPoint& p : holes) {
    *svg << "M";
    svg->Point(p.x - radius, p.y) << "a";
    svg->Number(radius) << ",";
    svg->Number(radius) << " 0 1,0 ";
    svg->Number(2 * radius) << ",0a";
    svg->Number(radius) << ",";
    svg->Number(radius) << " 0 1,0 ";
    svg->Number(-2 * radius) << ",0";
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
    svg->Number(cut.diameter > 0 ? cut.diameter : diameter) << "\" d=\"M";
    svg->Point(cut.start.x, cut.start.y) << "L";
    svg->Point(cut.end.x, cut.end.y) << "\"/>\n";
    if (!svg->MaybeFlush()) {
      return false;
    }
  }
  return true;
}

bool WriteRoute(CSvgText* svg, CDrillPoint start,
                const std::vector<CDrillPoint>& holes, double width,
                const char* colour) {
  *svg << "<path fill=\"none\" stroke=\"" << colour
       << "\" stroke-opacity=\"0.6\" stroke-width=\"";
  svg->Number(width) << "\" d=\"M";
  svg->Point(start.x, start.y);
  for (const CDrillPoint& p : holes) {
    *svg << "L";
    svg->Point(p.x, p.y);
    if (!svg->MaybeFlush()) {
      return false;
    }
  }
  *svg << "\"/>\n";
  return true;
}

// File names in the legend may hold any byte XML gives a meaning to.
std::string EscapedText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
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
  svg->Number(x) << "\" y=\"";
  svg->Number(y) << "\" font-family=\"sans-serif\" font-size=\"";
  svg->Number(size) << "\">" << EscapedText(text) << "</text>\n";
}

}  // namespace

bool WritePreviewSvg(ByteSink* output, const CToolTable& table,
                     const PreviewLayout& layout) {
  const HoleExtent box = BoardBox(table, layout);
  const double size =
      std::max({box.high.x - box.low.x, box.high.y - box.low.y, 0.001});
  const double margin = size / 20;
  const double line = size / 25;  // legend line height
  int drawn_tools = 0;
  for (int slot = 0; slot < table.slot_count(); ++slot) {
    drawn_tools +=
        table.holes(slot).empty() && table.cuts(slot).empty() ? 0 : 1;
  }
  const double left = box.low.x - margin;
  const double top = -box.high.y - margin;
  const double width = std::max(box.high.x - box.low.x, size) + 2 * margin;
  const double height =
      box.high.y - box.low.y + 2 * margin +
      line *
          (static_cast<double>(drawn_tools + layout.legend.notes.size()) + 1);

  CSvgText svg(output);
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" "
         "height=\"";
  svg.Number(1000 * height / width) << "\" viewBox=\"";
  svg.Number(left) << " ";
  svg.Number(top) << " ";
  svg.Number(width) << " ";
  svg.Number(height) << "\">\n<rect x=\"";
  svg.Number(left) << "\" y=\"";
  svg.Number(top) << "\" width=\"";
  svg.Number(width) << "\" height=\"";
  svg.Number(height) << "\" fill=\"white\"/>\n";

  const double default_diameter = size / 200;
  const double stroke = size / 1000;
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
    if ((!holes.empty() &&
         !WriteRoute(&svg, layout.route_starts[slot], holes, stroke, colour)) ||
        !WriteHoles(&svg, holes, hole_diameter / 2, colour) ||
        !WriteCuts(&svg, cuts, diameter, colour)) {
      return false;
    }
    // The legend below the board: swatch, then the tool's words.
    const double y =
        box.high.y - box.low.y + 2 * margin + top + line * (drawn + 0.8);
    svg << "<rect x=\"";
    svg.Number(left + margin) << "\" y=\"";
    svg.Number(y - line * 0.6) << "\" width=\"";
    svg.Number(line * 0.6) << "\" height=\"";
    svg.Number(line * 0.6) << "\" fill=\"" << colour << "\"/>\n";
    WriteText(&svg, left + margin + line, y, line * 0.6,
              layout.legend.tools[slot]);
    ++drawn;
  }
  for (size_t i = 0; i < layout.legend.notes.size(); ++i) {
    const double y = box.high.y - box.low.y + 2 * margin + top +
                     line * (static_cast<double>(drawn_tools + i) + 0.8);
    WriteText(&svg, left + margin, y, line * 0.6, layout.legend.notes[i]);
  }
  if (drawn_tools == 0) {
    WriteText(&svg, left + margin, top + height - line * 0.4, line * 0.6,
              layout.legend.nothing);
  }
  svg << "</svg>\n";
  return svg.Flush();
}
