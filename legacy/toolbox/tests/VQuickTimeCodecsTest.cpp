// Pictures to and from the drawing layer's codecs through QuickTime's picture services, and the
// compressed images that pictures hold drawn at their size and stretched.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/graphics/VPictPixels.h"
#include "legacy/toolbox/graphics/VPictWriter.h"
#include "legacy/toolbox/graphics/VQT_IEComponentInfo.h"
#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"

using namespace oldbox;

namespace {

constexpr uLONG kPNG = MakeFourCharCode('P', 'N', 'G', 'f');
constexpr uLONG kJPEG = MakeFourCharCode('J', 'P', 'E', 'G');
constexpr uLONG kBMP = MakeFourCharCode('B', 'M', 'P', 'f');

// 32 x 32: four blocks of 16 x 16 (red, blue / green, white), JPEG's coding units, so that JPEG
// keeps each block's colour.
VPictPixels Blocks() {
  VPictPixels p;
  p.width = 32;
  p.height = 32;
  p.bgra.resize(32 * 32 * 4);
  for (sLONG y = 0; y < 32; ++y)
    for (sLONG x = 0; x < 32; ++x) {
      const uLONG rgb = y < 16 ? (x < 16 ? 0xFF0000 : 0x0000FF) : (x < 16 ? 0x00FF00 : 0xFFFFFF);
      uBYTE* px = &p.bgra[size_t(y * 32 + x) * 4];
      px[0] = uBYTE(rgb), px[1] = uBYTE(rgb >> 8), px[2] = uBYTE(rgb >> 16), px[3] = 255;
    }
  return p;
}

// The file bytes of pixels, through the drawing layer's codec for an extension.
std::vector<uBYTE> Encoded(const VPictPixels& p, const char* extension) {
  nexa::VRefPtr<nexa::VPictureCodec> codec =
      nexa::VRefPtr<nexa::VPictureCodec>::Adopt(nexa::VPictureCodecFactoryRef()->RetainEncoderForExtension(extension));
  auto* bitmap = dynamic_cast<const nexa::VPictureCodec_Bitmap*>(codec.Get());
  EXPECT_NE(bitmap, nullptr) << extension;
  if (!bitmap) return {};
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(p.width, p.height));
  uBYTE* bits = surface->GetPixelsForWrite();
  for (sLONG y = 0; y < p.height; ++y)
    std::memcpy(bits + size_t(y * surface->GetStride()), &p.bgra[size_t(y * p.width) * 4], size_t(p.width) * 4);
  surface->MarkDirty();
  std::vector<uBYTE> out;
  EXPECT_EQ(bitmap->EncodeBitmap(*surface, nullptr, out), nexa::VE_OK);
  return out;
}

VPictPixels Decoded(const std::vector<uBYTE>& bytes, const char* extension) {
  nexa::VRefPtr<nexa::VPictureCodec> codec =
      nexa::VRefPtr<nexa::VPictureCodec>::Adopt(nexa::VPictureCodecFactoryRef()->RetainDecoderForExtension(extension));
  auto* bitmap = dynamic_cast<const nexa::VPictureCodec_Bitmap*>(codec.Get());
  VPictPixels p;
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  if (!bitmap || bitmap->DecodeBitmap(bytes.data(), bytes.size(), surface) != nexa::VE_OK) return p;
  p.width = surface->GetPixelWidth();
  p.height = surface->GetPixelHeight();
  for (sLONG y = 0; y < p.height; ++y) {
    const uBYTE* row = surface->GetPixels() + size_t(y * surface->GetStride());
    p.bgra.insert(p.bgra.end(), row, row + size_t(p.width) * 4);
  }
  return p;
}

std::vector<uBYTE> BytesOf(QTHandle h) {
  std::vector<uBYTE> b(size_t(GetQuickTimeHandleSize(h)));
  if (!b.empty()) std::memcpy(b.data(), LockQuickTimeHandle(h), b.size());
  UnlockQuickTimeHandle(h);
  return b;
}

// Whether a pixel is compared: with a tolerance (JPEG) the blocks' edges, where the colours'
// smoothing mixes neighbours, are left out.
bool Compared(sLONG x, sLONG y, int tolerance) {
  return tolerance == 0 || (x % 16 >= 3 && x % 16 <= 12 && y % 16 >= 3 && y % 16 <= 12);
}

// Every channel within tolerance.
void ExpectPixelsNear(const VPictPixels& a, const VPictPixels& b, int tolerance, const char* what) {
  ASSERT_EQ(a.width, b.width) << what;
  ASSERT_EQ(a.height, b.height) << what;
  ASSERT_EQ(a.bgra.size(), b.bgra.size()) << what;
  size_t off = 0;
  for (size_t i = 0; i < a.bgra.size(); ++i) {
    const sLONG pixel = sLONG(i / 4);
    if (Compared(pixel % a.width, pixel / a.width, tolerance))
      off += std::abs(int(a.bgra[i]) - int(b.bgra[i])) > tolerance;
  }
  EXPECT_EQ(off, 0u) << what;
}

uLONG RgbAt(const VPictPixels& p, sLONG x, sLONG y) {
  const uBYTE* px = &p.bgra[size_t(y * p.width + x) * 4];
  return uLONG(px[2]) << 16 | uLONG(px[1]) << 8 | px[0];
}

bool Near(win32::COLORREF c, uLONG rgb, int tolerance) {
  const int r = int(c & 0xFF), g = int(c >> 8 & 0xFF), b = int(c >> 16 & 0xFF);
  return std::abs(r - int(rgb >> 16 & 0xFF)) <= tolerance && std::abs(g - int(rgb >> 8 & 0xFF)) <= tolerance &&
         std::abs(b - int(rgb & 0xFF)) <= tolerance;
}

// The blocks drawn twice their size with their top-left corner at (left, top): every third pixel
// checked; the first one off is reported.
::testing::AssertionResult StretchedTwice(win32::HDC dc, sLONG left, sLONG top, const VPictPixels& source,
                                          int tolerance) {
  for (sLONG y = 0; y < 64; y += 3)
    for (sLONG x = 0; x < 64; x += 3)
      if (Compared(x / 2, y / 2, tolerance) &&
          !Near(win32::GetPixel(dc, left + x, top + y), RgbAt(source, x / 2, y / 2), tolerance))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
  return ::testing::AssertionSuccess();
}

