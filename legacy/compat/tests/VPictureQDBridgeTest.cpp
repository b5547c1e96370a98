// QuickDraw pictures written from bitmaps byte for byte, and PICTs drawn through the bridge:
// shapes, text and bit images, pictures cut short, version 1 pictures.
#include "legacy/compat/VPictureQDBridge.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "legacy/toolbox/graphics/MacPackBits.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

struct BE {
  Bytes b;
  BE& W(uLONG v) {
    b.push_back(uBYTE(v >> 8));
    b.push_back(uBYTE(v));
    return *this;
  }
  BE& L(uLONG v) { return W(v >> 16).W(v & 0xFFFF); }
  BE& Rect(sLONG t, sLONG l, sLONG bo, sLONG r) { return W(uLONG(t)).W(uLONG(l)).W(uLONG(bo)).W(uLONG(r)); }
  BE& B(uBYTE v) {
    b.push_back(v);
    return *this;
  }
  BE& Raw(const char* text) {
    b.insert(b.end(), text, text + std::strlen(text));
    return *this;
  }
};

// The handle's first ten bytes in the machine's order.
Bytes NativeHeader(sLONG height, sLONG width) {
  // Copied whole: GCC 12 optimising takes inserts of two bytes at a time from a local for copies
  // past it (-Warray-bounds), which cannot happen.
  const sWORD words[5] = {0, 0, 0, sWORD(height), sWORD(width)};
  Bytes out(sizeof words);
  std::memcpy(out.data(), words, sizeof words);
  return out;
}

// Header, version, the extended header and the clip of a written PICT.
Bytes WrittenStart(sLONG height, sLONG width) {
  BE be;
  be.b = NativeHeader(height, width);
  be.W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(uLONG(width) << 16).L(uLONG(height) << 16).L(0);
  be.W(0x0001).W(10).Rect(0, 0, height, width);
  return be.b;
}

VDibSection Dib(sLONG width, sLONG height, sLONG dibHeight, sLONG bits, sLONG stride, const Bytes& pixels) {
  VDibSection dib;
  dib.bmWidth = dib.biWidth = width;
  dib.bmHeight = height;
  dib.biHeight = dibHeight;
  dib.bmBitsPixel = dib.biBitCount = uWORD(bits);
  dib.bmWidthBytes = stride;
  dib.bmBits = pixels.data();
  return dib;
}

// Where the rows of a written 8-bit PICT begin: header, clip, the opcode, the pixel map, a
// colour table of 256 entries, the rectangles and the mode.
constexpr size_t kIndexedRowsAt = 52 + 2 + 2 + 8 + 36 + 8 + 256 * 8 + 18;
// And of a direct one.
constexpr size_t kDirectRowsAt = 52 + 2 + 4 + 2 + 8 + 36 + 18;

VDrawSurface* DrawnPict(const Bytes& pict, sLONG width, sLONG height, VError* outError = nullptr) {
  InstallPictureQDBridge();
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(width, height));
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, width, height));
  VPicture picture;
  picture.FromData(pict.data(), pict.size(), VPicture::DataKind::MacPict);
  const VError error = gc->DrawPicture(picture, VRect(0, 0, width, height));
  if (outError) *outError = error;
  gc->Flush();
  VDrawSurface* surface = gc->GetDrawSurface();
  surface->Retain();
  return surface;
}

}  // namespace

TEST(VPictureQDBridgeTest, AOneBitBitmapHasOnlyItsHeaderClipAndEnd) {
  const Bytes pixels(8, 0xFF);
  Bytes pict;
  ASSERT_TRUE(VPictureQDBridge::CreatePictFromDibSection(Dib(10, 2, 2, 1, 4, pixels), pict));
  Bytes expected = WrittenStart(2, 10);
  expected.push_back(0x00);
  expected.push_back(0xFF);
  EXPECT_EQ(pict, expected);
  EXPECT_EQ(pict.size(), 54u);
}

