// The GDI layer's pixel rules: what each shape, line, mix mode and copy sets, probed pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/win32/gdi/Gdi.h"

using namespace win32;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white surface of the size with its device context.
struct Canvas {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  HDC dc = nullptr;
  Canvas(int width, int height, COLORREF background = kWhite) {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
    dc = CreateSurfaceDC(surface.Get());
    RECT all{0, 0, width, height};
    HBRUSH b = CreateSolidBrush(background);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  ~Canvas() { DeleteDC(dc); }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // The pixels that are not the colour.
  int CountNot(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < surface->GetPixelHeight(); ++y)
      for (int x = 0; x < surface->GetPixelWidth(); ++x) n += At(x, y) != c;
    return n;
  }
  int Count(COLORREF c) const {
    return surface->GetPixelWidth() * surface->GetPixelHeight() - CountNot(c);
  }
};

struct Selected {
  HDC dc;
  HGDIOBJ object, old;
  Selected(HDC d, HGDIOBJ o) : dc(d), object(o), old(SelectObject(d, o)) {}
  ~Selected() {
    SelectObject(dc, old);
    DeleteObject(object);
  }
};

}  // namespace

TEST(GdiDraw, FillRectSetsExactlyItsPixels) {
  Canvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(FillRect(c.dc, &r, red), 1);
  EXPECT_EQ(c.Count(kRed), 100);
  EXPECT_EQ(c.At(9, 9), kRed);
  EXPECT_EQ(c.At(10, 9), kWhite);
  EXPECT_EQ(c.At(9, 10), kWhite);
  // The surface's pixels are what the drawing layer reads: opaque red.
  EXPECT_PIXEL(*c.surface, 5, 5, nexa::VColor(255, 0, 0));
  EXPECT_PIXEL(*c.surface, 10, 10, nexa::VColor(255, 255, 255));
  DeleteObject(red);
}

TEST(GdiDraw, RectangleFramesWithThePenAndFillsInside) {
  Canvas c(20, 20);
  Selected pen(c.dc, CreatePen(PS_SOLID, 1, kBlue));
  Selected brush(c.dc, CreateSolidBrush(kRed));
  ASSERT_TRUE(Rectangle(c.dc, 2, 2, 12, 12));
  EXPECT_EQ(c.Count(kBlue), 36);  // a 10 x 10 outline
  EXPECT_EQ(c.Count(kRed), 64);
  EXPECT_EQ(c.At(11, 11), kBlue);
  EXPECT_EQ(c.At(12, 12), kWhite);
  // Without a pen the fill is a pixel smaller on the right and at the bottom.
  Canvas d(20, 20);
  SelectObject(d.dc, GetStockObject(NULL_PEN));
  SelectObject(d.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(d.dc, 2, 2, 12, 12);
  EXPECT_EQ(d.Count(kBlack), 81);
}

TEST(GdiDraw, RectanglesUnderClipsAndPastTheEdges) {
  struct Case {
    const char* what;
    RECT rect;
    int clip;  // 0 none, 1 the left 7 columns, 2 columns 5 to 7 left out
    int blue, red;
  } cases[] = {
      {"whole", {2, 2, 12, 12}, 0, 36, 64},
      {"clipped to a rectangle", {2, 2, 12, 12}, 1, 18, 32},
      {"clipped to a complex region", {2, 2, 12, 12}, 2, 30, 40},
      {"past the top-left corner", {-5, -5, 3, 3}, 0, 5, 4},
      {"too small to have an inside", {2, 2, 4, 4}, 0, 4, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas c(20, 20);
    Selected pen(c.dc, CreatePen(PS_SOLID, 1, kBlue));
    Selected brush(c.dc, CreateSolidBrush(kRed));
    if (k.clip == 1) IntersectClipRect(c.dc, 0, 0, 7, 20);
    if (k.clip == 2) ExcludeClipRect(c.dc, 5, 0, 8, 20);
    ASSERT_TRUE(Rectangle(c.dc, k.rect.left, k.rect.top, k.rect.right, k.rect.bottom));
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(c.Count(kBlue), k.blue);
    EXPECT_EQ(c.Count(kRed), k.red);
  }
}

TEST(GdiDraw, WidePensCenterOnTheOutline) {
  Canvas c(30, 30);
  Selected pen(c.dc, CreatePen(PS_SOLID, 3, kBlack));
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 5, 5, 15, 15);
  EXPECT_EQ(c.At(4, 8), kBlack);
  EXPECT_EQ(c.At(6, 8), kBlack);
  EXPECT_EQ(c.At(7, 8), kWhite);
  EXPECT_EQ(c.At(3, 8), kWhite);
  // A wide line covers its width across the line.
  Canvas d(30, 30);
  Selected wide(d.dc, CreatePen(PS_SOLID, 3, kBlack));
  MoveToEx(d.dc, 5, 10, nullptr);
  LineTo(d.dc, 20, 10);
  for (int y : {9, 10, 11}) EXPECT_EQ(d.At(12, y), kBlack) << y;
  EXPECT_EQ(d.At(12, 8), kWhite);
  EXPECT_EQ(d.At(12, 12), kWhite);
}

// A wide stroke reaching far off the surface paints on it what a short one does: only the part
// that can show is rasterised, and that part is exact.
TEST(GdiDraw, WideStrokesFarOffTheSurfacePaintTheirVisiblePartAlike) {
  for (UINT join : {UINT(PS_JOIN_MITER), UINT(PS_JOIN_ROUND), UINT(PS_JOIN_BEVEL)}) {
    LOGBRUSH lb{BS_SOLID, kBlack, 0};
    auto draw = [&](Canvas& c, int far) {
      Selected pen(c.dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | join, 9, &lb, 0, nullptr));
      const POINT points[] = {{-far, 12}, {20, 12}, {35, 30}, {35, far}};
      Polyline(c.dc, points, 4);
    };
    Canvas near(40, 40), off(40, 40);
    draw(near, 60);
    draw(off, 3000000);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) differ += near.At(x, y) != off.At(x, y);
    EXPECT_EQ(differ, 0) << join;
    EXPECT_GT(off.Count(kBlack), 200) << join;
  }
}

