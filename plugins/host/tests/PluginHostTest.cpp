// The interface's layout, and an area of the chart plug-in (built in the tree) driven through
// its events as a form would.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/base/VQzWindowManager.h"
#include "app/base/VWindowStack.h"
#include "app/base/taskuser.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostMenuBar.h"
#include "plugins/host/PluginHostPopupMenus.h"
#include "platform/fenestra/VMenuTracker.h"
#include "plugins/host/PluginHostTips.h"
#include "plugins/host/PluginHostWindows.h"
#include "plugins/host/PluginHostTracking.h"
#include "platform/winsys/WindowServerKeys.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginArea.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/tests/PluginHostFixture.h"
#include "runtime/QzProcessAPI.h"

TEST(PluginInterface, BlocksKeepTheirFieldOrderWithPointerSizedHandles) {
  struct Field {
    const char* name;
    size_t offset, expected;
  } fields[] = {
      {"init.hostCallback", offsetof(QzInitBlock, hostCallback), 16},
      {"init.apiVersion", offsetof(QzInitBlock, apiVersion), 24},
      {"init.entryPoint", offsetof(QzInitBlock, entryPoint), 32},
      {"init.index", offsetof(QzInitBlock, index), 40},
      {"block.name", offsetof(QzHostCallBlock, name), 10},
      {"block.handle", offsetof(QzHostCallBlock, handle), 272},
      {"block.error", offsetof(QzHostCallBlock, error), 280},
      {"block.long1", offsetof(QzHostCallBlock, long1), 284},
      {"block.real", offsetof(QzHostCallBlock, real), 300},
      {"block.string", offsetof(QzHostCallBlock, string), 322},
      {"block.textHandle", offsetof(QzHostCallBlock, textHandle), 408},
      {"block.nativeReal", offsetof(QzHostCallBlock, nativeReal), 417},
      {"block.variableArea", offsetof(QzHostCallBlock, variableArea), 420},
      {"uni.string", offsetof(QzHostCallBlockUni, string), 512},
      {"uni.text", offsetof(QzHostCallBlockUni, text), 1024},
      {"uni.objects", offsetof(QzHostCallBlockUni, objects), 1064},
      {"uni.legacy", offsetof(QzHostCallBlockUni, legacy), 1096},
  };
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
  EXPECT_EQ(sizeof(QzInitBlock), 48u);
  EXPECT_EQ(sizeof(QzHostCallBlock), 1432u);
  EXPECT_EQ(sizeof(QzHostCallBlockUni), 2528u);
  EXPECT_EQ(sizeof(QzHostCallBlock::handle), sizeof(void*));
}

TEST_F(PluginHost, AnAreaOfTheChartPluginThroughItsEvents) {
  VQzPlugin* chart = LoadChartPlugin();
  ASSERT_NE(chart, nullptr);
  VQzPluginArea area(chart->fIndex, VString("vChart"), {10, 10, 310, 410});
  ASSERT_TRUE(area.Create());
  EXPECT_NE(area.Reference(), 0);
  EXPECT_EQ(area.MinimumSize(), (std::pair<int32_t, int32_t>{300, 150}));
  EXPECT_TRUE(area.ContentPicture().empty());
  // The language reaches the area by its number: a rectangle made by the plug-in's command 59.
  int32_t reference = area.Reference(), id = 0;
  double left = 10, top = 10, right = 60, bottom = 40;
  int16_t style = 0;
  void* params[] = {&reference, &left, &top, &right, &bottom, &style, &id};
  int32_t result = 0;
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 59, params, &result, true));
  EXPECT_EQ(id, 1);
  const std::vector<uint8_t> png = area.ContentPicture();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG", 4));
  // A click on the rectangle selects it: the command's count of selected objects says so.
  area.Click(10 + 20, 10 + 30);
  int32_t selection = 0, count = 0;
  void* countParams[] = {&reference, &selection, &count};
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 88, countParams, &result, true));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(area.Close());
  EXPECT_FALSE(area.IsOpen());
  EXPECT_EQ(area.Send(QZ_AREA_CAPABILITIES).message, 0);  // a closed area is not called
}

// A form finds the chart's area command by its name; the command takes the event block, and
// the update draws the area into the form's pixels, the objects at their places from the area's
// top-left.
TEST_F(PluginHost, TheChartsAreaCommandDrawsIntoTheFormsPixels) {
  VQzPlugin* chart = LoadChartPlugin();
  ASSERT_NE(chart, nullptr);
  VQzPluginHost& host = VQzPluginHost::Get();
  const sLONG command = host.FindPluginCommandByName(VString("%QzChart"));
  ASSERT_GT(command, 0);
  EXPECT_TRUE(host.SpeaksAreaEventBlock(command));
  const sLONG plain = host.FindPluginCommandByName(VString("ChartNewOffscreenArea"));
  EXPECT_FALSE(host.SpeaksAreaEventBlock(plain));
  EXPECT_EQ(VQzPluginArea::ForAreaCommand(plain, VString("v"), {0, 0, 10, 10}), nullptr);
  std::unique_ptr<VQzPluginArea> area = VQzPluginArea::ForAreaCommand(command, VString("vChart"), {40, 20, 140, 220});
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->Create());
  // A filled rectangle from (10, 10) to (60, 40) of the area.
  int32_t reference = area->Reference(), id = 0, result = 0;
  double left = 10, top = 10, right = 60, bottom = 40;
  int16_t style = 0;
  void* params[] = {&reference, &left, &top, &right, &bottom, &style, &id};
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 59, params, &result, true));
  const int32_t width = 200, height = 100, row = 210;
  std::vector<uint32_t> pixels(size_t(row) * height, 0x00FFFFFFu);
  area->Update(pixels.data(), row, width, height);
  auto at = [&](int x, int y) { return pixels[size_t(y) * row + size_t(x)] & 0x00FFFFFFu; };
  EXPECT_NE(at(10, 10), 0x00FFFFFFu);  // its frame
  EXPECT_EQ(at(5, 5), 0x00FFFFFFu);
  EXPECT_EQ(at(100, 80), 0x00FFFFFFu);
  EXPECT_EQ(at(205, 50), 0x00FFFFFFu);  // past the width: the row's tail is not touched
  // Pixels that are no image are not drawn into.
  EXPECT_EQ(area->Update(nullptr, row, width, height).what, QZ_AREA_UPDATE);
  std::vector<uint32_t> narrow(10, 0x00FFFFFFu);
  area->Update(narrow.data(), 5, 10, 1);
  EXPECT_EQ(narrow, std::vector<uint32_t>(10, 0x00FFFFFFu));
  EXPECT_TRUE(area->Close());
}

// The window type of an external window: its option bits become options, a negative type floats
// unless it is one of the types without a floating form.
TEST(ExternalWindowStyle, TheTypesBitsGiveTypeOptionsAndFloating) {
  struct Case {
    sLONG type, expectedType, options;
    bool floating;
  } cases[] = {
      {8, 8, 1, false},          {-8, 8, 1, false},
      {-2, 2, 1, true},          {-(0x1000 | 3), 3, 9, true},
      {0x18000 | 5, 5, 0x601, false}, {-(0x1000 | 1), 1, 9, false},
      {-32, 32, 1, true},        {-4, 4, 1, false},
  };
  for (const Case& c : cases) {
    const ExternalWindowStyle style = ExternalWindowStyleOfType(c.type);
    EXPECT_EQ(style.type, c.expectedType) << c.type;
    EXPECT_EQ(style.options, c.options) << c.type;
    EXPECT_EQ(style.floating, c.floating) << c.type;
  }
}

