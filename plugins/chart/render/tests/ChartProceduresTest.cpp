#include <gtest/gtest.h>

#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/render/ChartTips.h"

using namespace qzchart;
using vuzorere::QDPoint;
using vuzorere::QDRect;

namespace {

std::unique_ptr<GraphRecord> Graph(uint8_t type, int32_t categories = 4, size_t series = 2) {
  std::vector<std::string> names, seriesNames;
  for (int32_t c = 0; c < categories; ++c) names.push_back("C" + std::to_string(c + 1));
  std::vector<DataArray> columns;
  for (size_t s = 0; s < series; ++s) {
    std::vector<double> values;
    for (int32_t c = 0; c < categories; ++c) values.push_back(double(5 + 3 * c + 7 * int(s)));
    columns.push_back(DataArray::Reals(values));
    seriesNames.push_back("S" + std::to_string(s + 1));
  }
  return NewGraph(type, DataArray::Strings(names), DataArray::Strings(seriesNames), columns, 400, 300);
}

std::vector<uint32_t> Drawn(GraphRecord& g, bool throughMessage) {
  vuzorere::QDPort port;
  port.OpenPicture(FrameOf(g));
  if (throughMessage) EXPECT_EQ(DrawGraph(nullptr, port, 1, 0, 0, g), 0);
  else DrawGraph(port, g, 0, 0);
  const auto picture = port.ClosePicture();
  std::vector<uint32_t> pixels(400 * 300, 0xFFFFFF);
  vuzorere::QDCairoDrawInto(*picture, pixels.data(), 400, 400, 300);
  return pixels;
}

constexpr uint8_t kFlatTypes[] = {kAreaChart, kColumnChart, kPictureChart, kLineChart, kLineChart2, kPieChart, kPolarChart, kXYChart};

}  // namespace

TEST(ChartProcedures, EachTypeCodeHasItsProcedureAndOthersNone) {
  EXPECT_EQ(ProcedureOfType(2), &ColumnChartProc);
  EXPECT_EQ(ProcedureOfType(4), ProcedureOfType(5));
  EXPECT_EQ(ProcedureOfType(8), ProcedureOfType(80));
  EXPECT_EQ(ProcedureOfType(6), &PieChartProc);
  EXPECT_EQ(ProcedureOfType(9), nullptr);
  // A record of no type answers 0, leaves out at 0 and draws nothing.
  auto g = Graph(kColumnChart);
  g->rec[graph::kType] = 9;
  int32_t out = 77;
  EXPECT_EQ(DispatchChartMessage(nullptr, kGetMenuMask, nullptr, &out, *g), 0);
  EXPECT_EQ(out, 0);
  vuzorere::QDPort port;
  port.OpenPicture(QDRect{0, 0, 300, 400});
  EXPECT_EQ(DrawGraph(nullptr, port, 0, 0, 0, *g), 0);
  EXPECT_TRUE(port.ClosePicture()->ops.empty());
}

TEST(ChartProcedures, AMessageATypeDoesNotAnswerGives55AndLeavesOutAtZero) {
  struct Case {
    uint8_t type;
    int16_t message;
  } cases[] = {{kPieChart, kGetDepth}, {kLineChart2, kSetDepth}, {kPolarChart, kRunOptionsDialog},
               {kColumnChart, kGetElementPicture}, {kAreaChart, kGetDataLabelFormat}, {kAreaChart, kGetTip}, {kPieChart, 34}};
  for (const Case& c : cases) {
    auto g = Graph(c.type);
    const Bytes before = g->rec;
    int32_t out = 5;
    DepthBlock unused;
    EXPECT_EQ(DispatchChartMessage(nullptr, c.message, &unused, &out, *g), kMessageNotAnswered) << int(c.type) << " " << c.message;
    EXPECT_EQ(out, 0);
    EXPECT_EQ(g->rec, before);
  }
}

