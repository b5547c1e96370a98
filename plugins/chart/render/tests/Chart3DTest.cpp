#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/Chart3DData.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartScale.h"
#include "plugins/chart/render/ChartTips.h"

using namespace qzchart;
using vuzorere::QDPoint;
using vuzorere::QDRect;

namespace {

std::unique_ptr<GraphRecord> Graph3D(uint8_t type, std::vector<std::vector<double>> values, int16_t w = 400,
                                     int16_t h = 300) {
  std::vector<std::string> cats, names;
  std::vector<DataArray> series;
  for (size_t c = 0; c < (values.empty() ? 0 : values[0].size()); ++c) cats.push_back("c" + std::to_string(c + 1));
  for (size_t s = 0; s < values.size(); ++s) {
    names.push_back("s" + std::to_string(s + 1));
    series.push_back(DataArray::Reals(values[s]));
  }
  return NewGraph(type, DataArray::Strings(cats), DataArray::Strings(names), series, w, h);
}

std::unique_ptr<vuzorere::QDPicture> Record3D(GraphRecord& g) {
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, 300, 400});
  DrawGraph(port, g, 0, 0);
  return port.ClosePicture();
}

// Polygons filled in a colour (the packed form of the record).
std::vector<vuzorere::QDOp> FilledIn(const vuzorere::QDPicture& p, uint32_t packed) {
  std::vector<vuzorere::QDOp> out;
  const vuzorere::QDColor c = ColorFromPacked(packed);
  for (const auto& op : p.ops)
    if (op.shape == vuzorere::QDShape::kPoly && op.verb == vuzorere::QDVerb::kFill && op.fore == c) out.push_back(op);
  return out;
}

// The plot with both angles 0 and no labels, titles or legend: the box is the plot less a pixel.
void FlatView(GraphRecord& g, int16_t w, int16_t h) {
  SetAt<int32_t>(g.rec.data(), graph3d::kRotation, 0);
  SetAt<int32_t>(g.rec.data(), graph3d::kElevation, 0);
  g.rec[graph::kLegend] = 0;
  for (int axis = 0; axis < 3; ++axis) g.rec[graph3d::LabelRecord(axis)] = 0;
  // No frame: nothing fits the plot to it again.
  for (size_t i = 0; i < 4; ++i) g.SetI16(graph::kFrame + 2 * i, 0);
  Relayout3D(g, w, h);
}

// The value axis from 0, as the tests reason about heights.
void FromZero(GraphRecord& g) {
  AxisScale s = GetAxisScale(g);
  s.autoMinimum = false;
  s.axisMinimum = 0;
  PutAxisScale(s, g);
  LayoutGraph(g);
}

}  // namespace

TEST(Chart3DView, FixedPointArithmetic) {
  EXPECT_EQ(FixMul(3 << 16, 1 << 15), 3 << 15);
  EXPECT_EQ(FixDiv(1 << 16, 3 << 16), 21845);  // 1/3, rounded
  // Rounded to the nearest whatever the signs (a line clipped on a falling segment divides by a
  // negative height).
  struct {
    Fixed a, b, want;
  } const kDivs[] = {{11, -4, -180224}, {-11, -4, 180224}, {-11, 4, -180224}, {11, 4, 180224},
                     {2, -3, -43691},   {-2, -3, 43691},    {1, -3, -21845},   {-1, 3, -21845}};
  for (const auto& d : kDivs) EXPECT_EQ(FixDiv(d.a, d.b), d.want) << d.a << " / " << d.b;
  EXPECT_EQ(FixDiv(5, 0), INT32_MAX);
  EXPECT_EQ(FixDiv(-5, 0), INT32_MIN);
  EXPECT_EQ(FracMul(10 << 16, 1 << 29), 5 << 16);
  EXPECT_EQ(FracCos(0), 1 << 30);
  EXPECT_EQ(FracSin(0), 0);
  EXPECT_EQ(FixRound(0x8000), 1);
  EXPECT_EQ(FixRound(-0x8000), -1);
}

