#include <cstdio>
#include <filesystem>
#include <tuple>
#include <unistd.h>

#include "plugins/chart/commands/tests/ChartCommandsFixture.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"

TEST_F(ChartCommands, AxisLabelsTitlesAndGrids) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  // A flat graph has no series axis.
  Call bad;
  bad.L(area).L(id).I(1).I(0).I(0).S("").I(0);
  EXPECT_EQ(Code(31, bad), 47);
  // Side 1 of a vertical chart's category axis is code 3, side 2 code 1.
  Call set;
  set.L(area).L(id).I(0).I(1).I(3).S("###").I(2);
  ASSERT_EQ(Code(31, set), 0);
  EXPECT_EQ(Graph(area, id)->rec[532], 2);
  Call get;
  get.L(area).L(id).I(0).I(0).I(0).S("").I(0);
  ASSERT_EQ(Code(30, get), 0);
  EXPECT_EQ(get.Word(3), 1);
  EXPECT_EQ(get.Word(4), 3);
  EXPECT_EQ(get.Str(5), "###");
  EXPECT_EQ(get.Word(6), 2);
  Call automatic;
  automatic.L(area).L(id).I(0).I(-1).I(-1).S("###").I(-1);
  ASSERT_EQ(Code(31, automatic), 0);
  ASSERT_EQ(Code(30, get), 0);
  EXPECT_EQ(get.Word(6), -1);
  EXPECT_EQ(get.Word(3), 1);  // an unknown code leaves the position
  // Titles: the value axis of a vertical chart is swapped: code 2 is side 1.
  Call title;
  title.L(area).L(id).I(2).I(2).I(3).S("Tons");
  ASSERT_EQ(Code(45, title), 0);
  Call readTitle;
  readTitle.L(area).L(id).I(2).I(0).I(0).S("");
  ASSERT_EQ(Code(44, readTitle), 0);
  EXPECT_EQ(readTitle.Word(3), 2);
  EXPECT_EQ(readTitle.Word(4), 3);
  EXPECT_EQ(readTitle.Str(5), "Tons");
  EXPECT_EQ(Graph(area, id)->rec[614], 1);
  // Grid lines: 0 the major, 1 the minor; another kind is 48.
  Call grid;
  grid.L(area).L(id).I(0).I(0).I(1);
  ASSERT_EQ(Code(32, grid), 0);
  EXPECT_EQ(Graph(area, id)->rec[478], 1);
  Call badGrid;
  badGrid.L(area).L(id).I(0).I(2).I(1);
  EXPECT_EQ(Code(32, badGrid), 48);
  // Ticks and crossing points.
  Call ticks;
  ticks.L(area).L(id).I(2).I(1).I(2).R(12.7).I(1);
  ASSERT_EQ(Code(34, ticks), 0);
  Call readTicks;
  readTicks.L(area).L(id).I(2).I(0).I(0).R(0).I(0);
  ASSERT_EQ(Code(33, readTicks), 0);
  EXPECT_EQ(readTicks.Word(3), 1);
  EXPECT_EQ(readTicks.Word(4), 2);
  EXPECT_EQ(readTicks.Real(5), 12);  // the value axis keeps a whole category number
  EXPECT_EQ(readTicks.Word(6), 1);
  Call badTicks;
  badTicks.L(area).L(id).I(1).I(0).I(0).R(0).I(0);
  EXPECT_EQ(Code(33, badTicks), 47);
}

