#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/commands/tests/ChartCommandsFixture.h"
#include "plugins/chart/document/ChartFile.h"
#include "fuzz/HeapPeak.h"
#include <algorithm>
#include "plugins/chart/render/ChartGraphKit.h"
#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/render/ChartTips.h"

TEST_F(ChartCommands, AreasOfFormsLiveFromCreateToClose) {
  // Actions 1 (created) and 2 (closing) are reported when the default area's mask asks for them.
  Call mask;
  mask.L(-1).L(0x3);
  ASSERT_EQ(Code(15, mask), 0);
  Call method;
  method.S("OnChartEvent");
  ASSERT_EQ(Code(16, method), 0);
  FormArea area{*this};
  EXPECT_EQ(area.Send(QZ_AREA_CREATE).message, QZ_AREA_ACTION);
  const int32_t reference = area.Reference();
  ASSERT_NE(reference, 0);
  ChartArea* a = FindArea(reference);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->offscreen);
  EXPECT_EQ(a->areaName, "vChart");
  EXPECT_EQ(fHost.asked[-117], 1);  // the event method was looked up
  // The language reaches the area by the slot's reference.
  const int32_t id = ColumnChart(area.Reference());
  EXPECT_GT(id, 0);
  EXPECT_EQ(area.Send(QZ_AREA_CAPABILITIES).message, QZ_AREA_CAPABLE);
  const QzAreaEvent size = area.Send(QZ_AREA_MINIMUM_SIZE);
  EXPECT_EQ(size.modifiers, 121);
  EXPECT_EQ(size.message, int64_t(300 << 16 | 150));
  EXPECT_EQ(area.Send(QZ_AREA_KEY).message, QZ_AREA_NOT_HANDLED);
  EXPECT_EQ(area.Send(QZ_AREA_CLOSE).message, QZ_AREA_ACTION);
  EXPECT_EQ(area.slot, nullptr);
  EXPECT_EQ(FindArea(reference), nullptr);
  // An event for a slot that names no open area is ignored.
  area.slot = reinterpret_cast<QzHandle>(intptr_t(0x1234));
  EXPECT_EQ(area.Send(QZ_AREA_CAPABILITIES).message, 0);
}

TEST_F(ChartCommands, ClicksSelectAndTheMouseFindsObjects) {
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  auto rect = [&](double left, double top) {
    Call c;
    c.L(area.Reference()).R(left).R(top).R(left + 50).R(top + 30).I(0).ResultL();
    Run(59, c);
    return c.Long(6);
  };
  const int32_t a = rect(10, 10), b = rect(100, 10);
  ChartArea& chart = *FindArea(area.Reference());
  // Window points: the area's top-left (40, 20) is the document's origin corner.
  area.Send(QZ_AREA_MOUSE_DOWN, 40 + 20, 20 + 20);
  EXPECT_EQ(chart.selection, std::vector<int32_t>{a});
  area.Send(QZ_AREA_MOUSE_DOWN, 40 + 20, 20 + 120, 0x0200);  // shift adds
  EXPECT_EQ(chart.selection, (std::vector<int32_t>{a, b}));
  area.Send(QZ_AREA_MOUSE_DOWN, 40 + 20, 20 + 120, 0x0200);  // and takes away
  EXPECT_EQ(chart.selection, std::vector<int32_t>{a});
  area.Send(QZ_AREA_MOUSE_DOWN, 40 + 200, 20 + 300);
  EXPECT_TRUE(chart.selection.empty());
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 15, 20 + 110);
  EXPECT_EQ(chart.hoverObject, b);
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 300, 20 + 300);
  EXPECT_EQ(chart.hoverObject, 0);
  // The form moved the area: the objects follow its new top-left.
  area.rect = {100, 200, 500, 800};
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 15, 20 + 110);
  EXPECT_EQ(chart.hoverObject, 0);
  area.Send(QZ_AREA_MOUSE_OVER, 100 + 15, 200 + 110);
  EXPECT_EQ(chart.hoverObject, b);
  EXPECT_EQ(chart.lastHostRect, area.rect);
  area.rect = {40, 20, 440, 620};
  // A read-only area takes no clicks; it still copies.
  Call readOnly;
  readOnly.L(area.Reference()).I(0).I(0);
  ASSERT_EQ(Code(25, readOnly), 0);
  area.Send(QZ_AREA_MOUSE_DOWN, 40 + 20, 20 + 20);
  EXPECT_TRUE(chart.selection.empty());
  area.Send(QZ_AREA_SELECT_ALL);
  EXPECT_TRUE(chart.selection.empty());
  Call select;
  select.L(area.Reference()).L(b).I(1);
  Run(75, select);
  area.Send(QZ_AREA_COPY);
  FormArea other{*this};
  other.rect = {40, 700, 440, 1300};
  other.Send(QZ_AREA_CREATE);
  other.Send(QZ_AREA_PASTE);
  Call count;
  count.L(other.Reference()).L(-1).ResultL();
  Run(88, count);
  EXPECT_EQ(count.Long(2), 1);
  // Clicking into the other area deselects the first one that was deselected last.
  area.Send(QZ_AREA_SELECTED);
  EXPECT_TRUE(chart.shown);
  area.Send(QZ_AREA_DESELECTED);
  EXPECT_FALSE(chart.shown);
  EXPECT_EQ(Globals()->focusArea, area.Reference());
  other.Send(QZ_AREA_MOUSE_DOWN, 60, 720);
  EXPECT_EQ(Globals()->focusArea, 0);
  EXPECT_TRUE(FindArea(other.Reference())->shown);
  other.Send(QZ_AREA_CLOSE);
  area.Send(QZ_AREA_CLOSE);
}