// The discs of a pen far wider than the surface (its round caps and joins) are rasterised only
// over the rows that can show, and those rows are what a surface large enough for the whole
// stroke gets.
TEST(GdiDraw, RoundCapsAndJoinsOfAPenWiderThanTheSurfaceAreCutExactly) {
  LOGBRUSH lb{BS_SOLID, kBlack, 0};
  auto draw = [&](Canvas& c) {
    Selected pen(c.dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 301, &lb, 0, nullptr));
    const POINT points[] = {{-150, 190}, {60, 175}, {20, 330}};
    Polyline(c.dc, points, 3);
  };
  Canvas small(40, 40), large(400, 400);
  draw(small);
  draw(large);
  int differ = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) differ += small.At(x, y) != large.At(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_GT(small.Count(kBlack), 0);
  EXPECT_GT(small.Count(kWhite), 0);
}

TEST(GdiDraw, LinesLeaveOutTheirLastPixel) {
  Canvas c(20, 20);
  MoveToEx(c.dc, 2, 5, nullptr);
  LineTo(c.dc, 12, 5);
  EXPECT_EQ(c.Count(kBlack), 10);
  EXPECT_EQ(c.At(11, 5), kBlack);
  EXPECT_EQ(c.At(12, 5), kWhite);
  POINT p;
  GetCurrentPositionEx(c.dc, &p);
  EXPECT_EQ(p.x, 12);
  // A diagonal steps one pixel per row.
  Canvas d(20, 20);
  MoveToEx(d.dc, 0, 0, nullptr);
  LineTo(d.dc, 8, 8);
  EXPECT_EQ(d.Count(kBlack), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.At(i, i), kBlack);
  // LineDDA calls back the same points.
  std::vector<POINT> points;
  LineDDA(0, 0, 8, 8, [](int x, int y, intptr_t data) { reinterpret_cast<std::vector<POINT>*>(data)->push_back({x, y}); },
          intptr_t(&points));
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(points.back().x, 7);
  // A line far longer than the surface is drawn across it, not walked to its end.
  Canvas e(20, 20);
  MoveToEx(e.dc, -100000000, 3, nullptr);
  LineTo(e.dc, 100000000, 3);
  EXPECT_EQ(e.Count(kBlack), 20);
}

