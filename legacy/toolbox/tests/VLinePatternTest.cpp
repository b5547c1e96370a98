// Painter lines drawn dot by dot through a pattern, and the end point a painter's line includes.
#include <gtest/gtest.h>

#include "legacy/toolbox/graphics/VLinePattern.h"
#include "platform/pictor/VDrawSurface.h"

using namespace oldbox;

namespace {

constexpr win32::COLORREF kLine = win32::RGB(200, 0, 0), kBack = win32::RGB(0, 0, 200);
constexpr win32::COLORREF kPaper = win32::RGB(255, 255, 255);

struct Strip {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  win32::HDC dc;
  Strip() {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(24, 12));
    dc = win32::CreateSurfaceDC(surface.Get());
    win32::RECT all{0, 0, 24, 12};
    win32::FillRect(dc, &all, win32::GetStockObject(win32::WHITE_BRUSH));
  }
  ~Strip() { win32::DeleteDC(dc); }
};

}  // namespace

TEST(VLinePattern, DotsTakeBitXMod8OfByteYMod8) {
  // Each row has one bit of its own: row y is on at x mod 8 = y.
  const uint8_t diagonal[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
  for (int y = 0; y < 8; ++y)
    for (int x = -9; x < 17; ++x) EXPECT_EQ(PatternBitAt(diagonal, x, y + 8), ((x % 8) + 8) % 8 == y) << x << "," << y;
  // Drawing mode 0: every dot, the line colour where the bit is set, the back colour elsewhere.
  Strip s;
  DrawPatternLine(s.dc, 0, 3, 24, 3, diagonal, 0, kLine, kBack);
  for (int x = 0; x < 24; ++x) EXPECT_EQ(win32::GetPixel(s.dc, x, 3), x % 8 == 3 ? kLine : kBack) << x;
  // A vertical line through the same pattern: the bit moves with the row.
  DrawPatternLine(s.dc, 5, 0, 5, 12, diagonal, 0, kLine, kBack);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(win32::GetPixel(s.dc, 5, y), y % 8 == 5 ? kLine : kBack) << y;
}

TEST(VLinePattern, MaskingModesSetOnlyTheDotsThatAreOn) {
  const uint8_t grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  for (int mode : {1, 2, 8}) {
    Strip s;
    DrawPatternLine(s.dc, 0, 0, 24, 0, grey, mode, kLine, kBack);
    for (int x = 0; x < 24; ++x) EXPECT_EQ(win32::GetPixel(s.dc, x, 0), x % 2 ? kLine : kPaper) << mode << " " << x;
  }
  Strip other;
  DrawPatternLine(other.dc, 0, 0, 24, 0, grey, 3, kLine, kBack);
  for (int x = 0; x < 24; ++x) EXPECT_EQ(win32::GetPixel(other.dc, x, 0), kPaper);
}

TEST(VLinePattern, LinesReachOnePixelFurther) {
  struct Case {
    int32_t x1, y1, x2, y2, ex, ey;
  } cases[] = {
      {0, 0, 0, 10, 0, 11},  {0, 10, 0, 0, 0, -1},  {0, 0, 10, 0, 11, 0},  {10, 0, 0, 0, -1, 0},
      {0, 0, 10, 10, 11, 11}, {0, 0, 10, 3, 11, 3},  {0, 0, 3, 10, 3, 11},  {0, 0, -10, 4, -11, 4},
      {0, 0, 10, 5, 11, 6},   {0, 0, 0, INT32_MAX, 0, INT32_MAX},
  };
  for (const Case& k : cases) {
    int32_t x = k.x2, y = k.y2;
    ExtendLineEnd(k.x1, k.y1, x, y);
    EXPECT_EQ(x, k.ex) << k.x2 << "," << k.y2;
    EXPECT_EQ(y, k.ey) << k.x2 << "," << k.y2;
  }
}
