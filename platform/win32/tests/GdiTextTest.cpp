// The GDI layer's fonts and text: metrics of pixel-sized fonts, extents, drawn text without
// antialiasing, alignment, text boxes; and one golden scene with the repository's fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/win32/gdi/Gdi.h"

using namespace win32;

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(255, 0, 0);
constexpr COLORREF kBack = RGB(0, 0, 255);

HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, LONG escapement = 0) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfEscapement = escapement;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

struct TextCanvas {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  HDC dc;
  HGDIOBJ oldFont = nullptr;
  HFONT font = nullptr;
  TextCanvas(int width, int height, HFONT f = nullptr) : font(f) {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
    dc = CreateSurfaceDC(surface.Get());
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    if (font) oldFont = SelectObject(dc, font);
    SetTextColor(dc, kInk);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextCanvas() {
    if (font) {
      SelectObject(dc, oldFont);
      DeleteObject(font);
    }
    DeleteDC(dc);
  }
  // The box of the pixels that are not white: left, top, right, bottom (exclusive).
  RECT Ink() const {
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < surface->GetPixelHeight(); ++y)
      for (int x = 0; x < surface->GetPixelWidth(); ++x)
        if (GetPixel(dc, x, y) != kPaper) {
          r.left = std::min(r.left, x), r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < surface->GetPixelHeight(); ++y)
      for (int x = 0; x < surface->GetPixelWidth(); ++x) n += GetPixel(dc, x, y) == c;
    return n;
  }
};

SIZE Extent(HDC dc, const std::u16string& s) {
  SIZE size;
  GetTextExtentPoint32W(dc, s.data(), int(s.size()), &size);
  return size;
}

}  // namespace

TEST(GdiText, FontsAreSizedInPixels) {
  TextCanvas c(10, 10, MakeFont(u"Arial", -16));
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
  EXPECT_GE(tm.tmHeight, 17);
  EXPECT_LE(tm.tmHeight, 19);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
  EXPECT_GT(tm.tmAscent, tm.tmDescent);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // that is, variable
  // A positive height is the cell.
  TextCanvas d(10, 10, MakeFont(u"Arial", 20));
  GetTextMetricsW(d.dc, &tm);
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  // Bold is heavier, and a monospaced face says so.
  TextCanvas m(10, 10, MakeFont(u"Courier New", -13, FW_BOLD));
  GetTextMetricsW(m.dc, &tm);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
  WCHAR face[LF_FACESIZE];
  EXPECT_EQ(GetTextFaceW(m.dc, LF_FACESIZE, face), 11);
  EXPECT_EQ(std::u16string(face), u"Courier New");
}

TEST(GdiText, AFontAskedByItsCellLooksUpNoFontUntilItIsUsed) {
  nexa::PictorShutdown();
  HFONT font = MakeFont(u"Arial", 20);
  EXPECT_FALSE(nexa::IsPictorSetUp());
  ASSERT_EQ(nexa::PictorSetup(nexa::VString(QZ_SOURCE_DIR "/platform/pictor/fonts/fonts.conf")), nexa::VE_OK);
  // Sized from the fonts in use when it is first measured.
  TextCanvas c(10, 10, font);
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
}

TEST(GdiText, ExtentsAreSumsOfWholePixelAdvances) {
  TextCanvas c(10, 10, MakeFont(u"Arial", -16));
  int a = 0, v = 0;
  ASSERT_TRUE(GetCharWidth32W(c.dc, 'A', 'A', &a));
  ASSERT_TRUE(GetCharWidth32W(c.dc, 'V', 'V', &v));
  // No kerning: "AV" is as wide as its letters.
  EXPECT_EQ(Extent(c.dc, u"AV").cx, a + v);
  int fit = 0;
  int dx[5];
  SIZE size;
  const std::u16string text = u"Hello";
  ASSERT_TRUE(GetTextExtentExPointW(c.dc, text.data(), 5, 20, &fit, dx, &size));
  EXPECT_EQ(dx[4], size.cx);
  for (int i = 1; i < 5; ++i) EXPECT_GT(dx[i], dx[i - 1]);
  EXPECT_LE(dx[fit - 1], 20);
  EXPECT_GT(dx[fit], 20);
  // The character extra adds to every advance.
  SetTextCharacterExtra(c.dc, 2);
  EXPECT_EQ(Extent(c.dc, text).cx, size.cx + 10);
}