TEST_F(ChartCommands, LegendPlacement) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  Call set;
  set.L(area).L(id).I(1).I(-1).I(1).I(-1).I(0).I(10).I(20);
  ASSERT_EQ(Code(39, set), 0);
  Call get;
  get.L(area).L(id).I(0).I(0).I(0).I(0).I(0).I(0).I(0);
  ASSERT_EQ(Code(38, get), 0);
  EXPECT_EQ(get.Word(2), 1);
  EXPECT_EQ(get.Word(4), 1);  // reversed
  EXPECT_EQ(get.Word(6), 0);  // custom
  EXPECT_EQ(get.Word(7), 10);
  EXPECT_EQ(get.Word(8), 20);
  for (int position = 1; position <= 8; ++position) {
    Call place;
    place.L(area).L(id).I(-1).I(-1).I(-1).I(-1).I(int16_t(position)).I(0).I(0);
    ASSERT_EQ(Code(39, place), 0);
    ASSERT_EQ(Code(38, get), 0);
    EXPECT_EQ(get.Word(6), position);
  }
  Call hide;
  hide.L(area).L(id).I(0).I(-1).I(-1).I(-1).I(9).I(0).I(0);
  ASSERT_EQ(Code(39, hide), 0);
  EXPECT_EQ(Graph(area, id)->rec[graph::kLegend], 0);
}

TEST_F(ChartCommands, DepthViewAnglesAndTheirDimensions) {
  const int32_t area = NewArea();
  const int32_t flat = ColumnChart(area);
  const int32_t deep = ColumnChart(area, 100);
  ASSERT_GT(deep, 0);
  Call angles;
  angles.L(area).L(flat).R(30).R(20);
  EXPECT_EQ(Code(49, angles), 55);
  Call deepAngles;
  deepAngles.L(area).L(deep).R(95).R(45.5);
  ASSERT_EQ(Code(49, deepAngles), 0);
  Call readAngles;
  readAngles.L(area).L(deep).R(0).R(0);
  ASSERT_EQ(Code(48, readAngles), 0);
  EXPECT_EQ(readAngles.Real(2), 25);  // 95 degrees leaves the angle
  EXPECT_EQ(readAngles.Real(3), 45.5);
  Call depth;
  depth.L(area).L(flat).I(150).I(-20);
  ASSERT_EQ(Code(47, depth), 0);
  Call readDepth;
  readDepth.L(area).L(flat).I(0).I(0);
  ASSERT_EQ(Code(46, readDepth), 0);
  EXPECT_EQ(readDepth.Word(2), 0);
  EXPECT_EQ(readDepth.Word(3), -20);
  Call pieType;
  pieType.L(area).L(flat).I(6);
  ASSERT_EQ(Code(93, pieType), 0);
  EXPECT_EQ(Code(46, readDepth), 55);
  EXPECT_EQ(readDepth.Word(2), -32000);
  // Lines and areas draw with depth; picture and point charts have none to set.
  for (auto [type, code] : {std::pair{3, 55}, {5, 55}, {4, 0}, {1, 0}}) {
    Call change;
    change.L(area).L(flat).I(int16_t(type));
    ASSERT_EQ(Code(93, change), 0) << type;
    EXPECT_EQ(Code(47, depth), code) << type;
  }
}

