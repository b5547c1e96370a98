// The Windows looks: what the classic painter asks of the system's drawing services, what the
// themed painter asks of the theme, natural sizes, scroll bar, button grid and tab geometry, and
// the themed painter's fall-back to the classic look when visual styles are off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "forms/render/GCVI_Handler_Printer.h"
#include "forms/render/GCVI_Handler_WindowsClassic.h"
#include "forms/render/GCVI_Handler_WindowsTheme.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_Manager.h"
#include "forms/render/VI_ScrollBarInfoBlock.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "forms/render/tests/FakeControl.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winlook/XWinLookRecorder.h"
#include "platform/winlook/XWinSystem.h"
#include "platform/winlook/XWinUxTheme.h"

using namespace nexa;

namespace {

// A bitmap to draw on, seen through a recording context.
struct Canvas {
  VRefPtr<VGraphicContext> target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(300, 200));
  VRefPtr<VRecordingGraphicContext> gc = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
  Canvas() { gc->BeginUsingContext(); }
  ~Canvas() { gc->EndUsingContext(); }
};

VIObj LookState(sLONG kind, const VRect& bounds, const char* title = "") {
  VIObj obj;
  obj.SetKind(kind, true);
  obj.SetBounds(bounds);
  obj.title = VString(title);
  return obj;
}

// The native calls of one drawing.
std::vector<std::string> Native(GCVI_Handler& painter, VIObj obj, const char* word = "DrawFrameControl") {
  Canvas canvas;
  StWinLookRecording recording;
  painter.DrawControl(canvas.gc.Get(), obj);
  return recording.GetLines(word);
}

// A painter whose titles measure what the test says.
template <class Painter>
class MeasuredPainter : public Painter {
 public:
  MeasuredPainter(GReal w, GReal h) : fWidth(w), fHeight(h) { this->Init(); }
  void MeasureText(VGraphicContext*, const VIObj&, const VString&, GReal& outWidth, GReal& outHeight, uLONG) override {
    outWidth = fWidth;
    outHeight = fHeight;
  }

 private:
  GReal fWidth, fHeight;
};

class WindowsLooks : public ::testing::Test {
 protected:
  WindowsLooks() : profile(true, kWindows8) {
    classic.Init();
    themed.Init();
  }
  StWinLookProfile profile;
  GCVI_Handler_WindowsClassic classic;
  GCVI_Handler_WindowsTheme themed;
};

}  // namespace

TEST_F(WindowsLooks, ClassicButtonFrameControlFlags) {
  struct Case {
    sLONG kind;
    uLONG track;
    sLONG value;
    bool enabled, threeStates;
    const char* expected;
  } cases[] = {
      {kDrawPushButton, kTrackRest, 0, true, false, "DrawFrameControl 0 0 80 24 4 0x0110"},
      {kDrawPushButton, kTrackRest, 0, false, false, "DrawFrameControl 0 0 80 24 4 0x0110"},
      {kDrawPushButton, kTrackPressed, 0, true, false, "DrawFrameControl 0 0 80 24 4 0x0310"},
      {kDrawPushButton, kTrackHover, 0, true, false, "DrawFrameControl 0 0 80 24 4 0x0110"},
      {kDrawCheckBox, kTrackRest, 1, true, false, "DrawFrameControl 0 5 13 18 4 0x0400"},
      {kDrawCheckBox, kTrackRest, 1, false, false, "DrawFrameControl 0 5 13 18 4 0x0500"},
      {kDrawCheckBox, kTrackPressed, 1, true, false, "DrawFrameControl 0 5 13 18 4 0x0600"},
      {kDrawCheckBox, kTrackPressed, 1, false, false, "DrawFrameControl 0 5 13 18 4 0x0600"},
      {kDrawCheckBox, kTrackRest, 2, true, true, "DrawFrameControl 0 5 13 18 4 0x0408"},
      {kDrawCheckBox, kTrackRest, 2, false, true, "DrawFrameControl 0 5 13 18 4 0x0508"},
      {kDrawCheckBox, kTrackRest, 2, true, false, "DrawFrameControl 0 5 13 18 4 0x0000"},
      {kDrawCheckBox, kTrackHover, 0, true, false, "DrawFrameControl 0 5 13 18 4 0x0000"},
      {kDrawRadioButton, kTrackRest, 2, true, true, "DrawFrameControl 0 5 13 18 4 0x0408"},
      {kDrawRadioButton, kTrackRest, 1, true, false, "DrawFrameControl 0 5 13 18 4 0x0404"},
      {kDrawCheckBox, kTrackFirstArrow, 1, true, false, "DrawFrameControl 0 5 13 18 4 0x0000"},
  };
  for (const Case& c : cases) {
    VIObj obj = LookState(c.kind, VRect(0, 0, 80, 24), "Go");
    obj.SetKind(c.kind, c.enabled);
    obj.trackState = c.track;
    obj.value = c.value;
    if (c.threeStates) obj.state |= kVIThreeStates;
    EXPECT_EQ(Native(classic, obj), std::vector<std::string>{c.expected})
        << "kind " << c.kind << " track " << c.track << " value " << c.value << " enabled " << c.enabled;
  }
}

TEST_F(WindowsLooks, ClassicPushButtonWithoutWidthDrawsNothing) {
  for (GCVI_Handler* painter : {static_cast<GCVI_Handler*>(&classic), static_cast<GCVI_Handler*>(&themed)}) {
    StWinLookProfile off(false, kWindows8);
    Canvas canvas;
    StWinLookRecording recording;
    VIObj obj = LookState(kDrawPushButton, VRect(10, 10, 0, 24), "Title");
    canvas.gc->ClearLog();
    painter->DrawControlContent(canvas.gc.Get(), obj);
    EXPECT_TRUE(recording.GetLines().empty());
    EXPECT_EQ(canvas.gc->GetLog(), "") << "not even the title";
  }
}

TEST_F(WindowsLooks, ClassicDefaultAndFocusedButtons) {
  VIObj obj = LookState(kDrawPushButton, VRect(0, 0, 80, 24), "OK");
  obj.state |= kVIDefaultButton;
  std::vector<std::string> lines = Native(classic, obj, "FrameRect");
  EXPECT_EQ(lines, std::vector<std::string>{"FrameRect 0 0 80 24 #000000"});
  EXPECT_EQ(Native(classic, obj), std::vector<std::string>{"DrawFrameControl 1 1 79 23 4 0x0110"});
  EXPECT_TRUE(Native(classic, obj, "DrawFocusRect").empty());
  obj.state |= kVIFocusRing;
  EXPECT_EQ(Native(classic, obj, "DrawFocusRect"), std::vector<std::string>{"DrawFocusRect 4 4 76 20"});
  // A hidden focus ring: the classic button shows none, the themed one still does.
  obj.state |= kVIHideFocus;
  EXPECT_TRUE(Native(classic, obj, "DrawFocusRect").empty());
  EXPECT_EQ(Native(themed, obj, "DrawFocusRect").size(), 1u);
}

TEST_F(WindowsLooks, ClassicIdealSizes) {
  MeasuredPainter<GCVI_Handler_WindowsClassic> painter(60, 14);
  Canvas canvas;
  VIObj button = LookState(kDrawPushButton, VRect(0, 0, 10, 10), "Measured");
  GReal w = 0, h = 0;
  ASSERT_TRUE(painter.GetIdealSize(canvas.gc.Get(), button, w, h, 50));
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 22);
  ASSERT_TRUE(painter.GetIdealSize(canvas.gc.Get(), button, w, h, 0));
  EXPECT_EQ(w, 68);
  VIObj check = LookState(kDrawCheckBox, VRect(0, 0, 200, 40));
  check.fontSize = 30;
  ASSERT_TRUE(painter.GetIdealSize(canvas.gc.Get(), check, w, h, 100));
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, 13);
  VIObj stepper = LookState(kDrawStepper, VRect(0, 0, 50, 50));
  ASSERT_TRUE(painter.GetIdealSize(canvas.gc.Get(), stepper, w, h, 0));
  EXPECT_EQ(w, 17);
  EXPECT_EQ(h, 23);
  VIObj oval = LookState(kDrawOval, VRect(0, 0, 50, 50));
  EXPECT_FALSE(painter.GetIdealSize(canvas.gc.Get(), oval, w, h, 0));
}