// The area a click leaves is deselected before the clicked one is selected, and each reports its
// own action to the event method: 4 (bit 8) for the one left, 3 (bit 4) for the one clicked.
TEST_F(ChartCommands, AFocusMoveReportsTheDeselectOfTheAreaLeft) {
  std::vector<std::array<int32_t, 2>> reported;  // area, action bit
  fHost.services = [&](int16_t selector, QzHostCallBlock* block) {
    if (selector == 117) {
      block->long1 = 7;
      return;
    }
    if (selector != 118) {
      block->error = -1;
      return;
    }
    std::array<int32_t, 2> call{};
    for (size_t i = 0; i < 2; ++i) std::memcpy(&call[i], block->variableArea + 5 * i + 1, 4);
    reported.push_back(call);
  };
  Call mask;
  mask.L(-1).L(0x4 | 0x8);
  ASSERT_EQ(Code(15, mask), 0);
  Call method;
  method.S("OnChartEvent");
  ASSERT_EQ(Code(16, method), 0);
  FormArea a{*this}, b{*this};
  b.rect = {40, 700, 440, 1300};
  a.Send(QZ_AREA_CREATE);
  b.Send(QZ_AREA_CREATE);
  a.Send(QZ_AREA_SELECTED);
  // The host's deselect that keeps the area shown: the next click elsewhere deselects it.
  a.Send(QZ_AREA_DESELECTED, 0, 0, 0, 1);
  ASSERT_TRUE(FindArea(a.Reference())->shown);
  reported.clear();
  b.Send(QZ_AREA_MOUSE_DOWN, 60, 720);
  EXPECT_FALSE(FindArea(a.Reference())->shown);
  EXPECT_TRUE(FindArea(b.Reference())->shown);
  const std::vector<std::array<int32_t, 2>> expected = {{a.Reference(), 8}, {b.Reference(), 4}};
  EXPECT_EQ(reported, expected);
  a.Send(QZ_AREA_CLOSE);
  b.Send(QZ_AREA_CLOSE);
}

