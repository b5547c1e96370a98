#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_Meta.h"
#include "platform/pictor/VPictureMetadata.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

// A 32 x 24 test picture: four coloured quarters, a diagonal, and (when asked) a transparent
// band and a half-transparent square.
VRefPtr<VDrawSurface> MakePixels(bool withAlpha, bool fewColours) {
  VRefPtr<VDrawSurface> s = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(32, 24));
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(s.Get()));
  gc->SetAntiAliasing(false);
  const VColor colours[4] = {VColor(255, 0, 0), VColor(0, 128, 0), VColor(0, 0, 255), VColor(250, 200, 20)};
  for (int i = 0; i < 4; ++i) {
    gc->SetFillColor(colours[i]);
    gc->FillRect(VRect((i % 2) * 16, (i / 2) * 12, 16, 12));
  }
  if (!fewColours) {
    for (int x = 0; x < 32; ++x) {
      gc->SetFillColor(VColor(uBYTE(x * 8), uBYTE(255 - x * 8), uBYTE(x * 4)));
      gc->FillRect(VRect(x, 20, 1, 4));
    }
  }
  gc->SetLineColor(VColor(0, 0, 0));
  gc->QDDrawLine(0, 0, 23, 23);
  if (withAlpha) {
    gc->EraseRect(VRect(0, 10, 32, 2));
    if (!fewColours) {
      gc->EraseRect(VRect(24, 2, 4, 4));
      gc->SetFillColor(VColor(0, 0, 255, 128));
      gc->FillRect(VRect(24, 2, 4, 4));
    }
  }
  gc->Flush();
  return s;
}

// A smooth 32 x 24 picture, as photographs are: what JPEG keeps well.
VRefPtr<VDrawSurface> MakeSmooth() {
  VRefPtr<VDrawSurface> s = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(32, 24));
  uBYTE* p = s->GetPixelsForWrite();
  for (sLONG y = 0; y < 24; ++y)
    for (sLONG x = 0; x < 32; ++x) {
      const uLONG v = 0xFF000000u | uLONG(60 + x * 4) << 16 | uLONG(40 + y * 6) << 8 | uLONG(200 - x * 2 - y * 2);
      std::memcpy(p + y * s->GetStride() + x * 4, &v, 4);
    }
  s->MarkDirty();
  return s;
}

VRefPtr<VPictureCodec> Codec(const char* id) {
  VPictureCodecFactoryRef factory;
  return VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString(id)));
}

std::vector<uBYTE> Encode(const char* id, VDrawSurface* pixels, const VValueBag* settings = nullptr) {
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(pixels));
  std::vector<uBYTE> out;
  EXPECT_EQ(Codec(id)->Encode(*data, settings, out), VE_OK) << id;
  return out;
}

// Decoding through the generic road: a picture of the bytes, drawn into pixels.
VError DecodeAny(const std::vector<uBYTE>& bytes, VRefPtr<VDrawSurface>& out) {
  VPicture picture;
  picture.FromData(bytes.data(), bytes.size());
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(1));
  if (!data) return MakePictorError(kPictorErr_Empty);
  if (VError err = data->Load(); err != VE_OK) return err;
  out = VRefPtr<VDrawSurface>::Adopt(data->CreateBitmap());
  return out ? VE_OK : MakePictorError(kPictorErr_UnknownFormat);
}

void PutBE32(std::vector<uBYTE>& out, uLONG v) {
  for (int i = 3; i >= 0; --i) out.push_back(uBYTE(v >> (8 * i)));
}

