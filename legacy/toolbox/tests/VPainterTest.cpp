// The painter: its state and defaults, the mapping through origins, scales and zoom, clips,
// shapes and lines pixel by pixel, fonts, the text position, text boxes, and its kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VFrame.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace oldbox;
using win32::COLORREF;
using win32::RGB;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

struct Canvas {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  win32::HDC dc = nullptr;
  // Reads and clears through a device context of its own, which no painter clips.
  win32::HDC probe = nullptr;
  Canvas(int width, int height) {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
    dc = win32::CreateSurfaceDC(surface.Get());
    probe = win32::CreateSurfaceDC(surface.Get());
    Clear();
  }
  ~Canvas() {
    win32::DeleteDC(dc);
    win32::DeleteDC(probe);
  }
  void Clear() {
    const win32::RECT all{0, 0, surface->GetPixelWidth(), surface->GetPixelHeight()};
    win32::FillRect(probe, &all, win32::GetStockObject(win32::WHITE_BRUSH));
  }
  COLORREF At(int x, int y) const { return win32::GetPixel(probe, x, y); }
  int CountNot(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < surface->GetPixelHeight(); ++y)
      for (int x = 0; x < surface->GetPixelWidth(); ++x) n += At(x, y) != c;
    return n;
  }
  // The bounds of the pixels that are not white; left > right when there are none.
  win32::RECT Ink() const {
    win32::RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < surface->GetPixelHeight(); ++y)
      for (int x = 0; x < surface->GetPixelWidth(); ++x)
        if (At(x, y) != kWhite) r.left = std::min(r.left, x), r.top = std::min(r.top, y), r.right = std::max(r.right, x),
                                r.bottom = std::max(r.bottom, y);
    return r;
  }
};

class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override { InitGraphics(); }
  void TearDown() override {
    VSystem::SetSystemVersionOverride(0);
    ShutdownGraphics();
  }
};

win32::LOGFONTW SelectedFont(win32::HDC dc) {
  win32::LOGFONTW lf;
  win32::GetObjectW(win32::GetCurrentObject(dc, win32::OBJ_FONT), sizeof lf, &lf);
  return lf;
}

struct Text : VStr<255> {
  explicit Text(const char* text) { SetAnsiCString(text); }
};

}  // namespace

TEST_F(PainterTest, StartsWithTheLookDefaults) {
  Canvas c(20, 20);
  VPainter p(c.dc, true);
  EXPECT_EQ(p.GetBeginDepth(), 1);
  EXPECT_EQ(p.GetLook(), 6);
  EXPECT_EQ(p.GetBackRGB(), kWhite);
  EXPECT_EQ(p.GetFillRGB(), kBlack);
  EXPECT_EQ(p.GetLineRGB(), kBlack);
  EXPECT_EQ(p.GetTextRGB(), kBlack);
  uBYTE fill[8], line[8];
  p.GetFillPatternBits(fill);
  p.GetLinePatternBits(line);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(fill[i], 0xFF);
    EXPECT_EQ(line[i], 0xFF);
  }
  EXPECT_EQ(p.GetLineWidth(), 1.0);
  EXPECT_EQ(p.GetTextMode(), 1);
  // Theme font 5 of the Windows look: the desktop's message font, 9 points.
  VStr<80> name;
  p.CopyFontName(name);
  EXPECT_EQ(name.CompareStrict(Text("Segoe UI"), true), 0);
  EXPECT_EQ(p.GetFontSize(), 9.0);
  // A painter without a device keeps its state and draws nothing; attached, it gets the defaults.
  VPainter none(nullptr, true);
  none.SetFillRGB(kRed);
  none.FillRect(0, 0, 10, 10);
  EXPECT_EQ(none.GetFillRGB(), kRed);
  none.AttachDC(c.dc);
  EXPECT_EQ(none.GetFillRGB(), kBlack);
  EXPECT_EQ(c.CountNot(kWhite), 0);
}

TEST_F(PainterTest, LookKindsMapAsThePainterUsesThem) {
  VPainter p;
  struct {
    sWORD asked, now;
  } cases[] = {{2, 6}, {5, 4}, {0, 0}, {7, 7}, {-2, 7}, {1, 4}, {3, 6}, {8, 6}, {-1, 6}};
  sWORD previous = p.GetLook();
  for (auto k : cases) {
    if (k.asked == 8) p.SetLook(6);
    previous = p.GetLook();
    EXPECT_EQ(p.SetLook(k.asked), previous) << k.asked;
    EXPECT_EQ(p.GetLook(), k.now) << k.asked;
    EXPECT_EQ(p.GetLookHandler(), GetLookHandlerEntry(k.now)) << k.asked;
  }
  p.SetLook(0);
  EXPECT_EQ(p.GetLookHandler(), nullptr);
  EXPECT_EQ(p.GetLookColor(15), 0u);  // no look, no colours
}

