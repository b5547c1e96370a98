#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartLabels.h"
#include "plugins/chart/render/ChartTips.h"

using namespace qzchart;
using vuzorere::QDPoint;
using vuzorere::QDRect;

namespace {

std::unique_ptr<GraphRecord> FlatGraph(uint8_t type, int32_t categories, const std::vector<std::vector<double>>& series,
                                       int16_t width = 400, int16_t height = 300) {
  std::vector<std::string> names, seriesNames;
  for (int32_t c = 0; c < categories; ++c) names.push_back("C" + std::to_string(c + 1));
  std::vector<DataArray> columns;
  for (size_t s = 0; s < series.size(); ++s) {
    columns.push_back(DataArray::Reals(series[s]));
    seriesNames.push_back("S" + std::to_string(s + 1));
  }
  return NewGraph(type, DataArray::Strings(names), DataArray::Strings(seriesNames), columns, width, height);
}

std::unique_ptr<vuzorere::QDPicture> Recorded(GraphRecord& g) {
  vuzorere::QDPort port;
  port.OpenPicture(FrameOf(g));
  DrawGraph(port, g, 0, 0);
  return port.ClosePicture();
}

std::vector<uint32_t> Pixels(GraphRecord& g) {
  const auto picture = Recorded(g);
  const QDRect frame = FrameOf(g);
  std::vector<uint32_t> pixels(size_t(frame.Width()) * size_t(frame.Height()), 0xFFFFFF);
  EXPECT_EQ(vuzorere::QDCairoDrawInto(*picture, pixels.data(), frame.Width(), frame.Width(), frame.Height()), 0);
  return pixels;
}

std::vector<std::string> Texts(const vuzorere::QDPicture& p) {
  std::vector<std::string> texts;
  for (const auto& op : p.ops)
    if (op.shape == vuzorere::QDShape::kText) texts.push_back(op.text);
  return texts;
}

void SetSliceExplosions(GraphRecord& g, double share) {
  const int16_t n = int16_t(g.CategoryCount());
  g.slices.assign(2 + 8 * size_t(n), 0);
  SetAt<int16_t>(g.slices.data(), 0, n);
  for (int16_t i = 0; i < n; ++i) SetAt<int32_t>(g.slices.data(), 2 + 8 * size_t(i), int32_t(share * 65536));
}

}  // namespace

TEST(ChartLabels, AnIntervalShowsTheFirstOfEachAndTheLast) {
  std::vector<int32_t> shown;
  for (int32_t k = 1; k <= 20; ++k)
    if (CategoryLabelDrawn(k, 20, 3)) shown.push_back(k);
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 4, 7, 10, 13, 16, 20}));
  for (int32_t k = 1; k <= 5; ++k) EXPECT_TRUE(CategoryLabelDrawn(k, 5, 1));
  // 2,000 labels of 13 pixels on 400: 30 fit, every 67th is shown.
  EXPECT_EQ(AutoCategoryInterval(2000, 400, 13), 67);
  EXPECT_EQ(AutoCategoryInterval(20, 400, 13), 1);
  EXPECT_EQ(AutoCategoryInterval(20, 5, 13), 20);
}

TEST(ChartLabels, PercentagesAndLabelContents) {
  EXPECT_EQ(PercentText(12.5, 100), "12.5%");
  EXPECT_EQ(PercentText(1, 1), "100%");
  EXPECT_EQ(PercentText(1, 3), "33.33%");
  EXPECT_EQ(PercentText(0, 0), "0%");  // a category of zeros
  struct Case {
    int content, orientation;
    const char* text;
  } cases[] = {{0, 0, "30"}, {1, 0, "75%"}, {2, 0, "Q1"}, {3, 0, "30\r (75%)"}, {3, 1, "30 (75%)"}, {4, 2, "Q1 (75%)"}};
  for (const Case& c : cases) EXPECT_EQ(DataLabelText(c.content, c.orientation, "30", "Q1", 30, 40), c.text) << c.content;
}

TEST(ChartLabels, AxisNumbersKeepToTheirRoom) {
  struct Case {
    double value, step;
    const char* text;
  } cases[] = {{12.5, 0.5, "12.5"}, {-4, 5, "-4"}, {0, 1e299, "0"}, {1e300, 1e299, "1e+300"},
               {1.5e300, 5e299, "1.5e+300"}, {2e-9, 1e-9, "2e-09"}, {123456789, 1, "123456789"}};
  for (const Case& c : cases) EXPECT_EQ(FormatAxisNumber(c.value, c.step), c.text) << c.value;
}

TEST(ChartLabels, DataLabelsStandBesideTheirAnchor) {
  const QDRect column{50, 10, 100, 30};
  // Above a column, below it when the value is negative; centred either way at 4.
  EXPECT_EQ(PlaceDataLabel(column, 10, 8, 1, false, false, 0).top, 39);
  EXPECT_EQ(PlaceDataLabel(column, 10, 8, 1, true, false, 0).top, 103);
  EXPECT_EQ(PlaceDataLabel(column, 10, 8, 4, false, false, 0).top, 71);
  EXPECT_EQ(PlaceDataLabel(column, 10, 8, 4, true, false, 0).top, 71);
  EXPECT_EQ(PlaceDataLabel(column, 10, 8, 1, false, false, 0).left, 15);
  // Right of a bar, left of a negative one.
  EXPECT_EQ(PlaceDataLabel(column, 10, 8, 1, false, true, 0).left, 30);
  EXPECT_EQ(PlaceDataLabel(column, 10, 8, 1, true, true, 0).left, 0);
}

TEST(ChartFlatTypes, ColumnsCentreTheirCategoriesAndAreasStandOnTheBoundaries) {
  for (uint8_t type : {uint8_t(kLineChart), uint8_t(kAreaChart)}) {
    auto g = FlatGraph(type, 5, {{1, 2, 3, 4, 5}});
    const QDRect plot = PlotRectOf(*g);
    const auto points = LinePointsOf(*g, plot, GetAxisScale(*g));
    ASSERT_EQ(points[0].size(), 5u);
    const double w = plot.Width();
    for (int c = 0; c < 5; ++c) {
      const double expected = type == kAreaChart ? w * c / 4 : w * (2 * c + 1) / 10;
      EXPECT_EQ(points[0][size_t(c)].at.h, plot.left + int32_t(std::floor(expected))) << int(type) << " " << c;
    }
  }
}

TEST(ChartFlatTypes, StackedValuesPileBySign) {
  const auto piled = StackSeries({{3}, {-2}, {4}}, kStacked);
  EXPECT_EQ(piled[0][0], 3);
  EXPECT_EQ(piled[1][0], -2);
  EXPECT_EQ(piled[2][0], 7);
  const auto shares = StackSeries({{30}, {-10}}, kProportional);
  EXPECT_EQ(shares[0][0], 75);
  EXPECT_EQ(shares[1][0], -25);
  // A stacked line puts its points there.
  auto g = FlatGraph(kLineChart, 1, {{3}, {-2}, {4}});
  SetTypeOptions(*g, {-1, 1, -1});
  const AxisScale y = GetAxisScale(*g);
  const QDRect plot = PlotRectOf(*g);
  const auto points = LinePointsOf(*g, plot, y);
  for (auto [s, value] : {std::pair{0, 3.0}, {1, -2.0}, {2, 7.0}})
    EXPECT_EQ(points[size_t(s)][0].at.v, plot.bottom - int32_t((value - y.axisMinimum) * y.pixelsPerUnit)) << s;
}

TEST(ChartFlatTypes, ANegativeColumnHangsFromTheCrossing) {
  auto g = FlatGraph(kColumnChart, 2, {{-4, 30}});
  AxisScale s = GetAxisScale(*g);
  s.autoMinimum = s.autoMaximum = false;
  s.axisMinimum = -5;
  s.axisMaximum = 30;
  PutAxisScale(s, *g);
  LayoutGraph(*g);
  EXPECT_EQ(g->Real(graph::kCategoryCrossing), 0);  // the axis spans 0
  const AxisScale y = GetAxisScale(*g);
  const QDRect plot = PlotRectOf(*g);
  const auto rects = ColumnRectsOf(*g, plot, y);
  const int32_t zero = plot.bottom - int32_t(5 * y.pixelsPerUnit), minus4 = plot.bottom - int32_t(1 * y.pixelsPerUnit);
  EXPECT_EQ(rects[0].top, zero);
  EXPECT_EQ(rects[0].bottom, minus4);
  EXPECT_EQ(rects[1].bottom, zero);
  // Drawn: the -4 column's colour below the 0 line, the plot's white above it.
  const auto pixels = Pixels(*g);
  const QDRect frame = FrameOf(*g);
  auto at = [&](int32_t h, int32_t v) { return pixels[size_t(v - frame.top) * size_t(frame.Width()) + size_t(h - frame.left)] & 0xFFFFFF; };
  const int32_t middle = (rects[0].left + rects[0].right) / 2;
  const vuzorere::QDColor red = SeriesColor(*g, 0);
  EXPECT_EQ(at(middle, (zero + minus4) / 2), uint32_t((red.red >> 8) << 16 | (red.green >> 8) << 8 | (red.blue >> 8)));
  EXPECT_EQ(at(middle, zero - 10), 0xFFFFFFu);
  // A crossing set by hand stays when the graph is laid out again.
  g->SetReal(graph::kCategoryCrossing, 10);
  g->rec[429] = 5;
  LayoutGraph(*g);
  EXPECT_EQ(g->Real(graph::kCategoryCrossing), 10);
  EXPECT_EQ(ColumnRectsOf(*g, plot, y)[0].top, plot.bottom - int32_t(15 * y.pixelsPerUnit));
}

TEST(ChartFlatTypes, HorizontalBarsGrowToTheRight) {
  auto g = FlatGraph(kColumnChart, 3, {{10, 20, 30}});
  SetTypeOptions(*g, {1, -1, -1, -1});
  ASSERT_TRUE(IsHorizontalGraph(*g));
  const QDRect plot = PlotRectOf(*g);
  const auto rects = ColumnRectsOf(*g, plot, GetAxisScale(*g));
  ASSERT_EQ(rects.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rects[i].left, plot.left) << i;
  EXPECT_LT(rects[0].right, rects[2].right);
  EXPECT_GT(rects[0].top, rects[2].top);  // the first category lies lowest
}

TEST(ChartFlatTypes, ManyCategoriesAndHugeValuesStayLegible) {
  std::vector<double> values(2000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = double(i % 17);
  auto g = FlatGraph(kColumnChart, 2000, {values});
  const auto picture = Recorded(*g);
  std::vector<int32_t> places;
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kText && op.text.size() > 1 && op.text[0] == 'C') places.push_back(op.points[0].h);
  ASSERT_GT(places.size(), 5u);
  EXPECT_LT(places.size(), 60u);
  // The last label always shows, at least half an interval after the one before it.
  for (size_t i = 1; i + 1 < places.size(); ++i) EXPECT_GE(places[i] - places[i - 1], 10) << i;
  EXPECT_GE(places.back() - places[places.size() - 2], 5);
  // Values of 1e300 label their axis in scientific form and leave the plot its room.
  auto huge = FlatGraph(kColumnChart, 3, {{1e300, 2e300, 3e300}});
  EXPECT_LT(PlotRectOf(*huge).left, 90);
  bool scientific = false;
  for (const std::string& t : Texts(*Recorded(*huge))) scientific |= t.find("e+300") != std::string::npos;
  EXPECT_TRUE(scientific);
}

namespace {
// A series of dates (day, month, year) as the host gives them.
DataArray Dates(const std::vector<std::array<int16_t, 3>>& dates) {
  DataArray a;
  a.kind = kTypeDate;
  a.elemSize = 6;
  a.count = int32_t(dates.size());
  for (const auto& d : dates)
    for (int16_t part : d) {
      a.raw.push_back(uint8_t(part & 0xFF));
      a.raw.push_back(uint8_t(part >> 8));
    }
  return a;
}
}  // namespace

TEST(ChartAxes, DateValuesAreLabelledAsDatesAtCalendarSteps) {
  for (const bool horizontal : {false, true}) {
    auto g = NewGraph(kColumnChart, DataArray::Strings({"Start", "Review", "Launch"}), DataArray::Strings({"Milestones"}),
                      {Dates({{{3, 2, 2021}}, {{17, 6, 2021}}, {{30, 11, 2021}}})}, 400, 300);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->rec[graph::kScaleMode], kScaleDate);
    if (horizontal) {
      ASSERT_TRUE(SetTypeOptions(*g, {1, 0, 0, 25}));
    }
    const AxisScale y = GetAxisScale(*g);
    EXPECT_TRUE(y.majorUnit == kDateWeeks || y.majorUnit == kDateMonths) << horizontal;
    const auto ticks = MajorTicks(y, 200);
    ASSERT_GE(ticks.size(), 3u);
    // Every label is a date a whole step after the one before.
    std::vector<std::string> expected;
    for (size_t i = 0; i < ticks.size(); ++i) {
      if (i) {
        EXPECT_EQ(ticks[i], AddDateInterval(ticks[i - 1], y.majorUnit, int(y.majorStep)));
      }
      const CalendarDate d = DateOfValue(ticks[i]);
      expected.push_back(std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year));
    }
    const auto picture = Recorded(*g);
    std::vector<std::string> labels;
    std::vector<QDPoint> places;
    for (const auto& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kText && op.text.find('/') != std::string::npos) {
        labels.push_back(op.text);
        places.push_back(op.points[0]);
      }
    EXPECT_EQ(labels, expected) << horizontal;
    // Kept apart along their axis: 20 pixels up a vertical one, their width and more along a
    // horizontal one.
    for (size_t i = 1; i < places.size(); ++i)
      EXPECT_GE(horizontal ? places[i].h - places[i - 1].h : places[i - 1].v - places[i].v, horizontal ? 50 : 20) << i;
    // The first date's column reaches from the axis start a step before it.
    const QDRect plot = PlotRectOf(*g);
    const auto rects = ColumnRectsOf(*g, plot, y);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_GT(horizontal ? rects[0].Width() : rects[0].Height(), 5);
  }
}