TEST_F(WindowsLooks, PopupTextRectangles) {
  const VIObj popup = LookState(kDrawPopup, VRect(0, 0, 100, 20));
  VRect out;
  classic.GetPopupTextRect(popup, out);
  EXPECT_EQ(out, VRect(3, 2, 80, 16));
  // Themed: inset by 2 and narrowed by the drop-down button, 20 wide from Windows 7 on.
  themed.GetPopupTextRect(popup, out);
  EXPECT_EQ(out, VRect(2, 2, 76, 16));
  StWinLookProfile off(false, kWindows8);
  themed.GetPopupTextRect(popup, out);
  EXPECT_EQ(out, VRect(3, 2, 80, 16));
}

TEST_F(WindowsLooks, ThemedCheckBoxStates) {
  struct Case {
    uLONG track;
    bool enabled;
    sLONG states[3];  // value 0, 1, 2
  } cases[] = {
      {kTrackRest, true, {1, 5, 9}},          {kTrackPressedOutside, true, {1, 5, 9}},
      {kTrackRest, false, {4, 8, 12}},        {kTrackPressedOutside, false, {4, 8, 12}},
      {kTrackPressed, true, {3, 7, 11}},      {kTrackPressed, false, {3, 7, 11}},
      {kTrackHover, true, {2, 6, 10}},
  };
  for (const Case& c : cases) {
    for (sLONG value = 0; value < 3; ++value) {
      VIObj obj = LookState(kDrawCheckBox, VRect(0, 0, 80, 20));
      obj.SetKind(kDrawCheckBox, c.enabled);
      obj.trackState = c.track;
      obj.value = value;
      const std::vector<std::string> lines = Native(themed, obj, "DrawBackground");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "DrawBackground BUTTON 3 " + std::to_string(c.states[value]) + " 0 4 13 17")
          << "track " << c.track << " enabled " << c.enabled << " value " << value;
    }
  }
  // A radio button knows no mixed state: any value but 0 is on.
  VIObj radio = LookState(kDrawRadioButton, VRect(0, 0, 80, 20));
  radio.value = 2;
  EXPECT_EQ(Native(themed, radio, "DrawBackground"), std::vector<std::string>{"DrawBackground BUTTON 2 5 0 4 13 17"});
}

TEST_F(WindowsLooks, ThemedPushButtonStates) {
  struct Case {
    uLONG track;
    uLONG flags;
    bool enabled;
    sLONG state;
  } cases[] = {{kTrackRest, 0, true, 1},          {kTrackRest, kVIDefaultButton, true, 5},
               {kTrackRest, kVIFocusRing, true, 5}, {kTrackRest, 0, false, 4},
               {kTrackPressed, 0, true, 3},       {kTrackPressedOutside, 0, true, 2},
               {kTrackHover, 0, true, 2}};
  for (const Case& c : cases) {
    VIObj obj = LookState(kDrawPushButton, VRect(0, 0, 80, 24), "Go");
    obj.SetKind(kDrawPushButton, c.enabled);
    obj.state |= c.flags;
    obj.trackState = c.track;
    EXPECT_EQ(Native(themed, obj, "DrawBackground"),
              std::vector<std::string>{"DrawBackground BUTTON 1 " + std::to_string(c.state) + " 0 0 80 24"})
        << "track " << c.track << " flags " << c.flags;
  }
}

TEST_F(WindowsLooks, TabMarginsThatComeBackEmptyGetDefaults) {
  StWinLookRecording recording;
  const XWinMargins m = themed.GetTabMargins();
  EXPECT_EQ(recording.GetLines("GetMargins"), std::vector<std::string>{"GetMargins TAB 1 1 3602"});
  EXPECT_EQ(m.left, 4);
  EXPECT_EQ(m.right, 4);
  EXPECT_EQ(m.top, 3);
  EXPECT_EQ(m.bottom, 1);
}

// Unthemed, the themed painter draws exactly what the classic one draws, and leaves no theme
// data open whichever way it draws.
TEST_F(WindowsLooks, UnthemedDrawingIsTheClassicDrawing) {
  const sLONG kinds[] = {kDrawPushButton, kDrawCheckBox, kDrawRadioButton, kDrawScrollBar, kDrawStepper,
                         kDrawThermometer, kDrawRuler, kDrawTabControl, kDrawComboBox, kDrawPopup, kDrawGroupBox,
                         kDrawFrame, kDrawButtonGrid, kDrawSplitter};
  auto draw = [](GCVI_Handler& painter, sLONG kind, std::string& outLog) {
    Canvas canvas;
    VI_TabInfoBlock tabs(3);
    tabs.SetTab(0, VString("One"), true, true);
    tabs.SetTab(1, VString("Two"), false, true);
    tabs.SetTab(2, VString("Three"), false, true);
    VIObj obj = LookState(kind, kind == kDrawScrollBar ? VRect(10, 10, 200, 17) : VRect(10, 10, 160, 60), "Title");
    obj.state |= kVIFocusRing;
    obj.borderStyle = 6;
    obj.objectType = 0;
    obj.format = VString("3;2");
    obj.realValue = 30;
    obj.value = 1;
    if (kind == kDrawTabControl) obj.infoBlock = &tabs;
    if (kind == kDrawScrollBar) obj.title = VString("0;100;1;10;10");
    if (kind == kDrawThermometer || kind == kDrawRuler) obj.title = VString("0;100;10;1;0");
    StWinLookRecording recording;
    painter.DrawControl(canvas.gc.Get(), obj);
    outLog = canvas.gc->GetLog();
    for (const std::string& line : recording.GetLines()) outLog += line + "\n";
  };
  for (sLONG kind : kinds) {
    std::string classicLog, themedLog;
    {
      StWinLookProfile off(false, kWindows8);
      draw(classic, kind, classicLog);
      draw(themed, kind, themedLog);
    }
    EXPECT_FALSE(classicLog.empty()) << "kind " << kind;
    EXPECT_EQ(themedLog, classicLog) << "kind " << kind;
    EXPECT_EQ(themedLog.find("Open "), std::string::npos) << "kind " << kind;
    // Themed now: every Open has its Close.
    draw(themed, kind, themedLog);
    EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0) << "kind " << kind;
    size_t open = 0, close = 0;
    for (size_t at = themedLog.find("Open "); at != std::string::npos; at = themedLog.find("Open ", at + 1)) ++open;
    for (size_t at = themedLog.find("Close "); at != std::string::npos; at = themedLog.find("Close ", at + 1)) ++close;
    EXPECT_EQ(open, close) << "kind " << kind;
    // The button grid and the splitter have no themed form.
    if (kind != kDrawButtonGrid && kind != kDrawSplitter) {
      EXPECT_GT(open, 0u) << "kind " << kind;
    }
  }
}

