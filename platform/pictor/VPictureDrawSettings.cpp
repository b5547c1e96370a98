#include "platform/pictor/VPictureDrawSettings.h"

#include <cmath>
#include <cstring>

#include "platform/pictor/VPicture.h"

namespace nexa {

namespace {
constexpr uBYTE kSettingsVersion = 1;
constexpr VSize kSettingsSize = 1 + 2 + 1 + 1 + 4 + 6 * 8 + 4 + 4 + 2;

void PutBE(std::vector<uBYTE>& out, uLONG8 v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uBYTE(v >> (8 * i)));
}
uLONG8 GetBE(const uBYTE*& p, int bytes) {
  uLONG8 v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | *p++;
  return v;
}
void PutReal(std::vector<uBYTE>& out, GReal r) {
  uLONG8 bits;
  std::memcpy(&bits, &r, 8);
  PutBE(out, bits, 8);
}
GReal GetReal(const uBYTE*& p) {
  uLONG8 bits = GetBE(p, 8);
  GReal r;
  std::memcpy(&r, &bits, 8);
  return r;
}
}  // namespace

void VPictureDrawSettings_Base::SetScaleMode(sWORD mode) {
  fScaleMode = (mode >= PM_TOPLEFT && mode <= PM_MATRIX) ? mode : sWORD(PM_SCALE_TO_FIT);
}

bool VPictureDrawSettings_Base::IsDefault() const {
  return fScaleMode == PM_SCALE_TO_FIT && fMatrix.IsIdentity() && fAlpha == 255 && !fHasTransparentColor &&
         fPicEndX == 0 && fPicEndY == 0 && fPicEndMode == 0;
}

// Big-endian: version, scale mode, alpha, flags, transparent colour (RGBA value), the six
// matrix values (IEEE doubles), the end position and its mode.
void VPictureDrawSettings_Base::ToBytes(std::vector<uBYTE>& out) const {
  out.clear();
  out.push_back(kSettingsVersion);
  PutBE(out, uWORD(fScaleMode), 2);
  out.push_back(fAlpha);
  out.push_back(fHasTransparentColor ? 1 : 0);
  PutBE(out, fTransparentColor.GetRGBAColor(), 4);
  for (GReal v : {fMatrix.GetScaleX(), fMatrix.GetShearY(), fMatrix.GetShearX(), fMatrix.GetScaleY(),
                  fMatrix.GetTranslateX(), fMatrix.GetTranslateY()})
    PutReal(out, v);
  PutBE(out, uLONG(fPicEndX), 4);
  PutBE(out, uLONG(fPicEndY), 4);
  PutBE(out, uWORD(fPicEndMode), 2);
}

bool VPictureDrawSettings_Base::FromBytes(const uBYTE* data, VSize size) {
  if (!data || size < kSettingsSize || data[0] != kSettingsVersion) return false;
  const uBYTE* p = data + 1;
  VPictureDrawSettings_Base s;
  s.SetScaleMode(sWORD(GetBE(p, 2)));
  s.fAlpha = *p++;
  s.fHasTransparentColor = (*p++ & 1) != 0;
  s.fTransparentColor.FromRGBAColor(uLONG(GetBE(p, 4)));
  GReal m[6];
  for (GReal& v : m) {
    v = GetReal(p);
    if (!std::isfinite(v)) return false;
  }
  s.fMatrix = VAffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
  s.fPicEndX = sLONG(GetBE(p, 4));
  s.fPicEndY = sLONG(GetBE(p, 4));
  s.fPicEndMode = sWORD(GetBE(p, 2));
  *this = s;
  return true;
}

bool VPictureDrawSettings_Base::operator==(const VPictureDrawSettings_Base& o) const {
  return fScaleMode == o.fScaleMode && fMatrix == o.fMatrix && fAlpha == o.fAlpha &&
         fHasTransparentColor == o.fHasTransparentColor && (!fHasTransparentColor || fTransparentColor == o.fTransparentColor) &&
         fOriginX == o.fOriginX && fOriginY == o.fOriginY && fDevicePrinter == o.fDevicePrinter &&
         fPicEndX == o.fPicEndX && fPicEndY == o.fPicEndY && fPicEndMode == o.fPicEndMode;
}

VPictureDrawSettings::VPictureDrawSettings(const VPicture* picture) {
  if (picture) static_cast<VPictureDrawSettings_Base&>(*this) = picture->GetSettings();
}

}  // namespace nexa