TEST_F(ChartCommands, ElementStyles) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  // Series 2 (index code 200): fill colour and pattern; the legend key follows.
  Call fill;
  fill.L(area).L(id).I(8).L(200).I(3).L(0x0000FF);
  ASSERT_EQ(Code(36, fill), 0);
  Call readFill;
  readFill.L(area).L(id).I(8).L(200).I(0).L(0);
  ASSERT_EQ(Code(90, readFill), 0);
  EXPECT_EQ(readFill.Word(4), 3);
  EXPECT_EQ(readFill.Long(5), 0x0000FF);
  EXPECT_EQ(GetAt<uint32_t>(Graph(area, id)->legendItems[1].fill.data(), 2), 0xFF000000u);
  // The value axis line (part 3, index code 2) and the legend's text.
  Call line;
  line.L(area).L(id).I(3).L(2).I(-1).L(-1).R(3);
  ASSERT_EQ(Code(35, line), 0);
  Call readLine;
  readLine.L(area).L(id).I(3).L(2).I(0).L(0).R(0);
  ASSERT_EQ(Code(89, readLine), 0);
  EXPECT_EQ(readLine.Real(6), 3);
  Call text;
  text.L(area).L(id).I(2).L(0).I(3).I(14).I(2).L(0x00FF00);
  ASSERT_EQ(Code(37, text), 0);
  Call readText;
  readText.L(area).L(id).I(2).L(0).I(0).I(0).I(0).L(0);
  ASSERT_EQ(Code(91, readText), 0);
  EXPECT_EQ(readText.Word(4), 3);
  EXPECT_EQ(readText.Word(5), 14);
  EXPECT_EQ(readText.Word(6), 2);
  EXPECT_EQ(readText.Long(7), 0x00FF00);
  // A series that does not exist, and an index code that names nothing, read as -32000.
  for (auto [part, index] : {std::pair{8, 900}, {3, 1}}) {
    Call missing;
    missing.L(area).L(id).I(int16_t(part)).L(index).I(0).L(0).R(0);
    EXPECT_EQ(Code(89, missing), 0);
    EXPECT_EQ(missing.Word(4), -32000);
  }
  Call nothing;
  nothing.L(area).L(id).I(8).L(100).I(0).L(-1).R(-1);
  EXPECT_EQ(Code(35, nothing), 45);
}

TEST_F(ChartCommands, DateAndSecondScales) {
  const int32_t area = NewArea();
  Array categories(std::vector<std::string>{"a", "b"});
  Array names(std::vector<std::string>{"days"});
  QzDate dates[2] = {{1, 3, 2024}, {15, 6, 2024}};
  QzArray values{QZ_ARRAY_DATE, 2, dates};
  Call make;
  make.L(area).I(2).I(1).Y(&categories.a).Y(&names.a).Y(&values).ResultL();
  ASSERT_EQ(Code(27, make), 0);
  const int32_t id = make.Long(6);
  Call linear;
  linear.L(area).L(id).I(0).I(0).I(0).I(0).R(0).R(0).R(0).R(0);
  EXPECT_EQ(Code(40, linear), 55);
  Call set;
  set.L(area).L(id).I(0).I(0).I(0).I(1).D({1, 1, 2024}).D({31, 12, 2024}).I(4).I(2).I(2).I(5);
  ASSERT_EQ(Code(43, set), 0);
  Call get;
  get.L(area).L(id).I(0).I(0).I(0).I(0).D({}).D({}).I(0).I(0).I(0).I(0);
  ASSERT_EQ(Code(42, get), 0);
  EXPECT_EQ(get.Date(6).day, 1);
  EXPECT_EQ(get.Date(6).month, 1);
  EXPECT_EQ(get.Date(6).year, 2024);
  EXPECT_EQ(get.Date(7).month, 12);
  EXPECT_EQ(get.Word(8), 4);
  EXPECT_EQ(get.Word(9), 2);
  EXPECT_EQ(get.Word(5), 1);
  EXPECT_NE(get.Word(11), 5);  // the minor interval stays while its automatic flag is set
  // The second scale belongs to XY graphs: the scale kind is tested first.
  const int32_t column = ColumnChart(area);
  Call second;
  second.L(area).L(column).I(0).I(0).I(0).I(0).R(0).R(0).R(0).R(0);
  EXPECT_EQ(Code(112, second), 31);
  Array xs(std::vector<double>{1, 2, 3});
  Array curve(std::vector<std::string>{"x", "y"});
  Array xy(std::vector<double>{1, 2, 3, 2, 4, 6});
  Call scatter;
  scatter.L(area).I(8).I(1).Y(&xs.a).Y(&curve.a).Y(&xy.a).ResultL();
  ASSERT_EQ(Code(27, scatter), 0);
  Call setSecond;
  setSecond.L(area).L(scatter.Long(6)).I(0).I(0).I(-1).I(-1).R(-5).R(5).R(-32000).R(-32000);
  ASSERT_EQ(Code(113, setSecond), 0);
  Call readSecond;
  readSecond.L(area).L(scatter.Long(6)).I(0).I(0).I(0).I(0).R(0).R(0).R(0).R(0);
  ASSERT_EQ(Code(112, readSecond), 0);
  EXPECT_EQ(readSecond.Real(6), -5);
  EXPECT_EQ(readSecond.Real(7), 5);
  Call zero;
  zero.L(area).L(scatter.Long(6)).I(-1).I(-1).I(-1).I(-1).R(-32000).R(-32000).R(0).R(1);
  EXPECT_EQ(Code(113, zero), 34);
  Call dateOnLinear;
  dateOnLinear.L(area).L(scatter.Long(6)).I(0).I(0).I(0).I(0).D({}).D({}).I(0).I(0).I(0).I(0);
  EXPECT_EQ(Code(114, dateOnLinear), 55);
}

