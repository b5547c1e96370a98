#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commands/VGraphSVG.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;

namespace {

constexpr double kDay = 86400000.0;
constexpr double kHour = 3600000.0;

GraphValue Number(double v) {
  GraphValue value;
  value.number = v;
  return value;
}

GraphValue Text(const char* text) {
  GraphValue value;
  value.kind = kGraphText;
  value.text = text;
  return value;
}

// The texts of every `name` element in the document's element `parent`, in order.
std::vector<std::string> Texts(const std::string& xml, const std::string& parent, const char* name, size_t nth = 0) {
  size_t from = 0;
  for (size_t i = 0; i <= nth; ++i) {
    from = xml.find("<" + parent + ">", from);
    if (from == std::string::npos) return {};
    from += parent.size() + 2;
  }
  const size_t end = xml.find("</" + parent + ">", from);
  std::vector<std::string> out;
  const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
  for (size_t at = xml.find(open, from); at != std::string::npos && at < end; at = xml.find(open, at + 1)) {
    const size_t start = at + open.size();
    out.push_back(xml.substr(start, xml.find(close, start) - start));
  }
  return out;
}

struct RangeCase {
  const char* what;
  uint8_t kind;
  bool yAxis;
  double min, max;
  sLONG gridCount;
  double expectMin, expectMax, expectStep;
};

TEST(GraphAxes, RangesRoundToTheirStep) {
  const RangeCase cases[] = {
      {"3, 7, 12 over 20 lines", kGraphNumber, true, 0, 12, 20, 0, 12, 1},
      {"a range of 100 over 10 lines steps by 20, not 10", kGraphNumber, true, 0, 100, 10, 0, 100, 20},
      {"bounds move out to the step", kGraphNumber, true, -13, 47, 20, -15, 50, 5},
      {"three days over 20 lines: half a day earlier, a day a line", kGraphDateTime, true, 0, 3 * kDay, 20,
       -12 * kHour, -12 * kHour + 4 * kDay, kDay},
      {"durations on y start an hour earlier and end on the step", kGraphDuration, true, 2 * kHour, 12 * kHour, 11,
       kHour, 14 * kHour, 2 * kHour},
  };
  for (const RangeCase& c : cases) {
    GraphAxis axis;
    axis.kind = c.kind;
    axis.min = c.min, axis.max = c.max, axis.gridCount = c.gridCount;
    ComputeAxisRange(axis, c.yAxis, 1);
    EXPECT_DOUBLE_EQ(axis.min, c.expectMin) << c.what;
    EXPECT_DOUBLE_EQ(axis.max, c.expectMax) << c.what;
    EXPECT_DOUBLE_EQ(axis.step, c.expectStep) << c.what;
    EXPECT_DOUBLE_EQ(axis.range, c.expectMax - c.expectMin) << c.what;
  }
}

TEST(GraphAxes, TimedValuesScaleOnto4096AndGridLinesEndAtTheMaximum) {
  GraphAxis axis;
  axis.kind = kGraphDuration;
  axis.min = 0, axis.max = 10 * kHour, axis.range = 10 * kHour, axis.step = 4 * kHour;
  EXPECT_EQ(ScaleAxisValue(axis, true, 5 * kHour), 2048);
  EXPECT_EQ(ScaleAxisValue(axis, true, 20 * kHour), 4096) << "limited";
  EXPECT_EQ(ScaleAxisValue(axis, true, -kHour), 0) << "limited";
  EXPECT_EQ(AddAxisGridValues(axis), (std::vector<double>{0, 4 * kHour, 8 * kHour, 10 * kHour}));
  GraphAxis numbers;
  numbers.min = -0.3, numbers.max = 0.3, numbers.step = 0.1;
  const std::vector<double> lines = AddAxisGridValues(numbers);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], 0) << "a line within a hair of zero is zero";
  numbers.step = 0;
  EXPECT_EQ(AddAxisGridValues(numbers).size(), 1u);
}

TEST(GraphModel, StylesheetsByKind) {
  EXPECT_EQ(VGraphSVG::GetGraphStylesheetName(3, false), "graph3.xsl");
  EXPECT_EQ(VGraphSVG::GetGraphStylesheetName(5, true), "graph5_xprop.xsl");
  EXPECT_EQ(VGraphSVG::GetGraphStylesheetName(3, true), "graph3.xsl");
  EXPECT_EQ(VGraphSVG::GetGraphStylesheetName(2007, false), "MoniPieGraph.xsl");
  EXPECT_EQ(VGraphSVG::GetGraphStylesheetName(9, false), "");
  EXPECT_EQ(VGraphSVG::GetGraphStylesheetName(0, false), "");
}