TEST(VPictureQDBridgeTest, IndexedRowsUnpackedOrBehindOneOrTwoByteCounts) {
  const struct {
    sLONG stride;
    Bytes rowData;  // what follows the table for the first row
  } cases[] = {
      {6, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55}},  // under 8 row bytes: as it is
      {200, {0x04, 0x81, 0x55, 0xB9, 0x55}},      // 128 + 72 repeated, a one-byte count
      {300, {0x00, 0x06, 0x81, 0x55, 0x81, 0x55, 0xD5, 0x55}},  // over 250: a 16-bit count
  };
  for (const auto& c : cases) {
    const Bytes pixels(size_t(c.stride) * 2, 0x55);
    Bytes pict;
    ASSERT_TRUE(VPictureQDBridge::CreatePictFromDibSection(Dib(6, 2, -2, 8, c.stride, pixels), pict)) << c.stride;
    Bytes start = WrittenStart(2, 6);
    BE op;
    op.W(0x0098).W(0x8000 | uLONG(c.stride)).Rect(0, 0, 2, 6);
    op.W(0).W(0).L(0).L(0x00480000).L(0x00480000).W(0).W(8).W(1).W(8).L(0).L(0).L(0);
    op.L(0).W(0).W(255);
    start.insert(start.end(), op.b.begin(), op.b.end());
    ASSERT_GE(pict.size(), kIndexedRowsAt + c.rowData.size());
    EXPECT_EQ(Bytes(pict.begin(), pict.begin() + sLONG(start.size())), start) << c.stride;
    // The grey ramp of the table: entry 255 is white.
    const size_t last = start.size() + 255 * 8;
    EXPECT_EQ(Bytes(pict.begin() + sLONG(last), pict.begin() + sLONG(last + 8)),
              (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(pict.begin() + sLONG(kIndexedRowsAt), pict.begin() + sLONG(kIndexedRowsAt + c.rowData.size())),
              c.rowData)
        << c.stride;
    EXPECT_EQ(pict[pict.size() - 2], 0x00);
    EXPECT_EQ(pict.back(), 0xFF);
    EXPECT_EQ(pict.size() % 2, 0u);
  }
}