TEST_F(PainterTest, RectanglesCoverTheirPixels) {
  Canvas c(40, 40);
  VPainter p(c.dc, true);
  p.FillRect(0, 0, 10, 10);
  EXPECT_EQ(c.CountNot(kWhite), 100);
  EXPECT_EQ(c.At(9, 9), kBlack);
  EXPECT_EQ(c.At(10, 9), kWhite);
  c.Clear();
  p.FrameRect(0, 0, 10, 10);
  EXPECT_EQ(c.CountNot(kWhite), 36);
  EXPECT_EQ(c.At(9, 0), kBlack);
  EXPECT_EQ(c.At(5, 5), kWhite);
  // Under scale 2 an erase covers the same device pixels as a fill.
  c.Clear();
  p.PushScale(2, 2);
  p.FillRect(1, 1, 5, 5);
  EXPECT_EQ(c.CountNot(kWhite), 100);
  p.EraseRect(1, 1, 5, 5);
  EXPECT_EQ(c.CountNot(kWhite), 0);
  p.PopScale();
}

TEST_F(PainterTest, FillPatternsPaintTheirSetBitsInTheFillColour) {
  Canvas c(16, 8);
  VPainter p(c.dc, true);
  const uBYTE column[8] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  p.SetFillPatternBits(column);
  p.FillRect(0, 0, 16, 8);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(c.At(x, 3), x % 8 == 0 ? kBlack : kWhite) << x;
  // All zeros fill white.
  p.SetFillPattern(0);
  p.FillRect(0, 0, 16, 8);
  EXPECT_EQ(c.CountNot(kWhite), 0);
}