// The chart's area in a window of its own: the window has the rectangle and title given and the
// area draws in it; a name that is no area command, or no window server, opens nothing.
TEST_F(PluginHost, AnExternalWindowShowsThePluginArea) {
  ASSERT_NE(LoadChartPlugin(), nullptr);
  const ExternalWindowStyle style = ExternalWindowStyleOfType(8);
  EXPECT_EQ(OpenExternalWindow(VString("QzChart"), {100, 50, 400, 250}, VString("Chart"), style), 0);
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  EXPECT_EQ(OpenExternalWindow(VString("NoSuchArea"), {100, 50, 400, 250}, VString("x"), style), 0);
  EXPECT_EQ(OpenExternalWindow(VString("ChartNewOffscreenArea"), {100, 50, 400, 250}, VString("x"), style), 0);
  EXPECT_EQ(OpenExternalWindow(VString(), {100, 50, 400, 250}, VString("x"), style), 0);
  const sLONG reference = OpenExternalWindow(VString("QzChart"), {100, 50, 400, 250}, VString("Chart"), style);
  ASSERT_GT(reference, 0);
  nexa::VWindow window = nexa::VWindow::FindByNativeWindow(nexa::WindowID(reference));
  ASSERT_FALSE(window.IsNull());
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.GetTitle(), VString("Chart"));
  EXPECT_EQ(window.GetBounds(), nexa::VRect(100, 50, 300, 200));
  ASSERT_NE(window.GetContentView()->FindFrameByName(VString("QzChart")), nullptr);
  window.Invalidate();
  EXPECT_TRUE(window.Update());
  // The marked name finds the same command.
  const sLONG second = OpenExternalWindow(VString("%QzChart"), {0, 0, 50, 40}, VString("Two"), style);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, reference);
  window.Close();  // the area closes with its window
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

namespace {

// A clock the test moves: idle turns are timed in ticks.
struct StepClock : nexa::IClock {
  nexa::uLONG8 ms = 1000000;
  nexa::uLONG8 GetMilliseconds() const override { return ms; }
};

struct ClockInstaller {
  StepClock clock;
  nexa::IClock* previous = nexa::VSystem::SetClock(&clock);
  ~ClockInstaller() { nexa::VSystem::SetClock(previous); }
  void Ticks(int n) { clock.ms += nexa::uLONG8(n) * 1000 / 60 + 1; }
};

// Language arrays as a method hands them to a plug-in command.
struct TextArray {
  QzArray a{QZ_ARRAY_TEXT, 0, nullptr};
  explicit TextArray(const std::vector<std::string>& texts) {
    a.count = int32_t(texts.size());
    a.elements = std::calloc(texts.size(), sizeof(QzUniText));
    for (size_t i = 0; i < texts.size(); ++i) {
      QzUniText& t = static_cast<QzUniText*>(a.elements)[i];
      t.length = int32_t(texts[i].size());
      t.units = static_cast<uint16_t*>(std::calloc(texts[i].size(), 2));
      for (size_t k = 0; k < texts[i].size(); ++k) t.units[k] = uint8_t(texts[i][k]);
    }
  }
  ~TextArray() {
    for (int32_t i = 0; i < a.count; ++i) std::free(static_cast<QzUniText*>(a.elements)[i].units);
    std::free(a.elements);
  }
};

std::array<uint8_t, 256> PascalString(const std::string& s) {
  std::array<uint8_t, 256> p{};
  p[0] = uint8_t(s.size());
  std::memcpy(p.data() + 1, s.data(), s.size());
  return p;
}

std::set<std::string> TipTexts() {
  std::set<std::string> texts;
  for (const PluginTip& tip : GetShownPluginTips()) texts.insert(tip.text.ToUTF8());
  return texts;
}

}  // namespace

// The chart plug-in's column tips: the host times the mouse's rest by the ticks of its idle and
// mouse-over events and shows the tip the plug-in asks for over the column.
TEST_F(PluginHost, TheChartShowsAColumnsTipWhereTheMouseRests) {
  VQzPlugin* chart = LoadChartPlugin();
  ASSERT_NE(chart, nullptr);
  ClockInstaller clock;
  ClearShownPluginTips();
  VQzPluginArea area(chart->fIndex, VString("vChart"), {40, 20, 440, 620});
  ASSERT_TRUE(area.Create());
  int32_t reference = area.Reference(), id = 0, result = 0;
  TextArray categories({"Q1", "Q2", "Q3", "Q4"}), names({"N", "S", "W"});
  std::vector<double> numbers{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 5, 50};
  double* elements = static_cast<double*>(std::calloc(numbers.size(), sizeof(double)));
  std::memcpy(elements, numbers.data(), numbers.size() * sizeof(double));
  QzArray values{QZ_ARRAY_REAL, int32_t(numbers.size()), elements};
  int16_t type = 2, kind = 2;
  void* make[] = {&reference, &type, &kind, &categories.a, &names.a, &values, &id};
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 27, make, &result, true));
  std::free(elements);
  ASSERT_GT(id, 0);
  // Tips on for the graph: shown whenever the mouse rests.
  int16_t content = 7, position = 1, mode = 1, form = 0;
  auto empty = PascalString("");
  auto empty2 = empty, empty3 = empty;
  void* tips[] = {&reference, &id, &content, &position, &mode, &form, empty.data(), empty2.data(), empty3.data()};
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 117, tips, &result, true));
  // The mouse over every few points of the area, resting on each longer than the plug-in waits.
  for (int16_t v = 40; v < 440; v += 4)
    for (int16_t h = 20; h < 620; h += 4) {
      area.Hover(v, h);
      clock.Ticks(25);
      area.Idle();
    }
  EXPECT_EQ(TipTexts(), (std::set<std::string>{"Q2 / N : 10", "Q3 / N : 15", "Q4 / N : 20", "Q1 / S : 25",
                                               "Q2 / S : 30", "Q3 / S : 35", "Q4 / S : 40", "Q1 / W : 45",
                                               "Q2 / W : 50", "Q4 / W : 50"}));
  const PluginTip last = GetShownPluginTips().back();
  EXPECT_LT(last.rect[0], last.rect[2]);
  EXPECT_LT(last.rect[1], last.rect[3]);
  // Back on that column from outside: nothing before the mouse has rested there, then the tip
  // once, over the column's rectangle.
  const int16_t v = int16_t((last.rect[0] + last.rect[2]) / 2), h = int16_t((last.rect[1] + last.rect[3]) / 2);
  area.Hover(42, 22);
  area.Hover(v, h);
  ClearShownPluginTips();
  clock.Ticks(10);
  area.Idle(v, h);
  EXPECT_TRUE(GetShownPluginTips().empty());
  clock.Ticks(15);
  area.Idle(v, h);
  clock.Ticks(30);
  area.Idle(v, h);
  const std::vector<PluginTip> shown = GetShownPluginTips();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, last.text);
  EXPECT_EQ(shown[0].rect, last.rect);
  EXPECT_TRUE(area.Close());
}

