// The variants of each format that other programs write: palettes, grey levels, 16 bits,
// interlacing, progressive JPEG, the many bitmap headers. Files are made here with the format
// libraries themselves (or by hand for bitmaps) and read back through the codecs.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstring>

#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

VRefPtr<VDrawSurface> Decode(const std::vector<uBYTE>& bytes, VError* outError = nullptr) {
  VPicture picture;
  picture.FromData(bytes.data(), bytes.size());
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(1));
  const VError err = data ? data->Load() : MakePictorError(kPictorErr_Empty);
  if (outError) *outError = err;
  auto* bitmap = dynamic_cast<VPictureData_Bitmap*>(data.Get());
  return VRefPtr<VDrawSurface>(err == VE_OK && bitmap ? bitmap->GetSurface() : nullptr);
}

// ---- PNG written by libpng in the colour types other programs use.

void WritePng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uBYTE>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

std::vector<uBYTE> MakePng(int colorType, int depth, bool interlaced, const std::vector<std::vector<uBYTE>>& rows,
                           const std::vector<png_color>& palette = {}, const std::vector<uBYTE>& trns = {}) {
  std::vector<uBYTE> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write the test file";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WritePng, nullptr);
  const png_uint_32 height = png_uint_32(rows.size());
  const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  const png_uint_32 width = png_uint_32(rows[0].size() * 8 / (size_t(depth) * size_t(channels)));
  png_set_IHDR(png, info, width, height, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---- GIF written by giflib, interlaced, with a transparent index.

int WriteGif(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uBYTE>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

std::vector<uBYTE> MakeInterlacedGif(int width, int height, int transparentIndex) {
  std::vector<uBYTE> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteGif, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  GifByteType gce[4] = {1, 0, 0, GifByteType(transparentIndex)};
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
  EGifPutImageDesc(gif, 0, 0, width, height, true, nullptr);
  // Row y has colour y % 4; interlaced rows go in four passes.
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) {
      std::fill(line.begin(), line.end(), GifPixelType(y % 4));
      EGifPutLine(gif, line.data(), width);
    }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return out;
}

// ---- A progressive JPEG of a smooth picture.

std::vector<uBYTE> MakeProgressiveJpeg(int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width));
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < width; ++x) row[size_t(x)] = JSAMPLE(x * 4 + cinfo.next_scanline);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uBYTE> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// ---- Bitmaps by hand.

void LE16(std::vector<uBYTE>& b, uLONG v) { b.push_back(uBYTE(v)); b.push_back(uBYTE(v >> 8)); }
void LE32(std::vector<uBYTE>& b, uLONG v) { LE16(b, v & 0xFFFF); LE16(b, v >> 16); }