TEST(Chart3DView, TheBoxFromTheFrontAndAtTheDefaultAngles) {
  auto g = Graph3D(100, {{1, 2}});
  ASSERT_TRUE(g);
  FlatView(*g, 300, 200);
  View3D v = GetView3D(*g);
  EXPECT_EQ(CornerPoint(v, kFrontTopLeft), (QDPoint{1, 1}));
  EXPECT_EQ(CornerPoint(v, kFrontBottomRight), (QDPoint{199, 299}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CornerPoint(v, i), CornerPoint(v, i + 4)) << i;
  EXPECT_EQ(v.zMax, 298 << 16);  // the depth is the larger side

  SetAt<int32_t>(g->rec.data(), graph3d::kRotation, 25 << 16);
  SetAt<int32_t>(g->rec.data(), graph3d::kElevation, 10 << 16);
  Relayout3D(*g, 300, 200);
  v = GetView3D(*g);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(CornerPoint(v, i + 4).h, CornerPoint(v, i).h) << i;
    EXPECT_LT(CornerPoint(v, i + 4).v, CornerPoint(v, i).v) << i;
  }
  for (int i = 0; i < 8; ++i) {
    const QDPoint p = CornerPoint(v, i);
    EXPECT_TRUE(p.h >= 0 && p.h <= 300 && p.v >= 0 && p.v <= 200) << i << ": " << p.h << "," << p.v;
  }
  // The view record is stored in the graph as 136 bytes.
  EXPECT_EQ(GetAt<int32_t>(g->rec.data(), graph3d::kView), v.scale);
}

TEST(Chart3DView, AFrameChangeInWidthOnlyKeepsThePlotsHeight) {
  auto g = Graph3D(100, {{1, 2, 3}, {3, 2, 1}});
  ASSERT_TRUE(g);
  const QDRect before = PlotRectOf(*g);
  EXPECT_EQ(before.top, 0);
  EXPECT_EQ(before.left, 0);
  g->SetI16(graph::kFrame + 6, int16_t(g->I16(graph::kFrame + 6) + 120));
  LayoutGraph(*g);
  const QDRect after = PlotRectOf(*g);
  EXPECT_EQ(after.Height(), before.Height());
  EXPECT_GT(after.Width(), before.Width());
}

TEST(Chart3DColumn, DefaultsSlotsAndBaseLevel) {
  auto g = Graph3D(100, {{5}});
  ASSERT_TRUE(g);
  EXPECT_EQ(GetTypeOptions3D(*g), (std::vector<int16_t>{5, 1, 1, 75, 75, 0}));
  EXPECT_EQ(GetTypeOptions(*g), (std::vector<int16_t>{1, 1, 75, 75, 0}));  // the language's view
  // A 100-pixel slot in gap mode: a box of 57.14 pixels 21.43 pixels in (16.16, truncated).
  const Fixed w = Thickness3D(100 << 16, true, 75);
  EXPECT_EQ(w, 3744914);
  EXPECT_EQ(((100 << 16) - w) >> 1, 1404343);
  EXPECT_EQ(Thickness3D(100 << 16, false, 0), 0);
  EXPECT_EQ(Thickness3D(100 << 16, true, 0), 100 << 16);

  // One category in a 102-pixel plot seen from the front: the box stands 21.43 px in.
  FromZero(*g);
  FlatView(*g, 102, 102);
  auto picture = Record3D(*g);
  const uint32_t colour = DefaultSeriesColor(0);
  auto faces = FilledIn(*picture, colour);
  ASSERT_EQ(faces.size(), 3u);  // top, side, front
  const vuzorere::QDOp& front = faces[2];
  const QDRect bounds{g->I16(graph::kBounds), g->I16(graph::kBounds + 2), g->I16(graph::kBounds + 4),
                      g->I16(graph::kBounds + 6)};
  int16_t left = 32767, right = -32768;
  for (const QDPoint& p : front.points) {
    left = std::min<int16_t>(left, int16_t(p.h + bounds.left));
    right = std::max<int16_t>(right, int16_t(p.h + bounds.left));
  }
  EXPECT_EQ(left, 22);   // 1 + 21.43
  EXPECT_EQ(right, 80);  // + 57.14

  // A value equal to the base: only the flat top face.
  auto flat = Graph3D(100, {{0, 5}});
  ASSERT_TRUE(flat);
  FromZero(*flat);
  EXPECT_EQ(FilledIn(*Record3D(*flat), colour).size(), 1u + 3u);
}

TEST(Chart3DColumn, NegativeBoxesHangBelowZero) {
  auto g = Graph3D(100, {{10, -5}});
  ASSERT_TRUE(g);
  AxisScale s = GetAxisScale(*g);
  s.autoMinimum = false;
  s.axisMinimum = -10;
  PutAxisScale(s, *g);
  FlatView(*g, 202, 202);
  const Box3D b = Box3DOf(*g);
  ASSERT_TRUE(b.ok);
  const Fixed zero = ValueY3D(b, 0);
  EXPECT_GT(zero, b.v.yMin);
  auto picture = Record3D(*g);
  auto faces = FilledIn(*picture, DefaultSeriesColor(0));
  ASSERT_EQ(faces.size(), 6u);
  // Front faces [P0 top, P3 top, P2 bottom, P1 bottom]: the positive box's bottom and the
  // negative box's top lie at the zero level.
  const int16_t zeroV = ProjectPoint3D({b.v.xMin, zero, 0}, b.v).v;
  const int16_t dv = int16_t(-g->I16(graph::kBounds));
  EXPECT_EQ(faces[2].points[2].v - dv, zeroV);
  EXPECT_LT(faces[2].points[0].v - dv, zeroV);
  EXPECT_EQ(faces[5].points[0].v - dv, zeroV);
  EXPECT_GT(faces[5].points[2].v - dv, zeroV);
}