TEST(ChartProcedures, TypeDataIsCreatedWithItsDefaultsOrFromTheSavedBlock) {
  for (const uint8_t type : kFlatTypes) {
    auto made = Graph(type);
    auto g = Graph(type);
    g->rec.resize(g->BaseSize());  // as read: the common part alone
    EXPECT_EQ(DispatchChartMessage(nullptr, kCreateTypeData, nullptr, nullptr, *g), 0) << int(type);
    EXPECT_EQ(g->rec.size(), made->rec.size());
    RelayoutGraph(nullptr, *g);  // an XY chart's x scale is its layout's
    EXPECT_TRUE(std::equal(g->rec.begin() + long(g->BaseSize()), g->rec.end(), made->rec.begin() + long(made->BaseSize())))
        << int(type);
  }
  // Options set on one graph come back in another from the saved block.
  auto from = Graph(kColumnChart), to = Graph(kColumnChart);
  ASSERT_EQ(SetGraphTypeOptions(nullptr, {1, 1, 40, 60}, *from), 0);
  Bytes saved;
  ASSERT_EQ(SaveGraphTypeOptions(nullptr, saved, *from), 0);
  EXPECT_EQ(saved.size(), 10u);
  EXPECT_EQ(LoadGraphTypeOptions(nullptr, saved, *to), 0);
  std::vector<int16_t> options;
  GetGraphTypeOptions(nullptr, options, *to);
  EXPECT_EQ(options, (std::vector<int16_t>{1, 1, 40, 60}));
  EXPECT_TRUE(IsGraphHorizontal(nullptr, *to));
  // A pie's block carries its slice table; a block cut short is refused and changes nothing.
  auto pie = Graph(kPieChart), other = Graph(kPieChart);
  ASSERT_EQ(SetPieSliceOffset(nullptr, 2, 0.25, *pie), 0);
  ASSERT_EQ(SaveGraphTypeOptions(nullptr, saved, *pie), 0);
  EXPECT_EQ(LoadGraphTypeOptions(nullptr, saved, *other), 0);
  EXPECT_EQ(other->slices, pie->slices);
  saved.pop_back();
  const GraphRecord before = *other;
  EXPECT_NE(LoadGraphTypeOptions(nullptr, saved, *other), 0);
  EXPECT_EQ(*other, before);
  // A three-dimensional type's options come back the same way.
  auto deep = Graph(100), deepCopy = Graph(100);
  GetGraphTypeOptions(nullptr, options, *deep);
  ASSERT_FALSE(options.empty());
  options[0] = int16_t(options[0] == 0);
  ASSERT_EQ(SetGraphTypeOptions(nullptr, options, *deep), 0);
  ASSERT_EQ(SaveGraphTypeOptions(nullptr, saved, *deep), 0);
  EXPECT_EQ(LoadGraphTypeOptions(nullptr, saved, *deepCopy), 0);
  std::vector<int16_t> copied;
  GetGraphTypeOptions(nullptr, copied, *deepCopy);
  EXPECT_EQ(copied, options);
  // Too few categories for the type.
  auto area = Graph(kAreaChart, 1, 1);
  EXPECT_EQ(DispatchChartMessage(nullptr, kCreateTypeData, nullptr, nullptr, *area), 27);
}