// Selector 305 as any plug-in calls it: the counted text cut to 81 characters, the rectangle by
// value; no text or no rectangle shows nothing and answers -1.
TEST(PluginTips, TheTipSelectorTakesItsTextAndRectangleByValue) {
  ClearShownPluginTips();
  struct Case {
    std::string text;
    std::array<int32_t, 4> rect;
    int16_t error;
    std::string shown;
  } cases[] = {
      {"Q1 / N : 5", {10, 20, 30, 40}, 0, "Q1 / N : 5"},
      {std::string(120, 'x'), {10, 20, 30, 40}, 0, std::string(81, 'x')},
      {"", {10, 20, 30, 40}, -1, ""},
      {"flat", {10, 20, 10, 40}, -1, ""},
      {"upside down", {30, 20, 10, 40}, -1, ""},
      {"out of the window's range", {10, 20, 70000, 40}, -1, ""},
  };
  for (const Case& c : cases) {
    ClearShownPluginTips();
    QzHostCallBlock block{};
    block.name[0] = uint8_t(c.text.size());
    std::memcpy(block.name + 1, c.text.data(), c.text.size());
    block.long1 = c.rect[0];
    block.long2 = c.rect[1];
    block.long3 = c.rect[2];
    block.long4 = c.rect[3];
    PluginHostCallback(-305, &block);
    EXPECT_EQ(block.error, c.error) << c.text;
    const std::vector<PluginTip> tips = GetShownPluginTips();
    if (c.shown.empty()) {
      EXPECT_TRUE(tips.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(tips.size(), 1u) << c.text;
    EXPECT_EQ(tips[0].text.ToUTF8(), c.shown);
    EXPECT_EQ(tips[0].rect, c.rect);
  }
  // Mac Roman text arrives as Unicode: 0x8A is a-umlaut.
  QzHostCallBlock block{};
  const uint8_t text[] = {3, 'M', 0x8A, 'r'};
  std::memcpy(block.name, text, sizeof text);
  block.long3 = block.long4 = 5;
  ClearShownPluginTips();
  PluginHostCallback(-305, &block);
  ASSERT_EQ(GetShownPluginTips().size(), 1u);
  EXPECT_EQ(GetShownPluginTips()[0].text.ToUTF8(), "M\xC3\xA4r");
  // Through the Unicode block the text is the block's text, cut the same way.
  QzHostCallBlockUni uni{};
  std::vector<uint16_t> units(100, u'\u00E9');
  uni.text.units = units.data();
  uni.text.length = int32_t(units.size());
  uni.legacy.long3 = uni.legacy.long4 = 5;
  ClearShownPluginTips();
  PluginEntryPoint(-305, &uni);
  EXPECT_EQ(uni.legacy.error, 0);
  ASSERT_EQ(GetShownPluginTips().size(), 1u);
  EXPECT_EQ(GetShownPluginTips()[0].text.GetLength(), 81);
  EXPECT_EQ(GetShownPluginTips()[0].text[0], u'\u00E9');
}

// Selector 47: a value as text with a display format, as the chart's tips and labels ask for it;
// a kind it does not take is refused.
TEST(PluginFormats, ValuesBecomeTextWithTheirFormat) {
  struct Case {
    int32_t kind;
    double real;
    int32_t longValue;
    const char* format;
    const char* string;  // the text value of kind 0
    int16_t error;
    const char* text;
  } cases[] = {
      {1, 35, 0, "##0.0", "", 0, "35.0"},
      {1, 1234.5, 0, "", "", 0, "1234.5"},
      {9, 0, 42, "000", "", 0, "042"},
      {0, 0, 0, "", "plain", 0, "plain"},
      {7, 0, 0, "", "", -1, ""},
  };
  for (const Case& c : cases) {
    QzHostCallBlock block{};
    block.long1 = c.kind;
    block.nativeReal = 1;
    std::memcpy(block.real, &c.real, sizeof c.real);
    block.longValue = c.longValue;
    block.name[0] = uint8_t(std::strlen(c.format));
    std::memcpy(block.name + 1, c.format, block.name[0]);
    block.string[0] = uint8_t(std::strlen(c.string));
    std::memcpy(block.string + 1, c.string, block.string[0]);
    PluginHostCallback(-47, &block);
    EXPECT_EQ(block.error, c.error) << c.text;
    if (c.error != 0) continue;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.string + 1), block.string[0]), c.text) << c.format;
  }
}

// A process with restricted calls: the data services its plug-ins ask for do nothing and report
// nothing, by the path they come through; the others still answer.
TEST(PluginRestrictedCalls, MutedSelectorsLeaveTheBlockAlone) {
  taskuser record(false, VString("restricted"), 0, 0);
  taskuser* previous = GetCurrentTaskUser();
  SetCurrentTaskUser(&record);
  record.SetRestrictedCalls(true);
  QzHostCallBlock block{};
  block.param1 = 1;
  block.long1 = 77;
  PluginHostCallback(-17, &block);  // a field's value: muted
  EXPECT_EQ(block.error, 0);
  EXPECT_EQ(block.long1, 77);
  PluginHostCallback(-40, &block);  // muted on this path
  EXPECT_EQ(block.error, 0);
  QzHostCallBlockUni uni{};
  PluginEntryPoint(-40, &uni);  // not on the Unicode path: it reaches the dispatcher, which refuses it
  EXPECT_EQ(uni.legacy.error, -1);
  uni.legacy.error = 0;
  PluginEntryPoint(-32, &uni);  // muted on the Unicode path only
  EXPECT_EQ(uni.legacy.error, 0);
  record.SetRestrictedCalls(false);
  PluginHostCallback(-17, &block);  // answered again (no database here: refused)
  EXPECT_NE(block.error, 0);
  SetCurrentTaskUser(previous);
}

// The chart's box tool follows a press itself: the host's tracking passes show its feedback and
// hand it the moves and the release the window server queued; the form sees no release, and the
// window lets the mouse go with it.
TEST_F(PluginHost, APluginFollowsAPressThroughTrackingPasses) {
  VQzPlugin* chart = LoadChartPlugin();
  ASSERT_NE(chart, nullptr);
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  {
    nexa::VWindow window = nexa::VWindow::Create(nexa::EWindowKind::Document, nexa::VRect(0, 0, 640, 480), VString("Form"));
    window.Show();
    VQzPluginArea area(chart->fIndex, VString("vChart"), {40, 20, 440, 620});
    int redraws = 0;
    area.SetRedrawHandler([](void* owner, bool) { ++*static_cast<int*>(owner); }, &redraws);
    ASSERT_TRUE(area.Create());
    int32_t reference = area.Reference(), tool = 4, none = 0;  // the rectangle tool
    void* toolParams[] = {&reference, &tool, &none};
    int32_t result = 0;
    ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 19, toolParams, &result, true));
    const nexa::WindowID native = window.GetNativeWindow();
    // The press came as an event the form handled; the drag is still queued.
    server.InjectMouseButton(native, 20 + 10, 40 + 10, nexa::kWSButtonLeft, true, 0);
    nexa::VApplication::ProcessWindowEvents(0);
    ASSERT_EQ(server.GetMouseCapture(), native);
    server.InjectMouseMove(native, 20 + 60, 40 + 40);
    server.InjectMouseMove(native, 20 + 110, 40 + 60);
    server.InjectMouseButton(native, 20 + 110, 40 + 60, nexa::kWSButtonLeft, false, 0);
    area.Click(40 + 10, 20 + 10);
    EXPECT_TRUE(area.TrackedRelease());
    // The release the passes took lets the mouse go: a later click elsewhere is not this window's.
    EXPECT_EQ(server.GetMouseCapture(), nexa::WindowID(0));
    EXPECT_GT(redraws, 0);  // the feedback was shown
    EXPECT_EQ(area.PresentedPixels(600, 400), nullptr);  // and given back with the event's end
    int32_t all = -1, count = 0;
    void* countParams[] = {&reference, &all, &count};
    ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 88, countParams, &result, true));
    EXPECT_EQ(count, 1);
    // A pass asked outside the area's events is refused and ends the tracking.
    QzTrackPass pass{};
    pass.area = reference;
    QzHostCallBlock block{};
    block.handle = &pass;
    EXPECT_TRUE(DispatchTrackingSelector(QZ_HOST_TRACK_PASS, &block));
    EXPECT_EQ(block.error, -1);
    EXPECT_EQ(pass.ended, 1);
    EXPECT_TRUE(area.Close());
  }
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