TEST(Chart3DColumn, FaceCodesReachTheirStyles) {
  auto g = Graph3D(100, {{1, 2}, {3, 4}});
  ASSERT_TRUE(g);
  ASSERT_EQ(g->fills.size(), 6u);
  EXPECT_EQ(StylesOf3D(*g, DecodePartAddress3D(8, 200), Style3D::kFill).size(), 3u);
  const auto front = StylesOf3D(*g, DecodePartAddress3D(8, 201), Style3D::kFill);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0], g->fills[1].data());
  EXPECT_EQ(StylesOf3D(*g, DecodePartAddress3D(8, 204), Style3D::kFill)[0], g->fills[3].data());
  EXPECT_TRUE(StylesOf3D(*g, DecodePartAddress3D(8, 205), Style3D::kFill).empty());
  EXPECT_TRUE(StylesOf3D(*g, DecodePartAddress3D(8, 900), Style3D::kFill).empty());  // no series 9
  // The selection of series 2's top face reads back as 204.
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(8, 4));
  EXPECT_EQ(EncodeSelection3D(*g), (std::pair<int16_t, int32_t>{8, 204}));
}

TEST(Chart3DColumn, FaceStylesSurviveADataRefreshWithAStaleSeriesCount) {
  auto g = Graph3D(100, {{1, 2}, {3, 4}});
  ASSERT_TRUE(g);
  ASSERT_EQ(g->fills.size(), 6u);
  SetAt<uint32_t>(g->fills[4].data(), 2, 0x11223300);
  g->SetI16(708, 0);  // as an older file leaves it
  ResizeSeriesStyles3D(*g, 3);
  ASSERT_EQ(g->fills.size(), 6u);
  EXPECT_EQ(GetAt<uint32_t>(g->fills[4].data(), 2), 0x11223300u);
  EXPECT_EQ(g->I16(708), 2);
}

TEST(Chart3DTypes, MinimumDataAndOptions) {
  auto surface = Graph3D(103, {{1, 2, 3}});
  ASSERT_TRUE(surface);
  EXPECT_EQ(CheckTypeData3D(*surface), kTooFewSeries);
  for (uint8_t type : {101, 102}) {
    auto one = Graph3D(type, {{1}});
    ASSERT_TRUE(one);
    EXPECT_EQ(CheckTypeData3D(*one), kTooFewCategories) << int(type);
  }
  EXPECT_EQ(CheckTypeData3D(*Graph3D(104, {{1}})), 0);
  // Options: negative values keep an option, percentages only 0 to 100.
  auto tri = Graph3D(104, {{1, 2}});
  EXPECT_EQ(GetTypeOptions3D(*tri), (std::vector<int16_t>{4, 0, 0, 1, 75}));
  SetTypeOptions3D(*tri, {4, 1, -1, 0, 150});
  EXPECT_EQ(GetTypeOptions3D(*tri), (std::vector<int16_t>{4, 1, 0, 0, 75}));
  auto spike = Graph3D(105, {{1, 2}});
  SetTypeOptions3D(*spike, {1, 2});
  EXPECT_EQ(GetTypeOptions3D(*spike), (std::vector<int16_t>{1, 0}));
  SetTypeOptions3D(*spike, {1, 1});
  EXPECT_EQ(GetTypeOptions3D(*spike), (std::vector<int16_t>{1, 1}));
  EXPECT_EQ(GetTypeOptions3D(*Graph3D(103, {{1, 2}, {2, 1}})), (std::vector<int16_t>{1, 1}));
  EXPECT_EQ(GetTypeOptions3D(*Graph3D(101, {{1, 2}})), (std::vector<int16_t>{2, 1, 75}));
}

