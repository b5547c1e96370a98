// Bevel buttons in every look, dials, graduations and their labels, the shapes the painters share,
// the pattern table, and the trackers of bevels, radio pictures, picture buttons and tab controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeControl.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/GCVI_Handler_WindowsClassic.h"
#include "forms/render/GCVI_Handler_WindowsTheme.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_PatternTable.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "forms/render/VI_Tracker.h"
#include "forms/themes/VQzColor.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winlook/XWinLookRecorder.h"
#include "platform/winlook/XWinSystem.h"
#include "platform/winlook/XWinUxTheme.h"

using namespace nexa;

namespace {

struct Surface {
  explicit Surface(sLONG w = 300, sLONG h = 200, VColor background = VColor(255, 255, 255)) {
    surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(w, h));
    gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(background);
    gc->FillRect(VRect(0, 0, w, h));
  }
  ~Surface() { gc->EndUsingContext(); }
  VColor At(sLONG x, sLONG y) const { return surface->GetPixelColor(x, y); }
  VRefPtr<VDrawSurface> surface;
  VRefPtr<VGraphicContext> gc;
};

struct Recording {
  VRefPtr<VGraphicContext> target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(300, 200));
  VRefPtr<VRecordingGraphicContext> gc = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
  Recording() { gc->BeginUsingContext(); }
  ~Recording() { gc->EndUsingContext(); }
  std::vector<std::string> Lines(const std::string& word) const {
    std::vector<std::string> out;
    for (const std::string& line : gc->GetLines())
      if (line.compare(0, word.size(), word) == 0) out.push_back(line);
    return out;
  }
};

VIObj State(sLONG kind, const VRect& bounds, const char* title = "") {
  VIObj obj;
  obj.SetKind(kind, true);
  obj.SetBounds(bounds);
  obj.title = VString(title);
  return obj;
}

std::string Rgb(const VColor& c) {
  return std::to_string(c.GetRed()) + "," + std::to_string(c.GetGreen()) + "," + std::to_string(c.GetBlue());
}

// A bevel block parsed from a parameter string, as a form object would hand it over.
VI_BevelInfoBlock Bevel(const char* parameters) {
  VI_BevelInfoBlock block;
  bool icon, background;
  block.ParseParameters(VString(parameters), icon, background);
  return block;
}

class Looks : public ::testing::Test {
 protected:
  Looks() : profile(true, kWindows8) {
    classic.Init();
    themed.Init();
  }
  StWinLookProfile profile;
  GCVI_Handler base;
  GCVI_Handler_WindowsClassic classic;
  GCVI_Handler_WindowsTheme themed;
};

}  // namespace

// --- the pattern table -----------------------------------------------------------------------------