TEST(GdiText, TextIsDrawnInItsColourOnlyWithinItsCell) {
  TextCanvas c(120, 40, MakeFont(u"Arial", -16));
  const std::u16string text = u"Hamburg";
  const SIZE size = Extent(c.dc, text);
  ASSERT_TRUE(ExtTextOutW(c.dc, 10, 5, 0, nullptr, text.data(), UINT(text.size()), nullptr));
  // No antialiasing: every pixel drawn is the text colour.
  EXPECT_GT(c.Count(kInk), 50);
  EXPECT_EQ(c.Count(kInk) + c.Count(kPaper), 120 * 40);
  const RECT ink = c.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.right, 10 + size.cx);
  EXPECT_LE(ink.bottom, 5 + size.cy);
}

// A text drawn again (laid out and inked once) gives the same pixels wherever it goes, in its
// colour of the moment, through the clip of the moment.
TEST(GdiText, TextDrawnAgainInksTheSamePixels) {
  const std::u16string text = u"Hamburg";
  TextCanvas first(120, 40, MakeFont(u"Arial", -16));
  ASSERT_TRUE(ExtTextOutW(first.dc, 10, 5, 0, nullptr, text.data(), UINT(text.size()), nullptr));
  TextCanvas again(120, 40, MakeFont(u"Arial", -16));
  ASSERT_TRUE(ExtTextOutW(again.dc, 37, 19, 0, nullptr, text.data(), UINT(text.size()), nullptr));
  RECT all{0, 0, 120, 40};
  FillRect(again.dc, &all, GetStockObject(WHITE_BRUSH));
  SetTextColor(again.dc, kBack);
  ExcludeClipRect(again.dc, 20, 0, 30, 40);
  ASSERT_TRUE(ExtTextOutW(again.dc, 10, 5, 0, nullptr, text.data(), UINT(text.size()), nullptr));
  SelectClipRgn(again.dc, nullptr);
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool clipped = x >= 20 && x < 30;
      const COLORREF expected = first.At(x, y) == kInk && !clipped ? kBack : kPaper;
      inked += expected == kBack;
      ASSERT_EQ(again.At(x, y), expected) << x << ", " << y;
    }
  EXPECT_GT(inked, 50);
}

TEST(GdiText, AlignmentMovesTheReferencePoint) {
  TEXTMETRICW tm;
  const std::u16string text = u"Hxh";
  TextCanvas top(100, 60, MakeFont(u"Arial", -20));
  GetTextMetricsW(top.dc, &tm);
  ExtTextOutW(top.dc, 50, 30, 0, nullptr, text.data(), 3, nullptr);
  TextCanvas baseline(100, 60, MakeFont(u"Arial", -20));
  SetTextAlign(baseline.dc, TA_BASELINE | TA_CENTER);
  ExtTextOutW(baseline.dc, 50, 30, 0, nullptr, text.data(), 3, nullptr);
  const RECT a = top.Ink(), b = baseline.Ink();
  EXPECT_EQ(b.top, a.top - tm.tmAscent);
  EXPECT_EQ(b.bottom, 30);  // "Hxh" stands on its baseline
  const SIZE size = Extent(top.dc, text);
  EXPECT_EQ(b.left, a.left - size.cx / 2);
  // With TA_UPDATECP the current position moves by the text's width.
  TextCanvas cp(100, 60, MakeFont(u"Arial", -20));
  SetTextAlign(cp.dc, TA_UPDATECP);
  MoveToEx(cp.dc, 5, 5, nullptr);
  ExtTextOutW(cp.dc, 0, 0, 0, nullptr, text.data(), 3, nullptr);
  POINT p;
  GetCurrentPositionEx(cp.dc, &p);
  EXPECT_EQ(p.x, 5 + size.cx);
}

TEST(GdiText, OpaqueBackgroundsAndClippedRectangles) {
  TextCanvas c(100, 30, MakeFont(u"Arial", -16));
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, kBack);
  const std::u16string text = u"Wide text";
  const SIZE size = Extent(c.dc, text);
  ExtTextOutW(c.dc, 0, 0, 0, nullptr, text.data(), UINT(text.size()), nullptr);
  EXPECT_EQ(c.Count(kBack) + c.Count(kInk), size.cx * size.cy);
  // ETO_OPAQUE fills the rectangle; ETO_CLIPPED keeps the text inside it.
  TextCanvas d(100, 30, MakeFont(u"Arial", -16));
  SetBkColor(d.dc, kBack);
  RECT r{0, 0, 20, 30};
  ExtTextOutW(d.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, text.data(), UINT(text.size()), nullptr);
  EXPECT_LE(d.Ink().right, 20);
  EXPECT_EQ(d.Count(kBack) + d.Count(kInk), 20 * 30);
}

