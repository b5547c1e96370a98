// The GDI layer's harder rules: handles of each kind, memory DCs' devices, pen joins, paths and
// their fill modes, clips, read-back of bits, saved states holding deleted objects, and caller
// values far out of range.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/win32/gdi/Gdi.h"

using namespace win32;

namespace {

constexpr COLORREF kBlank = RGB(255, 255, 255);
constexpr COLORREF kDark = RGB(0, 0, 0);
constexpr COLORREF kRose = RGB(255, 0, 0);
constexpr COLORREF kNavy = RGB(0, 0, 255);

struct RulesPage {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  HDC dc = nullptr;
  RulesPage(int width, int height) {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
    dc = CreateSurfaceDC(surface.Get());
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
  }
  ~RulesPage() { DeleteDC(dc); }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < surface->GetPixelHeight(); ++y)
      for (int x = 0; x < surface->GetPixelWidth(); ++x) n += At(x, y) == c;
    return n;
  }
};

HPEN RulesPen(UINT join, int width, COLORREF color = kDark) {
  LOGBRUSH lb;
  lb.lbColor = color;
  return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | join, UINT(width), &lb, 0, nullptr);
}

}  // namespace

TEST(GdiRules, MemoryDCsAnswerForTheirDeviceNotTheirBitmap) {
  HDC screen = CreateCompatibleDC(nullptr);  // holds a 1 x 1 monochrome bitmap
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), -1);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(GetCurrentObject(screen, OBJ_BITMAP), sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HBITMAP grey = CreateBitmap(4, 4, 1, 8, nullptr);
  HGDIOBJ old = SelectObject(screen, grey);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
  SelectObject(screen, old);
  DeleteObject(grey);
  // Made compatible with a page: the page's size; and so on down a chain of memory DCs.
  RulesPage page(120, 40);
  HDC mem = CreateCompatibleDC(page.dc);
  HDC next = CreateCompatibleDC(mem);
  for (HDC dc : {mem, next}) {
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 120);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 40);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  }
  DeleteDC(next);
  DeleteDC(mem);
  DeleteDC(screen);
}

