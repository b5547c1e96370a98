// The printer painter's frames, shapes, pop-ups, gauges, grids and tab controls: recorded calls
// and pixel probes on a printing surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "forms/render/GCVI_Handler_Printer.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/VRegion.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

struct Paper {
  explicit Paper(sLONG width = 200, sLONG height = 80)
      : surface(VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height, 72, true))),
        target(VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()))),
        gc(VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()))) {
    printer.Init();
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, GReal(width), GReal(height)));
    gc->ClearLog();
  }
  ~Paper() { gc->EndUsingContext(); }
  VColor At(sLONG x, sLONG y) {
    gc->Flush();
    return surface->GetPixelColor(x, y);
  }
  bool Logged(const std::string& prefix) const {
    const auto& lines = gc->GetLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  size_t Count(const std::string& prefix) const {
    const auto& lines = gc->GetLines();
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  VRefPtr<VDrawSurface> surface;
  VRefPtr<VGraphicContext> target;
  VRefPtr<VRecordingGraphicContext> gc;
  GCVI_Handler_Printer printer;
};

VIObj PrinterControlsState(sLONG drawKind, const VRect& bounds) {
  VIObj obj;
  obj.SetKind(drawKind, true);
  obj.SetBounds(bounds);
  return obj;
}

std::string PrinterControlsRgb(const VColor& c) {
  return std::to_string(c.GetRed()) + "," + std::to_string(c.GetGreen()) + "," + std::to_string(c.GetBlue());
}

}  // namespace

TEST(PrinterControlsTest, FramesOfTheStylesPaperShowsAndNoneOfTheOthers) {
  struct Case {
    sLONG kind, style;
    bool drawn;
    VRect boundsAfter;
  } cases[] = {
      {kDrawRectangle, 0, false, VRect(10, 10, 60, 40)},
      {kDrawRectangle, 1, false, VRect(10, 10, 60, 40)},
      {kDrawRectangle, 2, true, VRect(10, 10, 60, 40)},
      {kDrawRectangle, 3, true, VRect(11, 11, 58, 38)},  // the bevel takes a pixel all round
      {kDrawRectangle, 4, true, VRect(11, 11, 58, 38)},
      {kDrawRectangle, 5, true, VRect(14, 14, 52, 32)},  // 3 for the double line and 1 more
      {kDrawRectangle, 6, false, VRect(10, 10, 60, 40)},
      {kDrawRoundRectangle, 2, true, VRect(10, 10, 60, 40)},
      {kDrawRoundRectangle, 5, true, VRect(10, 10, 60, 40)},
      {kDrawRoundRectangle, 3, false, VRect(10, 10, 60, 40)},
      {kDrawOval, 3, true, VRect(10, 10, 60, 40)},
      {kDrawOval, 1, false, VRect(10, 10, 60, 40)},
  };
  for (const Case& c : cases) {
    Paper paper;
    VIObj obj = PrinterControlsState(c.kind, VRect(10, 10, 60, 40));
    obj.borderStyle = c.style;
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    EXPECT_EQ(obj.drawStatus, c.drawn ? 0 : 1) << c.kind << " style " << c.style;
    EXPECT_EQ(paper.gc->GetLines().empty(), !c.drawn) << c.kind << " style " << c.style;
    EXPECT_EQ(obj.GetBounds(), c.boundsAfter) << c.kind << " style " << c.style;
  }
}