// The form editor's view of an area (event 26, an area never created): the field that keeps its
// chart named in black, red when none can.
TEST_F(ChartCommands, TheDesignViewNamesTheFieldThatKeepsTheChart) {
  fHost.services = [](int16_t selector, QzHostCallBlock* b) {
    static const char* const kNames[] = {"title", "vChart_", "vText_"};
    const auto put = [b](const std::string& text) {
      b->name[0] = uint8_t(text.size());
      std::memcpy(b->name + 1, text.data(), text.size());
    };
    if (b->param1 != 2) {
      b->error = -1;
      return;
    }
    if (selector == 10) b->long1 = 3;
    else if (selector == 11) put("Sales");
    else if (selector == 12 && b->param2 >= 1 && b->param2 <= 3) put(kNames[b->param2 - 1]), b->long1 = b->param2 == 2 ? 3 : 0;
    else b->error = -1;
  };
  struct Seen {
    int64_t answer;
    int red, black;
  };
  const auto draw = [&](const char* name, uint16_t table) {
    std::vector<uint32_t> pixels(300 * 60, 0x00FFFFFF);
    QzAreaOffscreen offscreen{pixels.data(), 300, 300, 60};
    QzAreaEvent e{};
    e.what = QZ_AREA_DESIGN_DRAW;
    e.modifiers = table;
    e.picture = &offscreen;
    std::array<int16_t, 4> rect{0, 0, 60, 300};
    std::array<uint8_t, 256> pascal{};
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal.data() + 1, name, pascal[0]);
    QzHandle slot = nullptr;
    QzAreaEventBlock block{&e, rect.data(), pascal.data(), &slot};
    ChartEntry(1, &block, &fData, &fResult);
    EXPECT_EQ(slot, nullptr) << "nothing is created";
    Seen seen{e.message, 0, 0};
    // Inside the frame: red text, or black.
    for (int y = 2; y < 58; ++y)
      for (int x = 2; x < 298; ++x) {
        const uint32_t p = pixels[size_t(y) * 300 + size_t(x)];
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), bl = int(p & 0xFF);
        seen.red += r > 160 && g < 90 && bl < 90;
        seen.black += r < 90 && g < 90 && bl < 90;
      }
    return seen;
  };
  const Seen kept = draw("vChart", 2), other = draw("vText", 2), none = draw("vNothing", 2), noTable = draw("vChart", 0);
  EXPECT_EQ(kept.answer, QZ_AREA_DESIGN_DRAWN);
  EXPECT_GT(kept.black, 20);
  EXPECT_EQ(kept.red, 0);
  EXPECT_GT(other.black, 20) << "a field of another type is named, not warned of";
  EXPECT_GT(none.red, 20);
  EXPECT_GT(noTable.red, 20);
  EXPECT_EQ(fHost.asked[-17], 0) << "no field is read";
}

TEST_F(ChartCommands, TheHostShowsTheContentAsAPicture) {
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  QzAreaEvent empty = area.Send(QZ_AREA_PICTURE);
  EXPECT_EQ(empty.picture, nullptr);
  EXPECT_EQ(empty.when, 0u);
  ColumnChart(area.Reference());
  QzAreaEvent e = area.Send(QZ_AREA_PICTURE);
  ASSERT_NE(e.picture, nullptr);
  EXPECT_EQ(e.message, int64_t(reinterpret_cast<intptr_t>(e.picture)));
  ASSERT_GT(e.when, 8u);
  EXPECT_EQ(0, std::memcmp(e.picture, "\x89PNG", 4));
  // The host gives the block back.
  QzAreaEvent done{};
  done.what = QZ_AREA_PICTURE_DONE;
  done.picture = e.picture;
  QzAreaEventBlock block{&done, area.rect.data(), area.name.data(), &area.slot};
  ChartEntry(1, &block, &fData, &fResult);
  EXPECT_EQ(done.picture, nullptr);
  area.Send(QZ_AREA_CLOSE);
}