TEST(GdiDraw, MixModesCombinePenAndDestinationBitByBit) {
  const COLORREF pen = RGB(0xF0, 0x0F, 0x55), dest = RGB(0xCC, 0x33, 0xAA);
  const std::function<COLORREF(COLORREF, COLORREF)> expected[16] = {
      [](COLORREF, COLORREF) { return COLORREF(0); },
      [](COLORREF p, COLORREF d) { return ~(p | d); },
      [](COLORREF p, COLORREF d) { return d & ~p; },
      [](COLORREF p, COLORREF) { return ~p; },
      [](COLORREF p, COLORREF d) { return p & ~d; },
      [](COLORREF, COLORREF d) { return ~d; },
      [](COLORREF p, COLORREF d) { return p ^ d; },
      [](COLORREF p, COLORREF d) { return ~(p & d); },
      [](COLORREF p, COLORREF d) { return p & d; },
      [](COLORREF p, COLORREF d) { return ~(p ^ d); },
      [](COLORREF, COLORREF d) { return d; },
      [](COLORREF p, COLORREF d) { return d | ~p; },
      [](COLORREF p, COLORREF) { return p; },
      [](COLORREF p, COLORREF d) { return p | ~d; },
      [](COLORREF p, COLORREF d) { return p | d; },
      [](COLORREF, COLORREF) { return COLORREF(0xFFFFFF); },
  };
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    Canvas c(4, 4, dest);
    Selected p(c.dc, CreatePen(PS_SOLID, 1, pen));
    SetROP2(c.dc, mode);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 3, 1);
    EXPECT_EQ(c.At(1, 1), expected[mode - 1](pen, dest) & 0xFFFFFF) << "mode " << mode;
    EXPECT_EQ(c.At(1, 2), dest);
  }
}

TEST(GdiDraw, RasterOperationsOfCopies) {
  const COLORREF src = RGB(0xF0, 0x0F, 0x55), dst = RGB(0xCC, 0x33, 0xAA), pat = RGB(0x81, 0x42, 0x24);
  struct Case {
    uint32_t rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, src},
      {SRCPAINT, src | dst},
      {SRCAND, src & dst},
      {SRCINVERT, src ^ dst},
      {SRCERASE, src & (~dst & 0xFFFFFF)},
      {NOTSRCCOPY, ~src & 0xFFFFFF},
      {NOTSRCERASE, ~(src | dst) & 0xFFFFFF},
      {MERGECOPY, pat & src},
      {MERGEPAINT, (~src & 0xFFFFFF) | dst},
      {PATCOPY, pat},
      {PATPAINT, pat | (~src & 0xFFFFFF) | dst},
      {PATINVERT, pat ^ dst},
      {DSTINVERT, ~dst & 0xFFFFFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
  };
  Canvas source(4, 4, src);
  for (const Case& k : cases) {
    Canvas c(4, 4, dst);
    Selected brush(c.dc, CreateSolidBrush(pat));
    ASSERT_TRUE(BitBlt(c.dc, 1, 1, 2, 2, source.dc, 0, 0, k.rop));
    EXPECT_EQ(c.At(1, 1), k.want) << std::hex << k.rop;
    EXPECT_EQ(c.At(0, 0), dst);
    EXPECT_EQ(c.At(3, 3), dst);
  }
  Canvas c(4, 4, dst);
  PatBlt(c.dc, 0, 0, 2, 2, DSTINVERT);
  EXPECT_EQ(c.At(1, 1), ~dst & 0xFFFFFF);
  EXPECT_EQ(c.At(2, 2), dst);
}

TEST(GdiDraw, PatternBrushesAndPensReadTheirBitmapByDevicePixel) {
  // Rows of a monochrome bitmap: the leftmost pixel in the top bit, padded to 16 bits.
  const uint8_t rows[16] = {0x80, 0, 0x40, 0, 0x20, 0, 0x10, 0, 0x08, 0, 0x04, 0, 0x02, 0, 0x01, 0};
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  ASSERT_NE(bits, nullptr);
  LOGBRUSH lb;
  lb.lbStyle = BS_PATTERN;
  lb.lbHatch = uintptr_t(bits);
  Canvas c(16, 16);
  Selected pen(c.dc, ExtCreatePen(PS_GEOMETRIC | PS_JOIN_MITER, 1, &lb, 0, nullptr));
  DeleteObject(bits);  // the pen keeps its own copy
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  MoveToEx(c.dc, 0, 3, nullptr);
  LineTo(c.dc, 16, 3);
  // Row 3 of the pattern has its bit for x = 3 (and 11) set: the background colour there, the
  // text colour elsewhere.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(c.At(x, 3), (x % 8) == 3 ? kBlue : kRed) << x;
  // A pattern brush fills by the same rule.
  HBITMAP again = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(again);
  RECT r{0, 8, 16, 16};
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.At(5, 13), kBlue);
  EXPECT_EQ(c.At(4, 13), kRed);
  DeleteObject(brush);
  DeleteObject(again);
}