TEST_F(ChartCommands, SeriesNamesSlicesLabelsAndTips) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  Call name;
  name.L(area).L(id).I(2).ResultS();
  ASSERT_EQ(Code(94, name), 0);
  EXPECT_EQ(name.Str(3), "S");
  Call rename;
  rename.L(area).L(id).I(2).S("South");
  ASSERT_EQ(Code(95, rename), 0);
  ASSERT_EQ(Code(94, name), 0);
  EXPECT_EQ(name.Str(3), "South");
  Call outside;
  outside.L(area).L(id).I(9).ResultS();
  EXPECT_EQ(Code(94, outside), 0);
  EXPECT_EQ(outside.Str(3), "");
  Call slice;
  slice.L(area).L(id).I(0).I(20);
  EXPECT_EQ(Code(98, slice), 55);
  Call pie;
  pie.L(area).L(id).I(6);
  ASSERT_EQ(Code(93, pie), 0);
  ASSERT_EQ(Code(98, slice), 0);
  const Bytes& slices = Graph(area, id)->slices;
  ASSERT_EQ(GetAt<int16_t>(slices.data(), 0), 4);
  EXPECT_EQ(GetAt<int32_t>(slices.data(), 2 + 8 * 3), int32_t(0.2 * 65536 + 0.5));
  // Value labels: display is stored one less; the format comes back. A pie's positions are 1
  // inside (stored 4) and 2 outside (stored 1); others leave the position.
  Call labels;
  labels.L(area).L(id).I(1).I(3).I(1).S("0.0");
  ASSERT_EQ(Code(109, labels), 0);
  EXPECT_EQ(Graph(area, id)->rec[378], 4);
  Call outsideLabels;
  outsideLabels.L(area).L(id).I(2).I(3).I(1).S("0.0");
  ASSERT_EQ(Code(109, outsideLabels), 0);
  EXPECT_EQ(Graph(area, id)->rec[378], 1);
  Call otherPosition;
  otherPosition.L(area).L(id).I(5).I(3).I(1).S("0.0");
  ASSERT_EQ(Code(109, otherPosition), 0);
  EXPECT_EQ(Graph(area, id)->rec[378], 1);
  Call readLabels;
  readLabels.L(area).L(id).I(0).I(0).I(0).S("");
  ASSERT_EQ(Code(108, readLabels), 0);
  EXPECT_EQ(readLabels.Word(2), 2);
  EXPECT_EQ(readLabels.Word(3), 3);
  EXPECT_EQ(readLabels.Word(4), 1);
  EXPECT_EQ(readLabels.Str(5), "0.0");
  EXPECT_EQ(Graph(area, id)->rec[379], 2);
  Call tips;
  tips.L(area).L(id).I(3).I(0).I(1).I(2).S("#,##0").S("").S("TipMethodWithALongName");
  ASSERT_EQ(Code(117, tips), 0);
  Call readTips;
  readTips.L(area).L(id).I(0).I(0).I(0).I(0).S("").S("").S("");
  ASSERT_EQ(Code(116, readTips), 0);
  EXPECT_EQ(readTips.Word(2), 3);
  EXPECT_EQ(readTips.Word(4), 1);
  EXPECT_EQ(readTips.Word(5), 2);
  EXPECT_EQ(readTips.Str(6), "#,##0");
  EXPECT_EQ(readTips.Str(8), "TipMethodWithAL");  // 15 characters at most
  // An area chart shows no tips: its options are neither read nor kept.
  const int32_t areaChart = ColumnChart(area, 1);
  Call areaTips;
  areaTips.L(area).L(areaChart).I(3).I(0).I(1).I(2).S("#,##0").S("").S("M");
  EXPECT_EQ(Code(117, areaTips), 55);
  Call readAreaTips;
  readAreaTips.L(area).L(areaChart).I(0).I(0).I(0).I(0).S("").S("").S("");
  EXPECT_EQ(Code(116, readAreaTips), 55);
  EXPECT_EQ(readAreaTips.Word(2), -32000);
  Call inner;
  inner.L(area).L(id).I(40).I(30).I(300).I(200);
  ASSERT_EQ(Code(111, inner), 0);
  Call readInner;
  readInner.L(area).L(id).I(0).I(0).I(0).I(0);
  ASSERT_EQ(Code(110, readInner), 0);
  EXPECT_EQ(readInner.Word(2), 40);
  EXPECT_EQ(readInner.Word(5), 200);
  Call notGraph;
  Call rect;
  rect.L(area).R(10).R(500).R(50).R(550).I(0).ResultL();
  Run(59, rect);
  notGraph.L(area).L(rect.Long(6)).I(0).I(0).I(0).I(0);
  EXPECT_EQ(Code(110, notGraph), 13);
  EXPECT_EQ(notGraph.Word(2), 0);
  Call dialog;
  dialog.L(area).I(0).ResultL();
  EXPECT_EQ(Code(500, dialog), 0);
  EXPECT_EQ(dialog.Long(2), 20);  // no window: cancelled
}