TEST(PatternTableTest, LineStylesDensitiesAndColours) {
  const uBYTE grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  const uBYTE diagonal[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  const uBYTE checks[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  const uBYTE unknown[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const uBYTE* pattern;
    int style, density;
    const char* blackOnWhite;
  } cases[] = {
      {grey, 7, 127, "128,128,128"},
      {diagonal, 1, 32, "223,223,223"},
      {checks, 6, 127, "128,128,128"},
      // The solid pattern is entry 13 of the table but answers 0, as does the empty one.
      {GetSolidPattern(), 0, 0, "0,0,0"},
      {GetEmptyPattern(), 0, 0, "255,255,255"},
      {unknown, 0, 0, "0,0,0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatternLineStyle(c.pattern), c.style);
    EXPECT_EQ(PatternDensity(c.pattern), c.density);
    VColor out;
    EXPECT_TRUE(PatternColor(c.pattern, VColor(0, 0, 0), VColor(255, 255, 255), out));
    EXPECT_EQ(Rgb(out), c.blackOnWhite) << "style " << c.style;
  }
}

namespace {
class CountingPainter : public GCVI_Handler {
 public:
  void GetColors(const VIObj& obj, VColor& outFore, VColor& outBack) const override {
    ++calls;
    GCVI_Handler::GetColors(obj, outFore, outBack);
  }
  mutable int calls = 0;
};
}  // namespace

TEST(PatternTableTest, ContextColoursAskThePainterOnlyForPaletteColours) {
  Recording canvas;
  CountingPainter painter;
  SetContextColors(canvas.gc.Get(), VQzColor(10, 20, 30), VQzColor(40, 50, 60), &painter, false);
  EXPECT_EQ(painter.calls, 0);
  VColor fill;
  canvas.gc->GetFillColor(fill);
  EXPECT_EQ(Rgb(fill), "40,50,60");
  SetContextColors(canvas.gc.Get(), VQzColor(sWORD(-1)), VQzColor(40, 50, 60), &painter, true);
  EXPECT_EQ(painter.calls, 1);
  VColor text;
  canvas.gc->GetTextColor(text);
  EXPECT_EQ(Rgb(text), "0,0,0");
}

// --- shared shapes ---------------------------------------------------------------------------------

TEST(SharedShapesTest, LinesInRectanglesArrowsSplittersAndLineColours) {
  struct Case {
    uLONG flags;
    const char* line;
  } cases[] = {
      {0, "DrawLine 10 20 50 80"}, {1, "DrawLine 10 80 50 20"}, {2, "DrawLine 50 20 10 80"}, {4, "DrawLine 10 80 50 20"},
  };
  for (const Case& c : cases) {
    Recording canvas;
    GCVI_Handler::DrawLineInRect(canvas.gc.Get(), VRect::FromEdges(10, 20, 50, 80), c.flags);
    ASSERT_EQ(canvas.Lines("DrawLine").size(), 1u) << c.flags;
    EXPECT_EQ(canvas.Lines("DrawLine")[0].rfind(c.line, 0), 0u) << canvas.Lines("DrawLine")[0];
  }
  {
    Recording canvas;
    GCVI_Handler::DrawSmallArrow(canvas.gc.Get(), VRect(0, 0, 10, 10), 2);
    GCVI_Handler::DrawSmallArrow(canvas.gc.Get(), VRect(0, 0, 10, 10), 7);
    const std::vector<std::string> fills = canvas.Lines("FillPolygon");
    ASSERT_EQ(fills.size(), 1u) << "an unknown direction draws nothing";
    EXPECT_NE(fills[0].find("7 5 3 1 3 9"), std::string::npos) << fills[0];
  }
  VIObj wide = State(kDrawSplitter, VRect(0, 0, 100, 6)), tall = State(kDrawSplitter, VRect(0, 0, 6, 100));
  GCVI_Handler::FlattenSplitterBounds(wide);
  GCVI_Handler::FlattenSplitterBounds(tall);
  EXPECT_EQ(wide.GetBounds().GetHeight(), 0);
  EXPECT_EQ(wide.GetBounds().GetWidth(), 100);
  EXPECT_EQ(tall.GetBounds().GetWidth(), 0);
  VColor average;
  GCVI_Handler::AverageLineColor(average, VColor(0, 0, 0, 200), VColor(255, 101, 10));
  EXPECT_EQ(Rgb(average), "127,50,5");
  EXPECT_EQ(average.GetAlpha(), 200);
}

// --- dials -------------------------------------------------------------------------------------------

TEST_F(Looks, ADialFillsFromTheValuesAngleToTheMaximum) {
  struct Case {
    double value;
    bool leftFilled, rightFilled;
  } cases[] = {{50, true, false}, {0, false, false}, {100, true, true}, {25, true, false}, {97, true, true}};
  const VColor red(200, 0, 0);
  for (GCVI_Handler* painter : {&base, static_cast<GCVI_Handler*>(&classic), static_cast<GCVI_Handler*>(&themed)}) {
    for (const Case& c : cases) {
      Surface canvas(120, 70);
      VIObj dial = State(kDrawDial, VRect(10, 10, 100, 50), "0;100");
      dial.realValue = c.value;
      dial.backColor = VQzColor(200, 0, 0);
      painter->DrawControl(canvas.gc.Get(), dial);
      // The value's angle runs from 180 (left, the minimum) to 0 (right, the maximum); the fill
      // runs from it round to 180.
      EXPECT_EQ(canvas.At(20, 55) == red, c.leftFilled) << "value " << c.value << " left";
      EXPECT_EQ(canvas.At(100, 55) == red, c.rightFilled) << "value " << c.value << " right";
      EXPECT_NE(canvas.At(60, 10 + 1) == VColor(255, 255, 255), true) << "the outline's top";
    }
    // An empty scale is at its minimum and its maximum alike: the outline alone, nothing divided
    // by 0.
    Surface canvas(120, 70);
    VIObj empty = State(kDrawDial, VRect(10, 10, 100, 50), "5;5");
    empty.realValue = 5;
    empty.backColor = VQzColor(200, 0, 0);
    painter->DrawControl(canvas.gc.Get(), empty);
    EXPECT_EQ(Rgb(canvas.At(20, 55)), "255,255,255");
    bool outlined = false;
    for (sLONG y = 5; y < 15; ++y) outlined |= !(canvas.At(60, y) == VColor(255, 255, 255));
    EXPECT_TRUE(outlined);
  }
}

// --- graduations ---------------------------------------------------------------------------------------

TEST_F(Looks, GraduationsDrawOneTickMoreThanTheirCountAndLabelEachValue) {
  struct Case {
    const char* parameters;
    size_t ticks, labels;
  } cases[] = {
      {"0;100;10;0;16", 11, 0},  // graduations only
      {"0;100;25;0;18", 5, 5},   // graduations and labels: 0, 25, 50, 75, 100
      {"0;100;10;0;0", 0, 0},    // neither
      {"0;100;1;0;16", 0, 0},    // 2 pixels apart: not drawn
  };
  for (const Case& c : cases) {
    Recording canvas;
    VIObj thermo = State(kDrawThermometer, VRect(0, 0, 210, 40), c.parameters);
    VI_ThermoRulerInfoBlock block(thermo);
    block.Layout(canvas.gc.Get(), VRect(5, 0, 200, 16));
    base.DrawGraduations(canvas.gc.Get(), thermo, block, -1, false, false);
    EXPECT_EQ(canvas.Lines("DrawLine").size(), c.ticks) << c.parameters;
    EXPECT_EQ(canvas.Lines("DrawText").size(), c.labels) << c.parameters << "\n" << canvas.gc->GetLog();
  }
}

TEST_F(Looks, ClassicAndThemedGaugesDrawTheirGraduations) {
  for (bool themedOn : {false, true}) {
    StWinLookProfile look(themedOn, kWindows8);
    for (sLONG kind : {kDrawThermometer, kDrawRuler}) {
      Recording canvas;
      VIObj gauge = State(kind, VRect(10, 10, 200, 40), "0;100;20;0;16");
      gauge.realValue = 40;
      themed.DrawControl(canvas.gc.Get(), gauge);
      // 6 ticks, whatever else the look draws with lines.
      EXPECT_GE(canvas.Lines("DrawLine").size(), 6u) << kind << " themed " << themedOn << canvas.gc->GetLog();
    }
  }
}

TEST_F(Looks, AHorizontalRulersLabelRectangleGrowsByHalfItsEndLabels) {
  Recording canvas;
  VIObj ruler = State(kDrawRuler, VRect(20, 10, 200, 20), "0;100;10;0;2");
  VRect out;
  base.GetRulerLabelRect(canvas.gc.Get(), ruler, out, 0);
  const GReal zero = canvas.gc->GetTextWidth(VString("0")), hundred = canvas.gc->GetTextWidth(VString("100"));
  EXPECT_NEAR(out.GetLeft(), 20 - zero / 2, 1);
  EXPECT_NEAR(out.GetRight(), 220 + hundred / 2, 1);
  EXPECT_GE(out.GetHeight(), 20);
  // Themed, the content of a labelled thermometer is its label rectangle; unthemed, its bounds.
  VIObj thermo = State(kDrawThermometer, VRect(20, 10, 200, 20), "0;100;10;0;2");
  VRect content;
  themed.GetContentRect(canvas.gc.Get(), thermo, content);
  EXPECT_LT(content.GetLeft(), 20);
  StWinLookProfile off(false, kWindows8);
  themed.GetContentRect(canvas.gc.Get(), thermo, content);
  EXPECT_EQ(content.GetLeft(), 20);
  VIObj tabs = State(kDrawTabControl, VRect(20, 10, 200, 100));
  themed.GetContentRect(canvas.gc.Get(), tabs, content);
  EXPECT_EQ(content.GetLeft(), 15);
  EXPECT_EQ(content.GetWidth(), 210);
}

TEST_F(Looks, ThemedLabelRectanglesOfButtonsAndBoxes) {
  VRect out;
  VIObj button = State(kDrawPushButton, VRect(10, 10, 80, 24), "Go");
  EXPECT_TRUE(themed.GetLabelRect(nullptr, button, out));
  EXPECT_EQ(out.GetLeft(), 14);
  EXPECT_EQ(out.GetTop(), 13);
  VIObj check = State(kDrawCheckBox, VRect(10, 10, 80, 20), "Go");
  EXPECT_TRUE(themed.GetLabelRect(nullptr, check, out));
  EXPECT_EQ(out.GetLeft(), 10 + 13 + 3);
  EXPECT_EQ(out.GetRight(), 90);
  VIObj frame = State(kDrawFrame, VRect(10, 10, 80, 20));
  EXPECT_FALSE(themed.GetLabelRect(nullptr, frame, out));
  StWinLookProfile off(false, kWindows8);
  EXPECT_FALSE(themed.GetLabelRect(nullptr, button, out));
  EXPECT_EQ(out.GetLeft(), 10);
}

TEST_F(Looks, IndeterminateThermometersStepByLook) {
  VI_ThermoRulerInfoBlock block;
  sLONG delay = 0;
  base.StepIndeterminate(block, delay);
  EXPECT_EQ(block.animationCounter, 5);
  EXPECT_EQ(delay, 100);
  block.mode = 1;
  base.StepIndeterminate(block, delay);
  EXPECT_EQ(block.animationCounter, 6);
  block.mode = 0;
  block.animationCounter = 0;
  {
    StWinLookProfile seven(true, kWindows7);
    themed.StepIndeterminate(block, delay);
    EXPECT_EQ(block.animationCounter, 2);
    EXPECT_EQ(delay, 10);
  }
}

// --- bevel buttons in the Windows looks ------------------------------------------------------------------

TEST_F(Looks, ClassicBevelContentAndArrowRectangles) {
  struct Case {
    const char* parameters;
    VRect bounds;
    VRect content, arrow;
  } cases[] = {
      // Style 3 with a pop-up: the arrow takes the last 11 pixels, the content 100 - 11 - 4.
      {"T;;;;1;;3;;;;1", VRect(0, 0, 100, 30), VRect(2, 2, 85, 26), VRect(89, 0, 11, 30)},
      // Style 0 with a pop-up, 50 high: inset 46 high, arrow 7.
      {"T;;;;1;;0;;;;1", VRect(0, 0, 80, 50), VRect(2, 2, 76, 46), VRect(69, 42, 7, 7)},
      // Without a pop-up: style 4 by its margins, caption styles by 1, others by 2, style 0 none.
      {"T;;;;1;;4;6;3", VRect(0, 0, 80, 40), VRect(6, 3, 68, 34), VRect()},
      {"T;;;;1;;2001", VRect(0, 0, 80, 40), VRect(1, 1, 78, 38), VRect()},
      {"T;;;;1;;2", VRect(0, 0, 80, 40), VRect(2, 2, 76, 36), VRect()},
      {"T;;;;1;;0", VRect(0, 0, 80, 40), VRect(0, 0, 80, 40), VRect()},
  };
  for (const Case& c : cases) {
    VI_BevelInfoBlock block = Bevel(c.parameters);
    VIObj obj = State(kDrawBevelButton, c.bounds);
    VRect content;
    classic.GetBevelContentRect(content, obj, block);
    EXPECT_TRUE(content == c.content) << c.parameters << ": " << content.GetX() << " " << content.GetY() << " "
                                      << content.GetWidth() << " " << content.GetHeight();
    EXPECT_TRUE(block.arrowRect == c.arrow) << c.parameters << ": " << block.arrowRect.GetX() << " "
                                           << block.arrowRect.GetY() << " " << block.arrowRect.GetWidth();
  }
}

TEST_F(Looks, ClassicBevelFramesByStyleAndState) {
  StWinLookProfile off(false, kWindows8);
  const VColor highlight = XWinSystem::GetSysColor(COLOR_BTNHIGHLIGHT), shadow = XWinSystem::GetSysColor(COLOR_BTNSHADOW);
  const VColor face = XWinSystem::GetSysColor(COLOR_BTNFACE);
  struct Case {
    sLONG style, value;
    uLONG track;
    bool framed, raised;
    bool faceFilled;
  } cases[] = {
      {3, 1, kTrackRest, true, true, false},     // on: raised
      {3, 0, kTrackRest, false, false, false},   // off: no frame
      {3, 0, kTrackPressed, true, false, false}, // pressed: sunken
      {3, 0, kTrackHover, true, true, false},
      {8, 0, kTrackRest, false, false, true},    // style 8 off: the face only
      {8, 1, kTrackRest, true, true, false},
  };
  for (const Case& c : cases) {
    Surface canvas(120, 60, VColor(255, 255, 255));
    VIObj obj = State(kDrawBevelButton, VRect(10, 10, 80, 30));
    obj.objectType = 19;
    obj.value = c.value;
    obj.trackState = c.track;
    classic.DrawBevelFrame(canvas.gc.Get(), obj, obj.GetBounds(), c.track, true, c.style, 0);
    const VColor topLeft = canvas.At(10, 10), bottomRight = canvas.At(89, 39);
    if (c.framed) {
      EXPECT_EQ(Rgb(topLeft), Rgb(c.raised ? highlight : shadow)) << c.style << " " << c.track << " " << c.value;
      EXPECT_EQ(Rgb(bottomRight), Rgb(c.raised ? shadow : highlight)) << c.style << " " << c.track << " " << c.value;
    } else {
      EXPECT_EQ(Rgb(topLeft), Rgb(c.faceFilled ? face : VColor(255, 255, 255))) << c.style << " " << c.value;
    }
  }
  // Styles 2003 to 2009 draw no frame; the push styles ask the system for a push button.
  for (sLONG style : {2003, 2005, 2009}) {
    StWinLookRecording recording;
    Surface canvas;
    VIObj obj = State(kDrawBevelButton, VRect(10, 10, 80, 30));
    classic.DrawBevelFrame(canvas.gc.Get(), obj, obj.GetBounds(), kTrackRest, true, style, 0);
    EXPECT_TRUE(recording.GetLines().empty()) << style;
    EXPECT_EQ(Rgb(canvas.At(10, 10)), "255,255,255");
  }
  StWinLookRecording recording;
  Surface canvas;
  VIObj obj = State(kDrawBevelButton, VRect(10, 10, 80, 30));
  classic.DrawBevelFrame(canvas.gc.Get(), obj, obj.GetBounds(), kTrackPressed, true, 2, 0);
  classic.DrawBevelFrame(canvas.gc.Get(), obj, obj.GetBounds(), kTrackRest, true, 1971, 0);
  EXPECT_EQ(recording.GetLines("DrawFrameControl"), std::vector<std::string>{"DrawFrameControl 10 10 90 40 4 0x0310"});
  EXPECT_EQ(recording.GetLines("DrawEdge"), std::vector<std::string>{"DrawEdge 10 10 90 40 0x0006 0x000F"});
}

TEST_F(Looks, ThemedBevelFramesPickTheirPartsAndStates) {
  struct Case {
    sLONG style, popup, value;
    uLONG track;
    std::vector<std::string> backgrounds;
  } cases[] = {
      // Style 12 at rest and off is drawn hot.
      {12, 0, 0, kTrackRest, {"DrawBackground TOOLBAR 1 2 10 10 90 40"}},
      {3, 0, 1, kTrackRest, {"DrawBackground TOOLBAR 1 5 10 10 90 40"}},
      // A split button with its drop part pressed: the main part hot, the drop part pressed.
      {3, 2, 0, kTrackPopupPressed, {"DrawBackground TOOLBAR 3 2 10 10 79 40", "DrawBackground TOOLBAR 4 3 79 10 90 40"}},
      {2, 0, 0, kTrackPressed, {"DrawBackground BUTTON 1 3 10 10 90 40"}},
      {1970, 0, 1, kTrackRest, {"DrawBackground HEADER 3 3 10 10 90 40"}},
      {2011, 0, 0, kTrackRest, {"DrawBackground EXPLORERBAR 9 0 10 10 90 40"}},
  };
  for (const Case& c : cases) {
    StWinLookRecording recording;
    Surface canvas;
    VIObj obj = State(kDrawBevelButton, VRect(10, 10, 80, 30));
    obj.objectType = 19;
    obj.value = c.value;
    themed.DrawBevelFrame(canvas.gc.Get(), obj, obj.GetBounds(), c.track, true, c.style, c.popup);
    EXPECT_EQ(recording.GetLines("DrawBackground"), c.backgrounds) << "style " << c.style;
    EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0);
  }
}

TEST_F(Looks, ThemedHelpBevelsGetTheIconForTheirContentSize) {
  for (sLONG side : {30, 40}) {
    Surface canvas(60, 60, VColor(255, 255, 255));
    VIObj obj = State(kDrawBevelButton, VRect(0, 0, side, side));
    themed.DrawBevelFrame(canvas.gc.Get(), obj, obj.GetBounds(), kTrackRest, true, 11, 0);
    // A 30-pixel button has 22 pixels of content: the 16-pixel icon; 40 pixels: the 24-pixel one.
    const sLONG icon = side == 30 ? 16 : 24, left = (side - icon) / 2;
    EXPECT_EQ(Rgb(canvas.At(left + icon / 2, left + 1)), "0,102,204") << side;
    EXPECT_NE(Rgb(canvas.At(left + icon / 2, left - 2)), "0,102,204") << side;
  }
}

TEST_F(Looks, ADisabledBevelIsGreyedAfterItsTitleInEveryWindowsLook) {
  for (bool themedOn : {false, true}) {
    StWinLookProfile look(themedOn, kWindows8);
    VColor seen[2];
    for (bool enabled : {true, false}) {
      VI_BevelInfoBlock block = Bevel("Title;;;;1;;2");
      Surface canvas(120, 60, VColor(255, 255, 255));
      VIObj obj = State(kDrawBevelButton, VRect(10, 10, 100, 40));
      obj.objectType = 18;
      obj.infoBlock = &block;
      obj.SetKind(kDrawBevelButton, enabled);
      themed.DrawControl(canvas.gc.Get(), obj);
      seen[enabled ? 0 : 1] = canvas.At(20, 30);
      // The title was laid out in the content rectangle, centred.
      EXPECT_GT(block.titleRect.GetWidth(), 0);
      EXPECT_NEAR(block.titleRect.GetCenter().GetX(), 60, 2);
    }
    // The face under the grey overlay is darker than the enabled one.
    EXPECT_LT(int(seen[1].GetRed()) + 10, int(seen[0].GetRed())) << "themed " << themedOn;
  }
}

TEST_F(Looks, BevelLayoutPlacesTheTitleAndStoresPositionFiveWithoutAnIcon) {
  Recording canvas;
  VI_BevelInfoBlock block = Bevel("Title;;;1;1");
  EXPECT_EQ(block.titlePosition, 1);
  EXPECT_EQ(block.iconStateCount, 4);
  EXPECT_EQ(block.style, 0);
  VIObj obj = State(kDrawBevelButton, VRect(0, 0, 120, 40));
  block.ComputeLayout(&classic, canvas.gc.Get(), obj);
  EXPECT_EQ(block.titlePosition, 5);
  EXPECT_NEAR(block.titleRect.GetCenter().GetX(), 60, 1);
  EXPECT_NEAR(block.titleRect.GetCenter().GetY(), 20, 1);
}

// --- trackers ------------------------------------------------------------------------------------------

namespace {

VIObj BevelState(VI_BevelInfoBlock& block, sLONG objectType, FakeControl* control) {
  VIObj obj = State(kDrawBevelButton, VRect(0, 0, 100, 30));
  obj.objectType = objectType;
  obj.infoBlock = &block;
  obj.control = control;
  block.objectRect = obj.GetBounds();
  block.arrowRect = VRect(89, 0, 11, 30);
  return obj;
}

template <class T>
T* As(VI_Tracker* tracker) {
  return dynamic_cast<T*>(tracker);
}

}  // namespace

TEST(BevelTrackersTest, TheBlockChoosesTheTracker) {
  struct Case {
    const char* parameters;
    sLONG objectType;
    const char* kind;
  } cases[] = {
      {"T;;;;1;;2", 18, "bevel"},  {"T;;;;1;;2", 19, "sticky"}, {"T;;;;1;;2", 20, "sticky"},
      {"T;;;;1;;1", 18, "3d"},     {"T;;;;1;;2020", 18, "none"}, {"T;;;;1;;1966", 19, "none"},
  };
  for (const Case& c : cases) {
    VI_BevelInfoBlock block = Bevel(c.parameters);
    VIObj obj = BevelState(block, c.objectType, nullptr);
    VI_Tracker* tracker = VI_NewTracker(obj);
    std::string kind = !tracker                                     ? "none"
                       : As<VI_Tracker_Bevel>(tracker)              ? "bevel"
                       : As<VI_Tracker_StickyBevel>(tracker)        ? "sticky"
                       : As<VI_Tracker_3DFrame>(tracker)            ? "3d"
                                                                    : "other";
    EXPECT_EQ(kind, c.kind) << c.parameters << " " << c.objectType;
    if (tracker) tracker->Release();
  }
  VIObj bare = State(kDrawBevelButton, VRect(0, 0, 10, 10));
  VI_Tracker* unparsed = VI_NewTracker(bare);
  EXPECT_NE(As<VI_Tracker_3DFrame>(unparsed), nullptr);
  unparsed->Release();
}

TEST(BevelTrackersTest, APopupPressWithTheOptionEndsAtOnce) {
  FakeControl control(VRect(0, 0, 100, 30), "", 0);
  control.options = 0x40;
  for (sLONG objectType : {18, 19}) {
    VI_BevelInfoBlock block = Bevel("T;;;;1;;3;;;;2");
    VIObj obj = BevelState(block, objectType, &control);
    VI_Tracker* tracker = VI_NewTracker(obj);
    EXPECT_FALSE(tracker->BeginTracking(VI_Point{15, 95}, 1, false));
    EXPECT_TRUE(tracker->IsCommitNow());
    EXPECT_EQ(tracker->GetState().trackResult, 2);
    EXPECT_EQ(tracker->GetState().trackState, uLONG(kTrackPopupPressed));
    tracker->Release();
    // Without the option the press on the arrow is an ordinary press.
    control.options = 0;
    VI_Tracker* plain = VI_NewTracker(obj);
    EXPECT_TRUE(plain->BeginTracking(VI_Point{15, 95}, 1, false));
    EXPECT_EQ(plain->GetState().trackState, uLONG(kTrackPressed));
    plain->MouseUp(VI_Point{15, 95});
    EXPECT_EQ(plain->GetState().trackResult, 1);
    plain->Release();
    control.options = 0x40;
  }
}

TEST(BevelTrackersTest, ThreeDFramesFollowTheMouse) {
  for (sLONG objectType : {18, 19}) {
    VIObj obj = State(kDrawBevelButton, VRect(0, 0, 40, 20));
    obj.objectType = objectType;
    obj.value = 0;
    VI_Tracker* tracker = VI_NewTracker(obj);
    ASSERT_TRUE(tracker->BeginTracking(VI_Point{5, 5}, 1, false));
    EXPECT_EQ(tracker->GetState().value, 1) << objectType;
    tracker->TrackMouse(VI_Point{50, 50});
    EXPECT_EQ(tracker->GetState().value, 0) << "left: back to the value before";
    tracker->TrackMouse(VI_Point{5, 6});
    tracker->MouseUp(VI_Point{5, 6});
    EXPECT_EQ(tracker->GetState().trackResult, 1);
    // A toggle keeps its new value, a push button goes back to 0.
    EXPECT_EQ(tracker->GetState().value, objectType == 19 ? 1 : 0) << objectType;
    tracker->Release();
  }
}

TEST(PictureTrackersTest, RadioPicturesToggleFromThePress) {
  VIObj obj = State(kDrawRadioPicture, VRect(0, 0, 40, 40));
  VI_Tracker* tracker = VI_NewTracker(obj);
  ASSERT_NE(As<VI_Tracker_RadioImage>(tracker), nullptr);
  tracker->BeginTracking(VI_Point{5, 5}, 1, false);
  EXPECT_EQ(tracker->GetState().value, 1);
  EXPECT_EQ(tracker->GetState().trackState, uLONG(kTrackPressed));
  tracker->TrackMouse(VI_Point{60, 60});
  EXPECT_EQ(tracker->GetState().trackState, uLONG(kTrackPressedOutside));
  tracker->MouseUp(VI_Point{60, 60});
  EXPECT_EQ(tracker->GetState().value, 0);
  EXPECT_EQ(tracker->GetState().trackResult, 0);
  tracker->Release();
}

TEST(PictureTrackersTest, PictureButtonsShowTheNextFrameWhilePressed) {
  struct Case {
    sLONG columns, rows;
    uLONG options;
    sLONG initial;
    bool shift;
    sLONG pressed;
  } cases[] = {
      // 4 frames, the last for the disabled look: 0..2; one step from the initial frame.
      {4, 1, 0x80, 0, false, 1}, {4, 1, 0x80, 2, false, 2}, {4, 1, 0x80, 1, true, 0}, {4, 1, 0x80, 0, true, 0},
      // Two frames: the other one.
      {2, 1, 0, 0, false, 1}, {2, 1, 0, 1, false, 0},
      // Cycling wraps round.
      {3, 1, 0x02, 2, false, 0},
  };
  for (const Case& c : cases) {
    FakePictureButton control(c.columns, c.rows, c.options);
    control.shift = c.shift;
    VIObj obj = State(kDrawPictureButton, VRect(0, 0, 40, 40));
    obj.control = &control;
    obj.value = c.initial;
    VI_Tracker* tracker = VI_NewTracker(obj);
    ASSERT_NE(As<VI_Tracker_FlipFlop>(tracker), nullptr);
    tracker->BeginTracking(VI_Point{5, 5}, 1, false);
    EXPECT_EQ(tracker->GetState().value, c.pressed) << c.columns << " " << c.options << " from " << c.initial;
    tracker->TrackMouse(VI_Point{60, 60});
    EXPECT_EQ(tracker->GetState().value, c.initial);
    tracker->MouseUp(VI_Point{60, 60});
    EXPECT_EQ(tracker->GetState().trackResult, 0);
    tracker->Release();
  }
  FakePictureButton menu(2, 2, 0);
  menu.atOnce = true;
  VIObj obj = State(kDrawPictureButton, VRect(0, 0, 40, 40));
  obj.control = &menu;
  VI_Tracker* tracker = VI_NewTracker(obj);
  EXPECT_FALSE(tracker->BeginTracking(VI_Point{5, 5}, 1, false));
  EXPECT_TRUE(tracker->IsCommitNow());
  EXPECT_EQ(tracker->GetState().trackResult, 1);
  tracker->Release();
}

TEST_F(Looks, TabTrackersPickTheTabUnderThePress) {
  for (GCVI_Handler* painter : {&base, static_cast<GCVI_Handler*>(&classic)}) {
    VI_TabInfoBlock tabs(3);
    tabs.SetTab(0, VString("One"), true, true);
    tabs.SetTab(1, VString("Two"), false, false);
    tabs.SetTab(2, VString("Three"), false, true);
    VIObj obj = State(kDrawTabControl, VRect(0, 0, 300, 100));
    obj.infoBlock = &tabs;
    obj.painter = painter;
    Recording canvas;
    painter->LayoutTabs(canvas.gc.Get(), obj);
    struct Case {
      sLONG tab;
      sLONG chosen;
    } cases[] = {{2, 2}, {2, -1}, {1, -1}, {0, 0}};
    for (const Case& c : cases) {
      const VRect r = tabs.tabs[size_t(c.tab)].rect;
      VI_Tracker* tracker = VI_NewTracker(obj);
      ASSERT_NE(As<VI_Tracker_TabControl>(tracker), nullptr);
      EXPECT_FALSE(tracker->BeginTracking(VI_Point{sWORD(r.GetCenter().GetY()), sWORD(r.GetCenter().GetX())}, 1, false));
      EXPECT_TRUE(tracker->IsCommitNow());
      EXPECT_EQ(tracker->GetState().hitFlag, c.chosen) << "tab " << c.tab;
      // The tracker works on its own copy: the next press starts from the tab it chose.
      if (c.chosen >= 0) tabs.currentTab = sWORD(c.chosen);
      tracker->Release();
    }
  }
}

TEST_F(Looks, TheTabTrackerOfATabShownAloneOpensItsMenu) {
  StWinLookProfile off(false, kWindows8);
  VI_TabInfoBlock tabs(3);
  for (sLONG i = 0; i < 3; ++i) tabs.SetTab(i, VString("A long title"), i == 0, true);
  FakeControl control(VRect(0, 0, 80, 60), "", 0);
  control.menuChoice = 3;
  VIObj obj = State(kDrawTabControl, VRect(0, 0, 80, 60));
  obj.infoBlock = &tabs;
  obj.painter = &classic;
  obj.control = &control;
  Recording canvas;
  classic.LayoutTabs(canvas.gc.Get(), obj);
  ASSERT_TRUE(tabs.tabMenu);
  const VRect shown = tabs.tabs[0].rect;
  VI_Tracker* tracker = VI_NewTracker(obj);
  EXPECT_FALSE(tracker->BeginTracking(VI_Point{sWORD(shown.GetCenter().GetY()), sWORD(shown.GetCenter().GetX())}, 1, false));
  EXPECT_TRUE(tracker->IsCommitNow());
  EXPECT_EQ(tracker->GetState().hitFlag, 2);
  EXPECT_EQ(control.menuChecks, std::vector<sLONG>{1});
  tracker->Release();
}

TEST_F(Looks, TheNextArrowOfAFullyScrolledStripShiftsTheLastTabIntoView) {
  StWinLookProfile off(false, kWindows8);
  VI_TabInfoBlock tabs(6);
  for (sLONG i = 0; i < 6; ++i) tabs.SetTab(i, VString("A long tab title"), i == 0, true);
  VIObj obj = State(kDrawTabControl, VRect(0, 0, 260, 100));
  obj.infoBlock = &tabs;
  Recording canvas;
  classic.LayoutTabs(canvas.gc.Get(), obj);
  ASSERT_TRUE(tabs.scrollArrows);
  const VRect next = tabs.secondArrowRect;
  // Forward until nothing scrolls any more.
  for (int i = 0; i < 10; ++i) classic.TrackTabClick(canvas.gc.Get(), obj, next.GetCenter().GetX(), next.GetCenter().GetY());
  EXPECT_EQ(obj.hitFlag, -1);
  EXPECT_EQ(tabs.lastVisibleTab, 5);
  EXPECT_LE(tabs.tabs[5].rect.GetRight(), tabs.stripRect.GetRight() - 32 + 0.5);
  // Back by the previous arrow.
  const sWORD first = tabs.firstVisibleTab;
  const VRect previous = tabs.firstArrowRect;
  classic.TrackTabClick(canvas.gc.Get(), obj, previous.GetCenter().GetX(), previous.GetCenter().GetY());
  EXPECT_EQ(tabs.firstVisibleTab, first - 1);
}

namespace {
template <class Painter>
class FrameCounting : public Painter {
 public:
  FrameCounting() { this->Init(); }
  void DrawAnimationFrame(VGraphicContext* context, const VRect& rect, sLONG size, sLONG frame) override {
    sizes.push_back(size);
    frames.push_back(frame);
    Painter::DrawAnimationFrame(context, rect, size, frame);
  }
  std::vector<sLONG> sizes, frames;
};
}  // namespace

TEST_F(Looks, ChasingArrowsTakeTheLargeFramesByLook) {
  FrameCounting<GCVI_Handler_WindowsClassic> classicArrows;
  FrameCounting<GCVI_Handler_WindowsTheme> themedArrows;
  // Busy (flags 128) with the chasing-arrows mode.
  VIObj busy = State(kDrawThermometer, VRect(0, 0, 40, 20), "0;100;0;0;128;;1");
  Surface canvas(60, 40);
  {
    StWinLookProfile off(false, kWindows8);
    classicArrows.DrawControl(canvas.gc.Get(), busy);
  }
  themedArrows.DrawControl(canvas.gc.Get(), busy);
  EXPECT_EQ(classicArrows.sizes, std::vector<sLONG>{32});
  EXPECT_EQ(themedArrows.sizes, std::vector<sLONG>{16});
  // The drawing shows dark marks round the centre.
  Surface frame(40, 40);
  classicArrows.GCVI_Handler_WindowsClassic::DrawAnimationFrame(frame.gc.Get(), VRect(0, 0, 40, 40), 32, 0);
  EXPECT_LT(int(frame.At(20, 3).GetRed()), 60) << "the lead mark at the top";
  EXPECT_EQ(Rgb(frame.At(20, 20)), "255,255,255");
}

TEST_F(Looks, ABusyBarOnWindowsSevenDrawsTheMovingOverlay) {
  StWinLookProfile seven(true, kWindows7);
  VIObj busy = State(kDrawThermometer, VRect(0, 0, 200, 20), "0;100;0;0;128");
  busy.value = 1;
  VI_ThermoRulerInfoBlock block(busy);
  block.animationCounter = 51;
  busy.infoBlock = &block;
  FakeControl control(VRect(0, 0, 200, 20), "0;100;0;0;128", 0);
  busy.control = &control;
  StWinLookRecording recording;
  Surface canvas(220, 40);
  themed.DrawControl(canvas.gc.Get(), busy);
  const std::vector<std::string> parts = recording.GetLines("DrawBackground");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].rfind("DrawBackground PROGRESS 11 0", 0), 0u) << parts[0];
  // (content width + 2 x 40) / 100 x 50 + content left - 40.
  const sLONG content = 198, left = sLONG(double(content + 80) / 100 * 50) + 1 - 40;
  EXPECT_EQ(parts[1].rfind("DrawBackground INDETERMINATEBAR 8 1 " + std::to_string(left) + " ", 0), 0u) << parts[1];
}