class GraphDocument : public ::testing::Test {
 protected:
  void SetUp() override { graph = nexa::VRefPtr<VGraphSVG>::Adopt(new VGraphSVG()); }
  void Load(sLONG type, std::vector<GraphValue> x, std::vector<std::vector<GraphValue>> series) {
    graph->Clear();
    VGraphSVG::Input input;
    input.type = type;
    input.xType = x.empty() ? uint8_t(kGraphNumber) : x[0].kind;
    input.yType = series.empty() || series[0].empty() ? uint8_t(kGraphNumber) : series[0][0].kind;
    input.xValues = std::move(x);
    input.series = std::move(series);
    graph->LoadGraphData(input, false);
  }
  void Settings(VGraphSVG::Input input) { graph->LoadGraphData(input, true); }
  nexa::VRefPtr<VGraphSVG> graph;
  std::string xml;
};

TEST_F(GraphDocument, PercentagesOfEachPositionsTotal) {
  Load(2, {Text("a")}, {{Number(1)}, {Number(-3)}});
  ASSERT_TRUE(graph->BuildGraphDocument(xml));
  EXPECT_EQ(Texts(xml, "y_values", "v", 0), std::vector<std::string>{"25"});
  EXPECT_EQ(Texts(xml, "y_values", "v", 1), std::vector<std::string>{"-75"});
  EXPECT_EQ(Texts(xml, "settings", "y_min"), std::vector<std::string>{"-100"});
  EXPECT_EQ(Texts(xml, "y_grid_values", "v").size(), 21u) << "-100 to 100 by 10";
  EXPECT_NE(xml.find("<graph href=\"graph2.xsl\">"), std::string::npos);
}

TEST_F(GraphDocument, GivenXBoundsLeaveOutThePositionsOutsideThem) {
  Load(4, {Number(0), Number(5), Number(10)}, {{Number(1), Number(2), Number(3)}});
  VGraphSVG::Input settings;
  settings.hasXMin = settings.hasXMax = true;
  settings.xMin = Number(2), settings.xMax = Number(8);
  settings.xProp = true;
  Settings(settings);
  ASSERT_TRUE(graph->BuildGraphDocument(xml));
  EXPECT_NE(xml.find("href=\"graph4_xprop.xsl\""), std::string::npos);
  EXPECT_EQ(Texts(xml, "x_values", "v"), std::vector<std::string>{"5"});
  EXPECT_EQ(Texts(xml, "x_values", "s"), std::vector<std::string>{"2048"});
  EXPECT_EQ(Texts(xml, "y_values", "v"), std::vector<std::string>{"2"});
  EXPECT_FALSE(Texts(xml, "x_grid_values", "s").empty());
}