TEST_F(WindowsLooks, ScrollBarGeometry) {
  // 0 to 100 with a page of 10: span 90; a bar 234 long with 17-pixel arrows leaves 200.
  VIObj bar = LookState(kDrawScrollBar, VRect(0, 0, 234, 17), "0;100;1;10;10");
  bar.realValue = 45;
  const ScrollBarGeometry g = GCVI_Handler_WindowsClassic::GetScrollBarGeometry(bar);
  EXPECT_TRUE(g.horizontal);
  EXPECT_EQ(g.span, 90);
  EXPECT_TRUE(g.canScroll);
  EXPECT_EQ(g.troughLength, 200);
  EXPECT_EQ(g.thumbLength, 20);
  EXPECT_EQ(g.freeLength, 180);
  // The thumb stands at 17 + 45 * 180 / 90.
  VRect part;
  EXPECT_EQ(classic.HitTestPart(bar, 17 + 90 + 5, 8, &part), kPartThumb);
  EXPECT_EQ(part, VRect(107, 0, 20, 17));
  EXPECT_EQ(classic.HitTestPart(bar, 5, 8, nullptr), kPartFirstArrow);
  EXPECT_EQ(classic.HitTestPart(bar, 230, 8, nullptr), kPartSecondArrow);
  EXPECT_EQ(classic.HitTestPart(bar, 50, 8, nullptr), kPartPageBefore);
  EXPECT_EQ(classic.HitTestPart(bar, 200, 8, nullptr), kPartPageAfter);
  EXPECT_EQ(classic.HitTestPart(bar, 300, 8, nullptr), 0);
  {
    Canvas canvas;
    StWinLookRecording recording;
    bar.trackState = kTrackThumb;
    themed.DrawControl(canvas.gc.Get(), bar);
    const std::vector<std::string> lines = recording.GetLines("DrawBackground");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DrawBackground SCROLLBAR 2 3 107 0 127 17"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DrawBackground SCROLLBAR 8 3 107 0 127 17"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DrawBackground SCROLLBAR 1 9 0 0 17 17"), lines.end());
  }
  // A scale that starts at 10 puts the thumb at the end of its trough at its largest value
  // (110 - 10 - 10 = 90 above the minimum), not past it, and scrolls though its span is 10.
  VIObj shifted = LookState(kDrawScrollBar, VRect(0, 0, 234, 17), "10;110;1;10;10");
  shifted.realValue = 100;
  EXPECT_EQ(GCVI_Handler_WindowsClassic::GetScrollBarGeometry(shifted).thumbOffset, 180);
  EXPECT_EQ(classic.HitTestPart(shifted, 17 + 180 + 10, 8, nullptr), kPartThumb);
  shifted.title = VString("10;30;1;10;10");
  shifted.realValue = 10;
  EXPECT_TRUE(GCVI_Handler_WindowsClassic::GetScrollBarGeometry(shifted).canScroll);
  // Minimum and maximum equal: nothing scrolls, nothing is hit, the themed arrows are disabled
  // and there is no thumb.
  VIObj still = LookState(kDrawScrollBar, VRect(0, 0, 17, 234), "0;0;1;10;0");
  for (GReal y : {5.0, 100.0, 230.0}) EXPECT_EQ(classic.HitTestPart(still, 8, y, nullptr), 0);
  Canvas canvas;
  StWinLookRecording recording;
  themed.DrawControl(canvas.gc.Get(), still);
  EXPECT_EQ(recording.GetLines("DrawBackground"),
            (std::vector<std::string>{"DrawBackground SCROLLBAR 6 1 0 0 17 234", "DrawBackground SCROLLBAR 1 4 0 0 17 17",
                                      "DrawBackground SCROLLBAR 1 8 0 217 17 234"}));
}

TEST_F(WindowsLooks, ButtonGridEdgesGiveTheRemainderToTheLastColumns) {
  EXPECT_EQ(GCVI_Handler_WindowsClassic::GridEdges(0, 100, 3), (std::vector<sLONG>{33, 66, 100}));
  EXPECT_EQ(GCVI_Handler_WindowsClassic::GridEdges(10, 20, 4), (std::vector<sLONG>{12, 14, 17, 20}));
  // The selected cell is drawn sunken: its black top edge.
  VIObj grid = LookState(kDrawButtonGrid, VRect(0, 0, 100, 40));
  grid.format = VString("3;2");
  grid.value = 2;
  Canvas canvas;
  classic.DrawControl(canvas.gc.Get(), grid);
  VDrawSurface* surface = canvas.target->GetDrawSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_PIXEL(*surface, 50, 0, VColor(0, 0, 0));
  EXPECT_PIXEL(*surface, 31, 10, XWinSystem::GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(WindowsLooks, TabPositionNinePutsTheStripAtTheBottomOnlyInTheClassicLook) {
  auto layout = [](GCVI_Handler& painter, VI_TabInfoBlock& tabs) {
    Canvas canvas;
    VIObj obj = LookState(kDrawTabControl, VRect(0, 0, 300, 150));
    obj.textAlign = 9;
    obj.infoBlock = &tabs;
    painter.LayoutTabs(canvas.gc.Get(), obj);
  };
  VI_TabInfoBlock bottom(2), top(2);
  for (VI_TabInfoBlock* tabs : {&bottom, &top}) {
    tabs->SetTab(0, VString("First"), true, true);
    tabs->SetTab(1, VString("Second"), false, true);
  }
  layout(classic, bottom);
  EXPECT_EQ(bottom.stripSide, 1);
  EXPECT_EQ(bottom.stripRect.GetBottom(), 150);
  EXPECT_EQ(bottom.pageRect.GetTop(), 0);
  // The selected tab is 2 pixels wider on both sides and reaches 2 above the strip.
  EXPECT_EQ(bottom.tabs[0].rect.GetLeft(), 0);
  EXPECT_EQ(bottom.tabs[1].rect.GetLeft(), bottom.tabs[0].rect.GetRight() - 2);
  EXPECT_EQ(bottom.tabs[0].rect.GetTop(), bottom.stripRect.GetTop() - 2);
  EXPECT_EQ(bottom.tabs[1].rect.GetTop(), bottom.stripRect.GetTop());
  layout(themed, top);
  EXPECT_EQ(top.stripSide, 0);
  EXPECT_EQ(top.stripRect.GetTop(), 0);
  EXPECT_EQ(top.pageRect.GetBottom(), 150);
  // Themed tabs are as long as their titles and the default margins, 4 on each side.
  Canvas canvas;
  VIObj font = LookState(kDrawTabControl, VRect(0, 0, 300, 150));
  themed.ApplyFont(canvas.gc.Get(), font);
  EXPECT_EQ(top.tabs[1].rect.GetWidth(), std::ceil(canvas.gc->GetTextWidth(VString("Second"))) + 8);
}

TEST_F(WindowsLooks, ClassicTabsOnTheLeftHaveNoOutlines) {
  StWinLookProfile off(false, kWindows8);
  for (sLONG position : {0, 11}) {
    VI_TabInfoBlock tabs(3);
    for (sLONG i = 0; i < 3; ++i) tabs.SetTab(i, VString(i == 0 ? "A" : i == 1 ? "B" : "C"), i == 0, true);
    VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(200, 150));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(0, 0, 0));
    gc->FillRect(VRect(0, 0, 200, 150));
    VIObj obj = LookState(kDrawTabControl, VRect(0, 0, 200, 150));
    obj.textAlign = position;
    obj.infoBlock = &tabs;
    classic.DrawControl(gc.Get(), obj);
    gc->EndUsingContext();
    // The outer edge of an unselected tab: its highlight line on top, nothing on the left.
    const VRect r = tabs.tabs[1].rect;
    const sLONG x = sLONG(position == 0 ? r.GetCenter().GetX() : r.GetLeft()),
                y = sLONG(position == 0 ? r.GetTop() : r.GetCenter().GetY());
    EXPECT_EQ(tabs.stripSide, position == 0 ? 0 : 3);
    EXPECT_PIXEL(*surface, x, y, position == 0 ? XWinSystem::GetSysColor(COLOR_BTNHIGHLIGHT) : VColor(0, 0, 0));
  }
}

