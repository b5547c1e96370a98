#include <gtest/gtest.h>

#include "plugins/chart/document/ChartColours.h"
#include "plugins/chart/document/ChartOffscreen.h"

using namespace qzchart;
using vuzorere::QDRect;

TEST(ChartOffscreen, RowsMustStayBelow8192Bytes) {
  OffscreenBitmap b;
  EXPECT_EQ(NewOffscreen(1, 65521, 1, b), kRowTooWide);
  EXPECT_TRUE(b.Empty());
  ASSERT_EQ(NewOffscreen(1, 65520, 1, b), 0);
  EXPECT_EQ(b.rowBytes, 8190);
  struct Case {
    int16_t depth;
    int32_t width;
    int16_t rowBytes;
  };
  for (const Case& c : {Case{1, 17, 4}, Case{8, 16, 16}, Case{1, 0, 2}, Case{32, 3, 12}}) {
    int16_t rowBytes = 0;
    int32_t size = 0;
    ASSERT_TRUE(BitmapRowBytes(c.depth, c.width, 3, rowBytes, size));
    EXPECT_EQ(rowBytes, c.rowBytes) << c.depth << " " << c.width;
    EXPECT_EQ(size, c.rowBytes * 3);
  }
  EXPECT_EQ(NewOffscreen(3, 10, 10, b), kRowTooWide);
}

TEST(ChartOffscreen, InkBoundsFindTheSetPixels) {
  OffscreenBitmap b;
  ASSERT_EQ(NewOffscreen(1, QDRect{10, 20, 30, 60}, b), 0);
  EXPECT_TRUE(InkBounds(b).IsEmpty());
  EXPECT_EQ(TrimToInk(QDRect{0, 0, 20, 40}, b), (QDRect{0, 0, 20, 40}));
  b.SetPixel(5, 3, 0);
  b.SetPixel(9, 12, 0);
  EXPECT_EQ(InkBounds(b), (QDRect{13, 25, 23, 30}));
  EXPECT_EQ(TrimToInk(QDRect{0, 0, 20, 40}, b), (QDRect{3, 5, 13, 10}));
}

TEST(ChartOffscreen, AQuarterTurnSwapsTheSides) {
  OffscreenBitmap b, turned, same;
  ASSERT_EQ(NewOffscreen(32, QDRect{0, 0, 10, 30}, b), 0);
  b.SetPixel(0, 0, 0xFF0000);  // the top-left corner
  ASSERT_TRUE(RotateOffscreen(90, b, turned));
  EXPECT_EQ(turned.Width(), 10);
  EXPECT_EQ(turned.Height(), 30);
  EXPECT_EQ(turned.Pixel(0, 29), 0xFF0000u);  // counter-clockwise: top-left goes to bottom-left
  ASSERT_TRUE(RotateOffscreen(0, b, same));
  EXPECT_EQ(same.bits, b.bits);
}

TEST(ChartOffscreen, AnImageTooLargeToTurnIsRefused) {
  OffscreenBitmap b, out;
  ASSERT_EQ(NewOffscreen(1, QDRect{0, 0, 9000, 9000}, b), 0);
  EXPECT_FALSE(RotateOffscreen(45, b, out));
}

TEST(ChartColours, TheClassicColoursMatchExactly) {
  EXPECT_EQ(ClassicColourOf({56683, 2242, 1698}), 205);
  EXPECT_EQ(ClassicColourOf({56683, 2242, 1699}), 0);
  EXPECT_EQ(ClassicColourOf({0, 0, 0}), 33);
  EXPECT_EQ(RgbOfClassic(409), (vuzorere::QDColor{0, 0, 54272}));
  EXPECT_EQ(RgbOfClassic(1), (vuzorere::QDColor{0, 0, 0}));
  EXPECT_EQ(PackedFromRgb(RgbFromPacked(0x12345600)), 0x12345600u);
}

TEST(ChartOffscreen, APNGsSizeComesFromItsWholeHeaderChunk) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0, 0, 1, 2, 0, 0, 0, 30, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(PNGSize(png.data(), png.size(), width, height));
  EXPECT_EQ(width, 258u);
  EXPECT_EQ(height, 30u);
  EXPECT_FALSE(PNGSize(png.data(), 32, width, height));  // the header cut short
  EXPECT_TRUE(IsPNG(png.data(), 8));
  EXPECT_FALSE(IsPNG(png.data(), 7));
  EXPECT_FALSE(IsPNG(nullptr, 0));
  png[12] = 'X';
  EXPECT_FALSE(PNGSize(png.data(), png.size(), width, height));
  png[1] = 'p';
  EXPECT_FALSE(IsPNG(png.data(), png.size()));
}
