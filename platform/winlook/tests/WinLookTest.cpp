// The native drawing layer and the theme of the Windows looks, on real pixels: frame controls,
// edges, focus rectangles, gradients and text, theme parts and their tables, the recording.
#include <gtest/gtest.h>

#include "platform/fundus/VString.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winlook/XWinLookRecorder.h"
#include "platform/winlook/XWinNativeDC.h"
#include "platform/winlook/XWinSystem.h"
#include "platform/winlook/XWinUxTheme.h"

using namespace nexa;

namespace {

// A white page to draw on.
struct Page {
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(120, 60));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  Page() {
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, 120, 60));
  }
  ~Page() { gc->EndUsingContext(); }
};

VColor Sys(sLONG index) { return XWinSystem::GetSysColor(index); }

}  // namespace

TEST(XWinNativeDCTest, RaisedAndSunkenEdges) {
  Page page;
  {
    XWinNativeDC dc(page.gc.Get());
    XWinRect raised(0, 0, 20, 20), sunken(30, 0, 50, 20);
    dc.DrawEdge(raised, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    dc.DrawEdge(sunken, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // BF_ADJUST gives back what lies inside the two lines of the edge.
    EXPECT_EQ(sunken, XWinRect(32, 2, 48, 18));
  }
  EXPECT_PIXEL(*page.surface, 0, 0, Sys(COLOR_3DLIGHT));
  EXPECT_PIXEL(*page.surface, 19, 19, Sys(COLOR_3DDKSHADOW));
  EXPECT_PIXEL(*page.surface, 1, 1, Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_PIXEL(*page.surface, 18, 18, Sys(COLOR_BTNSHADOW));
  EXPECT_PIXEL(*page.surface, 10, 10, Sys(COLOR_BTNFACE));  // BF_MIDDLE
  EXPECT_PIXEL(*page.surface, 30, 0, Sys(COLOR_BTNSHADOW));
  EXPECT_PIXEL(*page.surface, 49, 19, Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_PIXEL(*page.surface, 31, 1, Sys(COLOR_3DDKSHADOW));
  EXPECT_PIXEL(*page.surface, 40, 10, VColor(255, 255, 255));  // no middle asked for
}

TEST(XWinNativeDCTest, FrameControlsOfButtons) {
  Page page;
  {
    XWinNativeDC dc(page.gc.Get());
    EXPECT_TRUE(dc.DrawFrameControl(XWinRect(0, 0, 40, 20), DFC_BUTTON, DFCS_BUTTONPUSH));
    EXPECT_TRUE(dc.DrawFrameControl(XWinRect(50, 0, 90, 20), DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
    EXPECT_TRUE(dc.DrawFrameControl(XWinRect(0, 30, 13, 43), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
    EXPECT_TRUE(dc.DrawFrameControl(XWinRect(20, 30, 33, 43), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE));
    EXPECT_FALSE(dc.DrawFrameControl(XWinRect(0, 0, 0, 10), DFC_BUTTON, DFCS_BUTTONPUSH));
  }
  // At rest raised, pushed flat in the dark shadow.
  EXPECT_PIXEL(*page.surface, 0, 0, Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_PIXEL(*page.surface, 39, 19, Sys(COLOR_3DDKSHADOW));
  EXPECT_PIXEL(*page.surface, 20, 10, Sys(COLOR_BTNFACE));
  EXPECT_PIXEL(*page.surface, 50, 0, Sys(COLOR_3DDKSHADOW));
  EXPECT_PIXEL(*page.surface, 51, 1, Sys(COLOR_BTNSHADOW));
  // The checked box: white inside, the mark's first column black; the disabled one face grey.
  EXPECT_PIXEL(*page.surface, 10, 33, VColor(255, 255, 255));
  EXPECT_PIXEL(*page.surface, 3, 36, VColor(0, 0, 0));
  EXPECT_PIXEL(*page.surface, 30, 33, Sys(COLOR_BTNFACE));
}

TEST(XWinNativeDCTest, FocusRectangleDotsEveryOtherPixel) {
  Page page;
  {
    XWinNativeDC dc(page.gc.Get());
    dc.DrawFocusRect(XWinRect(10, 10, 30, 20));
  }
  EXPECT_PIXEL(*page.surface, 10, 10, VColor(0, 0, 0));
  EXPECT_PIXEL(*page.surface, 11, 10, VColor(255, 255, 255));
  EXPECT_PIXEL(*page.surface, 12, 10, VColor(0, 0, 0));
  EXPECT_PIXEL(*page.surface, 10, 12, VColor(0, 0, 0));
  EXPECT_PIXEL(*page.surface, 20, 15, VColor(255, 255, 255));
}

TEST(XWinNativeDCTest, GradientRunsFromTheFirstColourToTheSecond) {
  Page page;
  {
    XWinNativeDC dc(page.gc.Get());
    EXPECT_TRUE(dc.GradientFill(XWinRect(0, 0, 101, 10), VColor(0, 0, 0), VColor(200, 100, 0), GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(dc.GradientFill(XWinRect(0, 0, 0, 0), VColor(0, 0, 0), VColor(0, 0, 0), GRADIENT_FILL_RECT_H));
  }
  EXPECT_PIXEL(*page.surface, 0, 5, VColor(0, 0, 0));
  EXPECT_PIXEL(*page.surface, 50, 5, VColor(100, 50, 0));
  EXPECT_PIXEL(*page.surface, 100, 5, VColor(200, 100, 0));
}

TEST(XWinNativeDCTest, TextEndsWithAnEllipsisInsideItsRectangle) {
  Page page;
  sLONG height = 0;
  {
    XWinNativeDC dc(page.gc.Get());
    height = dc.DrawText(VString("A title much longer than its box"), XWinRect(10, 10, 60, 30),
                         DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, VColor(0, 0, 0));
  }
  EXPECT_GT(height, 0);
  // Nothing past the right edge, something inside.
  bool inside = false;
  for (sLONG x = 10; x < 60; ++x)
    for (sLONG y = 10; y < 30; ++y) inside |= page.surface->GetPixelColor(x, y).GetRed() < 128;
  EXPECT_TRUE(inside);
  for (sLONG x = 60; x < 120; ++x)
    for (sLONG y = 0; y < 60; ++y)
      if (page.surface->GetPixelColor(x, y).GetRed() != 255) ADD_FAILURE() << "ink at " << x << "," << y;
}

TEST(XWinNativeDCTest, WordBreaksWrapOnlyTextThatIsNotOneLine) {
  const VString text("Several words that cannot stand on one line");
  auto drawn = [&](uLONG format) {
    Page page;
    XWinNativeDC dc(page.gc.Get());
    return dc.DrawText(text, XWinRect(10, 10, 70, 100), format, VColor(0, 0, 0));
  };
  const sLONG one = drawn(0), wrapped = drawn(DT_WORDBREAK), single = drawn(DT_WORDBREAK | DT_SINGLELINE);
  EXPECT_GT(one, 0);
  EXPECT_EQ(single, one);
  // The words go on as many lines as they need: at least three in 60 pixels.
  EXPECT_GE(wrapped, 3 * one - 2);
}

TEST(XWinNativeDCTest, LongWordsBreakAsGdiBreaksThem) {
  // One word far wider than the box stays on one line, as GDI's text boxes keep it; it breaks
  // inside only with the edit control's format.
  const VString word("Unbreakablewordmuchwiderthanitsbox");
  auto drawn = [&](uLONG format) {
    Page page;
    XWinNativeDC dc(page.gc.Get());
    return dc.DrawText(word, XWinRect(10, 10, 50, 100), format, VColor(0, 0, 0));
  };
  const sLONG one = drawn(0);
  EXPECT_GT(one, 0);
  EXPECT_EQ(drawn(DT_WORDBREAK), one);
  EXPECT_GE(drawn(DT_WORDBREAK | win32::DT_EDITCONTROL), 2 * one - 2);
}

TEST(XWinUxThemeTest, OpeningClosingAndTheTables) {
  XWinUxTheme theme;
  EXPECT_FALSE(theme.Open(99));
  EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0);
  ASSERT_TRUE(theme.Open(kThemeButton));
  ASSERT_TRUE(theme.Open(kThemeTab));
  EXPECT_EQ(XWinUxTheme::GetOpenCount(), 2);
  EXPECT_EQ(theme.GetThemeNameID(), kThemeTab);
  XWinMargins margins;
  margins.left = 9;
  EXPECT_TRUE(theme.GetMargins(1, 1, TMT_CONTENTMARGINS, margins));
  EXPECT_EQ(margins.left + margins.right + margins.top + margins.bottom, 0);
  theme.Close();
  EXPECT_EQ(theme.GetThemeNameID(), kThemeButton);
  sLONG w = 0, h = 0;
  EXPECT_TRUE(theme.GetPartSize(3, 5, nullptr, TS_TRUE, w, h));
  EXPECT_EQ(w, 13);
  EXPECT_EQ(h, 13);
  XWinRect content;
  EXPECT_TRUE(theme.GetBackgroundContentRect(1, 1, XWinRect(0, 0, 256, 256), content));
  EXPECT_EQ(content, XWinRect(4, 3, 252, 253));
  VColor colour;
  EXPECT_TRUE(theme.GetColor(1, 4, TMT_TEXTCOLOR, colour));
  EXPECT_EQ(colour, VColor(131, 131, 131));
  EXPECT_FALSE(theme.GetColor(1, 1, 9999, colour));
  theme.Close();
  EXPECT_EQ(XWinUxTheme::GetOpenCount(), 0);
  Page page;
  XWinNativeDC dc(page.gc.Get());
  EXPECT_FALSE(theme.DrawBackground(dc, 1, 1, XWinRect(0, 0, 10, 10))) << "nothing open";
}

TEST(XWinUxThemeTest, CheckBoxStatesDrawTheirMarks) {
  Page page;
  {
    XWinUxTheme theme;
    ASSERT_TRUE(theme.Open(kThemeButton));
    XWinNativeDC dc(page.gc.Get());
    EXPECT_TRUE(theme.DrawBackground(dc, 3, 1, XWinRect(0, 0, 13, 13)));    // unchecked
    EXPECT_TRUE(theme.DrawBackground(dc, 3, 5, XWinRect(20, 0, 33, 13)));   // checked
    EXPECT_TRUE(theme.DrawBackground(dc, 3, 9, XWinRect(40, 0, 53, 13)));   // mixed
    EXPECT_TRUE(theme.DrawBackground(dc, 3, 12, XWinRect(60, 0, 73, 13)));  // mixed, disabled
    theme.Close();
  }
  EXPECT_PIXEL(*page.surface, 0, 0, VColor(51, 51, 51));
  EXPECT_PIXEL(*page.surface, 6, 6, VColor(255, 255, 255));
  EXPECT_PIXEL(*page.surface, 23, 6, VColor(51, 51, 51));   // the mark's middle column
  EXPECT_PIXEL(*page.surface, 46, 6, VColor(51, 51, 51));   // the mixed square
  EXPECT_PIXEL(*page.surface, 66, 6, VColor(204, 204, 204));
}

TEST(XWinLookRecorderTest, RecordsWhileInstalledAndNests) {
  Page page;
  XWinNativeDC dc(page.gc.Get());
  {
    StWinLookRecording outer;
    dc.FillRectSys(XWinRect(0, 0, 4, 4), COLOR_BTNFACE);
    {
      StWinLookRecording inner;
      dc.FrameRect(XWinRect(1, 2, 3, 4), VColor(255, 0, 0));
      EXPECT_EQ(inner.GetLines(), std::vector<std::string>{"FrameRect 1 2 3 4 #FF0000"});
    }
    dc.DrawFrameControl(XWinRect(0, 0, 13, 13), DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(outer.GetLines(), (std::vector<std::string>{"FillRect 0 0 4 4 sys 15",
                                                          "DrawFrameControl 0 0 13 13 4 0x0400",
                                                          "DrawEdge 0 0 13 13 0x000A 0x200F"}));
    EXPECT_EQ(outer.GetLines("DrawEdge").size(), 1u);
  }
  EXPECT_FALSE(XWinLookRecorder::IsRecording());
}

TEST(XWinSystemTest, SettingsAndVersions) {
  StWinLookProfile profile(false, kWindowsVista);
  EXPECT_FALSE(XWinSystem::IsAppThemed());
  EXPECT_TRUE(XWinSystem::IsXP());
  EXPECT_TRUE(XWinSystem::IsVista());
  EXPECT_FALSE(XWinSystem::IsSeven());
  EXPECT_EQ(XWinSystem::ParseVersion("7"), kWindows7);
  EXPECT_EQ(XWinSystem::ParseVersion("me"), 0);
  EXPECT_EQ(XWinSystem::GetSystemMetrics(SM_CXHTHUMB), 17);
  {
    StWinLookProfile inner(true, kWindows8);
    EXPECT_TRUE(XWinSystem::IsEight());
  }
  EXPECT_EQ(XWinSystem::GetVersion(), kWindowsVista);
}