TEST(PrinterControlsTest, RaisedAndSunkenBordersSwapTheirGreys) {
  for (sLONG style : {3, 4}) {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawRectangle, VRect(10, 10, 60, 40));
    obj.borderStyle = style;
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    // The left edge in the first colour, the right one in the second.
    EXPECT_EQ(PrinterControlsRgb(paper.At(10, 30)), style == 3 ? "163,163,163" : "191,191,191") << style;
    EXPECT_EQ(PrinterControlsRgb(paper.At(69, 30)), style == 3 ? "191,191,191" : "163,163,163") << style;
  }
  // A field's frame lies outside its bounds: black at the bottom right of a raised one.
  Paper paper;
  VIObj field = PrinterControlsState(kDrawFrame, VRect(10, 10, 60, 40));
  field.objectType = 0;
  field.borderStyle = 3;
  paper.printer.DrawControlContent(paper.gc.Get(), field);
  EXPECT_EQ(PrinterControlsRgb(paper.At(70, 30)), "0,0,0");
  EXPECT_EQ(PrinterControlsRgb(paper.At(9, 30)), "127,127,127");
  EXPECT_EQ(field.GetBounds(), VRect(10, 10, 60, 40));
}

TEST(PrinterControlsTest, LinesByStyle) {
  {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawLine, VRect(10, 20, 100, 0));
    obj.borderStyle = 5;  // double: white, white, then the face grey below
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    EXPECT_EQ(PrinterControlsRgb(paper.At(109, 22)), "191,191,191");
  }
  {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawLine, VRect(10, 20, 100, 0));
    obj.borderStyle = 3;  // automatic colours: the face grey below, the shadow grey on the line
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    EXPECT_EQ(PrinterControlsRgb(paper.At(50, 21)), "191,191,191");
    EXPECT_EQ(PrinterControlsRgb(paper.At(50, 20)), "163,163,163");
  }
  {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawLine, VRect(10, 20, 100, 0));
    obj.borderStyle = 0;
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    EXPECT_FALSE(paper.Logged("DrawLine"));
  }
  {
    // A splitter with a border prints as the line along its longer side.
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawSplitter, VRect(10, 20, 100, 6));
    obj.borderStyle = 1;
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    EXPECT_EQ(obj.GetBounds().GetHeight(), 0);
    EXPECT_TRUE(paper.Logged("DrawLine"));
  }
}

TEST(PrinterControlsTest, PopupsPrintAsAWhiteBoxWithItsArrowBox) {
  Paper paper;
  VIObj obj = PrinterControlsState(kDrawPopupMenu, VRect(10, 10, 100, 20));
  obj.title = VString("Choice");
  obj.Draw(paper.gc.Get());
  EXPECT_EQ(PrinterControlsRgb(paper.At(10, 15)), "0,0,0");      // the frame
  EXPECT_EQ(PrinterControlsRgb(paper.At(94, 15)), "0,0,0");      // the arrow box's left edge, 16 from the right
  EXPECT_EQ(PrinterControlsRgb(paper.At(101, 18)), "0,0,0");     // the arrow
  EXPECT_EQ(PrinterControlsRgb(paper.At(101, 25)), "255,255,255");
  EXPECT_TRUE(paper.Logged("DrawTextBox \"Choice\""));
  VRect text;
  paper.printer.GetPopupTextRect(obj, text);
  EXPECT_EQ(text, VRect(12, 12, 80, 16));
}

TEST(PrinterControlsTest, DesignOnlyPopupsShowInDesignModeAlone) {
  for (bool design : {false, true}) {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawComboBox, VRect(10, 10, 100, 20));
    obj.objectType = 26;
    obj.format = VString("!");
    obj.title = VString("Hidden");
    obj.designMode = design;
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    EXPECT_FALSE(paper.Logged("DrawTextBox")) << design;
    EXPECT_EQ(paper.At(50, 20).GetRed() < 200, design) << design;  // the dark veil
  }
}