TEST_F(ChartCommands, PictureChartsShowAPicturePerSeries) {
  const int32_t area = NewArea();
  const int32_t column = ColumnChart(area);
  const int32_t id = ColumnChart(area, 3);
  ASSERT_GT(id, 0);
  // A small recorded picture: a filled square.
  vuzorere::QDPort port;
  port.OpenPicture({0, 0, 8, 8});
  port.PaintRect({0, 0, 8, 8});
  const Bytes bytes = port.ClosePicture()->Serialize();
  QzBlock picture{const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size())};
  std::string shortBytes(10, 'x');
  QzBlock tooShort{shortBytes.data(), 10};
  for (auto [graph, part, index, block, code] :
       {std::tuple{column, 8, 100, &picture, 55}, {id, 8, 100, &tooShort, 8}, {id, 8, 900, &picture, 14},
        {id, 3, 0, &picture, 14}, {id, 8, 200, &picture, 0}}) {
    Call set;
    set.L(area).L(graph).I(int16_t(part)).L(index).P(block);
    EXPECT_EQ(Code(97, set), code) << graph << " " << index;
  }
  Call get;
  get.L(area).L(id).I(8).L(200).ResultP();
  ASSERT_EQ(Code(96, get), 0);
  ASSERT_EQ(get.Block(4).size, int64_t(bytes.size()));
  EXPECT_EQ(0, std::memcmp(get.Block(4).data, bytes.data(), bytes.size()));
  // The first series keeps the picture a new picture chart gave it.
  Call first;
  first.L(area).L(id).I(8).L(100).ResultP();
  EXPECT_EQ(Code(96, first), 0);
  const Bytes token = DefaultSeriesPicture(0);
  ASSERT_EQ(first.Block(4).size, int64_t(token.size()));
  EXPECT_EQ(0, std::memcmp(first.Block(4).data, token.data(), token.size()));
  // The options: the column chart's four, then the pictures' alignment and fit.
  Array out(std::vector<double>{}, QZ_ARRAY_INTEGER);
  Call options;
  options.L(area).L(id).Y(&out.a);
  ASSERT_EQ(Code(86, options), 0);
  ASSERT_EQ(out.a.count, 8);
  EXPECT_EQ(static_cast<int16_t*>(out.a.elements)[5], 2);  // at the bottom
  // The series' columns draw the picture, clipped to each column.
  vuzorere::QDPort draw;
  draw.OpenPicture({0, 0, 300, 400});
  DrawGraph(draw, *Graph(area, id), 0, 0);
  const auto drawn = draw.ClosePicture();
  size_t squares = 0;
  for (const auto& op : drawn->ops)
    squares += op.shape == vuzorere::QDShape::kRect && op.verb == vuzorere::QDVerb::kPaint && op.rect.Width() == 8 &&
               !op.clip.IsEmpty();
  EXPECT_GE(squares, 4u);  // at least one per column of the second series
}

