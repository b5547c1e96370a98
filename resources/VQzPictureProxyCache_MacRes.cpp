#include "resources/VQzPictureProxyCache_MacRes.h"

#include "resources/VResourceChain.h"
#include "resources/VResourcePictures.h"

using namespace nexa;

namespace {

constexpr OsType kStoredPICT = MakeOsType('Q', 'P', 'C', 'T'), kStoredCicn = MakeOsType('q', 'p', 'c', 't');

}  // namespace

VQzPictureProxyCache_MacRes_Base::~VQzPictureProxyCache_MacRes_Base() { _Clear(); }

bool VQzPictureProxyCache_MacRes_Base::LoadStoredPicture(OsType type, sWORD id, VPicture& out) const {
  return fChain && LoadStoredResourcePicture(Fetcher(), type, id, out) == EResourcePicture::kPicture;
}

VResourceFetcher VQzPictureProxyCache_MacRes_Base::Fetcher() const {
  return [chain = fChain](OsType type, sWORD id, std::vector<uBYTE>& out) { return chain->GetResource(type, id, out); };
}

VPictureCacheBlock* VQzPictureProxyCache_MacRes_Base::_RetainAndUpdateCacheBlock(sLONG id, bool) {
  const sWORD key = sWORD(id);
  auto it = fBlocks.find(key);
  VPictureCacheBlock* block = it == fBlocks.end() ? nullptr : it->second;
  if (block && block->GetParentStamp() == GetStamp()) {
    block->Retain();
    return block;
  }
  VPicture picture;
  if (LoadPicture(key, picture) != VE_OK) {
    _Clear(id);
    return nullptr;
  }
  if (block) {
    block->UpdatePicture(picture, GetStamp(), GetStamp());
  } else {
    block = new VPictureCacheBlock(picture, GetStamp(), GetStamp());
    fBlocks[key] = block;
  }
  block->Retain();
  return block;
}

void VQzPictureProxyCache_MacRes_Base::_Clear(sLONG id) { ClearBlock(fBlocks, sWORD(id)); }

void VQzPictureProxyCache_MacRes_Base::_Clear() { ClearBlocks(fBlocks); }

void VQzPictureProxyCache_MacRes_Base::_AutoWash(bool force) { WashMap(fBlocks, force); }

VError VQzPictureProxyCache_MacRes_PICT::LoadPicture(sWORD id, VPicture& out) {
  out.Clear();
  if (!fChain) return kErrNotFound;
  if (LoadStoredPicture(kStoredPICT, id, out)) return VE_OK;
  return LoadPICTResourcePicture(Fetcher(), id, out) == EResourcePicture::kNone ? kErrNotFound : VE_OK;
}

VError VQzPictureProxyCache_MacRes_cicn::LoadPicture(sWORD id, VPicture& out) {
  out.Clear();
  if (!fChain) return kErrNotFound;
  if (LoadStoredPicture(kStoredCicn, id, out)) return VE_OK;
  // An icon that cannot be read is there all the same: an empty picture.
  return LoadColorIconResourcePicture(Fetcher(), id, out) == EResourcePicture::kNone ? kErrNotFound : VE_OK;
}