TEST(ChartFlatTypes, EveryOptionChangesThePicture) {
  using Setup = std::function<void(GraphRecord&)>;
  const std::vector<std::vector<double>> two{{10, -4, 25, 18}, {12, 8, 6, 20}};
  const std::vector<std::vector<double>> xy{{0, 1, 2, 3}, {0, 2, 5, 5}};
  auto labels = [](uint8_t position, uint8_t content, uint8_t orientation) {
    return [=](GraphRecord& g) {
      g.rec[378] = position;
      g.rec[379] = content;
      g.rec[380] = orientation;
    };
  };
  auto options = [](std::vector<int16_t> v) { return [=](GraphRecord& g) { SetTypeOptions(g, v); }; };
  auto none = [](GraphRecord&) {};
  struct Case {
    const char* what;
    uint8_t type;
    Setup off, on;
  } cases[] = {
      {"horizontal bars", kColumnChart, none, options({1, -1, -1, -1})},
      {"stacked columns", kColumnChart, none, options({-1, 1, -1, -1})},
      {"proportional columns", kColumnChart, options({-1, 1, -1, -1}), options({-1, 2, -1, -1})},
      {"overlap", kColumnChart, none, options({-1, -1, 60, -1})},
      {"gap", kColumnChart, none, options({-1, -1, -1, 100})},
      {"column depth", kColumnChart, none, [](GraphRecord& g) {
         g.SetI16(graph::kDepthH, 8);
         g.SetI16(graph::kDepthV, -8);
       }},
      {"column value labels", kColumnChart, none, labels(1, 0, 0)},
      {"label inside", kColumnChart, labels(1, 0, 0), labels(4, 0, 0)},
      {"label percentages", kColumnChart, labels(1, 0, 0), labels(1, 3, 0)},
      {"label turned", kColumnChart, labels(1, 0, 0), labels(1, 0, 2)},
      {"label turned the other way", kColumnChart, labels(1, 0, 2), labels(1, 0, 3)},
      {"bar labels", kColumnChart, options({1, -1, -1, -1}),
       [&](GraphRecord& g) {
         SetTypeOptions(g, {1, -1, -1, -1});
         labels(1, 0, 0)(g);
       }},
      {"crossing", kColumnChart, none, [](GraphRecord& g) {
         g.SetReal(graph::kCategoryCrossing, 9);
         g.rec[429] = 5;
       }},
      {"turned category labels", kColumnChart, [](GraphRecord& g) { g.rec[533] = 0; },
       [](GraphRecord& g) { g.rec[533] = 3; }},
      {"reversed categories", kColumnChart, none, [](GraphRecord& g) { g.rec[428] = 1; }},
      {"reversed values", kColumnChart, none, [](GraphRecord& g) { g.rec[458] = 1; }},
      {"value labels hidden", kColumnChart, none, [](GraphRecord& g) { g.rec[558] = 0; }},
      {"value labels on the right", kColumnChart, none, [](GraphRecord& g) { g.rec[558] = 2; }},
      {"category labels above", kColumnChart, none, [](GraphRecord& g) { g.rec[532] = 2; }},
      {"staggered category labels", kColumnChart, none, [](GraphRecord& g) { g.rec[533] = 4; }},
      {"minor ticks", kColumnChart, none, [](GraphRecord& g) { g.rec[430] = 2; }},
      {"major ticks inside", kColumnChart, none, [](GraphRecord& g) { g.rec[431] = 1; }},
      {"minor value grid", kColumnChart, none, [](GraphRecord& g) { g.rec[496] = 1; }},
      {"major category grid", kColumnChart, none, [](GraphRecord& g) { g.rec[478] = 1; }},
      {"minor category grid", kColumnChart, [](GraphRecord& g) { g.rec[478] = 1; },
       [](GraphRecord& g) { g.rec[478] = g.rec[460] = 1; }},
      {"value axis crossing a category", kColumnChart, none, [](GraphRecord& g) { g.SetI16(398, 3); }},
      {"staggered value labels of bars", kColumnChart, options({1, -1, -1, -1}),
       [&](GraphRecord& g) {
         SetTypeOptions(g, {1, -1, -1, -1});
         g.rec[559] = 4;
       }},
      {"bars' value axis crossing a category", kColumnChart, options({1, -1, -1, -1}),
       [&](GraphRecord& g) {
         SetTypeOptions(g, {1, -1, -1, -1});
         g.SetI16(398, 2);
       }},
      {"area depth", kAreaChart, none, [](GraphRecord& g) {
         g.SetI16(graph::kDepthH, 6);
         g.SetI16(graph::kDepthV, -6);
       }},
      {"line ribbons", kLineChart, none, [](GraphRecord& g) {
         g.SetI16(graph::kDepthH, 6);
         g.SetI16(graph::kDepthV, -6);
       }},
      {"stacked areas", kAreaChart, none, options({-1, 1})},
      {"proportional areas", kAreaChart, options({-1, 1}), options({-1, 2})},
      {"horizontal areas", kAreaChart, none, options({1, -1})},
      {"stacked lines", kLineChart, none, options({-1, 1, -1})},
      {"markers", kLineChart, options({-1, -1, 0}), options({-1, -1, 1})},
      {"horizontal lines", kLineChart, none, options({1, -1, -1})},
      {"line labels", kLineChart, none, labels(1, 0, 0)},
      {"pie explosion", kPieChart, none, [](GraphRecord& g) { SetSliceExplosions(g, 0.25); }},
      {"one slice out", kPieChart, none, [](GraphRecord& g) {
         SetSliceExplosions(g, 0);
         SetAt<int32_t>(g.slices.data(), 2 + 8, 65536 / 4);
       }},
      {"first slice angle", kPieChart, none, options({90})},
      {"pie labels outside", kPieChart, none, labels(1, 1, 0)},
      {"pie labels inside", kPieChart, labels(1, 1, 0), labels(4, 1, 0)},
      {"XY regression", kXYChart, options({1, 1, 0}), options({1, 1, 1})},
      {"XY connected", kXYChart, options({1, 0, 0}), options({1, 1, 0})},
      {"XY arrows", kXYChart, options({1, 1, 0}), options({1, 2, 0})},
      {"XY point style", kXYChart, options({1, 1, 0}), options({2, 1, 0})},
      {"XY labels", kXYChart, none, labels(1, 0, 0)},
      {"XY labels left of their points", kXYChart, labels(1, 0, 0), labels(8, 0, 0)},
      {"XY labels right of their points", kXYChart, labels(1, 0, 0), labels(9, 0, 0)},
      {"XY labels under their points", kXYChart, labels(1, 0, 0), labels(10, 0, 0)},
      {"XY labels naming the category", kXYChart, labels(1, 0, 0), labels(1, 2, 0)},
      {"label below the end", kColumnChart, labels(1, 0, 0), labels(2, 0, 0)},
      {"label inside the end", kColumnChart, labels(1, 0, 0), labels(3, 0, 0)},
      {"label inside the base", kColumnChart, labels(1, 0, 0), labels(5, 0, 0)},
      {"label on the category axis", kColumnChart, labels(1, 0, 0), labels(6, 0, 0)},
      {"label naming the category", kColumnChart, labels(1, 0, 0), labels(1, 2, 0)},
      {"label of the category and its share", kColumnChart, labels(1, 2, 0), labels(1, 4, 0)},
      {"label stacked", kColumnChart, labels(1, 2, 0), labels(1, 2, 1)},
      {"wide frame", kColumnChart, none, [](GraphRecord& g) { SetAt<int16_t>(g.rec.data(), 340 + 14, 3072); }},
      {"wide value axis", kColumnChart, [](GraphRecord& g) { SetAt<uint32_t>(g.rec.data(), 432 + 2, 0xFF000000); },
       [](GraphRecord& g) {
         SetAt<uint32_t>(g.rec.data(), 432 + 2, 0xFF000000);
         SetAt<int16_t>(g.rec.data(), 432 + 14, 3072);
       }},
      {"wide grid lines", kColumnChart, none, [](GraphRecord& g) { SetAt<int16_t>(g.rec.data(), 516 + 14, 2048); }},
      {"category ticks inside", kColumnChart, none, [](GraphRecord& g) { g.rec[401] = 1; }},
      {"no category ticks", kColumnChart, none, [](GraphRecord& g) { g.rec[401] = 0; }},
      {"hidden value axis", kColumnChart, none, [](GraphRecord& g) { g.rec[432] = 0; }},
  };
  for (const Case& c : cases) {
    const auto& data = c.type == kXYChart ? xy : c.type == kPieChart ? std::vector<std::vector<double>>{two[1]} : two;
    auto off = FlatGraph(c.type, 4, data), on = FlatGraph(c.type, 4, data);
    c.off(*off);
    c.on(*on);
    LayoutGraph(*off);
    LayoutGraph(*on);
    EXPECT_NE(Pixels(*off), Pixels(*on)) << c.what;
  }
}

TEST(ChartFlatTypes, WrappedCategoryLabelsKeepToTheirSlots) {
  std::vector<DataArray> series{DataArray::Reals({1, 2, 3, 4, 5, 6})};
  const std::vector<std::string> names{"North East region", "South", "West coast area", "Inland", "Islands far out",
                                       "Abroad"};
  auto g = NewGraph(kColumnChart, DataArray::Strings(names), DataArray::Strings({"S"}), series, 420, 200);
  g->rec[533] = 5;
  LayoutGraph(*g);
  const QDRect plot = PlotRectOf(*g);
  const int32_t slot = plot.Width() / 6;
  std::set<std::string> texts;
  vuzorere::QDPort measure;
  SetLabelFont(measure);
  const auto picture = Recorded(*g);
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kText && op.points[0].v > plot.bottom + 8) {
      texts.insert(op.text);
      EXPECT_LE(measure.TextWidth(op.text), slot) << op.text;
    }
  EXPECT_EQ(texts.count("North East region"), 0u);
  EXPECT_EQ(texts.count("South"), 1u);
  EXPECT_GE(texts.size(), 8u);  // the long labels take two lines or more
}

TEST(ChartFlatTypes, UnicodeNamesAreDrawnAsTheirCharacters) {
  const std::string name = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F \xE2\x9C\x93";  // Серия ✓
  auto make = [](const std::string& series, const std::string& category) {
    auto g = NewGraph(2, DataArray::Strings({category, "B"}), DataArray::Strings({series}),
                      {DataArray::Reals({3, 5})}, 400, 300);
    g->rec[graph::kLegend] = 1;
    return g;
  };
  auto unicode = make(name, "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1");
  auto replaced = make("????? ?", "?????");
  const auto texts = Texts(*Recorded(*unicode));
  EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"), texts.end());
  // The glyphs differ from the question marks the Mac Roman path gave; the pinned face holds
  // Cyrillic, Greek and the check mark, so each text inks its pixels.
  const auto a = Pixels(*unicode), b = Pixels(*replaced);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_GT(std::count_if(a.begin(), a.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }), 100);
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  EXPECT_GT(differing, 40u);
}

TEST(ChartPictureCharts, PicturesArePlacedByTheirFitsAndAlignments) {
  auto lefts = [](const std::vector<QDRect>& tiles) {
    std::vector<int32_t> l;
    for (const QDRect& t : tiles) l.push_back(t.left);
    return l;
  };
  const QDRect column{0, 0, 200, 100};
  struct Case {
    const char* what;
    PictureFit fit;
    std::vector<int32_t> lefts;
    int32_t width;
  } cases[] = {
      {"tiled, centred", {1, 0, 2, 0}, {-25, 5, 35, 65, 95}, 30},
      {"stretched, at the right", {2, 0, 1, 0}, {0}, 100},
      {"natural, at the left", {0, 0, 0, 0}, {0}, 30},
      {"natural, centred", {1, 0, 0, 0}, {35}, 30},
      {"natural, at the right", {2, 0, 0, 0}, {70}, 30},
      {"tiled from the right", {2, 0, 2, 0}, {70, 40, 10, -20}, 30},
      {"tiled from the left", {0, 0, 2, 0}, {0, 30, 60, 90}, 30},
  };
  for (const Case& c : cases) {
    const auto tiles = PictureTiles(column, 30, 20, c.fit);
    EXPECT_EQ(lefts(tiles), c.lefts) << c.what;
    for (const QDRect& t : tiles) EXPECT_EQ(t.Width(), c.width) << c.what;
  }
  // Vertically: stretched at the bottom is the column's height; tiled from the bottom covers it.
  const auto stretched = PictureTiles(column, 30, 20, PictureFit{0, 2, 0, 1});
  ASSERT_EQ(stretched.size(), 1u);
  EXPECT_EQ(stretched[0], (QDRect{0, 0, 200, 30}));
  const auto tall = PictureTiles(column, 30, 20, PictureFit{0, 2, 0, 2});
  ASSERT_EQ(tall.size(), 10u);
  EXPECT_EQ(tall.front().top, 180);
  EXPECT_EQ(tall.back().top, 0);
  // A one-pixel picture tiled over a large column stops at the bound.
  EXPECT_EQ(PictureTiles(QDRect{0, 0, 30000, 30000}, 1, 1, PictureFit{0, 0, 2, 2}, 100).size(), 10000u);
}