TEST_F(ChartCommands, AreaAndLineOptionsTravelWithTheirDocument) {
  // Areas keep their options from the record's first option byte, lines after the reference of
  // their point list: both come back from the chart block of a picture.
  for (auto [type, options] : {std::pair{1, std::vector<double>{1, 2}}, {4, std::vector<double>{1, 1, 0}}}) {
    const int32_t area = NewArea();
    const int32_t id = ColumnChart(area, type);
    ASSERT_GT(id, 0) << type;
    Array set(options);
    Call setOptions;
    setOptions.L(area).L(id).Y(&set.a);
    ASSERT_EQ(Code(87, setOptions), 0) << type;
    Call picture;
    picture.L(area).L(-2).ResultP();
    ASSERT_EQ(Code(9, picture), 0) << type;
    const int32_t loaded = NewArea();
    Call load;
    load.L(loaded).P(&picture.Block(2));
    ASSERT_EQ(Code(7, load), 0) << type;
    Array out(std::vector<double>{});
    out.a.type = QZ_ARRAY_INTEGER;
    Call get;
    get.L(loaded).L(-1).Y(&out.a);
    ASSERT_EQ(Code(86, get), 0) << type;
    ASSERT_EQ(out.a.count, int32_t(options.size())) << type;
    for (size_t i = 0; i < options.size(); ++i)
      EXPECT_EQ(static_cast<int16_t*>(out.a.elements)[i], int16_t(options[i])) << type << " " << i;
  }
}

TEST_F(ChartCommands, TypeOptionsTheTypeCannotTakeAreAnswered) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area, 4);
  // Markers are drawn or not: a line chart has no third kind of them.
  Array markers(std::vector<double>{0, 0, 2});
  Call set;
  set.L(area).L(id).Y(&markers.a);
  EXPECT_EQ(Code(87, set), 62);
  EXPECT_NE(ChartErrorText(62).find("option value"), std::string::npos);
  EXPECT_EQ(Graph(area, id)->rec[644 + 6], 1);
  // The values it takes are applied all the same.
  Array horizontal(std::vector<double>{1, 0, 0});
  Call ok;
  ok.L(area).L(id).Y(&horizontal.a);
  EXPECT_EQ(Code(87, ok), 0);
  EXPECT_EQ(Graph(area, id)->rec[644 + 4], 1);
  EXPECT_EQ(Graph(area, id)->rec[644 + 6], 0);
}