TEST(VPictureQDBridgeTest, ABottomUpDibGivesItsTopRowFirst) {
  // Two rows of two 24-bit pixels (blue, green, red), stride 8: the bottom row blue, the top red.
  const Bytes pixels{0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
  Bytes pict;
  ASSERT_TRUE(VPictureQDBridge::CreatePictFromDibSection(Dib(2, 2, 2, 24, 8, pixels), pict));
  BE op;
  op.W(0x009A).L(0xFF).W(0x8000 | 8).Rect(0, 0, 2, 2);
  op.W(0).W(4).L(0).L(0x00480000).L(0x00480000).W(16).W(32).W(3).W(8).L(0).L(0).L(0);
  op.Rect(0, 0, 2, 2).Rect(0, 0, 2, 2).W(0);
  Bytes expected = WrittenStart(2, 2);
  expected.insert(expected.end(), op.b.begin(), op.b.end());
  ASSERT_EQ(expected.size(), kDirectRowsAt);
  // Red plane FF FF, green 00 00, blue 00 00; then the blue row.
  const Bytes rows{0x05, 0x01, 0xFF, 0xFF, 0xFD, 0x00, 0x05, 0xFD, 0x00, 0x01, 0xFF, 0xFF};
  expected.insert(expected.end(), rows.begin(), rows.end());
  expected.push_back(0x00);
  expected.push_back(0xFF);
  EXPECT_EQ(pict, expected);
}

TEST(VPictureQDBridgeTest, SixteenBitRowsAreReadAtTheirRoundedStride) {
  // Three pixels of 16 bits, row width given as 6 bytes: rows lie 8 bytes apart.
  const Bytes pixels{1, 0, 2, 0, 3, 0, 0xEE, 0xEE, 4, 0, 5, 0, 6, 0, 0xEE, 0xEE};
  Bytes pict;
  ASSERT_TRUE(VPictureQDBridge::CreatePictFromDibSection(Dib(3, 2, -2, 16, 6, pixels), pict));
  ASSERT_EQ(pict.size(), kDirectRowsAt + 12 + 2);
  EXPECT_EQ(pict[58], 0x80);  // row bytes: width x 2, the top bit set
  EXPECT_EQ(pict[59], 0x06);
  EXPECT_EQ(Bytes(pict.begin() + sLONG(kDirectRowsAt), pict.begin() + sLONG(kDirectRowsAt + 12)),
            (Bytes{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}));
}

TEST(VPictureQDBridgeTest, UnsupportedDepthsAndBadDescriptionsGiveNothing) {
  const Bytes pixels(64, 0);
  Bytes pict{1};
  EXPECT_FALSE(VPictureQDBridge::CreatePictFromDibSection(Dib(4, 4, 4, 12, 8, pixels), pict));
  EXPECT_TRUE(pict.empty());
  EXPECT_FALSE(VPictureQDBridge::CreatePictFromDibSection(Dib(0, 4, 4, 8, 8, pixels), pict));
  EXPECT_FALSE(VPictureQDBridge::CreatePictFromDibSection(Dib(40, 4, 4, 8, 8, pixels), pict));  // rows too short
  VDibSection none = Dib(4, 4, 4, 8, 4, pixels);
  none.bmBits = nullptr;
  EXPECT_FALSE(VPictureQDBridge::CreatePictFromDibSection(none, pict));
  VPictureQDBridge bridge;
  EXPECT_EQ(bridge.ReservedQuery(7), 0);
  EXPECT_EQ(bridge.CreateEnhMetafileFromPict(pict), nullptr);
}

TEST(VPictureQDBridgeTest, PackBitsRoundTrip) {
  const Bytes data{1, 2, 2, 3, 3, 3, 3, 4, 5, 5, 5, 6};
  std::vector<uint8_t> packed;
  MacPackBitsEncode(data.data(), data.size(), packed);
  EXPECT_EQ(packed, (std::vector<uint8_t>{2, 1, 2, 2, 0xFD, 3, 0, 4, 0xFE, 5, 0, 6}));
  Bytes back(data.size());
  EXPECT_EQ(MacPackBitsDecode(packed.data(), packed.size(), back.data(), back.size()), long(packed.size()));
  EXPECT_EQ(back, data);
  // Packets that end early or overrun the row fail.
  EXPECT_EQ(MacPackBitsDecode(packed.data(), 3, back.data(), back.size()), -1);
  const uint8_t overrun[] = {0xF0, 7};
  EXPECT_EQ(MacPackBitsDecode(overrun, 2, back.data(), 4), -1);
}

TEST(VPictureQDBridgeTest, ARectangleAndATextDrawAsTheirGolden) {
  BE p;
  p.W(0).Rect(0, 0, 40, 80).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(80u << 16).L(40u << 16).L(0);
  p.W(0x0001).W(10).Rect(0, 0, 40, 80);
  p.W(0x001A).W(0xFFFF).W(0).W(0);  // red
  p.W(0x0031).Rect(4, 4, 20, 36);   // paintRect
  p.W(0x001A).W(0).W(0).W(0);
  p.W(0x0003).W(21).W(0x000D).W(12);  // Helvetica 12
  p.W(0x0028).W(34).W(40).B(2).Raw("Qz").B(0);  // LongText at (40, 34), pad
  p.W(0x0030).Rect(24, 50, 38, 76);  // frameRect
  p.W(0x00FF);
  VError error = VE_STREAM_BAD_DATA;
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(DrawnPict(p.b, 80, 40, &error));
  EXPECT_EQ(error, VE_OK);
  EXPECT_TRUE(PixelIs(*surface, 10, 10, VColor(255, 0, 0)));
  EXPECT_TRUE(PixelIs(*surface, 2, 2, VColor(255, 255, 255)));
  EXPECT_TRUE(PixelIs(*surface, 50, 30, VColor(0, 0, 0)));   // the frame's left side
  EXPECT_TRUE(PixelIs(*surface, 60, 30, VColor(255, 255, 255)));  // inside the frame
  ExpectMatchesGolden(*surface, QZ_TEST_DATA_DIR, "pict_rect_text", 40, 12);
}

TEST(VPictureQDBridgeTest, BitmapsComeBackThroughTheirPict) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(30, 12));
  gc->SetFillColor(VColor(0, 0, 255));
  gc->FillRect(VRect(0, 0, 30, 12));
  gc->SetFillColor(VColor(0, 200, 0));
  gc->FillRect(VRect(10, 2, 12, 6));
  gc->Flush();
  Bytes pict;
  ASSERT_TRUE(VPictureQDBridge::CreatePictFromBitmap(*gc->GetDrawSurface(), pict));
  SwapPictHeader(pict);
  VRefPtr<VDrawSurface> drawn = VRefPtr<VDrawSurface>::Adopt(DrawnPict(pict, 30, 12));
  for (sLONG y = 0; y < 12; y += 1)
    for (sLONG x = 0; x < 30; x += 3)
      EXPECT_EQ(PixelText(*drawn, x, y), PixelText(*gc->GetDrawSurface(), x, y)) << x << "," << y;
  // Through the picture library: a picture of any data has a PICT.
  VRefPtr<VPictureData> bitmap =
      VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  VPictureQDBridge bridge;
  Bytes stored;
  ASSERT_TRUE(bridge.CreatePictFromPictureData(*bitmap, nullptr, stored));
  EXPECT_EQ(stored, pict);
}

