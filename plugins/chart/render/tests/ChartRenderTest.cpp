#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "plugins/chart/render/ChartGeometry.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/render/ChartProtocol.h"
#include "plugins/chart/render/ChartScale.h"
#include "plugins/chart/render/ChartTips.h"
#include "plugins/chart/render/ChartGraphKit.h"

using namespace qzchart;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(ChartScale, RangesAndSteps) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> values;
    int stacking, mode;
    double length, spacing;
    double min, max, major, minor;
  } cases[] = {
      {"5..50 on 200 pixels", {{5, 50, 20}}, kClustered, kScaleLinear, 200, 20, 5, 50, 5, 1},
      {"all zeros", {{0, 0}, {0}}, kClustered, kScaleLinear, 200, 20, 0, 1, 0.1, 0.02},
      {"log 0.5..2000", {{std::log10(0.5), std::log10(2000)}}, kClustered, kScaleLog, 200, 20, -1, 4, 1, 0.2},
      {"proportional, positive", {{30, 10}, {5, 5}}, kProportional, kScaleLinear, 200, 20, 0, 100, 10, 2},
      {"stacked sums", {{30, -10}, {20, -5}}, kStacked, kScaleLinear, 100, 20, -20, 60, 20, 4},
      {"non-finite values left out", {{kNaN, 2, INFINITY, 8}}, kClustered, kScaleLinear, 200, 20, 2, 8, 1, 0.2},
  };
  for (const Case& c : cases) {
    AxisScale s;
    s.scaleMode = c.mode;
    ComputeDataRange(c.values, c.stacking, s);
    ComputeScale(c.length, c.spacing, s);
    EXPECT_DOUBLE_EQ(s.axisMinimum, c.min) << c.what;
    EXPECT_DOUBLE_EQ(s.axisMaximum, c.max) << c.what;
    EXPECT_DOUBLE_EQ(s.majorStep, c.major) << c.what;
    EXPECT_DOUBLE_EQ(s.minorStep, c.minor) << c.what;
  }
}