TEST_F(PainterTest, OriginsScalesAndZoomMapTogether) {
  VPainter p;
  p.PushScale(2, 2);
  p.PushOrigin(10, 5);
  sLONG x, y;
  p.GetOrigin(x, y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 10);
  p.PopOrigin();
  p.GetOrigin(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  p.PopScale();
  // The scale's pop gives the origin back, also with moves pushed and popped meanwhile.
  p.PushOrigin(3, 4);
  p.PushScale(2, 2);
  p.GetOrigin(x, y);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 8);
  p.PushOrigin(1, 1);
  p.PopOrigin();
  p.PopScale();
  p.GetOrigin(x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  double sx, sy;
  p.GetScaleFactors(sx, sy);
  EXPECT_EQ(sx, 1.0);
  EXPECT_FALSE(p.IsScaleOn());
  // Zoom multiplies the factors first, then the coordinate.
  p.SetDeviceZoom(1.5, 1.0);
  const win32::POINT m = p.MapPoint(3, 3);
  EXPECT_EQ(m.x, 3 + 4);
  EXPECT_EQ(m.y, 4 + 3);
}

TEST_F(PainterTest, ClipsSaveRestoreAndAnswerVisibility) {
  Canvas c(40, 40);
  VPainter p(c.dc, true);
  VRegion clip;
  p.GetClipRegion(clip);
  EXPECT_EQ(clip.GetLeft(), -32768);
  EXPECT_EQ(clip.GetTop(), -32768);
  EXPECT_EQ(clip.GetWidth(), 65535);
  EXPECT_EQ(clip.GetHeight(), 65535);
  VRegion some(5, 5, 3, 3);
  EXPECT_TRUE(p.IsRegionVisible(some));
  // Saved without a clip: the restore removes all clipping again.
  p.SaveClip(false);
  p.SetClipRect(VRect(0, 0, 10, 10), false);
  EXPECT_FALSE(p.IsDeviceRectVisible(VRect(10, 20, 30, 40)));
  EXPECT_TRUE(p.IsRectVisible(VRect(9, 9, 5, 5)));
  p.RestoreClip();
  EXPECT_TRUE(p.IsDeviceRectVisible(VRect(10, 20, 30, 40)));
  // Saved with exclusion: nothing draws inside the saved clip's box until the restore.
  p.SetClipRect(VRect(0, 0, 20, 20), false);
  p.SaveClip(true);
  p.FillRect(0, 0, 40, 40);
  EXPECT_EQ(c.CountNot(kWhite), 0);
  p.RestoreClip();
  p.FillRect(0, 0, 40, 40);
  EXPECT_EQ(c.CountNot(kWhite), 400);
  // A scaled region clip works on one copy and leaves the caller's region where it was.
  c.Clear();
  p.SelectClipRegion(clip);
  p.PushScale(2, 2);
  VRegion r(1, 1, 4, 4);
  p.SetClipRegion(r, false);
  EXPECT_EQ(r.GetLeft(), 1);
  p.PopScale();
  p.FillRect(0, 0, 40, 40);
  EXPECT_EQ(c.CountNot(kWhite), 64);
  EXPECT_EQ(c.At(2, 2), kBlack);
}

TEST_F(PainterTest, RegionsFillAndFrameAlsoWhenScaled) {
  Canvas c(40, 40);
  VPainter p(c.dc, true);
  VRegion r(2, 2, 6, 6);
  p.FrameRegion(r);
  EXPECT_EQ(c.CountNot(kWhite), 20);
  c.Clear();
  p.PushScale(2, 2);
  p.FrameRegion(r);
  // Framed where the fill would go: (4, 4) to (16, 16), two pixels wide.
  EXPECT_EQ(c.At(4, 4), kBlack);
  EXPECT_EQ(c.At(15, 15), kBlack);
  EXPECT_EQ(c.At(5, 10), kBlack);
  EXPECT_EQ(c.At(6, 10), kWhite);
  EXPECT_EQ(c.At(16, 16), kWhite);
  c.Clear();
  p.FillRegion(r);
  EXPECT_EQ(c.CountNot(kWhite), 144);
  p.PopScale();
  EXPECT_EQ(r.GetLeft(), 2);
}

TEST_F(PainterTest, LinesIncludeOrLeaveTheirEndAsTheWidthSays) {
  Canvas c(20, 20);
  VPainter p(c.dc, true);
  p.DrawLinesBy(0, 0, {5, 0, 0, 5, 0, 0});
  EXPECT_EQ(c.At(4, 0), kBlack);
  EXPECT_EQ(c.At(5, 0), kBlack);
  EXPECT_EQ(c.At(5, 4), kBlack);
  EXPECT_EQ(c.At(5, 5), kWhite);  // a thin line leaves out its last pixel
  c.Clear();
  p.SetLineWidth(2.0);
  p.DrawLine(10, 10, 10, 14);
  EXPECT_NE(c.At(10, 14), kWhite);  // wide lines include it
  // No line at all with an empty pattern.
  c.Clear();
  p.SetLineWidth(1.0);
  p.SetLinePattern(0);
  p.DrawLine(0, 5, 19, 5);
  EXPECT_EQ(c.CountNot(kWhite), 0);
}

TEST_F(PainterTest, PatternLinesOnOlderSystemsGoDotByDot) {
  VSystem::SetSystemVersionOverride(5);
  Canvas c(24, 10);
  VPainter p(c.dc, true);
  const uBYTE pattern[8] = {0x01, 0x03, 0x05, 0x0F, 0x11, 0x33, 0x55, 0xAA};
  p.SetLinePatternBits(pattern);
  p.SetBackRGB(kRed);
  for (int y = 0; y < 8; ++y) p.DrawLine(0, y, 20, y);
  EXPECT_TRUE(p.IsPatternDrawnSolid());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x <= 20; ++x)
      EXPECT_EQ(c.At(x, y), (pattern[y] >> (x % 8)) & 1 ? kBlack : kRed) << x << "," << y;
  // In mask mode the clear bits keep what was there.
  c.Clear();
  p.SetDrawingMode(1);
  p.DrawLine(0, 9, 20, 9);
  for (int x = 0; x <= 20; ++x) EXPECT_EQ(c.At(x, 9), (pattern[1] >> (x % 8)) & 1 ? kBlack : kWhite) << x;
}

TEST_F(PainterTest, FontsSizeAsThePointsAndPixelsSay) {
  Canvas c(20, 20);
  VPainter p(c.dc, true);
  struct {
    double size;
    bool pixels;
    win32::LONG height;
  } cases[] = {{12, false, -16}, {10, false, -13}, {20, true, -20}, {8, false, -11}};
  for (auto k : cases) {
    p.SetFontSize(k.size, k.pixels);
    p.GetLineHeight();
    EXPECT_EQ(SelectedFont(c.dc).lfHeight, k.height) << k.size;
  }
  p.SetTextAngle(45);
  p.GetLineHeight();
  EXPECT_EQ(SelectedFont(c.dc).lfEscapement, 450);
  EXPECT_EQ(SelectedFont(c.dc).lfOrientation, 450);
  p.SetTextAngle(0);
  p.SetBold(true);
  p.GetLineHeight();
  EXPECT_EQ(SelectedFont(c.dc).lfWeight, 700);
  EXPECT_GT(p.GetLineHeight(), 0);
  EXPECT_EQ(p.GetLineHeight(), p.GetFontAscent() + p.GetFontDescent() + p.GetFontLeading());
}