TEST(GdiText, EscapementTurnsTheText) {
  TextCanvas c(80, 120, MakeFont(u"Arial", -16, FW_NORMAL, 900));
  const std::u16string text = u"Upward";
  ExtTextOutW(c.dc, 10, 110, 0, nullptr, text.data(), UINT(text.size()), nullptr);
  const RECT ink = c.Ink();
  EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
  EXPECT_LE(ink.bottom, 111);
  EXPECT_GE(ink.left, 9);
}

TEST(GdiText, ExplicitAdvancesPlaceEachCharacter) {
  TextCanvas c(100, 30, MakeFont(u"Arial", -16));
  const std::u16string text = u"ii";
  const int dx[2] = {40, 40};
  ExtTextOutW(c.dc, 0, 0, 0, nullptr, text.data(), 2, dx);
  const RECT ink = c.Ink();
  EXPECT_GE(ink.right, 40);
  EXPECT_LT(ink.right, 50);
}

TEST(GdiText, TextBoxesWrapAlignAndTruncate) {
  TextCanvas c(200, 100, MakeFont(u"Arial", -13));
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc, &tm);
  const std::u16string text = u"one two three four five six";
  RECT calc{0, 0, 60, 0};
  const int height = DrawTextExW(c.dc, text.data(), -1, &calc, DT_CALCRECT | DT_WORDBREAK, nullptr);
  EXPECT_GT(height, tm.tmHeight * 2);
  EXPECT_EQ(calc.bottom, height);
  EXPECT_LE(calc.right, 60);
  RECT line{0, 0, 1000, 0};
  DrawTextExW(c.dc, text.data(), -1, &line, DT_CALCRECT | DT_SINGLELINE, nullptr);
  EXPECT_EQ(line.right, Extent(c.dc, text).cx);
  EXPECT_EQ(line.bottom, tm.tmHeight);
  // A prefix '&' is not shown (its letter is underlined); with DT_NOPREFIX it is.
  RECT prefixed{0, 0, 1000, 0}, plain{0, 0, 1000, 0};
  DrawTextExW(c.dc, u"&File", -1, &prefixed, DT_CALCRECT | DT_SINGLELINE, nullptr);
  EXPECT_EQ(prefixed.right, Extent(c.dc, u"File").cx);
  DrawTextExW(c.dc, u"&File", -1, &plain, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, nullptr);
  EXPECT_EQ(plain.right, Extent(c.dc, u"&File").cx);
  // Truncated with an ellipsis within the box.
  RECT box{10, 10, 70, 30};
  RECT measured = box;
  DrawTextExW(c.dc, text.data(), -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS, nullptr);
  EXPECT_LE(measured.right, 70);
  DrawTextExW(c.dc, text.data(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER | DT_CENTER, nullptr);
  const RECT ink = c.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 70);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 30);
  // Right-aligned text ends at the box's right edge, less the margin.
  TextCanvas r(200, 40, MakeFont(u"Arial", -13));
  RECT rb{0, 0, 150, 20};
  DRAWTEXTPARAMS params;
  params.iRightMargin = 10;
  DrawTextExW(r.dc, u"Total", -1, &rb, DT_RIGHT | DT_SINGLELINE, &params);
  EXPECT_LE(r.Ink().right, 140);
  EXPECT_GE(r.Ink().right, 136);
}

TEST(GdiText, GoldenScene) {
  nexa::VRefPtr<nexa::VDrawSurface> surface =
      nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(160, 90));
  HDC dc = CreateSurfaceDC(surface.Get());
  RECT all{0, 0, 160, 90};
  FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 128));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, hatch);
  Rectangle(dc, 5, 5, 75, 45);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Ellipse(dc, 85, 5, 155, 45);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  const POINT star[] = {{20, 85}, {40, 50}, {60, 85}, {10, 62}, {70, 62}};
  SetPolyFillMode(dc, ALTERNATE);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Polygon(dc, star, 5);
  HFONT font = MakeFont(u"Arial", -14, FW_BOLD);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(128, 0, 0));
  RECT box{80, 50, 155, 88};
  DrawTextExW(dc, u"Legacy painters", -1, &box, DT_WORDBREAK | DT_CENTER, nullptr);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(hatch);
  DeleteDC(dc);
  nexa::ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "gdi-scene", 0, 0);
}

TEST(GdiText, TurnedTextFillsItsTurnedCell) {
  TextCanvas c(60, 120, MakeFont(u"Arial", -16, FW_NORMAL, 900));
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, kBack);
  const std::u16string text = u"Upward";
  TextCanvas flat(120, 40, MakeFont(u"Arial", -16));
  const SIZE size = Extent(flat.dc, text);
  ExtTextOutW(c.dc, 10, 110, 0, nullptr, text.data(), UINT(text.size()), nullptr);
  // A quarter turn: the cell stands upright to the right of the point, its height across.
  EXPECT_EQ(c.Count(kBack) + c.Count(kInk), size.cx * size.cy);
  const RECT ink = c.Ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 10 + size.cy);
  EXPECT_EQ(ink.bottom, 110);
  EXPECT_EQ(ink.top, 110 - size.cx);
}