namespace {
std::vector<std::pair<int32_t, int32_t>> gBarChoices;
void RecordBarChoice(void* context, int32_t menu, int32_t item) {
  EXPECT_EQ(context, &gBarChoices);
  gBarChoices.emplace_back(menu, item);
}
}  // namespace

// A plug-in's menu bar: its menus join the application's bar, titled, with their sub-menus; a
// choice calls the plug-in back by menu and item; a block that describes no bar is refused, a
// null one takes the bar away, and so does unloading the plug-ins.
TEST_F(PluginHost, APluginsMenuBarJoinsTheApplicationsAndItsChoicesGoBack) {
  const QzPopupItem file[] = {{"New", 1, 0, 0}, {"-", 1, 0, 0}, {"Colour", 1, 0, 3}};
  const QzPopupItem style[] = {{"Bold", 1, 1, 0}};
  const QzPopupItem colours[] = {{"Red", 1, 0, 0}, {"Blue", 0, 0, 0}};
  const QzPopupItem* items[] = {file, style, colours};
  const int32_t counts[] = {3, 1, 2};
  const char* titles[] = {"File", "Style"};
  const uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0x00000000u, 0xFFFF0000u};
  const QzMenuIcon fileIcons[] = {{2, 2, red}, {0, 0, nullptr}, {65, 1, red}};  // the last too wide
  const QzMenuIcon* icons[] = {fileIcons, nullptr, nullptr};
  QzMenuBar bar{2, titles, {3, counts, items}, &RecordBarChoice, &gBarChoices, icons};
  int told = 0;
  SetPluginMenuBarListener([&] { ++told; });
  QzHostCallBlock block{};
  block.handle = &bar;
  EXPECT_TRUE(DispatchMenuBarSelector(QZ_HOST_MENU_BAR, &block));
  EXPECT_EQ(block.error, 0);
  EXPECT_EQ(told, 1);
  ASSERT_TRUE(HasPluginMenuBars());
  auto shown = nexa::VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(400));
  AppendPluginBarMenus(*shown);
  ASSERT_EQ(shown->CountMenus(), 2);
  EXPECT_EQ(shown->FindMenuByTitle(VString("Style")), 1);
  nexa::VMenu* first = shown->GetMenu(0);
  ASSERT_EQ(first->CountItems(), 3);
  ASSERT_NE(first->GetItem(0)->GetIcon(), nullptr);
  EXPECT_EQ(first->GetItem(1)->GetIcon(), nullptr);
  EXPECT_EQ(first->GetItem(2)->GetIcon(), nullptr) << "an icon wider than 64 pixels is left out";
  nexa::VMenu* sub = first->GetItem(2)->GetSubMenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_FALSE(sub->GetItem(1)->IsEnabled());
  EXPECT_TRUE(shown->GetMenu(1)->GetItem(0)->IsChecked());
  gBarChoices.clear();
  for (nexa::VMenuItem* item : {sub->GetItem(0), first->GetItem(0)}) item->GetDelegate()->DoMenuItemChosen(item);
  EXPECT_EQ(gBarChoices, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {1, 1}}));
  // The same bar with other states: its shown items change where they are, nothing is rebuilt.
  const QzPopupItem styleOff[] = {{"Bold", 0, 0, 0}};
  const QzPopupItem* itemsOff[] = {file, styleOff, colours};
  QzMenuBar again{2, titles, {3, counts, itemsOff}, &RecordBarChoice, &gBarChoices, icons};
  QzHostCallBlock update{};
  update.handle = &again;
  EXPECT_TRUE(DispatchMenuBarSelector(QZ_HOST_MENU_BAR, &update));
  EXPECT_EQ(told, 1) << "not told: the bar shown is the same";
  EXPECT_FALSE(shown->GetMenu(1)->GetItem(0)->IsEnabled());
  EXPECT_FALSE(shown->GetMenu(1)->GetItem(0)->IsChecked());
  // No titles, more titles than menus, no one to call back: refused, the bar stays.
  for (auto broken : {QzMenuBar{0, titles, {3, counts, items}, &RecordBarChoice, nullptr, nullptr},
                      QzMenuBar{4, titles, {3, counts, items}, &RecordBarChoice, nullptr, nullptr},
                      QzMenuBar{2, titles, {3, counts, items}, nullptr, nullptr, nullptr}}) {
    QzHostCallBlock refused{};
    refused.handle = &broken;
    EXPECT_TRUE(DispatchMenuBarSelector(QZ_HOST_MENU_BAR, &refused));
    EXPECT_EQ(refused.error, -1);
  }
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(HasPluginMenuBars());
  QzHostCallBlock away{};
  EXPECT_TRUE(DispatchMenuBarSelector(QZ_HOST_MENU_BAR, &away));
  EXPECT_FALSE(HasPluginMenuBars());
  EXPECT_EQ(told, 2);
  // The plug-ins unloaded, a bar left installed goes: the application is told to show its bar
  // again, and an item still shown chooses nothing (it would call into a closed library).
  ASSERT_TRUE(DispatchMenuBarSelector(QZ_HOST_MENU_BAR, &block));
  auto still = nexa::VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(400));
  AppendPluginBarMenus(*still);
  ClearPluginMenuBars();
  EXPECT_FALSE(HasPluginMenuBars());
  EXPECT_EQ(told, 4);
  EXPECT_EQ(still->GetMenu(0)->GetItem(0)->GetDelegate(), nullptr);
  EXPECT_EQ(still->GetMenu(0)->GetItem(2)->GetSubMenu()->GetItem(0)->GetDelegate(), nullptr);
  SetPluginMenuBarListener(nullptr);
}

// A plug-in's cursors show on the front window as the window server's shapes.
TEST_F(PluginHost, APluginsCursorShowsAsTheWindowServersShape) {
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  {
    nexa::VWindow window = nexa::VWindow::Create(nexa::EWindowKind::Document, nexa::VRect(0, 0, 200, 100), VString("Form"));
    window.Show();
    const std::pair<int16_t, nexa::ECursor> cases[] = {
        {QZ_CURSOR_TEXT, nexa::ECursor::IBeam},
        {QZ_CURSOR_RESIZE_LEFT_RIGHT, nexa::ECursor::ResizeLeftRight},
        {QZ_CURSOR_RESIZE_UP_DOWN, nexa::ECursor::ResizeUpDown},
        {QZ_CURSOR_BUSY, nexa::ECursor::Wait},
        {601, nexa::ECursor::Arrow},  // an id the host does not know
    };
    for (const auto& [id, shape] : cases) {
      QzHostCallBlock block{};
      block.param1 = id;
      EXPECT_TRUE(DispatchTrackingSelector(QZ_HOST_SET_CURSOR, &block));
      EXPECT_EQ(block.error, 0);
      EXPECT_EQ(server.GetCursor(window.GetNativeWindow()), shape) << id;
    }
  }
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

namespace {

// The block that opens a session of the chart's area in a window of its own, titled "Sketch".
QzHostCallBlock ChartSessionBlock() {
  QzHostCallBlock block{};
  const std::array<uint8_t, 256> name = PascalString("QzChart"), title = PascalString("Sketch");
  std::memcpy(block.name, name.data(), name[0] + 1);
  std::memcpy(block.variableArea, title.data(), title[0] + 1);
  block.long1 = 60, block.long2 = 40, block.long3 = 700, block.long4 = 520;
  return block;
}

}  // namespace

// The chart's window of its own, resized by the person below the size its chrome needs, grows
// back at once; its close box ends the session.
TEST_F(PluginHost, AnAreaSessionWindowKeepsItsMinimumSize) {
  ASSERT_NE(LoadChartPlugin(), nullptr);
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  QzHostCallBlock block = ChartSessionBlock();
  block.param1 = 300, block.param2 = 150;
  struct Case {
    nexa::VRect resized, kept;
  } cases[] = {
      {nexa::VRect(60, 40, 120, 80), nexa::VRect(60, 40, 300, 150)},    // both too small
      {nexa::VRect(80, 50, 500, 100), nexa::VRect(80, 50, 500, 150)},   // only too low
      {nexa::VRect(60, 40, 320, 160), nexa::VRect(60, 40, 320, 160)},   // large enough
  };
  std::vector<nexa::VRect> seen;
  size_t step = 0;
  struct IdleHookRemoved {
    ~IdleHookRemoved() {
      nexa::VApplication::SetIdleHook(nullptr);
      nexa::VApplication::SetUserPresence(nullptr);
    }
  } removed;
  // Played between the session's turns, as a person would.
  nexa::VApplication::SetUserPresence([] { return true; });
  nexa::VApplication::SetIdleHook([&]() -> nexa::sLONG {
    const nexa::VWindow front = nexa::VWindowMgr::Get()->GetFrontWindow();
    if (front.IsNull() || step > std::size(cases)) return 0;
    if (step > 0) seen.push_back(front.GetBounds());
    if (step < std::size(cases)) server.SetWindowBounds(front.GetNativeWindow(), cases[step].resized);
    else server.InjectCloseRequest(front.GetNativeWindow());
    ++step;
    return 0;
  });
  EXPECT_TRUE(DispatchTrackingSelector(QZ_HOST_AREA_SESSION, &block));
  EXPECT_EQ(block.error, 0);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].kept) << i;
  EXPECT_TRUE(nexa::VWindowMgr::Get()->GetFrontWindow().IsNull());  // closed with the session
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