TEST(VPictureQDBridgeTest, VersionOnePicturesAndTilesDraw) {
  BE p;
  p.W(0).Rect(0, 0, 10, 10).B(0x11).B(0x01);
  p.B(0x31).Rect(0, 0, 5, 5);  // paintRect, black
  p.B(0xFF);
  VRefPtr<VDrawSurface> once = VRefPtr<VDrawSurface>::Adopt(DrawnPict(p.b, 10, 10));
  EXPECT_TRUE(PixelIs(*once, 2, 2, VColor(0, 0, 0)));
  EXPECT_TRUE(PixelIs(*once, 7, 7, VColor(255, 255, 255)));
  // Tiled over 25 x 10: three columns, the last cut.
  InstallPictureQDBridge();
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(25, 10));
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, 25, 10));
  gc->Flush();
  auto* cairo = dynamic_cast<VCairoGraphicContext*>(gc.Get());
  ASSERT_NE(cairo, nullptr);
  ASSERT_EQ(VPicture::GetQDBridge()->DrawPict(*gc, p.b.data(), p.b.size(), VRect(0, 0, 25, 10), false, true), VE_OK);
  gc->Flush();
  for (sLONG x : {2, 12, 22}) EXPECT_TRUE(PixelIs(*gc->GetDrawSurface(), x, 2, VColor(0, 0, 0))) << x;
  EXPECT_TRUE(PixelIs(*gc->GetDrawSurface(), 17, 2, VColor(255, 255, 255)));
}

TEST(VPictureQDBridgeTest, APictCutShortDrawsWhatItHasAndSaysSo) {
  BE p;
  p.W(0).Rect(0, 0, 20, 20).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(20u << 16).L(20u << 16).L(0);
  p.W(0x0031).Rect(0, 0, 10, 10);
  p.W(0x0098).W(0x8000 | 10).Rect(0, 0, 2, 10);
  p.W(0).W(0).L(0).L(0x00480000).L(0x00480000).W(0).W(8).W(1).W(8).L(0).L(0).L(0).L(0).W(0).W(1);
  p.W(0).W(0).W(0).W(0).W(1).W(0xFFFF).W(0xFFFF).W(0xFFFF);
  p.Rect(0, 0, 2, 10).Rect(10, 10, 12, 20).W(0);
  p.B(2).B(0xF7).B(0).B(2).B(0xF7).B(1);
  p.W(0x00FF);
  for (size_t length = 0; length <= p.b.size(); ++length) {
    const Bytes cut(p.b.begin(), p.b.begin() + sLONG(length));
    VError error = VE_OK;
    VRefPtr<VDrawSurface> drawn = VRefPtr<VDrawSurface>::Adopt(DrawnPict(cut, 20, 20, &error));
    if (length == p.b.size()) {
      EXPECT_EQ(error, VE_OK);
      EXPECT_TRUE(PixelIs(*drawn, 12, 10, VColor(0, 0, 0)));
      EXPECT_TRUE(PixelIs(*drawn, 12, 11, VColor(255, 255, 255)));
    } else if (length > 40) {
      EXPECT_NE(error, VE_OK) << length;
    }
  }
}