TEST(GdiText, ACutLineEndsInTheEllipsisCharacter) {
  const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
  TextCanvas c(200, 30, MakeFont(u"Arial", -13));
  RECT box{0, 0, 80, 20};
  DrawTextExW(c.dc, text.data(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, nullptr);
  // The same characters that fit, then U+2026, drawn by themselves give the same pixels.
  bool compared = false;
  for (size_t fit = text.size(); fit-- > 0;) {
    const std::u16string shown = text.substr(0, fit) + u"\u2026";
    if (Extent(c.dc, shown).cx > 80) continue;
    TextCanvas d(200, 30, MakeFont(u"Arial", -13));
    TextOutW(d.dc, 0, 0, shown.data(), int(shown.size()));
    int differ = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x) differ += GetPixel(c.dc, x, y) != GetPixel(d.dc, x, y);
    EXPECT_EQ(differ, 0) << fit;
    compared = true;
    break;
  }
  EXPECT_TRUE(compared);
  // The dots stand on the baseline at the end of the ink, with nothing above the x-height.
  const RECT ink = c.Ink();
  SIZE dots = Extent(c.dc, u"\u2026");
  int top = 30;
  for (int y = 0; y < 30; ++y)
    for (int x = ink.right - dots.cx / 2; x < ink.right; ++x)
      if (GetPixel(c.dc, x, y) == kInk) top = std::min(top, y);
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc, &tm);
  EXPECT_GT(top, tm.tmAscent / 2);
}

TEST(GdiText, HugeExtrasAndAdvancesStayInRange) {
  TextCanvas c(50, 30, MakeFont(u"Arial", -13));
  // 70,000 characters of 32,767 extra each sum past 32 bits.
  const std::u16string many(70000, u'i');
  SetTextCharacterExtra(c.dc, 32767);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc, many.data(), int(many.size()), &size));
  EXPECT_EQ(size.cx, 1 << 28);  // kept at the coordinate limit
  SetTextCharacterExtra(c.dc, 0);
  const int dx[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
  SetTextAlign(c.dc, TA_UPDATECP);
  EXPECT_TRUE(ExtTextOutW(c.dc, 0, 0, 0, nullptr, u"abc", 3, dx));
  POINT at;
  GetCurrentPositionEx(c.dc, &at);
  EXPECT_EQ(at.x, 1 << 28);
}

TEST(GdiText, LongWordsBreakOnlyAsAnEditControlBreaksThem) {
  TextCanvas c(300, 200, MakeFont(u"Arial", -13));
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc, &tm);
  const std::u16string word = u"Supercalifragilistic";
  const LONG wide = Extent(c.dc, word).cx;
  // Between words only: the long word keeps its line and runs past the box.
  RECT words{0, 0, 40, 0};
  EXPECT_EQ(DrawTextExW(c.dc, word.data(), -1, &words, DT_CALCRECT | DT_WORDBREAK, nullptr), tm.tmHeight);
  EXPECT_EQ(words.right, wide);
  RECT edit{0, 0, 40, 0};
  EXPECT_GT(DrawTextExW(c.dc, word.data(), -1, &edit, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL, nullptr),
            2 * tm.tmHeight);
  EXPECT_LE(edit.right, 40);
  // An edit control leaves out a last line that would show in part.
  const std::u16string text = u"one two three four five six seven";
  RECT box{0, 0, 50, tm.tmHeight * 2 + tm.tmHeight / 2};
  RECT all = box;
  const int height = DrawTextExW(c.dc, text.data(), -1, &all, DT_CALCRECT | DT_WORDBREAK, nullptr);
  ASSERT_GT(height, box.bottom);
  DrawTextExW(c.dc, text.data(), -1, &box, DT_WORDBREAK | DT_EDITCONTROL, nullptr);
  EXPECT_LE(c.Ink().bottom, tm.tmHeight * 2);
  TextCanvas d(300, 200, MakeFont(u"Arial", -13));
  RECT plain{0, 0, 50, tm.tmHeight * 2 + tm.tmHeight / 2};
  DrawTextExW(d.dc, text.data(), -1, &plain, DT_WORDBREAK, nullptr);
  EXPECT_GT(d.Ink().bottom, tm.tmHeight * 2);
}