TEST_F(PainterTest, TextMovesCarryTheirFraction) {
  VPainter p;
  double x, y;
  std::vector<double> steps;
  for (int i = 0; i < 3; ++i) {
    p.GetTextPosition(x, y);
    const double before = x;
    p.MoveTextBy(0.3, 0);
    p.GetTextPosition(x, y);
    steps.push_back(x - before);
  }
  EXPECT_EQ(steps, (std::vector<double>{0, 1, 0}));
  EXPECT_NEAR(p.GetTextFraction(), -0.1, 1e-5);
  // A saved state comes back in whole pixels, with its fraction.
  p.SetTextPosition(12.7, 3.9, false);
  p.SaveTextState();
  p.SetTextPosition(50, 50, true);
  p.RestoreTextState();
  p.GetTextPosition(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 3);
  EXPECT_NEAR(p.GetTextFraction(), -0.1, 1e-5);
}

TEST_F(PainterTest, RunsDrawAtTheTextPositionAndAdvanceIt) {
  Canvas c(200, 40);
  VPainter p(c.dc, true);
  p.SetFontSize(14, true);
  p.SetTextPosition(10, 25, true);
  Text word("Hello");
  const float width = p.GetStringWidth(word);
  p.DrawVString(word);
  double x, y;
  p.GetTextPosition(x, y);
  EXPECT_EQ(x, 10 + std::trunc(width));
  EXPECT_EQ(y, 25);
  const win32::RECT ink = c.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.bottom, 25 + 4);
  EXPECT_LT(ink.top, 25);
}

TEST_F(PainterTest, StringsTooWideForTheirBoxEndInAnEllipsis) {
  Canvas c(200, 30), expected(200, 30);
  VPainter p(c.dc, true);
  p.SetFontSize(14, true);
  Text text("A string far too wide for its box");
  p.DrawStringInRect(text, 0, 0, 10, 2, 90, 20, true);
  // The same as the characters that fit and U+2026 drawn straight, one pixel in from the left.
  VPainter q(expected.dc, true);
  q.SetFontSize(14, true);
  const sLONG ascent = q.GetFontAscent();
  q.PrepareText(1.0);
  win32::SIZE size;
  const win32::WCHAR ellipsis = 0x2026;
  win32::GetTextExtentPoint32W(expected.dc, &ellipsis, 1, &size);
  ASSERT_GT(size.cx, 4);
  std::u16string units;
  for (sLONG i = 1; i <= text.GetLength(); ++i) units += char16_t(text.GetCharAt(i));
  int fit = 0;
  std::vector<int> dx(units.size());
  win32::GetTextExtentExPointW(expected.dc, units.data(), int(units.size()), 90 - size.cx, &fit, dx.data(), &size);
  ASSERT_GT(fit, 0);
  ASSERT_LT(fit, int(units.size()));
  std::u16string shown = units.substr(0, size_t(fit)) + u"\u2026";
  win32::MoveToEx(expected.dc, 11, 2 + ascent, nullptr);
  win32::TextOutW(expected.dc, 0, 0, shown.data(), int(shown.size()));
  EXPECT_EQ(nexa::VDrawSurface::CountDifferentPixels(*c.surface, *expected.surface, 0), 0);
  EXPECT_LE(c.Ink().right, 100);
  // A string that fits is drawn whole.
  c.Clear();
  Text small("ok");
  p.DrawStringInRect(small, 0, 0, 10, 2, 90, 20, true);
  EXPECT_LT(c.Ink().right, 40);
}

TEST_F(PainterTest, WordBrokenStringsWrapAtSpaces) {
  Canvas c(120, 80);
  VPainter p(c.dc, true);
  p.SetFontSize(12, true);
  Text text("one two three four");
  const sLONG line = p.GetLineHeight();
  p.DrawStringInRect(text, 0, 0, 0, 0, 60, 80, false);
  const win32::RECT ink = c.Ink();
  EXPECT_GE(ink.bottom, line);  // more than one line
  EXPECT_LT(ink.right, 60);
  // A word too wide is a line of its own, clipped to the box.
  c.Clear();
  Text word("Unbreakablewordthatiswide");
  p.DrawStringInRect(word, 0, 0, 0, 0, 40, 80, false);
  EXPECT_LT(c.Ink().right, 40);
  EXPECT_LT(c.Ink().bottom, line);
}

