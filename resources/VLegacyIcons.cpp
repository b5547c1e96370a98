#include "resources/VLegacyIcons.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/graphics/VColorIcon.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxIconSide = oldbox::kMaxColorIconSide;

// Big-endian reads that never pass the end: a short read gives false.
class BigEndianReader {
 public:
  explicit BigEndianReader(const std::vector<uBYTE>& bytes) : fBytes(bytes) {}
  bool Word(size_t at, uWORD& out) const {
    if (at > fBytes.size() || fBytes.size() - at < 2) return false;
    out = uWORD(fBytes[at] << 8 | fBytes[at + 1]);
    return true;
  }
  bool Has(size_t at, size_t count) const { return at <= fBytes.size() && fBytes.size() - at >= count; }
  uBYTE Byte(size_t at) const { return fBytes[at]; }

 private:
  const std::vector<uBYTE>& fBytes;
};

// A bitmap's row bytes (flags masked off) and its size from its bounds; false for an empty or
// oversized one.
struct BitMapShape {
  sLONG rowBytes = 0, width = 0, height = 0;
};

bool ReadShape(const BigEndianReader& in, size_t at, uWORD flagMask, BitMapShape& out) {
  uWORD rowBytes, top, left, bottom, right;
  if (!in.Word(at, rowBytes) || !in.Word(at + 2, top) || !in.Word(at + 4, left) || !in.Word(at + 6, bottom) ||
      !in.Word(at + 8, right))
    return false;
  out.rowBytes = rowBytes & flagMask;
  out.width = sLONG(sWORD(right)) - sLONG(sWORD(left));
  out.height = sLONG(sWORD(bottom)) - sLONG(sWORD(top));
  return out.width >= 0 && out.height >= 0 && out.width <= kMaxIconSide && out.height <= kMaxIconSide;
}

bool BitAt(const BigEndianReader& in, size_t rows, const BitMapShape& shape, sLONG x, sLONG y) {
  if (x >= shape.width || y >= shape.height) return false;
  return in.Byte(rows + size_t(y) * size_t(shape.rowBytes) + size_t(x / 8)) & (0x80 >> (x % 8));
}

uLONG Opaque(uWORD red, uWORD green, uWORD blue) {
  return 0xFF000000u | uLONG(red >> 8) << 16 | uLONG(green >> 8) << 8 | uLONG(blue >> 8);
}

VPicture* PictureOfPixels(sLONG width, sLONG height, const std::vector<uLONG>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return nullptr;
  VRefPtr<VDrawSurface> surface;
  if (VPictureData_Bitmap::AllocateSurface(width, height, surface) != VE_OK || !surface) return nullptr;
  uBYTE* data = surface->GetPixelsForWrite();
  for (sLONG y = 0; y < height; ++y)
    std::memcpy(data + size_t(y) * size_t(surface->GetStride()), &pixels[size_t(y) * size_t(width)],
                size_t(width) * sizeof(uLONG));
  surface->MarkDirty();
  VRefPtr<VPictureData> picture = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  return picture ? new VPicture(picture.Get()) : nullptr;
}

}  // namespace

bool PrepareColorIcon(const std::vector<uBYTE>& cicn, VPreparedColorIcon& out) {
  out = VPreparedColorIcon();
  oldbox::VColorIconLayout layout;
  if (!oldbox::ReadColorIconLayout(cicn.data(), cicn.size(), layout)) return false;
  const oldbox::VMacPixMap& px = layout.pixels;
  const sLONG pixelSize = px.pixelSize;
  const bool direct = pixelSize == 16 || pixelSize == 32;
  const size_t rowBytes = px.rowBytes & 0x3FFF;
  const auto word = [](const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); };
  // Colours by their entry's value; a value no entry gives is read as a position (device tables).
  uLONG colours[256] = {};
  bool given[256] = {};
  for (sLONG i = 0; i < px.colorCount; ++i) {
    const uBYTE* entry = px.colors + size_t(i) * 8;
    const uWORD value = word(entry);
    const uLONG colour = Opaque(word(entry + 2), word(entry + 4), word(entry + 6));
    if (!given[i]) colours[i] = colour;
    if (value < 256) colours[value] = colour, given[value] = true;
  }
  const oldbox::VMacBitMap& mask = layout.mask;
  const sLONG maskWidth = sLONG(mask.right) - mask.left, maskHeight = sLONG(mask.bottom) - mask.top;
  const size_t maskRowBytes = mask.rowBytes & 0x7FFF;
  out.width = sLONG(px.right) - px.left;
  out.height = sLONG(px.bottom) - px.top;
  out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
  const bool masked = maskRowBytes > 0 && maskHeight > 0;
  for (sLONG y = 0; y < out.height; ++y)
    for (sLONG x = 0; x < out.width; ++x) {
      if (masked && (x >= maskWidth || y >= maskHeight ||
                     !(mask.bits[size_t(y) * maskRowBytes + size_t(x / 8)] & (0x80 >> (x % 8)))))
        continue;
      const uBYTE* row = px.bits + size_t(y) * rowBytes;
      uLONG& pixel = out.pixels[size_t(y) * size_t(out.width) + size_t(x)];
      if (pixelSize == 32) {
        const uBYTE* at = row + size_t(x) * 4;
        pixel = 0xFF000000u | uLONG(at[1]) << 16 | uLONG(at[2]) << 8 | at[3];
      } else if (direct) {
        const uWORD v = word(row + size_t(x) * 2);
        const auto c = [&](int shift) { return uLONG((v >> shift) & 31) * 255 / 31; };
        pixel = 0xFF000000u | c(10) << 16 | c(5) << 8 | c(0);
      } else {
        const sLONG bit = x * pixelSize;
        const uBYTE byte = row[bit / 8];
        pixel = colours[uBYTE((byte >> (8 - pixelSize - bit % 8)) & ((1 << pixelSize) - 1))];
      }
    }
  return true;
}