TEST(Chart3DTypes, SpikesTrianglesAndRibbons) {
  // A spike at or below the axis minimum draws no marker (its stem is a line, not an oval).
  auto spike = Graph3D(105, {{0, 5}});
  ASSERT_TRUE(spike);
  size_t ovals = 0;
  const auto spikes = Record3D(*spike);
  for (const auto& op : spikes->ops) ovals += op.shape == vuzorere::QDShape::kOval && op.verb == vuzorere::QDVerb::kFill;
  EXPECT_EQ(ovals, 1u) << spikes->Describe();

  // Width mode at 0 %: no thickness, front triangles only.
  auto tri = Graph3D(104, {{3, 5}});
  FromZero(*tri);
  SetTypeOptions3D(*tri, {4, 0, 0, 0, 0});
  auto faces = FilledIn(*Record3D(*tri), DefaultSeriesColor(0));
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].points.size(), 4u);  // three corners, closed

  // The ribbons of the 3D line start and end half a slot inside the box.
  auto line = Graph3D(101, {{1, 2, 3, 4}});
  FlatView(*line, 402, 202);
  const auto ribbons = Record3D(*line);
  faces = FilledIn(*ribbons, DefaultSeriesColor(0));
  ASSERT_EQ(faces.size(), 3u) << ribbons->Describe();
  const int16_t dh = int16_t(-line->I16(graph::kBounds + 2));
  EXPECT_EQ(faces[0].points[0].h - dh, 1 + 50);    // xMin + half of a 100-pixel slot
  EXPECT_EQ(faces[2].points[2].h - dh, 401 - 50);  // xMax - half a slot
}

TEST(Chart3DFrame, GridLinesLabelsAndAddresses) {
  auto g = Graph3D(100, {{1, 2, 3, 4, 5, 6, 7}});
  ASSERT_TRUE(g);
  vuzorere::QDPort port;
  // A shown grid record of line kind 0: not drawn, yet it has handles.
  g->rec[486 + 2] = 0;
  port.OpenPicture({0, 0, 300, 400});
  Port3D p{port};
  DrawValueGridLines3D(p, *g, kDraw3D, 1, nullptr);
  EXPECT_TRUE(port.ClosePicture()->ops.empty());
  port.OpenPicture({0, 0, 300, 400});
  DrawValueGridLines3D(p, *g, kHandles3D, 1, nullptr);
  EXPECT_FALSE(port.ClosePicture()->ops.empty());

  // The last category label always shows, whatever the interval.
  g->rec[graph3d::kAutoCategoryInterval] = 0;
  g->rec[graph3d::kCategoryInterval] = 3;
  port.OpenPicture({0, 0, 300, 400});
  DrawCategoryLabels3D(p, *g, kDraw3D, nullptr, QDPoint{}, nullptr);
  std::vector<std::string> shown;
  const auto labels = port.ClosePicture();
  for (const auto& op : labels->ops)
    if (!op.text.empty()) shown.push_back(op.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"c1", "c4", "c7"}));

  // Value labels stop at the first overlap only with the automatic step.
  AxisScale s = GetAxisScale(*g);
  s.autoMajorStep = false;
  s.majorStep = 0.01;
  PutAxisScale(s, *g);
  g->rec[graph::kAutoMajor] = 0;
  bool overlap = false;
  QDRect all;
  port.OpenPicture({0, 0, 300, 400});
  DrawValueLabels3D(p, *g, true, &overlap, &all);
  const size_t every = port.ClosePicture()->ops.size();
  EXPECT_TRUE(overlap);
  g->rec[graph::kAutoMajor] = 1;
  port.OpenPicture({0, 0, 300, 400});
  DrawValueLabels3D(p, *g, true, &overlap, &all);
  EXPECT_LT(port.ClosePicture()->ops.size(), every);

  // Axis-label addresses: value 1 is the series labels, 2 the value labels.
  EXPECT_EQ(DecodePartAddress3D(4, 1).index, 2);
  EXPECT_EQ(DecodePartAddress3D(4, 2).index, 1);
  EXPECT_EQ(DecodePartAddress3D(4, 3).part, 0);
  EXPECT_EQ(StylesOf3D(*g, DecodePartAddress3D(4, 1), Style3D::kText)[0], g->rec.data() + 592 + 2);
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(4, 1));
  EXPECT_EQ(EncodeSelection3D(*g), (std::pair<int16_t, int32_t>{4, 2}));
}

// Large value labels take a coarser automatic step, found by measuring them, rather than one
// kept 16 pixels apart that draws them over each other.
TEST(Chart3DFrame, LargeValueLabelsTakeAStepAtWhichTheyKeepApart) {
  auto g = Graph3D(100, {{3, 47, 88, 12}});
  ASSERT_TRUE(g);
  ASSERT_NE(g->rec[graph3d::LabelRecord(1)], 0);
  const double small = GetAxisScale(*g).majorStep;
  SetAt<int16_t>(g->rec.data() + graph3d::LabelRecord(1) + 2, 2, 40);
  RelayoutAtPlotSize(*g);
  vuzorere::QDPort port;
  Port3D p{port};
  bool overlap = true;
  DrawValueLabels3D(p, *g, false, &overlap, nullptr);
  EXPECT_FALSE(overlap);
  EXPECT_GT(GetAxisScale(*g).majorStep, small);
  EXPECT_GE(MajorTicks(GetAxisScale(*g)).size(), 2u);
}