void AddChunk(std::vector<uBYTE>& png, const char* type, const std::vector<uBYTE>& body) {
  PutBE32(png, uLONG(body.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  PutBE32(png, uLONG(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// The filter byte of each row of a PNG of 8-bit RGBA rows, not interlaced; empty when its data
// does not inflate to whole rows.
std::vector<uBYTE> PngRowFilters(const std::vector<uBYTE>& png) {
  uLONG width = 0, height = 0;
  std::vector<uBYTE> idat;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uLONG length = uLONG(png[at]) << 24 | uLONG(png[at + 1]) << 16 | uLONG(png[at + 2]) << 8 | png[at + 3];
    const uBYTE* body = png.data() + at + 8;
    if (std::memcmp(png.data() + at + 4, "IHDR", 4) == 0) {
      width = uLONG(body[0]) << 24 | uLONG(body[1]) << 16 | uLONG(body[2]) << 8 | body[3];
      height = uLONG(body[4]) << 24 | uLONG(body[5]) << 16 | uLONG(body[6]) << 8 | body[7];
    } else if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) {
      idat.insert(idat.end(), body, body + length);
    }
    at += 12 + length;
  }
  const size_t stride = size_t(width) * 4 + 1;
  std::vector<uBYTE> raw(stride * height + 1);
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, idat.data(), uLong(idat.size())) != Z_OK || size != stride * height) return {};
  std::vector<uBYTE> filters;
  for (uLONG y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
  return filters;
}

const char* kSVG =
    "<?xml version=\"1.0\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">"
    "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/>"
    "<circle cx=\"30\" cy=\"10\" r=\"8\" fill=\"#0000ff\"/></svg>";

}  // namespace

TEST(Codecs, RoundTripsKeepThePixels) {
  struct Case {
    const char* id;
    bool alpha, fewColours, smooth;
    sLONG tolerance;      // per channel
    sLONG8 maxDifferent;  // pixels over the tolerance
    bool fast = false;    // the settings ask for speed
  } cases[] = {
      {sCodec_png, true, false, false, 1, 0},
      {sCodec_png, true, false, false, 1, 0, true},
      {sCodec_png, false, false, true, 1, 0, true},
      {sCodec_bmp, true, false, false, 1, 0},
      {sCodec_gif, true, true, false, 0, 0},  // few colours: the palette is exact
      {sCodec_jpg, false, false, true, 8, 0},  // lossy, but close on a smooth picture
  };
  VValueBag fast;
  fast.SetBool(VString("fast"), true);
  for (const Case& c : cases) {
    VRefPtr<VDrawSurface> original = c.smooth ? MakeSmooth() : MakePixels(c.alpha, c.fewColours);
    std::vector<uBYTE> bytes = Encode(c.id, original.Get(), c.fast ? &fast : nullptr);
    ASSERT_FALSE(bytes.empty()) << c.id;
    VPictureCodecFactoryRef factory;
    VRefPtr<VPictureCodec> found = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoder(bytes.data(), bytes.size()));
    ASSERT_TRUE(found) << c.id;
    EXPECT_EQ(found->GetDefaultIdentifier(), VString(c.id));
    VRefPtr<VDrawSurface> decoded;
    ASSERT_EQ(DecodeAny(bytes, decoded), VE_OK) << c.id << ": " << PictorGetLastErrorDetail().ToUTF8();
    EXPECT_LE(VDrawSurface::CountDifferentPixels(*original, *decoded, c.tolerance), c.maxDifferent) << c.id;
    EXPECT_GE(VDrawSurface::CountDifferentPixels(*original, *decoded, c.tolerance), 0) << c.id;
    // The same bytes made into picture data by the codec and by the factory, which finds it.
    VRefPtr<VPictureData> byCodec = VRefPtr<VPictureData>::Adopt(found->CreatePictDataFromBytes(std::vector<uBYTE>(bytes)));
    VRefPtr<VPictureData> byFactory = VRefPtr<VPictureData>::Adopt(factory->CreatePictureData(std::vector<uBYTE>(bytes)));
    for (VPictureData* data : {byCodec.Get(), byFactory.Get()}) {
      ASSERT_TRUE(data) << c.id;
      EXPECT_EQ(data->GetDecoder(), found.Get()) << c.id;
      EXPECT_EQ(data->GetData(), bytes) << c.id;
    }
  }
  EXPECT_EQ(VPictureCodecFactoryRef()->CreatePictureData(std::vector<uBYTE>{'n', 'o', 'n', 'e'}), nullptr);
  EXPECT_EQ(VPictureCodecFactoryRef()->CreatePictureData(std::vector<uBYTE>{}), nullptr);
  // The GIF of a picture of many colours maps them onto its cube: near, not equal.
  VRefPtr<VDrawSurface> many = MakePixels(false, false);
  VRefPtr<VDrawSurface> decoded;
  ASSERT_EQ(DecodeAny(Encode(sCodec_gif, many.Get()), decoded), VE_OK);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*many, *decoded, 26), 0);

  // A PNG made fast has no row filtered; libpng otherwise filters most rows of such a picture.
  // Snapshots and goldens are written so.
  VRefPtr<VDrawSurface> pixels = MakePixels(true, false);
  const std::vector<uBYTE> filteredRows = PngRowFilters(Encode(sCodec_png, pixels.Get()));
  EXPECT_EQ(filteredRows.size(), 24u);
  EXPECT_GT(std::count_if(filteredRows.begin(), filteredRows.end(), [](uBYTE f) { return f != 0; }), 0);
  EXPECT_EQ(PngRowFilters(Encode(sCodec_png, pixels.Get(), &fast)), std::vector<uBYTE>(24, 0));
  const std::string file = testing::TempDir() + "codecs-fast.png";
  ASSERT_EQ(pixels->WritePNG(VFilePath(VString(file.c_str()))), VE_OK);
  std::vector<uBYTE> written;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) written.push_back(uBYTE(c));
    std::fclose(f);
  }
  std::remove(file.c_str());
  EXPECT_EQ(PngRowFilters(written), std::vector<uBYTE>(24, 0));
  VRefPtr<VDrawSurface> readBack;
  ASSERT_EQ(DecodeAny(written, readBack), VE_OK);
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*pixels, *readBack, 1), 0);

  // JPEG quality follows the settings bag.
  VValueBag low, high;
  low.SetReal(VString("quality"), 0.1);
  high.SetReal(VString("quality"), 0.95);
  EXPECT_LT(Encode(sCodec_jpg, many.Get(), &low).size(), Encode(sCodec_jpg, many.Get(), &high).size());
}