// With nobody left to close it (an event script that ended), the session's window closes as the
// user would and the session ends.
TEST_F(PluginHost, AnAreaSessionWithNobodyLeftEnds) {
  ASSERT_NE(LoadChartPlugin(), nullptr);
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  QzHostCallBlock block = ChartSessionBlock();
  bool present = true, opened = false;
  struct PresenceRemoved {
    ~PresenceRemoved() {
      nexa::VApplication::SetIdleHook(nullptr);
      nexa::VApplication::SetUserPresence(nullptr);
    }
  } removed;
  // The person leaves once the window is open.
  nexa::VApplication::SetUserPresence([&] { return present; });
  nexa::VApplication::SetIdleHook([&]() -> nexa::sLONG {
    if (!nexa::VWindowMgr::Get()->GetFrontWindow().IsNull()) opened = true, present = false;
    return 0;
  });
  EXPECT_TRUE(DispatchTrackingSelector(QZ_HOST_AREA_SESSION, &block));
  EXPECT_EQ(block.error, 0);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(nexa::VWindowMgr::Get()->GetFrontWindow().IsNull());
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

namespace {

QzHostCallBlock WindowBlock(nexa::WindowID window, const char* title = "") {
  QzHostCallBlock b{};
  b.handle = reinterpret_cast<void*>(intptr_t(window));
  b.long1 = int32_t(window);
  b.name[0] = uint8_t(std::strlen(title));
  std::memcpy(b.name + 1, title, b.name[0]);
  return b;
}

int16_t WindowCall(int16_t selector, QzHostCallBlock& b) {
  PluginHostCallback(int16_t(-selector), &b);
  return b.error;
}

}  // namespace

// The front document window (90, window 0 and mode 1): a menu or a tip above it is passed over,
// a hidden window too; none open answers 0, and another form of the block is not answered.
TEST_F(PluginHost, TheFrontDocumentWindowPassesOverWhatFloats) {
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  const auto ask = [](int32_t window = 0, int32_t mode = 1) {
    QzHostCallBlock b{};
    b.long1 = window;
    b.long2 = mode;
    WindowCall(90, b);
    EXPECT_EQ(b.error, 0);
    return b.long1;
  };
  EXPECT_EQ(ask(), 0);
  const nexa::VRect bounds(30, 40, 300, 200);
  nexa::VWindow document = nexa::VWindow::Create(nexa::EWindowKind::Document, bounds, VString("Document"));
  nexa::VWindow dialog = nexa::VWindow::Create(nexa::EWindowKind::Dialog, bounds, VString("Dialog"));
  document.Show();
  EXPECT_EQ(ask(), int32_t(document.GetNativeWindow()));
  dialog.Show();
  dialog.Raise();
  nexa::VWindow menu = nexa::VWindow::Create(nexa::EWindowKind::Popup, bounds, VString("menu"), dialog);
  nexa::VWindow tip = nexa::VWindow::Create(nexa::EWindowKind::Tooltip, bounds, VString("tip"), dialog);
  menu.Show();
  tip.Show();
  menu.Raise();
  tip.Raise();
  QzHostCallBlock front{};
  WindowCall(420, front);
  EXPECT_EQ(front.handle, reinterpret_cast<void*>(intptr_t(tip.GetNativeWindow())));  // what is in front
  EXPECT_EQ(ask(), int32_t(dialog.GetNativeWindow()));
  dialog.Hide();
  EXPECT_EQ(ask(), int32_t(document.GetNativeWindow()));
  // Only the plug-in's form of the request is answered.
  EXPECT_EQ(ask(0, 0), 0);
  EXPECT_EQ(ask(7, 1), 7);
  nexa::VWindowMgr::Get()->CloseAll();
  EXPECT_EQ(ask(), 0);
  nexa::SetWindowServer(nullptr);
}

// Windows by the number the window server knows them by: made, titled, moved, sized, hidden,
// shown and closed; a number of no open window changes nothing.
TEST_F(PluginHost, WindowsByTheirNumber) {
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  const int16_t rect[4] = {40, 30, 240, 330};  // top, left, bottom, right
  QzHostCallBlock made = WindowBlock(0, "Plug-in");
  made.handle = const_cast<int16_t*>(rect);
  EXPECT_EQ(WindowCall(379, made), 0);
  const auto number = nexa::WindowID(reinterpret_cast<intptr_t>(made.handle));
  nexa::VWindow window = nexa::VWindow::FindByNativeWindow(number);
  ASSERT_FALSE(window.IsNull());
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.GetTitle(), VString("Plug-in"));
  EXPECT_EQ(window.GetBounds(), nexa::VRect(30, 40, 300, 200));
  QzHostCallBlock front = WindowBlock(0);
  WindowCall(420, front);
  EXPECT_EQ(front.handle, made.handle);
  QzHostCallBlock title = WindowBlock(number);
  EXPECT_EQ(WindowCall(66, title), 0);
  EXPECT_EQ(window.GetTitle(), VString(" ")) << "an empty title is one space";
  QzHostCallBlock move = WindowBlock(number);
  move.param1 = 70;
  move.param2 = 90;
  WindowCall(692, move);
  QzHostCallBlock size = WindowBlock(number);
  size.param1 = 120;
  size.param2 = 80;
  WindowCall(691, size);
  EXPECT_EQ(window.GetBounds(), nexa::VRect(70, 90, 120, 80));
  QzHostCallBlock hide = WindowBlock(number);
  WindowCall(689, hide);
  EXPECT_FALSE(window.IsVisible());
  QzHostCallBlock show = WindowBlock(number);
  WindowCall(688, show);
  EXPECT_TRUE(window.IsVisible());
  // No window of that number: nothing happens to the others.
  for (int16_t selector : {int16_t(66), int16_t(688), int16_t(689), int16_t(691), int16_t(692), int16_t(380)}) {
    QzHostCallBlock none = WindowBlock(number + 1000, "x");
    none.param1 = none.param2 = 5;
    WindowCall(selector, none);
  }
  EXPECT_TRUE(window.IsVisible());
  EXPECT_EQ(window.GetBounds(), nexa::VRect(70, 90, 120, 80));
  // The flags of its state for the toolbox: none before the first is set (-1, byte kept).
  QzHostCallBlock readB = WindowBlock(0);
  readB.handle = made.handle;
  readB.flag = 9;
  EXPECT_EQ(WindowCall(419, readB), -1);
  EXPECT_EQ(readB.flag, 9);
  QzHostCallBlock setB = WindowBlock(0);
  setB.handle = made.handle;
  setB.flag = 1;
  EXPECT_EQ(WindowCall(418, setB), 0);
  readB.error = 0;
  EXPECT_EQ(WindowCall(419, readB), 0);
  EXPECT_EQ(readB.flag, 1);
  QzHostCallBlock readA = WindowBlock(0);
  readA.handle = made.handle;
  readA.flag = 9;
  EXPECT_EQ(WindowCall(422, readA), 0);
  EXPECT_EQ(readA.flag, 0);
  // A window that answers its close box itself decides.
  bool asked = false;
  window.SetCloseHandler([&](nexa::VWindow&) { asked = true; });
  QzHostCallBlock close = WindowBlock(number);
  WindowCall(380, close);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(window.IsNull());
  window.SetCloseHandler(nullptr);
  WindowCall(690, close);
  EXPECT_TRUE(window.IsNull());
  // Gone, its flags went with it.
  readB.error = 0;
  EXPECT_EQ(WindowCall(419, readB), -1);
  // An empty rectangle makes no window.
  const int16_t empty[4] = {40, 30, 40, 330};
  QzHostCallBlock refused = WindowBlock(0);
  refused.handle = const_cast<int16_t*>(empty);
  EXPECT_EQ(WindowCall(379, refused), -1);
  EXPECT_EQ(refused.handle, nullptr);
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

// The kind of the next dialog window by the toolbox's codes, and whether it floats; a code
// outside the table leaves both.
TEST(PluginWindowKinds, TheNextWindowsKindAndFloatingByCode) {
  struct Case {
    int32_t code, kind;
    bool floating;
  };
  const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, true},  {3, 4, false}, {4, 4, false}, {5, 4, false},
                        {6, 5, false}, {8, 7, true},  {7, 3, false}, {9, 8, false}, {10, 6, false}, {11, 9, false}};
  VQzWindowManager& manager = VQzWindowManager::Get();
  for (const Case& c : cases) {
    QzHostCallBlock b = WindowBlock(0);
    b.long1 = c.code;
    EXPECT_EQ(WindowCall(357, b), 0);
    EXPECT_EQ(manager.TakePendingWindowKind(), c.kind) << c.code;
    EXPECT_EQ(manager.IsPendingWindowFloating(), c.floating) << c.code;
  }
  QzHostCallBlock floating = WindowBlock(0);
  floating.long1 = 2;
  WindowCall(357, floating);
  manager.SetPendingWindowKind(5);
  for (int32_t code : {-1, 12, 1000}) {
    QzHostCallBlock b = WindowBlock(0);
    b.long1 = code;
    WindowCall(357, b);
    EXPECT_TRUE(manager.IsPendingWindowFloating()) << code;
  }
  EXPECT_EQ(manager.TakePendingWindowKind(), 5);
  manager.SetPendingWindowFloating(false);
}

