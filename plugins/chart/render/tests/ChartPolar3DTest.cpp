#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"

using namespace qzchart;
using vuzorere::QDPoint;

namespace {

std::unique_ptr<vuzorere::QDPicture> Draw(GraphRecord& g) {
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, 300, 400});
  DrawGraph(port, g, 0, 0);
  return port.ClosePicture();
}

size_t Count(const vuzorere::QDPicture& p, vuzorere::QDShape shape, vuzorere::QDVerb verb) {
  size_t n = 0;
  for (const auto& op : p.ops) n += op.shape == shape && op.verb == verb;
  return n;
}

}  // namespace

TEST(ChartGeometry, PolarPoints) {
  struct Case {
    double distance, angle;
    QDPoint point;
  } cases[] = {
      {100, 0, {0, 200}},     // 12 o'clock
      {100, 90, {100, 300}},  // 3 o'clock
      {100, 450, {100, 300}},
      {100, -90, {100, 100}},  // 9 o'clock
      {100, 180.9, {200, 200}},  // whole degrees
      {-5, 45, {100, 200}},    // at or below the minimum: the centre
      {std::numeric_limits<double>::quiet_NaN(), 45, {100, 200}},
  };
  for (const Case& c : cases) {
    const QDPoint p = PolarPoint(200, 100, c.distance, c.angle);
    EXPECT_EQ(p.v, c.point.v) << c.distance << " " << c.angle;
    EXPECT_EQ(p.h, c.point.h) << c.distance << " " << c.angle;
  }
}

TEST(ChartGraphs, PolarCurvesComeInPairs) {
  // Five series: two curves, the fifth left out; legend names join each pair's names.
  std::vector<DataArray> series;
  for (int s = 0; s < 5; ++s) series.push_back(DataArray::Reals({1.0 + s, 2, 3}));
  auto g = NewGraph(7, DataArray::Strings({"a", "b", "c"}), DataArray::Strings({"A", "B", "C", "", "E"}), series, 400,
                    300);
  ASSERT_TRUE(g);
  EXPECT_EQ(LegendNames(*g), (std::vector<std::string>{"A-B", "C"}));
  EXPECT_EQ(GetTypeOptions(*g), (std::vector<int16_t>{0}));
  SetTypeOptions(*g, {-7});
  EXPECT_EQ(GetTypeOptions(*g), (std::vector<int16_t>{-7}));  // kept as given
  auto picture = Draw(*g);
  ASSERT_TRUE(picture);
  // Six points as small painted circles, and 36 spokes.
  EXPECT_EQ(Count(*picture, vuzorere::QDShape::kOval, vuzorere::QDVerb::kPaint), 6u);
  EXPECT_GE(Count(*picture, vuzorere::QDShape::kLine, vuzorere::QDVerb::kFrame), 36u);
  // Without the major grid every spoke runs from the centre.
  g->rec[514] = 0;
  picture = Draw(*g);
  const vuzorere::QDRect plot = PlotRectOf(*g);
  const int16_t ch = int16_t((plot.left + plot.right - 1) >> 1), cv = int16_t((plot.top + plot.bottom - 1) >> 1);
  size_t fromCentre = 0;
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kLine && op.points.size() == 2 && op.points[0].h == ch && op.points[0].v == cv)
      ++fromCentre;
  EXPECT_EQ(fromCentre, 36u);
}

TEST(ChartGraphs, ThreeDimensionalTypesDrawTheirData) {
  // Every type draws its walls (three faces) and its data: columns and prisms with three faces
  // per finite value, a ribbon piece per pair of finite neighbours, an area's band pieces, cap
  // and front per series (a value that is not finite on the floor), a surface's cells; spikes
  // are ovals.
  // The value 1 is the axis minimum: its column is flat (a top face only) and its prism is not
  // drawn.
  const std::map<int, size_t> faces = {{100, 3 + 4 * 3 + 1}, {101, 3 + 2}, {102, 3 + 2 * 4}, {103, 3 + 2},
                                       {104, 3 + 4 * 3}, {105, 3}};
  for (uint8_t type = 100; type <= 105; ++type) {
    auto g = NewGraph(type, DataArray::Strings({"a", "b", "c"}), DataArray::Strings({"s", "t"}),
                      {DataArray::Reals({1, 5, 3}), DataArray::Reals({2, std::nan(""), 4})}, 400, 300);
    ASSERT_TRUE(g) << int(type);
    auto picture = Draw(*g);
    ASSERT_TRUE(picture) << int(type);
    EXPECT_EQ(Count(*picture, vuzorere::QDShape::kPoly, vuzorere::QDVerb::kFill), faces.at(type)) << int(type);
  }
  // No categories, or a zero step: the walls alone.
  auto empty = NewGraph(100, DataArray::Strings({}), DataArray::Strings({"s"}), {DataArray::Reals({})}, 400, 300);
  ASSERT_TRUE(empty);
  AxisScale s = GetAxisScale(*empty);
  s.autoMajorStep = false;
  s.majorStep = 0;
  PutAxisScale(s, *empty);
  auto picture = Draw(*empty);
  ASSERT_TRUE(picture);
  EXPECT_EQ(Count(*picture, vuzorere::QDShape::kPoly, vuzorere::QDVerb::kFill), 3u);
}

TEST(ChartGraphs, LegendAndTitlesTakeTheirPlaces) {
  auto g = NewGraph(2, DataArray::Strings({"a", "b"}), DataArray::Strings({"s", "t"}),
                    {DataArray::Reals({1, 2}), DataArray::Reals({3, 4})}, 400, 300);
  ASSERT_TRUE(g);
  auto legend = [&] {
    return vuzorere::QDRect{g->I16(graph::kLegend + 6), g->I16(graph::kLegend + 8), g->I16(graph::kLegend + 10),
                            g->I16(graph::kLegend + 12)};
  };
  // By default at the right of the plot, level with its top.
  vuzorere::QDRect plot = PlotRectOf(*g);
  EXPECT_GE(legend().left, plot.Width());
  EXPECT_EQ(legend().top, 0);
  // Centred below: the plot gives up its bottom, the legend sits under it.
  g->rec[graph::kLegend + 4] = 2;
  g->rec[graph::kLegend + 5] = 5;
  LayoutGraph(*g);
  const vuzorere::QDRect below = PlotRectOf(*g);
  EXPECT_LT(below.bottom, plot.bottom);
  EXPECT_GT(below.right, plot.right);  // and its right edge back
  EXPECT_GT(legend().top, below.Height());
  // A value axis title turned to read upwards takes a strip at the left.
  g->rec[614] = 1;
  g->rec[615] = 2;
  g->partBlocks[6] = Block::Of({'T', 'o', 'n', 's'});
  LayoutGraph(*g);
  EXPECT_GT(PlotRectOf(*g).left, below.left);
  EXPECT_LT(g->I16(614 + 18 + 2), 0);  // the strip lies left of the plot
  auto picture = Draw(*g);
  bool drawn = false;
  for (const auto& op : picture->ops) drawn = drawn || (op.text == "Tons" && op.turns == 1);
  EXPECT_TRUE(drawn);
  // A hidden legend has no rectangle and draws nothing.
  g->rec[graph::kLegend] = 0;
  LayoutGraph(*g);
  EXPECT_TRUE(legend().IsEmpty());
}