// A month on a date axis is a calendar month, labelled as the data's dates read; before, the
// walk added the unit's number (4 for months) to the date as days.
TEST(Chart3DFrame, DateValueLabelsStepThroughTheCalendar) {
  auto g = Graph3D(100, {{1, 2, 3}});
  ASSERT_TRUE(g);
  AxisScale s = GetAxisScale(*g);
  s.scaleMode = kScaleDate;
  s.autoMinimum = s.autoMaximum = s.autoMajorStep = s.autoMinorStep = false;
  s.axisMinimum = ValueOfDate(CalendarDate{31, 1, 2021});
  s.axisMaximum = ValueOfDate(CalendarDate{31, 5, 2021});
  s.majorUnit = kDateMonths;
  s.majorStep = 1;
  s.minorUnit = kDateWeeks;
  s.minorStep = 1;
  PutAxisScale(s, *g);
  g->rec[graph::kAutoMajor] = 0;
  ASSERT_EQ(GetAxisScale(*g).scaleMode, kScaleDate);
  vuzorere::QDPort port;
  Port3D p{port};
  bool overlap = false;
  QDRect all;
  port.OpenPicture({0, 0, 300, 400});
  DrawValueLabels3D(p, *g, true, &overlap, &all);
  const auto labels = port.ClosePicture();
  std::vector<std::string> shown;
  for (const auto& op : labels->ops)
    if (!op.text.empty()) shown.push_back(op.text);
  std::vector<std::string> expected;
  for (double t : MajorTicks(GetAxisScale(*g))) expected.push_back(DateTickText(t));
  EXPECT_EQ(shown, expected);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "1/31/2021");
  EXPECT_EQ(shown[1], "3/3/2021") << "31 January and a month";
}

TEST(Chart3DHits, GridLinesOverWallsAndTheBackWallFirst) {
  // No data in front of the walls.
  auto g = Graph3D(100, {{NAN, NAN}});
  ASSERT_TRUE(g);
  const QDRect bounds{g->I16(graph::kBounds), g->I16(graph::kBounds + 2), g->I16(graph::kBounds + 4),
                      g->I16(graph::kBounds + 6)};
  const View3D v = GetView3D(*g);
  auto at = [&](QDPoint p) { return HitTest3D(*g, p.h - bounds.left, p.v - bounds.top); };
  // A point a quarter along the back wall from its left at a height above its floor edge.
  const AxisScale s = GetAxisScale(*g);
  auto onBackWall = [&](double value) {
    const double e = (value - s.axisMinimum) * s.pixelsPerUnit;
    const double vl = 2.0 * v.centerV - v.corners[kBackBottomLeft][0] - e, vr = 2.0 * v.centerV - v.corners[kBackBottomRight][0] - e;
    const double hl = v.corners[kBackBottomLeft][1], hr = v.corners[kBackBottomRight][1];
    return QDPoint{int16_t(std::lround((3 * vl + vr) / 4 / 65536)), int16_t(std::lround((3 * hl + hr) / 4 / 65536))};
  };
  // Between two value grid lines: the back wall; on one: the grid line.
  EXPECT_EQ(at(onBackWall(s.axisMinimum + s.majorStep * 1.5)), GraphElement(1, 1));
  EXPECT_EQ(at(onBackWall(s.axisMinimum + s.majorStep)), GraphElement(6, 1));
  // On the side wall between two grid lines, a little behind its front edge: the side wall.
  const double e = s.majorStep * 1.5 * s.pixelsPerUnit;
  const double vf = 2.0 * v.centerV - v.corners[kFrontBottomLeft][0] - e, vb = 2.0 * v.centerV - v.corners[kBackBottomLeft][0] - e;
  const double hf = v.corners[kFrontBottomLeft][1], hb = v.corners[kBackBottomLeft][1];
  EXPECT_EQ(at(QDPoint{int16_t(std::lround((7 * vf + vb) / 8 / 65536)), int16_t(std::lround((7 * hf + hb) / 8 / 65536))}),
            GraphElement(1, 2));
  // Just right of the edge the back wall shares with the side wall, between value grid lines
  // and with the category grid (whose first line runs up that edge) hidden: the back wall's
  // fill and the side wall's outline cover it, and the back wall, drawn first, is found.
  g->rec[450] = 0;
  g->rec[522] = 0;  // and the series grid, whose last line runs up it too
  const QDPoint shared{int16_t(std::lround(vb / 65536)), int16_t(std::lround(hb / 65536) + 1)};
  EXPECT_EQ(at(shared), GraphElement(1, 1));
  EXPECT_EQ(at(QDPoint{shared.v, int16_t(shared.h - 2)}), GraphElement(1, 2));
}