// The mouse resting on a graph's part shows its tip through the host, once, after 20 ticks.
TEST_F(ChartCommands, TipsOfThePartsUnderTheMouse) {
  std::vector<std::pair<std::string, std::array<int32_t, 4>>> shown;
  std::vector<std::array<int32_t, 4>> pointed;  // the point method's four numbers
  fHost.services = [&](int16_t selector, QzHostCallBlock* block) {
    if (selector == 117) {
      block->long1 = std::string(reinterpret_cast<const char*>(block->name + 1), block->name[0]) == "OnPoint" ? 7 : 0;
      return;
    }
    if (selector == 118) {
      std::array<int32_t, 4> numbers{};
      for (size_t i = 0; i < 4; ++i) std::memcpy(&numbers[i], block->variableArea + 5 * i + 1, 4);
      pointed.push_back(numbers);
      return;
    }
    if (selector != 305) {
      block->error = -1;
      return;
    }
    shown.emplace_back(std::string(reinterpret_cast<const char*>(block->name + 1), block->name[0]),
                       std::array<int32_t, 4>{block->long1, block->long2, block->long3, block->long4});
  };
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  const int32_t id = ColumnChart(area.Reference());
  ASSERT_GT(id, 0);
  ChartArea& chart = *FindArea(area.Reference());
  // Every point of the area in turn, the mouse resting on each: tips are off by default.
  auto sweep = [&] {
    shown.clear();
    for (int16_t v = 40; v < 440; v += 3)
      for (int16_t h = 20; h < 620; h += 3) {
        area.Send(QZ_AREA_MOUSE_OVER, v, h);
        area.ticks += 25;
        area.Send(QZ_AREA_IDLE, v, h);
      }
  };
  sweep();
  EXPECT_TRUE(shown.empty());
  Call tips;
  tips.L(area.Reference()).L(id).I(7).I(1).I(1).I(0).S("").S("").S("");
  ASSERT_EQ(Code(117, tips), 0);
  sweep();
  // The tips of the columns, each over its column's rectangle.
  std::set<std::string> texts;
  for (const auto& [text, rect] : shown) {
    texts.insert(text);
    EXPECT_LT(rect[0], rect[2]);
    EXPECT_LT(rect[1], rect[3]);
  }
  // (The two columns of 5 stand at the axis minimum and have no height.)
  const std::set<std::string> expected = {"Q2 / N : 10", "Q3 / N : 15", "Q4 / N : 20", "Q1 / S : 25", "Q2 / S : 30",
                                          "Q3 / S : 35", "Q4 / S : 40", "Q1 / W : 45", "Q2 / W : 50", "Q4 / W : 50"};
  EXPECT_EQ(texts, expected);
  ASSERT_FALSE(shown.empty());
  // Back on the last column: not before 20 ticks, not after a click, and once.
  const auto [text, rect] = shown.back();
  const int16_t v = int16_t((rect[0] + rect[2]) / 2), h = int16_t((rect[1] + rect[3]) / 2);
  shown.clear();
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 2, 20 + 2);
  area.Send(QZ_AREA_MOUSE_OVER, v, h);
  EXPECT_FALSE(chart.tipPending.empty());
  area.ticks += 19;
  area.Send(QZ_AREA_IDLE, v, h);
  EXPECT_TRUE(shown.empty());
  area.Send(QZ_AREA_MOUSE_DOWN, v, h);
  area.ticks += 30;
  area.Send(QZ_AREA_IDLE, v, h);
  EXPECT_TRUE(shown.empty());
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 2, 20 + 2);
  area.Send(QZ_AREA_MOUSE_OVER, v, h);
  area.ticks += 20;
  area.Send(QZ_AREA_IDLE, v, h);
  area.ticks += 20;
  area.Send(QZ_AREA_IDLE, v, h);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, text);
  // Mode 2 wants the command key held.
  Call withKey;
  withKey.L(area.Reference()).L(id).I(-1).I(-1).I(2).I(-1).S("").S("").S("");
  ASSERT_EQ(Code(117, withKey), 0);
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 2, 20 + 2);
  area.Send(QZ_AREA_MOUSE_OVER, v, h);
  EXPECT_TRUE(chart.tipPending.empty());
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 2, 20 + 2);
  area.Send(QZ_AREA_MOUSE_OVER, v, h, 0x0100);
  EXPECT_EQ(chart.tipPending, text);
  // A point method named in the tip options is run when the mouse comes to a data point.
  Call method;
  method.L(area.Reference()).L(id).I(-1).I(-1).I(-1).I(-1).S("").S("").S("OnPoint");
  ASSERT_EQ(Code(117, method), 0);
  Call value;
  value.L(area.Reference()).L(id).L(77);
  ASSERT_EQ(Code(67, value), 0);
  area.Send(QZ_AREA_MOUSE_OVER, 40 + 2, 20 + 2);
  area.Send(QZ_AREA_MOUSE_OVER, v, h);
  area.Send(QZ_AREA_MOUSE_OVER, v, int16_t(h + 1));  // the same point still
  ASSERT_EQ(pointed.size(), 1u);
  EXPECT_EQ(pointed[0][0], area.Reference());
  EXPECT_EQ(pointed[0][1], 77);
  EXPECT_EQ(text, "Q" + std::to_string(pointed[0][2]) + " / " + std::string(1, "NSW"[pointed[0][3] - 1]) +
                      text.substr(text.find(" : ")));
  area.Send(QZ_AREA_CLOSE);
}