TEST(ChartPictureCharts, ColumnsShowTheirPicturesAndAreNeverFilled) {
  // Six series get six default pictures, each a token of its own.
  auto g = FlatGraph(kPictureChart, 3, {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  ASSERT_EQ(g->seriesPictures.size(), 6u);
  std::set<Bytes> distinct;
  for (const Block& b : g->seriesPictures) {
    ASSERT_TRUE(b.present);
    distinct.insert(b.bytes);
  }
  EXPECT_EQ(distinct.size(), 6u);
  // A picture that paints its whole frame in one colour shows where the drawing put it.
  vuzorere::QDPort recorder;
  recorder.OpenPicture(QDRect{0, 0, 20, 10});
  recorder.RGBForeColor(vuzorere::QDColor{0x1234, 0x5678, 0x9ABC});
  recorder.PaintRect(QDRect{0, 0, 20, 10});
  const Bytes marker = recorder.ClosePicture()->Serialize();
  auto bars = FlatGraph(kPictureChart, 2, {{-5, 20}});
  bars->seriesPictures = {Block::Of(marker)};
  SetTypeOptions(*bars, {1, -1, -1, -1, 0, 1, 1, 1});  // horizontal, stretched both ways
  bars->rec[graph::kLegend] = 1;
  LayoutGraph(*bars);
  const auto rects = ColumnRectsOf(*bars, PlotRectOf(*bars), GetAxisScale(*bars));
  ASSERT_EQ(rects.size(), 2u);
  auto paintedIn = [](const vuzorere::QDPicture& p, uint16_t red) {
    std::vector<QDRect> out;
    for (const auto& op : p.ops)
      if (op.shape == vuzorere::QDShape::kRect && op.verb == vuzorere::QDVerb::kPaint && op.fore.red == red)
        out.push_back(op.rect);
    return out;
  };
  const auto drawn = Recorded(*bars);
  const auto painted = paintedIn(*drawn, 0x1234);
  // Each bar, then the legend's key.
  ASSERT_EQ(painted.size(), 3u);
  EXPECT_EQ(painted[0], rects[0]);
  EXPECT_EQ(painted[1], rects[1]);
  EXPECT_GT(rects[1].Width(), rects[0].Width());  // along the bars
  vuzorere::QDPort measure;
  EXPECT_EQ(painted[2].Width(), MeasureLegend(measure, *bars).key);
  // A series without its picture shows its frame alone: nothing in the series' colour.
  bars->seriesPictures.clear();
  const auto bare = Recorded(*bars);
  const uint16_t red = SeriesColor(*bars, 0).red;
  for (const auto& op : bare->ops) {
    if (op.verb == vuzorere::QDVerb::kPaint) {
      EXPECT_NE(op.fore.red, red);
    }
  }
  // Natural size, tiled across a bar: copies at the picture's own width, clipped to the bar.
  bars->seriesPictures = {Block::Of(marker)};
  SetTypeOptions(*bars, {-1, -1, -1, -1, 0, 0, 2, 0});
  const auto tiledPicture = Recorded(*bars);
  const auto tiled = paintedIn(*tiledPicture, 0x1234);
  ASSERT_GT(tiled.size(), 3u);
  EXPECT_EQ(tiled[0].Width(), 10);
  size_t inSecond = 0;
  for (const auto& op : tiledPicture->ops) {
    if (op.fore.red != 0x1234 || op.rect.top != rects[1].top) continue;
    ++inSecond;
    EXPECT_EQ(op.rect.Width(), 10);
    EXPECT_EQ(op.clip, rects[1]);
  }
  EXPECT_EQ(inSecond, size_t((rects[1].Width() + 9) / 10));
}

namespace {

// A column chart on a logarithmic scale from 10^0 to 10^3.
std::unique_ptr<GraphRecord> LogColumns() {
  auto g = FlatGraph(kColumnChart, 4, {{1, 10, 100, 1000}});
  g->rec[graph::kScaleMode] = kScaleLog;
  for (size_t f : {graph::kAutoMin, graph::kAutoMax, graph::kAutoMinor, graph::kAutoMajor}) g->rec[f] = 0;
  g->SetReal(graph::kAxisMin, 0);
  g->SetReal(graph::kAxisMax, 3);
  g->SetReal(graph::kMajorStep, 1);
  g->SetReal(graph::kMinorStep, 0.2);
  LayoutGraph(*g);
  return g;
}

// The lines drawn in a colour no other part of the chart has.
std::vector<vuzorere::QDOp> LinesIn(GraphRecord& g, uint16_t red) {
  std::vector<vuzorere::QDOp> lines;
  const auto picture = Recorded(g);
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kLine && op.fore.red == red) lines.push_back(op);
  return lines;
}

void SetGridColour(GraphRecord& g, size_t grid, uint32_t packed) {
  g.rec[grid] = 1;
  SetAt<uint32_t>(g.rec.data(), grid + 4, packed);
}

}  // namespace

TEST(ChartAxes, LogarithmicGridLinesStandAtTheDecadesAndTheirMultiples) {
  auto g = LogColumns();
  const AxisScale y = GetAxisScale(*g);
  ASSERT_EQ(y.scaleMode, kScaleLog);
  EXPECT_EQ(ValueGridPositions(y, 1), (std::vector<double>{0, 1, 2, 3}));
  const auto minor = ValueGridPositions(y, 0);
  // Nine a decade from 1 to 900, then 1000 alone: the first multiple past the axis ends it.
  ASSERT_EQ(minor.size(), 28u);
  EXPECT_DOUBLE_EQ(minor[1], std::log10(2.0));
  EXPECT_DOUBLE_EQ(minor[9], 1);
  EXPECT_DOUBLE_EQ(minor.back(), 3);
  // Drawn: those inside the plot (the frame holds the two at its edges), a line per position,
  // each higher than the one before, the multiples of a decade closing up.
  SetGridColour(*g, 496, 0x12340000);
  const auto lines = LinesIn(*g, 0x1212);
  ASSERT_EQ(lines.size(), 26u);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LT(lines[i].points[0].v, lines[i - 1].points[0].v);
  EXPECT_GT(lines[0].points[0].v - lines[1].points[0].v, lines[7].points[0].v - lines[8].points[0].v);
  // The major grid alone: 10 and 100.
  auto major = LogColumns();
  major->rec[496] = 0;
  SetGridColour(*major, 514, 0x12340000);
  EXPECT_EQ(LinesIn(*major, 0x1212).size(), 2u);
}

TEST(ChartAxes, CategoryGridsPartTheCategoriesAndTheSeries) {
  auto g = FlatGraph(kColumnChart, 4, {{1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}});
  SetGridColour(*g, 478, 0x12340000);
  EXPECT_EQ(LinesIn(*g, 0x1212).size(), 3u);
  SetGridColour(*g, 460, 0x56780000);
  const auto minor = LinesIn(*g, 0x5656);
  ASSERT_EQ(minor.size(), 11u);  // 12 slots: a category's 3 series each
  const QDRect plot = PlotRectOf(*g);
  EXPECT_EQ(minor[2].points[0].h, plot.left + plot.Width() * 3 / 12);
  // Values on the category boundaries (areas) have no minor category grid.
  auto area = FlatGraph(kAreaChart, 4, {{1, 2, 3, 4}, {2, 3, 4, 5}});
  SetGridColour(*area, 460, 0x56780000);
  EXPECT_TRUE(LinesIn(*area, 0x5656).empty());
}

TEST(ChartAxes, TheValueAxisCrossesAtACategoryBoundary) {
  auto g = FlatGraph(kColumnChart, 4, {{1, 2, 3, 4}});
  SetAt<uint32_t>(g->rec.data(), 430 + 4, 0x12340000);  // the value axis line's colour
  const QDRect plot = PlotRectOf(*g);
  struct Case {
    int16_t crossing;
    int32_t offset;
  } cases[] = {{0, 0}, {1, 0}, {2, (plot.Width() + 2) / 4}, {3, (plot.Width() * 2 + 2) / 4}, {9, plot.Width()}};
  for (const Case& c : cases) {
    g->SetI16(398, c.crossing);
    EXPECT_NEAR(ValueAxisOffset(*g, plot), c.offset, 1) << c.crossing;
  }
  // Crossing at the third category: a line through the plot at its boundary, from top to bottom.
  g->SetI16(398, 3);
  const auto lines = LinesIn(*g, 0x1212);
  ASSERT_EQ(lines.size(), 1 + MajorTicks(GetAxisScale(*g), 200).size());
  const int16_t h = int16_t(plot.left + ValueAxisOffset(*g, plot));
  EXPECT_EQ(lines[0].points[0].h, h);
  EXPECT_EQ(lines[0].points[0].v, plot.top);
  EXPECT_EQ(lines[0].points[1].v, plot.bottom - 1);
  // Its ticks, in its line, cross it there.
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].points[0].v, lines[i].points[1].v) << i;
    EXPECT_EQ(lines[i].points[0].h, h - 3) << i;
    EXPECT_EQ(lines[i].points[1].h, h + 3) << i;
  }
  // Reversed categories count from the right.
  g->rec[428] = 1;
  const auto reversed = LinesIn(*g, 0x1212);
  ASSERT_EQ(reversed.size(), lines.size());
  EXPECT_EQ(reversed[0].points[0].h, plot.right - ValueAxisOffset(*g, plot));
}

TEST(ChartLegends, TheLegendIsMeasuredFromItsEntries) {
  auto g = FlatGraph(kColumnChart, 2, {{1, 2}, {2, 3}, {3, 4}});
  g->rec[graph::kLegend] = 1;
  vuzorere::QDPort port;
  SetLabelFont(port);
  const int32_t key = port.GetFontInfo().ascent;
  const int32_t w1 = port.TextWidth("S1"), w2 = port.TextWidth("S2"), w3 = port.TextWidth("S3");
  const int16_t hm = g->I16(graph::kLegend + 54), vm = g->I16(graph::kLegend + 56);
  ASSERT_GT(hm, 0);
  // In a column: the widest entry; entries key + 6 apart, the last without spacing.
  LegendSize size = MeasureLegend(port, *g);
  EXPECT_EQ(size.key, key);
  EXPECT_EQ(size.width, key + std::max({w1, w2, w3}) + 8 + 2 * hm);
  EXPECT_EQ(size.height, 3 * key + 2 * 6 + 2 * vm);
  // In a row: side by side 14 apart, one key high.
  g->rec[graph::kLegend + 1] = 0;
  size = MeasureLegend(port, *g);
  EXPECT_EQ(size.width, 3 * (key + 8) + w1 + w2 + w3 + 2 * 14 + 2 * hm);
  EXPECT_EQ(size.height, key + 2 * vm);
  // A reversed legend of one entry has no trailing spacing either.
  auto one = FlatGraph(kColumnChart, 2, {{1, 2}});
  one->rec[graph::kLegend] = 1;
  one->rec[graph::kLegend + 2] = 1;
  size = MeasureLegend(port, *one);
  EXPECT_EQ(size.width, key + w1 + 8 + 2 * hm);
  EXPECT_EQ(size.height, key + 2 * vm);
  // Margins widen it; the laid out legend takes the measured size.
  one->SetI16(graph::kLegend + 54, 20);
  EXPECT_EQ(MeasureLegend(port, *one).width, key + w1 + 8 + 40);
  LayoutGraph(*one);
  EXPECT_EQ(one->I16(graph::kLegend + 12) - one->I16(graph::kLegend + 8), key + w1 + 8 + 40);
  one->rec[graph::kLegend] = 0;
  EXPECT_EQ(MeasureLegend(port, *one).width, 0);
}

TEST(ChartLegends, FlatAnd3DLegendsStandBesideByOneRule) {
  auto g = FlatGraph(kColumnChart, 2, {{1, 2}, {2, 3}});
  const LegendSize size{30, 20, 9};
  const QDRect around{100, 100, 200, 300};
  struct Case {
    uint8_t side, align;
    QDRect expected;
  };
  const Case cases[] = {
      {3, 2, {100, 308, 120, 338}},  // right, at the top
      {3, 3, {140, 308, 160, 338}},  // right, in the middle
      {1, 4, {180, 62, 200, 92}},    // left, at the bottom
      {2, 5, {206, 185, 226, 215}},  // centred below
      {2, 2, {74, 185, 94, 215}},    // centred: above unless below
      {0, 2, {17, 24, 37, 54}},      // placed by hand: where it was, beside the plot's corner
  };
  g->SetI16(graph::kLegend + 6, 7);
  g->SetI16(graph::kLegend + 8, 4);
  for (const Case& c : cases) {
    g->rec[graph::kLegend + 4] = c.side;
    g->rec[graph::kLegend + 5] = c.align;
    const QDRect r = PlaceLegend(*g, size, around, 0, QDPoint{10, 20});
    EXPECT_EQ(std::vector<int>({r.top, r.left, r.bottom, r.right}),
              std::vector<int>({c.expected.top, c.expected.left, c.expected.bottom, c.expected.right}))
        << int(c.side) << "/" << int(c.align);
  }
  // What it takes from the plot's room is its size and the gap on its side.
  g->rec[graph::kLegend + 4] = 1;
  EXPECT_EQ(LegendOutsets(*g, size), (std::array<int32_t, 4>{0, 38, 0, 0}));
  g->rec[graph::kLegend + 4] = 2;
  g->rec[graph::kLegend + 5] = 5;
  EXPECT_EQ(LegendOutsets(*g, size), (std::array<int32_t, 4>{0, 0, 26, 0}));
  // A flat legend stands 4 pixels inside its frame, at the right by default.
  g->rec[graph::kLegend] = 1;
  g->rec[graph::kLegend + 4] = 3;
  g->rec[graph::kLegend + 5] = 2;
  LayoutGraph(*g);
  EXPECT_EQ(LegendRectOf(*g, PlotRectOf(*g)).right, FrameOf(*g).right - 4);
}