TEST(GdiRules, HandlesOfOneKindAreNeverTakenForAnother) {
  RulesPage page(10, 10);
  HDC mem = CreateCompatibleDC(page.dc);
  HBRUSH brush = CreateSolidBrush(kRose);
  // A DC given as an object, an object given as a DC.
  auto* dcAsObject = reinterpret_cast<HGDIOBJ>(mem);
  auto* objectAsDC = reinterpret_cast<HDC>(brush);
  SetLastError(0);
  EXPECT_EQ(SelectObject(page.dc, dcAsObject), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeleteObject(dcAsObject));
  EXPECT_EQ(GetObjectW(dcAsObject, 0, nullptr), 0);
  EXPECT_FALSE(DeleteDC(objectAsDC));
  EXPECT_EQ(GetDeviceCaps(objectAsDC, HORZRES), 0);
  RECT r{0, 0, 2, 2};
  EXPECT_EQ(FillRect(objectAsDC, &r, brush), 0);
  // Both still work after the attempts.
  EXPECT_EQ(GetObjectType(brush), UINT(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(dcAsObject), UINT(OBJ_MEMDC));
  EXPECT_EQ(FillRect(page.dc, &r, brush), 1);
  EXPECT_EQ(page.At(1, 1), kRose);
  DeleteObject(brush);
  DeleteDC(mem);
  // A deleted handle stays refused while new objects and DCs are made.
  HBRUSH gone = CreateSolidBrush(kNavy);
  DeleteObject(gone);
  HDC goneDC = CreateCompatibleDC(nullptr);
  DeleteDC(goneDC);
  std::vector<HBRUSH> brushes;
  std::vector<HDC> dcs;
  for (int i = 0; i < 64; ++i) brushes.push_back(CreateSolidBrush(RGB(i, i, i))), dcs.push_back(CreateCompatibleDC(nullptr));
  for (HBRUSH b : brushes) EXPECT_NE(b, gone);
  for (HDC d : dcs) EXPECT_NE(d, goneDC);
  EXPECT_EQ(GetObjectType(gone), 0u);
  EXPECT_EQ(FillRect(page.dc, &r, gone), 0);
  EXPECT_EQ(GetDeviceCaps(goneDC, HORZRES), 0);
  for (HBRUSH b : brushes) DeleteObject(b);
  for (HDC d : dcs) DeleteDC(d);
}

TEST(GdiRules, WidePensJoinTheirSegments) {
  // A right-angled corner at (20, 20) drawn 12 pixels wide with flat ends: the square outside
  // the corner is filled by a mitre, its inner half by a bevel, a quarter disc by a round join.
  const POINT corner[] = {{5, 20}, {20, 20}, {20, 35}};
  struct Case {
    UINT join;
    bool outerCorner, nearCorner, inDisc;
  } cases[] = {{PS_JOIN_MITER, true, true, true}, {PS_JOIN_BEVEL, false, true, false}, {PS_JOIN_ROUND, false, true, true}};
  for (const Case& k : cases) {
    RulesPage page(40, 40);
    HPEN pen = RulesPen(k.join, 12);
    HGDIOBJ old = SelectObject(page.dc, pen);
    ASSERT_TRUE(Polyline(page.dc, corner, 3));
    SelectObject(page.dc, old);
    DeleteObject(pen);
    EXPECT_EQ(page.At(25, 15) == kDark, k.outerCorner) << k.join;
    EXPECT_EQ(page.At(21, 17) == kDark, k.nearCorner) << k.join;
    EXPECT_EQ(page.At(24, 16) == kDark, k.inDisc) << k.join;  // past the bevel, within the disc
    EXPECT_EQ(page.At(10, 20), kDark);
    EXPECT_EQ(page.At(20, 30), kDark);
    EXPECT_EQ(page.At(30, 8), kBlank);
  }
  // A very sharp turn is bevelled, not mitred out to a spike.
  RulesPage sharp(80, 40);
  HPEN pen = RulesPen(PS_JOIN_MITER, 6);
  HGDIOBJ old = SelectObject(sharp.dc, pen);
  const POINT spike[] = {{5, 20}, {60, 20}, {5, 22}};
  Polyline(sharp.dc, spike, 3);
  SelectObject(sharp.dc, old);
  DeleteObject(pen);
  for (int x = 68; x < 80; ++x) EXPECT_EQ(sharp.At(x, 20), kBlank) << x;
  // A closed outline that repeats its first point is joined there as at every other corner.
  RulesPage closed(40, 40);
  HPEN mitre = RulesPen(PS_JOIN_MITER, 8);
  old = SelectObject(closed.dc, mitre);
  HGDIOBJ oldBrush = SelectObject(closed.dc, GetStockObject(NULL_BRUSH));
  const POINT square[] = {{5, 5}, {30, 5}, {30, 30}, {5, 30}, {5, 5}};
  Polygon(closed.dc, square, 5);
  SelectObject(closed.dc, oldBrush);
  SelectObject(closed.dc, old);
  DeleteObject(mitre);
  EXPECT_EQ(closed.At(2, 2), kDark);
  EXPECT_EQ(closed.At(33, 2), kDark);
  EXPECT_EQ(closed.At(17, 17), kBlank);
}

TEST(GdiRules, RegionFramesErodeAcrossAndUpDown) {
  // An L: its inner corner keeps the pixel diagonal to it, as a frame eroded in a cross does.
  RulesPage page(30, 30);
  HRGN l = CreateRectRgn(0, 0, 20, 10), foot = CreateRectRgn(0, 10, 10, 20);
  CombineRgn(l, l, foot, RGN_OR);
  FrameRgn(page.dc, l, GetStockObject(BLACK_BRUSH), 2, 2);
  EXPECT_EQ(page.At(10, 10), kBlank);  // inside the L; near its corner only diagonally
  EXPECT_EQ(page.At(11, 9), kDark);    // within two pixels of the bottom edge of the arm
  EXPECT_EQ(page.At(9, 11), kDark);
  EXPECT_EQ(page.At(5, 5), kBlank);
  EXPECT_EQ(page.At(1, 15), kDark);
  DeleteObject(foot);
  DeleteObject(l);
}

TEST(GdiRules, FilledPathsFollowTheFillMode) {
  // Two squares wound the same way, one inside the other.
  auto fill = [](int mode) {
    RulesPage page(30, 30);
    SetPolyFillMode(page.dc, mode);
    HGDIOBJ old = SelectObject(page.dc, GetStockObject(BLACK_BRUSH));
    BeginPath(page.dc);
    const POINT outer[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    const POINT inner[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    Polyline(page.dc, outer, 4);
    CloseFigure(page.dc);
    Polyline(page.dc, inner, 4);
    CloseFigure(page.dc);
    EndPath(page.dc);
    EXPECT_TRUE(FillPath(page.dc));
    SelectObject(page.dc, old);
    return std::pair{page.At(10, 10), page.At(2, 2)};
  };
  EXPECT_EQ(fill(ALTERNATE), std::pair(kBlank, kDark));
  EXPECT_EQ(fill(WINDING), std::pair(kDark, kDark));
}

TEST(GdiRules, PathCallsWithoutAnEndedPathFail) {
  RulesPage page(20, 20);
  SetLastError(0);
  EXPECT_FALSE(StrokePath(page.dc));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(FillPath(page.dc));
  BeginPath(page.dc);
  MoveToEx(page.dc, 2, 2, nullptr);
  LineTo(page.dc, 15, 2);
  EXPECT_FALSE(StrokePath(page.dc));  // still open
  EndPath(page.dc);
  EXPECT_TRUE(StrokePath(page.dc));
  EXPECT_EQ(page.At(8, 2), kDark);
  EXPECT_FALSE(StrokePath(page.dc));  // used up
  BeginPath(page.dc);
  AbortPath(page.dc);
  EXPECT_FALSE(StrokeAndFillPath(page.dc));
}

TEST(GdiRules, DashedPensRunTheirPatternAcrossSegments) {
  RulesPage page(60, 10);
  HPEN dash = CreatePen(PS_DASH, 1, kDark);
  HGDIOBJ old = SelectObject(page.dc, dash);
  // Two segments: the pattern (18 on, 6 off) goes on where the first ended.
  const POINT line[] = {{0, 2}, {10, 2}, {50, 2}};
  Polyline(page.dc, line, 3);
  SelectObject(page.dc, old);
  DeleteObject(dash);
  for (int x = 0; x < 50; ++x) EXPECT_EQ(page.At(x, 2) == kDark, x % 24 < 18) << x;
  EXPECT_EQ(page.At(50, 2), kBlank);
}

TEST(GdiRules, ClipsCutWhatIsDrawn) {
  RulesPage page(30, 30);
  IntersectClipRect(page.dc, 5, 5, 25, 25);
  ExcludeClipRect(page.dc, 10, 10, 15, 15);
  RECT all{0, 0, 30, 30};
  HBRUSH red = CreateSolidBrush(kRose);
  FillRect(page.dc, &all, red);
  RECT box;
  EXPECT_EQ(GetClipBox(page.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 25);
  SelectClipRgn(page.dc, nullptr);  // probed without the clip
  EXPECT_EQ(page.Count(kRose), 20 * 20 - 5 * 5);
  EXPECT_EQ(page.At(4, 4), kBlank);
  EXPECT_EQ(page.At(12, 12), kBlank);
  EXPECT_EQ(page.At(5, 5), kRose);
  EXPECT_EQ(page.At(24, 24), kRose);
  // A region selected as an object clips too, and answers its kind.
  HRGN empty = CreateRectRgn(0, 0, 0, 0), strip = CreateRectRgn(0, 0, 30, 2);
  EXPECT_EQ(SelectObject(page.dc, empty), reinterpret_cast<HGDIOBJ>(uintptr_t(NULLREGION)));
  EXPECT_EQ(SelectObject(page.dc, strip), reinterpret_cast<HGDIOBJ>(uintptr_t(SIMPLEREGION)));
  HBRUSH blue = CreateSolidBrush(kNavy);
  FillRect(page.dc, &all, blue);
  SelectClipRgn(page.dc, nullptr);
  EXPECT_EQ(page.Count(kNavy), 60);
  for (HGDIOBJ o : {HGDIOBJ(red), HGDIOBJ(blue), empty, strip}) DeleteObject(o);
}

TEST(GdiRules, BitsReadBackAsDrawn) {
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(mem, bitmap);
  SetPixel(mem, 0, 0, kRose);
  SetPixel(mem, 2, 1, kNavy);
  SelectObject(mem, old);
  std::vector<uint8_t> info(sizeof(BITMAPINFO) + 4, 0);
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  bi->bmiHeader = BITMAPINFOHEADER();
  EXPECT_EQ(GetDIBits(mem, bitmap, 0, 2, nullptr, bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(bi->bmiHeader.biWidth, 3);
  EXPECT_EQ(bi->bmiHeader.biBitCount, 32);
  EXPECT_EQ(bi->bmiHeader.biSizeImage, 24u);
  std::vector<uint8_t> bits(24, 0xAA);
  // Bottom-up: the first row read is the bitmap's last.
  ASSERT_EQ(GetDIBits(mem, bitmap, 0, 2, bits.data(), bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::vector<uint8_t>(bits.begin() + 8, bits.begin() + 12), (std::vector<uint8_t>{255, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bits.begin() + 12, bits.begin() + 16), (std::vector<uint8_t>{0, 0, 255, 0}));
  bi->bmiHeader.biHeight = -2;  // top-down
  ASSERT_EQ(GetDIBits(mem, bitmap, 1, 5, bits.data(), bi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(bits[8], 255);
  bi->bmiHeader.biBitCount = 24;
  EXPECT_EQ(GetDIBits(mem, bitmap, 0, 2, bits.data(), bi, DIB_RGB_COLORS), 0);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

TEST(GdiRules, SavedStatesKeepDeletedObjectsUntilRestored) {
  RulesPage page(10, 10);
  HBRUSH red = CreateSolidBrush(kRose), blue = CreateSolidBrush(kNavy);
  HGDIOBJ original = SelectObject(page.dc, red);
  const int level = SaveDC(page.dc);
  SelectObject(page.dc, blue);
  EXPECT_TRUE(DeleteObject(red));  // held by the saved state
  EXPECT_EQ(GetObjectType(red), UINT(OBJ_BRUSH));
  ASSERT_TRUE(RestoreDC(page.dc, level));
  EXPECT_EQ(GetCurrentObject(page.dc, OBJ_BRUSH), red);
  Rectangle(page.dc, 0, 0, 10, 10);
  EXPECT_EQ(page.At(5, 5), kRose);
  SelectObject(page.dc, original);  // its last selection: now it goes
  EXPECT_EQ(GetObjectType(red), 0u);
  DeleteObject(blue);
}

TEST(GdiRules, ColourToMonochromeCopiesCompareColoursOnly) {
  HDC colour = CreateCompatibleDC(nullptr);
  HBITMAP pixels = CreateBitmap(2, 1, 1, 32, nullptr);
  HGDIOBJ oldColour = SelectObject(colour, pixels);
  SetPixel(colour, 0, 0, kRose);
  SetPixel(colour, 1, 0, kNavy);
  // A background colour given with the palette-relative flag still means red.
  SetBkColor(colour, 0x02000000 | kRose);
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bits = CreateBitmap(2, 1, 1, 1, nullptr);
  HGDIOBJ oldMono = SelectObject(mono, bits);
  ASSERT_TRUE(BitBlt(mono, 0, 0, 2, 1, colour, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono, 0, 0), kBlank);
  EXPECT_EQ(GetPixel(mono, 1, 0), kDark);
  SelectObject(mono, oldMono);
  SelectObject(colour, oldColour);
  DeleteObject(bits);
  DeleteObject(pixels);
  DeleteDC(mono);
  DeleteDC(colour);
}

TEST(GdiRules, CallerValuesFarOutOfRangeCostLittleAndOverflowNothing) {
  RulesPage page(20, 20);
  // A frame as wide as a huge region: eroded in a few steps, not one per pixel.
  HRGN wide = CreateRectRgn(-(1 << 27), 0, 1 << 27, 10);
  ASSERT_TRUE(FrameRgn(page.dc, wide, GetStockObject(BLACK_BRUSH), 1 << 26, 1));
  EXPECT_EQ(page.At(5, 0), kDark);
  EXPECT_EQ(page.At(5, 9), kDark);
  EXPECT_EQ(page.At(5, 5), kBlank);
  EXPECT_EQ(page.At(5, 12), kBlank);
  // Origins past the 32-bit range.
  // A region is not moved past the coordinate limits: refused, as it was, so it can move back.
  HRGN box = CreateRectRgn(-10, 0, 10, 5);
  RECT b;
  EXPECT_EQ(OffsetRgn(box, INT_MAX, 0), RGN_ERROR);
  EXPECT_EQ(OffsetRgn(box, -INT_MAX, INT_MIN), RGN_ERROR);
  EXPECT_EQ(GetRgnBox(box, &b), SIMPLEREGION);
  EXPECT_EQ(b.left, -10);
  EXPECT_EQ(b.right, 10);
  EXPECT_EQ(OffsetRgn(box, (1 << 28) - 10, 0), SIMPLEREGION);
  GetRgnBox(box, &b);
  EXPECT_EQ(b.right, 1 << 28);
  EXPECT_EQ(OffsetRgn(box, -((1 << 28) - 10), 0), SIMPLEREGION);
  GetRgnBox(box, &b);
  EXPECT_EQ(b.left, -10);
  SetViewportOrgEx(page.dc, INT_MAX, INT_MAX, nullptr);
  SetWindowOrgEx(page.dc, INT_MIN, INT_MIN, nullptr);
  EXPECT_TRUE(FillRgn(page.dc, wide, GetStockObject(GRAY_BRUSH)));
  SetViewportOrgEx(page.dc, 0, 0, nullptr);
  SetWindowOrgEx(page.dc, 0, 0, nullptr);
  EXPECT_EQ(page.At(5, 5), kBlank);
  // A pen far wider than any target draws what a wide one would.
  HPEN huge = CreatePen(PS_SOLID, INT_MAX, kDark);
  HGDIOBJ old = SelectObject(page.dc, huge);
  MoveToEx(page.dc, 10, 10, nullptr);
  LineTo(page.dc, 11, 10);
  SelectObject(page.dc, old);
  DeleteObject(huge);
  EXPECT_EQ(page.At(0, 0), kDark);
  EXPECT_EQ(page.At(19, 19), kDark);
  DeleteObject(box);
  DeleteObject(wide);
}