// A bitmap with a 40-byte header (or a 12-byte core header), its palette and pixel rows
// (bottom row first unless the height is negative), each row padded to 4 bytes here.
std::vector<uBYTE> MakeBmp(bool core, sLONG width, sLONG height, int bits, uLONG compression,
                           const std::vector<uLONG>& palette, const std::vector<std::vector<uBYTE>>& rows) {
  std::vector<uBYTE> pixels;
  for (const auto& r : rows) {
    pixels.insert(pixels.end(), r.begin(), r.end());
    while (pixels.size() % 4) pixels.push_back(0);
  }
  const uLONG dib = core ? 12 : 40, entry = core ? 3 : 4;
  const uLONG off = 14 + dib + uLONG(palette.size()) * entry;
  std::vector<uBYTE> b = {'B', 'M'};
  LE32(b, off + uLONG(pixels.size()));
  LE32(b, 0);
  LE32(b, off);
  LE32(b, dib);
  if (core) {
    LE16(b, uLONG(width));
    LE16(b, uLONG(height));
    LE16(b, 1);
    LE16(b, uLONG(bits));
  } else {
    LE32(b, uLONG(width));
    LE32(b, uLONG(height));
    LE16(b, 1);
    LE16(b, uLONG(bits));
    LE32(b, compression);
    LE32(b, uLONG(pixels.size()));
    LE32(b, 2835);
    LE32(b, 2835);
    LE32(b, uLONG(palette.size()));
    LE32(b, 0);
  }
  for (uLONG c : palette) {
    b.push_back(uBYTE(c));
    b.push_back(uBYTE(c >> 8));
    b.push_back(uBYTE(c >> 16));
    if (!core) b.push_back(0);
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

}  // namespace

TEST(CodecVariants, PngColourTypesAndInterlacing) {
  // Palette with a transparent entry: 2 x 2, 8 bits.
  {
    std::vector<uBYTE> png = MakePng(PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1}, {2, 0}},
                                     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {255, 0});
    VRefPtr<VDrawSurface> s = Decode(png);
    ASSERT_TRUE(s) << PictorGetLastErrorDetail().ToUTF8();
    EXPECT_EQ(PixelText(*s, 0, 0), "#FF0000FF");
    EXPECT_EQ(PixelText(*s, 1, 0), "#00000000");  // entry 1 is transparent
    EXPECT_EQ(PixelText(*s, 0, 1), "#0000FFFF");
  }
  // Grey, 16 bits: 1 x 2 (big-endian samples).
  {
    VRefPtr<VDrawSurface> s = Decode(MakePng(PNG_COLOR_TYPE_GRAY, 16, false, {{0xFF, 0xFF}, {0x80, 0x00}}));
    ASSERT_TRUE(s);
    EXPECT_EQ(PixelText(*s, 0, 0), "#FFFFFFFF");
    EXPECT_EQ(PixelText(*s, 0, 1), "#808080FF");
  }
  // Grey with alpha: 1 x 1, half transparent white.
  {
    VRefPtr<VDrawSurface> s = Decode(MakePng(PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{0xFF, 0x80}}));
    ASSERT_TRUE(s);
    const VColor c = s->GetPixelColor(0, 0);
    EXPECT_EQ(c.GetAlpha(), 0x80);
    EXPECT_GE(c.GetRed(), 0xFD);
  }
  // Adam7-interlaced RGB, 9 x 9: every pixel comes back where it belongs.
  {
    std::vector<std::vector<uBYTE>> rows(9);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) rows[size_t(y)].insert(rows[size_t(y)].end(), {uBYTE(x * 25), uBYTE(y * 25), 7});
    VRefPtr<VDrawSurface> s = Decode(MakePng(PNG_COLOR_TYPE_RGB, 8, true, rows));
    ASSERT_TRUE(s);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x) {
        const VColor c = s->GetPixelColor(x, y);
        ASSERT_EQ(c.GetRed(), x * 25);
        ASSERT_EQ(c.GetGreen(), y * 25);
      }
  }
}

TEST(CodecVariants, InterlacedGifWithTransparency) {
  VRefPtr<VDrawSurface> s = Decode(MakeInterlacedGif(5, 11, 3));
  ASSERT_TRUE(s) << PictorGetLastErrorDetail().ToUTF8();
  const char* expected[4] = {"#FF0000FF", "#00FF00FF", "#0000FFFF", "#00000000"};
  for (int y = 0; y < 11; ++y) EXPECT_EQ(PixelText(*s, 2, y), expected[y % 4]) << y;
}

TEST(CodecVariants, ProgressiveGreyJpeg) {
  VRefPtr<VDrawSurface> s = Decode(MakeProgressiveJpeg(40, 30));
  ASSERT_TRUE(s) << PictorGetLastErrorDetail().ToUTF8();
  EXPECT_EQ(s->GetPixelWidth(), 40);
  for (int x : {0, 20, 39}) {
    const VColor c = s->GetPixelColor(x, 10);
    EXPECT_NEAR(c.GetRed(), x * 4 + 10, 3) << x;
    EXPECT_EQ(c.GetRed(), c.GetBlue());
  }
}