TEST(Codecs, SvgDrawsAtAnySize) {
  VPicture svg;
  svg.FromData(kSVG, std::strlen(kSVG));
  EXPECT_EQ(svg.GetWidth(), 40);
  EXPECT_EQ(svg.GetHeight(), 20);
  for (GReal scale : {1.0, 5.0}) {
    VRefPtr<VGraphicContext> gc =
        VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(40 * scale, 20 * scale));
    ASSERT_EQ(gc->DrawPicture(svg, VRect(0, 0, 40 * scale, 20 * scale)), VE_OK);
    gc->Flush();
    const VDrawSurface& s = *gc->GetDrawSurface();
    EXPECT_EQ(PixelText(s, sLONG(10 * scale), sLONG(10 * scale)), "#FF0000FF") << scale;
    EXPECT_EQ(PixelText(s, sLONG(30 * scale), sLONG(10 * scale)), "#0000FFFF") << scale;
    EXPECT_EQ(PixelText(s, sLONG(39 * scale), sLONG(1 * scale)), "#00000000") << scale;
    // The circle's edge is smooth at any size: partly covered pixels exist at its border.
    sLONG partial = 0;
    for (sLONG x = sLONG(20 * scale); x < s.GetPixelWidth(); ++x) {
      const uBYTE a = s.GetPixelColor(x, sLONG(10 * scale)).GetAlpha();
      partial += a > 0 && a < 255;
    }
    EXPECT_GE(partial, 1) << scale;
  }
}

namespace {

// Whether the process has the library mapped (the name opens nothing that is not there).
bool LibraryLoaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

bool SVGLibraryLoaded() { return LibraryLoaded("librsvg-2.so.2"); }

}  // namespace