class QuickTimeCodecsTest : public GraphicsToolboxTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(GetLiveQuickTimeHandleCount(), 0);
    GraphicsToolboxTest::TearDown();
  }
};

}  // namespace

TEST_F(QuickTimeCodecsTest, PngAndJpegBytesBecomePicturesOfTheirPixels) {
  const VPictPixels source = Blocks();
  struct Case {
    const char* extension;
    uLONG type;
    int tolerance;
  };
  for (const Case& c : {Case{"png", kPNG, 0}, Case{"jpg", kJPEG, 40}, Case{"bmp", kBMP, 0}}) {
    const std::vector<uBYTE> file = Encoded(source, c.extension);
    sLONG error = -1;
    QTHandle picture = QTImportPictureFromMemory(file.data(), sLONG(file.size()), c.type, &error);
    ASSERT_NE(picture, nullptr) << c.extension;
    EXPECT_EQ(error, 0);
    const std::vector<uBYTE> pict = BytesOf(picture);
    FreeQuickTimeHandle(picture);
    // A QuickTime picture: big-endian header, frame (0, 0, 32, 32).
    ASSERT_GT(pict.size(), 10u);
    const uBYTE frame[8] = {0, 0, 0, 0, 0, 32, 0, 32};
    EXPECT_EQ(std::memcmp(&pict[2], frame, 8), 0) << c.extension;
    VPictPixels back;
    ASSERT_EQ(ReadPictPixels(pict.data(), sLONG(pict.size()), back), 0) << c.extension;
    ExpectPixelsNear(back, source, c.tolerance, c.extension);
  }
}

TEST_F(QuickTimeCodecsTest, WhatCannotBeImportedAnswersNullAndItsError) {
  std::vector<uBYTE> png = Encoded(Blocks(), "png");
  sLONG error = -1;
  EXPECT_EQ(QTImportPictureFromMemory(png.data(), sLONG(png.size()), 0, &error), nullptr);
  EXPECT_EQ(error, 0) << "file type 0";
  // Sized at once: GCC 12 optimising takes a resize that grows for a copy past the old end
  // (-Warray-bounds), which cannot happen.
  std::vector<uBYTE> damaged(png.size(), 0x5A);
  std::copy(png.begin(), png.begin() + 40, damaged.begin());
  struct Case {
    const std::vector<uBYTE>* bytes;
    uLONG type;
    const char* what;
  };
  const std::vector<uBYTE> jpeg = Encoded(Blocks(), "jpg");
  const std::vector<uBYTE> notAPicture = {0, 1, 2, 3};
  for (const Case& c : {Case{&damaged, kPNG, "a damaged PNG"}, Case{&jpeg, kPNG, "a JPEG taken for a PNG"},
                        Case{&png, MakeFourCharCode('X', 'Y', 'Z', 'W'), "a type without a codec"},
                        Case{&notAPicture, MakeFourCharCode('P', 'I', 'C', 'T'), "a picture cut short"}}) {
    error = -1;
    EXPECT_EQ(QTImportPictureFromMemory(c.bytes->data(), sLONG(c.bytes->size()), c.type, &error), nullptr) << c.what;
    EXPECT_EQ(error, 600) << c.what;
  }
  EXPECT_EQ(MapQuickTimeImportError(-108), 100);
}

TEST_F(QuickTimeCodecsTest, APictureExportedToPngReadsBackTheSame) {
  const VPictPixels source = Blocks();
  sLONG error = -1;
  const std::vector<uBYTE> png = Encoded(source, "png");
  QTHandle picture = QTImportPictureFromMemory(png.data(), sLONG(png.size()), kPNG, &error);
  ASSERT_NE(picture, nullptr);
  for (const char* extension : {"png", "bmp"}) {
    QTHandle file = QTExportPictureToHandle(picture, extension[0] == 'p' ? kPNG : kBMP);
    ASSERT_NE(file, nullptr) << extension;
    const VPictPixels back = Decoded(BytesOf(file), extension);
    FreeQuickTimeHandle(file);
    ExpectPixelsNear(back, source, 0, extension);
  }
  QTHandle same = QTExportPictureToHandle(picture, MakeFourCharCode('P', 'I', 'C', 'T'));
  EXPECT_EQ(BytesOf(same), BytesOf(picture));
  FreeQuickTimeHandle(same);
  EXPECT_EQ(QTExportPictureToHandle(picture, MakeFourCharCode('X', 'Y', 'Z', 'W')), nullptr);
  FreeQuickTimeHandle(picture);
}

// A compressed picture's 0x8200 opcode, found by the opcode walk, played through the reader.
class CompressedOpcode {
 public:
  explicit CompressedOpcode(const std::vector<uBYTE>& pict) : fPict(pict) {
    VPtrStream stream(fPict.data(), sLONG(fPict.size()));
    VPictParser parser(&stream, false);
    EXPECT_EQ(parser.Open(), 0);
    stream.SetPos(0);
    fAt = parser.FindOpcode(sWORD(0x8200));
    EXPECT_GE(fAt, 0) << "the walk finds the opcode";
    if (fAt >= 0) {
      // ... and walks past it by its 32-bit length to the end.
      EXPECT_EQ(parser.FindOpcode(sWORD(0x00A1)), -1);
    }
    parser.Close();
    fNext = size_t(fAt + 2);
  }
  size_t Consumed() const { return fNext - size_t(fAt + 2); }
  sLONG DataLength() const {
    const uBYTE* p = &fPict[size_t(fAt + 2)];
    return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]);
  }
  void Draw(win32::HDC dc, const win32::RECT& r) {
    DrawCompressedPictureOpcode(
        dc,
        [this](void* buffer, sLONG count) {
          if (count < 0 || fNext + size_t(count) > fPict.size()) return false;
          std::memcpy(buffer, &fPict[fNext], size_t(count));
          fNext += size_t(count);
          return true;
        },
        r, 0x8200);
  }

 private:
  std::vector<uBYTE> fPict;
  sLONG fAt = -1;
  size_t fNext = 0;
};