TEST(VPictureQDBridgeTest, EraseAndInvertOfEveryShapeUseTheBackgroundAndTheInverse) {
  // Blue ground, then a red pen: an erased shape shows the background colour (white), an
  // inverted one blue's inverse (yellow); neither shows the pen's red.
  const VColor white(255, 255, 255), yellow(255, 255, 0);
  const struct {
    const char* what;
    Bytes shape;
    VColor expected;
  } cases[] = {
      {"eraseRect", BE().W(0x0032).Rect(2, 2, 18, 18).b, white},
      {"invertRect", BE().W(0x0033).Rect(2, 2, 18, 18).b, yellow},
      {"eraseRRect", BE().W(0x000B).W(4).W(4).W(0x0042).Rect(2, 2, 18, 18).b, white},
      {"invertRRect", BE().W(0x000B).W(4).W(4).W(0x0043).Rect(2, 2, 18, 18).b, yellow},
      {"eraseOval", BE().W(0x0052).Rect(2, 2, 18, 18).b, white},
      {"invertOval", BE().W(0x0053).Rect(2, 2, 18, 18).b, yellow},
      {"eraseSameOval", BE().W(0x0050).Rect(2, 2, 18, 18).W(0x005A).b, white},
      {"eraseArc", BE().W(0x0062).Rect(0, 0, 20, 20).W(0).W(360).b, white},
      {"invertArc", BE().W(0x0063).Rect(0, 0, 20, 20).W(0).W(360).b, yellow},
      {"erasePoly", BE().W(0x0072).W(22).Rect(0, 0, 20, 20).W(0).W(0).W(20).W(0).W(20).W(20).b, white},
      {"invertPoly", BE().W(0x0073).W(22).Rect(0, 0, 20, 20).W(0).W(0).W(20).W(0).W(20).W(20).b, yellow},
      {"eraseRgn", BE().W(0x0082).W(10).Rect(2, 2, 18, 18).b, white},
      {"invertRgn", BE().W(0x0083).W(10).Rect(2, 2, 18, 18).b, yellow},
  };
  for (const auto& c : cases) {
    BE p;
    p.W(0).Rect(0, 0, 20, 20).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(20u << 16).L(20u << 16).L(0);
    p.W(0x001A).W(0).W(0).W(0xFFFF).W(0x0031).Rect(0, 0, 20, 20);  // blue ground
    p.W(0x001A).W(0xFFFF).W(0).W(0);  // red pen
    p.b.insert(p.b.end(), c.shape.begin(), c.shape.end());
    p.W(0x00FF);
    VError error = VE_STREAM_BAD_DATA;
    VRefPtr<VDrawSurface> drawn = VRefPtr<VDrawSurface>::Adopt(DrawnPict(p.b, 20, 20, &error));
    EXPECT_EQ(error, VE_OK) << c.what;
    EXPECT_TRUE(PixelIs(*drawn, 10, 12, c.expected)) << c.what << ": " << PixelText(*drawn, 10, 12);
  }
}

TEST(VPictureQDBridgeTest, ATiledPictureIsPlayedOnceWhateverTheTiles) {
  BE p;
  p.W(0).Rect(0, 0, 2, 2).B(0x11).B(0x01);
  p.B(0x31).Rect(0, 0, 1, 1);  // the top-left pixel black
  p.B(0xFF);
  InstallPictureQDBridge();
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(1500, 1000));
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, 1500, 1000));
  gc->Flush();
  const uLONG before = VPictureQDBridge::GetPlayCount();
  // 375,000 tiles from (1, 1): the field's corner is the tile's.
  ASSERT_EQ(VPicture::GetQDBridge()->DrawPict(*gc, p.b.data(), p.b.size(), VRect(1, 1, 1499, 999), false, true), VE_OK);
  EXPECT_EQ(VPictureQDBridge::GetPlayCount(), before + 1);
  gc->Flush();
  const VDrawSurface& s = *gc->GetDrawSurface();
  for (sLONG x : {1, 3, 1497}) EXPECT_TRUE(PixelIs(s, x, 999, VColor(0, 0, 0))) << x;
  for (sLONG x : {0, 2, 1498}) EXPECT_TRUE(PixelIs(s, x, 999, VColor(255, 255, 255))) << x;
  EXPECT_TRUE(PixelIs(s, 1, 2, VColor(255, 255, 255)));
  EXPECT_TRUE(PixelIs(s, 0, 0, VColor(255, 255, 255)));  // outside the field
  // One tile's worth plays straight.
  ASSERT_EQ(VPicture::GetQDBridge()->DrawPict(*gc, p.b.data(), p.b.size(), VRect(0, 0, 2, 2), false, true), VE_OK);
  EXPECT_EQ(VPictureQDBridge::GetPlayCount(), before + 2);
}