TEST_F(WindowsLooks, TabsThatDoNotFitGetScrollArrows) {
  VI_TabInfoBlock tabs(6);
  for (sLONG i = 0; i < 6; ++i) tabs.SetTab(i, VString("A long title"), i == 0, true);
  Canvas canvas;
  VIObj obj = LookState(kDrawTabControl, VRect(0, 0, 200, 100));
  obj.infoBlock = &tabs;
  classic.LayoutTabs(canvas.gc.Get(), obj);
  EXPECT_TRUE(tabs.scrollArrows);
  EXPECT_EQ(tabs.secondArrowRect, VRect(184, 0, 16, 16));
  EXPECT_EQ(tabs.firstArrowRect, VRect(168, 0, 16, 16));
  // The last visible tab is the first one that reaches into the arrows' 37 pixels.
  const VRect& last = tabs.tabs[size_t(tabs.lastVisibleTab)].rect;
  EXPECT_GT(last.GetRight(), 200 - 37);
  EXPECT_LE(tabs.tabs[size_t(tabs.lastVisibleTab - 1)].rect.GetRight(), 200 - 37);
}

TEST_F(WindowsLooks, TabsWithoutRoomForTheirArrowsShowTheCurrentOneWithAMenu) {
  // Titles of 60 make tabs of 68 in both looks (4 + 4 of margins, or the classic 8).
  MeasuredPainter<GCVI_Handler_WindowsClassic> classicLook(60, 14);
  MeasuredPainter<GCVI_Handler_WindowsTheme> themedLook(60, 14);
  struct Case {
    GReal width;
    bool menu, arrows;
  } cases[] = {{300, false, false}, {150, false, true}, {90, true, false}};
  for (bool themedOn : {false, true}) {
    StWinLookProfile look(themedOn, kWindows8);
    GCVI_Handler& painter = themedOn ? static_cast<GCVI_Handler&>(themedLook) : classicLook;
    for (const Case& c : cases) {
      VI_TabInfoBlock tabs(4);
      for (sLONG i = 0; i < 4; ++i) tabs.SetTab(i, VString("Tab"), i == 2, i != 1);
      tabs.currentTab = 2;
      Canvas canvas;
      VIObj obj = LookState(kDrawTabControl, VRect(0, 0, c.width, 100));
      obj.infoBlock = &tabs;
      painter.LayoutTabs(canvas.gc.Get(), obj);
      EXPECT_EQ(tabs.tabMenu, c.menu) << c.width << " themed " << themedOn;
      EXPECT_EQ(tabs.scrollArrows, c.arrows) << c.width << " themed " << themedOn;
      if (!c.menu) {
        EXPECT_TRUE(tabs.GetMenuArrowRect().IsEmpty());
        continue;
      }
      // The current tab alone, selected at the strip's start, 12 longer for its menu arrow.
      EXPECT_EQ(tabs.firstVisibleTab, 2);
      EXPECT_EQ(tabs.lastVisibleTab, 2);
      EXPECT_EQ(tabs.tabs[2].rect.GetLeft(), 0);
      EXPECT_EQ(tabs.tabs[2].rect.GetRight(), 84);
      EXPECT_TRUE(tabs.tabs[0].rect.IsEmpty() && tabs.tabs[3].rect.IsEmpty());
      const VRect arrow = tabs.GetMenuArrowRect();
      EXPECT_EQ(arrow.GetLeft(), 72);
      EXPECT_EQ(arrow.GetWidth(), 12);

      // A press on the tab opens the menu with the current tab checked, where the tab is.
      FakeControl control(obj.GetBounds(), "", 0);
      obj.control = &control;
      const VRect shown = tabs.tabs[2].rect;
      const GReal x = tabs.tabs[2].rect.GetCenter().GetX(), y = tabs.tabs[2].rect.GetCenter().GetY();
      struct Choice {
        sLONG item, hit;
      } choices[] = {{0, -1}, {3, -1}, {2, -1}, {4, 3}};  // none, the checked one, a disabled one, another
      for (const Choice& choice : choices) {
        control.menuChoice = choice.item;
        painter.TrackTabClick(canvas.gc.Get(), obj, x, y);
        EXPECT_EQ(obj.hitFlag, choice.hit) << "item " << choice.item;
      }
      EXPECT_EQ(control.menuChecks, (std::vector<sLONG>{3, 3, 3, 3}));
      EXPECT_EQ(control.menuAt, shown);
      // The chosen tab is the one shown now; a press beside it opens nothing.
      EXPECT_EQ(tabs.currentTab, 3);
      EXPECT_EQ(tabs.firstVisibleTab, 3);
      EXPECT_TRUE(tabs.tabs[2].rect.IsEmpty());
      painter.TrackTabClick(canvas.gc.Get(), obj, 88, 5);
      EXPECT_EQ(control.menuChecks.size(), 4u);
      EXPECT_EQ(obj.hitFlag, -1);
    }
  }
}

TEST_F(WindowsLooks, ATabShownWithItsMenuDrawsTheArrowAtItsEnd) {
  for (bool themedOn : {false, true}) {
    StWinLookProfile look(themedOn, kWindows8);
    for (bool enabled : {true, false}) {
      VI_TabInfoBlock tabs(3);
      for (sLONG i = 0; i < 3; ++i) tabs.SetTab(i, VString("A long title"), i == 0, true);
      VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(120, 80));
      VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
      gc->BeginUsingContext();
      VIObj obj = LookState(kDrawTabControl, VRect(0, 0, 100, 80));
      obj.SetKind(kDrawTabControl, enabled);
      obj.infoBlock = &tabs;
      (themedOn ? static_cast<GCVI_Handler&>(themed) : classic).DrawControl(gc.Get(), obj);
      gc->EndUsingContext();
      ASSERT_TRUE(tabs.tabMenu) << themedOn;
      // The triangle's first line, 5 long, centred in the arrow part.
      const VRect arrow = tabs.GetMenuArrowRect();
      const sLONG x = sLONG(arrow.GetLeft()) + 6, y = sLONG(std::floor(arrow.GetTop() + arrow.GetHeight() / 2)) - 1;
      EXPECT_PIXEL(*surface, x, y, enabled ? VColor(0, 0, 0) : XWinSystem::GetSysColor(COLOR_BTNSHADOW));
      EXPECT_PIXEL(*surface, x, y + 1, enabled ? VColor(0, 0, 0) : XWinSystem::GetSysColor(COLOR_BTNSHADOW));
    }
  }
}

TEST_F(WindowsLooks, TheCurrentTabScrollsIntoViewOnRequestInBothLooks) {
  for (bool themedLook : {false, true}) {
    StWinLookProfile profile(themedLook, kWindows8);
    VI_TabInfoBlock tabs(6);
    for (sLONG i = 0; i < 6; ++i) tabs.SetTab(i, VString("A long title"), i == 4, true);
    tabs.currentTab = 4;
    Canvas canvas;
    VIObj obj = LookState(kDrawTabControl, VRect(0, 0, 200, 100));
    obj.infoBlock = &tabs;
    GCVI_Handler& painter = themedLook ? static_cast<GCVI_Handler&>(themed) : classic;
    painter.DrawControl(canvas.gc.Get(), obj);
    EXPECT_FALSE(tabs.IsCurrentVisible()) << themedLook;  // drawing keeps the strip where it is
    painter.LayoutTabs(canvas.gc.Get(), obj);
    painter.ScrollTabIntoView(canvas.gc.Get(), obj);
    EXPECT_TRUE(tabs.scrollArrows) << themedLook;
    EXPECT_TRUE(tabs.IsCurrentVisible()) << themedLook;
    EXPECT_GT(tabs.firstVisibleTab, 0) << themedLook;
    EXPECT_LT(tabs.tabs[4].rect.GetRight(), 200 - 37) << themedLook;
    EXPECT_TRUE(canvas.gc->GetLog().find("ClipRegion") != std::string::npos) << themedLook;
  }
}