TEST(ChartScale, HandSetValuesAndZeroSteps) {
  AxisScale s;
  s.autoMaximum = false;
  s.autoMinimum = false;
  s.axisMinimum = 10;
  s.axisMaximum = 10;  // an empty range is repaired from the minimum
  ComputeDataRange({{1, 2}}, kClustered, s);
  ComputeScale(100, 20, s);
  EXPECT_EQ(s.axisMinimum, 10);
  EXPECT_EQ(s.axisMaximum, 11);
  s.autoMinimum = true;
  s.axisMaximum = -5;  // a hand-set maximum below the data keeps its value
  ComputeScale(100, 20, s);
  EXPECT_EQ(s.axisMaximum, -5);
  EXPECT_EQ(s.axisMinimum, -6);
  // Steps that cannot give ticks give none, never a loop.
  for (double step : {0.0, -1.0, kNaN, 1e-12}) {
    AxisScale t;
    t.axisMinimum = 0;
    t.axisMaximum = 100;
    t.majorStep = step;
    EXPECT_TRUE(MajorTicks(t).empty()) << step;
  }
  AxisScale t;
  t.axisMinimum = 0;
  t.axisMaximum = 10;
  t.majorStep = 2.5;
  EXPECT_EQ(MajorTicks(t), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
  EXPECT_EQ(PowerOfTen(10, -2), 0.01);
  EXPECT_EQ(PowerOfTen(10, 3), 1000);
}

namespace {
double DateValue(int day, int month, int year) { return ValueOfDate(CalendarDate{day, month, year}); }
}  // namespace

TEST(ChartScale, DateStepsGoThroughTheCalendar) {
  struct Case {
    const char* what;
    double from;
    int unit, count;
    bool add;
    double to;
  } cases[] = {
      {"31 January 2001 and a month", DateValue(31, 1, 2001), kDateMonths, 1, true, DateValue(3, 3, 2001)},
      {"31 January 2000 and a month (leap)", DateValue(31, 1, 2000), kDateMonths, 1, true, DateValue(2, 3, 2000)},
      {"28 February 2001 and a day", DateValue(28, 2, 2001), kDateDays, 1, true, DateValue(1, 3, 2001)},
      {"28 December 1999 and a week", DateValue(28, 12, 1999), kDateWeeks, 1, true, DateValue(4, 1, 2000)},
      {"1 March 2000 and two years", DateValue(1, 3, 2000), kDateYears, 2, true, DateValue(1, 3, 2002)},
      {"May 2000 less 5 months", DateValue(10, 5, 2000), kDateMonths, 5, false, DateValue(10, 12, 1999)},
      {"May 2000 less 12 months", DateValue(10, 5, 2000), kDateMonths, 12, false, DateValue(10, 5, 1999)},
      {"May 2000 less 17 months", DateValue(10, 5, 2000), kDateMonths, 17, false, DateValue(10, 12, 1998)},
      {"1 March 2000 less a day", DateValue(1, 3, 2000), kDateDays, 1, false, DateValue(29, 2, 2000)},
      {"3 January 0 less 5 days stops at the first day", DateValue(3, 1, 0), kDateDays, 5, false, 0},
  };
  for (const Case& c : cases) {
    const double got = c.add ? AddDateInterval(c.from, c.unit, c.count) : SubtractDateInterval(c.from, c.unit, c.count);
    const CalendarDate d = DateOfValue(got);
    EXPECT_EQ(got, c.to) << c.what << ": " << d.day << "/" << d.month << "/" << d.year;
  }
}

TEST(ChartScale, DateScalesTakeCoarserStepsWhileTheLabelsOverlap) {
  struct Case {
    const char* what;
    double from, to;
    int firstUnit, firstCount;
  } cases[] = {
      {"within a year", DateValue(1, 2, 2020), DateValue(20, 11, 2020), kDateDays, 1},
      {"five years", DateValue(1, 2, 2015), DateValue(20, 11, 2020), kDateWeeks, 1},
      {"fifty years", DateValue(1, 2, 1970), DateValue(20, 11, 2020), kDateMonths, 6},
      {"five hundred years", DateValue(1, 2, 1500), DateValue(20, 11, 2020), kDateYears, 1},
  };
  for (const Case& c : cases) {
    AxisScale s;
    s.scaleMode = kScaleDate;
    ComputeDataRange({{c.from, c.to}}, kClustered, s);
    std::vector<std::pair<int, double>> tried;
    ComputeScale(300, 0, s, [&](const AxisScale& t) {
      tried.emplace_back(t.majorUnit, t.majorStep);
      return MajorTicks(t, 200).size() > 8 || MajorTicks(t, 200).empty();
    });
    ASSERT_FALSE(tried.empty()) << c.what;
    EXPECT_EQ(tried.front(), std::make_pair(c.firstUnit, double(c.firstCount))) << c.what;
    // The first step that gives at most eight labels is kept; the axis holds the data and starts a
    // step before it.
    const auto ticks = MajorTicks(s, 200);
    EXPECT_LE(ticks.size(), 8u) << c.what;
    EXPECT_GE(ticks.size(), 2u) << c.what;
    EXPECT_EQ(s.axisMinimum, SubtractDateInterval(c.from, s.majorUnit, int(s.majorStep))) << c.what;
    EXPECT_GE(s.axisMaximum, c.to) << c.what;
    EXPECT_LT(AddDateInterval(ticks.back(), s.majorUnit, int(s.majorStep)), s.axisMaximum + 400 * 372) << c.what;
    EXPECT_GT(s.pixelsPerUnit, 0) << c.what;
  }
  // Without a probe the spacing decides; minor steps divide the major one.
  AxisScale s;
  s.scaleMode = kScaleDate;
  ComputeDataRange({{DateValue(1, 1, 2000), DateValue(1, 1, 2012)}}, kClustered, s);
  ComputeScale(200, 25, s);
  EXPECT_EQ(s.majorUnit, kDateYears);
  EXPECT_EQ(s.majorStep, 2);
  EXPECT_EQ(s.minorUnit, kDateMonths);
  EXPECT_EQ(s.minorStep, 4);
  EXPECT_GE(MajorStepLength(s) * s.pixelsPerUnit, 25);
}

TEST(ChartScale, AHandSetDateStepLabelsEveryThirdMonth) {
  AxisScale s;
  s.scaleMode = kScaleDate;
  s.autoMajorStep = s.autoMinorStep = false;
  s.majorUnit = kDateMonths;
  s.majorStep = 3;
  s.minorUnit = kDateMonths;
  s.minorStep = 1;
  ComputeDataRange({{DateValue(15, 1, 2021), DateValue(1, 12, 2021)}}, kClustered, s);
  ComputeScale(300, 20, s);
  EXPECT_EQ(MajorTicks(s), (std::vector<double>{DateValue(15, 10, 2020), DateValue(15, 1, 2021), DateValue(15, 4, 2021),
                                                DateValue(15, 7, 2021), DateValue(15, 10, 2021), DateValue(15, 1, 2022)}));
  EXPECT_EQ(MinorTicks(s).size(), 16u);
  // A hand-set count of 0 steps by one unit, never forever.
  s.majorStep = 0;
  ComputeScale(300, 20, s);
  EXPECT_EQ(MajorTicks(s, 1000).size(), 13u);
}

TEST(ChartGeometry, ColumnRectangles) {
  AxisScale s;
  s.axisMinimum = 0;
  s.axisMaximum = 10;
  s.pixelsPerUnit = 20;
  ColumnLayout L;
  L.plot = {0, 0, 200, 300};
  L.categories = 4;
  L.series = 3;
  std::vector<std::vector<double>> values(3, std::vector<double>(4, 5));
  auto rects = ComputeColumnRects(L, s, 0, values);
  ASSERT_EQ(rects.size(), 12u);
  EXPECT_EQ(rects[0].left, 3);   // gap 25, overlap 0: half gap 2.88, width 23.08
  EXPECT_EQ(rects[0].right, 26);
  EXPECT_EQ(rects[1].left, 26);
  EXPECT_EQ(rects[3].left, 78);  // the next category starts a slot (75) later
  EXPECT_EQ(rects[0].top, 100);
  EXPECT_EQ(rects[0].bottom, 200);
  // Overlap 100 with stacking: one column per category, piled.
  L.overlapPercent = 100;
  L.stacking = kStacked;
  rects = ComputeColumnRects(L, s, 0, values);
  EXPECT_EQ(rects[0].left, rects[1].left);
  EXPECT_EQ(rects[0].right, rects[2].right);
  EXPECT_EQ(rects[0].top, 100);
  EXPECT_EQ(rects[1].bottom, 100);
  EXPECT_EQ(rects[1].top, 0);
  // Proportional: 30 and -10 give 0..75% and 0..-25%.
  AxisScale p;
  p.axisMinimum = -100;
  p.axisMaximum = 100;
  p.pixelsPerUnit = 1;
  L.stacking = kProportional;
  L.series = 2;
  L.categories = 1;
  rects = ComputeColumnRects(L, p, 0, {{30}, {-10}});
  EXPECT_EQ(rects[0].top, 200 - 175);
  EXPECT_EQ(rects[0].bottom, 100);
  EXPECT_EQ(rects[1].top, 100);
  EXPECT_EQ(rects[1].bottom, 125);
  // Below the axis minimum a clustered column has no length; nothing at all without categories.
  L.stacking = kClustered;
  rects = ComputeColumnRects(L, s, 0, {{-5}, {kNaN}});
  EXPECT_EQ(rects[0].top, 200);
  EXPECT_EQ(rects[0].bottom, 200);
  // Columns narrower than a pixel keep one: 2,000 categories in 300 pixels.
  L.categories = 2000;
  L.series = 1;
  const auto thin = ComputeColumnRects(L, s, 0, {std::vector<double>(2000, 5)});
  ASSERT_EQ(thin.size(), 2000u);
  for (const auto& r : thin) EXPECT_EQ(r.Width(), 1);
  L.categories = 0;
  EXPECT_TRUE(ComputeColumnRects(L, s, 0, {{}, {}}).empty());
}

TEST(ChartGeometry, PieSlicesAndWedges) {
  const auto seven = ComputePieSlices({std::vector<double>(7, 3.0)});
  std::vector<int> starts;
  for (const PieSlice& p : seven) starts.push_back(p.start);
  EXPECT_EQ(starts, (std::vector<int>{0, 51, 102, 154, 205, 257, 308}));
  EXPECT_EQ(seven.back().start + seven.back().arc, 360);
  // Magnitudes of every series count; an all-zero pie has no arcs.
  const auto mixed = ComputePieSlices({{-1, 1}, {1, 1}});
  EXPECT_EQ(mixed[0].arc, 180);
  for (const auto& values : {std::vector<std::vector<double>>{{0, 0, 0}}, {{kNaN, INFINITY}}, {}})
    for (const PieSlice& p : ComputePieSlices(values)) EXPECT_EQ(p.arc, 0);
  // 12 o'clock is straight up; 90 degrees is 3 o'clock.
  EXPECT_EQ(PiePoint(100, 100, 50, 0), (vuzorere::QDPoint{50, 100}));
  EXPECT_EQ(PiePoint(100, 100, 50, 90), (vuzorere::QDPoint{100, 150}));
  const auto wedge = TraceWedge(0, 0, 10, 0, 90);
  EXPECT_GE(wedge.size(), 22u);
  EXPECT_EQ(wedge.front(), wedge.back());
}

TEST(ChartGeometry, Regression) {
  Regression r = LinearRegression({0, 1, 2}, {0, 2, 4});
  ASSERT_TRUE(r.valid);
  EXPECT_DOUBLE_EQ(r.slope, 2);
  EXPECT_DOUBLE_EQ(r.intercept, 0);
  r = LinearRegression({3, 3, 3}, {1, 2, 9});
  EXPECT_TRUE(r.vertical);
  EXPECT_EQ(r.meanX, 3);
  r = LinearRegression({kNaN, 1, 2}, {5, 1, 3});  // a point without a finite x is left out
  EXPECT_DOUBLE_EQ(r.slope, 2);
  EXPECT_FALSE(LinearRegression({}, {}).valid);
}

TEST(ChartGraphs, NewGraphsDrawWhatTheyCan) {
  // Zero categories, non-finite values, an all-zero pie and a zero step: each draws.
  struct Case {
    uint8_t type;
    std::vector<double> values;
  } cases[] = {{2, {}}, {2, {kNaN, INFINITY, -INFINITY}}, {6, {0, 0, 0}}, {8, {1, 1, 1, 1, 1, 1}}, {4, {1, kNaN, 3}},
               {1, {2, 2, 2}}};
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (size_t i = 0; i < c.values.size(); ++i) names.push_back("c" + std::to_string(i));
    std::vector<DataArray> series{DataArray::Reals(c.values)};
    if (c.type == 8) series.push_back(DataArray::Reals(c.values));
    auto g = NewGraph(c.type, DataArray::Strings(names), DataArray::Strings({"a", "b"}), series, 300, 200);
    ASSERT_TRUE(g);
    AxisScale s = GetAxisScale(*g);
    s.autoMajorStep = false;
    s.majorStep = 0;
    PutAxisScale(s, *g);
    vuzorere::QDPort port;
    port.OpenPicture({0, 0, 200, 300});
    DrawGraph(port, *g, 0, 0);
    EXPECT_TRUE(port.ClosePicture()) << int(c.type);
  }
}