// The arrow tool's drag: a press on the selection and its release elsewhere move the selection by
// the mouse's way (a point a pixel); a release where it was pressed is a click; a read-only area
// moves nothing; a move off the document is refused.
TEST_F(ChartCommands, ADragMovesTheSelection) {
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  const int32_t reference = area.Reference();
  Call rect;
  rect.L(reference).R(10).R(10).R(60).R(40).I(0).ResultL();
  ASSERT_EQ(Code(59, rect), 0);
  const int32_t id = rect.Long(6);
  auto frame = [&] {
    Call c;
    c.L(reference).L(id).R(0).R(0).R(0).R(0);
    Code(68, c);
    return std::array<double, 4>{c.Real(2), c.Real(3), c.Real(4), c.Real(5)};
  };
  const std::array<double, 4> start = frame();
  // The area's top-left is at (20, 40) of the window: the rectangle's middle at (55, 65).
  area.Send(QZ_AREA_MOUSE_DOWN, 65, 55);  // selects it
  area.Send(QZ_AREA_MOUSE_UP, 66, 56);    // within two pixels: no move
  EXPECT_EQ(frame(), start);
  area.Send(QZ_AREA_MOUSE_DOWN, 65, 55);
  area.Send(QZ_AREA_MOUSE_UP, 75, 75);
  EXPECT_EQ(frame(), (std::array<double, 4>{start[0] + 20, start[1] + 10, start[2] + 20, start[3] + 10}));
  area.Send(QZ_AREA_MOUSE_DOWN, 75, 75);
  area.Send(QZ_AREA_MOUSE_UP, 30000, 30000);  // far off the document
  EXPECT_EQ(frame(), (std::array<double, 4>{start[0] + 20, start[1] + 10, start[2] + 20, start[3] + 10}));
  // A press on nothing deselects: its release moves nothing.
  area.Send(QZ_AREA_MOUSE_DOWN, 300, 500);
  area.Send(QZ_AREA_MOUSE_UP, 65, 55);
  EXPECT_EQ(frame(), (std::array<double, 4>{start[0] + 20, start[1] + 10, start[2] + 20, start[3] + 10}));
  Call readOnly;
  readOnly.L(reference).I(0).I(0);
  ASSERT_EQ(Code(25, readOnly), 0);
  area.Send(QZ_AREA_MOUSE_DOWN, 75, 75);
  area.Send(QZ_AREA_MOUSE_UP, 95, 95);
  EXPECT_EQ(frame()[0], start[0] + 20);
  area.Send(QZ_AREA_CLOSE);
}