TEST(Chart3DHits, UndoOfStylesAndOfALegendMove) {
  auto g = Graph3D(100, {{1, 2}});
  ASSERT_TRUE(g);
  const Part3D wall = DecodePartAddress3D(1, 1);
  uint8_t* fill = StylesOf3D(*g, wall, Style3D::kFill)[0];
  const uint32_t before = GetAt<uint32_t>(fill, 2);
  SaveStyleUndo3D(*g, wall, Style3D::kFill, 2);
  SetAt<uint32_t>(fill, 2, 0x11223300);
  EXPECT_TRUE(Undo3D(*g));
  EXPECT_EQ(GetAt<uint32_t>(fill, 2), before);
  EXPECT_TRUE(Undo3D(*g));  // and again: redone
  EXPECT_EQ(GetAt<uint32_t>(fill, 2), 0x11223300u);

  const int16_t top = g->I16(232), left = g->I16(234);
  const uint8_t side = g->rec[230];
  MoveLegend3D(*g, 10, 5);
  EXPECT_EQ(g->I16(232), top + 5);
  EXPECT_EQ(g->I16(234), left + 10);
  EXPECT_EQ(g->rec[230], 0);
  EXPECT_TRUE(Undo3D(*g));
  EXPECT_EQ(g->I16(232), top);
  EXPECT_EQ(g->rec[230], side);
  EXPECT_TRUE(Undo3D(*g));
  EXPECT_EQ(g->I16(232), top + 5);
}

TEST(Chart3DHits, UndoOfARestyleOfEveryFaceSetGivesEachSetItsOwnStyle) {
  auto g = Graph3D(100, {{1, 2}, {3, 4}});
  ASSERT_TRUE(g);
  const int32_t n = g->SeriesCount();
  // Series 1's front, side and top faces in three colours.
  for (int32_t set = 0; set < 3; ++set) SetAt<uint32_t>(g->fills[size_t(set * n)].data(), 2, 0x10203000u * uint32_t(set + 1));
  const auto restyled = ElementStyles3D(*g, 8, 100, 1, true);  // face code 0: every set
  ASSERT_EQ(restyled.size(), 3u);
  for (uint8_t* f : restyled) SetAt<uint32_t>(f, 2, 0xABCDEF00u);
  EXPECT_TRUE(UndoGraphChange(*g));
  for (int32_t set = 0; set < 3; ++set)
    EXPECT_EQ(GetAt<uint32_t>(g->fills[size_t(set * n)].data(), 2), 0x10203000u * uint32_t(set + 1)) << set;
  EXPECT_TRUE(UndoGraphChange(*g));  // redone
  for (int32_t set = 0; set < 3; ++set) EXPECT_EQ(GetAt<uint32_t>(g->fills[size_t(set * n)].data(), 2), 0xABCDEF00u) << set;
  EXPECT_TRUE(UndoGraphChange(*g));
  EXPECT_EQ(GetAt<uint32_t>(g->fills[size_t(2 * n)].data(), 2), 0x30609000u);
}

TEST(Chart3DHits, AHiddenLegendPlacedByHandComesBackWhereItWas) {
  auto g = Graph3D(100, {{1, 2}});
  ASSERT_TRUE(g);
  MoveLegend3D(*g, 10, 5);
  Relayout3D(*g, 400, 300);
  const int16_t top = g->I16(232), left = g->I16(234);
  ASSERT_NE(top, 0);
  const uint8_t shown = g->rec[graph::kLegend];
  g->rec[graph::kLegend] = 0;
  Relayout3D(*g, 400, 300);
  g->rec[graph::kLegend] = shown;
  Relayout3D(*g, 400, 300);
  EXPECT_EQ(g->I16(232), top);
  EXPECT_EQ(g->I16(234), left);
}

TEST(Chart3DHits, TheTipOfAColumn) {
  auto g = Graph3D(100, {{4, 8}});
  ASSERT_TRUE(g);
  FromZero(*g);
  const Box3D b = Box3DOf(*g);
  // Inside the second column's front face, half way up.
  const Fixed xSlot = (b.v.xMax - b.v.xMin) / 2, zSlot = b.v.zMax - b.v.zMin;
  const Fixed zOff = (zSlot - Thickness3D(zSlot, true, 75)) >> 1;
  const QDPoint p = ProjectPoint3D({b.v.xMin + xSlot + xSlot / 2, ValueY3D(b, 4), b.v.zMin + zOff}, b.v);
  const QDRect bounds{g->I16(graph::kBounds), g->I16(graph::kBounds + 2), g->I16(graph::kBounds + 4),
                      g->I16(graph::kBounds + 6)};
  const GraphPart part = GraphPartAtPoint(*g, p.h - bounds.left, p.v - bounds.top);
  EXPECT_EQ(part.category, 2);
  EXPECT_EQ(part.series, 1);
  EXPECT_EQ(BuildTipText(*g, part.category, part.series), "c2 / s1 : 8");
  EXPECT_EQ(GraphElementAtPoint(*g, p.h - bounds.left, p.v - bounds.top), GraphElement(8, 1));
  // The area type has no tips.
  auto area = Graph3D(102, {{4, 8}});
  EXPECT_EQ(GraphPartAtPoint(*area, p.h - bounds.left, p.v - bounds.top).category, 0);
}