TEST(ChartGraphs, TypeOptionsWithinTheirRanges) {
  auto g = NewGraph(2, DataArray::Strings({"a"}), DataArray::Strings({"s"}), {DataArray::Reals({1})}, 300, 200);
  EXPECT_EQ(GetTypeOptions(*g), (std::vector<int16_t>{0, 0, 0, 25}));
  SetTypeOptions(*g, {1, 2, 101, 50});
  EXPECT_EQ(GetTypeOptions(*g), (std::vector<int16_t>{1, 2, 0, 50}));
  auto xy = NewGraph(8, DataArray::Strings({"a"}), DataArray::Strings({"x", "y"}),
                     {DataArray::Reals({1}), DataArray::Reals({2})}, 300, 200);
  SetTypeOptions(*xy, {0, 0, 1});
  EXPECT_EQ(GetTypeOptions(*xy), (std::vector<int16_t>{1, 0, 1}));
  SetTypeOptions(*xy, {7, 5, 0});
  EXPECT_EQ(GetTypeOptions(*xy), (std::vector<int16_t>{1, 0, 0}));
  // A line chart's stacking is 0 or 1: {-1, 5, 0} leaves the orientation and the stacking and
  // takes the markers away.
  auto line = NewGraph(4, DataArray::Strings({"a"}), DataArray::Strings({"s"}), {DataArray::Reals({1})}, 300, 200);
  SetTypeOptions(*line, {-1, 5, 0});
  EXPECT_EQ(GetTypeOptions(*line), (std::vector<int16_t>{0, 0, 0}));
  auto pie = NewGraph(6, DataArray::Strings({"a"}), DataArray::Strings({"s"}), {DataArray::Reals({1})}, 300, 200);
  SetTypeOptions(*pie, {400});
  EXPECT_EQ(GetTypeOptions(*pie), (std::vector<int16_t>{0}));
  SetTypeOptions(*pie, {90});
  EXPECT_EQ(GetTypeOptions(*pie), (std::vector<int16_t>{90}));
}