// Around a modal dialog the toolbox marks every window at once (408); 68 closes a window of the
// calling process only.
TEST_F(PluginHost, EveryWindowsFlagsAtOnceAndClosingOnlyTheCallersWindow) {
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  const int16_t rect[4] = {40, 30, 240, 330};
  auto make = [&] {
    QzHostCallBlock made = WindowBlock(0, "W");
    made.handle = const_cast<int16_t*>(rect);
    WindowCall(379, made);
    return nexa::WindowID(reinterpret_cast<intptr_t>(made.handle));
  };
  const nexa::WindowID own = make(), other = make();
  ASSERT_NE(own, 0u);
  ASSERT_NE(other, 0u);
  auto read = [](nexa::WindowID window, int16_t selector) {
    QzHostCallBlock b = WindowBlock(window);
    b.flag = 9;
    return WindowCall(selector, b) == 0 ? int(b.flag) : -1;
  };
  QzHostCallBlock all = WindowBlock(0);
  all.flag = 1;
  all.long2 = 77;
  EXPECT_EQ(WindowCall(408, all), 0);
  for (nexa::WindowID window : {own, other}) {
    EXPECT_EQ(read(window, 419), 1);
    EXPECT_EQ(read(window, 422), 1);
  }
  all.flag = 0;
  all.long2 = 0;
  WindowCall(408, all);
  for (nexa::WindowID window : {own, other}) {
    EXPECT_EQ(read(window, 419), 0);
    EXPECT_EQ(read(window, 422), 0);
  }
  nexa::VWindow ownWindow = nexa::VWindow::FindByNativeWindow(own);
  nexa::VWindow otherWindow = nexa::VWindow::FindByNativeWindow(other);
  VWindowStack::Entry entry;
  entry.window = ownWindow;
  VWindowStack::OfProcess(CurrentProcessNumber()).Push(entry);
  entry.window = otherWindow;
  VWindowStack::OfProcess(CurrentProcessNumber() + 7).Push(entry);
  for (nexa::WindowID window : {other, nexa::WindowID(0), nexa::WindowID(own + 1000)}) {
    QzHostCallBlock close = WindowBlock(window);
    EXPECT_EQ(WindowCall(68, close), 0);
  }
  EXPECT_FALSE(nexa::VWindow::FindByNativeWindow(other).IsNull());
  EXPECT_FALSE(nexa::VWindow::FindByNativeWindow(own).IsNull());
  QzHostCallBlock close = WindowBlock(own);
  WindowCall(68, close);
  EXPECT_TRUE(nexa::VWindow::FindByNativeWindow(own).IsNull());
  VWindowStack::ForgetProcess(CurrentProcessNumber());
  VWindowStack::ForgetProcess(CurrentProcessNumber() + 7);
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

// 610: the toolbox's container of a plug-in's picture, known by a number of the host's: each call
// a new number for its own container; no block gives 0 and nothing held.
TEST_F(PluginHost, APictureContainerIsKnownByANumberTheHostKeeps) {
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(5, 3));
  ASSERT_TRUE(surface);
  auto data = nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  std::vector<nexa::uBYTE> stored;
  ASSERT_EQ(nexa::VPicture(data.Get()).SaveToBlob(stored), nexa::VE_OK);
  QzBlock picture{stored.data(), int64_t(stored.size())};
  std::vector<int32_t> numbers;
  for (int i = 0; i < 2; ++i) {
    QzHostCallBlock b = WindowBlock(0);
    b.handle = &picture;
    EXPECT_EQ(WindowCall(610, b), 0);
    numbers.push_back(b.long1);
  }
  ASSERT_NE(numbers[0], 0);
  ASSERT_NE(numbers[0], numbers[1]);
  ASSERT_NE(FindPluginPictureContainer(numbers[0]), FindPluginPictureContainer(numbers[1]));
  for (int32_t number : numbers) {
    const VQzPictureContainer* container = FindPluginPictureContainer(number);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetPictureWidth(), 5);
    EXPECT_EQ(container->GetPictureHeight(), 3);
  }
  std::unique_ptr<VQzPictureContainer> taken = TakePluginPictureContainer(numbers[0]);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->GetPictureWidth(), 5);
  EXPECT_EQ(FindPluginPictureContainer(numbers[0]), nullptr);
  EXPECT_EQ(TakePluginPictureContainer(numbers[0]), nullptr);
  TakePluginPictureContainer(numbers[1]);

  QzHostCallBlock none = WindowBlock(0);
  none.long1 = 77;
  EXPECT_EQ(WindowCall(610, none), 0);
  EXPECT_EQ(none.long1, 0);
  EXPECT_EQ(FindPluginPictureContainer(0), nullptr);
}