TEST(ChartLegends, EntriesFollowTheirOrderAndKeySide) {
  auto g = FlatGraph(kColumnChart, 2, {{1, 2}, {2, 3}, {3, 4}});
  g->rec[graph::kLegend] = 1;
  LayoutGraph(*g);
  const QDRect plot = PlotRectOf(*g);
  const QDRect box{int16_t(plot.top + g->I16(graph::kLegend + 6)), int16_t(plot.left + g->I16(graph::kLegend + 8)),
                   int16_t(plot.top + g->I16(graph::kLegend + 10)), int16_t(plot.left + g->I16(graph::kLegend + 12))};
  auto names = [&](GraphRecord& graph) {
    std::vector<std::pair<std::string, int16_t>> out;
    const auto picture = Recorded(graph);
    for (const auto& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kText && op.text.size() == 2 && op.text[0] == 'S')
        out.emplace_back(op.text, op.points[0].h);
    return out;
  };
  const auto plain = names(*g);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].first, "S1");
  const int16_t hm = g->I16(graph::kLegend + 54);
  vuzorere::QDPort port;
  SetLabelFont(port);
  const int32_t key = port.GetFontInfo().ascent;
  EXPECT_EQ(plain[0].second, box.left + hm + key + 8);
  g->rec[graph::kLegend + 2] = 1;  // reversed
  const auto reversed = names(*g);
  ASSERT_EQ(reversed.size(), 3u);
  EXPECT_EQ(reversed[0].first, "S3");
  g->rec[graph::kLegend + 3] = 1;  // the key after the name: names start at the margin
  const auto after = names(*g);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].second, box.right - hm - key - 8 - port.TextWidth("S3"));
}

TEST(ChartFlatTypes, APileShowsOneEndFacePerCategory) {
  const std::vector<std::vector<double>> three{{-1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}};
  auto faces = [&](int stacking, bool horizontal, int16_t dh, int16_t dv) {
    auto g = FlatGraph(kColumnChart, 4, three);
    SetTypeOptions(*g, {int16_t(horizontal), int16_t(stacking), -1, -1});
    g->SetI16(graph::kDepthH, dh);
    g->SetI16(graph::kDepthV, dv);
    LayoutGraph(*g);
    std::pair<size_t, size_t> count{0, 0};  // end faces, side faces
    const auto picture = Recorded(*g);
    for (const auto& op : picture->ops) {
      if (op.shape != vuzorere::QDShape::kPoly || op.verb != vuzorere::QDVerb::kPaint) continue;
      for (size_t s = 0; s < 3; ++s) {
        const vuzorere::QDColor c = SeriesColor(*g, s);
        if (op.fore.red == uint16_t(c.red * 80 / 100) && op.fore.blue == uint16_t(c.blue * 80 / 100)) ++count.first;
        if (op.fore.red == uint16_t(c.red * 60 / 100) && op.fore.blue == uint16_t(c.blue * 60 / 100)) ++count.second;
      }
    }
    return count;
  };
  EXPECT_EQ(faces(kClustered, false, 8, 8), (std::pair<size_t, size_t>{12, 12}));
  EXPECT_EQ(faces(kStacked, false, 8, 8), (std::pair<size_t, size_t>{4, 12}));
  EXPECT_EQ(faces(kStacked, false, -8, -8), (std::pair<size_t, size_t>{4, 12}));
  EXPECT_EQ(faces(kProportional, false, 8, -8), (std::pair<size_t, size_t>{4, 12}));
  // Bars pile sideways: one side face per category.
  EXPECT_EQ(faces(kStacked, true, 8, 8), (std::pair<size_t, size_t>{12, 4}));
}

TEST(ChartAxes, StaggeredValueLabelsOfBarsAlternateTheirRows) {
  auto g = FlatGraph(kColumnChart, 3, {{3, 17, 30}});
  SetTypeOptions(*g, {1, -1, -1, -1});
  LayoutGraph(*g);
  const QDRect plain = PlotRectOf(*g);
  g->rec[559] = 4;
  LayoutGraph(*g);
  const QDRect plot = PlotRectOf(*g);
  vuzorere::QDPort port;
  SetLabelFont(port);
  const vuzorere::QDFontInfo info = port.GetFontInfo();
  EXPECT_EQ(plain.bottom - plot.bottom, info.ascent + info.descent);  // room for the second row
  std::vector<int16_t> rows;
  const auto picture = Recorded(*g);
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kText && op.points[0].v > plot.bottom + 8) rows.push_back(op.points[0].v);
  ASSERT_GE(rows.size(), 4u);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], rows[0] - (i % 2 ? info.ascent + info.descent : 0)) << i;
}

TEST(ChartFlatTypes, ThePlotsWallsFollowTheDepth) {
  auto g = FlatGraph(kColumnChart, 3, {{1, 2, 3}});
  SetAt<uint32_t>(g->rec.data(), graph::kPlotFill + 2, 0x12340000);
  g->SetI16(graph::kDepthH, 8);
  g->SetI16(graph::kDepthV, -8);
  LayoutGraph(*g);
  const QDRect plot = PlotRectOf(*g);
  const auto picture = Recorded(*g);
  std::vector<vuzorere::QDOp> walls, outlines;
  bool background = false;
  for (const auto& op : picture->ops) {
    if (op.fore.red == 0x1212 && op.shape == vuzorere::QDShape::kRect) background = op.rect.top == plot.top;
    if (op.fore.red == 0x1212 && op.shape == vuzorere::QDShape::kPoly) walls.push_back(op);
    if (op.shape == vuzorere::QDShape::kPoly && op.verb == vuzorere::QDVerb::kFrame && op.points.size() == 5 &&
        op.points[0].v >= plot.top - 1 && op.points[0].h >= plot.left - 1 && op.points[0].h <= plot.right &&
        (op.points[0] == op.points[4]) && (op.points[1].h - op.points[0].h == 8))
      outlines.push_back(op);
  }
  EXPECT_TRUE(background);
  // Filled: the right and the bottom walls.
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_EQ(walls[0].points[0], (QDPoint{plot.top, int16_t(plot.right + 1)}));
  EXPECT_EQ(walls[1].points[0], (QDPoint{int16_t(plot.bottom + 1), plot.left}));
  EXPECT_EQ(walls[0].points[1], (QDPoint{int16_t(plot.top - 8), int16_t(plot.right + 9)}));
  // Outlined: the faces of the top edge (the depth moves up) and of the right edge (it moves right).
  ASSERT_GE(outlines.size(), 2u);
  EXPECT_EQ(outlines[0].points[0].v, plot.top);
  EXPECT_EQ(outlines[0].points[3].v, plot.top);
  EXPECT_EQ(outlines[1].points[0].h, plot.right - 1);
  EXPECT_EQ(outlines[1].points[3].h, plot.right - 1);
  // Without a fill nothing is painted behind the plot; without a frame line no frame is drawn.
  g->rec[graph::kPlotFill] = 0;
  g->rec[graph::kPlotFrameLine] = 0;
  const auto bare = Recorded(*g);
  for (const auto& op : bare->ops) {
    EXPECT_NE(op.fore.red, 0x1212);
    EXPECT_FALSE(op.shape == vuzorere::QDShape::kRect && op.verb == vuzorere::QDVerb::kFrame && op.rect.top == plot.top &&
                 op.rect.right == plot.right);
  }
}

TEST(ChartAxes, StackedCategoryLabelsStandOneCharacterUnderTheOther) {
  auto g = NewGraph(kColumnChart, DataArray::Strings({"Ab\xC3\xA9", "Q"}), DataArray::Strings({"S"}),
                    {DataArray::Reals({1, 2})}, 400, 300);
  LayoutGraph(*g);
  const QDRect flat = PlotRectOf(*g);
  g->rec[533] = 1;
  LayoutGraph(*g);
  const QDRect plot = PlotRectOf(*g);
  vuzorere::QDPort port;
  SetLabelFont(port);
  const vuzorere::QDFontInfo info = port.GetFontInfo();
  const int32_t L = info.ascent + info.descent;
  EXPECT_EQ(flat.bottom - plot.bottom, 2 * L);  // three lines where one stood
  std::vector<vuzorere::QDOp> under;
  const auto picture = Recorded(*g);
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kText && op.points[0].v > plot.bottom && op.points[0].h > plot.left)
      under.push_back(op);
  ASSERT_EQ(under.size(), 4u);
  EXPECT_EQ(under[0].text, "A");
  EXPECT_EQ(under[2].text, "\xC3\xA9");
  EXPECT_EQ(under[1].points[0].v - under[0].points[0].v, L);
  EXPECT_EQ(under[3].text, "Q");
  EXPECT_EQ(under[3].points[0].v, under[0].points[0].v);
}

TEST(ChartElements, GridLinesAreHitWithinTwoPixelsMajorLinesFirst) {
  auto g = FlatGraph(2, 4, {{5, 10, 15, 20}, {25, 30, 35, 40}});
  LayoutGraph(*g);
  const QDRect frame = FrameOf(*g), plot = PlotRectOf(*g);
  const AxisScale y = GetAxisScale(*g);
  // Only the major value grid shows at first: a point on one of its lines, two and three pixels
  // off it.
  const auto major = GridLinesOf(*g, plot, y, true, 1);
  ASSERT_GE(major.size(), 2u);
  EXPECT_TRUE(GridLinesOf(*g, plot, y, false, 1).empty());
  // Half a category in: off the category boundaries.
  const int32_t lineV = major[0].a.v - frame.top, middleH = plot.left + plot.Width() / 8 - frame.left;
  EXPECT_EQ(GridLineAtPoint(*g, middleH, lineV), GraphElement(kMajorGridPart, 1));
  EXPECT_EQ(GridLineAtPoint(*g, middleH, lineV + 2), GraphElement(kMajorGridPart, 1));
  EXPECT_EQ(GridLineAtPoint(*g, middleH, lineV - 3), 0);
  EXPECT_EQ(GridLineAtPoint(*g, plot.right - frame.left + 10, lineV), 0);  // past the line's end
  // The category grid's major lines part the categories; where one meets a value line the value
  // line wins.
  g->rec[478] = 1;
  const auto categories = GridLinesOf(*g, plot, y, false, 1);
  ASSERT_EQ(categories.size(), 3u);
  const int32_t boundaryH = categories[0].a.h - frame.left;
  EXPECT_EQ(GridLineAtPoint(*g, boundaryH + 1, (lineV + major[1].a.v - frame.top) / 2), GraphElement(kMajorGridPart, 0));
  EXPECT_EQ(GridLineAtPoint(*g, boundaryH, lineV), GraphElement(kMajorGridPart, 1));
  // Minor value lines between the major ones are minor hits; on a major line the major wins.
  g->rec[496] = 1;
  const auto minor = GridLinesOf(*g, plot, y, true, 0);
  ASSERT_GT(minor.size(), major.size());
  int32_t minorOnly = -1;
  for (const GridLineEnds& l : minor) {
    bool onMajor = false;
    for (const GridLineEnds& m : major) onMajor = onMajor || std::abs(m.a.v - l.a.v) <= 2;
    if (!onMajor) minorOnly = l.a.v - frame.top;
  }
  ASSERT_GE(minorOnly, 0);
  EXPECT_EQ(GridLineAtPoint(*g, middleH, minorOnly), GraphElement(kMinorGridPart, 1));
  EXPECT_EQ(GridLineAtPoint(*g, middleH, lineV), GraphElement(kMajorGridPart, 1));
  // Horizontal bars: the value lines stand upright and are hit across h.
  auto bars = FlatGraph(2, 4, {{5, 10, 15, 20}});
  SetTypeOptions(*bars, {1, -1, -1, -1});
  LayoutGraph(*bars);
  const QDRect barFrame = FrameOf(*bars), barPlot = PlotRectOf(*bars);
  const auto upright = GridLinesOf(*bars, barPlot, GetAxisScale(*bars), true, 1);
  ASSERT_GE(upright.size(), 2u);
  ASSERT_EQ(upright[1].a.h, upright[1].b.h);
  const int32_t lineH = upright[1].a.h - barFrame.left, middleV = (barPlot.top + barPlot.bottom) / 2 - barFrame.top;
  EXPECT_EQ(GridLineAtPoint(*bars, lineH - 2, middleV), GraphElement(kMajorGridPart, 1));
  EXPECT_EQ(GridLineAtPoint(*bars, lineH + 3, middleV), 0);
  // A pie has no grids.
  auto pie = FlatGraph(6, 3, {{1, 2, 3}});
  EXPECT_EQ(GridLineAtPoint(*pie, 200, 150), 0);
}