TEST_F(PainterTest, TextBoxesNeverTakeAnAmpersandForAPrefix) {
  Canvas ansi(120, 30), uni(120, 30);
  VPainter a(ansi.dc, true), u(uni.dc, true);
  a.SetFontSize(14, true);
  u.SetFontSize(14, true);
  VAnsiStr<20> ansiText;
  ansiText.SetAnsiCString("Fish & Chips");
  Text uniText("Fish & Chips");
  a.DrawTextBox(ansiText, 0, 0, VRect(0, 0, 120, 30), false);
  u.DrawTextBox(uniText, 0, 0, VRect(0, 0, 120, 30), false);
  EXPECT_GT(ansi.CountNot(kWhite), 0);
  EXPECT_EQ(nexa::VDrawSurface::CountDifferentPixels(*ansi.surface, *uni.surface, 0), 0);
}

TEST_F(PainterTest, TextBoxesAlignVertically) {
  Canvas c(100, 60);
  VPainter p(c.dc, true);
  p.SetFontSize(12, true);
  Text text("Middle");
  p.DrawTextBox(text, 0, 2, VRect(0, 0, 100, 60), false);
  const win32::RECT bottom = c.Ink();
  EXPECT_GT(bottom.top, 40);
  EXPECT_LT(bottom.bottom, 60);
  c.Clear();
  p.DrawTextBox(text, 0, 1, VRect(0, 0, 100, 60), false);
  const win32::RECT middle = c.Ink();
  EXPECT_GT(middle.top, 15);
  EXPECT_LT(middle.bottom, 45);
}

TEST_F(PainterTest, ThemeFramesFallBackToAPaintedRectangle) {
  // The look draws the part: a list cell in the window colour.
  Canvas c(30, 30);
  VPainter p(c.dc, true);
  p.SetFillRGB(kRed);
  EXPECT_EQ(p.DrawThemeFrame(3, 0, 0, 0, 10, 10, nullptr, nullptr), 1);
  EXPECT_EQ(c.At(5, 5), p.GetLookColor(27));
  EXPECT_EQ(c.At(12, 12), kWhite);
  // Without a look, the painter frames a rectangle itself (a look of no colours: all black).
  Canvas d(30, 30);
  VPainter q(d.dc, true);
  q.SetLook(0);
  q.SetFillRGB(kRed);
  EXPECT_EQ(q.DrawThemeFrame(3, 0, 0, 0, 10, 10, nullptr, nullptr), 0);
  EXPECT_EQ(d.At(0, 0), kBlack);
  EXPECT_EQ(d.At(9, 9), kBlack);
  EXPECT_EQ(d.At(12, 12), kWhite);
  EXPECT_NE(q.GetFillRGB(), kRed);
}

TEST_F(PainterTest, FloodFillKeepsTheFillColour) {
  Canvas c(20, 20);
  VPainter p(c.dc, true);
  p.FrameRect(0, 0, 10, 10);
  p.FloodFill(5, 5, kRed);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(15, 15), kWhite);
  EXPECT_EQ(p.GetFillRGB(), kBlack);
}

TEST_F(PainterTest, GivingBackTheDeviceRestoresItsState) {
  Canvas c(20, 20);
  win32::SetTextColor(c.dc, kRed);
  win32::SetTextAlign(c.dc, win32::TA_TOP);
  win32::HGDIOBJ brush = win32::GetCurrentObject(c.dc, win32::OBJ_BRUSH);
  win32::HGDIOBJ font = win32::GetCurrentObject(c.dc, win32::OBJ_FONT);
  {
    VPainter p(c.dc, true);
    p.FillRect(0, 0, 5, 5);
    p.GetLineHeight();
    EXPECT_NE(win32::GetTextAlign(c.dc), win32::UINT(win32::TA_TOP));
  }
  EXPECT_EQ(win32::GetTextColor(c.dc), kRed);
  EXPECT_EQ(win32::GetTextAlign(c.dc), win32::UINT(win32::TA_TOP));
  EXPECT_EQ(win32::GetCurrentObject(c.dc, win32::OBJ_BRUSH), brush);
  EXPECT_EQ(win32::GetCurrentObject(c.dc, win32::OBJ_FONT), font);
}