TEST_F(GraphDocument, SettingsAndLegendComeFirstInTheirOrder) {
  Load(1, {Text("north"), Text("south")}, {{Number(3), Number(7)}, {Number(12), Number(1)}});
  VGraphSVG::Input settings;
  settings.yGrid = true;
  settings.hasLegend = true;
  settings.legend = {"2025", "2026 <new>"};
  Settings(settings);
  ASSERT_TRUE(graph->BuildGraphDocument(xml));
  EXPECT_NE(xml.find("<settings><x_grid>false</x_grid><y_grid>true</y_grid><x_type>0</x_type><y_type>3</y_type>"
                     "<y_min>0</y_min><y_max>12</y_max></settings><legend><v>2025</v><v>2026 &lt;new&gt;</v></legend>"
                     "<x_values><v>north</v><v>south</v></x_values><x_grid_values></x_grid_values>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(Texts(xml, "y_grid_values", "v").size(), 13u) << "0 to 12 by 1";
}

TEST_F(GraphDocument, RefusedModels) {
  Load(1, {Number(1), Number(2)}, {{Number(1), Number(2)}, {Number(3), Number(4)}, {Number(5), Number(6)}});
  VGraphSVG::Input legend;
  legend.hasLegend = true;
  legend.legend = {"one", "two"};
  Settings(legend);
  EXPECT_FALSE(graph->BuildGraphDocument(xml)) << "two legend texts for three series";
  EXPECT_TRUE(xml.empty());
  Load(7, {Number(1), Number(2)}, {{Number(1), Number(2)}});
  EXPECT_TRUE(graph->BuildGraphDocument(xml)) << "a pie takes its legend from its x values";
  Load(1, {Number(1)}, {{Text("x")}});
  EXPECT_FALSE(graph->BuildGraphDocument(xml)) << "texts as y values";
  Load(12, {Number(1)}, {{Number(1)}});
  EXPECT_FALSE(graph->BuildGraphDocument(xml)) << "a kind without stylesheet";
  Load(1, {}, {{}});
  EXPECT_FALSE(graph->BuildGraphDocument(xml)) << "no values";
}

TEST_F(GraphDocument, DrawnThroughTheProgramsStylesheetsIntoAnSVGPicture) {
  const std::filesystem::path folder = std::filesystem::path(QZ_SOURCE_DIR) / "app/Resources/XSL";
  for (sLONG kind : {1, 2, 3, 4, 5, 6, 7, 8, 2007}) {
    Load(kind, {Text("a"), Text("b"), Text("c")}, {{Number(3), Number(7), Number(12)}});
    nexa::VPicture picture;
    std::string error;
    ASSERT_TRUE(graph->RenderGraphPicture(false, folder, picture, &error)) << "kind " << kind << ": " << error;
    EXPECT_EQ(picture.GetWidth(), 480) << kind;
    EXPECT_EQ(picture.GetHeight(), 320) << kind;
  }
  nexa::VPicture picture;
  EXPECT_FALSE(graph->RenderGraphPicture(true, folder, picture)) << "a pie is not drawn again by its settings";
  Load(1, {Text("a")}, {{Number(1)}});
  EXPECT_FALSE(graph->RenderGraphPicture(false, folder.parent_path(), picture)) << "a folder without the stylesheet";
  bool missing = false;
  EXPECT_FALSE(graph->RenderGraphPicture(false, folder / "missing", picture, nullptr, &missing));
  EXPECT_TRUE(missing);
  EXPECT_TRUE(picture.IsEmpty());
}

TEST_F(GraphDocument, DatesAlongAProportionalAxisAndDurationsUpIt) {
  auto date = [](double days) {
    GraphValue value;
    value.kind = kGraphDateTime;
    value.number = days * kDay;
    return value;
  };
  auto hours = [](double h) {
    GraphValue value;
    value.kind = kGraphDuration;
    value.number = h * kHour;
    return value;
  };
  // 1 January, 1 March and 1 June 2024 (days from 1970).
  Load(4, {date(19723), date(19783), date(19875)}, {{hours(1), hours(5), hours(3)}});
  VGraphSVG::Input settings;
  settings.xProp = settings.xGrid = settings.yGrid = true;
  Settings(settings);
  ASSERT_TRUE(graph->BuildGraphDocument(xml));
  EXPECT_NE(xml.find("href=\"graph4_xprop.xsl\""), std::string::npos);
  EXPECT_EQ(Texts(xml, "x_values", "v"),
            (std::vector<std::string>{"2024-01-01T00:00:00Z", "2024-03-01T00:00:00Z", "2024-06-01T00:00:00Z"}));
  const std::vector<std::string> positions = Texts(xml, "x_values", "s");
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], "0");
  EXPECT_LT(std::stod(positions[1]), std::stod(positions[2]));
  EXPECT_LE(std::stod(positions[2]), 4096);
  const std::vector<std::string> xGrid = Texts(xml, "x_grid_values", "v");
  ASSERT_GE(xGrid.size(), 2u);
  EXPECT_EQ(xGrid.front(), "2024-01-01T00:00:00Z");
  // The y axis starts an hour below the shortest and steps by whole hours.
  const std::vector<std::string> yGrid = Texts(xml, "y_grid_values", "v");
  ASSERT_FALSE(yGrid.empty());
  EXPECT_EQ(yGrid.front(), "00:00:00");
  EXPECT_EQ(Texts(xml, "settings", "y_min"), std::vector<std::string>{}) << "only a numeric y axis gives its bounds";
  nexa::VPicture picture;
  std::string error;
  EXPECT_TRUE(graph->RenderGraphPicture(false, std::filesystem::path(QZ_SOURCE_DIR) / "app/Resources/XSL", picture, &error))
      << error;
}

class GraphCommands : public SharedDatabaseTest {};

TEST_F(GraphCommands, CommandsCheckTheirPictureAndTheirArrays) {
  // A text variable is no picture to draw into.
  EXPECT_EQ(Run("Text array(aX;2)\rReal array(aY;2)\rvT:=\"\"\rDraw graph(vT;1;aX;aY)"), 21);
  // Series of other sizes than the x values draw nothing; the test program has no XSL folder, so
  // a usable graph stops there with the toolbox's error.
  EXPECT_EQ(Run("Declare picture(vP)\rText array(aX;2)\rReal array(aY;3)\rDraw graph(vP;1;aX;aY)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_NE(Run("Declare picture(vP)\rText array(aX;2)\rReal array(aY;2)\rDraw graph(vP;1;aX;aY)"), 0);
  // A graph that cannot be drawn ends before the folder is looked for: pointers are no values.
  EXPECT_EQ(Run("Declare picture(vP)\rText array(aX;1)\rPointer array(aY;1)\rDraw graph(vP;1;aX;aY)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(GraphCommands, PrintingFormOpensAndClosesAndTheUnsupportedCommandIsAnError) {
  EXPECT_EQ(Run("Open printing form([Item];\"NoSuchForm\")"), 81);
  EXPECT_EQ(Run("Close printing form"), 0);
  EXPECT_EQ(Run("Unsupported command"), 21);
}

}  // namespace