TEST(PrinterControlsTest, ThermometersPrintBlueOnLightBlueWhenAutomatic) {
  {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawThermometer, VRect(10, 10, 100, 16));
    obj.title = VString("0;100;0;0;0");
    obj.realValue = 50;
    obj.Draw(paper.gc.Get());
    EXPECT_EQ(PrinterControlsRgb(paper.At(30, 18)), "0,27,176");
    EXPECT_EQ(PrinterControlsRgb(paper.At(90, 18)), "192,202,255");
  }
  {
    // A colour of its own: the filled part in the back colour, the rest left as the bar's pattern.
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawThermometer, VRect(10, 10, 100, 16));
    obj.title = VString("0;100;0;0;0");
    obj.realValue = 50;
    obj.foreColor = VQzColor(200, 0, 0);
    obj.backColor = VQzColor(0, 160, 0);
    obj.Draw(paper.gc.Get());
    EXPECT_EQ(PrinterControlsRgb(paper.At(30, 18)), "0,160,0");
    EXPECT_NE(PrinterControlsRgb(paper.At(90, 18)), "192,202,255");
  }
  {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawThermometer, VRect(10, 10, 100, 16));
    obj.title = VString("0;100;0;0;63");  // hidden
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    EXPECT_TRUE(paper.gc->GetLines().empty());
  }
}

TEST(PrinterControlsTest, ButtonGridShowsItsPressedCell) {
  Paper paper;
  VIObj obj = PrinterControlsState(kDrawButtonGrid, VRect(0, 0, 90, 40));
  obj.format = VString("3;2");
  obj.value = 5;  // the middle of the second row: x 30..60, y 20..40
  obj.Draw(paper.gc.Get());
  EXPECT_EQ(PrinterControlsRgb(paper.At(30, 30)), "0,0,0");        // the pressed cell's dark outer edge
  EXPECT_EQ(PrinterControlsRgb(paper.At(58, 30)), "255,255,255");  // and its light inner one
  EXPECT_EQ(PrinterControlsRgb(paper.At(89, 10)), "0,0,0");        // the last column's black line
}

TEST(PrinterControlsTest, IdealSizesOfPopupsCombosAndSteppers) {
  Paper paper;
  VIObj popup = PrinterControlsState(kDrawPopup, VRect(0, 0, 10, 10));
  popup.title = VString("Some choice");
  GReal textWidth, textHeight;
  paper.printer.MeasureText(paper.gc.Get(), popup, popup.title, textWidth, textHeight, 0);
  GReal w, h;
  ASSERT_TRUE(paper.printer.GetIdealSize(paper.gc.Get(), popup, w, h, 0));
  EXPECT_EQ(w, std::trunc(textWidth + 16));
  EXPECT_EQ(h, std::trunc(textHeight + 4));
  VIObj combo = popup;
  combo.drawKind = kDrawComboBox;
  ASSERT_TRUE(paper.printer.GetIdealSize(paper.gc.Get(), combo, w, h, 30));
  EXPECT_EQ(w, 30);  // the maximum
  VIObj stepper = PrinterControlsState(kDrawStepper, VRect(0, 0, 10, 10));
  ASSERT_TRUE(paper.printer.GetIdealSize(paper.gc.Get(), stepper, w, h, 0));
  EXPECT_EQ(w, 17);
  EXPECT_EQ(h, 23);
  VIObj menu = PrinterControlsState(kDrawPopupMenu, VRect(0, 0, 10, 10));
  EXPECT_FALSE(paper.printer.GetIdealSize(paper.gc.Get(), menu, w, h, 0));
}

TEST(PrinterControlsTest, TabsPrintOnTopWhateverTheirPosition) {
  Paper paper(240, 120);
  VI_TabInfoBlock block(3);
  block.SetTab(0, VString("One"), true, true);
  block.SetTab(1, VString("Two"), false, true);
  block.SetTab(2, VString("Three"), false, true);
  VIObj obj = PrinterControlsState(kDrawTabControl, VRect(10, 10, 200, 100));
  obj.infoBlock = &block;
  obj.textAlign = 9;  // the bottom on screen
  obj.Draw(paper.gc.Get());
  EXPECT_EQ(obj.textAlign, 0);
  EXPECT_EQ(block.stripRect.GetTop(), 10);
  EXPECT_EQ(block.stripRect.GetHeight(), block.textHeight + 7);
  EXPECT_EQ(block.pageRect.GetTop(), block.stripRect.GetBottom());
  // The current tab reaches the strip's top and is 2 pixels wider on each side; the others start
  // lower.
  EXPECT_EQ(block.tabs[0].rect.GetTop(), 10);
  EXPECT_EQ(block.tabs[0].rect.GetLeft(), 10);
  EXPECT_GT(block.tabs[1].rect.GetTop(), 10);
  EXPECT_FALSE(block.scrollArrows);
  EXPECT_TRUE(paper.Logged("DrawTextBox \"Three\""));
}