TEST_F(PainterTest, KindsAnswerWhatTheyAre) {
  Canvas c(20, 20);
  VScreenPainter screen(c.dc);
  VPrinterPainter printer(c.dc, 2.0, 2.0);
  VComputingPainter computing;
  EXPECT_FALSE(screen.IsPrinting());
  EXPECT_TRUE(printer.IsPrinting());
  EXPECT_FALSE(printer.IsRecordingPicture());
  EXPECT_FALSE(computing.IsPrinting());
  EXPECT_TRUE(printer.IsZoomOn());
  // The printer's zoom doubles what it draws.
  printer.FillRect(0, 0, 5, 5);
  EXPECT_EQ(c.CountNot(kWhite), 100);
  // The computing painter measures as a visible one does.
  Text text("Measure me");
  VPainter visible(c.dc, true);
  EXPECT_GT(computing.GetStringWidth(text), 20.f);
  EXPECT_EQ(computing.GetStringWidth(text), visible.GetStringWidth(text));
}

TEST_F(PainterTest, OffscreenPaintersHoldADibOfTheirSize) {
  VOffscreenPainter odd(5, 0, 8);
  EXPECT_EQ(odd.GetBufferWidth(), 5);
  EXPECT_EQ(odd.GetBufferHeight(), 0);
  ASSERT_NE(odd.GetBitmap(), nullptr);
  win32::BITMAP b;
  win32::GetObjectW(odd.GetBitmap(), sizeof b, &b);
  EXPECT_EQ(b.bmWidth, 8);
  EXPECT_EQ(b.bmHeight, 1);
  EXPECT_EQ(b.bmBitsPixel, 8);
  // A 1-bit painter's table is white, then black: its fresh pixels are white, its ink black.
  VOffscreenPainter mono(16, 4, 1);
  ASSERT_NE(mono.GetDC(), nullptr);
  EXPECT_EQ(win32::GetPixel(mono.GetDC(), 3, 2), kWhite);
  mono.FillRect(0, 0, 2, 2);
  EXPECT_EQ(win32::GetPixel(mono.GetDC(), 1, 1), kBlack);
  EXPECT_EQ(static_cast<uBYTE*>(mono.GetBits())[0] & 0xC0, 0xC0);
  VOffscreenPainter colour(10, 10, 32);
  colour.SetFillRGB(kRed);
  colour.FillRect(2, 2, 3, 3);
  EXPECT_EQ(win32::GetPixel(colour.GetDC(), 4, 4), kRed);
  EXPECT_NE(win32::GetPixel(colour.GetDC(), 5, 5), kRed);
}

TEST_F(PainterTest, RecordersFrameInHundredthsOfAMillimetre) {
  Canvas reference(1280, 100);
  win32::SetDeviceSizeMillimetres(reference.dc, 320, 25);
  VPictureRecorder recorder(reference.dc, 10, 20, 100, 50, false);
  EXPECT_TRUE(recorder.IsRecording());
  EXPECT_EQ(recorder.GetFrame().left, 250);
  EXPECT_EQ(recorder.GetFrame().right, 2750);
  EXPECT_EQ(recorder.GetFrame().top, 20 * 2500 / 100);
  recorder.FillRect(10, 20, 100, 50);
  win32::HENHMETAFILE made = recorder.Close();
  ASSERT_NE(made, nullptr);
  win32::ENHMETAHEADER header;
  win32::GetEnhMetaFileHeader(made, sizeof header, &header);
  EXPECT_EQ(header.rclFrame.left, 250);
  EXPECT_EQ(header.rclFrame.right, 2750);
  EXPECT_TRUE(recorder.IsRecordingPicture());
  EXPECT_EQ(recorder.Close(), nullptr);
  EXPECT_EQ(recorder.GetDC(), nullptr);
  // Played back into its frame, the fill covers it.
  Canvas played(100, 50);
  const win32::RECT all{0, 0, 100, 50};
  ASSERT_TRUE(win32::PlayEnhMetaFile(played.dc, made, &all));
  EXPECT_EQ(played.At(50, 25), kBlack);
  EXPECT_EQ(played.At(0, 0), kBlack);
  win32::DeleteEnhMetaFile(made);
}