TEST_F(QuickTimeCodecsTest, ACompressedImageIsCopiedAtItsSizeAndStretchedAtAnother) {
  const VPictPixels source = Blocks();
  const std::vector<uBYTE> png = Encoded(source, "png");
  sLONG error = 0;
  QTHandle picture = QTImportPictureFromMemory(png.data(), sLONG(png.size()), kPNG, &error);
  ASSERT_NE(picture, nullptr);
  for (uLONG codec : {MakeFourCharCode('j', 'p', 'e', 'g'), MakeFourCharCode('p', 'n', 'g', ' ')}) {
    const bool jpeg = codec == MakeFourCharCode('j', 'p', 'e', 'g');
    const int tolerance = jpeg ? 40 : 0;
    QTHandle compressed = NewQuickTimeHandle(0);
    ASSERT_EQ(QTCompressPicture(picture, compressed, 1023, codec), 0);
    const std::vector<uBYTE> pict = BytesOf(compressed);
    FreeQuickTimeHandle(compressed);
    // At its size: each pixel where it was, none outside.
    {
      VOffscreenPainter painter(40, 40, 32);
      win32::HDC dc = painter.GetDC();
      win32::PatBlt(dc, 0, 0, 40, 40, win32::BLACKNESS);
      CompressedOpcode opcode(pict);
      opcode.Draw(dc, win32::RECT{3, 4, 3 + 32, 4 + 32});
      EXPECT_EQ(opcode.Consumed(), size_t(opcode.DataLength()) + 4) << "all of its data read";
      for (sLONG y = 0; y < 32; ++y)
        for (sLONG x = 0; x < 32; ++x)
          if (Compared(x, y, tolerance)) {
            ASSERT_TRUE(Near(win32::GetPixel(dc, 3 + x, 4 + y), RgbAt(source, x, y), tolerance)) << x << "," << y;
          }
      EXPECT_EQ(win32::GetPixel(dc, 2, 4), win32::RGB(0, 0, 0));
      EXPECT_EQ(win32::GetPixel(dc, 35, 36), win32::RGB(0, 0, 0));
    }
    // Twice its size: each block twice as large.
    {
      VOffscreenPainter painter(70, 70, 32);
      win32::HDC dc = painter.GetDC();
      win32::PatBlt(dc, 0, 0, 70, 70, win32::BLACKNESS);
      CompressedOpcode opcode(pict);
      opcode.Draw(dc, win32::RECT{0, 0, 64, 64});
      EXPECT_TRUE(StretchedTwice(dc, 0, 0, source, tolerance));
      EXPECT_EQ(win32::GetPixel(dc, 64, 64), win32::RGB(0, 0, 0));
    }
  }
  FreeQuickTimeHandle(picture);
}

TEST_F(QuickTimeCodecsTest, OtherCodecsAndShortDataAreConsumedAndDrawNothing) {
  const std::vector<uBYTE> png = Encoded(Blocks(), "png");
  sLONG error = 0;
  QTHandle picture = QTImportPictureFromMemory(png.data(), sLONG(png.size()), kPNG, &error);
  QTHandle compressed = NewQuickTimeHandle(0);
  ASSERT_EQ(QTCompressPicture(picture, compressed, 512, MakeFourCharCode('p', 'n', 'g', ' ')), 0);
  EXPECT_EQ(QTCompressPicture(picture, compressed, 512, MakeFourCharCode('r', 'l', 'e', ' ')), -50);
  std::vector<uBYTE> pict = BytesOf(compressed);
  FreeQuickTimeHandle(compressed);
  FreeQuickTimeHandle(picture);
  // The image description's codec, renamed: after the header (10), version (4), header opcode
  // (26), highlight (2) and clip (12) comes 0x8200, its length, its fixed 68 bytes, then the
  // description.
  std::vector<uBYTE> other = pict;
  ASSERT_EQ(other.at(54), 0x82);
  const size_t description = 54 + 2 + 4 + 68;
  ASSERT_EQ(std::memcmp(&other[description + 4], "png ", 4), 0);
  std::memcpy(&other[description + 4], "rle ", 4);
  VOffscreenPainter painter(40, 40, 32);
  win32::HDC dc = painter.GetDC();
  win32::PatBlt(dc, 0, 0, 40, 40, win32::BLACKNESS);
  CompressedOpcode opcode(other);
  opcode.Draw(dc, win32::RECT{0, 0, 32, 32});
  EXPECT_EQ(opcode.Consumed(), size_t(opcode.DataLength()) + 4);
  for (sLONG y = 0; y < 40; ++y)
    for (sLONG x = 0; x < 40; ++x) ASSERT_EQ(win32::GetPixel(dc, x, y), win32::RGB(0, 0, 0));
  // A reader that runs dry part way stops the drawing; nothing is read past it.
  sLONG calls = 0;
  DrawCompressedPictureOpcode(
      dc,
      [&](void* buffer, sLONG count) {
        ++calls;
        if (count != 4) return false;
        const uBYTE length[4] = {0, 0, 0x10, 0};
        std::memcpy(buffer, length, 4);
        return true;
      },
      win32::RECT{0, 0, 16, 8}, 0x8200);
  EXPECT_EQ(calls, 2);
}

TEST_F(QuickTimeCodecsTest, PixelMapsCutShortOrTooLargeReadNothing) {
  const VPictPixels source = Blocks();
  std::vector<uBYTE> pict;
  ASSERT_EQ(WritePictFromPixels(source, pict), 0);
  VPictPixels back;
  ASSERT_EQ(ReadPictPixels(pict.data(), sLONG(pict.size()), back), 0);
  ExpectPixelsNear(back, source, 0, "whole");
  // Cut anywhere inside the rows: refused, and the exact-size copy shows no read past its end.
  for (size_t cut : {pict.size() - 3, pict.size() / 2, size_t(60)}) {
    std::vector<uBYTE> part(pict.begin(), pict.begin() + long(cut));
    EXPECT_NE(ReadPictPixels(part.data(), sLONG(part.size()), back), 0) << cut;
    EXPECT_TRUE(back.bgra.empty());
  }
  // Bounds of 10000 x 10000 are refused before any room is taken for them.
  std::vector<uBYTE> huge = pict;
  // 0x009A after the header, version, header opcode and clip; then its base, row bytes, bounds.
  ASSERT_EQ(huge.at(52), 0x00);
  ASSERT_EQ(huge.at(53), 0x9A);
  const size_t bounds = 52 + 2 + 4 + 2;
  for (int i : {4, 6}) huge[bounds + size_t(i)] = 0x27, huge[bounds + size_t(i) + 1] = 0x10;
  EXPECT_LT(ReadPictPixels(huge.data(), sLONG(huge.size()), back), 0);
  EXPECT_TRUE(back.bgra.empty());
}

