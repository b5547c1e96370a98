// Windows bitmaps, read and written here: 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed or
// with bit-field masks, bottom-up or top-down; OS/2 core headers too. Compressed (RLE) bitmaps
// are refused. Every offset and size of the headers is checked against the bytes there are.
// Written as 32-bit bit-field bitmaps with a version 4 header, so alpha survives.
#include <algorithm>
#include <cstring>

#include "platform/pictor/PictorCodecs.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

namespace {

constexpr uLONG kFileHeaderSize = 14;
constexpr uLONG kBI_RGB = 0, kBI_BITFIELDS = 3, kBI_ALPHABITFIELDS = 6;

uLONG LE16(const uBYTE* p) { return uLONG(p[0]) | uLONG(p[1]) << 8; }
uLONG LE32(const uBYTE* p) { return LE16(p) | LE16(p + 2) << 16; }
void PutLE16(std::vector<uBYTE>& out, uLONG v) { out.push_back(uBYTE(v)); out.push_back(uBYTE(v >> 8)); }
void PutLE32(std::vector<uBYTE>& out, uLONG v) { PutLE16(out, v & 0xFFFF); PutLE16(out, v >> 16); }

// A channel of a bit-field pixel scaled to 8 bits.
struct Channel {
  uLONG mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uLONG m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
  }
  uLONG Get(uLONG pixel) const {
    if (!mask || bits == 0) return 0;
    const uLONG v = (pixel & mask) >> shift;
    const uLONG max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return uLONG((uLONG8(v) * 255 + max / 2) / max);
  }
};

class VPictureCodec_BMP : public VPictureCodec_Bitmap {
 public:
  VPictureCodec_BMP() : VPictureCodec_Bitmap("BMP", {"bmp", "dib"}, {"image/bmp", "image/x-bmp", "image/x-ms-bmp"}, true) {
    AppendMacType(MakeOsType('B', 'M', 'P', 'f'));
  }

