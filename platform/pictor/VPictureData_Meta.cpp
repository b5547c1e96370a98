#include "platform/pictor/VPictureData_Meta.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pictor/PictorErrors.h"
#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureDrawSettings.h"

namespace nexa {

namespace {

constexpr uBYTE kMagic[4] = {'Q', 'Z', 'M', 'T'};
constexpr uBYTE kVersion = 1;
constexpr VSize kHeader = 4 + 1 + 1 + 4 + 4;
// Metas inside metas are read recursively: a crafted file may not nest deeper than this.
constexpr int kMaxDepth = 16;
thread_local int tDepth = 0;

void PutBE32(std::vector<uBYTE>& out, uLONG v) {
  for (int i = 3; i >= 0; --i) out.push_back(uBYTE(v >> (8 * i)));
}
uLONG BE32(const uBYTE* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]; }

}  // namespace

bool VPictureData_Meta::LooksLikeMeta(const uBYTE* data, VSize size) {
  return data && size >= kHeader && std::memcmp(data, kMagic, 4) == 0 && data[4] == kVersion;
}

VPictureData_Meta* VPictureData_Meta::Create(const VPicture& first, const VPicture& second, sLONG mode, sLONG dx, sLONG dy) {
  if (mode < kSideBySide || mode > kSuperimposed) return nullptr;
  std::vector<uBYTE> a, b, bytes(kMagic, kMagic + 4);
  if (first.SaveToBlob(a) != VE_OK || second.SaveToBlob(b) != VE_OK) return nullptr;
  bytes.push_back(kVersion);
  bytes.push_back(uBYTE(mode));
  PutBE32(bytes, uLONG(dx));
  PutBE32(bytes, uLONG(dy));
  PutBE32(bytes, uLONG(a.size()));
  bytes.insert(bytes.end(), a.begin(), a.end());
  PutBE32(bytes, uLONG(b.size()));
  bytes.insert(bytes.end(), b.begin(), b.end());
  VPictureCodecFactoryRef factory;
  VRefPtr<VPictureCodec> codec = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString(sCodec_qzmeta)));
  VRefPtr<VPictureDataProvider> provider = VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(std::move(bytes)));
  return new VPictureData_Meta(provider.Get(), codec.Get());
}

VPictureData_Meta::VPictureData_Meta(VPictureDataProvider* provider, const VPictureCodec* decoder)
    : VPictureData(kMeta, provider, decoder) {}

VError VPictureData_Meta::DoLoad(sLONG& outWidth, sLONG& outHeight) {
  const VPictureDataProvider* provider = GetDataProvider();
  if (!provider || !LooksLikeMeta(provider->GetDataPtr(), provider->GetDataSize()))
    return PictorFail(kPictorErr_BadData, "meta picture: no header");
  if (tDepth >= kMaxDepth) return PictorFail(kPictorErr_BadData, "meta picture: nested too deep");
  struct DepthGuard {
    DepthGuard() { ++tDepth; }
    ~DepthGuard() { --tDepth; }
  } guard;
  const uBYTE* p = provider->GetDataPtr();
  const VSize size = provider->GetDataSize();
  fMode = p[5];
  fDX = sLONG(BE32(p + 6));
  fDY = sLONG(BE32(p + 10));
  if (fMode > kSuperimposed) return PictorFail(kPictorErr_BadData, "meta picture: unknown mode");
  VSize pos = kHeader;
  VPicture* parts[2] = {&fFirst, &fSecond};
  for (VPicture* part : parts) {
    if (size - pos < 4) return PictorFail(kPictorErr_BadData, "meta picture: truncated");
    const uLONG n = BE32(p + pos);
    pos += 4;
    if (n > size - pos) return PictorFail(kPictorErr_BadData, "meta picture: a length past the end");
    if (part->ReadFromBlob(p + pos, n) != VE_OK) return PictorFail(kPictorErr_BadData, "meta picture: a damaged part");
    pos += n;
  }
  if (pos != size) return PictorFail(kPictorErr_BadData, "meta picture: bytes after the parts");
  const VRect a = fFirst.GetBounds(), b = fSecond.GetBounds();
  fFirstRect = VRect(0, 0, a.GetWidth(), a.GetHeight());
  if (fMode == kSideBySide) fSecondRect = VRect(a.GetWidth(), 0, b.GetWidth(), b.GetHeight());
  if (fMode == kStacked) fSecondRect = VRect(0, a.GetHeight(), b.GetWidth(), b.GetHeight());
  if (fMode == kSuperimposed) fSecondRect = VRect(fDX, fDY, b.GetWidth(), b.GetHeight());
  // The whole starts at the origin.
  const GReal left = std::min(fFirstRect.GetLeft(), fSecondRect.GetLeft());
  const GReal top = std::min(fFirstRect.GetTop(), fSecondRect.GetTop());
  fFirstRect.Offset(-left, -top);
  fSecondRect.Offset(-left, -top);
  const GReal right = std::max(fFirstRect.GetRight(), fSecondRect.GetRight());
  const GReal bottom = std::max(fFirstRect.GetBottom(), fSecondRect.GetBottom());
  if (!(right > 0) || !(bottom > 0) || right > VDrawSurface::kMaxSide || bottom > VDrawSurface::kMaxSide)
    return PictorFail(kPictorErr_BadData, "meta picture: no size or too large");
  outWidth = sLONG(std::ceil(right));
  outHeight = sLONG(std::ceil(bottom));
  return VE_OK;
}

VError VPictureData_Meta::DoDraw(cairo_t* cr, bool printing) const {
  VError result = VE_OK;
  const VPicture* parts[2] = {&fFirst, &fSecond};
  const VRect* rects[2] = {&fFirstRect, &fSecondRect};
  for (int i = 0; i < 2; ++i) {
    VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(parts[i]->RetainPictDataForDisplay());
    if (!data || rects[i]->IsEmpty()) continue;
    VPictureDrawSettings settings(parts[i]);
    settings.SetScaleMode(PM_TOPLEFT);
    const VError err = data->DrawInCairo(cr, *rects[i], settings, printing);
    if (result == VE_OK) result = err;
  }
  return result;
}

bool VPictureData_Meta::FindDeprecatedPictureData(bool recursive, bool) const {
  if (Load() != VE_OK) return false;
  for (const VPicture* part : {&fFirst, &fSecond})
    for (sLONG i = 1; i <= part->CountPictData(); ++i) {
      VRefPtr<VPictureData> d = VRefPtr<VPictureData>::Adopt(part->RetainNthPictData(i));
      if (d->GetKind() == kMacPicture) return true;
      if (recursive && d->GetKind() == kMeta && static_cast<const VPictureData_Meta*>(d.Get())->FindDeprecatedPictureData(true))
        return true;
    }
  return false;
}

}  // namespace nexa