TEST(ChartPicture, ObjectsArePlacedFromTheOriginCorner) {
  auto d = ChartDocument::New();
  const auto [left, top] = DocumentOrigin(*d);
  auto o = NewChartObject(kRectangle);
  o->SetBounds({top - 10 * 1024, left + 20 * 1024, top - 50 * 1024, left + 80 * 1024});
  o->rec[30] = 1;
  SetAt<int16_t>(o->rec.data(), 36, 10000);
  SetAt<int16_t>(o->rec.data(), 44, 2048);
  o->rec[46] = 1;
  SetAt<uint32_t>(o->rec.data(), 48, 0xFF000000);
  SetAt<int16_t>(o->rec.data(), 52, 10000);
  EXPECT_EQ(ObjectPixelRect(*d, *o), (vuzorere::QDRect{10, 20, 50, 80}));
  auto picture = SelectionPicture(*d, {o.get()});
  EXPECT_EQ(picture->Describe(),
            "frame 10 20 50 80\n"
            // The frame takes in the bounds' right and bottom pixels; the pen's width travels as a comment.
            "paint rect rect 10 20 51 81 mode 8 pat ffffffffffffffff fore ffff00000000 back ffffffffffff pen 1x1\n"
            "frame comment rect 0 0 0 0 ab 182 0\n"
            "frame rect rect 10 20 51 81 mode 8 pat ffffffffffffffff fore 000000000000 back ffffffffffff pen 2x2\n"
            "frame comment rect 0 0 0 0 ab 182 0\n");
}