TEST(PrinterControlsTest, TabsThatDoNotFitAreCutAndGetTheArrows) {
  Paper paper(240, 120);
  VI_TabInfoBlock block(8);
  for (sLONG i = 0; i < 8; ++i) block.SetTab(i, VString("A long title"), i == 0, true);
  VIObj obj = PrinterControlsState(kDrawTabControl, VRect(10, 10, 200, 100));
  obj.infoBlock = &block;
  obj.Draw(paper.gc.Get());
  ASSERT_TRUE(block.scrollArrows);
  EXPECT_EQ(block.secondArrowRect, VRect(194, 10, 16, 16));
  EXPECT_EQ(block.firstArrowRect, VRect(178, 10, 16, 16));
  EXPECT_LT(block.lastVisibleTab, 7);
  EXPECT_GT(block.tabs[size_t(block.lastVisibleTab)].rect.GetRight(), 210 - 37);
  EXPECT_EQ(PrinterControlsRgb(paper.At(194, 12)), "0,0,0");  // the next arrow's frame
}

TEST(PrinterControlsTest, TheCurrentTabIsScrolledIntoViewAndTheStripTornUnderTheArrows) {
  Paper paper(240, 120);
  VI_TabInfoBlock block(8);
  for (sLONG i = 0; i < 8; ++i) block.SetTab(i, VString("A long title"), i == 6, true);
  block.currentTab = 6;
  VIObj obj = PrinterControlsState(kDrawTabControl, VRect(10, 10, 200, 100));
  obj.infoBlock = &block;
  obj.Draw(paper.gc.Get());
  ASSERT_TRUE(block.scrollArrows);
  EXPECT_TRUE(block.IsCurrentVisible());
  EXPECT_GT(block.firstVisibleTab, 0);
  EXPECT_LE(block.tabs[6].rect.GetRight(), 210 - 37);

  // The clip: the strip as far as 5 pixels before the arrows, give or take the tear's pixel.
  std::unique_ptr<VRegion> clip(paper.printer.NewTabClipRegion(nullptr, obj));
  const VRect& box = clip->GetBounds();
  EXPECT_EQ(box.GetLeft(), 10);
  EXPECT_NEAR(box.GetRight(), block.firstArrowRect.GetLeft() - 5, 1.01);
  EXPECT_FALSE(clip->Contains(VPoint(block.firstArrowRect.GetLeft() + 2, 14)));

  // Without scrolling: the strip and the current tab.
  VI_TabInfoBlock few(2);
  few.SetTab(0, VString("One"), true, true);
  few.SetTab(1, VString("Two"), false, true);
  VIObj two = PrinterControlsState(kDrawTabControl, VRect(10, 10, 200, 100));
  two.infoBlock = &few;
  paper.printer.LayoutTabs(paper.gc.Get(), two);
  std::unique_ptr<VRegion> plain(paper.printer.NewTabClipRegion(nullptr, two));
  VRect expected = few.stripRect;
  expected.Union(few.tabs[0].rect);
  EXPECT_EQ(plain->GetBounds(), expected);
}

TEST(PrinterControlsTest, AFocusedCheckBoxFramesItsTitleDotted) {
  for (bool focused : {false, true}) {
    Paper paper;
    VIObj obj = PrinterControlsState(kDrawCheckBox, VRect(10, 10, 120, 20));
    obj.title = VString("Paid");
    if (focused) obj.state |= kVIFocused;
    paper.printer.DrawControlContent(paper.gc.Get(), obj);
    // The box's frame, then the title box's when focused.
    EXPECT_EQ(paper.Count("QDFrameRect"), focused ? 2u : 1u) << focused;
  }
}