TEST_F(PainterTest, ScreenPaintersBufferOneFrameAtATime) {
  Canvas c(60, 60);
  VView window(nullptr, 0, 0, 60, 60);
  VFrame frame(&window, 10, 10, 30, 20);
  VScreenPainter p(c.dc);
  p.BeginOffscreen(&frame);
  ASSERT_TRUE(p.IsDrawingOffscreen());
  win32::HDC buffer = p.GetDC();
  p.BeginOffscreen(&frame);
  EXPECT_EQ(p.GetDC(), buffer);
  sLONG bx, by;
  p.GetOffscreenOrigin(bx, by);
  EXPECT_EQ(bx, 10);
  EXPECT_EQ(by, 10);
  // Window coordinates land in the buffer; nothing shows before the copy.
  p.FillRect(10, 10, 30, 20);
  EXPECT_EQ(c.CountNot(kWhite), 0);
  // A kept copy of one rectangle shows only that, and buffering goes on.
  const VRect part(10, 10, 5, 5);  // window coordinates, as the painter draws
  p.EndOffscreenRect(&part, true);
  EXPECT_TRUE(p.IsDrawingOffscreen());
  EXPECT_EQ(c.CountNot(kWhite), 25);
  EXPECT_EQ(c.At(10, 10), kBlack);
  p.EndOffscreen(false);
  EXPECT_FALSE(p.IsDrawingOffscreen());
  EXPECT_EQ(c.CountNot(kWhite), 600);
  sLONG ox, oy;
  p.GetOrigin(ox, oy);
  EXPECT_EQ(ox, 0);
  // Dropped while buffering: nothing copied, the window's clip given back.
  c.Clear();
  p.SetClipRect(VRect(0, 0, 50, 50), false);
  {
    VScreenPainter q(c.dc);
    q.BeginOffscreen(&frame);
    q.FillRect(10, 10, 30, 20);
  }
  EXPECT_EQ(c.CountNot(kWhite), 0);
  win32::HRGN clip = win32::CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(win32::GetClipRgn(c.dc, clip), 1);
  win32::RECT box;
  win32::GetRgnBox(clip, &box);
  EXPECT_EQ(box.right, 50);
  win32::DeleteObject(clip);
}