namespace {

std::string WriteFile(const char* name, const std::vector<uBYTE>& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  return path;
}

}  // namespace

// Picture files become picture values, which the painter draws by their draw mode.
TEST_F(QuickTimeCodecsTest, PictureFilesLoadAsPicturesThePainterDraws) {
  const VPictPixels source = Blocks();
  std::vector<uBYTE> pictFile(512, 0);
  {
    std::vector<uBYTE> pict;
    ASSERT_EQ(WritePictFromPixels(source, pict), 0);
    // A file holds the picture big-endian throughout; the handle's header is the machine's.
    for (size_t i = 0; i < 10; i += 2) std::swap(pict[i], pict[i + 1]);
    pictFile.insert(pictFile.end(), pict.begin(), pict.end());
  }
  struct Case {
    const char* name;
    std::vector<uBYTE> bytes;
    int tolerance;
  };
  const Case cases[] = {{"codecs.png", Encoded(source, "png"), 0},
                        {"codecs.jpg", Encoded(source, "jpg"), 40},
                        {"codecs.pct", pictFile, 0}};
  for (const Case& c : cases) {
    VFile file(Utf8ToPathText(WriteFile(c.name, c.bytes)));
    auto* value = new VPictData;
    value->FromFile(file);
    VPicture picture(value);
    EXPECT_EQ(value->GetFirstError(), 0) << c.name;
    ASSERT_TRUE(value->HasData()) << c.name;
    sLONG w = 0, h = 0;
    value->GetSize(w, h);
    EXPECT_EQ(w, 32) << c.name;
    EXPECT_EQ(h, 32) << c.name;
    // Draw mode 5: stretched to the rectangle, here twice the picture's size.
    VOffscreenPainter painter(70, 70, 32);
    win32::PatBlt(painter.GetDC(), 0, 0, 70, 70, win32::BLACKNESS);
    picture.SetOrigin(2, 3);
    picture.SetSize(64, 64);
    picture.SetDrawMode(5);
    painter.DrawPicture(picture, 1.0);
    EXPECT_TRUE(StretchedTwice(painter.GetDC(), 2, 3, source, c.tolerance)) << c.name;
    EXPECT_EQ(win32::GetPixel(painter.GetDC(), 1, 3), win32::RGB(0, 0, 0)) << c.name;
    EXPECT_EQ(win32::GetPixel(painter.GetDC(), 66, 67), win32::RGB(0, 0, 0)) << c.name;
    EXPECT_NE(value->GetCachedRendition(), nullptr) << "made once and kept";
  }
  // A damaged file, a missing one: error 600 and no picture.
  std::vector<uBYTE> damaged = Encoded(source, "png");
  damaged.resize(60);
  for (const std::string& path : {WriteFile("damaged.png", damaged), ::testing::TempDir() + "missing.png"}) {
    VFile file(Utf8ToPathText(path));
    VPictData value;
    value.FromFile(file);
    EXPECT_EQ(value.GetFirstError(), 600) << path;
    EXPECT_FALSE(value.HasData()) << path;
  }
}

TEST_F(QuickTimeCodecsTest, ExportingToAPathWritesTheWholeFileOrLeavesTheOldOne) {
  const VPictPixels source = Blocks();
  const std::vector<uBYTE> png = Encoded(source, "png");
  sLONG error = 0;
  QTHandle picture = QTImportPictureFromMemory(png.data(), sLONG(png.size()), kPNG, &error);
  ASSERT_NE(picture, nullptr);
  std::string path = ::testing::TempDir() + "exported.png";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.resize(256, 0);
  ASSERT_EQ(ExportPictureWithQuickTime(buffer.data(), picture, kPNG, 0), 0);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uBYTE> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ExpectPixelsNear(Decoded(written, "png"), source, 0, "the file");
  // A format without an exporter leaves the file as it was.
  EXPECT_NE(ExportPictureWithQuickTime(buffer.data(), picture, MakeFourCharCode('X', 'Y', 'Z', 'W'), 0), 0);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::vector<uBYTE>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), written);
  // A folder that does not exist: an error, nothing left behind.
  std::string nowhere = ::testing::TempDir() + "no-such-folder/exported.png";
  std::vector<char> bad(nowhere.begin(), nowhere.end());
  bad.resize(256, 0);
  EXPECT_NE(ExportPictureWithQuickTime(bad.data(), picture, kPNG, 0), 0);
  FreeQuickTimeHandle(picture);
}

TEST_F(QuickTimeCodecsTest, AMetafileValueOfAPixelMapPictureHoldsItsPixels) {
  const VPictPixels source = Blocks();
  std::vector<uBYTE> pict;
  ASSERT_EQ(WritePictFromPixels(source, pict), 0);
  VPictData picture(pict.data(), sLONG(pict.size()));
  VEmfData metafile(picture);
  ASSERT_TRUE(metafile.HasData());
  VOffscreenPainter painter(40, 40, 32);
  win32::PatBlt(painter.GetDC(), 0, 0, 40, 40, win32::BLACKNESS);
  const win32::RECT at{4, 4, 36, 36};
  win32::PlayEnhMetaFile(painter.GetDC(), static_cast<win32::HENHMETAFILE>(metafile.GetHandle()), &at);
  for (sLONG y = 0; y < 32; ++y)
    for (sLONG x = 0; x < 32; ++x)
      ASSERT_TRUE(Near(win32::GetPixel(painter.GetDC(), 4 + x, 4 + y), RgbAt(source, x, y), 0)) << x << "," << y;
  // A picture of no pixel map (header, version, clip and end) converts to nothing.
  const std::vector<uBYTE> bare = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x11, 0x02, 0xFF, 0x00, 0xFF};
  VPictData empty(bare.data(), sLONG(bare.size()));
  VEmfData none(empty);
  EXPECT_FALSE(none.HasData());
}