TEST(ChartProcedures, CheckDisposeAndCopyTypeData) {
  auto pie = Graph(kPieChart);
  EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *pie), 0);
  pie->rec[graph::kScaleMode] = kScaleDate;
  EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *pie), 66);
  pie->rec[graph::kScaleMode] = kScaleLinear;
  SetPieSliceOffset(nullptr, 0, 0.1, *pie);
  auto copy = Graph(kPieChart);
  EXPECT_EQ(DispatchChartMessage(nullptr, kCopyTypeData, pie.get(), nullptr, *copy), 0);
  EXPECT_EQ(copy->slices, pie->slices);
  EXPECT_EQ(DispatchChartMessage(nullptr, kDisposeTypeData, nullptr, nullptr, *pie), 0);
  EXPECT_TRUE(pie->slices.empty());
  auto area = Graph(kAreaChart, 2, 1);
  EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *area), 0);
  // A polar chart's curves are pairs of series, of numbers.
  auto polar = Graph(kPolarChart, 4, 1);
  EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *polar), 29);
  polar = Graph(kPolarChart, 4, 2);
  EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *polar), 0);
  polar->rec[graph::kScaleMode] = kScaleDate;
  EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *polar), 66);
  // An XY chart needs a curve, and values on both axes it can scale: numbers, times or dates
  // (its x values from the categories: no times there).
  struct XYCase {
    const char* what;
    size_t series;
    bool fromCategories;
    int16_t xKind, categoryKind, error;
  } xyCases[] = {{"one pair", 2, false, kTypeReal, kTypeString, 0},
                 {"a lone series", 1, false, kTypeReal, kTypeString, 29},
                 {"dates for x", 2, false, kTypeDate, kTypeString, 0},
                 {"times for x", 2, false, kTypeTime, kTypeString, 0},
                 {"texts for x", 2, false, kTypeString, kTypeString, 66},
                 {"numbered categories", 1, true, kTypeReal, kTypeLongint, 0},
                 {"texts as categories", 1, true, kTypeReal, kTypeString, 66},
                 {"times as categories", 1, true, kTypeReal, kTypeTime, 66},
                 {"no series over categories", 0, true, kTypeReal, kTypeReal, 29}};
  for (const XYCase& c : xyCases) {
    auto xy = Graph(kXYChart, 4, c.series);
    xy->rec[graph::kXYFromCategoriesAt] = c.fromCategories;
    xy->categories.kind = c.categoryKind;
    if (!xy->series.empty()) xy->series[0].values.kind = c.xKind;
    EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *xy), c.error) << c.what;
  }
  // Options another type left are brought to what this one shows: a column's label beside its
  // column is centred on a slice, tips of no content show the value.
  auto column = Graph(kColumnChart);
  column->rec[378] = 2;
  column->rec[graph::kTips] = 0;
  column->rec[graph::kType] = kPieChart;
  EXPECT_EQ(DispatchChartMessage(nullptr, kCheckTypeData, nullptr, nullptr, *column), 0);
  EXPECT_EQ(column->rec[378], 4);
  EXPECT_EQ(column->rec[graph::kTips], 4);
}

TEST(ChartProcedures, DrawingAndSelectionGoThroughTheProcedure) {
  for (const uint8_t type : kFlatTypes) {
    auto a = Graph(type), b = Graph(type);
    EXPECT_EQ(Drawn(*a, true), Drawn(*b, false)) << int(type);
  }
  auto g = Graph(kColumnChart);
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kSeriesPart, 1));
  vuzorere::QDPort port;
  port.OpenPicture(FrameOf(*g));
  EXPECT_EQ(DrawGraphSelection(nullptr, port, 0, 0, *g), 0);
  EXPECT_FALSE(port.ClosePicture()->ops.empty());
}

TEST(ChartProcedures, NewDataNeedsTheTypesCategoriesAndIsLaidOut) {
  auto area = Graph(kAreaChart);
  DataBlock one{DataArray::Strings({"A"}), DataArray::Strings({"S"}), {DataArray::Reals({3})}};
  EXPECT_EQ(SetGraphData(nullptr, one, *area), 27);
  EXPECT_EQ(area->CategoryCount(), 4);  // the old data stays
  auto column = Graph(kColumnChart);
  EXPECT_EQ(SetGraphData(nullptr, one, *column), 0);
  EXPECT_EQ(column->CategoryCount(), 1);
  EXPECT_EQ(column->SeriesCount(), 1);
  EXPECT_EQ(column->rec[graph::kLayoutDirty], 0);
  for (const int16_t message : {kMarkChanged, kRelayout, kRecomputeBounds}) {
    column->rec[graph::kLayoutDirty] = 1;
    EXPECT_EQ(DispatchChartMessage(nullptr, message, nullptr, nullptr, *column), 0);
    EXPECT_EQ(column->rec[graph::kLayoutDirty], 0) << message;
  }
}