TEST(ChartTips, TheTextNamesTheElementAsTheOptionsSay) {
  auto column = NewGraph(2, DataArray::Strings({"Q1", "Q2"}), DataArray::Strings({"North", "South"}),
                         {DataArray::Reals({30, 10}), DataArray::Reals({10, 30})}, 300, 200);
  auto pie = NewGraph(6, DataArray::Strings({"Apples", "Pears", "Plums"}), DataArray::Strings({"Harvest"}),
                      {DataArray::Reals({30, 10, 10})}, 300, 200);
  auto xy = NewGraph(8, DataArray::Strings({"a", "b"}), DataArray::Strings({"x", "Growth"}),
                     {DataArray::Reals({1, 2}), DataArray::Reals({4, 8})}, 300, 200);
  struct Case {
    GraphRecord* g;
    uint8_t content, form;
    int32_t category, series;
    const char* text;
  } cases[] = {
      {column.get(), 7, 0, 1, 2, "Q1 / South : 10"},
      {column.get(), 1, 0, 2, 1, "Q2"},
      {column.get(), 2, 0, 2, 1, "North"},
      {column.get(), 4, 0, 2, 1, "10"},
      {column.get(), 5, 1, 1, 1, "Q1 : 75%"},
      {column.get(), 7, 2, 1, 2, "Q1 / South : 10 (25%)"},
      {pie.get(), 5, 2, 2, 1, "Pears : 10 (20%)"},
      {pie.get(), 7, 0, 1, 1, "Apples / Apples : 30"},
      {xy.get(), 7, 0, 2, 1, "b / Growth : 8"},
  };
  for (const Case& c : cases) {
    c.g->rec[graph::kTips] = c.content;
    c.g->rec[graph::kTips + 3] = c.form;
    EXPECT_EQ(BuildTipText(*c.g, c.category, c.series), c.text) << c.text;
  }
  // A new pie leaves the series name out of its tips; tips show only when asked for.
  auto fresh = NewGraph(6, DataArray::Strings({"a"}), DataArray::Strings({"s"}), {DataArray::Reals({1})}, 300, 200);
  EXPECT_EQ(BuildTipText(*fresh, 1, 1), "a : 1");
  EXPECT_EQ(TipModeOf(*fresh), kTipsNever);
  // An element that is not there gives what is left.
  column->rec[graph::kTips] = 7;
  column->rec[graph::kTips + 3] = 0;
  EXPECT_EQ(BuildTipText(*column, 0, 9), " : ");
}