// Pictures of every depth the writer makes read back to their colours.
TEST_F(QuickTimeCodecsTest, PixelMapsOfEveryDepthReadBackToTheirColours) {
  // 10 x 3: indexed through a table of four colours, or direct at 16 bits (5 bits a channel).
  const uBYTE table[16] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 0};  // black, red, green, white
  const uLONG rgbOfIndex[4] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
  auto index = [](sLONG x, sLONG y) { return (x + y) % 4; };
  for (sLONG depth : {2, 4, 8, 16}) {
    const sLONG stride = depth == 16 ? 20 : ((10 * depth + 31) / 32) * 4;
    std::vector<uBYTE> bits(size_t(stride) * 3, 0);
    for (sLONG y = 0; y < 3; ++y)
      for (sLONG x = 0; x < 10; ++x) {
        const sLONG i = index(x, y);
        if (depth == 16) {
          const uLONG rgb = rgbOfIndex[i];
          const uLONG v = (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);
          bits[size_t(y * stride + 2 * x)] = uBYTE(v);
          bits[size_t(y * stride + 2 * x + 1)] = uBYTE(v >> 8);
        } else {
          const sLONG bit = x * depth;
          bits[size_t(y * stride + bit / 8)] |= uBYTE(i << (8 - depth - bit % 8));
        }
      }
    VPictBitmap b;
    b.frameWidth = b.width = 10;
    b.frameHeight = b.height = 3;
    b.depth = depth;
    b.stride = stride;
    b.bits = bits.data();
    b.colors = table;
    b.colorCount = 4;
    std::vector<uBYTE> pict;
    ASSERT_EQ(WritePictFromBitmap(b, pict), 0) << depth;
    VPictPixels back;
    ASSERT_EQ(ReadPictPixels(pict.data(), sLONG(pict.size()), back), 0) << depth;
    ASSERT_EQ(back.width, 10);
    ASSERT_EQ(back.height, 3);
    for (sLONG y = 0; y < 3; ++y)
      for (sLONG x = 0; x < 10; ++x) EXPECT_EQ(RgbAt(back, x, y), rgbOfIndex[index(x, y)]) << depth << ": " << x << "," << y;
  }
}

// A compressed picture (its pixels in one JPEG or PNG image opcode) draws by its draw mode too.
TEST_F(QuickTimeCodecsTest, ACompressedPictureDrawsItsImageByItsDrawMode) {
  const VPictPixels source = Blocks();
  const std::vector<uBYTE> png = Encoded(source, "png");
  sLONG error = 0;
  QTHandle picture = QTImportPictureFromMemory(png.data(), sLONG(png.size()), kPNG, &error);
  ASSERT_NE(picture, nullptr);
  for (uLONG codec : {MakeFourCharCode('p', 'n', 'g', ' '), MakeFourCharCode('j', 'p', 'e', 'g')}) {
    const int tolerance = codec == MakeFourCharCode('p', 'n', 'g', ' ') ? 0 : 40;
    QTHandle compressed = NewQuickTimeHandle(0);
    ASSERT_EQ(QTCompressPicture(picture, compressed, 1023, codec), 0);
    std::vector<uBYTE> bytes = BytesOf(compressed);
    FreeQuickTimeHandle(compressed);
    for (size_t i = 0; i < 10; i += 2) std::swap(bytes[i], bytes[i + 1]);  // the handle's header order
    VPicture shown(new VPictData(bytes.data(), sLONG(bytes.size())));
    VOffscreenPainter painter(70, 70, 32);
    win32::PatBlt(painter.GetDC(), 0, 0, 70, 70, win32::BLACKNESS);
    shown.SetOrigin(2, 3);
    shown.SetSize(64, 64);
    shown.SetDrawMode(5);
    painter.DrawPicture(shown, 1.0);
    EXPECT_TRUE(StretchedTwice(painter.GetDC(), 2, 3, source, tolerance));
    EXPECT_EQ(win32::GetPixel(painter.GetDC(), 66, 67), win32::RGB(0, 0, 0));
  }
  FreeQuickTimeHandle(picture);
}

namespace {

// A picture of one direct pixel map written byte by byte as the format lays it out (the header
// is the writer's, for a picture of that size): rows given already stored.
std::vector<uBYTE> DirectPixelPicture(sLONG width, sLONG height, sLONG pixelSize, sLONG packType, sLONG rowBytes,
                                      const std::vector<uBYTE>& rows) {
  VPictPixels frame;
  frame.width = width;
  frame.height = height;
  frame.bgra.assign(size_t(width) * size_t(height) * 4, 0);
  std::vector<uBYTE> pict;
  if (WritePictFromPixels(frame, pict) != 0 || pict.size() < 54 || pict[53] != 0x9A) return {};
  pict.resize(52);
  auto word = [&](sLONG v) {
    pict.push_back(uBYTE(v >> 8));
    pict.push_back(uBYTE(v));
  };
  auto rect = [&] {
    for (sLONG v : {sLONG(0), sLONG(0), height, width}) word(v);
  };
  word(0x009A);
  word(0), word(0xFF);  // base address
  word(0x8000 | rowBytes);
  rect();
  word(0);  // version
  word(packType);
  word(0), word(0);                          // pack size
  word(72), word(0), word(72), word(0);      // resolutions
  word(16);                                  // direct pixels
  word(pixelSize);
  word(3), word(pixelSize == 16 ? 5 : 8);    // components and their size
  for (int i = 0; i < 6; ++i) word(0);       // plane bytes, table, reserved
  rect();
  rect();
  word(0);  // mode
  pict.insert(pict.end(), rows.begin(), rows.end());
  if (pict.size() & 1) pict.push_back(0);
  word(0x00FF);
  return pict;
}

}  // namespace