TEST_F(WindowsLooks, ClassicArrowsCutTheLastTabWithTwoBrokenLines) {
  StWinLookProfile off(false, kWindows8);
  VI_TabInfoBlock tabs(6);
  for (sLONG i = 0; i < 6; ++i) tabs.SetTab(i, VString("A long title"), i == 0, true);
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(220, 120));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  VIObj obj = LookState(kDrawTabControl, VRect(0, 0, 200, 100));
  obj.infoBlock = &tabs;
  classic.DrawControl(gc.Get(), obj);
  gc->EndUsingContext();
  ASSERT_TRUE(tabs.scrollArrows);
  const VRect& last = tabs.tabs[size_t(tabs.lastVisibleTab)].rect;
  ASSERT_LT(tabs.firstArrowRect.GetLeft() - 5, last.GetRight());
  // The dark line 6 pixels before the first arrow, its first segment unshifted at the tab's top.
  const sLONG x = sLONG(tabs.firstArrowRect.GetLeft()) - 6, y = sLONG(last.GetTop()) + 1;
  EXPECT_PIXEL(*surface, x, y, XWinSystem::GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_PIXEL(*surface, x - 1, y + 1, XWinSystem::GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(WindowsLooks, ThemePartSizesFollowTheSystemVersion) {
  struct Case {
    sLONG version, nameID, part, width, height;
  } cases[] = {
      {kWindows7, kThemeComboBox, 6, 20, 20},     {kWindowsVista, kThemeComboBox, 6, 17, 20},
      {kWindowsVista, kThemeTrackBar, 3, 11, 22}, {kWindowsVista, kThemeTrackBar, 6, 22, 11},
      {kWindowsXP, kThemeTrackBar, 3, 11, 21},    {kWindows7, kThemeToolbar, 4, 11, 22},
      {kWindowsXP, kThemeToolbar, 4, 13, 22},     {kWindows8, kThemeButton, 3, 13, 13},
  };
  for (const Case& c : cases) {
    StWinLookProfile version(true, c.version);
    sLONG w = 0, h = 0;
    EXPECT_TRUE(themed.GetClassPartSize(c.nameID, c.part, 1, TS_TRUE, w, h));
    EXPECT_EQ(w, c.width) << "class " << c.nameID << " part " << c.part << " version " << c.version;
    EXPECT_EQ(h, c.height) << "class " << c.nameID << " part " << c.part << " version " << c.version;
    EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0);
  }
}

TEST_F(WindowsLooks, ScreenPainterFollowsTheLookSetting) {
  struct Case {
    const char* look;
    bool xp;
    const char* expected;
  } cases[] = {{nullptr, true, "base"}, {"windows", true, "themed"}, {"windows", false, "classic"}, {"plain", true, "base"}};
  for (const Case& c : cases) {
    if (c.look)
      setenv("QZ_LOOK", c.look, 1);
    else
      unsetenv("QZ_LOOK");
    StWinLookProfile version(true, c.xp ? kWindowsXP : 0);
    GCVI_Handler* painter = VI_Manager::NewScreenPainter();
    const char* kind = dynamic_cast<GCVI_Handler_WindowsTheme*>(painter)     ? "themed"
                       : dynamic_cast<GCVI_Handler_WindowsClassic*>(painter) ? "classic"
                                                                              : "base";
    EXPECT_STREQ(kind, c.expected) << (c.look ? c.look : "(none)");
    delete painter;
  }
  unsetenv("QZ_LOOK");
}

TEST_F(WindowsLooks, ClassicStandardColoursAndAutomaticTextColours) {
  struct Case {
    sLONG index;
    bool known;
    VColor colour;
  } cases[] = {{-6, true, VColor(238, 238, 238)}, {-5, true, VColor(221, 221, 221)}, {-3, true, VColor(119, 119, 119)},
               {-16, true, VColor(255, 255, 255, 0)}, {-2, true, XWinSystem::GetSysColor(COLOR_BTNFACE)},
               {-7, true, XWinSystem::GetSysColor(COLOR_HIGHLIGHT)}, {-17, false, VColor(1, 2, 3)}};
  for (const Case& c : cases) {
    VColor out(1, 2, 3);
    EXPECT_EQ(classic.GetSystemColor(c.index, out), c.known) << c.index;
    EXPECT_EQ(out, c.colour) << c.index;
  }
  // Disabled: a radio button's automatic text is grey, a group box's stays black.
  VIObj radio = LookState(kDrawRadioButton, VRect(0, 0, 50, 20));
  radio.SetKind(kDrawRadioButton, false);
  VIObj group = LookState(kDrawGroupBox, VRect(0, 0, 50, 20));
  group.SetKind(kDrawGroupBox, false);
  VColor fore, back;
  classic.GetColors(radio, fore, back);
  EXPECT_EQ(fore, XWinSystem::GetSysColor(COLOR_GRAYTEXT));
  classic.GetColors(group, fore, back);
  EXPECT_EQ(fore, VColor(0, 0, 0));
}

TEST_F(WindowsLooks, ClassicStepperAndPopupFlags) {
  struct Case {
    uLONG track;
    bool enabled;
    std::vector<std::string> expected;
  } cases[] = {
      {kTrackRest, true, {"DrawFrameControl 0 0 17 11 3 0x0000", "DrawFrameControl 0 11 17 23 3 0x0001"}},
      {kTrackFirstArrow, true, {"DrawFrameControl 0 0 17 11 3 0x0200", "DrawFrameControl 0 11 17 23 3 0x0001"}},
      {kTrackSecondArrow, true, {"DrawFrameControl 0 0 17 11 3 0x0000", "DrawFrameControl 0 11 17 23 3 0x0201"}},
      {kTrackRest, false, {"DrawFrameControl 0 0 17 11 3 0x0100", "DrawFrameControl 0 11 17 23 3 0x0101"}},
      {kTrackPressedOutside, true, {}},
      {kTrackPopupPressed, true, {}},
  };
  for (const Case& c : cases) {
    VIObj stepper = LookState(kDrawStepper, VRect(0, 0, 17, 23));
    stepper.SetKind(kDrawStepper, c.enabled);
    stepper.trackState = c.track;
    EXPECT_EQ(Native(classic, stepper), c.expected) << "track " << c.track << " enabled " << c.enabled;
  }
  VIObj popup = LookState(kDrawPopup, VRect(0, 0, 100, 20), "Medium");
  EXPECT_EQ(Native(classic, popup).back(), "DrawFrameControl 86 2 98 18 5 0x0010");
  popup.SetKind(kDrawPopup, false);
  EXPECT_EQ(Native(classic, popup).back(), "DrawFrameControl 86 2 98 18 5 0x0910");
}

TEST_F(WindowsLooks, RaisedAndSunkenFrames) {
  struct Case {
    sLONG objectType;
    uLONG track;
    sLONG value;
    const char* edge;
  } cases[] = {{18, kTrackPressed, 0, "0x000A"}, {18, kTrackRest, 1, "0x0005"}, {2, kTrackRest, 1, "0x000A"},
               {2, kTrackPressed, 0, "0x0005"}};
  for (const Case& c : cases) {
    Canvas canvas;
    VIObj obj = LookState(kDrawFrame, VRect(0, 0, 40, 20));
    obj.objectType = c.objectType;
    obj.trackState = c.track;
    obj.value = c.value;
    StWinLookRecording recording;
    classic.Draw3DFrame(canvas.gc.Get(), obj);
    EXPECT_EQ(recording.GetLines(), std::vector<std::string>{std::string("DrawEdge 0 0 40 20 ") + c.edge + " 0x000F"})
        << "object type " << c.objectType;
  }
}

TEST_F(WindowsLooks, SystemBorderStyles) {
  struct Case {
    sLONG objectType;
    sLONG classicStyle;
  } cases[] = {{0, 4}, {255, 4}, {1, 4}, {23, 4}, {2, -1}, {25, -1}};
  for (const Case& c : cases) {
    VIObj obj = LookState(kDrawFrame, VRect(10, 10, 100, 20));
    obj.borderStyle = 6;
    obj.objectType = c.objectType;
    EXPECT_EQ(classic.GetBorderStyle(obj), c.classicStyle) << c.objectType;
    EXPECT_EQ(themed.GetBorderStyle(obj), -1) << c.objectType;
  }
  // A field with the system border: sunken edge in the classic look, the edit border themed.
  VIObj field = LookState(kDrawFrame, VRect(10, 10, 100, 20));
  field.borderStyle = 6;
  field.objectType = 0;
  EXPECT_EQ(Native(classic, field, "DrawEdge"), std::vector<std::string>{"DrawEdge 8 8 112 32 0x000A 0x000F"});
  EXPECT_EQ(Native(themed, field, "DrawBackground"),
            std::vector<std::string>{"DrawBackground EDIT 6 1 9 9 111 31 border"});
  // A push button with the system border has none.
  field.objectType = 2;
  EXPECT_TRUE(Native(classic, field, "DrawEdge").empty());
  EXPECT_TRUE(Native(themed, field, "DrawBackground").empty());
  // A themed sunken border: the global edge two pixels out, the content a pixel smaller.
  VIObj sunken = LookState(kDrawFrame, VRect(10, 10, 100, 20));
  sunken.borderStyle = 4;
  sunken.objectType = 0;
  Canvas canvas;
  StWinLookRecording recording;
  themed.DrawFrame(canvas.gc.Get(), sunken);
  EXPECT_EQ(recording.GetLines("DrawThemeEdge"), std::vector<std::string>{"DrawThemeEdge GLOBALS 1 1 8 8 112 32 10 15"});
  EXPECT_EQ(sunken.GetBounds(), VRect(11, 11, 98, 18));
}

TEST_F(WindowsLooks, ThemedSteppersAndCombos) {
  // Enabled but not enterable: normal only in design mode.
  VIObj stepper = LookState(kDrawStepper, VRect(0, 0, 17, 24));
  stepper.state = kVIEnabled;
  EXPECT_EQ(Native(themed, stepper, "DrawBackground"),
            (std::vector<std::string>{"DrawBackground SPIN 1 4 0 0 17 12", "DrawBackground SPIN 2 4 0 12 17 24"}));
  stepper.designMode = true;
  EXPECT_EQ(Native(themed, stepper, "DrawBackground"),
            (std::vector<std::string>{"DrawBackground SPIN 1 1 0 0 17 12", "DrawBackground SPIN 2 1 0 12 17 24"}));
  stepper.designMode = false;
  stepper.state |= kVIWritable;
  stepper.trackState = kTrackFirstArrow;
  EXPECT_EQ(Native(themed, stepper, "DrawBackground"),
            (std::vector<std::string>{"DrawBackground SPIN 1 3 0 0 17 12", "DrawBackground SPIN 2 1 0 12 17 24"}));
  // A read-only pop-up combo draws no button part on Windows 7, one on Windows 8.
  VIObj combo = LookState(kDrawComboBox, VRect(0, 0, 120, 22), "Medium");
  combo.objectType = 26;
  auto buttonParts = [&](sLONG version) {
    StWinLookProfile profile(true, version);
    size_t count = 0;
    for (const std::string& line : Native(themed, combo, "DrawBackground"))
      if (line.rfind("DrawBackground COMBOBOX 6 ", 0) == 0) ++count;
    return count;
  };
  EXPECT_EQ(buttonParts(kWindows7), 0u);
  EXPECT_EQ(buttonParts(kWindows8), 1u);
  // Its hit test: the whole control from Vista on; another combo box's arrow is its right 20.
  EXPECT_EQ(themed.HitTestPart(combo, 115, 10, nullptr), 1);
  combo.objectType = 25;
  EXPECT_EQ(themed.HitTestPart(combo, 115, 10, nullptr), 10);
  EXPECT_EQ(themed.HitTestPart(combo, 95, 10, nullptr), 1);
}

TEST_F(WindowsLooks, ClassicThermometerFillsItsSegments) {
  // 0 to 100 at 50 on a 200-pixel bar: 50 * 202 / 9 / 100 segments of 6 every 9 pixels.
  VIObj thermo = LookState(kDrawThermometer, VRect(0, 0, 200, 16), "0;100;;10");
  thermo.realValue = 50;
  thermo.backColor = VQzColor(255, 0, 0);
  Canvas canvas;
  classic.DrawControl(canvas.gc.Get(), thermo);
  size_t segments = 0;
  bool red = false;
  for (const std::string& line : canvas.gc->GetLines()) {
    if (line.rfind("SetFillColor", 0) == 0) red = line == "SetFillColor #FF0000";
    if (red && line.rfind("FillRect", 0) == 0) ++segments;
  }
  EXPECT_EQ(segments, 11u);
  VDrawSurface* surface = canvas.target->GetDrawSurface();
  ASSERT_NE(surface, nullptr);
  EXPECT_PIXEL(*surface, 5, 8, VColor(255, 0, 0));
  EXPECT_PIXEL(*surface, 10, 8, XWinSystem::GetSysColor(COLOR_BTNFACE));  // the gap after the first
}

TEST_F(WindowsLooks, RulerThumbsShowWhereTheScaleStands) {
  struct Case {
    const char* parameters;  // flags: 0x01 scale at the start, 0x02 labels, 0x10 graduations
    bool themedOn;
    const char* word;
    std::string thumb;
  } cases[] = {
      // Classic: a scroll arrow towards the scale, a push button without one.
      {"0;100;10;0;17", false, "DrawFrameControl", "DrawFrameControl 47 5 59 19 3 0x0000"},
      {"0;100;10;0;16", false, "DrawFrameControl", "DrawFrameControl 47 0 59 14 3 0x0001"},
      {"0;100;10;0;0", false, "DrawFrameControl", "DrawFrameControl 47 0 59 14 4 0x0010"},
      // Themed: the pointed thumb only with labels and graduations both.
      {"0;100;10;0;2", true, "DrawBackground", "DrawBackground TRACKBAR 3 1"},
      {"0;100;10;0;19", true, "DrawBackground", "DrawBackground TRACKBAR 5 1"},
      {"0;100;10;0;18", true, "DrawBackground", "DrawBackground TRACKBAR 4 1"},
  };
  for (const Case& c : cases) {
    StWinLookProfile look(c.themedOn, kWindows8);
    VIObj ruler = LookState(kDrawRuler, VRect(0, 0, 200, 40), c.parameters);
    ruler.realValue = 25;
    const std::vector<std::string> lines = Native(themed, ruler, c.word);
    ASSERT_FALSE(lines.empty()) << c.parameters;
    EXPECT_EQ(lines.back().compare(0, c.thumb.size(), c.thumb), 0) << c.parameters << ": " << lines.back();
  }
  // A hidden block (flags 63) draws nothing at all, in either look.
  for (bool themedOn : {false, true}) {
    StWinLookProfile look(themedOn, kWindows8);
    for (sLONG kind : {kDrawRuler, kDrawThermometer}) {
      Canvas canvas;
      StWinLookRecording recording;
      VIObj hidden = LookState(kind, VRect(0, 0, 200, 40), "0;100;10;0;63");
      themed.DrawControl(canvas.gc.Get(), hidden);
      EXPECT_TRUE(recording.GetLines().empty()) << kind << " themed " << themedOn;
      // Only the set-up of the context: no shape, fill, text or picture.
      for (const std::string& line : canvas.gc->GetLines())
        EXPECT_TRUE(line.rfind("Set", 0) == 0 || line.rfind("Save", 0) == 0 || line.rfind("Restore", 0) == 0 ||
                    line.rfind("Begin", 0) == 0)
            << kind << " themed " << themedOn << ": " << line;
    }
  }
}

TEST_F(WindowsLooks, ABarberPolePastTheEndStartsAgainOnlyWhileItHasAValue) {
  StWinLookProfile off(false, kWindows8);
  struct Case {
    sLONG value;
    sLONG counter, after;
  } cases[] = {{1, 300, 0}, {0, 300, 300}, {1, 50, 50}};  // past the end, or still inside the bar
  for (const Case& c : cases) {
    FakeControl control(VRect(0, 0, 200, 20), "0;100;0;0;128", 0);
    VI_ThermoRulerInfoBlock block(&control, 12);
    ASSERT_TRUE(block.IsAnimated());
    block.animationCounter = c.counter;
    Canvas canvas;
    VIObj bar = LookState(kDrawThermometer, VRect(0, 0, 200, 20));
    bar.infoBlock = &block;
    bar.control = &control;
    bar.value = c.value;
    classic.DrawControl(canvas.gc.Get(), bar);
    EXPECT_EQ(block.animationCounter, c.after) << "value " << c.value << " counter " << c.counter;
  }
}

TEST_F(WindowsLooks, GroupBoxTitles) {
  Canvas canvas;
  // A title longer than the box less 12 is cut with an ellipsis; to the right with alignment 9.
  VIObj group = LookState(kDrawGroupBox, VRect(0, 0, 60, 40), "A very long group title");
  classic.DrawControl(canvas.gc.Get(), group);
  bool shortened = false;
  for (const std::string& line : canvas.gc->GetLines())
    if (line.rfind("DrawTextBox \"A very long group title\" 1 1 6 ", 0) == 0)
      shortened = line.find(" 48 ") != std::string::npos && line.substr(line.size() - 2) == " 3";
  EXPECT_TRUE(shortened) << canvas.gc->GetLog();
  canvas.gc->ClearLog();
  VIObj right = LookState(kDrawGroupBox, VRect(0, 0, 200, 40), "Right");
  right.textAlign = 9;
  StWinLookRecording recording;
  classic.DrawControl(canvas.gc.Get(), right);
  const GReal width = std::ceil(canvas.gc->GetTextWidth(VString("Right")));
  bool placed = false;
  for (const std::string& line : canvas.gc->GetLines())
    if (line.find("\"Right\"") != std::string::npos && line.find(" " + std::to_string(sLONG(194 - width)) + " ") != std::string::npos)
      placed = true;
  EXPECT_TRUE(placed) << canvas.gc->GetLog();
}

namespace {

// A control of every kind the Windows looks draw, in the painter's look, on the button face (on
// white paper for the printer): the standard controls, then bevels (push, pop-up, help), a dial,
// chasing arrows and a tab control shown as one tab with its menu.
VRefPtr<VDrawSurface> DrawEveryKind(GCVI_Handler& painter, bool paper = false) {
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(420, 320, 72, paper));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  gc->SetFillColor(paper ? VColor(255, 255, 255) : XWinSystem::GetSysColor(COLOR_BTNFACE));
  gc->FillRect(VRect(0, 0, 420, 320));
  VI_TabInfoBlock tabs(3);
  tabs.SetTab(0, VString("General"), false, true);
  tabs.SetTab(1, VString("Details"), true, true);
  tabs.SetTab(2, VString("Notes"), false, true);
  tabs.currentTab = 1;
  struct Kind {
    sLONG kind;
    VRect bounds;
    const char* title;
    sLONG value;
    uLONG track;
    sLONG objectType;
  } kinds[] = {
      {kDrawPushButton, VRect(10, 10, 90, 24), "Push", 0, kTrackRest, 2},
      {kDrawPushButton, VRect(110, 10, 90, 24), "Pressed", 0, kTrackPressed, 2},
      {kDrawCheckBox, VRect(10, 44, 100, 18), "Check", 1, kTrackRest, 4},
      {kDrawCheckBox, VRect(10, 66, 100, 18), "Mixed", 2, kTrackRest, 4},
      {kDrawRadioButton, VRect(120, 44, 80, 18), "One", 1, kTrackRest, 3},
      {kDrawRadioButton, VRect(120, 66, 80, 18), "Two", 0, kTrackRest, 3},
      {kDrawGroupBox, VRect(10, 92, 190, 70), "Group", 0, kTrackRest, 21},
      {kDrawPopup, VRect(20, 108, 130, 20), "Medium", 0, kTrackRest, 21},
      {kDrawComboBox, VRect(20, 134, 130, 20), "Combo", 0, kTrackRest, 26},
      {kDrawScrollBar, VRect(10, 170, 190, 17), "0;100;1;10;10", 45, kTrackRest, 32},
      {kDrawThermometer, VRect(10, 195, 190, 16), "0;100;;10", 50, kTrackRest, 12},
      {kDrawRuler, VRect(10, 218, 190, 26), "0;100;;10", 30, kTrackRest, 13},
      {kDrawStepper, VRect(220, 10, 17, 30), "0;10;0;2;0;;1", 0, kTrackRest, 13},
      {kDrawButtonGrid, VRect(250, 10, 80, 40), "", 3, kTrackRest, 22},
      {kDrawTabControl, VRect(220, 60, 170, 100), "", 0, kTrackRest, 16},
      {kDrawSplitter, VRect(220, 170, 170, 4), "", 0, kTrackRest, 29},
      {kDrawFrame, VRect(220, 190, 170, 20), "", 0, kTrackRest, 0},
  };
  for (const Kind& k : kinds) {
    VIObj obj = LookState(k.kind, k.bounds, k.title);
    obj.value = k.value;
    obj.realValue = k.value;
    obj.trackState = k.track;
    obj.objectType = k.objectType;
    obj.format = VString("2;2");
    obj.state |= kVIWritable | (k.value == 2 ? uLONG(kVIThreeStates) : 0u);
    if (k.kind == kDrawTabControl) obj.infoBlock = &tabs;
    if (k.kind == kDrawFrame) obj.borderStyle = 6;
    painter.DrawControl(gc.Get(), obj);
  }
  struct Bevel {
    const char* parameters;
    GReal left, width;
  } bevels[] = {{"Bevel;;;;1;0;2", 10, 80}, {"Menu;;;;1;0;0;0;0;0;1", 100, 80}, {";;;;0;0;11", 190, 28}};
  for (const Bevel& bevel : bevels) {
    VI_BevelInfoBlock block;
    bool icon, background;
    block.ParseParameters(VString(bevel.parameters), icon, background);
    VIObj obj = LookState(kDrawBevelButton, VRect(bevel.left, 266, bevel.width, 28));
    obj.objectType = 18;
    obj.infoBlock = &block;
    painter.DrawControl(gc.Get(), obj);
  }
  VIObj dial = LookState(kDrawDial, VRect(230, 262, 70, 40), "0;100");
  dial.realValue = 30;
  painter.DrawControl(gc.Get(), dial);
  VIObj arrows = LookState(kDrawThermometer, VRect(310, 266, 32, 32), "0;100;0;0;128;;1");
  painter.DrawControl(gc.Get(), arrows);
  VI_TabInfoBlock one(3);
  for (sLONG i = 0; i < 3; ++i) one.SetTab(i, VString(i == 0 ? "First" : i == 1 ? "Second" : "Third"), i == 1, true);
  one.currentTab = 1;
  VIObj menu = LookState(kDrawTabControl, VRect(350, 262, 64, 50));
  menu.infoBlock = &one;
  painter.DrawControl(gc.Get(), menu);
  gc->EndUsingContext();
  return surface;
}

}  // namespace