  bool ValidateData(const uBYTE* data, VSize size) const override {
    if (size < kFileHeaderSize + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const uLONG dib = LE32(data + kFileHeaderSize);
    return dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 || dib == 124;
  }

  VError DecodeBitmap(const uBYTE* data, VSize size, VRefPtr<VDrawSurface>& out) const override {
    if (!ValidateData(data, size)) return PictorFail(kPictorErr_BadData, "BMP: not a bitmap");
    const uBYTE* dib = data + kFileHeaderSize;
    const uLONG dibSize = LE32(dib);
    if (sLONG8(kFileHeaderSize) + dibSize > sLONG8(size)) return PictorFail(kPictorErr_BadData, "BMP: truncated header");
    const uLONG offBits = LE32(data + 10);
    sLONG8 width, height;
    uLONG planes, bitCount, compression = kBI_RGB, colorsUsed = 0;
    uLONG masks[4] = {0, 0, 0, 0};
    VSize paletteEntry = 4;
    if (dibSize == 12) {
      width = LE16(dib + 4);
      height = sWORD(LE16(dib + 6));
      planes = LE16(dib + 8);
      bitCount = LE16(dib + 10);
      paletteEntry = 3;
    } else {
      width = sLONG(LE32(dib + 4));
      height = sLONG(LE32(dib + 8));
      planes = LE16(dib + 12);
      bitCount = LE16(dib + 14);
      compression = LE32(dib + 16);
      colorsUsed = LE32(dib + 32);
    }
    VSize pos = kFileHeaderSize + dibSize;
    if (compression == kBI_BITFIELDS || compression == kBI_ALPHABITFIELDS) {
      const int count = compression == kBI_ALPHABITFIELDS ? 4 : 3;
      if (dibSize >= 52) {
        for (int i = 0; i < 4 && 40 + 4 * VSize(i) + 4 <= dibSize; ++i) masks[i] = LE32(dib + 40 + 4 * i);
      } else {
        if (pos + 4 * VSize(count) > size) return PictorFail(kPictorErr_BadData, "BMP: truncated masks");
        for (int i = 0; i < count; ++i) masks[i] = LE32(data + pos + 4 * i);
        pos += 4 * VSize(count);
      }
    } else if (compression != kBI_RGB) {
      return PictorFail(kPictorErr_Unsupported, "BMP: compressed bitmaps are not read");
    }
    if (planes != 1) return PictorFail(kPictorErr_BadData, "BMP: planes must be 1");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
      return PictorFail(kPictorErr_BadData, "BMP: unknown pixel size");
    if ((compression != kBI_RGB) && bitCount != 16 && bitCount != 32)
      return PictorFail(kPictorErr_BadData, "BMP: bit fields need 16 or 32 bits a pixel");
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    if (width <= 0 || height <= 0) return PictorFail(kPictorErr_BadData, "BMP: a bitmap of no size");
    // Size first: nothing is allocated for a header that lies.
    if (!VDrawSurface::IsAcceptableSize(width, height)) return PictorFail(kPictorErr_TooLarge, "BMP: more pixels than allowed");

    // Palette.
    std::vector<uLONG> palette;
    if (bitCount <= 8) {
      const uLONG maxColors = 1u << bitCount;
      const uLONG count = colorsUsed == 0 ? maxColors : std::min(colorsUsed, maxColors);
      if (pos + VSize(count) * paletteEntry > size) return PictorFail(kPictorErr_BadData, "BMP: truncated palette");
      for (uLONG i = 0; i < count; ++i) {
        const uBYTE* e = data + pos + i * paletteEntry;
        palette.push_back(0xFF000000u | uLONG(e[2]) << 16 | uLONG(e[1]) << 8 | e[0]);
      }
    }
    const sLONG8 rowBytes = ((width * bitCount + 31) / 32) * 4;
    if (offBits < kFileHeaderSize + dibSize) return PictorFail(kPictorErr_BadData, "BMP: pixels inside the header");
    if (sLONG8(offBits) + rowBytes * height > sLONG8(size)) return PictorFail(kPictorErr_BadData, "BMP: truncated pixels");

    VRefPtr<VDrawSurface> surface;
    if (VError err = VPictureData_Bitmap::AllocateSurface(width, height, surface); err != VE_OK) return err;
    if (compression == kBI_RGB && bitCount == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (compression == kBI_RGB && bitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    uBYTE* pixels = surface->GetPixelsForWrite();
    const sLONG stride = surface->GetStride();
    for (sLONG8 y = 0; y < height; ++y) {
      const uBYTE* row = data + offBits + VSize(topDown ? y : height - 1 - y) * VSize(rowBytes);
      uLONG* target = reinterpret_cast<uLONG*>(pixels + size_t(y) * size_t(stride));
      for (sLONG8 x = 0; x < width; ++x) {
        uLONG argb;
        if (bitCount <= 8) {
          const uLONG bitPos = uLONG(x * bitCount);
          const uLONG index = (row[bitPos / 8] >> (8 - bitCount - bitPos % 8)) & ((1u << bitCount) - 1);
          argb = index < palette.size() ? palette[index] : 0xFF000000u;
        } else if (bitCount == 24) {
          const uBYTE* p = row + x * 3;
          argb = 0xFF000000u | uLONG(p[2]) << 16 | uLONG(p[1]) << 8 | p[0];
        } else {
          const uLONG v = bitCount == 16 ? LE16(row + x * 2) : LE32(row + x * 4);
          const uLONG a = alpha.mask ? alpha.Get(v) : 255;
          // Premultiplied for the surface.
          argb = a << 24 | (red.Get(v) * a / 255) << 16 | (green.Get(v) * a / 255) << 8 | (blue.Get(v) * a / 255);
        }
        target[x] = argb;
      }
    }
    surface->MarkDirty();
    out = surface;
    return VE_OK;
  }

  VError EncodeBitmap(const VDrawSurface& pixels, const VValueBag*, std::vector<uBYTE>& out) const override {
    out.clear();
    const uLONG width = uLONG(pixels.GetPixelWidth()), height = uLONG(pixels.GetPixelHeight());
    constexpr uLONG kV4Size = 108;
    const uLONG imageSize = width * height * 4;
    const uLONG offBits = kFileHeaderSize + kV4Size;
    out.reserve(offBits + imageSize);
    out.push_back('B');
    out.push_back('M');
    PutLE32(out, offBits + imageSize);
    PutLE32(out, 0);
    PutLE32(out, offBits);
    PutLE32(out, kV4Size);
    PutLE32(out, width);
    PutLE32(out, height);  // bottom-up
    PutLE16(out, 1);
    PutLE16(out, 32);
    PutLE32(out, kBI_BITFIELDS);
    PutLE32(out, imageSize);
    PutLE32(out, 2835);  // 72 dpi in pixels a metre
    PutLE32(out, 2835);
    PutLE32(out, 0);
    PutLE32(out, 0);
    PutLE32(out, 0x00FF0000);
    PutLE32(out, 0x0000FF00);
    PutLE32(out, 0x000000FF);
    PutLE32(out, 0xFF000000);
    PutLE32(out, 0x73524742);  // 'sRGB'
    out.resize(kFileHeaderSize + kV4Size, 0);  // colour space end points and gamma: unused
    const uBYTE* src = pixels.GetPixels();
    for (uLONG y = height; y-- > 0;) {
      const uLONG* row = reinterpret_cast<const uLONG*>(src + size_t(y) * size_t(pixels.GetStride()));
      for (uLONG x = 0; x < width; ++x) {
        const uLONG p = row[x], a = p >> 24;
        auto un = [a](uLONG c) { return a == 0 ? 0u : std::min<uLONG>(255, (c * 255 + a / 2) / a); };
        PutLE32(out, a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF));
      }
    }
    return VE_OK;
  }
};

}  // namespace

VPictureCodec* NewBMPCodec() { return new VPictureCodec_BMP; }

}  // namespace nexa