// A value format in the tip options: numbers go through the formatter with it, a share keeps
// its own text, a format the formatter refuses leaves no value, and texts are not formatted.
TEST(ChartTips, AValueFormatShapesTheNumber) {
  auto column = NewGraph(2, DataArray::Strings({"Q1", "Q2"}), DataArray::Strings({"North", "South"}),
                         {DataArray::Reals({30, 10}), DataArray::Reals({10, 30})}, 300, 200);
  uint8_t* slot = column->rec.data() + graph::kTips + 10;
  slot[0] = 6;
  std::memcpy(slot + 1, "##0.00", 6);
  column->rec[graph::kTips] = 7;
  TipNumberFormatter brackets = [](double v, const std::string& f, std::string& out) {
    out = "[" + std::to_string(int(v)) + " " + f + "]";
    return true;
  };
  TipNumberFormatter refuses = [](double, const std::string&, std::string&) { return false; };
  EXPECT_EQ(BuildTipText(*column, 1, 2, brackets), "Q1 / South : [10 ##0.00]");
  column->rec[graph::kTips + 3] = 2;
  EXPECT_EQ(BuildTipText(*column, 1, 2, brackets), "Q1 / South : [10 ##0.00] (25%)");
  column->rec[graph::kTips + 3] = 0;
  EXPECT_EQ(BuildTipText(*column, 1, 2, refuses), "Q1 / South : ");
  EXPECT_EQ(BuildTipText(*column, 1, 2), "Q1 / South : ");  // no formatter, no host to ask
  slot[0] = 0;
  EXPECT_EQ(BuildTipText(*column, 1, 2, refuses), "Q1 / South : 10");  // no format: not asked
}

TEST(ChartTips, ThePartUnderThePoint) {
  // Every column is found by its category and series, left to right; nothing outside them.
  auto column = NewGraph(2, DataArray::Strings({"Q1", "Q2", "Q3", "Q4"}), DataArray::Strings({"N", "S", "W"}),
                         {DataArray::Reals({5, 10, 15, 20}), DataArray::Reals({25, 30, 35, 40}),
                          DataArray::Reals({45, 50, 5, 50})},
                         400, 300);
  std::map<std::pair<int32_t, int32_t>, vuzorere::QDRect> found;
  int misses = 0;
  for (int32_t v = 0; v < 300; v += 2)
    for (int32_t h = 0; h < 400; h += 2) {
      const GraphPart part = GraphPartAtPoint(*column, h, v);
      if (!part.category) {
        ++misses;
        continue;
      }
      EXPECT_TRUE(part.rect.Contains(h, v));
      auto [at, added] = found.emplace(std::pair{part.category, part.series}, part.rect);
      if (!added) {
        EXPECT_EQ(at->second, part.rect);
      }
    }
  // The two columns at the axis minimum (5) have no height: nothing to point at.
  ASSERT_EQ(found.size(), 10u);
  EXPECT_FALSE(found.count({1, 1}));
  EXPECT_FALSE(found.count({3, 3}));
  EXPECT_GT(misses, 0);
  for (const auto& [key, rect] : found) {
    auto next = found.find({key.first, key.second + 1});
    if (next != found.end()) {
      EXPECT_LE(rect.right, next->second.left + 1);
    }
    auto later = found.find({key.first + 1, key.second});
    if (later != found.end()) {
      EXPECT_LT(rect.right, later->second.left);
    }
  }
  // Seven equal slices from 12 o'clock: just right of the top is the first, 3 o'clock the second.
  auto pie = NewGraph(6, DataArray::Strings({"a", "b", "c", "d", "e", "f", "g"}), DataArray::Strings({"s"}),
                      {DataArray::Reals(std::vector<double>(7, 3.0))}, 300, 300);
  LayoutGraph(*pie);
  const vuzorere::QDRect plot = PlotRectOf(*pie);
  const int32_t ch = (plot.left + plot.right) / 2, cv = (plot.top + plot.bottom) / 2;
  EXPECT_EQ(GraphPartAtPoint(*pie, ch + 3, cv - 30).category, 1);
  EXPECT_EQ(GraphPartAtPoint(*pie, ch + 30, cv + 1).category, 2);
  EXPECT_EQ(GraphPartAtPoint(*pie, ch - 3, cv - 30).category, 7);
  EXPECT_EQ(GraphPartAtPoint(*pie, plot.left + 1, plot.top + 1).category, 0);  // outside the circle
  // The markers of line values and XY points: each value once, by its category and series.
  auto line = NewGraph(4, DataArray::Strings({"a", "b", "c"}), DataArray::Strings({"s", "t"}),
                       {DataArray::Reals({1, 5, 3}), DataArray::Reals({4, 2, kNaN})}, 300, 200);
  auto xy = NewGraph(8, DataArray::Strings({"p", "q", "r"}), DataArray::Strings({"x", "y"}),
                     {DataArray::Reals({1, 2, 3}), DataArray::Reals({3, 1, 2})}, 300, 200);
  // A line's value that is not a number has its marker at the value axis's start, as every
  // value of a line has one.
  for (auto [g, parts] : {std::pair{line.get(), 6u}, {xy.get(), 3u}}) {
    std::set<std::pair<int32_t, int32_t>> hit;
    for (int32_t v = 0; v < 200; ++v)
      for (int32_t h = 0; h < 300; ++h)
        if (const GraphPart part = GraphPartAtPoint(*g, h, v); part.category) hit.insert({part.category, part.series});
    EXPECT_EQ(hit.size(), parts) << int(g->Type());
    EXPECT_EQ(hit.count({3, 2}), g == line.get() ? 1u : 0u);
  }
  // No element: zero categories, an all-zero pie, and a 3D type without tips.
  auto empty = NewGraph(2, DataArray::Strings({}), DataArray::Strings({"s"}), {DataArray::Reals({})}, 300, 200);
  auto zeros = NewGraph(6, DataArray::Strings({"a", "b"}), DataArray::Strings({"s"}), {DataArray::Reals({0, 0})}, 300, 200);
  auto deep = NewGraph(102, DataArray::Strings({"a", "b"}), DataArray::Strings({"s"}), {DataArray::Reals({1, 2})}, 300, 200);
  for (GraphRecord* g : {empty.get(), zeros.get(), deep.get()})
    for (int32_t v = 0; v < 200; v += 5)
      for (int32_t h = 0; h < 300; h += 5) ASSERT_EQ(GraphPartAtPoint(*g, h, v).category, 0) << int(g->Type());
}