TEST_F(WindowsLooks, EveryKindMatchesItsGoldenInBothLooks) {
  {
    StWinLookProfile off(false, kWindows8);
    VRefPtr<VDrawSurface> surface = DrawEveryKind(classic);
    // The push button's face and raised corner, the pressed one's dark frame, the checked box's
    // white inside, the thermometer's highlight segments.
    EXPECT_PIXEL(*surface, 15, 15, XWinSystem::GetSysColor(COLOR_BTNFACE));
    EXPECT_PIXEL(*surface, 10, 10, XWinSystem::GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_PIXEL(*surface, 110, 10, XWinSystem::GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_PIXEL(*surface, 20, 55, VColor(255, 255, 255));
    EXPECT_PIXEL(*surface, 15, 203, XWinSystem::GetSysColor(COLOR_HIGHLIGHT));
    ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "every_kind_classic", 24, 80);
    // Unthemed, the themed painter draws the same pixels.
    VRefPtr<VDrawSurface> same = DrawEveryKind(themed);
    EXPECT_EQ(VDrawSurface::CountDifferentPixels(*surface, *same, 0, nullptr), 0);
  }
  VRefPtr<VDrawSurface> surface = DrawEveryKind(themed);
  EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0);
  // The push button's light face, the pressed one's pale blue, the progress chunks' green.
  EXPECT_PIXEL(*surface, 15, 15, VColor(225, 225, 225));
  EXPECT_PIXEL(*surface, 115, 15, VColor(204, 228, 247));
  EXPECT_PIXEL(*surface, 13, 203, VColor(6, 176, 37));
  ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "every_kind_themed", 24, 80);
}