TEST_F(ChartCommands, AClickOnASelectedGraphSelectsTheElementUnderItAndADragMovesItsLegend) {
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  const int32_t id = ColumnChart(area.Reference());
  ChartArea& chart = *FindArea(area.Reference());
  ChartObject* o = chart.document->FindObject(id, false);
  ASSERT_NE(o, nullptr);
  GraphRecord& g = *o->graph;
  const vuzorere::QDRect r = ObjectPixelRect(*chart.document, *o);
  auto dataMode = [&] {
    Call c;
    c.L(area.Reference()).L(id).I(-1).L(-1);
    EXPECT_EQ(Code(50, c), 0);
    return std::pair<int32_t, int32_t>{c.Word(2), c.Long(3)};
  };
  // The creation choices the graph keeps are no selection.
  g.SetI16(graph::kSourceTable, 3);
  g.SetI16(graph::kSourceFields, 1);
  EXPECT_EQ(dataMode(), (std::pair<int32_t, int32_t>{0, 0}));
  // Points of the graph, from its frame's top-left: on a major value grid line, on a column of
  // the second series.
  LayoutGraph(g);
  std::pair<int32_t, int32_t> onGrid{-1, -1}, onSeries{-1, -1};
  for (int32_t v = 0; v < 300; ++v)
    for (int32_t h = 0; h < 400; ++h) {
      const int32_t element = GraphElementAtPoint(g, h, v);
      if (element == GraphElement(kMajorGridPart, 1) && onGrid.first < 0) onGrid = {h, v};
      if (element == GraphElement(kSeriesPart, 2) && onSeries.first < 0) onSeries = {h, v};
    }
  ASSERT_GE(onGrid.first, 0);
  ASSERT_GE(onSeries.first, 0);
  auto click = [&](std::pair<int32_t, int32_t> p) {
    const int16_t v = int16_t(40 + r.top + p.second), h = int16_t(20 + r.left + p.first);
    area.Send(QZ_AREA_MOUSE_DOWN, v, h);
    area.Send(QZ_AREA_MOUSE_UP, v, h);
  };
  // The first click selects the graph, the second the grid line under it, then a series.
  click(onGrid);
  EXPECT_EQ(chart.selection, std::vector<int32_t>{id});
  EXPECT_EQ(dataMode(), (std::pair<int32_t, int32_t>{0, 0}));
  click(onGrid);
  EXPECT_EQ(dataMode(), (std::pair<int32_t, int32_t>{6, 2}));
  click(onSeries);
  EXPECT_EQ(dataMode(), (std::pair<int32_t, int32_t>{8, 200}));
  // The area shows the series' handles; deselected, the graph keeps no element.
  std::vector<uint32_t> selected(600 * 400, 0xFFFFFF), plain(600 * 400, 0xFFFFFF);
  QzAreaOffscreen offscreen{selected.data(), 600, 600, 400};
  QzAreaEvent update{};
  update.what = QZ_AREA_UPDATE;
  update.picture = &offscreen;
  QzAreaEventBlock block{&update, area.rect.data(), area.name.data(), &area.slot};
  ChartEntry(1, &block, &fData, &fResult);
  click({-5, -5});
  EXPECT_EQ(dataMode(), (std::pair<int32_t, int32_t>{0, 0}));
  offscreen.pixels = plain.data();
  ChartEntry(1, &block, &fData, &fResult);
  for (auto* pixels : {&selected, &plain})
    for (uint32_t& p : *pixels) p &= 0xFFFFFF;
  EXPECT_NE(selected, plain);
  // A drag that starts on the selected legend moves the legend inside the graph, not the graph.
  const vuzorere::QDRect legend = LegendRectOf(g, PlotRectOf(g));
  ASSERT_FALSE(legend.IsEmpty());
  const std::pair<int32_t, int32_t> onLegend{(legend.left + legend.right) / 2 - FrameOf(g).left,
                                             (legend.top + legend.bottom) / 2 - FrameOf(g).top};
  click(onLegend);  // the graph
  click(onLegend);  // its legend
  ASSERT_EQ(dataMode(), (std::pair<int32_t, int32_t>{2, 0}));
  const auto bounds = o->Bounds();
  const int16_t v = int16_t(40 + r.top + onLegend.second), h = int16_t(20 + r.left + onLegend.first);
  area.Send(QZ_AREA_MOUSE_DOWN, v, h);
  area.Send(QZ_AREA_MOUSE_UP, int16_t(v + 10), int16_t(h + 15));
  EXPECT_EQ(o->Bounds(), bounds);
  const vuzorere::QDRect moved = LegendRectOf(g, PlotRectOf(g));
  EXPECT_EQ(moved.left, legend.left + 15);
  EXPECT_EQ(moved.top, legend.top + 10);
  area.Send(QZ_AREA_CLOSE);
}

// With the command key a drag on a selected graph stays inside it: from a slice that is not
// selected it selects that slice; from the selected slice it pulls the slice out; the graph never
// moves. Without the key a drag from an element not selected moves the graph.
TEST_F(ChartCommands, ACommandDragSelectsAndPullsAPiesSlice) {
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  const int32_t id = ColumnChart(area.Reference(), 6);
  ChartArea& chart = *FindArea(area.Reference());
  ChartObject* o = chart.document->FindObject(id, false);
  ASSERT_NE(o, nullptr);
  GraphRecord& g = *o->graph;
  LayoutGraph(g);
  const vuzorere::QDRect r = ObjectPixelRect(*chart.document, *o), frame = FrameOf(g);
  const PieShape pie = PieShapeOf(g, PlotRectOf(g));
  ASSERT_GE(pie.slices.size(), 2u);
  // A slice's middle direction, degrees clockwise from 12 o'clock, and a point halfway out on it.
  auto direction = [&](size_t slice) {
    const double a = (pie.first + pie.slices[slice].start + pie.slices[slice].arc / 2.0) * M_PI / 180;
    return std::pair<double, double>{std::sin(a), -std::cos(a)};
  };
  auto inWindow = [&](size_t slice, double distance) {
    const auto [dh, dv] = direction(slice);
    const double h = pie.centres[slice].h + dh * distance - frame.left, v = pie.centres[slice].v + dv * distance - frame.top;
    return std::pair<int16_t, int16_t>{int16_t(20 + r.left + std::lround(h)), int16_t(40 + r.top + std::lround(v))};
  };
  auto explosion = [&](size_t slice) {
    return g.slices.size() >= 2 + 8 * (slice + 1) ? GetAt<int32_t>(g.slices.data(), 2 + 8 * slice) : 0;
  };
  auto drag = [&](size_t slice, double outwards, uint16_t modifiers) {
    const auto [h, v] = inWindow(slice, pie.radius / 2.0);
    const auto [dh, dv] = direction(slice);
    area.Send(QZ_AREA_MOUSE_DOWN, v, h, modifiers);
    area.Send(QZ_AREA_MOUSE_UP, int16_t(v + std::lround(dv * outwards)), int16_t(h + std::lround(dh * outwards)), modifiers);
  };
  const auto bounds = o->Bounds();
  // The first click selects the graph, the second its first slice.
  for (int i = 0; i < 2; ++i) drag(0, 0, 0);
  ASSERT_EQ(GetAt<int32_t>(g.rec.data(), graph::kSelection), GraphElement(kSeriesPart, 1));
  // A command-drag from the second slice selects it and moves nothing.
  drag(1, 30, QZ_AREA_MOD_COMMAND);
  EXPECT_EQ(GetAt<int32_t>(g.rec.data(), graph::kSelection), GraphElement(kSeriesPart, 2));
  EXPECT_EQ(o->Bounds(), bounds);
  EXPECT_EQ(explosion(1), 0);
  // Dragged again with the key, the selected slice comes out; dragged inwards past its centre it
  // goes back to 0, not beyond.
  drag(1, 30, QZ_AREA_MOD_COMMAND);
  EXPECT_EQ(o->Bounds(), bounds);
  EXPECT_GT(explosion(1), 0);
  EXPECT_EQ(explosion(0), 0);
  drag(1, -200, QZ_AREA_MOD_COMMAND);
  EXPECT_EQ(explosion(1), 0);
  EXPECT_EQ(o->Bounds(), bounds);
  // Without the key a drag from a slice not selected moves the graph.
  drag(0, 30, 0);
  EXPECT_NE(o->Bounds(), bounds);
  area.Send(QZ_AREA_CLOSE);
}