TEST(ChartElements, TheElementUnderAPoint) {
  auto g = FlatGraph(2, 4, {{5, 10, 15, 20}, {25, 30, 35, 40}});
  LayoutGraph(*g);
  const QDRect frame = FrameOf(*g), plot = PlotRectOf(*g);
  auto centre = [&](const QDRect& r) { return std::pair<int32_t, int32_t>{(r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top}; };
  const auto [legendH, legendV] = centre(LegendRectOf(*g, plot));
  EXPECT_EQ(GraphElementAtPoint(*g, legendH, legendV), GraphElement(kLegendPart, 0));
  // The second series' column of the first category: the series before the grid line it covers.
  const auto rects = ColumnRectsOf(*g, plot, GetAxisScale(*g));
  ASSERT_EQ(rects.size(), 8u);
  const auto [columnH, columnV] = centre(rects[1]);
  EXPECT_EQ(GraphElementAtPoint(*g, columnH, columnV), GraphElement(kSeriesPart, 2));
  // Elsewhere in the plot, off the lines: the plot area; outside everything: nothing.
  bool plotArea = false;
  for (int32_t v = plot.top + 1; v < plot.bottom && !plotArea; ++v)
    plotArea = GraphElementAtPoint(*g, plot.right - frame.left - 2, v - frame.top) == GraphElement(kPlotAreaPart, 0);
  EXPECT_TRUE(plotArea);
  EXPECT_EQ(GraphElementAtPoint(*g, 1, 1), 0);
  // The axes within 3 pixels of their lines: the value axis at the plot's left, the category
  // axis along its bottom; a hidden line is not there to hit.
  const int32_t middleV = (plot.top + plot.bottom) / 2 - frame.top, middleH = (plot.left + plot.right) / 2 - frame.left;
  EXPECT_EQ(GraphElementAtPoint(*g, plot.left - frame.left - 3, middleV), GraphElement(kAxisPart, 1));
  EXPECT_EQ(GraphElementAtPoint(*g, middleH + 1, plot.bottom - frame.top + 2), GraphElement(kAxisPart, 0));
  g->rec[432] = 0;
  EXPECT_NE(GraphElementAtPoint(*g, plot.left - frame.left - 3, middleV), GraphElement(kAxisPart, 1));
  // A selected axis shows a handle at each end of its line.
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kAxisPart, 0));
  vuzorere::QDPort port;
  port.OpenPicture(frame);
  DrawGraphSelection(port, *g, frame.left, frame.top);
  EXPECT_EQ(port.ClosePicture()->ops.size(), 2u);
}

TEST(ChartElements, PointsNearASegmentAlongEitherAxis) {
  struct Case {
    int32_t h, v, fromH, fromV, toH, toV, margin;
    bool near;
  } cases[] = {{5, 5, 0, 0, 10, 10, 3, true},    {5, 9, 0, 0, 10, 10, 3, false},  // four pixels below
               {7, 5, 5, 0, 5, 10, 3, true},     {8, 5, 5, 0, 5, 10, 3, false},   // beside a vertical one
               {5, 7, 0, 5, 10, 5, 3, true},     {5, 8, 0, 5, 10, 5, 3, false},   // under a horizontal one
               {5, 10, 0, 5, 10, 5, 6, true},    {5, 11, 0, 5, 10, 5, 6, false},  // a wider margin
               {20, 5, 0, 0, 10, 10, 3, false},  {50, 1, 0, 0, 100, 2, 3, true},
               {51, 1, 0, 0, 2, 100, 3, false}};
  for (const Case& c : cases)
    EXPECT_EQ(PointNearSegment(c.h, c.v, QDPoint{int16_t(c.fromV), int16_t(c.fromH)},
                               QDPoint{int16_t(c.toV), int16_t(c.toH)}, c.margin),
              c.near)
        << c.h << "," << c.v;
}

// A line chart's line is hit wherever its pen draws it, a thick line too, its ribbon in depth;
// an XY chart's joining lines and its regression line likewise.
TEST(ChartElements, LinesAreHitAlongTheirStroke) {
  auto g = FlatGraph(kLineChart, 4, {{15, 15, 5, 30}, {25, 25, 28, 2}});
  g->rec[g->BaseSize() + 6] = 0;  // no markers
  LayoutGraph(*g);
  const QDRect frame = FrameOf(*g), plot = PlotRectOf(*g);
  const auto placed = LinePointsOf(*g, plot, GetAxisScale(*g));
  ASSERT_EQ(placed.size(), 2u);
  const QDPoint a = placed[0][0].at, b = placed[0][1].at;
  const int32_t midH = (a.h + b.h) / 2;
  auto at = [&](int32_t h, int32_t v) { return GraphElementAtPoint(*g, h - frame.left, v - frame.top); };
  const int32_t series1 = GraphElement(kSeriesPart, 1);
  // Without markers a point is no data point for a tip; with them it is.
  EXPECT_EQ(GraphPartAtPoint(*g, a.h - frame.left, a.v - frame.top).category, 0);
  g->rec[g->BaseSize() + 6] = 1;
  EXPECT_EQ(GraphPartAtPoint(*g, a.h - frame.left, a.v - frame.top).category, 1);
  g->rec[g->BaseSize() + 6] = 0;
  // Drawn two pixels wide from its row down.
  EXPECT_EQ(at(midH, a.v), series1);
  EXPECT_EQ(at(midH, a.v + 2), series1);
  EXPECT_NE(at(midH, a.v + 3), series1);
  // Ten pixels wide: every row the pen covers is the line, and the rows just past it are not.
  ASSERT_FALSE(g->pens.empty());
  SetAt<int16_t>(g->pens[0].data(), 14, 10 * 1024);
  g->pens[0][0] = 1;
  const auto pixels = Pixels(*g);
  auto drawn = [&](int32_t v) { return pixels[size_t(v - frame.top) * size_t(frame.Width()) + size_t(midH - frame.left)] != 0xFFFFFFu; };
  for (int32_t v = a.v; v < a.v + 10; ++v) {
    EXPECT_TRUE(drawn(v)) << v;
    EXPECT_EQ(at(midH, v), series1) << v;
  }
  EXPECT_NE(at(midH, a.v + 12), series1);
  // In depth the line is a ribbon: a point inside its face finds it.
  g->SetI16(graph::kDepthH, 12);
  g->SetI16(graph::kDepthV, -12);
  LayoutGraph(*g);
  const auto deep = LinePointsOf(*g, PlotRectOf(*g), GetAxisScale(*g));
  const QDPoint c = deep[0][1].at, d = deep[0][2].at;
  EXPECT_EQ(at((c.h + d.h) / 2 + 6, (c.v + d.v) / 2 - 6), series1);
  EXPECT_NE(at((c.h + d.h) / 2 - 20, (c.v + d.v) / 2 - 20), series1);
  // An XY curve through (0, 0), (1, 2), (2, 4): its joining line, then its regression line.
  auto xy = NewGraph(kXYChart, DataArray::Strings({"1", "2", "3"}), DataArray::Strings({"x", "y"}),
                     {DataArray::Reals({0, 1, 2}), DataArray::Reals({0, 2, 4})}, 400, 300);
  xy->rec[751] = 1;  // joined by lines
  LayoutGraph(*xy);
  const QDRect xyFrame = FrameOf(*xy);
  const auto points = XYPointsOf(*xy, PlotRectOf(*xy), GetAxisScale(*xy));
  ASSERT_EQ(points.size(), 1u);
  ASSERT_EQ(points[0].size(), 3u);
  const QDPoint p0 = points[0][0].at, p1 = points[0][1].at;
  const int32_t h = (p0.h + p1.h) / 2, v = (p0.v + p1.v) / 2;
  // Its markers are data points while it shows them.
  EXPECT_EQ(GraphPartAtPoint(*xy, p1.h - xyFrame.left, p1.v - xyFrame.top).category, 2);
  xy->rec[graph::kXYPointStyleAt] = 0;
  EXPECT_EQ(GraphPartAtPoint(*xy, p1.h - xyFrame.left, p1.v - xyFrame.top).category, 0);
  EXPECT_EQ(GraphElementAtPoint(*xy, h - xyFrame.left, v - xyFrame.top), series1);
  xy->rec[751] = 0;
  EXPECT_NE(GraphElementAtPoint(*xy, h - xyFrame.left, v - xyFrame.top), series1);
  xy->rec[752] = 1;  // the regression line runs through the points here
  EXPECT_EQ(GraphElementAtPoint(*xy, h - xyFrame.left, v - xyFrame.top), series1);
}

TEST(ChartElements, TheSelectionsHandlesInvertAndGoWhenDrawnAgain) {
  auto g = FlatGraph(2, 4, {{5, 10, 15, 20}, {25, 30, 35, 40}});
  std::vector<uint32_t> plain = Pixels(*g);
  for (uint32_t& p : plain) p &= 0xFFFFFF;
  const QDRect frame = FrameOf(*g), plot = PlotRectOf(*g);
  auto drawn = [&](int times) {
    vuzorere::QDPort port;
    port.OpenPicture(frame);
    DrawGraph(port, *g, 0, 0);
    for (int k = 0; k < times; ++k) DrawGraphSelection(port, *g, 0, 0);
    auto picture = port.ClosePicture();
    std::vector<uint32_t> pixels(size_t(frame.Width()) * size_t(frame.Height()), 0xFFFFFF);
    EXPECT_EQ(vuzorere::QDCairoDrawInto(*picture, pixels.data(), frame.Width(), frame.Width(), frame.Height()), 0);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;  // the colours alone: the inverting leaves no alpha byte
    return pixels;
  };
  auto at = [&](const std::vector<uint32_t>& pixels, int32_t h, int32_t v) {
    return pixels[size_t(v - frame.top) * size_t(frame.Width()) + size_t(h - frame.left)] & 0xFFFFFF;
  };
  // Nothing selected: no handles.
  EXPECT_EQ(drawn(1), plain);
  // The major value grid: a handle at both ends of each line, white turned black beside the line.
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kMajorGridPart, 1));
  const auto lines = GridLinesOf(*g, plot, GetAxisScale(*g), true, 1);
  ASSERT_FALSE(lines.empty());
  const std::vector<uint32_t> once = drawn(1);
  EXPECT_EQ(at(plain, lines[0].b.h + 3, lines[0].b.v - 3), 0xFFFFFFu);
  EXPECT_EQ(at(once, lines[0].b.h + 3, lines[0].b.v - 3), 0u);
  EXPECT_EQ(at(once, lines[0].a.h - 3, lines[0].a.v + 3), 0xFFFFFF - at(plain, lines[0].a.h - 3, lines[0].a.v + 3));
  EXPECT_EQ(drawn(2), plain);
  // A series: the eight handles around each of its columns.
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kSeriesPart, 2));
  const auto rects = ColumnRectsOf(*g, plot, GetAxisScale(*g));
  const std::vector<uint32_t> series = drawn(1);
  EXPECT_NE(at(series, rects[1].right + 3, rects[1].top - 3), at(plain, rects[1].right + 3, rects[1].top - 3));
  EXPECT_EQ(at(series, rects[0].left - 3, rects[0].top - 3), at(plain, rects[0].left - 3, rects[0].top - 3));
  EXPECT_EQ(drawn(2), plain);
}

TEST(ChartElements, TheSelectionInTheLanguagesCodes) {
  auto g = FlatGraph(2, 4, {{5, 10, 15, 20}});
  struct Case {
    int16_t part, index, languagePart;
    int32_t languageIndex;
  } cases[] = {{0, 0, 0, 0}, {kPlotAreaPart, 0, 1, 0}, {kLegendPart, 0, 2, 0}, {kAxisPart, 0, 3, 0},
               {kAxisLabelsPart, 1, 4, 2}, {kMajorGridPart, 1, 6, 2}, {kMinorGridPart, 0, 7, 0},
               {kSeriesPart, 3, 8, 300}, {kDataLabelsPart, 3, 9, 3}};
  for (const Case& c : cases) {
    SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(c.part, c.index));
    EXPECT_EQ(SelectionInLanguage(*g), (std::pair<int16_t, int32_t>{c.languagePart, c.languageIndex})) << c.part;
  }
}

TEST(ChartLabels, ADataLabelWiderThanItsRoomWrapsAtItsSpaces) {
  // A category of fifty words as the data label's text: wider than the column and the 994 pixels
  // more a label may take, so it breaks into lines, every word kept once and in order.
  std::string name;
  for (int k = 1; k <= 50; ++k) name += (k > 1 ? " w" : "w") + std::to_string(100 + k);
  auto g = NewGraph(2, DataArray::Strings({name}), DataArray::Strings({"S"}), {DataArray::Reals({5})}, 400, 300);
  g->rec[378] = 4;  // centred on the column
  g->rec[379] = 2;  // the category
  const auto picture = Recorded(*g);
  std::vector<std::string> lines;
  for (const std::string& t : Texts(*picture))
    if (t.rfind("w1", 0) == 0 && t != name) lines.push_back(t);
  ASSERT_GE(lines.size(), 2u) << ::testing::PrintToString(Texts(*picture));
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, name);
  // Short labels stay on their line.
  g->categories = DataArray::Strings({"Q1 of the year"});
  g->rec[graph::kLayoutDirty] = 1;
  const auto texts = Texts(*Recorded(*g));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Q1 of the year"), 2);  // the axis label and the data label
}

TEST(ChartAreas, DepthShowsTheEndAndBottomFaces) {
  // The painted four-sided faces of an area in depth: an end face stands on a vertical edge (the
  // first or last category's), a bottom face on the baseline; the band faces on the sloping
  // segments between the values are neither.
  struct Faces {
    int firstEnd = 0, lastEnd = 0, bottom = 0;
  };
  auto faces = [](int16_t dh, int16_t dv, bool reversedCategories) {
    auto g = FlatGraph(kAreaChart, 4, {{4, 1, 2, 3}});
    g->SetI16(graph::kDepthH, dh);
    g->SetI16(graph::kDepthV, dv);
    if (reversedCategories) g->rec[428] = 1;
    g->rec[graph::kLayoutDirty] = 1;
    const auto picture = Recorded(*g);
    const QDRect plot = PlotRectOf(*g);
    Faces f;
    for (const auto& op : picture->ops) {
      if (op.shape != vuzorere::QDShape::kPoly || op.verb != vuzorere::QDVerb::kPaint || op.points.size() != 5) continue;
      const auto& p = op.points;
      const bool moved = p[2].h == p[1].h - dh && p[2].v == p[1].v - dv;
      if (!moved || p[0] == p[1]) continue;
      if (p[0].h == p[1].h) (p[0].h < (plot.left + plot.right) / 2 ? f.firstEnd : f.lastEnd)++;
      if (p[0].v == p[1].v) f.bottom++;
    }
    return f;
  };
  // Depth to the right and up: the first category's end and the bottom show.
  Faces f = faces(6, -6, false);
  EXPECT_EQ(f.firstEnd, 1);
  EXPECT_EQ(f.lastEnd, 0);
  EXPECT_EQ(f.bottom, 1);
  // To the left and down: the last category's end, no bottom.
  f = faces(-6, 6, false);
  EXPECT_EQ(f.firstEnd, 0);
  EXPECT_EQ(f.lastEnd, 1);
  EXPECT_EQ(f.bottom, 0);
  // Reversed categories put the end face at the other category, on the side the depth shows.
  f = faces(6, -6, true);
  EXPECT_EQ(f.firstEnd, 1);
  EXPECT_EQ(f.lastEnd, 0);
  // Without depth no face at all.
  f = faces(0, 0, false);
  EXPECT_EQ(f.firstEnd + f.lastEnd + f.bottom, 0);
}

