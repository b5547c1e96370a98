#include "resources/VQzPictureProxyCache_MacRes.h"

#include <memory>

#include "resources/VLegacyIcons.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

constexpr OsType kPICT = MakeOsType('P', 'I', 'C', 'T'), kStoredPICT = MakeOsType('Q', 'P', 'C', 'T');
constexpr OsType kCicn = MakeOsType('c', 'i', 'c', 'n'), kStoredCicn = MakeOsType('q', 'p', 'c', 't');
constexpr OsType kMask = MakeOsType('M', 'A', 'S', 'K');

}  // namespace

VQzPictureProxyCache_MacRes_Base::~VQzPictureProxyCache_MacRes_Base() { _Clear(); }

bool VQzPictureProxyCache_MacRes_Base::LoadStoredPicture(OsType type, sWORD id, VPicture& out) const {
  std::vector<uBYTE> bytes;
  return fChain && fChain->GetResource(type, id, bytes) && !bytes.empty() &&
         out.ReadFromBlob(bytes.data(), bytes.size()) == VE_OK;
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
  std::vector<uBYTE> bytes;
  if (!fChain->GetResource(kPICT, id, bytes)) return kErrNotFound;
  std::vector<uBYTE> mask;
  std::unique_ptr<VPicture> masked;
  if (fChain->GetResource(kMask, id, mask)) masked.reset(MakeMaskedPicture(bytes, mask));
  // A mask that cannot be applied leaves the picture whole rather than none.
  if (masked) out.FromVPicture_Retain(*masked);
  else out.FromMacPicHandle(bytes.data(), bytes.size());
  return VE_OK;
}

VError VQzPictureProxyCache_MacRes_cicn::LoadPicture(sWORD id, VPicture& out) {
  out.Clear();
  if (!fChain) return kErrNotFound;
  if (LoadStoredPicture(kStoredCicn, id, out)) return VE_OK;
  std::vector<uBYTE> bytes;
  if (!fChain->GetResource(kCicn, id, bytes)) return kErrNotFound;
  // An icon that cannot be read is there all the same: an empty picture.
  VPreparedColorIcon icon;
  std::unique_ptr<VPicture> picture(PrepareColorIcon(bytes, icon) ? NewPictureFromColorIcon(icon) : nullptr);
  if (picture) out.FromVPicture_Retain(*picture);
  return VE_OK;
}