namespace {
VPicture Square(sLONG side, const char* fill) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) + "\" height=\"" +
                          std::to_string(side) + "\"><rect width=\"" + std::to_string(side) + "\" height=\"" +
                          std::to_string(side) + "\" fill=\"" + fill + "\"/></svg>";
  VPicture picture;
  picture.FromData(svg.data(), svg.size());
  return picture;
}
}  // namespace

TEST_F(Looks, TabPicturesWidenTheTabsAndStandInForTitlesThatDoNotFit) {
  for (bool themedOn : {false, true}) {
    StWinLookProfile look(themedOn, kWindows8);
    VI_TabInfoBlock tabs(3);
    for (sLONG i = 0; i < 3; ++i) {
      tabs.SetTab(i, VString("Title"), i == 0, true);
      tabs.tabs[size_t(i)].picture = Square(16, "rgb(200,0,0)");
    }
    VIObj obj = State(kDrawTabControl, VRect(0, 0, 300, 100));
    obj.infoBlock = &tabs;
    Surface canvas(320, 120, VColor(255, 255, 255));
    themed.DrawControl(canvas.gc.Get(), obj);
    EXPECT_FALSE(tabs.textSuppressed);
    // The strip is deep enough for the picture, which stands at the text area's left.
    EXPECT_GE(tabs.stripRect.GetHeight(), 18);
    const VRect picture = tabs.tabs[1].pictureRect;
    EXPECT_EQ(picture.GetWidth(), 16);
    EXPECT_EQ(Rgb(canvas.At(sLONG(picture.GetLeft()) + 8, sLONG(picture.GetTop()) + 8)), "200,0,0") << themedOn;
    const GReal withTitle = tabs.tabs[1].rect.GetWidth();
    // Too narrow for the titles, wide enough for the pictures alone.
    obj.SetBounds(VRect(0, 0, 90, 100));
    themed.LayoutTabs(canvas.gc.Get(), obj);
    EXPECT_TRUE(tabs.textSuppressed) << themedOn;
    EXPECT_EQ(tabs.firstVisibleTab, 0);
    EXPECT_LT(tabs.tabs[1].rect.GetWidth(), withTitle);
  }
}

