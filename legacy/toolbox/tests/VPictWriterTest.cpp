// Off-screen drawings written as QuickDraw pictures: the fixed layout, and every pixel read back
// through the opcode walk and a PackBits decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/graphics/MacPackBits.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/graphics/VPictWriter.h"
#include "legacy/toolbox/streams/VStream.h"

using namespace oldbox;

namespace {

sLONG Be16(const std::vector<uBYTE>& b, size_t at) { return sLONG(sWORD(uWORD(b.at(at) << 8 | b.at(at + 1)))); }
uLONG Be32(const std::vector<uBYTE>& b, size_t at) { return uLONG(uWORD(Be16(b, at))) << 16 | uWORD(Be16(b, at + 2)); }
sLONG Native16(const std::vector<uBYTE>& b, size_t at) {
  sWORD v;
  std::memcpy(&v, &b.at(at), 2);
  return v;
}

// What a pixel opcode says of itself, and its rows unpacked.
struct ReadBack {
  sLONG opcode = -1;
  uLONG rowWord = 0;
  sLONG bounds[4] = {0, 0, 0, 0};
  sLONG packType = -1, pixelSize = 0, colorCount = 0;
  std::vector<uLONG> colors;  // 0xRRGGBB of 16-bit components cut to 8
  sLONG source[4] = {0, 0, 0, 0};
  std::vector<int> lengthBytes;  // the size of each row's length prefix
  std::vector<std::vector<uBYTE>> rows;
};

// Finds the picture's pixel opcode through the walk and unpacks it as a reader of QuickDraw
// pictures would.
ReadBack ReadPixels(const std::vector<uBYTE>& pict) {
  ReadBack r;
  VPtrStream stream(pict.data(), sLONG(pict.size()));
  VPictParser parser(&stream, false);
  EXPECT_EQ(parser.Open(), 0);
  const sWORD pixelOps[] = {0x0098, 0x009A};
  if (!parser.ContainsAnyOpcode(pixelOps, 2)) return r;
  stream.SetPos(0);
  sLONG at = parser.FindOpcode(0x0098);
  if (at < 0) {
    stream.SetPos(0);
    at = parser.FindOpcode(0x009A);
  }
  EXPECT_GE(at, 0);
  if (at < 0) return r;
  size_t p = size_t(at);
  r.opcode = Be16(pict, p);
  p += 2;
  if (r.opcode == 0x009A) p += 4;
  r.rowWord = uWORD(Be16(pict, p));
  for (int i = 0; i < 4; ++i) r.bounds[i] = Be16(pict, p + 2 + 2 * size_t(i));
  r.packType = Be16(pict, p + 12);
  r.pixelSize = Be16(pict, p + 28);
  p += 46;
  if (r.opcode == 0x0098) {
    r.colorCount = Be16(pict, p + 6) + 1;
    p += 8;
    for (sLONG i = 0; i < r.colorCount; ++i, p += 8) {
      EXPECT_EQ(Be16(pict, p), i);
      r.colors.push_back(uLONG(pict[p + 2]) << 16 | uLONG(pict[p + 4]) << 8 | pict[p + 6]);
    }
  }
  for (int i = 0; i < 4; ++i) r.source[i] = Be16(pict, p + 2 * size_t(i));
  p += 18;
  const sLONG rowBytes = sLONG(r.rowWord & 0x3FFF);
  const sLONG height = r.bounds[2] - r.bounds[0], width = r.bounds[3] - r.bounds[1];
  for (sLONG y = 0; y < height; ++y) {
    if (r.opcode == 0x009A && r.packType == 1) {
      r.rows.emplace_back(pict.begin() + long(p), pict.begin() + long(p) + rowBytes);
      p += size_t(rowBytes);
      continue;
    }
    const size_t unpacked = r.opcode == 0x009A ? size_t(width) * 3 : size_t(rowBytes);
    if (rowBytes < 8) {
      r.rows.emplace_back(pict.begin() + long(p), pict.begin() + long(p + unpacked));
      p += unpacked;
      continue;
    }
    const int prefix = rowBytes > 250 ? 2 : 1;
    const size_t count = prefix == 2 ? size_t(uWORD(Be16(pict, p))) : pict.at(p);
    r.lengthBytes.push_back(prefix);
    p += size_t(prefix);
    std::vector<uBYTE> row(unpacked);
    EXPECT_EQ(MacPackBitsDecode(pict.data() + p, count, row.data(), row.size()), long(count)) << "row " << y;
    r.rows.push_back(row);
    p += count;
  }
  if (p & 1) ++p;
  EXPECT_EQ(Be16(pict, p), 0x00FF);
  EXPECT_EQ(p + 2, pict.size());
  parser.Close();
  return r;
}

std::vector<uBYTE> BytesOf(const VPictData& picture) {
  auto h = static_cast<VHandle>(picture.GetHandle());
  return std::vector<uBYTE>(*h, *h + VMemoryMgr::Get()->GetHandleSize(h));
}

class PictWriterTest : public GraphicsToolboxTest {
 protected:
  // The picture's bytes, its header checked: machine order, frame (0, 0, height, width).
  std::vector<uBYTE> PictOf(const VOffscreenPainter& painter, sLONG width, sLONG height) {
    std::unique_ptr<VPictData> picture(painter.GetPictData());
    EXPECT_NE(picture, nullptr);
    if (!picture) return {};
    EXPECT_TRUE(picture->OwnsHandle());
    std::vector<uBYTE> b = BytesOf(*picture);
    EXPECT_EQ(Native16(b, 0), 0);
    EXPECT_EQ(Native16(b, 2), 0);
    EXPECT_EQ(Native16(b, 4), 0);
    EXPECT_EQ(Native16(b, 6), height);
    EXPECT_EQ(Native16(b, 8), width);
    sLONG w = 0, h = 0;
    picture->GetSize(w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // Version 2 and its header, the whole frame as the clip, big-endian.
    EXPECT_EQ(Be32(b, 10), 0x001102FFu);
    EXPECT_EQ(Be16(b, 14), 0x0C00);
    EXPECT_EQ(Be32(b, 16), 0xFFFFFFFFu);
    EXPECT_EQ(Be32(b, 28), uLONG(width) << 16);
    EXPECT_EQ(Be32(b, 32), uLONG(height) << 16);
    EXPECT_EQ(Be16(b, 40), 0x0001);
    EXPECT_EQ(Be16(b, 42), 10);
    EXPECT_EQ(Be16(b, 48), height);
    EXPECT_EQ(Be16(b, 50), width);
    return b;
  }
};

}  // namespace

TEST_F(PictWriterTest, AnIndexedPainterPacksEachRowBehindAByteLength) {
  VOffscreenPainter painter(10, 3, 8);
  ASSERT_NE(painter.GetBits(), nullptr);
  auto* bits = static_cast<uBYTE*>(painter.GetBits());
  // Runs and literals, rows 12 bytes apart (10 rounded to 4).
  for (sLONG y = 0; y < 3; ++y)
    for (sLONG x = 0; x < 10; ++x) bits[y * 12 + x] = uBYTE(x < 5 ? 7 * y : 16 * y + x);
  const std::vector<uBYTE> pict = PictOf(painter, 10, 3);
  const ReadBack r = ReadPixels(pict);
  EXPECT_EQ(r.opcode, 0x0098);
  EXPECT_EQ(r.rowWord, 0x800Cu);
  EXPECT_EQ(r.bounds[2], 3);
  EXPECT_EQ(r.bounds[3], 10);
  EXPECT_EQ(r.pixelSize, 8);
  EXPECT_EQ(r.colorCount, 256);
  EXPECT_EQ(r.lengthBytes, std::vector<int>(3, 1));
  ASSERT_EQ(r.rows.size(), 3u);
  for (sLONG y = 0; y < 3; ++y)
    for (sLONG x = 0; x < 10; ++x) EXPECT_EQ(r.rows[size_t(y)][size_t(x)], bits[y * 12 + x]) << x << "," << y;
  // No palette here: every entry is black.
  for (uLONG c : r.colors) EXPECT_EQ(c, 0u);
}

TEST_F(PictWriterTest, DirectPixelsBecomePlanesWithLengthsSizedByTheRowBytes) {
  for (sLONG width : {100, 50}) {
    VOffscreenPainter painter(sWORD(width), 2, 32);
    ASSERT_NE(painter.GetBits(), nullptr);
    auto* bits = static_cast<uBYTE*>(painter.GetBits());
    for (sLONG i = 0; i < width * 2; ++i) {
      bits[4 * i] = uBYTE(i);           // blue
      bits[4 * i + 1] = uBYTE(i / 10);  // green
      bits[4 * i + 2] = 200;            // red
    }
    const ReadBack r = ReadPixels(PictOf(painter, width, 2));
    EXPECT_EQ(r.opcode, 0x009A);
    EXPECT_EQ(r.rowWord, 0x8000u | uLONG(4 * width));
    EXPECT_EQ(r.packType, 4);
    EXPECT_EQ(r.pixelSize, 32);
    EXPECT_EQ(r.lengthBytes, std::vector<int>(2, width == 100 ? 2 : 1)) << width;
    ASSERT_EQ(r.rows.size(), 2u);
    for (sLONG y = 0; y < 2; ++y)
      for (sLONG x = 0; x < width; ++x) {
        const uBYTE* px = bits + 4 * (y * width + x);
        const std::vector<uBYTE>& row = r.rows[size_t(y)];
        EXPECT_EQ(row[size_t(x)], px[2]);
        EXPECT_EQ(row[size_t(width + x)], px[1]);
        EXPECT_EQ(row[size_t(2 * width + x)], px[0]);
      }
  }
}

TEST_F(PictWriterTest, TheFrameHasTheSizeAskedForAndThePixelMapTheBitmaps) {
  VOffscreenPainter painter(5, 2, 8);
  ASSERT_NE(painter.GetBits(), nullptr);
  auto* bits = static_cast<uBYTE*>(painter.GetBits());
  for (sLONG i = 0; i < 16; ++i) bits[i] = uBYTE(i * 3);
  const std::vector<uBYTE> pict = PictOf(painter, 5, 2);
  const ReadBack r = ReadPixels(pict);
  EXPECT_EQ(r.bounds[3], 8);
  EXPECT_EQ(r.rowWord, 0x8008u);
  EXPECT_EQ(r.source[2], 2);
  EXPECT_EQ(r.source[3], 5);
  ASSERT_EQ(r.rows.size(), 2u);
  for (sLONG i = 0; i < 16; ++i) EXPECT_EQ(r.rows[size_t(i / 8)][size_t(i % 8)], bits[i]);
}

TEST_F(PictWriterTest, AOneBitPainterGivesOnlyTheHeaderClipAndEnd) {
  VOffscreenPainter painter(16, 4, 1);
  painter.FillRect(0, 0, 4, 4);
  const std::vector<uBYTE> pict = PictOf(painter, 16, 4);
  ASSERT_EQ(pict.size(), 54u);
  EXPECT_EQ(Be16(pict, 52), 0x00FF);
}

TEST_F(PictWriterTest, DepthsAPictureCannotHoldAreRefused) {
  std::vector<uBYTE> bits(64, 0);
  VPictBitmap bitmap;
  bitmap.width = bitmap.frameWidth = 4;
  bitmap.height = bitmap.frameHeight = 4;
  bitmap.stride = 16;
  bitmap.bits = bits.data();
  std::vector<uBYTE> out{1, 2, 3};
  for (sLONG depth : {0, 3, 12, 64}) {
    bitmap.depth = depth;
    EXPECT_EQ(WritePictFromBitmap(bitmap, out), -2) << depth;
    EXPECT_TRUE(out.empty());
  }
  // Rows shorter than their pixels are not read.
  bitmap.depth = 32;
  bitmap.stride = 12;
  EXPECT_EQ(WritePictFromBitmap(bitmap, out), -1);
  bitmap.depth = 16;
  bitmap.stride = 8;
  EXPECT_EQ(WritePictFromBitmap(bitmap, out), 0);
}