TEST(ChartLabels, ValueLabelsAndAHorizontalChartsCategoryLabelsStandUpright) {
  // The texts drawn beside the plot on one side: left of it, or under it.
  auto beside = [](GraphRecord& g, bool under) {
    g.rec[graph::kLayoutDirty] = 1;
    const auto picture = Recorded(g);
    const QDRect plot = PlotRectOf(g);
    std::vector<vuzorere::QDOp> ops;
    for (const auto& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kText && !op.points.empty() &&
          (under ? op.points[0].v > plot.bottom : op.points[0].h < plot.left))
        ops.push_back(op);
    return ops;
  };
  auto g = FlatGraph(kColumnChart, 4, {{5, 10, 15, 50}});
  ASSERT_FALSE(beside(*g, false).empty());
  // Stacked: a character a text, the two of each number one under the other in one column.
  g->rec[559] = 1;
  auto ops = beside(*g, false);
  ASSERT_GE(ops.size(), 4u);
  for (const auto& op : ops) EXPECT_EQ(op.text.size(), 1u) << op.text;
  bool pair = false;
  for (size_t i = 1; i < ops.size(); ++i)
    pair = pair || (ops[i].points[0].v > ops[i - 1].points[0].v && std::abs(ops[i].points[0].h - ops[i - 1].points[0].h) <= 2);
  EXPECT_TRUE(pair);
  // A quarter turn either way.
  for (uint8_t orientation : {2, 3}) {
    g->rec[559] = orientation;
    ops = beside(*g, false);
    ASSERT_FALSE(ops.empty());
    for (const auto& op : ops) EXPECT_EQ(op.turns, orientation == 2 ? 1 : 3) << op.text;
  }
  // A horizontal chart: value labels under the plot turned, category labels at its left
  // stacked and turned.
  auto bars = FlatGraph(kColumnChart, 4, {{5, 10, 15, 50}});
  SetTypeOptions(*bars, {1, -1, -1, -1});
  bars->rec[559] = 2;
  ops = beside(*bars, true);
  ASSERT_FALSE(ops.empty());
  for (const auto& op : ops) EXPECT_EQ(op.turns, 1) << op.text;
  bars->rec[533] = 1;
  ops = beside(*bars, false);
  ASSERT_EQ(ops.size(), 8u);  // "C1" to "C4", a character each
  for (const auto& op : ops) EXPECT_EQ(op.text.size(), 1u) << op.text;
  bars->rec[533] = 3;
  ops = beside(*bars, false);
  ASSERT_EQ(ops.size(), 4u);
  for (const auto& op : ops) EXPECT_EQ(op.turns, 3) << op.text;
}

namespace {

// The category labels drawn under a vertical chart's plot: their texts and the centres of their
// pen runs.
std::vector<std::pair<std::string, int32_t>> CategoryLabelCentres(GraphRecord& g) {
  const auto picture = Recorded(g);
  const QDRect plot = PlotRectOf(g);
  vuzorere::QDPort measure;
  SetLabelFont(measure);
  std::vector<std::pair<std::string, int32_t>> labels;
  for (const auto& op : picture->ops)
    if (op.shape == vuzorere::QDShape::kText && op.points[0].v > plot.bottom && op.text[0] == 'C')
      labels.emplace_back(op.text, op.points[0].h + measure.TextWidth(op.text) / 2);
  return labels;
}

}  // namespace

TEST(ChartAxes, ColumnsHaveASlotPerCategoryAndAreasStandOnTheBoundaries) {
  // Five categories: five slots with the labels at their centres in a column chart, four slots
  // with the labels on their boundaries in an area chart.
  for (const uint8_t type : {uint8_t(kColumnChart), uint8_t(kAreaChart)}) {
    auto g = FlatGraph(type, 5, {{1, 2, 3, 4, 5}});
    const QDRect plot = PlotRectOf(*g);
    const auto labels = CategoryLabelCentres(*g);
    ASSERT_EQ(labels.size(), 5u) << int(type);
    const double w = plot.Width();
    for (int c = 0; c < 5; ++c) {
      const double expected = plot.left + (type == kAreaChart ? w * c / 4 : w * (2 * c + 1) / 10);
      EXPECT_NEAR(labels[size_t(c)].second, expected, 1.5) << int(type) << " " << c;
    }
  }
  // A column chart's columns fill their slots: gap 25, overlap 0, 3 series and 4 categories in
  // 300 pixels put the first column at 3..26 from the plot's left.
  auto g = FlatGraph(kColumnChart, 4, {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}}, 440, 300);
  QDRect plot = PlotRectOf(*g);
  plot.right = int16_t(plot.left + 300);
  const auto rects = ColumnRectsOf(*g, plot, GetAxisScale(*g));
  ASSERT_EQ(rects.size(), 12u);
  EXPECT_EQ(rects[0].left - plot.left, 3);
  EXPECT_EQ(rects[0].right - plot.left, 26);
  EXPECT_EQ(rects[3].left - plot.left, 78);
}

TEST(ChartAxes, AnIntervalOfThreeDrawsEveryThirdLabelAndTheLast) {
  std::vector<double> values(20, 1);
  auto g = FlatGraph(kColumnChart, 20, {values}, 900, 300);
  g->rec[533] = 0;  // flat labels, read left to right
  g->rec[128] = 0;
  g->rec[126] = 3;
  g->rec[graph::kLayoutDirty] = 1;
  LayoutGraph(*g);
  std::vector<std::string> drawn;
  for (const auto& [text, centre] : CategoryLabelCentres(*g)) drawn.push_back(text);
  EXPECT_EQ(drawn, (std::vector<std::string>{"C1", "C4", "C7", "C10", "C13", "C16", "C20"}));
  // The automatic interval keeps 2,000 labels apart and stores itself within its byte.
  std::vector<double> many(2000, 1);
  auto crowded = FlatGraph(kColumnChart, 2000, {many});
  crowded->rec[533] = 0;
  crowded->rec[graph::kLayoutDirty] = 1;
  LayoutGraph(*crowded);
  const int interval = crowded->rec[126];
  EXPECT_GT(interval, 1);
  const auto labels = CategoryLabelCentres(*crowded);
  ASSERT_GT(labels.size(), 2u);
  vuzorere::QDPort measure;
  SetLabelFont(measure);
  for (size_t i = 1; i + 1 < labels.size(); ++i)
    EXPECT_GT(labels[i].second - labels[i - 1].second, measure.TextWidth(labels[i].first)) << labels[i].first;
  EXPECT_EQ(labels.back().first, "C2000");
}

namespace {

// A host that writes a number between angle brackets with the format's length, and cannot
// apply the format "bad".
bool BracketNumber(double value, const std::string& format, std::string& out) {
  if (format == "bad") return false;
  char text[64];
  std::snprintf(text, sizeof text, "<%g:%zu>", value, format.size());
  out = text;
  return true;
}

void SetTextStyleAt(uint8_t* style, int16_t font, int16_t size, uint8_t face, uint32_t colour) {
  SetAt<int16_t>(style, 0, font);
  SetAt<int16_t>(style, 2, size);
  style[4] = face;
  SetAt<uint32_t>(style, 6, colour);
}

}  // namespace

TEST(ChartLabels, AxisLabelsTakeTheirTextStylesAndNumberFormats) {
  struct Restore {
    ~Restore() { SetLabelNumberFormatter(nullptr); }
  } restore;
  auto g = FlatGraph(kColumnChart, 3, {{10, 20, 30}});
  g->rec[533] = 0;
  auto drawn = [&](bool under) {
    g->rec[graph::kLayoutDirty] = 1;
    LayoutGraph(*g);
    const auto picture = Recorded(*g);
    const QDRect plot = PlotRectOf(*g);
    std::vector<vuzorere::QDOp> ops;
    for (const auto& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kText && (under ? op.points[0].v > plot.bottom && op.text[0] == 'C'
                                                         : op.points[0].h < plot.left))
        ops.push_back(op);
    return ops;
  };
  // As made: the label font, black.
  for (const auto& op : drawn(true)) {
    EXPECT_EQ(op.size, 9) << op.text;
    EXPECT_EQ(op.fore, vuzorere::kColorBlack) << op.text;
  }
  const auto before = Pixels(*g);
  // The category labels' style: 14 points, bold, red; the value labels' 12 points, blue.
  SetTextStyleAt(g->rec.data() + 534, 1, 14, 1, 0xFF000000);
  SetTextStyleAt(g->rec.data() + 560, 1, 12, 0, 0x0000FF00);
  const auto categories = drawn(true), values = drawn(false);
  ASSERT_EQ(categories.size(), 3u);
  for (const auto& op : categories) {
    EXPECT_EQ(op.size, 14) << op.text;
    EXPECT_EQ(op.face, 1) << op.text;
    EXPECT_EQ(op.fore, ColorFromPacked(0xFF000000)) << op.text;
  }
  ASSERT_FALSE(values.empty());
  for (const auto& op : values) {
    EXPECT_EQ(op.size, 12) << op.text;
    EXPECT_EQ(op.fore, ColorFromPacked(0x0000FF00)) << op.text;
  }
  EXPECT_NE(Pixels(*g), before);
  // Number formats: the value labels' and the data labels' through the host's formatting; a
  // text category keeps its text, a format the host cannot apply leaves the number as it was.
  SetLabelNumberFormatter(BracketNumber);
  g->partBlocks[2] = TextBlock("###0.00");
  g->partBlocks[0] = TextBlock("#0");
  g->rec[378] = 1;
  bool formattedValue = false;
  for (const auto& op : drawn(false)) formattedValue |= op.text == "<10:7>";
  EXPECT_TRUE(formattedValue);
  const auto labels = Texts(*Recorded(*g));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "<30:2>"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "C1"), labels.end());
  g->partBlocks[2] = TextBlock("bad");
  bool plain = false;
  for (const auto& op : drawn(false)) plain |= op.text == "10";
  EXPECT_TRUE(plain);
  // Numbers as categories take the category labels' format.
  auto numbered = NewGraph(kColumnChart, DataArray::Reals({1.5, 2.5}), DataArray::Strings({"S"}),
                           {DataArray::Reals({3, 4})}, 400, 300);
  numbered->partBlocks[1] = TextBlock("0.0");
  numbered->rec[graph::kLayoutDirty] = 1;
  const auto numberedTexts = Texts(*Recorded(*numbered));
  EXPECT_NE(std::find(numberedTexts.begin(), numberedTexts.end(), "<1.5:3>"), numberedTexts.end());
}

TEST(ChartLabels, AxisTitlesStandAsTheirOrientationSideAndStyleSay) {
  auto g = FlatGraph(kColumnChart, 3, {{10, 20, 30}});
  g->rec[614] = 1;  // the value axis's title, on its first side
  g->partBlocks[6] = TextBlock("Tons");
  struct Title {
    std::vector<vuzorere::QDOp> ops;
    QDRect plot;
  };
  auto title = [&] {
    g->rec[graph::kLayoutDirty] = 1;
    LayoutGraph(*g);
    Title t{{}, PlotRectOf(*g)};
    const auto picture = Recorded(*g);
    for (const auto& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kText && (op.text == "Tons" || (op.text.size() == 1 && std::isalpha(op.text[0]))))
        t.ops.push_back(op);
    return t;
  };
  // Orientation 0 reads along, 1 stands a letter under the other, 2 reads up, 3 down.
  Title t = title();
  ASSERT_EQ(t.ops.size(), 1u);
  EXPECT_EQ(t.ops[0].turns, 0);
  EXPECT_LT(t.ops[0].points[0].h, t.plot.left);
  vuzorere::QDPort measure;
  SetLabelFont(measure);
  const int32_t alongLeft = t.plot.left;
  EXPECT_GT(alongLeft - FlatGraph(kColumnChart, 3, {{10, 20, 30}})->I16(graph::kPlotRect + 2), measure.TextWidth("Tons"));
  g->rec[615] = 1;
  t = title();
  ASSERT_EQ(t.ops.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_GT(t.ops[i].points[0].v, t.ops[i - 1].points[0].v);
  for (uint8_t orientation : {2, 3}) {
    g->rec[615] = orientation;
    t = title();
    ASSERT_EQ(t.ops.size(), 1u);
    EXPECT_EQ(t.ops[0].turns, orientation == 2 ? 1 : 3);
  }
  // The second side puts it right of the plot; its text style gives it its size and colour.
  g->rec[614] = 2;
  SetTextStyleAt(g->rec.data() + 616, 1, 14, 2, 0x00800000);
  t = title();
  ASSERT_EQ(t.ops.size(), 1u);
  EXPECT_GT(t.ops[0].points[0].h, t.plot.right);
  EXPECT_EQ(t.ops[0].size, 14);
  EXPECT_EQ(t.ops[0].face, 2);
  EXPECT_EQ(t.ops[0].fore, ColorFromPacked(0x00800000));
  // The category axis's title above the plot on its second side.
  g->rec[584] = 2;
  g->partBlocks[4] = TextBlock("Quarter");
  g->rec[graph::kLayoutDirty] = 1;
  LayoutGraph(*g);
  const QDRect plot = PlotRectOf(*g);
  bool above = false;
  const auto picture = Recorded(*g);
  for (const auto& op : picture->ops) above |= op.text == "Quarter" && op.points[0].v < plot.top;
  EXPECT_TRUE(above);
}

TEST(ChartXY, JoiningLinesEndInArrowHeadsAndLabelsShowTheCoordinates) {
  // From (0, 0) to (10, 0): the tip at (10, 0), the base at (1, 0), the wings at (1, -3) and
  // (1, 3) (h before v).
  XYArrowHead head;
  ASSERT_TRUE(ArrowHeadAt(QDPoint{0, 0}, QDPoint{0, 10}, head));
  EXPECT_EQ(head.tip, (QDPoint{0, 10}));
  EXPECT_EQ(head.base, (QDPoint{0, 1}));
  EXPECT_EQ(head.wing1, (QDPoint{-3, 1}));
  EXPECT_EQ(head.wing2, (QDPoint{3, 1}));
  EXPECT_FALSE(ArrowHeadAt(QDPoint{5, 5}, QDPoint{5, 5}, head));
  // Style 2 paints one head per joining line; style 1 none.
  auto g = FlatGraph(kXYChart, 3, {{0, 1, 2}, {0, 2, 4}});
  auto heads = [&] {
    const auto picture = Recorded(*g);
    size_t n = 0;
    for (const auto& op : picture->ops) n += op.shape == vuzorere::QDShape::kPoly && op.verb == vuzorere::QDVerb::kPaint;
    return n;
  };
  SetTypeOptions(*g, {1, 1, 0});
  EXPECT_EQ(heads(), 0u);
  SetTypeOptions(*g, {1, 2, 0});
  EXPECT_EQ(heads(), 2u);
  // A point's label reads (x ; y); content 2 its category.
  auto point = FlatGraph(kXYChart, 1, {{1.5}, {-2}});
  point->rec[378] = 1;
  point->rec[379] = 0;
  auto texts = Texts(*Recorded(*point));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "(1.5 ; -2)"), texts.end());
  point->rec[379] = 2;
  texts = Texts(*Recorded(*point));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "C1"), texts.end());
}