// 16-bit rows are packed by words, and rows under 8 bytes are stored as they are whatever the
// packing says: pictures of other programs read to their colours, not only the writer's own.
TEST_F(QuickTimeCodecsTest, SixteenBitRowsPackByWordsAndShortRowsAreStoredAsTheyAre) {
  // 10 x 2 at 16 bits, packed: ten red words as one repeat, then green and blue words as literals.
  std::vector<uBYTE> rows = {3, 0xF7, 0x7C, 0x00, 21, 9};
  for (int i = 0; i < 10; ++i) {
    rows.push_back(i % 2 ? 0x00 : 0x03);
    rows.push_back(i % 2 ? 0x1F : 0xE0);
  }
  std::vector<uBYTE> pict = DirectPixelPicture(10, 2, 16, 3, 20, rows);
  ASSERT_FALSE(pict.empty());
  VPictPixels back;
  ASSERT_EQ(ReadPictPixels(pict.data(), sLONG(pict.size()), back), 0);
  ASSERT_EQ(back.width, 10);
  for (sLONG x = 0; x < 10; ++x) {
    EXPECT_EQ(RgbAt(back, x, 0), 0xFF0000u) << x;
    EXPECT_EQ(RgbAt(back, x, 1), x % 2 ? 0x0000FFu : 0x00FF00u) << x;
  }
  // 1 x 2 at 32 bits asked packed by components: 4 row bytes are stored unpacked, pad byte first.
  pict = DirectPixelPicture(1, 2, 32, 4, 4, {0, 0xFF, 0, 0, 0, 0, 0, 0xFF});
  ASSERT_FALSE(pict.empty());
  ASSERT_EQ(ReadPictPixels(pict.data(), sLONG(pict.size()), back), 0);
  EXPECT_EQ(RgbAt(back, 0, 0), 0xFF0000u);
  EXPECT_EQ(RgbAt(back, 0, 1), 0x0000FFu);
  // The writer stores such rows the same way, and reads them back.
  VPictPixels one;
  one.width = 1;
  one.height = 1;
  one.bgra = {0x33, 0x22, 0x11, 0xFF};
  ASSERT_EQ(WritePictFromPixels(one, pict), 0);
  ASSERT_EQ(ReadPictPixels(pict.data(), sLONG(pict.size()), back), 0);
  EXPECT_EQ(RgbAt(back, 0, 0), 0x112233u);
}

