#pragma once
// How a picture is drawn: where it goes in the rectangle (scale mode, see PictureMosaic), its
// own transform (the picture matrix), its opacity, a colour drawn transparent, the scroll
// origin, and whether the device prints. A picture keeps its own settings (VPicture::GetSettings)
// and stores them with its data; a caller's settings start from them and override what it sets.
#include <vector>

#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VColor.h"

namespace nexa {

class VPicture;

class VPictureDrawSettings_Base {
 public:
  VPictureDrawSettings_Base() = default;

  sWORD GetScaleMode() const { return fScaleMode; }
  void SetScaleMode(sWORD mode);  // PictureMosaic; an unknown mode scales to fit

  VAffineTransform& GetPictureMatrix() { return fMatrix; }
  const VAffineTransform& GetPictureMatrix() const { return fMatrix; }
  void SetPictureMatrix(const VAffineTransform& matrix) { fMatrix = matrix; }

  // 255 opaque, 0 invisible.
  uBYTE GetAlphaBlend() const { return fAlpha; }
  void SetAlphaBlend(uBYTE alpha) { fAlpha = alpha; }

  bool HasTransparentColor() const { return fHasTransparentColor; }
  const VColor& GetTransparentColor() const { return fTransparentColor; }
  void SetTransparentColor(const VColor& color) { fTransparentColor = color; fHasTransparentColor = true; }
  void ClearTransparentColor() { fHasTransparentColor = false; }

  // Where the picture's top-left corner lies when a view scrolls it (natural-size modes).
  GReal GetOriginX() const { return fOriginX; }
  GReal GetOriginY() const { return fOriginY; }
  void SetOrigin(GReal x, GReal y) { fOriginX = x; fOriginY = y; }

  bool IsDevicePrinter() const { return fDevicePrinter; }
  void SetDevicePrinter(bool printer) { fDevicePrinter = printer; }

  // The legacy picture end record: a position and a transfer mode stored with the picture.
  sLONG GetPicEndPosX() const { return fPicEndX; }
  sLONG GetPicEndPosY() const { return fPicEndY; }
  sWORD GetPicEndTransferMode() const { return fPicEndMode; }
  void SetPicEndPos(sLONG x, sLONG y) { fPicEndX = x; fPicEndY = y; }
  void SetPicEndTransferMode(sWORD mode) { fPicEndMode = mode; }

  // What the picture keeps with its data: everything above but the origin and the device.
  bool IsDefault() const;
  void ToBytes(std::vector<uBYTE>& out) const;
  bool FromBytes(const uBYTE* data, VSize size);

  bool operator==(const VPictureDrawSettings_Base& other) const;

 private:
  sWORD fScaleMode = PM_SCALE_TO_FIT;
  VAffineTransform fMatrix;
  uBYTE fAlpha = 255;
  bool fHasTransparentColor = false;
  VColor fTransparentColor{255, 255, 255};
  GReal fOriginX = 0, fOriginY = 0;
  bool fDevicePrinter = false;
  sLONG fPicEndX = 0, fPicEndY = 0;
  sWORD fPicEndMode = 0;
};

class VPictureDrawSettings : public VPictureDrawSettings_Base {
 public:
  VPictureDrawSettings() = default;
  // The picture's own settings.
  explicit VPictureDrawSettings(const VPicture* picture);
  VPictureDrawSettings(const VPictureDrawSettings_Base& base) : VPictureDrawSettings_Base(base) {}

  // QuickDraw pictures may be embedded as the compatibility layer's own drawing when recorded.
  static bool CanUseEMFForMacPicture() { return false; }
};

}  // namespace nexa