TEST(ChartElements, EveryElementStyleChangesThePicture) {
  // A style's colour (at +2 in a line or fill style, +6 in a text style) made red, for each
  // element the element commands reach.
  struct Case {
    const char* what;
    size_t at;
  } cases[] = {{"plot frame", graph::kPlotFrameLine + 2}, {"plot fill", graph::kPlotFill + 2},
               {"category axis line", 402 + 2},          {"value axis line", 432 + 2},
               {"category labels", 534 + 6},             {"value labels", 560 + 6},
               {"major value grid", 514 + 2 + 2},        {"legend frame", graph::kLegend + 14 + 2},
               {"legend fill", graph::kLegend + 30 + 2}, {"legend text", graph::kLegend + 44 + 6}};
  // Positive values too: the category axis lies on the plot's edge, where the frame draws it
  // unless its line is its own.
  for (const auto& values : {std::vector<double>{10, -4, 25, 18}, std::vector<double>{10, 4, 25, 18}})
    for (const Case& c : cases) {
      auto off = FlatGraph(kColumnChart, 4, {values}), on = FlatGraph(kColumnChart, 4, {values});
      SetAt<uint32_t>(on->rec.data(), c.at, 0xFF000000);
      EXPECT_NE(Pixels(*off), Pixels(*on)) << c.what << " " << values[1];
    }
  // A series' line frames its columns in its colour and width; a line of kind 0 frames none.
  auto framesOf = [](GraphRecord& g) {
    std::vector<vuzorere::QDOp> frames;
    const auto picture = Recorded(g);
    const QDRect plot = PlotRectOf(g);
    for (const auto& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kRect && op.verb == vuzorere::QDVerb::kFrame && op.rect.left >= plot.left &&
          op.rect.right <= plot.right && op.rect.Width() < 100)
        frames.push_back(op);
    return frames;
  };
  auto g = FlatGraph(kColumnChart, 4, {{0, 14, 25, 18}});
  ASSERT_EQ(framesOf(*g).size(), 3u);  // the column of 0 has no height
  SetAt<uint32_t>(g->pens[0].data(), 2, 0x0000FF00);
  SetAt<int16_t>(g->pens[0].data(), 14, 3 * 1024);
  for (const auto& op : framesOf(*g)) {
    EXPECT_EQ(op.fore, ColorFromPacked(0x0000FF00));
    EXPECT_EQ(op.penSize, (QDPoint{3, 3}));
  }
  g->pens[0][0] = 0;
  EXPECT_TRUE(framesOf(*g).empty());
}

TEST(ChartElements, EverySeriesLineAndFillChangesThePicture) {
  for (const uint8_t type : {uint8_t(kAreaChart), uint8_t(kColumnChart), uint8_t(kLineChart), uint8_t(kLineChart2),
                             uint8_t(kPieChart), uint8_t(kXYChart), uint8_t(kPictureChart), uint8_t(kPolarChart)}) {
    for (const bool line : {true, false}) {
      // Points alone are framed by the plain line whatever the series' line; picture columns
      // are never filled.
      if ((type == kLineChart2 && line) || (type == kPictureChart && !line)) continue;
      auto off = FlatGraph(type, 4, {{10, 4, 25, 18}, {3, 8, 6, 9}}), on = FlatGraph(type, 4, {{10, 4, 25, 18}, {3, 8, 6, 9}});
      uint8_t* style = line ? on->pens[0].data() : on->fills[0].data();
      SetAt<uint32_t>(style, 2, 0x00C0C000);
      EXPECT_NE(Pixels(*off), Pixels(*on)) << int(type) << (line ? " line" : " fill");
    }
  }
}

namespace {
uint32_t PixelAt(const std::vector<uint32_t>& pixels, const GraphRecord& g, int32_t h, int32_t v) {
  const QDRect frame = FrameOf(g);
  return pixels[size_t(v - frame.top) * size_t(frame.Width()) + size_t(h - frame.left)] & 0xFFFFFF;
}

void SetLine(GraphRecord& g, size_t at, uint32_t packed, int16_t width) {
  g.rec[at] = 1;
  SetAt<uint32_t>(g.rec.data(), at + 2, packed);
  SetAt<int16_t>(g.rec.data(), at + 14, width);
  g.rec[graph::kLayoutDirty] = 1;
}

QDPoint Middle(const QDRect& r) { return QDPoint{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)}; }
}  // namespace

TEST(ChartElements, AxisLabelsAndDataLabelsAreClickedWhereTheyStand) {
  auto g = FlatGraph(kColumnChart, 4, {{10, 20, 15, 5}, {12, 8, 6, 3}});
  g->rec[378] = 4;  // data labels centred on their columns
  LayoutGraph(*g);
  const QDRect plot = PlotRectOf(*g), frame = FrameOf(*g);
  auto at = [&](QDPoint p) { return GraphElementAtPoint(*g, p.h - frame.left, p.v - frame.top); };
  // The value labels left of the plot, the category labels under it.
  const QDRect values = AxisLabelRectOf(*g, 1, plot), categories = AxisLabelRectOf(*g, 0, plot);
  ASSERT_FALSE(values.IsEmpty());
  ASSERT_FALSE(categories.IsEmpty());
  EXPECT_LE(values.right, plot.left);
  EXPECT_GE(categories.top, plot.bottom);
  EXPECT_EQ(at(Middle(values)), GraphElement(kAxisLabelsPart, 1));
  EXPECT_EQ(at(Middle(categories)), GraphElement(kAxisLabelsPart, 0));
  // Each column's label names its series, before the column under it.
  const auto labels = DataLabelRectsOf(*g, plot);
  ASSERT_EQ(labels.size(), 8u);
  for (const DataLabelBox& box : labels) EXPECT_EQ(at(Middle(box.rect)), GraphElement(kDataLabelsPart, int16_t(box.series + 1)));
  const auto columns = ColumnRectsOf(*g, plot, GetAxisScale(*g));
  EXPECT_EQ(at(QDPoint{int16_t(columns[2].bottom - 5), Middle(columns[2]).h}), GraphElement(kSeriesPart, 1));
  // Selected, a series' labels show eight handles each.
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kDataLabelsPart, 2));
  vuzorere::QDPort port;
  port.OpenPicture(frame);
  DrawGraphSelection(port, *g, 0, 0);
  EXPECT_EQ(port.ClosePicture()->ops.size(), 4u * 8u);
  // Hidden labels take no room and are not found.
  const QDPoint valuesAt = Middle(values);
  g->rec[558] = 0;
  g->rec[378] = 0;
  LayoutGraph(*g);
  EXPECT_TRUE(AxisLabelRectOf(*g, 1, PlotRectOf(*g)).IsEmpty());
  EXPECT_TRUE(DataLabelRectsOf(*g, PlotRectOf(*g)).empty());
  EXPECT_NE(GraphElementAtPoint(*g, valuesAt.h - frame.left, valuesAt.v - frame.top), GraphElement(kAxisLabelsPart, 1));
  // An XY chart's labels are found above the plot too, and its x labels are its axis 0's.
  auto xy = FlatGraph(kXYChart, 4, {{0, 1, 2, 3}, {0, 2, 5, 9}});
  xy->rec[378] = 1;
  LayoutGraph(*xy);
  const QDRect xyPlot = PlotRectOf(*xy), xyFrame = FrameOf(*xy);
  const auto xyLabels = DataLabelRectsOf(*xy, xyPlot);
  ASSERT_EQ(xyLabels.size(), 4u);
  const QDRect top = xyLabels.back().rect;
  EXPECT_LT(top.top, xyPlot.top);
  const QDPoint p{int16_t(top.top + 1), Middle(top).h};
  EXPECT_EQ(GraphElementAtPoint(*xy, p.h - xyFrame.left, p.v - xyFrame.top), GraphElement(kDataLabelsPart, 1));
  const QDRect xLabels = AxisLabelRectOf(*xy, 0, xyPlot);
  ASSERT_FALSE(xLabels.IsEmpty());
  EXPECT_GE(xLabels.top, xyPlot.bottom);
}

TEST(ChartElements, DataLabelsStayInsideTheFrame) {
  // A label above the highest point, right of the last: the plot makes room for them.
  for (const int position : {1, 9}) {
    auto g = FlatGraph(kXYChart, 4, {{0, 4, 8, 12}, {5, 10, 15, 20}});
    g->rec[378] = uint8_t(position);
    g->rec[graph::kLegend] = 0;
    LayoutGraph(*g);
    const QDRect inner = QDInsetRect(FrameOf(*g), 2, 2);
    const auto labels = DataLabelRectsOf(*g, PlotRectOf(*g));
    ASSERT_EQ(labels.size(), 4u) << position;
    for (const DataLabelBox& box : labels) {
      EXPECT_GE(box.rect.top, inner.top) << position;
      EXPECT_LE(box.rect.right, inner.right) << position;
    }
  }
}

TEST(ChartAxes, FramesGridsAndAxesDrawAtTheirWidths) {
  auto g = FlatGraph(kColumnChart, 2, {{1, 2}});
  SetLine(*g, graph::kPlotFrameLine, 0x10203000, 3072);  // 3 pixels
  SetLine(*g, 514 + 2, 0x40506000, 2048);                // the value major grid: 2 pixels
  LayoutGraph(*g);
  const auto pixels = Pixels(*g);
  const QDRect plot = PlotRectOf(*g);
  const int32_t h = (plot.left + plot.right) / 2;
  // The frame's top line straddles the plot's top row.
  for (int32_t v : {plot.top - 1, plot.top + 0, plot.top + 1}) EXPECT_EQ(PixelAt(pixels, *g, h, v), 0x102030u) << v;
  EXPECT_NE(PixelAt(pixels, *g, h, plot.top + 2), 0x102030u);
  EXPECT_NE(PixelAt(pixels, *g, h, plot.top - 2), 0x102030u);
  // A grid line 2 pixels across at its value, nowhere wider.
  const auto grid = GridLinesOf(*g, plot, GetAxisScale(*g), true, 1);
  ASSERT_FALSE(grid.empty());
  const int32_t v = grid[0].a.v;
  EXPECT_EQ(PixelAt(pixels, *g, plot.left + 3, v - 1), 0x405060u);
  EXPECT_EQ(PixelAt(pixels, *g, plot.left + 3, v), 0x405060u);
  EXPECT_NE(PixelAt(pixels, *g, plot.left + 3, v + 1), 0x405060u);
  EXPECT_NE(PixelAt(pixels, *g, plot.left + 3, v - 2), 0x405060u);
}

TEST(ChartAxes, AStyledValueAxisLiesOnTheFramesLine) {
  for (const bool horizontal : {false, true}) {
    auto g = FlatGraph(kColumnChart, 3, {{1, 2, 3}});
    if (horizontal) {
      ASSERT_TRUE(SetTypeOptions(*g, {1, 0, 0, 25}));
    }
    SetLine(*g, 430 + 2, 0x0000C000, 256);
    g->rec[430 + 1] = 0;  // no ticks: the line alone
    LayoutGraph(*g);
    const auto pixels = Pixels(*g);
    const QDRect plot = PlotRectOf(*g);
    // Along a bar chart's bottom row, down a column chart's column just left of the plot.
    const int32_t mh = (plot.left + plot.right) / 2, mv = (plot.top + plot.bottom) / 2;
    if (horizontal) {
      EXPECT_EQ(PixelAt(pixels, *g, mh, plot.bottom), 0x0000C0u);
      EXPECT_NE(PixelAt(pixels, *g, mh, plot.bottom + 1), 0x0000C0u);
    } else {
      EXPECT_EQ(PixelAt(pixels, *g, plot.left - 1, mv), 0x0000C0u);
      EXPECT_NE(PixelAt(pixels, *g, plot.left - 2, mv), 0x0000C0u);
    }
    // The axis is found where it is drawn.
    const QDRect frame = FrameOf(*g);
    const QDPoint on = horizontal ? QDPoint{plot.bottom, int16_t(mh)} : QDPoint{int16_t(mv), int16_t(plot.left - 1)};
    EXPECT_EQ(GraphElementAtPoint(*g, on.h - frame.left, on.v - frame.top), GraphElement(kAxisPart, 1)) << horizontal;
  }
}