// The codecs' formats are QuickTime's importers and exporters: each found in order, described,
// opened, and answering its MIME type, extension and file type; searches that cannot match find
// nothing, and the atom lists read nothing past their data.
TEST_F(QuickTimeCodecsTest, TheCodecsAreTheGraphicsImportersAndExporters) {
  EXPECT_EQ(StartQuickTime(), 0x07008000);
  const auto names = [](uLONG type, uLONG flags = 0, uLONG mask = 0) {
    QTComponentDescription looked;
    looked.componentType = type;
    looked.componentFlags = flags;
    looked.componentFlagsMask = mask;
    std::vector<std::string> found;
    for (QTComponent c = FindNextComponent(nullptr, looked); c; c = FindNextComponent(c, looked)) {
      QTHandle name = NewQuickTimeHandle(1);
      QTComponentDescription d;
      EXPECT_EQ(GetComponentInfo(c, &d, name, nullptr), 0);
      EXPECT_EQ(d.componentType, type);
      const char* bytes = LockQuickTimeHandle(name);
      found.emplace_back(bytes + 1, size_t(uBYTE(bytes[0])));
      UnlockQuickTimeHandle(name);
      FreeQuickTimeHandle(name);
    }
    return found;
  };
  EXPECT_EQ(names(kQTImporterType), (std::vector<std::string>{"PNG", "JPEG", "GIF", "BMP", "PICT"}));
  std::vector<std::string> exporters{"PNG", "JPEG", "BMP", "PICT"};
  if (HasPictureCodec(MakeFourCharCode('G', 'I', 'F', 'f'), true)) exporters.insert(exporters.begin() + 2, "GIF");
  EXPECT_EQ(names(kQTExporterType), exporters);
  EXPECT_TRUE(names(kQTImporterType, 0x1000, 0x1000).empty()) << "no component has flags";
  EXPECT_EQ(names(kQTImporterType, 0, 0x1000).size(), 5u) << "a mask with no flags asked finds all";
  EXPECT_EQ(names(MakeFourCharCode('s', 'c', 'd', 'i')), std::vector<std::string>{"Image compression"});

  // An exporter's defaults: the file type, 'ogle', and the extension's characters in memory.
  QTComponentInstance jpeg = OpenDefaultComponent(kQTExporterType, kJPEG);
  ASSERT_NE(jpeg, nullptr);
  uLONG type = 0, creator = 0, extension = 0;
  EXPECT_EQ(GraphicsExportGetDefaultFileTypeAndCreator(jpeg, &type, &creator), 0);
  EXPECT_EQ(type, kJPEG);
  EXPECT_EQ(creator, MakeFourCharCode('o', 'g', 'l', 'e'));
  EXPECT_EQ(GraphicsExportGetDefaultFileNameExtension(jpeg, &extension), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&extension), 4), "jpg ");
  QTAtomContainer list = nullptr;
  ASSERT_EQ(GraphicsExportGetMIMETypeList(jpeg, &list), 0);
  const auto text = [](QTAtomContainer from, QTAtom parent, uLONG kind, sWORD index) {
    char bytes[64] = {};
    sLONG size = -1;
    const QTAtom atom = QTFindChildByIndex(from, parent, kind, index, nullptr);
    return QTCopyAtomDataToPtr(from, atom, true, 63, bytes, &size) == 0 ? std::string(bytes, size_t(size)) : "?";
  };
  EXPECT_EQ(QTCountChildrenOfType(list, 0, MakeFourCharCode('m', 'i', 'm', 'e')), 1);
  EXPECT_EQ(text(list, 0, MakeFourCharCode('m', 'i', 'm', 'e'), 1), "image/jpeg");
  EXPECT_EQ(text(list, 0, MakeFourCharCode('e', 'x', 't', ' '), 1), "jpg");
  // Data larger than the buffer: refused unless less will do, and then cut to the buffer.
  char four[4];
  sLONG size = 0;
  const QTAtom mime = QTFindChildByIndex(list, 0, MakeFourCharCode('m', 'i', 'm', 'e'), 1, nullptr);
  EXPECT_NE(QTCopyAtomDataToPtr(list, mime, false, 4, four, &size), 0);
  EXPECT_EQ(QTCopyAtomDataToPtr(list, mime, true, 4, four, &size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(QTFindChildByIndex(list, 0, MakeFourCharCode('m', 'i', 'm', 'e'), 2, nullptr), 0);
  EXPECT_NE(QTCopyAtomDataToPtr(list, 99, true, 4, four, &size), 0);
  // A container cut short reads only its whole atoms.
  ASSERT_TRUE(ResizeQuickTimeHandle(list, GetQuickTimeHandleSize(list) - 1));
  EXPECT_EQ(QTCountChildrenOfType(list, 0, MakeFourCharCode('e', 'x', 't', ' ')), 0);
  EXPECT_EQ(QTCountChildrenOfType(list, 0, MakeFourCharCode('m', 'i', 'm', 'e')), 1);
  FreeQuickTimeHandle(list);
  // An importer answers no exporter's calls, and the exporter no importer's.
  EXPECT_NE(GraphicsImportGetMIMETypeList(jpeg, &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(CloseComponent(jpeg), 0);

  // The picture importer's export kinds: one per exporter, with file type, extension, description.
  QTComponentInstance pict = OpenDefaultComponent(kQTImporterType, MakeFourCharCode('P', 'I', 'C', 'T'));
  ASSERT_NE(pict, nullptr);
  EXPECT_NE(GraphicsExportGetDefaultFileNameExtension(pict, &extension), 0);
  ASSERT_EQ(GraphicsImportGetExportImageTypeList(pict, &list), 0);
  const uLONG expo = MakeFourCharCode('e', 'x', 'p', 'o');
  ASSERT_EQ(QTCountChildrenOfType(list, 0, expo), sWORD(exporters.size()));
  const QTAtom second = QTFindChildByIndex(list, 0, expo, 2, nullptr);
  uLONG fileType = 0;
  EXPECT_EQ(QTCopyAtomDataToPtr(list, QTFindChildByIndex(list, second, MakeFourCharCode('f', 't', 'y', 'p'), 1, nullptr),
                                false, 4, &fileType, &size),
            0);
  EXPECT_EQ(fileType, kJPEG);
  EXPECT_EQ(text(list, second, MakeFourCharCode('d', 'e', 's', 'c'), 1), "JPEG File Interchange Format");
  FreeQuickTimeHandle(list);
  CloseComponent(pict);
  // What is not one of the components is refused.
  EXPECT_NE(CloseComponent(nullptr), 0);
  QTComponentInstance none = reinterpret_cast<QTComponentInstance>(&size);
  EXPECT_NE(OpenComponent(none, &pict), 0);
  EXPECT_EQ(pict, nullptr);
  EXPECT_EQ(FindNextComponent(none, QTComponentDescription{}), nullptr);
}

// An exporter's input and output set from two tasks at once are both kept: each setter changes
// its own field of the instance, never writing back a copy taken before the other's change.
TEST_F(QuickTimeCodecsTest, AnExportersInputAndOutputSetAtOnceAreBothKept) {
  EXPECT_EQ(StartQuickTime(), 0x07008000);
  const std::vector<uBYTE> png = Encoded(Blocks(), "png");
  sLONG error = -1;
  QTHandle picture = QTImportPictureFromMemory(png.data(), sLONG(png.size()), kPNG, &error);
  ASSERT_NE(picture, nullptr);
  QTHandle output = NewQuickTimeHandle(0);
  QTGWorld world = nullptr;
  ASSERT_EQ(QTNewGWorld(&world, 4, 4), 0);
  for (int round = 0; round < 300; ++round) {
    QTComponentInstance exporter = OpenDefaultComponent(kQTExporterType, kBMP);
    ASSERT_NE(exporter, nullptr);
    std::atomic<int> ready{0};
    auto together = [&ready] {
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
    };
    std::thread input([&] {
      together();
      for (int i = 0; i < 20; ++i) {
        GraphicsExportSetInputGWorld(exporter, world);
        GraphicsExportSetInputPicture(exporter, picture);
      }
    });
    std::thread out([&] {
      together();
      for (int i = 0; i < 20; ++i) GraphicsExportSetOutputHandle(exporter, output);
    });
    input.join();
    out.join();
    sLONG size = 0;
    ASSERT_EQ(GraphicsExportDoExport(exporter, &size), 0) << "round " << round;
    // The picture was the input last set, not the world (4 x 4) set before it.
    const VPictPixels back = Decoded(BytesOf(output), "bmp");
    ASSERT_EQ(back.width, 32) << "round " << round;
    CloseComponent(exporter);
  }
  // Each setter's own answers: a null argument, a component of the other kind, one closed.
  QTComponentInstance exporter = OpenDefaultComponent(kQTExporterType, kBMP);
  QTComponentInstance importer = OpenDefaultComponent(kQTImporterType, kPNG);
  ASSERT_NE(exporter, nullptr);
  ASSERT_NE(importer, nullptr);
  struct Case {
    QTComponentInstance on;
    bool given;
    sWORD answer;
  };
  for (const Case& c : {Case{exporter, true, 0}, Case{exporter, false, -50}, Case{importer, true, -2010}}) {
    EXPECT_EQ(GraphicsExportSetInputPicture(c.on, c.given ? picture : nullptr), c.answer);
    EXPECT_EQ(GraphicsExportSetInputGWorld(c.on, c.given ? world : nullptr), c.answer);
    EXPECT_EQ(GraphicsExportSetOutputHandle(c.on, c.given ? output : nullptr), c.answer);
  }
  EXPECT_EQ(CloseComponent(exporter), 0);
  EXPECT_EQ(GraphicsExportSetOutputHandle(exporter, output), -2003);
  EXPECT_EQ(GraphicsImportSetDataReference(exporter, nullptr, 0), -2003);
  CloseComponent(importer);
  DisposeGWorld(world);
  FreeQuickTimeHandle(output);
  FreeQuickTimeHandle(picture);
}

// A picture file of pixels becomes, in place or into another file, a picture file of one JPEG
// image opcode that draws the same pixels; a file that is not a picture is left as it was.
TEST_F(QuickTimeCodecsTest, PictureFilesAreCompressedWhole) {
  const VPictPixels source = Blocks();
  std::vector<uBYTE> pict;
  {
    const std::vector<uBYTE> png = Encoded(source, "png");
    QTHandle picture = QTImportPictureFromMemory(png.data(), sLONG(png.size()), kPNG, nullptr);
    ASSERT_NE(picture, nullptr);
    pict = BytesOf(picture);
    FreeQuickTimeHandle(picture);
  }
  // Sized at once: GCC 12 optimising takes an insert after a sized head for a copy past its end
  // (-Warray-bounds), which cannot happen.
  std::vector<uBYTE> file(512 + pict.size(), 0x5A);
  std::copy(pict.begin(), pict.end(), file.begin() + 512);
  const std::string from = ::testing::TempDir() + "compress-source.pct", to = ::testing::TempDir() + "compress-out.pct";
  const auto write = [](const std::string& path, const std::vector<uBYTE>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uBYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  write(from, file);
  std::remove(to.c_str());
  const uLONG jpegCodec = MakeFourCharCode('j', 'p', 'e', 'g');
  ASSERT_EQ(QTCompressPictureFile(from.c_str(), to.c_str(), 900, jpegCodec), 0);
  EXPECT_EQ(read(from), file) << "the source stays";
  const std::vector<uBYTE> out = read(to);
  ASSERT_GT(out.size(), 512u + 10);
  EXPECT_EQ(std::vector<uBYTE>(out.begin(), out.begin() + 512), std::vector<uBYTE>(512, 0x5A)) << "the file header kept";
  const std::vector<uBYTE> compressed(out.begin() + 512, out.end());
  {
    // The image it holds draws the blocks.
    VOffscreenPainter painter(32, 32, 32);
    win32::HDC dc = painter.GetDC();
    CompressedOpcode opcode(compressed);
    opcode.Draw(dc, win32::RECT{0, 0, 32, 32});
    for (sLONG y = 0; y < 32; ++y)
      for (sLONG x = 0; x < 32; ++x)
        if (Compared(x, y, 40)) {
          ASSERT_TRUE(Near(win32::GetPixel(dc, x, y), RgbAt(source, x, y), 40)) << x << "," << y;
        }
  }

  // In place, without a destination.
  ASSERT_EQ(QTCompressPictureFile(from.c_str(), nullptr, 900, jpegCodec), 0);
  EXPECT_EQ(read(from).size(), out.size());
  // Not a picture of pixels, or a codec not offered: an error and the files as they were.
  const std::vector<uBYTE> junk(600, 0x11);
  write(from, junk);
  EXPECT_NE(QTCompressPictureFile(from.c_str(), to.c_str(), 900, jpegCodec), 0);
  EXPECT_EQ(read(from), junk);
  EXPECT_EQ(read(to), out);
  write(from, file);
  EXPECT_EQ(QTCompressPictureFile(from.c_str(), to.c_str(), 900, MakeFourCharCode('r', 'l', 'e', ' ')), -50);
  EXPECT_EQ(read(to), out);
  EXPECT_EQ(QTCompressPictureFile((::testing::TempDir() + "none.pct").c_str(), to.c_str(), 900, jpegCodec), -43);
  std::remove(to.c_str());

  // Started, the toolbox's conversion to JPEG leaves the JPEG file alone in the picture file's place.
  ASSERT_EQ(QTStartup(), 0x07008000);
  VFile picture(Utf8ToPathText(from));
  EXPECT_EQ(QTExportPictureFileAsJPEG(picture, picture, 700, false), 0);
  const std::string jpegPath = ::testing::TempDir() + "compress-source.jpg";
  const std::vector<uBYTE> jpeg = read(jpegPath);
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  ExpectPixelsNear(Decoded(jpeg, "jpg"), source, 24, "the JPEG file");
  EXPECT_TRUE(read(from).empty()) << "the picture file is gone";
  QTShutdown();
  std::remove(jpegPath.c_str());
}

// The toolbox's list of formats: empty until QuickTime starts, then one entry per exporter with
// its name, file type, creator and extension.
TEST_F(QuickTimeCodecsTest, TheToolboxListsTheFormatsOnceQuickTimeStarted) {
  QTShutdown();
  VArrayListPtrOf<VObject*>* none = GetQTImportExportComponents(kQTExporterType);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetCount(), 0);
  none->SetCount(0, false);
  delete none;

  ASSERT_EQ(QTStartup(), 0x07008000);
  VArrayListPtrOf<VObject*>* list = GetQTImportExportComponents(kQTExporterType);
  ASSERT_NE(list, nullptr);
  const sLONG expected = HasPictureCodec(MakeFourCharCode('G', 'I', 'F', 'f'), true) ? 5 : 4;
  ASSERT_EQ(list->GetCount(), expected);
  auto* jpeg = static_cast<VQT_IEComponentInfo*>(list->GetAt(2));
  EXPECT_EQ(jpeg->GetComponentType(), kQTExporterType);
  EXPECT_EQ(jpeg->GetComponentSubType(), kJPEG);
  VStr<255> name;
  name.SetCString("JPEG", kCharSetAnsi);
  EXPECT_EQ(jpeg->GetName().Compare(name, 0), 0);
  EXPECT_EQ(jpeg->GetFileType(), kJPEG);
  EXPECT_EQ(jpeg->GetCreator(), MakeFourCharCode('o', 'g', 'l', 'e'));
  const uLONG extension = jpeg->GetExtension();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&extension), 4), "jpg ");
  // Importers answer no exporter's calls: their file fields stay 0.
  VArrayListPtrOf<VObject*>* importers = GetQTImportExportComponents(kQTImporterType);
  ASSERT_EQ(importers->GetCount(), 5);
  auto* png = static_cast<VQT_IEComponentInfo*>(importers->GetAt(1));
  EXPECT_EQ(png->GetComponentSubType(), kPNG);
  EXPECT_EQ(png->GetFileType(), 0u);
  EXPECT_EQ(png->GetExtension(), 0u);
  for (auto* l : {list, importers}) {
    l->SetCount(0, false);
    delete l;
  }
  QTShutdown();
}