TEST(Chart3DTypes, BadDataDrawsTheFrameOnly) {
  for (uint8_t type = 100; type <= 105; ++type) {
    auto none = NewGraph(type, DataArray::Strings({}), DataArray::Strings({}), {}, 400, 300);
    ASSERT_TRUE(none) << int(type);
    auto picture = Record3D(*none);
    EXPECT_EQ(FilledIn(*picture, 0xE0E0E000).size(), 3u) << int(type);  // the walls
    auto odd = Graph3D(type, {{NAN, 1, INFINITY}, {2, -INFINITY, 3}});
    ASSERT_TRUE(odd) << int(type);
    AxisScale s = GetAxisScale(*odd);
    s.autoMajorStep = false;
    s.autoMinorStep = false;
    s.majorStep = 0;
    s.minorStep = NAN;
    PutAxisScale(s, *odd);
    LayoutGraph(*odd);
    EXPECT_TRUE(Record3D(*odd)) << int(type);
    (void)HitTest3D(*odd, 100, 100);
  }
  // A saved block longer than the type's options: only those bytes are taken.
  auto g = Graph3D(105, {{1}});
  std::vector<uint8_t> block(2000, 0xAB);
  block[0] = 1;
  block[1] = 0;
  const size_t size = g->rec.size();
  ReadTypeOptions3D(*g, block.data(), block.size(), false);
  EXPECT_EQ(g->rec.size(), size);
  EXPECT_EQ(GetTypeOptions3D(*g), (std::vector<int16_t>{1, 1}));
  ReadTypeOptions3D(*g, block.data(), 2, true);  // from the other byte order
  EXPECT_EQ(GetTypeOptions3D(*g), (std::vector<int16_t>{1, 256}));
}

TEST(Chart3DPixels, WallFrontFaceAndGridLineProbes) {
  auto g = Graph3D(100, {{30, 20, 40}, {10, 25, 15}});
  ASSERT_TRUE(g);
  // The boxes reach less than half way up: the upper back wall is free.
  AxisScale scale = GetAxisScale(*g);
  scale.autoMinimum = scale.autoMaximum = false;
  scale.axisMinimum = 0;
  scale.axisMaximum = 100;
  PutAxisScale(scale, *g);
  LayoutGraph(*g);
  const QDRect frame = FrameOf(*g);
  vuzorere::QDPort port;
  port.OpenPicture(QDRect{0, 0, vuzorere::QDClamp16(frame.Height()), vuzorere::QDClamp16(frame.Width())});
  DrawGraph(port, *g, 0, 0);
  const auto picture = port.ClosePicture();
  ASSERT_TRUE(picture);
  const int32_t W = frame.Width(), H = frame.Height();
  std::vector<uint32_t> pixels(size_t(W) * size_t(H), 0x00FFFFFF);
  ASSERT_EQ(vuzorere::QDCairoDrawInto(*picture, pixels.data(), W, W, H), 0);
  auto pixel = [&](QDPoint p) { return pixels[size_t(p.v) * size_t(W) + size_t(p.h)] & 0xFFFFFF; };
  const QDRect bounds{g->I16(graph::kBounds), g->I16(graph::kBounds + 2), g->I16(graph::kBounds + 4),
                      g->I16(graph::kBounds + 6)};
  auto screen = [&](QDPoint p) { return QDPoint{int16_t(p.v - bounds.top), int16_t(p.h - bounds.left)}; };
  const View3D v = GetView3D(*g);
  const Box3D b = Box3DOf(*g);
  // The back wall's fill at its centre (no data stands in front of it there: the boxes are low).
  const auto wall = WallCorners3D(v, 0);
  const QDPoint centre{int16_t((wall[0].v + wall[1].v + wall[2].v + wall[3].v) / 4 - 30),
                       int16_t((wall[0].h + wall[1].h + wall[2].h + wall[3].h) / 4 - 10)};
  EXPECT_EQ(pixel(screen(centre)), 0xE0E0E0u);
  // The front series' colour inside the first box's front face.
  const Fixed xSlot = (b.v.xMax - b.v.xMin) / 3, zSlot = (b.v.zMax - b.v.zMin) / 2;
  const Fixed zOff = (zSlot - Thickness3D(zSlot, true, 75)) >> 1;
  const QDPoint inside = ProjectPoint3D({b.v.xMin + xSlot / 2, ValueY3D(b, 15), b.v.zMin + zOff}, v);
  EXPECT_EQ(pixel(screen(inside)), DefaultSeriesColor(0) >> 8);
  // Black on a value grid line at its computed point, half way along the back wall.
  const AxisScale s = GetAxisScale(*g);
  const int64_t e = int64_t(std::trunc(std::floor(80 / s.majorStep) * s.majorStep * s.pixelsPerUnit));
  const int64_t vl = 2 * int64_t(v.centerV) - v.corners[kBackBottomLeft][0] - e;
  const int64_t vr = 2 * int64_t(v.centerV) - v.corners[kBackBottomRight][0] - e;
  const QDPoint onLine{int16_t(FixRound(Fixed((vl + vr) / 2))),
                       int16_t(FixRound(Fixed((int64_t(v.corners[kBackBottomLeft][1]) + v.corners[kBackBottomRight][1]) / 2)))};
  EXPECT_EQ(pixel(screen(onLine)), 0u);
}