// Nothing tells the host a plug-in is done with a container: each plug-in keeps its latest 256,
// and they go when it unloads (those made outside any plug-in's call when the plug-ins go).
TEST_F(PluginHost, APluginsPictureContainersAreBoundedAndGoWithIt) {
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(2, 2));
  auto data = nexa::VRefPtr<nexa::VPictureData>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  std::vector<nexa::uBYTE> stored;
  ASSERT_EQ(nexa::VPicture(data.Get()).SaveToBlob(stored), nexa::VE_OK);
  QzBlock picture{stored.data(), int64_t(stored.size())};
  const auto make = [&] {
    QzHostCallBlock b = WindowBlock(0);
    b.handle = &picture;
    WindowCall(610, b);
    return b.long1;
  };
  const size_t before = CountPluginPictureContainers(kEveryPlugin);
  std::vector<int32_t> third, fifth;
  {
    VQzPluginContext calling(3, nullptr, nullptr);
    for (int i = 0; i < 300; ++i) third.push_back(make());
  }
  {
    VQzPluginContext calling(5, nullptr, nullptr);
    for (int i = 0; i < 4; ++i) fifth.push_back(make());
  }
  const int32_t outside = make();
  EXPECT_EQ(CountPluginPictureContainers(3), 256u);
  EXPECT_EQ(CountPluginPictureContainers(5), 4u);
  EXPECT_EQ(CountPluginPictureContainers(kEveryPlugin), before + 256 + 4 + 1);
  EXPECT_EQ(FindPluginPictureContainer(third[43]), nullptr) << "the oldest went first";
  EXPECT_NE(FindPluginPictureContainer(third[44]), nullptr);
  EXPECT_NE(FindPluginPictureContainer(third.back()), nullptr);
  // One taken by the toolbox is no longer the plug-in's.
  EXPECT_NE(TakePluginPictureContainer(fifth[1]), nullptr);
  EXPECT_EQ(CountPluginPictureContainers(5), 3u);
  DropPluginPictureContainers(3);
  EXPECT_EQ(CountPluginPictureContainers(3), 0u);
  EXPECT_EQ(FindPluginPictureContainer(third.back()), nullptr);
  EXPECT_NE(FindPluginPictureContainer(fifth[0]), nullptr) << "another plug-in's stay";
  EXPECT_NE(FindPluginPictureContainer(outside), nullptr);
  DropPluginPictureContainers(kEveryPlugin);
  EXPECT_EQ(CountPluginPictureContainers(kEveryPlugin), 0u);
  EXPECT_EQ(FindPluginPictureContainer(outside), nullptr);
}

namespace {

// A palette of three cells side by side, each 20 pixels wide, above a 10-pixel strip that is no
// cell; drawn with the hilited cell black.
struct Palette {
  std::vector<int32_t> hilites;  // as each drawing asked
  static void Draw(void* context, const QzAreaOffscreen* pixels, int32_t hilited) {
    static_cast<Palette*>(context)->hilites.push_back(hilited);
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < pixels->width; ++x)
        if (hilited >= 1 && x / 20 + 1 == hilited) pixels->pixels[y * pixels->rowPixels + x] = 0;
  }
  static int32_t CellAt(void*, int32_t x, int32_t y) { return y < 30 ? x / 20 + 1 : 0; }
};

}  // namespace

// A menu the plug-in draws: its content shows in the pop-up menu with the cell under the mouse
// hilited by the plug-in's drawing, and a click answers the menu and the cell there; a click on
// no cell chooses nothing; a size out of bounds is refused.
TEST_F(PluginHost, ADrawnMenuAnswersTheCellUnderTheMouse) {
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  nexa::VWindow window = nexa::VWindow::Create(nexa::EWindowKind::Document, nexa::VRect(0, 0, 400, 300), VString("Form"));
  window.Show();
  struct IdleHookRemoved {
    ~IdleHookRemoved() { nexa::VApplication::SetIdleHook(nullptr); }
  } removed;
  struct Case {
    int32_t x, y;  // the click, in the content
    int32_t answer;
  } cases[] = {{45, 10, (1 << 16) | 3}, {5, 5, (1 << 16) | 1}, {30, 35, 0}};
  for (const Case& c : cases) {
    Palette palette;
    const QzDrawnMenu drawn{60, 40, &Palette::Draw, &Palette::CellAt, &palette};
    const QzDrawnMenu* drawnMenus[] = {&drawn};
    const int32_t counts[] = {0};
    const QzPopupItem* items[] = {nullptr};
    const QzDrawnPopupMenu popup{{1, counts, items}, drawnMenus};
    int step = 0;
    int32_t hilitedBeforeClick = -1;
    nexa::VApplication::SetIdleHook([&]() -> nexa::sLONG {
      nexa::VMenuTracker* tracker = nexa::VMenuTracker::GetCurrent();
      if (!tracker) return 0;
      const nexa::WindowID shown = tracker->GetWindow(0).GetNativeWindow();
      const nexa::VRect content = tracker->GetItemBounds(0, 0);
      const auto x = nexa::sLONG(content.GetX()) + c.x, y = nexa::sLONG(content.GetY()) + c.y;
      if (step == 0) server.InjectMouseMove(shown, x, y);
      if (step == 2) {
        hilitedBeforeClick = palette.hilites.empty() ? -1 : palette.hilites.back();
        server.InjectClick(shown, x, y);
      }
      ++step;
      return 0;
    });
    QzHostCallBlock b{};
    b.handle = const_cast<QzDrawnPopupMenu*>(&popup);
    b.long1 = 50;
    b.long2 = 60;
    b.longValue = 99;
    EXPECT_TRUE(DispatchPopupSelector(QZ_HOST_DRAWN_POPUP_MENU, &b));
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.longValue, c.answer) << c.x << "," << c.y;
    ASSERT_FALSE(palette.hilites.empty());
    EXPECT_EQ(palette.hilites.front(), 0) << "first drawn with nothing hilited";
    EXPECT_EQ(hilitedBeforeClick, c.answer & 0xFFFF) << "drawn again hiliting the cell under the mouse";
  }
  nexa::VApplication::SetIdleHook(nullptr);
  for (int32_t side : {0, 1025}) {
    const QzDrawnMenu drawn{side, 40, &Palette::Draw, &Palette::CellAt, nullptr};
    const QzDrawnMenu* drawnMenus[] = {&drawn};
    const int32_t counts[] = {0};
    const QzPopupItem* items[] = {nullptr};
    const QzDrawnPopupMenu popup{{1, counts, items}, drawnMenus};
    QzHostCallBlock b{};
    b.handle = const_cast<QzDrawnPopupMenu*>(&popup);
    EXPECT_TRUE(DispatchPopupSelector(QZ_HOST_DRAWN_POPUP_MENU, &b));
    EXPECT_EQ(b.error, -1) << side;
  }
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