namespace {

// Bevels of several styles, a dial, labelled gauges and tabs with pictures, in the painter's look.
VRefPtr<VDrawSurface> DrawBevelsAndGauges(GCVI_Handler& painter) {
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(420, 260));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  gc->SetFillColor(XWinSystem::GetSysColor(COLOR_BTNFACE));
  gc->FillRect(VRect(0, 0, 420, 260));
  struct Sample {
    const char* parameters;
    VRect bounds;
    sLONG objectType, value;
    uLONG track;
  } bevels[] = {
      {"Push;;;;1;0;2", VRect(10, 10, 90, 28), 18, 0, kTrackRest},
      {"Split;;;;1;0;3;0;0;0;2", VRect(110, 10, 90, 28), 18, 0, kTrackPopupPressed},
      {"On;;;;1;0;8", VRect(210, 10, 90, 28), 19, 1, kTrackRest},
      {";;;;0;0;11", VRect(310, 10, 28, 28), 18, 0, kTrackRest},
      {"Header;;;;1;0;1970", VRect(10, 46, 90, 24), 18, 0, kTrackRest},
      {"Caption;;;;1;0;2001", VRect(110, 46, 90, 24), 18, 0, kTrackRest},
      {"Menu;;;;1;0;0;0;0;0;1", VRect(210, 46, 90, 28), 18, 0, kTrackRest},
      {"Off;;;;1;0;2", VRect(310, 46, 90, 24), 18, 0, kTrackRest},
  };
  std::vector<VI_BevelInfoBlock> blocks;
  blocks.reserve(std::size(bevels));
  for (const Sample& b : bevels) {
    blocks.push_back(Bevel(b.parameters));
    VIObj obj = State(kDrawBevelButton, b.bounds);
    obj.objectType = b.objectType;
    obj.value = b.value;
    obj.trackState = b.track;
    obj.infoBlock = &blocks.back();
    if (&b == &bevels[std::size(bevels) - 1]) obj.SetKind(kDrawBevelButton, false);
    painter.DrawControl(gc.Get(), obj);
  }
  VIObj dial = State(kDrawDial, VRect(10, 90, 100, 50), "0;100");
  dial.realValue = 30;
  painter.DrawControl(gc.Get(), dial);
  VIObj thermo = State(kDrawThermometer, VRect(130, 86, 270, 40), "0;100;20;0;18");
  thermo.realValue = 60;
  painter.DrawControl(gc.Get(), thermo);
  VIObj ruler = State(kDrawRuler, VRect(130, 134, 270, 44), "0;100;25;5;18");
  ruler.realValue = 40;
  painter.DrawControl(gc.Get(), ruler);
  VI_TabInfoBlock tabs(3);
  const char* fills[] = {"rgb(200,0,0)", "rgb(0,150,0)", "rgb(0,0,200)"};
  for (sLONG i = 0; i < 3; ++i) {
    tabs.SetTab(i, VString(i == 0 ? "Red" : i == 1 ? "Green" : "Blue"), i == 1, i != 2);
    tabs.tabs[size_t(i)].picture = Square(12, fills[i]);
  }
  tabs.currentTab = 1;
  VIObj tab = State(kDrawTabControl, VRect(10, 186, 250, 66));
  tab.infoBlock = &tabs;
  painter.DrawControl(gc.Get(), tab);
  gc->EndUsingContext();
  return surface;
}

}  // namespace