TEST(ChartProcedures, OptionsAndOrientation) {
  auto column = Graph(kColumnChart);
  int refused = 0;
  EXPECT_EQ(SetGraphTypeOptions(nullptr, {0, 3, 50, 101}, *column, &refused), 0);
  EXPECT_EQ(refused, 2);
  std::vector<int16_t> options;
  EXPECT_EQ(GetGraphTypeOptions(nullptr, options, *column), 0);
  EXPECT_EQ(options, (std::vector<int16_t>{0, 0, 50, 25}));
  EXPECT_FALSE(IsGraphHorizontal(nullptr, *column));
  auto pie = Graph(kPieChart);
  EXPECT_EQ(SetGraphTypeOptions(nullptr, {90}, *pie), 0);
  GetGraphTypeOptions(nullptr, options, *pie);
  EXPECT_EQ(options, (std::vector<int16_t>{90}));
  EXPECT_FALSE(IsGraphHorizontal(nullptr, *pie));
}

TEST(ChartProcedures, HitTestSelectionAndTips) {
  auto g = Graph(kColumnChart);
  const QDRect column = ColumnRectsOf(*g, PlotRectOf(*g), GetAxisScale(*g))[1];
  const QDPoint inside{int16_t((column.top + column.bottom) / 2), int16_t((column.left + column.right) / 2)};
  int32_t element = 0;
  EXPECT_EQ(HitTestGraph(nullptr, element, inside, *g), 0);
  EXPECT_EQ(element, GraphElement(kSeriesPart, 2));
  EXPECT_EQ(HitTestGraph(nullptr, element, QDPoint{-50, -50}, *g), 0);
  EXPECT_EQ(element, 0);
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kSeriesPart, 3));
  int16_t part = 0;
  int32_t index = 0;
  EXPECT_EQ(GetGraphSelection(nullptr, part, index, *g), 0);
  EXPECT_EQ(std::pair(part, index), (std::pair<int16_t, int32_t>{8, 300}));
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kAxisLabelsPart, 1));
  GetGraphSelection(nullptr, part, index, *g);
  EXPECT_EQ(std::pair(part, index), (std::pair<int16_t, int32_t>{4, 2}));
  TipBlock tip;
  tip.point = inside;
  EXPECT_EQ(DispatchChartMessage(nullptr, kGetTip, &tip, nullptr, *g), 0);
  EXPECT_EQ(tip.category, 1);
  EXPECT_EQ(tip.series, 2);
  EXPECT_NE(tip.text.find("C1"), std::string::npos);
  TipOptionsBlock options;
  EXPECT_EQ(DispatchChartMessage(nullptr, kGetTipOptions, &options, nullptr, *g), 0);
  EXPECT_EQ(options.bytes[0], 7);
  options.bytes[2] = 2;
  EXPECT_EQ(DispatchChartMessage(nullptr, kSetTipOptions, &options, nullptr, *g), 0);
  EXPECT_EQ(TipModeOf(*g), kTipsWithCommandKey);
}