TEST_F(WindowsLooks, EveryKindPrintsAsItsGolden) {
  GCVI_Handler_Printer printer;
  printer.Init();
  VRefPtr<VDrawSurface> surface = DrawEveryKind(printer, true);
  // The push button's white face in its black outline, the check box's cross, the thermometer's
  // blue fill, the pop-up's arrow box.
  EXPECT_PIXEL(*surface, 30, 30, VColor(255, 255, 255));
  EXPECT_PIXEL(*surface, 15, 203, VColor(0, 27, 176));
  EXPECT_PIXEL(*surface, 134, 118, VColor(0, 0, 0));
  ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "every_kind_printer", 24, 80);
}

TEST_F(WindowsLooks, DesignOnlyPopupsDrawOnlyTheirVeilInEveryLook) {
  for (bool themedLook : {false, true}) {
    StWinLookProfile profile(themedLook, kWindows8);
    for (sLONG kind : {kDrawComboBox, kDrawPopupMenu}) {
      StWinLookRecording recording;
      Canvas canvas;
      VIObj obj = LookState(kind, VRect(10, 10, 100, 20), "Hidden");
      obj.objectType = kind == kDrawComboBox ? 26 : 5;
      obj.format = VString("!");
      obj.designMode = true;
      (themedLook ? static_cast<GCVI_Handler&>(themed) : classic).DrawControl(canvas.gc.Get(), obj);
      EXPECT_TRUE(recording.GetLines().empty()) << themedLook << " " << kind;
      EXPECT_EQ(canvas.gc->GetLog().find("Hidden"), std::string::npos) << themedLook << " " << kind;
      EXPECT_NE(canvas.gc->GetLog().find("FillRect 10 10 100 20"), std::string::npos) << themedLook << " " << kind;
    }
  }
}