TEST(ChartFlatTypes, OptionValuesATypeCannotTakeAreRefused) {
  struct Case {
    const char* what;
    uint8_t type;
    std::vector<int16_t> values;
    int refused;
  } cases[] = {
      {"markers 2", kLineChart, {-1, -1, 2}, 1},
      {"markers 1", kLineChart, {-1, -1, 1}, 0},
      {"line stacking 2", kLineChart, {-1, 2, -1}, 1},
      {"overlap 101 and gap 200", kColumnChart, {-1, -1, 101, 200}, 2},
      {"column stacking 3", kColumnChart, {-1, 3, -1, -1}, 1},
      {"negative values leave their options", kColumnChart, {-1, -1, -1, -1}, 0},
      {"area proportional", kAreaChart, {-1, 2}, 0},
      {"picture fit 3 and alignment 5", kPictureChart, {-1, -1, -1, -1, 5, -1, 3, -1}, 2},
      {"picture fits and alignments 0 to 2", kPictureChart, {-1, -1, -1, -1, 2, 0, 1, 2}, 0},
      {"first slice at 360", kPieChart, {360}, 1},
      {"XY point style 4", kXYChart, {4, -1, -1}, 1},
      {"XY regression 2", kXYChart, {-1, -1, 2}, 1},
  };
  for (const Case& c : cases) {
    auto g = FlatGraph(c.type, 4, {{1, 2, 3, 4}, {2, 3, 4, 5}});
    const std::vector<int16_t> before = GetTypeOptions(*g);
    int refused = -1;
    ASSERT_TRUE(SetTypeOptions(*g, c.values, &refused)) << c.what;
    EXPECT_EQ(refused, c.refused) << c.what;
    // A refused value leaves its option as it was.
    const std::vector<int16_t> after = GetTypeOptions(*g);
    for (size_t i = 0; i < c.values.size() && i < after.size(); ++i) {
      if (c.refused && c.values[i] >= 0 && c.type != kXYChart) {
        EXPECT_EQ(after[i], before[i]) << c.what << " " << i;
      }
    }
  }
  // Stacked columns cannot show dates.
  auto dated = NewGraph(kColumnChart, DataArray::Strings({"A", "B"}), DataArray::Strings({"S"}),
                        {Dates({{{1, 1, 2020}}, {{1, 6, 2020}}})}, 300, 200);
  int refused = 0;
  SetTypeOptions(*dated, {-1, 1, -1, -1}, &refused);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(GetTypeOptions(*dated)[1], 0);
}

TEST(ChartXY, DatesAndWideNumbersAlongXKeepTheirLabelsApart) {
  struct Case {
    const char* what;
    DataArray x;
    bool dates;
  } cases[] = {
      {"dates", Dates({{{1, 1, 2019}}, {{1, 7, 2019}}, {{1, 3, 2020}}, {{1, 1, 2021}}}), true},
      {"huge numbers", DataArray::Reals({1e300, 2e300, 3.5e300, 7e300}), false},
  };
  for (Case& c : cases) {
    auto g = NewGraph(kXYChart, DataArray::Strings({"A", "B", "C", "D"}), DataArray::Strings({"X", "Y"}),
                      {std::move(c.x), DataArray::Reals({1, 3, 2, 4})}, 400, 300);
    ASSERT_TRUE(g) << c.what;
    EXPECT_EQ(g->rec[644] == kScaleDate, c.dates) << c.what;
    EXPECT_EQ(g->rec[graph::kScaleMode], kScaleLinear) << c.what;
    const auto picture = Recorded(*g);
    const QDRect plot = PlotRectOf(*g);
    std::vector<std::pair<int32_t, int32_t>> spans;  // the x labels under the plot: left, right
    vuzorere::QDPort port;
    SetLabelFont(port);
    for (const auto& op : picture->ops)
      if (op.shape == vuzorere::QDShape::kText && op.points[0].v > plot.bottom + 8)
        spans.emplace_back(op.points[0].h, op.points[0].h + port.TextWidth(op.text));
    ASSERT_GE(spans.size(), 2u) << c.what;
    for (size_t i = 1; i < spans.size(); ++i) EXPECT_LT(spans[i - 1].second, spans[i].first) << c.what << " " << i;
    if (c.dates) {
      bool dated = true;
      for (const auto& op : picture->ops)
        if (op.shape == vuzorere::QDShape::kText && op.points[0].v > plot.bottom + 8) dated &= op.text.find('/') != std::string::npos;
      EXPECT_TRUE(dated);
    }
  }
}

TEST(ChartElements, ASeriesLineIsAsManyPixelsWideAsItsWidthRounds) {
  struct Case {
    int16_t width;
    int pixels;
  };
  // A quarter point rounds up: 1.5 points still draw one pixel, 1.75 two; a negative width one.
  for (const Case c : {Case{256, 1}, Case{1536, 1}, Case{1792, 2}, Case{3072, 3}, Case{-2048, 1}}) {
    auto g = FlatGraph(kColumnChart, 2, {{20, 30}}, 200, 150);
    SetAt<uint32_t>(g->fills[0].data(), 2, 0x00C0C000);
    g->pens[0][0] = 1;
    SetAt<uint32_t>(g->pens[0].data(), 2, 0x10203000);
    SetAt<int16_t>(g->pens[0].data(), 14, c.width);
    LayoutGraph(*g);
    const auto pixels = Pixels(*g);
    const QDRect column = ColumnRectsOf(*g, PlotRectOf(*g), GetAxisScale(*g))[1];
    const int32_t v = (column.top + column.bottom) / 2;
    int drawn = 0;
    for (int32_t h = column.left; h < column.right && PixelAt(pixels, *g, h, v) == 0x102030u; ++h) ++drawn;
    EXPECT_EQ(drawn, c.pixels) << c.width;
  }
}

TEST(ChartXY, NumericAxesSpanZeroSoThatEveryPointStandsInsideThePlot) {
  // Five points x 5..9 by y 42..50: the x axis from 0 to 9 or 10, the y axis from 0 to 50 or
  // more; each marker whole inside the plot, none on its edges.
  std::vector<DataArray> columns = {DataArray::Reals({5, 6, 7, 8, 9}), DataArray::Reals({42, 44, 46, 48, 50})};
  auto g = NewGraph(kXYChart, DataArray::Strings({"a", "b", "c", "d", "e"}), DataArray::Strings({"Width", "Height"}),
                    columns, 400, 300);
  ASSERT_TRUE(g);
  LayoutGraph(*g);
  const AxisScale x = GetXScale(*g), y = GetAxisScale(*g);
  EXPECT_EQ(x.dataMinimum, 0);
  EXPECT_EQ(x.dataMaximum, 9);
  EXPECT_EQ(x.axisMinimum, 0);
  EXPECT_GE(x.axisMaximum, 9);
  EXPECT_LE(x.axisMaximum, 10);
  EXPECT_EQ(y.axisMinimum, 0);
  EXPECT_GE(y.axisMaximum, 50);
  const QDRect plot = PlotRectOf(*g);
  const auto placed = XYPointsOf(*g, plot, y);
  ASSERT_EQ(placed.size(), 1u);
  ASSERT_EQ(placed[0].size(), 5u);
  for (const PlacedPoint& p : placed[0]) {
    EXPECT_GT(p.at.h, plot.left) << p.index;
    EXPECT_LT(p.at.h, plot.right) << p.index;
    EXPECT_GE(p.at.v, plot.top) << p.index;
    EXPECT_LT(p.at.v, plot.bottom) << p.index;
  }
  // Each marker's centre is painted in the series' colour.
  const auto pixels = Pixels(*g);
  const QDRect frame = FrameOf(*g);
  for (const PlacedPoint& p : placed[0])
    EXPECT_EQ(pixels[size_t(p.at.v - frame.top) * size_t(frame.Width()) + size_t(p.at.h - frame.left)] & 0xFFFFFF,
              0xD02020u)
        << p.index << " at " << p.at.h << "," << p.at.v << " in " << plot.left << "," << plot.top << "," << plot.right
        << "," << plot.bottom;
  // Negative values keep their own side: x -3..4 spans -3..4 (0 inside already).
  columns = {DataArray::Reals({-3, 4}), DataArray::Reals({1, 2})};
  auto across = NewGraph(kXYChart, DataArray::Strings({"a", "b"}), DataArray::Strings({"X", "Y"}), columns, 400, 300);
  LayoutGraph(*across);
  EXPECT_EQ(GetXScale(*across).dataMinimum, -3);
  EXPECT_EQ(GetXScale(*across).dataMaximum, 4);
  EXPECT_EQ(GetAxisScale(*across).dataMinimum, 0);
  // The legend names each curve by its two series: "Width-Height", as the polar chart does.
  EXPECT_EQ(LegendNames(*g), std::vector<std::string>{"Width-Height"});
}

TEST(ChartLine, AMissingValueIsDrawnAtTheValueAxisStart) {
  // A line of 10, NaN, 30: three points, the missing one on the axis start (the plot's bottom),
  // joined as the others are; no gap.
  for (uint8_t type : {kLineChart, kLineChart2}) {
    auto g = FlatGraph(type, 3, {{10, std::nan(""), 30}});
    LayoutGraph(*g);
    const QDRect plot = PlotRectOf(*g);
    const auto placed = LinePointsOf(*g, plot, GetAxisScale(*g));
    ASSERT_EQ(placed.size(), 1u);
    ASSERT_EQ(placed[0].size(), 3u) << int(type);
    EXPECT_EQ(placed[0][1].index, 1);
    EXPECT_EQ(placed[0][1].at.v, plot.bottom) << int(type);
    EXPECT_GT(placed[0][1].at.h, placed[0][0].at.h);
    EXPECT_LT(placed[0][1].at.h, placed[0][2].at.h);
    EXPECT_LT(placed[0][2].at.v, plot.bottom);
  }
  // On a logarithmic axis a value of 0 has no logarithm: it too lies at the axis start.
  auto log = FlatGraph(kLineChart, 3, {{10, 0, 1000}});
  log->rec[graph::kScaleMode] = 1;
  LayoutGraph(*log);
  const auto placed = LinePointsOf(*log, PlotRectOf(*log), GetAxisScale(*log));
  ASSERT_EQ(placed[0].size(), 3u);
  EXPECT_EQ(placed[0][1].at.v, PlotRectOf(*log).bottom);
}

TEST(ChartLegend, AHundredSeriesLegendStaysWithinTheGraph) {
  // A legend of 100 entries in every place, in a column and in a row: it takes at most half the
  // graph beside or above the plot and is cut to the graph's rectangle; nothing is drawn outside it.
  std::vector<std::vector<double>> series(100, std::vector<double>{1, 2, 3});
  // Every place of the position codes, in a column and in a row, for a flat and a 3D chart.
  const std::pair<uint8_t, uint8_t> places[] = {{1, 2}, {1, 4}, {3, 2}, {3, 4}, {1, 3}, {3, 3}, {2, 1}, {2, 5}};
  for (uint8_t type : {uint8_t(kColumnChart), uint8_t(kLineChart), uint8_t(100)})
  for (const auto& [side, align] : places)
  for (uint8_t column : {uint8_t(0), uint8_t(1)}) {
    auto g = FlatGraph(type, 3, series, 300, 200);
    g->rec[graph::kLegend + 4] = side;
    g->rec[graph::kLegend + 5] = align;
    g->rec[graph::kLegend + 1] = column;
    g->rec[graph::kLayoutDirty] = 1;
    LayoutGraph(*g);
    const QDRect frame = FrameOf(*g);
    const auto picture = Recorded(*g);
    for (const auto& op : picture->ops) {
      if (op.shape == vuzorere::QDShape::kComment) continue;
      // A 3D chart's axis labels are its frame's business, not the legend's: its shapes are checked.
      if (type >= 100 && op.shape == vuzorere::QDShape::kText) continue;
      QDRect drawn = op.rect;
      if (op.shape == vuzorere::QDShape::kText || op.shape == vuzorere::QDShape::kLine)
        drawn = QDRect{op.points[0].v, op.points[0].h, int16_t(op.points[0].v + 1), int16_t(op.points[0].h + 1)};
      if (!op.clip.IsEmpty())
        drawn = QDRect{std::max(drawn.top, op.clip.top), std::max(drawn.left, op.clip.left),
                       std::min(drawn.bottom, op.clip.bottom), std::min(drawn.right, op.clip.right)};
      if (drawn.IsEmpty()) continue;
      const std::string what = std::to_string(type) + " " + std::to_string(side) + "," + std::to_string(align) +
                               (column ? " column " : " row ") + op.text;
      EXPECT_GE(drawn.top, frame.top - 1) << what;
      EXPECT_LE(drawn.bottom, frame.bottom + 1) << what;
      EXPECT_GE(drawn.left, frame.left - 1) << what;
      EXPECT_LE(drawn.right, frame.right + 1) << what;
    }
  }
}