VPicture* NewPictureFromColorIcon(const VPreparedColorIcon& icon) {
  return PictureOfPixels(icon.width, icon.height, icon.pixels);
}

namespace {

// The pixels of a QuickDraw picture as the compatibility layer draws it; null without the layer
// or for a picture it cannot draw.
VDrawSurface* DrawnPict(const std::vector<uBYTE>& pict) {
  if (pict.empty() || !VPicture::GetQDBridge()) return nullptr;
  VPicture source;
  source.FromMacPicHandle(pict.data(), pict.size());
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(source.RetainNthPictData(1));
  return data ? data->CreateBitmap() : nullptr;
}

}  // namespace

VPicture* MaskedPictureToPicture(const std::vector<uBYTE>& pict, const std::vector<uBYTE>& maskPict) {
  VRefPtr<VDrawSurface> drawn = VRefPtr<VDrawSurface>::Adopt(DrawnPict(pict));
  if (!drawn) return nullptr;
  const sLONG width = drawn->GetPixelWidth(), height = drawn->GetPixelHeight();
  VRefPtr<VDrawSurface> mask = VRefPtr<VDrawSurface>::Adopt(DrawnPict(maskPict));
  if (!mask) return nullptr;
  std::vector<uLONG> pixels(size_t(width) * size_t(height), 0);
  // Outside the mask's frame nothing is kept.
  const sLONG maskWidth = std::min(width, mask->GetPixelWidth()), maskHeight = std::min(height, mask->GetPixelHeight());
  for (sLONG y = 0; y < maskHeight; ++y) {
    const uBYTE* from = drawn->GetPixels() + size_t(y) * size_t(drawn->GetStride());
    const uBYTE* dark = mask->GetPixels() + size_t(y) * size_t(mask->GetStride());
    for (sLONG x = 0; x < maskWidth; ++x) {
      // Premultiplied: how much of the mask is painted, less how light it is painted.
      const uLONG grey = (dark[4 * x + 2] * 299u + dark[4 * x + 1] * 587u + dark[4 * x] * 114u + 500) / 1000;
      const uLONG keep = dark[4 * x + 3] > grey ? dark[4 * x + 3] - grey : 0;
      uLONG out = 0;
      for (int c = 0; c < 4; ++c) out |= (uLONG(from[4 * x + c]) * keep / 255) << (8 * c);
      pixels[size_t(y) * size_t(width) + size_t(x)] = out;
    }
  }
  return PictureOfPixels(width, height, pixels);
}

VPicture* MakeMaskedPicture(const std::vector<uBYTE>& pict, const std::vector<uBYTE>& maskBytes) {
  const BigEndianReader in(maskBytes);
  BitMapShape mask;
  if (!ReadShape(in, 0, 0x3FFF, mask) || sLONG8(mask.rowBytes) * 8 < mask.width ||
      !in.Has(10, size_t(mask.rowBytes) * size_t(mask.height)))
    return nullptr;
  VPicture source;
  source.FromMacPicHandle(pict.data(), pict.size());
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(source.RetainNthPictData(1));
  // Only the compatibility layer draws a PICT: without it the masked picture would be blank.
  if (!VPicture::GetQDBridge() || !data) return nullptr;
  VRefPtr<VDrawSurface> drawn = VRefPtr<VDrawSurface>::Adopt(data->CreateBitmap());
  if (!drawn) return nullptr;
  const sLONG width = drawn->GetPixelWidth(), height = drawn->GetPixelHeight();
  std::vector<uLONG> pixels(size_t(width) * size_t(height), 0);
  const uBYTE* rows = drawn->GetPixels();
  // Outside the mask's bounds nothing is kept.
  for (sLONG y = 0; y < height; ++y)
    for (sLONG x = 0; x < width; ++x)
      if (BitAt(in, 10, mask, x, y))
        std::memcpy(&pixels[size_t(y) * size_t(width) + size_t(x)], rows + size_t(y) * size_t(drawn->GetStride()) + size_t(x) * 4, 4);
  return PictureOfPixels(width, height, pixels);
}
