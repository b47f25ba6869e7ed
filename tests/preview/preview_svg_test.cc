// The drawing itself, on small tables: every hole in its tool's path, Y
// up, the route through the holes in order, the legend's words, and the
// words for an empty board.
#include "preview/preview_svg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

class StringSink : public ByteSink {
 public:
  bool Write(std::string_view data) override {
    text.append(data);
    return true;
  }
  std::string text;
};

std::string Draw(const CToolTable& table, const PreviewLayout& layout) {
  StringSink sink;
  EXPECT_TRUE(WritePreviewSvg(&sink, table, layout));
  return sink.text;
}

TEST(PreviewSvg, EveryToolAPathEveryLegendLine) {
  CToolTable table;
  table.set_diameter(0, 0.8);
  table.AppendHole(0, {0, 0});
  table.AppendHole(0, {10, 0});
  const int big = table.AddSlot(2);
  table.set_diameter(big, 3.0);
  table.AppendHole(big, {10, 10});
  PreviewLayout layout;
  layout.diameters = {0.8, 3.0};
  layout.route_starts = {{0, 0}, {10, 0}};
  layout.legend.tools = {"T1 0.800: 2 holes", "T2 3.000: 1 hole"};
  layout.legend.notes = {"Mirrored in X"};
  layout.legend.unit = "mm";
  const std::string svg = Draw(table, layout);
  EXPECT_EQ(svg.compare(0, 5, "<?xml"), 0);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  for (const char* words :
       {"T1 0.800: 2 holes", "T2 3.000: 1 hole", "Mirrored in X", "mm"}) {
    EXPECT_NE(svg.find(words), std::string::npos) << words;
  }
  EXPECT_NE(svg.find("<!-- board to picture"), std::string::npos);
  // One path per tool for the holes, and a route.
  EXPECT_GE(CountOf(svg, "<path"), 3u);
}

// The centres of the circles of the first tool's path: "M<x>,<y>a..."
// (the left edge of each circle, one radius left of its centre).
std::vector<std::pair<double, double>> CircleStarts(const std::string& svg) {
  std::vector<std::pair<double, double>> starts;
  const size_t path = svg.find("<path fill=\"#");
  const size_t end = svg.find("/>", path);
  for (size_t at = svg.find('M', path); at < end; at = svg.find('M', at + 1)) {
    const size_t comma = svg.find(',', at);
    starts.emplace_back(std::stod(svg.substr(at + 1, comma - at - 1)),
                        std::stod(svg.substr(comma + 1)));
  }
  return starts;
}

// Y points up (a hole further up the board stands higher in the picture,
// whose y grows downwards), and a hole is drawn at its own size in the
// picture's scale.
TEST(PreviewSvg, HolesStandWhereAndAsLargeAsTheyAre) {
  CToolTable table;
  table.set_diameter(0, 1.0);
  table.AppendHole(0, {0, 0});
  table.AppendHole(0, {0, 20});
  PreviewLayout layout;
  layout.diameters = {1.0};
  layout.route_starts = {{0, 0}};
  layout.legend.tools = {"T1"};
  const std::string svg = Draw(table, layout);
  const std::vector<std::pair<double, double>> starts = CircleStarts(svg);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].first, starts[1].first);
  EXPECT_GT(starts[0].second, starts[1].second);
  // 20 mm apart in the picture's scale, given in its frame comment.
  const size_t scale_at = svg.find(") * ");
  const double scale = std::stod(svg.substr(scale_at + 4));
  EXPECT_NEAR(starts[0].second - starts[1].second, 20 * scale, 0.002);
  const size_t arc =
      svg.find('a', svg.find("d=\"M", svg.find("<path fill=\"#")));
  EXPECT_NEAR(std::stod(svg.substr(arc + 1)), 0.5 * scale, 0.001);
}

TEST(PreviewSvg, AnEmptyBoardSaysSo) {
  CToolTable table;
  PreviewLayout layout;
  layout.diameters = {0};
  layout.route_starts = {{0, 0}};
  layout.legend.tools = {""};
  layout.legend.nothing = "no holes";
  const std::string svg = Draw(table, layout);
  EXPECT_NE(svg.find("no holes"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// Past kRouteHolesDrawn the route goes through every n-th hole only.
TEST(RouteStride, LongRoutesAreThinned) {
  CToolTable table;
  EXPECT_EQ(RouteStride(table), 1u);
  for (size_t i = 0; i < 3 * kRouteHolesDrawn; ++i) {
    table.AppendHole(0, {static_cast<double>(i), 0});
  }
  EXPECT_GE(RouteStride(table), 3u);
  EXPECT_LE(table.holes(0).size() / RouteStride(table), kRouteHolesDrawn);
}

}  // namespace