TEST(Codecs, SvgLibraryLoadsAtTheFirstSvgPicture) {
  // In a fresh process: another test of this run may have drawn an SVG picture already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Pictures of other kinds leave it out.
        if (SVGLibraryLoaded()) std::_Exit(1);
        VRefPtr<VDrawSurface> decoded;
        if (DecodeAny(Encode(sCodec_png, MakePixels(false, true).Get()), decoded) != VE_OK) std::_Exit(2);
        if (SVGLibraryLoaded()) std::_Exit(2);
        VPicture svg;
        svg.FromData(kSVG, std::strlen(kSVG));
        if (svg.GetWidth() != 40 || svg.GetHeight() != 20) std::_Exit(3);
        std::_Exit(SVGLibraryLoaded() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Codecs, MetadataLibraryLoadsAtTheFirstMetadataAsked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Encoding and decoding leave it out.
        VRefPtr<VDrawSurface> decoded;
        const std::vector<uBYTE> jpeg = Encode(sCodec_jpg, MakePixels(false, true).Get());
        if (DecodeAny(jpeg, decoded) != VE_OK || LibraryLoaded("libexiv2.so.27")) std::_Exit(1);
        VValueBag metadata;
        SetPictureMetadataItem(metadata, VString("IPTC"), VString("Keywords"), {VString("one"), VString("two")});
        std::vector<uBYTE> tagged = jpeg;
        if (WritePictureMetadata(tagged, metadata) != VE_OK) std::_Exit(2);
        VValueBag read;
        std::vector<VString> keywords;
        if (!ReadPictureMetadata(tagged.data(), tagged.size(), read)) std::_Exit(3);
        GetPictureMetadataItem(read, VString("IPTC"), VString("Keywords"), keywords);
        if (keywords.size() != 2 || keywords[1].ToUTF8() != "two") std::_Exit(4);
        std::_Exit(LibraryLoaded("libexiv2.so.27") ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Codecs, HugeHeadersAreRefusedBeforeAnyPixelIsAllocated) {
  std::vector<uBYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uBYTE> ihdr;
  PutBE32(ihdr, 100000);
  PutBE32(ihdr, 100000);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  AddChunk(png, "IHDR", ihdr);
  AddChunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  AddChunk(png, "IEND", {});

  // A BMP of 30000 x 30000 (within each side, over the pixel count) and a GIF screen as wide
  // as GIF allows.
  std::vector<uBYTE> bmp(54, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40;
  bmp[18] = 0x30, bmp[19] = 0x75, bmp[22] = 0x30, bmp[23] = 0x75;  // 30000 each
  bmp[26] = 1, bmp[28] = 24;
  std::vector<uBYTE> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                            0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 255, 255, 255, 2, 2, 0x44, 0x01, 0, 0x3B};
  // A JPEG start of frame claiming 60000 x 60000.
  std::vector<uBYTE> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xEA, 0x60, 0xEA, 0x60, 1, 1, 0x11, 0, 0xFF, 0xD9};

  for (const auto* bytes : {&png, &bmp, &gif, &jpeg}) {
    const sLONG8 before = VPictureData_Bitmap::GetAllocatedPixelBytes();
    VRefPtr<VDrawSurface> out;
    const VError err = DecodeAny(*bytes, out);
    EXPECT_NE(err, VE_OK);
    EXPECT_FALSE(out);
    EXPECT_EQ(VPictureData_Bitmap::GetAllocatedPixelBytes(), before) << PictorGetLastErrorDetail().ToUTF8();
  }
  VRefPtr<VDrawSurface> out;
  EXPECT_TRUE(IsPictorError(DecodeAny(png, out), kPictorErr_TooLarge)) << PictorGetLastErrorDetail().ToUTF8();
}

// Truncated and flipped data, for every decoder: each damaged input gives an error or a
// picture within the limits, never a crash or a sanitizer report. The table stays small so the
// run stays short.
TEST(Codecs, DamagedDataNeverCrashesADecoder) {
  std::vector<std::pair<std::string, std::vector<uBYTE>>> seeds;
  VRefPtr<VDrawSurface> pixels = MakePixels(true, false);
  for (const char* id : {sCodec_png, sCodec_jpg, sCodec_gif, sCodec_bmp}) seeds.emplace_back(id, Encode(id, pixels.Get()));
  seeds.emplace_back(".gif/few", Encode(sCodec_gif, MakePixels(true, true).Get()));
  seeds.emplace_back(".svg", std::vector<uBYTE>(kSVG, kSVG + std::strlen(kSVG)));
  {
    VPicture a, b;
    a.FromData(seeds[0].second.data(), seeds[0].second.size());
    b.FromData(seeds[3].second.data(), seeds[3].second.size());
    b.Translate(3, 4);
    VRefPtr<VPictureData> meta = VRefPtr<VPictureData>::Adopt(VPictureData_Meta::Create(a, b, VPictureData_Meta::kSuperimposed, 5, 5));
    seeds.emplace_back(".qzmeta", meta->GetData());
    VPicture both(a);
    VRefPtr<VPictureData> second = VRefPtr<VPictureData>::Adopt(b.RetainNthPictData(1));
    both.AppendPictData(second.Get(), false);
    both.SetSourceFileName(VString("both.pic"));
    std::vector<uBYTE> blob;
    ASSERT_EQ(both.SaveToBlob(blob), VE_OK);
    seeds.emplace_back(".pic", blob);
  }
  size_t inputs = 0, decoded = 0;
  for (const auto& [name, seed] : seeds) {
    std::vector<std::vector<uBYTE>> damaged;
    for (size_t cut : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(13), size_t(20), size_t(33), size_t(60),
                       seed.size() / 4, seed.size() / 2, seed.size() * 3 / 4, seed.size() - 1})
      if (cut < seed.size()) damaged.emplace_back(seed.begin(), seed.begin() + long(cut));
    const size_t step = std::max<size_t>(1, seed.size() / 60);
    for (size_t pos = 0; pos < seed.size(); pos += step)
      for (uBYTE value : {uBYTE(0x00), uBYTE(0xFF), uBYTE(seed[pos] ^ 0x80)}) {
        std::vector<uBYTE> flipped(seed);
        flipped[pos] = value;
        damaged.push_back(std::move(flipped));
      }
    for (const std::vector<uBYTE>& bytes : damaged) {
      ++inputs;
      VRefPtr<VDrawSurface> out;
      if (DecodeAny(bytes, out) != VE_OK) continue;
      ++decoded;
      ASSERT_TRUE(out) << name;
      EXPECT_TRUE(VDrawSurface::IsAcceptableSize(out->GetPixelWidth(), out->GetPixelHeight())) << name;
    }
  }
  EXPECT_GT(inputs, 1000u);
  EXPECT_LT(decoded, inputs);  // damage is noticed
}