TEST_F(WindowsLooks, ClassicShapesDrawTheirStylesAndLeaveTheRestToTheirObject) {
  struct Case {
    sLONG kind, style;
    bool drawn;
    VRect boundsAfter;
  } cases[] = {
      {kDrawRectangle, 0, false, VRect(10, 10, 60, 40)}, {kDrawRectangle, 1, true, VRect(10, 10, 60, 40)},
      {kDrawRectangle, 3, true, VRect(11, 11, 58, 38)},  {kDrawRectangle, 5, true, VRect(14, 14, 52, 32)},
      {kDrawRectangle, 6, false, VRect(10, 10, 60, 40)}, {kDrawRoundRectangle, 1, false, VRect(10, 10, 60, 40)},
      {kDrawRoundRectangle, 2, true, VRect(10, 10, 60, 40)}, {kDrawOval, 1, false, VRect(10, 10, 60, 40)},
      {kDrawOval, 4, true, VRect(10, 10, 60, 40)},      {kDrawLine, 0, false, VRect(10, 10, 60, 40)},
      {kDrawLine, 2, true, VRect(10, 10, 60, 40)},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    VIObj obj = LookState(c.kind, VRect(10, 10, 60, 40));
    obj.borderStyle = c.style;
    canvas.gc->ClearLog();
    classic.DrawControlContent(canvas.gc.Get(), obj);
    const std::string log = canvas.gc->GetLog();
    const bool drew = log.find("Frame") != std::string::npos || log.find("DrawLine") != std::string::npos ||
                      log.find("FillRect") != std::string::npos;
    EXPECT_EQ(drew, c.drawn) << c.kind << " style " << c.style << "\n" << log;
    EXPECT_EQ(obj.drawStatus, c.drawn || c.kind == kDrawLine ? 0 : 1) << c.kind << " style " << c.style;
    EXPECT_EQ(obj.GetBounds(), c.boundsAfter) << c.kind << " style " << c.style;
  }
  // A vertical double line is three pixels across: white, face, shadow.
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(40, 60));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  VIObj line = LookState(kDrawLine, VRect(10, 10, 0, 40));
  line.borderStyle = 5;
  classic.DrawControlContent(gc.Get(), line);
  gc->EndUsingContext();
  EXPECT_PIXEL(*surface, 10, 30, VColor(255, 255, 255));
  EXPECT_PIXEL(*surface, 11, 30, XWinSystem::GetSysColor(COLOR_BTNFACE));
  EXPECT_PIXEL(*surface, 12, 30, XWinSystem::GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(WindowsLooks, RulersAndSteppersCountAsCheckControlsInTheThemedLookOnly) {
  for (sLONG kind : {kDrawRuler, kDrawStepper, kDrawCheckBox, kDrawThermometer}) {
    VIObj obj = LookState(kind, VRect(0, 0, 40, 20));
    const bool check = kind == kDrawCheckBox;
    EXPECT_EQ(classic.IsCheckOrRadio(obj), check) << kind;
    EXPECT_EQ(themed.IsCheckOrRadio(obj), kind != kDrawThermometer) << kind;
    obj.painter = &themed;
    obj.CacheCheckOrRadio();
    EXPECT_EQ(obj.hitFlag, kind != kDrawThermometer ? 1 : 0) << kind;
  }
}

TEST_F(WindowsLooks, ClassicFieldsPrintWhite) {
  StWinLookProfile off(false, kWindows8);
  for (sLONG objectType : {0, 1, 255, 6}) {
    VIObj field = LookState(kDrawFrame, VRect(0, 0, 40, 20));
    field.objectType = objectType;
    VColor fore, back;
    classic.GetColors(field, fore, back);
    const VColor screen = back;
    field.printing = true;
    classic.GetColors(field, fore, back);
    const VColor expected = objectType == 6 ? screen : VColor(255, 255, 255);
    EXPECT_TRUE(back == expected) << objectType;
  }
}