TEST_F(PainterTest, DrawingBracketsNestAndResetEmptiesTheStacks) {
  Canvas c(20, 20);
  win32::SetTextAlign(c.dc, win32::TA_TOP);
  VPainter p(nullptr, false);
  p.BeginDrawing(c.dc);
  EXPECT_EQ(p.GetBeginDepth(), 1);
  EXPECT_EQ(win32::GetTextAlign(c.dc), win32::UINT(win32::TA_BASELINE | win32::TA_UPDATECP));
  p.BeginDrawing(nullptr);
  p.EndDrawing();
  EXPECT_EQ(p.GetBeginDepth(), 1);
  EXPECT_EQ(win32::GetTextAlign(c.dc), win32::UINT(win32::TA_BASELINE | win32::TA_UPDATECP));
  p.EndDrawing();
  EXPECT_EQ(p.GetBeginDepth(), 0);
  EXPECT_EQ(win32::GetTextAlign(c.dc), win32::UINT(win32::TA_TOP));
  p.EndDrawing();
  EXPECT_EQ(p.GetBeginDepth(), 0);
  // A reset drops every pushed origin, scale and clip.
  p.AttachDC(c.dc);
  p.PushScale(2, 2);
  p.PushOrigin(3, 3);
  p.SaveClip(false);
  p.Reset();
  sLONG x, y;
  p.GetOrigin(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(p.IsScaleOn());
  EXPECT_EQ(p.CountSavedClips(), 0);
}

TEST_F(PainterTest, WindowOriginsAndDeviceRectangles) {
  VPainter p;
  p.PushOrigin(10, 20);
  p.PushScale(2, 2);
  sLONG x, y;
  p.GetWindowOrigin(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  VRect r(1, 2, 3, 4);
  p.ToDeviceRect(r);
  EXPECT_EQ(r.GetLeft(), 22);
  EXPECT_EQ(r.GetTop(), 44);
  EXPECT_EQ(r.GetWidth(), 6);
  EXPECT_EQ(r.GetHeight(), 8);
}

TEST_F(PainterTest, FramesClipThroughTheirScrollAndTestTheirRectangle) {
  Canvas c(60, 60);
  VPainter p(c.dc, true);
  VView window(nullptr, 0, 0, 60, 60);
  VScrolledView view(&window, 10, 10, 40, 40);
  view.SetScrollPosition(5, 5);
  const VRect part(5, 5, 10, 10);
  p.SetClipToFrame(&view, &part, false);
  p.FillRect(0, 0, 60, 60);
  EXPECT_EQ(c.CountNot(kWhite), 100);
  EXPECT_EQ(c.At(10, 10), kBlack);
  EXPECT_EQ(c.At(20, 20), kWhite);
  // Under zoom the visibility test takes the rectangle given, not the whole frame.
  p.SetClipRectDevice(VRect(0, 0, 15, 15), false);
  VFrame corner(&window, 0, 0, 40, 40);
  p.SetDeviceZoom(2, 2);
  const VRect inside(10, 10, 5, 5);
  EXPECT_FALSE(p.IsFrameRectVisible(&corner, &inside));
  EXPECT_TRUE(p.IsFrameRectVisible(&corner, nullptr));
  // A region clip in frame coordinates, placed through the frame.
  c.Clear();
  p.SetDeviceZoom(1, 1);
  VRegion region(0, 0, 4, 4);
  VFrame inner(&window, 20, 20, 10, 10);
  p.SetClipToFrameRegion(&inner, region, false);
  EXPECT_EQ(region.GetLeft(), 0);
  p.FillRect(0, 0, 60, 60);
  EXPECT_EQ(c.CountNot(kWhite), 16);
  EXPECT_EQ(c.At(20, 20), kBlack);
}

TEST_F(PainterTest, GreyPatternsTurnToStockGreysUnderZoom) {
  Canvas c(20, 20);
  VPainter p(c.dc, true);
  p.SetFillPattern(3);  // 55 AA ...
  p.FillRect(0, 0, 4, 4);
  EXPECT_NE(c.At(0, 0), c.At(1, 0));
  EXPECT_EQ(c.At(0, 0), c.At(1, 1));
  c.Clear();
  p.SetDeviceZoom(2, 2);
  p.FillRect(0, 0, 4, 4);
  const COLORREF grey = c.At(0, 0);
  EXPECT_EQ(grey, RGB(128, 128, 128));
  EXPECT_EQ(c.At(1, 0), grey);
  EXPECT_EQ(c.At(7, 7), grey);
  // A cross pattern is a hatch of the fill colour.
  c.Clear();
  p.SetDeviceZoom(1, 1);
  p.SetFillPattern(9);
  p.FillRect(0, 0, 16, 16);
  EXPECT_GT(c.CountNot(kWhite), 0);
  EXPECT_LT(c.CountNot(kWhite), 256);
}

TEST_F(PainterTest, PaintersOutliveANewStartOfTheGraphics) {
  ShutdownGraphics();
  VPainter early;
  InitGraphics();
  EXPECT_EQ(early.GetLookColor(15), RGB(255, 15, 255));
  InitGraphics();
  EXPECT_EQ(early.GetLookColor(15), RGB(255, 15, 255));
  EXPECT_EQ(early.GetLookHandler(), GetLookHandlerEntry(6));
}

TEST_F(PainterTest, TinyBoxesUnderZoomDrawNothing) {
  Canvas c(20, 20);
  VPrinterPainter p(c.dc, 0.25, 0.25);
  Text text("Some words here");
  p.DrawStringInRect(text, 0, 0, 0, 0, 3, 3, false);
  p.DrawStringInRect(text, 0, 0, 0, 0, 3, 3, true);
  EXPECT_EQ(c.CountNot(kWhite), 0);
}

TEST_F(PainterTest, OffscreenPaintersDrawText) {
  VOffscreenPainter p(200, 40, 32);
  p.FillRect(-1, -1, 0, 0);
  p.SetFontSize(12, false);
  Text text("The quick brown fox");
  p.SetTextPosition(4, 20, true);
  p.DrawVString(text);
  double x, y;
  p.GetTextPosition(x, y);
  EXPECT_GT(x, 50);
  int ink = 0;
  for (int yy = 0; yy < 40; ++yy)
    for (int xx = 0; xx < 200; ++xx) ink += win32::GetPixel(p.GetDC(), xx, yy) == kBlack;
  EXPECT_GT(ink, 30);
}

// Text drawn into a bitmap over a white fill leaves the fill white around the letters.
TEST_F(PainterTest, OffscreenTextOverAWhiteFillKeepsTheFill) {
  VOffscreenPainter p(200, 40, 32);
  p.SetFontSize(12, false);
  Text text("The quick brown fox");
  p.SetTextPosition(4, 20, true);
  p.DrawVString(text);
  p.SetFillRGB(kWhite);
  p.FillRect(0, 0, 200, 40);
  p.SetTextPosition(4, 20, true);
  p.DrawVString(text);
  int black = 0, white = 0;
  for (int yy = 0; yy < 40; ++yy)
    for (int xx = 0; xx < 200; ++xx) {
      const COLORREF c = win32::GetPixel(p.GetDC(), xx, yy);
      black += c == kBlack;
      white += c == kWhite;
    }
  EXPECT_GT(black, 30);
  EXPECT_LT(black, 200 * 40 / 4);
  EXPECT_GT(white, 200 * 40 / 2);
}