TEST_F(ChartCommands, UnicodeTextsSurviveASaveAndAReopen) {
  const std::string name = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F \xE2\x9C\x93";  // Серия ✓
  const std::string athens = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1";            // Αθήνα
  const std::string sales = "\xE9\x94\x80\xE5\x94\xAE \xF0\x9F\x93\x88";             // 销售 and a sign past the first plane
  const int32_t area = NewArea();
  Array categories(std::vector<std::string>{athens, "Roma"});
  Array names(std::vector<std::string>{name});
  Array values(std::vector<double>{3, 4});
  Call make;
  make.L(area).I(2).I(2).Y(&categories.a).Y(&names.a).Y(&values.a).ResultL();
  ASSERT_EQ(Code(27, make), 0);
  const int32_t id = make.Long(6);
  Call title;
  title.L(area).L(id).I(2).I(2).I(3).S(sales);
  ASSERT_EQ(Code(45, title), 0);
  auto check = [&](int32_t in, const char* when) {
    Call get;
    get.L(in).L(id).I(1).ResultS();
    ASSERT_EQ(Code(94, get), 0);
    EXPECT_EQ(get.Str(3), name) << when;
    Call readTitle;
    readTitle.L(in).L(id).I(2).I(0).I(0).S("");
    ASSERT_EQ(Code(44, readTitle), 0);
    EXPECT_EQ(readTitle.Str(5), sales) << when;
    EXPECT_EQ(Graph(in, id)->categories.Text(0), athens) << when;
  };
  check(area, "as made");
  // A name set by the command too.
  Call rename;
  rename.L(area).L(id).I(1).S(name + "!");
  ASSERT_EQ(Code(95, rename), 0);
  Call back;
  back.L(area).L(id).I(1).S(name);
  ASSERT_EQ(Code(95, back), 0);
  const auto folder = std::filesystem::temp_directory_path() / ("qzchart-unicode-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "\xD0\xB3\xD1\x80\xD0\xB0\xD1\x84.QCT").string();  // a Unicode file name too
  const int32_t opened = SavedAndReopened(area, path);
  ASSERT_NE(opened, 0);
  check(opened, "reopened");
  std::filesystem::remove_all(folder);
}

TEST_F(ChartCommands, ThreeDimensionalFacesWallsAndData) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area, 100);
  ASSERT_GT(id, 0);
  GraphRecord& g = *Graph(area, id);
  ASSERT_EQ(g.fills.size(), 9u);  // three face sets of three series
  auto colour = [&](size_t entry) { return GetAt<uint32_t>(g.fills[entry].data(), 2); };
  // Face code 0 of series 2 reaches its front, top and side faces; code 1 the front only.
  Call all;
  all.L(area).L(id).I(8).L(200).I(3).L(0x0000FF);
  ASSERT_EQ(Code(36, all), 0);
  for (size_t entry : {1, 4, 7}) EXPECT_EQ(colour(entry), 0xFF000000u) << entry;
  Call front;
  front.L(area).L(id).I(8).L(201).I(3).L(0x00FF00);
  ASSERT_EQ(Code(36, front), 0);
  EXPECT_EQ(colour(1), 0x00FF0000u);
  EXPECT_EQ(colour(4), 0xFF000000u);
  Call readTop;
  readTop.L(area).L(id).I(8).L(204).I(0).L(0);
  ASSERT_EQ(Code(90, readTop), 0);
  EXPECT_EQ(readTop.Long(5), 0x0000FF);
  // The back wall (part 1, value 1) has a fill of its own; value 4 names no wall.
  Call wall;
  wall.L(area).L(id).I(1).L(1).I(3).L(0x808080);
  ASSERT_EQ(Code(36, wall), 0);
  EXPECT_EQ(GetAt<uint32_t>(g.rec.data() + 712 + 16, 2), 0x80808000u);
  Call noWall;
  noWall.L(area).L(id).I(1).L(4).I(0).L(0);
  ASSERT_EQ(Code(90, noWall), 0);
  EXPECT_EQ(noWall.Word(4), -32000);
  // A surface needs two series, a 3D line two categories.
  Array quarters(std::vector<std::string>{"Q1", "Q2"});
  Array one(std::vector<std::string>{"N"});
  Array two(std::vector<double>{1, 2});
  Call surface;
  surface.L(area).I(103).I(2).Y(&quarters.a).Y(&one.a).Y(&two.a).ResultL();
  EXPECT_EQ(Code(27, surface), 29);
  Array single(std::vector<std::string>{"Q1"});
  Array names(std::vector<std::string>{"N", "S"});
  Call line;
  line.L(area).I(101).I(2).Y(&single.a).Y(&names.a).Y(&two.a).ResultL();
  EXPECT_EQ(Code(27, line), 27);
  // Written as SVG and PDF.
  const std::string base = ::testing::TempDir() + "chart3d-" + std::to_string(getpid());
  for (const char* type : {"SVG ", "PDF "}) {
    Call save;
    save.L(area).S(base + "." + type).S(type).I(0);
    ASSERT_EQ(Code(3, save), 0) << type;
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(base + "." + type, ec), 100u) << type;
    std::filesystem::remove(base + "." + type, ec);
    // A folder that is not there: a file error, as for PNG, and nothing left behind.
    const std::string folder = base + "-none";
    Call missing;
    missing.L(area).S(folder + "/chart." + type).S(type).I(0);
    EXPECT_EQ(Code(3, missing), -43) << type;
    EXPECT_FALSE(std::filesystem::exists(folder, ec)) << type;
    // Written beside the target under a name of its own: a user's file of any name stays.
    const std::string part = base + "." + type + ".part";
    std::FILE* mine = std::fopen(part.c_str(), "w");
    ASSERT_TRUE(mine);
    std::fputs("mine", mine);
    std::fclose(mine);
    Call again;
    again.L(area).S(base + "." + type).S(type).I(0);
    ASSERT_EQ(Code(3, again), 0) << type;
    EXPECT_EQ(std::filesystem::file_size(part, ec), 4u) << type;
    std::filesystem::remove(part, ec);
    std::filesystem::remove(base + "." + type, ec);
  }
}

