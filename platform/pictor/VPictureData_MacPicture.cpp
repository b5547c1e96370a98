#include "platform/pictor/VPictureData_MacPicture.h"

#include <cstring>

#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureQDBridgeBase.h"

namespace nexa {

namespace {
constexpr VSize kFileHeader = 512;
sLONG BE16(const uBYTE* p) { return sWORD(uWORD(p[0] << 8 | p[1])); }

// The version opcode after the size word and the frame: 0x1101 (version 1) or 0x0011 0x02FF.
bool HasVersionOpcode(const uBYTE* p, VSize size) {
  if (size < 12) return false;
  if (p[10] == 0x11 && p[11] == 0x01) return true;
  return size >= 14 && p[10] == 0x00 && p[11] == 0x11 && p[12] == 0x02 && p[13] == 0xFF;
}
}  // namespace

VPictureData_MacPicture::VPictureData_MacPicture(VPictureDataProvider* provider, const VPictureCodec* decoder)
    : VPictureData(kMacPicture, provider, decoder) {}

sLONG VPictureData_MacPicture::FindPictStart(const uBYTE* data, VSize size) {
  if (!data) return -1;
  if (HasVersionOpcode(data, size)) return 0;
  if (size > kFileHeader && HasVersionOpcode(data + kFileHeader, size - kFileHeader)) return sLONG(kFileHeader);
  return -1;
}

VError VPictureData_MacPicture::DoLoad(sLONG& outWidth, sLONG& outHeight) {
  const VPictureDataProvider* provider = GetDataProvider();
  if (!provider) return PictorFail(kPictorErr_BadData, "PICT: no data");
  fStart = FindPictStart(provider->GetDataPtr(), provider->GetDataSize());
  if (fStart < 0) return PictorFail(kPictorErr_BadData, "PICT: no version opcode");
  const uBYTE* p = provider->GetDataPtr() + fStart;
  const sLONG top = BE16(p + 2), left = BE16(p + 4), bottom = BE16(p + 6), right = BE16(p + 8);
  if (bottom <= top || right <= left) return PictorFail(kPictorErr_BadData, "PICT: an empty frame");
  outWidth = right - left;
  outHeight = bottom - top;
  return VE_OK;
}

VError VPictureData_MacPicture::DoDraw(cairo_t* cr, bool) const {
  VPictureQDBridgeBase* bridge = VPicture::GetQDBridge();
  if (!bridge) return PictorFail(kPictorErr_NoQDBridge, "PICT: no compatibility layer installed; drawn as empty");
  const VPictureDataProvider* provider = GetDataProvider();
  VRefPtr<VCairoGraphicContext> gc = VRefPtr<VCairoGraphicContext>::Adopt(new VCairoGraphicContext(cr));
  return bridge->DrawPict(*gc, provider->GetDataPtr() + fStart, provider->GetDataSize() - VSize(fStart),
                          VRect(0, 0, GetWidth(), GetHeight()), false, false);
}

}  // namespace nexa