// A drawn menu in a plug-in's bar: its content is the menu's one item, and choosing it calls the
// plug-in back with the cell under the mouse; with none there, no call.
TEST_F(PluginHost, ADrawnMenuOfAPluginsBarChoosesTheCellUnderTheMouse) {
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  nexa::VWindow window = nexa::VWindow::Create(nexa::EWindowKind::Document, nexa::VRect(0, 0, 400, 300), VString("Form"));
  window.Show();
  const QzPopupItem file[] = {{"Colour", 1, 0, 2}};
  const QzPopupItem colours[] = {{"Red", 1, 0, 0}};
  const QzPopupItem* items[] = {file, colours};
  const int32_t counts[] = {1, 1};
  const char* titles[] = {"File"};
  Palette palette;
  const QzDrawnMenu drawn{60, 40, &Palette::Draw, &Palette::CellAt, &palette};
  const QzDrawnMenu* drawnMenus[] = {nullptr, &drawn};
  const QzDrawnMenuBar bar{{1, titles, {2, counts, items}, &RecordBarChoice, &gBarChoices, nullptr}, drawnMenus};
  QzHostCallBlock block{};
  block.handle = const_cast<QzDrawnMenuBar*>(&bar);
  EXPECT_TRUE(DispatchMenuBarSelector(QZ_HOST_DRAWN_MENU_BAR, &block));
  EXPECT_EQ(block.error, 0);
  auto shown = nexa::VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(400));
  AppendPluginBarMenus(*shown);
  ASSERT_EQ(shown->CountMenus(), 1);
  nexa::VMenu* sub = shown->GetMenu(0)->GetItem(0)->GetSubMenu();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->CountItems(), 1);
  nexa::VMenuItem* content = sub->GetItem(0);
  ASSERT_NE(content->GetOwnerDraw(), nullptr);
  gBarChoices.clear();
  struct Case {
    nexa::sLONG x, y;  // the mouse over the content
    std::vector<std::pair<int32_t, int32_t>> calls;
  } cases[] = {{45, 10, {{2, 3}}}, {30, 35, {}}};
  for (const Case& c : cases) {
    gBarChoices.clear();
    server.InjectMouseMove(window.GetNativeWindow(), 100 + c.x, 50 + c.y);
    nexa::VApplication::ProcessWindowEvents(0);
    // The open menu's content at (100, 50) tells where the mouse is over it.
    content->GetOwnerDraw()->Idle(nexa::VPoint(c.x, c.y), nexa::VRect(0, 0, 60, 40), c.y < 40);
    content->GetDelegate()->DoMenuItemChosen(content);
    EXPECT_EQ(gBarChoices, c.calls) << c.x << "," << c.y;
  }
  QzHostCallBlock away{};
  EXPECT_TRUE(DispatchMenuBarSelector(QZ_HOST_MENU_BAR, &away));
  EXPECT_EQ(content->GetOwnerDraw(), nullptr) << "a content gone with its bar is forgotten by its item";
  nexa::VWindowMgr::Get()->CloseAll();
  nexa::SetWindowServer(nullptr);
}

// The plug-in's call for the area in a window of its own (top 10, left 20, bottom 110, right 220,
// titled "Area"): the reference it gets back.
static int32_t OpenAreaWindowCall(const char* area) {
  QzHostCallBlock b = WindowBlock(0, "Area");
  const int16_t rect[4] = {10, 20, 110, 220};
  std::memcpy(&b.long1, rect, sizeof rect);
  b.string[0] = uint8_t(std::strlen(area));
  std::memcpy(b.string + 1, area, b.string[0]);
  WindowCall(67, b);
  return int32_t(reinterpret_cast<intptr_t>(b.handle));
}

// A plug-in area in a window of its own: its reference comes back; an unknown kind opens none.
TEST_F(PluginHost, AnAreaWindowAnswersItsAreaReference) {
  ASSERT_TRUE(Load({"main"}));
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  const auto open = OpenAreaWindowCall;
  const int32_t reference = open("QzTest");
  ASSERT_GT(reference, 0);
  ASSERT_NE(VQzPluginArea::Find(reference), nullptr);
  EXPECT_EQ(open("NoSuchArea"), 0);
  nexa::VWindowMgr::Get()->CloseAll();
  EXPECT_EQ(VQzPluginArea::Find(reference), nullptr);
  nexa::SetWindowServer(nullptr);
}

namespace {

struct OpenerCall {
  std::string area, title;
  std::array<int16_t, 4> rect{};
  nexa::sLONG kind = 0, options = 0;
};
OpenerCall gOpenerCall;

}  // namespace

// With the program's own opener installed, the plug-in's call goes to it: the area named, the
// rectangle as left, top, right, bottom, the title, window kind 8 and options 1; what it answers
// is the reference the plug-in gets, and no bare window opens.
TEST_F(PluginHost, AnAreaWindowGoesThroughTheInstalledOpener) {
  ASSERT_TRUE(Load({"main"}));
  nexa::VHeadlessWindowServer server;
  nexa::SetWindowServer(&server);
  SetExternalAreaWindowOpener([](const VString& area, const std::array<int16_t, 4>& rect, const VString& title,
                                 const ExternalWindowStyle& style) -> sLONG {
    gOpenerCall = {area.ToUTF8(), title.ToUTF8(), rect, style.type, style.options};
    return area == VString("QzTest") ? 4321 : 0;
  });
  const auto open = OpenAreaWindowCall;
  EXPECT_EQ(open("QzTest"), 4321);
  EXPECT_EQ(gOpenerCall.area, "QzTest");
  EXPECT_EQ(gOpenerCall.title, "Area");
  EXPECT_EQ(gOpenerCall.rect, (std::array<int16_t, 4>{20, 10, 220, 110}));
  EXPECT_EQ(gOpenerCall.kind, 8);
  EXPECT_EQ(gOpenerCall.options, 1);
  EXPECT_EQ(open("NoSuchArea"), 0);
  std::vector<nexa::VWindow> windows;
  nexa::VWindowMgr::Get()->GetWindows(windows);
  EXPECT_TRUE(windows.empty()) << "the opener shows the area, the host opens nothing of its own";
  SetExternalAreaWindowOpener(nullptr);
  nexa::SetWindowServer(nullptr);
}

// Keys as an area reads them: control codes for the keys that have them, the typed character,
// with Ctrl a letter key's letter (its modifiers say Ctrl), never 0, and the function keys apart
// from every character.
TEST(PluginKeys, LetterKeysKeepTheirLetterWithCtrl) {
  struct Case {
    uint32_t keyCode, typed;
    int32_t expected;
  } cases[] = {
      {nexa::kKeyReturn, 13, 13},      {nexa::kKeyLeft, 0, 28},      {nexa::kKeyA + 1, 'b', 'b'},
      {nexa::kKeyA + 1, 'B', 'B'},     {nexa::kKeyA + 1, 0, 'b'},    {nexa::kKeyA + 2, 3, 'c'},
      {nexa::kKeyA + 25, 0, 'z'},      {nexa::kKeyA, 0x00E5, 0x00E5}, {nexa::kKey0 + 2, 0, 0},
      {nexa::kKeyHome, 0, 1},          {nexa::kKeyPageDown, 0, 12},
      // Function keys carry their key code and a bit no character has (U+7A10 is a character).
      {nexa::kKeyF1, 0, 0x10000 | 122 << 8 | 16}, {nexa::kKeyF1 + 3, 0, 0x10000 | 118 << 8 | 16},
      {nexa::kKeyA, 0x7A10, 0x7A10},
      // The keypad's signs: typed, or with Ctrl (which types nothing) the sign all the same.
      {nexa::kKeyAdd, '+', '+'},       {nexa::kKeyAdd, 0, '+'},      {nexa::kKeySubtract, 0, '-'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PluginKeyCharacter(c.keyCode, c.typed), c.expected) << "key " << c.keyCode << " typed " << c.typed;
}