TEST(CodecVariants, BitmapHeadersAndDepths) {
  const uLONG red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
  struct Case {
    const char* name;
    std::vector<uBYTE> bytes;
    sLONG x, y;
    const char* expected;
  } cases[] = {
      // 24 bits, 3 x 2 bottom-up: the first row in the file is the bottom one.
      {"24 bits", MakeBmp(false, 3, 2, 24, 0, {}, {{0, 0, 255, 0, 0, 255, 0, 0, 255}, {255, 0, 0, 0, 255, 0, 0, 0, 255}}), 0, 0, "#0000FFFF"},
      {"24 bits bottom", MakeBmp(false, 3, 2, 24, 0, {}, {{0, 0, 255, 0, 0, 255, 0, 0, 255}, {255, 0, 0, 0, 255, 0, 0, 0, 255}}), 0, 1, "#FF0000FF"},
      {"top-down", MakeBmp(false, 3, -2, 24, 0, {}, {{0, 0, 255, 0, 0, 255, 0, 0, 255}, {255, 0, 0, 0, 255, 0, 0, 0, 255}}), 0, 0, "#FF0000FF"},
      {"core header", MakeBmp(true, 1, 1, 24, 0, {}, {{0, 255, 0}}), 0, 0, "#00FF00FF"},
      {"8-bit palette", MakeBmp(false, 3, 1, 8, 0, {red, green, blue}, {{2, 1, 0}}), 0, 0, "#0000FFFF"},
      {"4-bit palette", MakeBmp(false, 3, 1, 4, 0, {red, green, blue}, {{0x12, 0x00}}), 0, 0, "#00FF00FF"},
      {"4-bit second", MakeBmp(false, 3, 1, 4, 0, {red, green, blue}, {{0x12, 0x00}}), 1, 0, "#0000FFFF"},
      {"1-bit", MakeBmp(false, 9, 1, 1, 0, {0, white}, {{0x80, 0x80}}), 0, 0, "#FFFFFFFF"},
      {"1-bit ninth", MakeBmp(false, 9, 1, 1, 0, {0, white}, {{0x80, 0x80}}), 8, 0, "#FFFFFFFF"},
      {"1-bit second", MakeBmp(false, 9, 1, 1, 0, {0, white}, {{0x80, 0x80}}), 1, 0, "#000000FF"},
      {"16-bit 555", MakeBmp(false, 1, 1, 16, 0, {}, {{0x00, 0x7C}}), 0, 0, "#FF0000FF"},
  };
  for (const Case& c : cases) {
    VRefPtr<VDrawSurface> s = Decode(c.bytes);
    ASSERT_TRUE(s) << c.name << ": " << PictorGetLastErrorDetail().ToUTF8();
    EXPECT_EQ(PixelText(*s, c.x, c.y), c.expected) << c.name;
  }
  // Refused: compressed bitmaps, more colours than the palette holds, pixels past the end.
  VError err = VE_OK;
  EXPECT_FALSE(Decode(MakeBmp(false, 2, 2, 8, 1, {red}, {{0, 0}, {0, 0}}), &err));
  EXPECT_TRUE(IsPictorError(err, kPictorErr_Unsupported));
  std::vector<uBYTE> cut = MakeBmp(false, 3, 2, 24, 0, {}, {{0, 0, 255, 0, 0, 255, 0, 0, 255}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  cut.erase(cut.end() - 4, cut.end());
  EXPECT_FALSE(Decode(cut, &err));
  EXPECT_TRUE(IsPictorError(err, kPictorErr_BadData));
  // An index past the palette draws black rather than reading outside it.
  VRefPtr<VDrawSurface> s = Decode(MakeBmp(false, 1, 1, 8, 0, {red}, {{200}}));
  ASSERT_TRUE(s);
  EXPECT_EQ(PixelText(*s, 0, 0), "#000000FF");
}