TEST(ChartProcedures, ElementStylesAreReadAndSetByTheirFields) {
  auto g = Graph(kColumnChart);
  std::vector<uint8_t> fill;
  ASSERT_EQ(GetElementStyle(nullptr, 1, 8, 100, fill, *g), 1);
  SetAt<uint32_t>(fill.data(), 2, 0x11223300);
  fill[0] = 2;  // a pattern, not taken: only the colour is chosen
  EXPECT_EQ(SetElementStyle(nullptr, 1, 8, 100, kStyleColour, fill, *g), kStyleColour);
  EXPECT_EQ(GetAt<uint32_t>(g->fills[0].data(), 2), 0x11223300u);
  EXPECT_EQ(g->fills[0][0], 1);
  EXPECT_EQ(g->legendItems[0].fill, g->fills[0]);  // the series' key follows its fill
  // An axis element is named by index code 0 or 2; 1 names nothing.
  std::vector<uint8_t> line;
  EXPECT_EQ(GetElementStyle(nullptr, 0, 3, 1, line, *g), 0);
  const Bytes before = g->rec;
  EXPECT_EQ(SetElementStyle(nullptr, 0, 3, 1, kStyleWidth, std::vector<uint8_t>(16, 0), *g), 0);
  EXPECT_EQ(g->rec, before);
  ASSERT_EQ(GetElementStyle(nullptr, 0, 3, 2, line, *g), 1);
  SetAt<int16_t>(line.data(), 14, 2048);
  EXPECT_EQ(SetElementStyle(nullptr, 0, 3, 2, kStyleWidth, line, *g), kStyleWidth);
  EXPECT_EQ(GetAt<int16_t>(g->rec.data(), 400 + 30 + 2 + 14), 2048);
  // A text style through the selection.
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kAxisTitlePart, 0));
  StyleBlock text{kTextSize, std::vector<uint8_t>(10, 0), true, 0, 0};
  SetAt<int16_t>(text.style.data(), 2, 14);
  int32_t applied = 0;
  EXPECT_EQ(DispatchChartMessage(nullptr, kSetTextStyle, &text, &applied, *g), 0);
  EXPECT_EQ(applied, kTextSize);
  EXPECT_EQ(GetAt<int16_t>(g->rec.data(), 584 + 2 + 2), 14);
  // The selected data labels of the second series.
  g->labelTexts.resize(2);
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kDataLabelsPart, 2));
  SetAt<int16_t>(text.style.data(), 2, 11);
  EXPECT_EQ(DispatchChartMessage(nullptr, kSetTextStyle, &text, &applied, *g), 0);
  EXPECT_EQ(applied, kTextSize);
  EXPECT_EQ(GetAt<int16_t>(g->labelTexts[1].data(), 2), 11);
}

TEST(ChartProcedures, DepthAndDataLabelFormats) {
  auto g = Graph(kColumnChart);
  EXPECT_EQ(SetGraphDepth(nullptr, 150, -20, *g), 0);
  int16_t dh = 1, dv = 1;
  EXPECT_EQ(GetGraphDepth(nullptr, dh, dv, *g), 0);
  EXPECT_EQ(std::pair(dh, dv), (std::pair<int16_t, int16_t>{0, -20}));
  SetGraphDepth(nullptr, -100, 100, *g);
  GetGraphDepth(nullptr, dh, dv, *g);
  EXPECT_EQ(std::pair(dh, dv), (std::pair<int16_t, int16_t>{-100, 100}));
  auto pie = Graph(kPieChart);
  dh = dv = 9;
  EXPECT_EQ(GetGraphDepth(nullptr, dh, dv, *pie), kMessageNotAnswered);
  EXPECT_EQ(dh, 9);  // outs untouched on an error
  // A position the pie cannot place is centred; an XY label shows x or y.
  DataLabelFormatBlock f{2, 1, 0, true, "0.0 ✓"};
  EXPECT_EQ(SetGraphDataLabelFormat(nullptr, f, *pie), 0);
  DataLabelFormatBlock read;
  EXPECT_EQ(GetGraphDataLabelFormat(nullptr, read, *pie), 0);
  EXPECT_EQ(read.position, 4);
  EXPECT_EQ(read.content, 1);
  EXPECT_EQ(read.format, "0.0 ✓");
  auto xy = Graph(kXYChart);
  SetGraphDataLabelFormat(nullptr, DataLabelFormatBlock{8, 3, 0, false, ""}, *xy);
  GetGraphDataLabelFormat(nullptr, read, *xy);
  EXPECT_EQ(std::pair(read.position, read.content), (std::pair<int16_t, int16_t>{8, 2}));
  // Out-of-range values leave the option.
  SetGraphDataLabelFormat(nullptr, DataLabelFormatBlock{11, -1, 9, false, ""}, *xy);
  GetGraphDataLabelFormat(nullptr, read, *xy);
  EXPECT_EQ(std::pair(read.position, read.content), (std::pair<int16_t, int16_t>{8, 2}));
}