TEST(Chart3DFrame, TitlesStandBesideTheFrontEdges) {
  auto g = Graph3D(100, {{1, 2, 3}, {3, 2, 1}});
  ASSERT_TRUE(g);
  for (int axis = 0; axis < 3; ++axis) {
    g->rec[graph3d::TitleRecord(axis)] = 1;
    g->partBlocks[4 + 2 * size_t(axis)] = Block::Of({'T', uint8_t('0' + axis)});
  }
  LayoutGraph(*g);
  const QDRect category = TitleRect3D(*g, 0), value = TitleRect3D(*g, 1), series = TitleRect3D(*g, 2);
  ASSERT_FALSE(category.IsEmpty());
  EXPECT_EQ(category.top, LabelRect3D(*g, 0).bottom + 4);
  EXPECT_EQ(value.right, LabelRect3D(*g, 1).left - 4);
  EXPECT_EQ(series.left, LabelRect3D(*g, 2).right + 4);
  // Without category labels the title stands at the lower front floor corner, no gap.
  g->rec[graph3d::LabelRecord(0)] = 0;
  LayoutGraph(*g);
  const View3D w = GetView3D(*g);
  EXPECT_EQ(TitleRect3D(*g, 0).top, std::max(CornerPoint(w, kFrontBottomLeft).v, CornerPoint(w, kFrontBottomRight).v));
  // The titles are drawn, and the bounds take them in.
  auto picture = Record3D(*g);
  size_t titles = 0;
  for (const auto& op : picture->ops) titles += op.text == "T0" || op.text == "T1" || op.text == "T2";
  EXPECT_EQ(titles, 3u);
  const QDRect bounds{g->I16(graph::kBounds), g->I16(graph::kBounds + 2), g->I16(graph::kBounds + 4),
                      g->I16(graph::kBounds + 6)};
  EXPECT_LE(bounds.left, TitleRect3D(*g, 1).left);
}

TEST(Chart3DFrame, GridWalksWithoutIntervalsDrawNothing) {
  // One category standing on its grid line: no interval, no category grid line.
  auto g = Graph3D(102, {{1, 2}});
  ASSERT_TRUE(g);
  g->categories = DataArray::Strings({"only"});
  vuzorere::QDPort port;
  Port3D p{port};
  port.OpenPicture({0, 0, 300, 400});
  DrawCategoryGridLines3D(p, *g, kDraw3D, nullptr);
  EXPECT_TRUE(port.ClosePicture()->ops.empty());
  // Not on ticks, the same category has two lines, at both ends of the floor.
  g->rec[graph3d::kCategoriesOnTicks] = 0;
  port.OpenPicture({0, 0, 300, 400});
  DrawCategoryGridLines3D(p, *g, kDraw3D, nullptr);
  EXPECT_EQ(port.ClosePicture()->ops.size(), 4u);
}

TEST(Chart3DFrame, TurnedCategoryLabelsStandUpright) {
  auto g = Graph3D(100, {{1, 2, 3}});
  ASSERT_TRUE(g);
  const QDRect flat = LabelRect3D(*g, 0);
  g->rec[graph3d::LabelRecord(0) + 1] = 2;
  LayoutGraph(*g);
  const QDRect turned = LabelRect3D(*g, 0);
  // "c1" and its like: taller than wide once turned, and the plot gives them the room.
  EXPECT_GT(turned.Height(), flat.Height());
  auto picture = Record3D(*g);
  size_t up = 0;
  for (const auto& op : picture->ops) up += op.text.size() == 2 && op.text[0] == 'c' && op.turns == 1;
  EXPECT_EQ(up, 3u);
}