TEST_F(ChartCommands, AxisLabelStylesAndFormatsAreDrawn) {
  fHost.services = [](int16_t selector, QzHostCallBlock* b) {
    if (selector == 47) AnswerFormattedNumber(b);
    else b->error = -1;
  };
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  auto texts = [&] {
    vuzorere::QDPort draw;
    draw.OpenPicture({0, 0, 300, 400});
    DrawGraph(draw, *Graph(area, id), 0, 0);
    return draw.ClosePicture()->ops;
  };
  auto sizeOf = [&](const std::string& text) {
    for (const auto& op : texts())
      if (op.shape == vuzorere::QDShape::kText && op.text == text) return int(op.size);
    return 0;
  };
  const std::string category = Graph(area, id)->categories.Text(0);
  EXPECT_EQ(sizeOf(category), 9);
  // The category labels' text style: 16 points.
  Call style;
  style.L(area).L(id).I(4).L(0).I(-1).I(16).I(-1).L(-1);
  ASSERT_EQ(Code(37, style), 0);
  EXPECT_EQ(sizeOf(category), 16);
  // The value labels' format: every number of the axis through the host.
  Call format;
  format.L(area).L(id).I(2).I(-1).I(-1).S("##0.0").I(0);
  ASSERT_EQ(Code(31, format), 0);
  size_t formatted = 0;
  for (const auto& op : texts()) formatted += op.shape == vuzorere::QDShape::kText && op.text.rfind("[##0.0 ", 0) == 0;
  EXPECT_GE(formatted, 3u);
  // Value labels in the data labels' format.
  Call labels;
  labels.L(area).L(id).I(1).I(1).I(0).S("#0");
  ASSERT_EQ(Code(109, labels), 0);
  size_t dataLabels = 0;
  for (const auto& op : texts()) dataLabels += op.shape == vuzorere::QDShape::kText && op.text.rfind("[#0 ", 0) == 0;
  EXPECT_EQ(dataLabels, size_t(Graph(area, id)->CategoryCount() * Graph(area, id)->SeriesCount()));
}