TEST_F(Looks, BevelsAndGaugesMatchTheirGoldensInBothLooks) {
  {
    StWinLookProfile off(false, kWindows8);
    VRefPtr<VDrawSurface> surface = DrawBevelsAndGauges(classic);
    // The push bevel's raised edge, the dial filled in the highlight colour near its minimum.
    EXPECT_PIXEL(*surface, 10, 10, XWinSystem::GetSysColor(COLOR_3DLIGHT));
    EXPECT_PIXEL(*surface, 20, 135, XWinSystem::GetSysColor(COLOR_HIGHLIGHT));
    ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "bevels_gauges_classic", 24, 80);
    VRefPtr<VDrawSurface> same = DrawBevelsAndGauges(themed);
    EXPECT_EQ(VDrawSurface::CountDifferentPixels(*surface, *same, 0, nullptr), 0);
  }
  VRefPtr<VDrawSurface> surface = DrawBevelsAndGauges(themed);
  EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0);
  ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "bevels_gauges_themed", 24, 80);
}

TEST(PatternTableTest, DefaultFontsByObjectKind) {
  struct Case {
    sLONG objectKind, controlKind, drawKind;
  } cases[] = {{2, 0, kDrawRectangle}, {6, 0, kDrawRectangle}, {5, 0, kDrawFrame}, {9, 2, kDrawPushButton},
               {9, 5, kDrawPopup},     {9, 21, kDrawPopup},     {9, 24, kDrawPopup}, {20, 0, kDrawGroupBox},
               {22, 0, kDrawFrame},    {99, 0, kDrawFrame}};
  for (const Case& c : cases)
    EXPECT_EQ(DefaultFontDrawKind(c.objectKind, c.controlKind), c.drawKind) << c.objectKind << " " << c.controlKind;
  GCVI_Handler painter;
  VFont* plain = GetObjectDefaultFont(9, 2, VRect(0, 0, 80, 20), &painter, 0);
  VFont* doubled = GetObjectDefaultFont(9, 2, VRect(0, 0, 80, 20), &painter, 2);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(doubled, nullptr);
  EXPECT_DOUBLE_EQ(doubled->GetSize(), plain->GetSize() * 2);
  plain->Release();
  doubled->Release();
}