TEST(ChartProcedures, SliceOffsetsAndUndo) {
  auto column = Graph(kColumnChart);
  EXPECT_EQ(SetPieSliceOffset(nullptr, 1, 0.2, *column), kMessageNotAnswered);
  auto pie = Graph(kPieChart);
  EXPECT_EQ(SetPieSliceOffset(nullptr, 2, 0.2, *pie), 0);
  ASSERT_EQ(pie->slices.size(), 2 + 8 * 4u);
  EXPECT_EQ(GetAt<int32_t>(pie->slices.data(), 2 + 8), int32_t(0.2 * 65536 + 0.5));
  EXPECT_EQ(GetAt<int32_t>(pie->slices.data(), 2), 0);
  EXPECT_EQ(SetPieSliceOffset(nullptr, 5, 0.2, *pie), 0);  // no fifth slice: nothing changes
  EXPECT_EQ(GetAt<int32_t>(pie->slices.data(), 2 + 8 * 3), 0);
  // Nothing to undo on a fresh graph.
  EXPECT_FALSE(UndoGraph(nullptr, *pie));
}

TEST(ChartProcedures, TheMenuMaskFollowsTheSelectionAndTheType) {
  struct Case {
    uint8_t type;
    int16_t part;
    uint32_t mask;
  } cases[] = {{kColumnChart, 0, 0x02F6D800},        {kColumnChart, kLegendPart, 0x02F6DBEF},
               {kColumnChart, kSeriesPart, 0x02F6DBE0}, {kColumnChart, kDataLabelsPart, 0x02F6D86F},
               {kColumnChart, 12, 0x02F6D800},       {kPictureChart, kSeriesPart, 0x02D6DB80},
               {kAreaChart, kAxisPart, 0x00B6DB80},  {kLineChart, 0, 0x02F6D800},
               {kLineChart2, 0, 0x00D6D800},         {kPieChart, kPlotAreaPart, 0x02D003E0},
               {kPolarChart, kLegendPart, 0x0210DBEF}, {kXYChart, kAxisTitlePart, 0x02D6D80F}};
  for (const Case& c : cases) {
    auto g = Graph(c.type);
    SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(c.part, 1));
    EXPECT_EQ(GetGraphMenuMask(nullptr, *g), c.mask) << int(c.type) << " " << c.part;
  }
  auto none = Graph(kColumnChart);
  none->rec[graph::kType] = 9;
  EXPECT_EQ(GetGraphMenuMask(nullptr, *none), 0u);
}

TEST(ChartProcedures, StyleChangesAndLegendMovesAreUndoneAndRedone) {
  auto g = Graph(kColumnChart);
  const auto fillBefore = g->fills[1];
  std::vector<uint8_t> fill;
  ASSERT_EQ(GetElementStyle(nullptr, 1, 8, 200, fill, *g), 1);
  SetAt<uint32_t>(fill.data(), 2, 0x11223300);
  ASSERT_EQ(SetElementStyle(nullptr, 1, 8, 200, kStyleColour, fill, *g), kStyleColour);
  const auto fillAfter = g->fills[1];
  EXPECT_TRUE(UndoGraph(nullptr, *g));
  EXPECT_EQ(g->fills[1], fillBefore);
  EXPECT_EQ(g->legendItems[1].fill, fillBefore);
  EXPECT_TRUE(UndoGraph(nullptr, *g));  // redone
  EXPECT_EQ(g->fills[1], fillAfter);
  // Only the selected legend follows a drag; by (0, 0) nothing changes.
  EXPECT_FALSE(DragGraphSelection(nullptr, 12, 5, *g));
  SetAt<int32_t>(g->rec.data(), graph::kSelection, GraphElement(kLegendPart, 0));
  const Bytes selected = g->rec;
  EXPECT_FALSE(DragGraphSelection(nullptr, 0, 0, *g));
  EXPECT_EQ(g->rec, selected);
  const QDRect legend = LegendRectOf(*g, PlotRectOf(*g));
  EXPECT_TRUE(DragGraphSelection(nullptr, 12, 5, *g));
  const QDRect moved = LegendRectOf(*g, PlotRectOf(*g));
  EXPECT_EQ(moved.left, legend.left + 12);
  EXPECT_EQ(moved.top, legend.top + 5);
  EXPECT_TRUE(UndoGraph(nullptr, *g));
  EXPECT_EQ(LegendRectOf(*g, PlotRectOf(*g)), legend);
}

