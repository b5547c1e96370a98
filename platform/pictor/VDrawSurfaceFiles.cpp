#include <algorithm>
#include <cstdlib>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

VError VDrawSurface::WritePNG(const VFilePath& path) const {
  if (fKind != kImage) return VE_INVALID_PARAMETER;
  VPictureCodecFactoryRef factory;
  VRefPtr<VPictureCodec> png = VRefPtr<VPictureCodec>::Adopt(factory->RetainEncoderByIdentifier(VString(sCodec_png)));
  VRefPtr<VPictureData> data =
      VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(const_cast<VDrawSurface*>(this)));
  // Made fast: a suite writes thousands of snapshots and reads many back, and the slow way took a
  // third of a drawing sample's CPU. The files are larger, their pixels the same.
  VValueBag settings;
  settings.SetBool(VString("fast"), true);
  std::vector<uBYTE> bytes;
  if (VError err = png->Encode(*data, &settings, bytes); err != VE_OK) return err;
  return VFile(path).SetContent(bytes.data(), bytes.size());
}

VDrawSurface* VDrawSurface::ReadPNG(const VFilePath& path, VError* outError) {
  VPicture picture;
  VError err = picture.FromVFile(VFile(path));
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(err == VE_OK ? picture.RetainPictDataForDisplay() : nullptr);
  auto* bitmap = dynamic_cast<VPictureData_Bitmap*>(data.Get());
  VDrawSurface* surface = bitmap ? bitmap->GetSurface() : nullptr;
  if (!surface && err == VE_OK) err = PictorFail(kPictorErr_UnknownFormat, "not a bitmap");
  if (outError) *outError = err;
  if (surface) surface->Retain();
  return surface;
}

sLONG8 VDrawSurface::CountDifferentPixels(const VDrawSurface& a, const VDrawSurface& b, sLONG tolerance,
                                          VDrawSurface** outDiff) {
  if (outDiff) *outDiff = nullptr;
  if (a.fKind != kImage || b.fKind != kImage || a.fPixelWidth != b.fPixelWidth || a.fPixelHeight != b.fPixelHeight)
    return -1;
  VDrawSurface* diff = outDiff ? Create(a.fPixelWidth, a.fPixelHeight) : nullptr;
  uBYTE* diffPixels = diff ? diff->GetPixelsForWrite() : nullptr;
  sLONG8 count = 0;
  for (sLONG y = 0; y < a.fPixelHeight; ++y)
    for (sLONG x = 0; x < a.fPixelWidth; ++x) {
      const VColor ca = a.GetPixelColor(x, y), cb = b.GetPixelColor(x, y);
      const sLONG d = std::max({std::abs(ca.GetRed() - cb.GetRed()), std::abs(ca.GetGreen() - cb.GetGreen()),
                                std::abs(ca.GetBlue() - cb.GetBlue()), std::abs(ca.GetAlpha() - cb.GetAlpha())});
      const bool differs = d > tolerance;
      count += differs;
      if (diffPixels) {
        uLONG v;
        if (differs) {
          v = 0xFFFF0000u;
        } else {
          // A faded copy shows where the differences lie in the picture.
          auto fade = [](uBYTE c) { return uLONG(192 + c / 4); };
          v = 0xFF000000u | fade(ca.GetRed()) << 16 | fade(ca.GetGreen()) << 8 | fade(ca.GetBlue());
        }
        *reinterpret_cast<uLONG*>(diffPixels + size_t(y) * size_t(diff->GetStride()) + size_t(x) * 4) = v;
      }
    }
  if (diff) {
    diff->MarkDirty();
    *outDiff = diff;
  }
  return count;
}

}  // namespace nexa