TEST(GdiDraw, HatchGapsFollowTheBackgroundMode) {
  Canvas c(16, 8);
  Selected brush(c.dc, CreateHatchBrush(HS_HORIZONTAL, kRed));
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  SetBkMode(c.dc, TRANSPARENT);
  Rectangle(c.dc, 0, 0, 9, 9);
  EXPECT_EQ(c.At(3, 0), kRed);
  EXPECT_EQ(c.At(3, 1), kWhite);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, kBlue);
  PatBlt(c.dc, 8, 0, 8, 8, PATCOPY);
  EXPECT_EQ(c.At(10, 0), kRed);
  EXPECT_EQ(c.At(10, 1), kBlue);
}

TEST(GdiDraw, StockBrushesAreSolidGreys) {
  struct Case {
    int stock;
    COLORREF colour;
  } cases[] = {{WHITE_BRUSH, kWhite}, {LTGRAY_BRUSH, RGB(192, 192, 192)}, {GRAY_BRUSH, RGB(128, 128, 128)},
               {DKGRAY_BRUSH, RGB(64, 64, 64)}, {BLACK_BRUSH, kBlack}};
  for (const Case& k : cases) {
    Canvas c(4, 4, kRed);
    RECT r{0, 0, 4, 4};
    FillRect(c.dc, &r, GetStockObject(k.stock));
    EXPECT_EQ(c.At(2, 2), k.colour) << k.stock;
    // Stock objects survive deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(k.stock)));
    EXPECT_EQ(GetObjectType(GetStockObject(k.stock)), UINT(OBJ_BRUSH));
  }
}