TEST(ChartGraphs, ATypeEightyRecordDrawsAsAnXYChart) {
  // A stored record of type 80 (x values from the categories) draws what the XY type draws.
  auto draw = [](GraphRecord& g) {
    vuzorere::QDPort port;
    port.OpenPicture({0, 0, 200, 300});
    DrawGraph(port, g, 0, 0);
    return port.ClosePicture()->Describe();
  };
  auto xy = NewGraph(80, DataArray::Reals({1, 2, 3}), DataArray::Strings({"y"}), {DataArray::Reals({2, 4, 8})}, 300, 200);
  ASSERT_TRUE(xy);
  const std::string asXY = draw(*xy);
  xy->rec[graph::kType] = 80;
  EXPECT_EQ(draw(*xy), asXY);
  EXPECT_NE(asXY.find("oval"), std::string::npos);  // the points' markers
}

TEST(ChartProtocol, EachTypeAnswersItsMessages) {
  struct Case {
    uint8_t type;
    int16_t message;
    bool answered;
  } cases[] = {
      {1, kCheckTypeData, true},      {105, kUndo, true},            {7, kRunOptionsDialog, false},
      {6, kRunOptionsDialog, true},   {1, kOffsetTypeData, false},   {6, kOffsetTypeData, true},
      {3, kGetElementPicture, true},  {2, kSetElementPicture, false}, {5, kGetDepth, false},
      {4, kSetDepth, true},   {1, kSetDepth, true},           {3, kGetDepth, false},          {6, kSetDepth, false},
      {1, kGetDataLabelFormat, false}, {7, kSetDataLabelFormat, false}, {80, kGetDataLabelFormat, true},
      {1, kGetTip, false},            {102, kGetTipOptions, false},   {104, kSetTipOptions, true},
      {7, kGetTip, true},             {2, 34, false},                 {9, kDrawMessage, false},
      {0, kCheckTypeData, false},     {2, 10, true},                  {2, 38, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ChartTypeAnswers(c.type, c.message), c.answered) << int(c.type) << " " << c.message;
}