TEST(ChartProcedures, TheOptionsFormRunsForEveryTypeButThePolarChart) {
  for (const uint8_t type : kFlatTypes) {
    auto g = Graph(type, 4, 2);
    int runs = 0;
    const bool changed = RunGraphOptionsDialog(nullptr, [&](GraphRecord& graph) {
      ++runs;
      graph.rec[graph::kLayoutDirty] = 1;
      return true;
    }, *g);
    EXPECT_EQ(runs, type == kPolarChart ? 0 : 1) << int(type);
    EXPECT_EQ(changed, type != kPolarChart);
    EXPECT_EQ(g->rec[graph::kLayoutDirty], 0);  // a confirmed form lays the graph out
  }
  auto g = Graph(kColumnChart);
  EXPECT_FALSE(RunGraphOptionsDialog(nullptr, [](GraphRecord&) { return false; }, *g));
}

TEST(ChartProcedures, APiesSelectedSliceIsDraggedAlongItsMiddle) {
  // Two equal slices from 12 o'clock: the first's middle points to 3 o'clock, the second's to 9.
  auto pie = Graph(kPieChart, 2, 1);
  pie->series[0].values = DataArray::Reals({1, 1});
  RelayoutGraph(nullptr, *pie);
  // Exploded slices shrink the pie: each drag goes by the radius it starts at.
  int32_t radius = PieShapeOf(*pie, PlotRectOf(*pie)).radius;
  ASSERT_GT(radius, 0);
  auto explosion = [&](int slice) { return GetAt<int32_t>(pie->slices.data(), 2 + 8 * size_t(slice - 1)) / 65536.0; };
  SetAt<int32_t>(pie->rec.data(), graph::kSelection, GraphElement(kSeriesPart, 1));
  EXPECT_FALSE(DragGraphSelection(nullptr, 0, 30, *pie));  // across its direction: nothing
  EXPECT_TRUE(DragGraphSelection(nullptr, 20, 3, *pie));
  EXPECT_NEAR(explosion(1), 20.0 / radius, 1e-4);
  SetAt<int32_t>(pie->rec.data(), graph::kSelection, GraphElement(kSeriesPart, 2));
  radius = PieShapeOf(*pie, PlotRectOf(*pie)).radius;
  EXPECT_TRUE(DragGraphSelection(nullptr, -10, 0, *pie));  // leftwards is outwards
  EXPECT_NEAR(explosion(2), 10.0 / radius, 1e-4);
  EXPECT_TRUE(DragGraphSelection(nullptr, 50, 0, *pie));  // pushed in no further than the centre
  EXPECT_EQ(explosion(2), 0);
  EXPECT_FALSE(DragGraphSelection(nullptr, 5, 0, *pie));
  // A column chart's series does not move.
  auto column = Graph(kColumnChart);
  SetAt<int32_t>(column->rec.data(), graph::kSelection, GraphElement(kSeriesPart, 1));
  EXPECT_FALSE(DragGraphSelection(nullptr, 20, 0, *column));
}