TEST(GdiDraw, EllipsesRoundRectsAndPolygons) {
  Canvas c(40, 40);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(c.dc, 0, 0, 21, 21);
  EXPECT_EQ(c.At(10, 10), kBlack);
  EXPECT_EQ(c.At(0, 0), kWhite);
  EXPECT_EQ(c.At(10, 0), kBlack);
  EXPECT_EQ(c.At(19, 19), kWhite);
  // A square with a pen covers its right and bottom edges too (the outline runs along them).
  Canvas d(20, 20);
  SelectObject(d.dc, GetStockObject(BLACK_BRUSH));
  const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  Polygon(d.dc, square, 4);
  EXPECT_EQ(d.Count(kBlack), 121);
  // Alternate fill leaves the overlap of a figure drawn twice empty; winding fills it.
  const POINT twice[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  HRGN alternate = CreatePolygonRgn(twice, 8, ALTERNATE);
  HRGN winding = CreatePolygonRgn(twice, 8, WINDING);
  RECT box;
  EXPECT_EQ(GetRgnBox(winding, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(GetRgnBox(alternate, &box), NULLREGION);
  DeleteObject(alternate);
  DeleteObject(winding);
  Canvas e(20, 20);
  SelectObject(e.dc, GetStockObject(NULL_PEN));
  SelectObject(e.dc, GetStockObject(BLACK_BRUSH));
  RoundRect(e.dc, 0, 0, 17, 17, 8, 8);
  EXPECT_EQ(e.At(0, 0), kWhite);
  EXPECT_EQ(e.At(8, 0), kBlack);
  EXPECT_EQ(e.At(0, 8), kBlack);
}

TEST(GdiDraw, RegionsCombineFrameAndRoundTrip) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode, type;
    RECT box;
  } cases[] = {{RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
               {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
               {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
               {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
               {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}}};
  for (const Case& k : cases) {
    EXPECT_EQ(CombineRgn(r, a, b, k.mode), k.type) << k.mode;
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, k.box.left);
    EXPECT_EQ(box.bottom, k.box.bottom);
  }
  CombineRgn(r, a, b, RGN_XOR);
  EXPECT_TRUE(PtInRegion(r, 2, 2));
  EXPECT_FALSE(PtInRegion(r, 7, 7));
  RECT probe{6, 6, 8, 8};
  EXPECT_FALSE(RectInRegion(r, &probe));
  // The RGNDATA block gives the same region back.
  const uint32_t size = GetRegionData(r, 0, nullptr);
  std::vector<uint8_t> data(size);
  ASSERT_EQ(GetRegionData(r, size, data.data()), size);
  HRGN back = ExtCreateRegion(nullptr, size, data.data());
  EXPECT_TRUE(EqualRgn(back, r));
  EXPECT_EQ(ExtCreateRegion(nullptr, 10, data.data()), nullptr);
  // A frame of a region is its border of the given width, in the brush.
  Canvas c(20, 20);
  FrameRgn(c.dc, a, GetStockObject(BLACK_BRUSH), 2, 1);
  EXPECT_EQ(c.At(1, 5), kBlack);
  EXPECT_EQ(c.At(2, 5), kWhite);
  EXPECT_EQ(c.At(5, 0), kBlack);
  EXPECT_EQ(c.At(5, 1), kWhite);
  InvertRgn(c.dc, b);
  EXPECT_EQ(c.At(12, 12), kBlack);
  for (HRGN h : {a, b, r, back}) DeleteObject(h);
}

TEST(GdiDraw, OriginsClipsAndSavedStates) {
  Canvas c(30, 30);
  SetViewportOrgEx(c.dc, 10, 5, nullptr);
  HRGN clip = CreateRectRgn(0, 0, 15, 30);  // device units
  SelectClipRgn(c.dc, clip);
  const int saved = SaveDC(c.dc);
  EXPECT_EQ(saved, 1);
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  SetTextColor(c.dc, kRed);
  SelectClipRgn(c.dc, nullptr);
  ASSERT_TRUE(RestoreDC(c.dc, -1));
  POINT origin;
  GetViewportOrgEx(c.dc, &origin);
  EXPECT_EQ(origin.x, 10);
  EXPECT_EQ(GetTextColor(c.dc), kBlack);
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(c.dc, now), 1);
  EXPECT_TRUE(EqualRgn(now, clip));
  RECT r{0, 0, 10, 10};
  FillRect(c.dc, &r, GetStockObject(BLACK_BRUSH));
  // Moved by the origin, cut at the clip's right edge (device 15).
  EXPECT_EQ(c.At(0, 0), kBlack);  // GetPixel is logical too: device (10, 5)
  EXPECT_EQ(c.At(4, 0), kBlack);
  EXPECT_EQ(c.At(5, 0), CLR_INVALID);  // outside the clip
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(c.At(5, 0), kWhite);
  EXPECT_EQ(c.At(-1, -1), kWhite);
  EXPECT_FALSE(RestoreDC(c.dc, -1));
  RECT box;
  IntersectClipRect(c.dc, 0, 0, 5, 5);
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 5);
  DeleteObject(clip);
  DeleteObject(now);
}

TEST(GdiDraw, DIBSectionsOfEveryDepth) {
  for (int depth : {1, 8, 24, 32}) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = BITMAPINFOHEADER();
    bi->bmiHeader.biWidth = 8;
    bi->bmiHeader.biHeight = 4;  // bottom-up
    bi->bmiHeader.biBitCount = WORD(depth);
    RGBQUAD* colours = bi->bmiColors;
    colours[0] = RGBQUAD{0, 0, 0, 0};
    colours[1] = RGBQUAD{255, 255, 255, 0};
    if (depth == 8) colours[2] = RGBQUAD{0, 0, 255, 0}, colours[255] = RGBQUAD{255, 255, 255, 0};  // red, white
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr) << depth;
    ASSERT_NE(bits, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    ASSERT_NE(old, nullptr);
    // The DC answers for the screen it is compatible with; the bitmap for itself (below).
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
    RECT top{0, 0, 8, 1};
    HBRUSH red = CreateSolidBrush(depth == 1 ? kWhite : kRed);
    FillRect(mem, &top, red);
    // Row 0 is the last in memory.
    const int stride = ((8 * depth + 31) / 32) * 4;
    const uint8_t* last = static_cast<uint8_t*>(bits) + 3 * stride;
    const uint8_t* first = static_cast<uint8_t*>(bits);
    switch (depth) {
      case 1: EXPECT_EQ(last[0], 0xFF); EXPECT_EQ(first[0], 0x00); break;
      case 8: EXPECT_EQ(last[0], 2); EXPECT_EQ(first[0], 0); break;
      case 24: EXPECT_EQ(last[2], 255); EXPECT_EQ(last[0], 0); EXPECT_EQ(first[2], 0); break;
      case 32: EXPECT_EQ(last[2], 255); EXPECT_EQ(last[3], 0); EXPECT_EQ(first[2], 0); break;
    }
    EXPECT_EQ(GetPixel(mem, 3, 0), depth == 1 ? kWhite : kRed);
    // Pixels written by the caller are what the DC reads.
    std::memset(static_cast<uint8_t*>(bits) + 2 * stride, 0xFF, size_t(stride));
    EXPECT_EQ(GetPixel(mem, 0, 1), kWhite);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(dib, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, depth);
    EXPECT_EQ(bm.bmBits, bits);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(red);
    DeleteObject(dib);
  }
}