TEST_F(ChartCommands, ASelectedShapeShowsItsEightHandles) {
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  ChartArea& chart = *FindArea(area.Reference());
  auto o = NewChartObject(kRectangle);
  const auto [left, top] = DocumentOrigin(*chart.document);
  o->SetBounds({top - 20 * 1024, left + 20 * 1024, top - 60 * 1024, left + 120 * 1024});
  SetAt<uint16_t>(o->rec.data(), 2, 2);  // selected
  chart.document->objects.push_back(std::move(o));
  std::vector<uint32_t> pixels(200 * 100, 0xFFFFFF);
  QzAreaOffscreen offscreen{pixels.data(), 200, 200, 100};
  QzAreaEvent update{};
  update.what = QZ_AREA_UPDATE;
  update.picture = &offscreen;
  QzAreaEventBlock block{&update, area.rect.data(), area.name.data(), &area.slot};
  ChartEntry(1, &block, &fData, &fResult);
  auto at = [&](int x, int y) { return pixels[size_t(y) * 200 + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(20, 20), 0u);   // the top-left handle, inverted white
  EXPECT_EQ(at(70, 60), 0u);   // the middle of the bottom edge
  EXPECT_EQ(at(70, 40), 0xFFFFFFu);
  area.Send(QZ_AREA_CLOSE);
}

// An area bound to its picture field whose every object was deleted keeps the empty drawing in
// the field when it loses the focus: nothing to ask, and the field no longer holds the deleted
// chart. Asked for the picture alone, the field is emptied.
TEST_F(ChartCommands, AnEmptiedDrawingIsStoredInItsFieldWithoutAsking) {
  Bytes field;  // what the host's field [1]vChart_ holds
  int stores = 0, dialogs = 0;
  fHost.services = [&](int16_t selector, QzHostCallBlock* b) {
    switch (selector) {
      case 10: b->long1 = 2; return;
      case 12: {
        const std::string name = b->param2 == 2 ? "vChart_" : "title";
        b->name[0] = uint8_t(name.size());
        std::memcpy(b->name + 1, name.data(), name.size());
        b->long1 = b->param2 == 2 ? 3 : 0;  // a picture field
        return;
      }
      case 17: {
        static QzBlock lent;
        lent = {field.data(), int64_t(field.size())};
        b->long1 = 3;
        b->textHandle = &lent;
        return;
      }
      case 18: {
        ++stores;
        const auto* value = static_cast<const QzBlock*>(b->textHandle);
        const auto* bytes = static_cast<const uint8_t*>(value->data);
        field.assign(bytes, bytes + value->size);
        return;
      }
      case 200:
      case 201: ++dialogs; b->error = -1; return;
      default: b->error = -1; return;
    }
  };
  FormArea area{*this};
  QzAreaEvent create{};
  create.what = QZ_AREA_CREATE;
  create.when = 1;  // the form's table
  QzAreaEventBlock block{&create, area.rect.data(), area.name.data(), &area.slot};
  ChartEntry(1, &block, &fData, &fResult);
  ChartArea& chart = *FindArea(area.Reference());
  ASSERT_EQ(chart.boundField, 2);
  const int32_t id = ColumnChart(area.Reference());
  area.Send(QZ_AREA_SELECTED);
  area.Send(QZ_AREA_DESELECTED);
  ASSERT_EQ(stores, 1);
  ASSERT_FALSE(field.empty());
  // The only chart deleted, then the focus lost.
  area.Send(QZ_AREA_SELECTED);
  Call select;
  select.L(area.Reference()).L(id).I(1);
  Run(75, select);
  area.Send(QZ_AREA_CLEAR);
  ASSERT_TRUE(chart.document->objects.empty());
  area.Send(QZ_AREA_DESELECTED);
  EXPECT_EQ(stores, 2);
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(chart.autoSavePending);
  // The field holds an empty document.
  std::unique_ptr<ChartDocument> settings;
  std::vector<std::unique_ptr<ChartObject>> objects;
  ASSERT_EQ(ReadChartBlock(field.data(), field.size(), &settings, &objects), 0);
  EXPECT_TRUE(settings != nullptr);
  EXPECT_TRUE(objects.empty());
  // The picture alone of an empty drawing: the field is emptied.
  chart.autoSaveMode = 1;
  Modified(chart);
  area.Send(QZ_AREA_DESELECTED);
  EXPECT_EQ(stores, 3);
  EXPECT_TRUE(field.empty());
  EXPECT_EQ(dialogs, 0);
  // A change, then the form going with its entry cancelled (70, message 1): nothing is written,
  // nothing asked; going with the entry kept (message 0), the change is written.
  Modified(chart);
  area.Send(70, 0, 0, 0, 1);
  EXPECT_EQ(stores, 3);
  EXPECT_FALSE(chart.autoSavePending);
  Modified(chart);
  area.Send(70);
  EXPECT_EQ(stores, 4);
  EXPECT_EQ(dialogs, 0);
  area.Send(QZ_AREA_CLOSE);
}

// A 3D column chart of 1,000 categories by 100 series shown in a form's area, and made a picture
// of: each stays under 100 MB at its peak (the drawing's operations were held twice on the
// screen, and grown by doubling: about 400 MB).
TEST_F(ChartCommands, ADenseThreeDimensionalChartIsShownWithinAHundredMegabytes) {
  FormArea area{*this};
  area.Send(QZ_AREA_CREATE);
  std::vector<std::string> names, seriesNames;
  for (int c = 0; c < 1000; ++c) names.push_back("C" + std::to_string(c));
  std::vector<double> values;
  for (int s = 0; s < 100; ++s) {
    seriesNames.push_back("S" + std::to_string(s));
    for (int c = 0; c < 1000; ++c) values.push_back((c * 7 + s * 13) % 50 + 1);
  }
  Array categories(names), series(seriesNames), data(values);
  Call make;
  make.L(area.Reference()).I(100).I(2).Y(&categories.a).Y(&series.a).Y(&data.a).ResultL();
  ASSERT_EQ(Code(27, make), 0);
  std::vector<uint32_t> pixels(600 * 400, 0xFFFFFF);
  QzAreaOffscreen offscreen{pixels.data(), 600, 600, 400};
  const size_t shown = QzPeakHeapGrowth([&] {
    QzAreaEvent update{};
    update.what = QZ_AREA_UPDATE;
    update.picture = &offscreen;
    QzAreaEventBlock block{&update, area.rect.data(), area.name.data(), &area.slot};
    ChartEntry(1, &block, &fData, &fResult);
  });
  EXPECT_LT(shown, size_t(100) << 20);
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }), 1000);
  Call picture;
  picture.L(area.Reference()).L(make.Long(6)).ResultP();
  const size_t pictured = QzPeakHeapGrowth([&] { Run(9, picture); });
  EXPECT_EQ(LastError(), 0);
  EXPECT_LT(pictured, size_t(100) << 20);
  area.Send(QZ_AREA_CLOSE);
}