TEST(BooleanTrackersTest, TwoLabelsTrackTheLabelPressedAlone) {
  GCVI_Handler painter;
  VIObj field = State(kDrawBooleanField, VRect(0, 0, 300, 20), "Yes;No");
  field.painter = &painter;
  VRect part;
  // The true label's area runs to its width + 40; the false one's after it; outside, nothing.
  EXPECT_EQ(painter.HitTestPart(field, 5, 5, &part), 8);
  const GReal first = part.GetWidth();
  EXPECT_GT(first, 40);
  EXPECT_EQ(painter.HitTestPart(field, first + 5, 5, &part), 9);
  EXPECT_EQ(part.GetLeft(), first);
  EXPECT_EQ(painter.HitTestPart(field, 5, 40, &part), 0);
  EXPECT_TRUE(part.IsEmpty());
  VIObj single = State(kDrawBooleanField, VRect(0, 0, 100, 20), "Active");
  EXPECT_EQ(painter.HitTestPart(single, 50, 5, &part), 1);

  struct Case {
    GReal x;
    uLONG pressed, outside;
  } cases[] = {{5, kTrackTrueLabel, kTrackTrueLabelOutside}, {first + 5, kTrackFalseLabel, kTrackFalseLabelOutside}};
  for (const Case& c : cases) {
    VI_Tracker* tracker = VI_NewTracker(field);
    ASSERT_NE(As<VI_Tracker_BoolObj>(tracker), nullptr);
    tracker->BeginTracking(VI_Point{5, sWORD(c.x)}, 1, false);
    EXPECT_EQ(tracker->GetState().trackState, c.pressed);
    // The other label is outside the press now.
    tracker->TrackMouse(VI_Point{5, sWORD(c.x < first ? first + 5 : 5)});
    EXPECT_EQ(tracker->GetState().trackState, c.outside);
    tracker->MouseUp(VI_Point{5, sWORD(c.x)});
    EXPECT_EQ(tracker->GetState().drawKind, kDrawRadioButton);
    EXPECT_EQ(tracker->GetState().trackResult, 1);
    tracker->Release();
  }
  // One label: a check box's states.
  VIObj check = State(kDrawBooleanField, VRect(0, 0, 100, 20), "Active");
  VI_Tracker* tracker = VI_NewTracker(check);
  tracker->BeginTracking(VI_Point{5, 5}, 1, false);
  EXPECT_EQ(tracker->GetState().trackState, uLONG(kTrackPressed));
  tracker->MouseUp(VI_Point{5, 5});
  EXPECT_EQ(tracker->GetState().value, 1);
  tracker->Release();
}