TEST(GdiDraw, MonochromeCopiesTakeTheColoursOfTheDCs) {
  const uint8_t rows[2] = {0xF0, 0};  // left half white
  HBITMAP mono = CreateBitmap(8, 1, 1, 1, rows);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, mono);
  Canvas c(8, 1);
  SetTextColor(c.dc, kRed);
  SetBkColor(c.dc, kBlue);
  BitBlt(c.dc, 0, 0, 8, 1, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(7, 0), kRed);
  // Into monochrome: the source's background colour becomes white.
  SetBkColor(c.dc, kRed);
  BitBlt(mem, 0, 0, 8, 1, c.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mem, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(mem, 7, 0), kWhite);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(mono);
}

TEST(GdiDraw, StretchTransparentAndBlendedCopies) {
  Canvas src(2, 2);
  SetPixel(src.dc, 0, 0, kRed);
  SetPixel(src.dc, 1, 1, kBlue);
  Canvas c(8, 8);
  StretchBlt(c.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_EQ(c.At(2, 2), kBlue);
  EXPECT_EQ(c.At(2, 1), kWhite);
  // Mirrored.
  StretchBlt(c.dc, 8, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(c.At(7, 0), kRed);
  // The transparent colour is left out.
  Canvas d(2, 2, kBlack);
  TransparentBlt(d.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, kWhite);
  EXPECT_EQ(d.At(0, 0), kRed);
  EXPECT_EQ(d.At(1, 0), kBlack);
  // Half the source over the destination.
  Canvas e(2, 2, kBlack);
  BLENDFUNCTION half;
  half.SourceConstantAlpha = 128;
  AlphaBlend(e.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, half);
  EXPECT_EQ(e.At(0, 0), RGB(128, 0, 0));
  EXPECT_EQ(e.At(1, 0), RGB(128, 128, 128));
  // With the source's own (premultiplied) alpha: a transparent source pixel leaves the
  // destination.
  std::vector<uint8_t> info(sizeof(BITMAPINFO));
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  bi->bmiHeader = BITMAPINFOHEADER();
  bi->bmiHeader.biWidth = 2;
  bi->bmiHeader.biHeight = -1;
  bi->bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  const uint8_t pixels[8] = {0, 0, 0x80, 0x80, 0, 0, 0, 0};  // half-opaque red, then transparent
  std::memcpy(bits, pixels, 8);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  Canvas f(2, 1, kBlue);
  BLENDFUNCTION own;
  own.AlphaFormat = AC_SRC_ALPHA;
  AlphaBlend(f.dc, 0, 0, 2, 1, mem, 0, 0, 2, 1, own);
  EXPECT_EQ(f.At(0, 0), RGB(128, 0, 127));
  EXPECT_EQ(f.At(1, 0), kBlue);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

TEST(GdiDraw, PackedBitsCopiedAtTheirSizeOrStretchedAndRefusedWhenShort) {
  // 2 x 2, 24 bits, bottom-up: rows of 6 bytes padded to 8; the top row red, white; the bottom
  // row blue, black.
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 2;
  bi.bmiHeader.biBitCount = 24;
  const uint8_t bits[16] = {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  Canvas c(8, 8, kBlack);
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 1, 1, bits, sizeof bits, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_EQ(c.At(2, 1), kWhite);
  EXPECT_EQ(c.At(1, 2), kBlue);
  EXPECT_EQ(c.At(3, 3), kBlack);
  EXPECT_EQ(StretchDIBits(c.dc, 4, 4, 4, 4, 0, 0, 2, 2, bits, sizeof bits, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(6, 5), kWhite);
  EXPECT_EQ(c.At(5, 6), kBlue);
  EXPECT_EQ(c.At(7, 7), kBlack);
  // Fewer bytes than the header says: nothing copied, nothing read past them.
  Canvas d(4, 4, kBlack);
  EXPECT_EQ(SetDIBitsToDevice(d.dc, 0, 0, bits, 15, &bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(StretchDIBits(d.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, 8, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(d.CountNot(kBlack), 0);
}

TEST(GdiDraw, FloodFillStopsAtOtherColours) {
  Canvas c(10, 10);
  RECT wall{5, 0, 6, 10};
  FillRect(c.dc, &wall, GetStockObject(BLACK_BRUSH));
  SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
  ASSERT_TRUE(ExtFloodFill(c.dc, 0, 0, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(c.Count(RGB(128, 128, 128)), 50);
  EXPECT_EQ(c.At(7, 7), kWhite);
  EXPECT_FALSE(ExtFloodFill(c.dc, 5, 5, kWhite, FLOODFILLSURFACE));
}

TEST(GdiDraw, StaleHandlesAreRefused) {
  Canvas c(4, 4);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(c.dc, brush);
  // Deleted while selected: still drawn with until deselected.
  EXPECT_TRUE(DeleteObject(brush));
  PatBlt(c.dc, 0, 0, 4, 4, PATCOPY);
  EXPECT_EQ(c.At(1, 1), kRed);
  SelectObject(c.dc, old);
  SetLastError(0);
  EXPECT_EQ(SelectObject(c.dc, brush), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HRGN r = CreateRectRgn(0, 0, 1, 1);
  DeleteObject(r);
  RECT box{1, 2, 3, 4};
  EXPECT_EQ(GetRgnBox(r, &box), RGN_ERROR);
  EXPECT_EQ(box.left, 1);  // nothing written
  EXPECT_FALSE(DeleteObject(r));
  HDC mem = CreateCompatibleDC(c.dc);
  DeleteDC(mem);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 0);
  EXPECT_FALSE(DeleteDC(mem));
}

TEST(GdiDraw, DeviceCapsOfScreens) {
  Canvas c(960, 480);
  EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc, HORZRES), 960);
  EXPECT_EQ(GetDeviceCaps(c.dc, VERTRES), 480);
  EXPECT_EQ(GetDeviceCaps(c.dc, HORZSIZE), 254);
  EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(c.dc, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(c.dc, RASTERCAPS) & RC_PALETTE, 0);
}

TEST(GdiDraw, ShapesFarTallerThanTheSurfaceDrawTheirVisibleRows) {
  // Three million rows, its middle on the surface: only the rows that show are made, and they show.
  Canvas filled(40, 40), framed(40, 40), rounded(40, 40);
  SelectObject(filled.dc, GetStockObject(NULL_PEN));
  SelectObject(filled.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(filled.dc, 0, -1500000, 41, 1500040);
  EXPECT_EQ(filled.Count(kBlack), 40 * 40);
  SelectObject(framed.dc, GetStockObject(BLACK_PEN));
  SelectObject(framed.dc, GetStockObject(WHITE_BRUSH));
  Ellipse(framed.dc, 0, -1500000, 40, 1500040);
  EXPECT_EQ(framed.At(0, 20), kBlack);
  EXPECT_EQ(framed.At(39, 20), kBlack);
  EXPECT_EQ(framed.At(20, 20), kWhite);
  SelectObject(rounded.dc, GetStockObject(NULL_PEN));
  SelectObject(rounded.dc, GetStockObject(BLACK_BRUSH));
  RoundRect(rounded.dc, 0, -1500000, 41, 1500040, 20, 20);
  EXPECT_EQ(rounded.Count(kBlack), 40 * 40);
}