TEST(VPictureQDBridgeTest, FillVerbsPaintTheFillPatternOfEveryShape) {
  // A checkerboard fill pattern in red over a blue background: the pattern's set bits take the
  // pen's colour, its clear ones the background's, from the picture's origin.
  const VColor red(255, 0, 0), blue(0, 0, 255);
  const struct {
    const char* what;
    Bytes shape;
  } cases[] = {
      {"fillRect", BE().W(0x0034).Rect(2, 2, 18, 18).b},
      {"fillRRect", BE().W(0x000B).W(4).W(4).W(0x0044).Rect(2, 2, 18, 18).b},
      {"fillOval", BE().W(0x0054).Rect(0, 0, 20, 20).b},
      {"fillSameRect", BE().W(0x0030).Rect(2, 2, 18, 18).W(0x003C).b},
      {"fillArc", BE().W(0x0064).Rect(0, 0, 20, 20).W(0).W(360).b},
      {"fillPoly", BE().W(0x0074).W(26).Rect(0, 0, 20, 20).W(0).W(0).W(20).W(0).W(20).W(20).W(0).W(20).b},
      {"fillRgn", BE().W(0x0084).W(10).Rect(2, 2, 18, 18).b},
  };
  for (const auto& c : cases) {
    BE p;
    p.W(0).Rect(0, 0, 20, 20).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(20u << 16).L(20u << 16).L(0);
    p.W(0x001B).W(0).W(0).W(0xFFFF);  // blue background
    p.W(0x001A).W(0xFFFF).W(0).W(0);  // red pen
    p.W(0x000A);
    for (int row = 0; row < 8; ++row) p.B(row % 2 ? 0x55 : 0xAA);
    p.b.insert(p.b.end(), c.shape.begin(), c.shape.end());
    p.W(0x00FF);
    VError error = VE_STREAM_BAD_DATA;
    VRefPtr<VDrawSurface> drawn = VRefPtr<VDrawSurface>::Adopt(DrawnPict(p.b, 20, 20, &error));
    EXPECT_EQ(error, VE_OK) << c.what;
    // (12, 10) is a set bit of the pattern, (13, 10) and (12, 11) clear ones.
    EXPECT_TRUE(PixelIs(*drawn, 12, 10, red)) << c.what << ": " << PixelText(*drawn, 12, 10);
    EXPECT_TRUE(PixelIs(*drawn, 13, 10, blue)) << c.what << ": " << PixelText(*drawn, 13, 10);
    EXPECT_TRUE(PixelIs(*drawn, 12, 11, blue)) << c.what << ": " << PixelText(*drawn, 12, 11);
  }
}

TEST(VPictureQDBridgeTest, ATileIsDrawnAtTheTargetsResolution) {
  // A black oval filling a 4 x 4 picture, tiled over 8 x 4 units of a context drawing at eight
  // pixels a unit: each tile's oval keeps its curve instead of 4 x 4 enlarged pixels.
  BE p;
  p.W(0).Rect(0, 0, 4, 4).B(0x11).B(0x01);
  p.B(0x51).Rect(0, 0, 4, 4);  // paintOval, black
  p.B(0xFF);
  InstallPictureQDBridge();
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(64, 32));
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, 64, 32));
  gc->Flush();
  auto* cairo = dynamic_cast<VCairoGraphicContext*>(gc.Get());
  ASSERT_NE(cairo, nullptr);
  cairo_save(cairo->GetCairo());
  cairo_scale(cairo->GetCairo(), 8, 8);
  ASSERT_EQ(VPicture::GetQDBridge()->DrawPict(*gc, p.b.data(), p.b.size(), VRect(0, 0, 8, 4), false, true), VE_OK);
  cairo_restore(cairo->GetCairo());
  gc->Flush();
  const VDrawSurface& s = *gc->GetDrawSurface();
  // (7, 7) is inside the oval, though the top-left unit it falls in is mostly outside; the
  // corner (1, 1) is outside. The same in the second tile.
  for (sLONG x : {7, 39}) {
    EXPECT_TRUE(PixelIs(s, x, 7, VColor(0, 0, 0))) << x << ": " << PixelText(s, x, 7);
    EXPECT_TRUE(PixelIs(s, x - 6, 1, VColor(255, 255, 255))) << x - 6 << ": " << PixelText(s, x - 6, 1);
    EXPECT_TRUE(PixelIs(s, x + 9, 16, VColor(0, 0, 0))) << x + 9;  // the centre
  }
}
