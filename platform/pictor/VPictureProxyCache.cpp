#include "platform/pictor/VPictureProxyCache.h"

#include <atomic>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTime.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

namespace {
std::atomic<sLONG8> gLiveBlocks{0};
}  // namespace

VPictureCacheBlock::VPictureCacheBlock(const VPicture& picture, uLONG8 stamp, uLONG parentStamp)
    : fPicture(picture), fStamp(stamp), fParentStamp(parentStamp), fLastAccess(VSystem::GetTickCount()) {
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
}

VPictureCacheBlock::~VPictureCacheBlock() { gLiveBlocks.fetch_sub(1, std::memory_order_relaxed); }

sLONG8 VPictureCacheBlock::GetLiveCount() { return gLiveBlocks.load(std::memory_order_relaxed); }

void VPictureCacheBlock::Touch() { fLastAccess = VSystem::GetTickCount(); }

void VPictureCacheBlock::UpdatePicture(const VPicture& picture, uLONG8 stamp, uLONG parentStamp) {
  fPicture = picture;
  fStamp = stamp;
  fParentStamp = parentStamp;
  Touch();
}

bool VPictureCacheBlock::IsVPictureUsed() const {
  // The block holds one reference to each of its encodings; a picture value holds another.
  for (sLONG i = 1; i <= fPicture.CountPictData(); ++i) {
    VRefPtr<VPictureData> d = VRefPtr<VPictureData>::Adopt(fPicture.RetainNthPictData(i));
    if (d->GetRefCount() > 2) return true;
  }
  return false;
}

VPictureCacheBlock* VPictureProxyCache::_RetainAndUpdateCacheBlock(const VString&, bool) { return nullptr; }

void VPictureProxyCache::_Clear(const VString&) {}

bool VPictureProxyCache::IsWashable(const VPictureCacheBlock& block, bool force) {
  if (block.IsVPictureUsed()) return false;
  if (force) return true;
  // Tick counts wrap at 32 bits: compared as the distance back from now.
  return uLONG(VSystem::GetTickCount() - block.GetLastAccess()) > kWashDelay;
}

VError VPictureProxyCache::AnswerBlock(VPictureCacheBlock* block, VPicture& out) {
  if (!block) {
    out.Clear();
    return kErrNotFound;
  }
  block->Touch();
  out = block->GetPicture();
  block->Release();
  return VE_OK;
}

VError VPictureProxyCache::GetPicture(sLONG id, VPicture& out, bool check) {
  return AnswerBlock(_RetainAndUpdateCacheBlock(id, check), out);
}

VError VPictureProxyCache::GetPicture(const VString& name, VPicture& out, bool check) {
  return AnswerBlock(_RetainAndUpdateCacheBlock(name, check), out);
}

uLONG8 VPictureProxyCache::GetTimeStamp(sLONG id) {
  VRefPtr<VPictureCacheBlock> b = VRefPtr<VPictureCacheBlock>::Adopt(_RetainAndUpdateCacheBlock(id, false));
  return b ? b->GetStamp() : 0;
}

uLONG8 VPictureProxyCache::GetTimeStamp(const VString& name) {
  VRefPtr<VPictureCacheBlock> b = VRefPtr<VPictureCacheBlock>::Adopt(_RetainAndUpdateCacheBlock(name, false));
  return b ? b->GetStamp() : 0;
}

VError VPictureProxyCache::Synchronize(sLONG id) {
  VRefPtr<VPictureCacheBlock> b = VRefPtr<VPictureCacheBlock>::Adopt(_RetainAndUpdateCacheBlock(id, true));
  return b ? VE_OK : kErrNotFound;
}

VError VPictureProxyCache::Synchronize(const VString& name) {
  VRefPtr<VPictureCacheBlock> b = VRefPtr<VPictureCacheBlock>::Adopt(_RetainAndUpdateCacheBlock(name, true));
  return b ? VE_OK : kErrNotFound;
}

// ---- Folder cache

VPictureProxyCache_LocalizedFolder::VPictureProxyCache_LocalizedFolder(const VFilePath& folder, sLONG /*dialect*/,
                                                                       sLONG alternateDialect)
    : VPictureProxyCache(kKindFolder), fFolder(folder), fAlternateDialect(alternateDialect) {}

VPictureProxyCache_LocalizedFolder::~VPictureProxyCache_LocalizedFolder() { _Clear(); }

bool VPictureProxyCache_LocalizedFolder::IsPictureFileURL(const VString& reference) {
  return reference.View().substr(0, 5) == u"file:";
}

VPictureCacheBlock* VPictureProxyCache_LocalizedFolder::_RetainAndUpdateCacheBlock(sLONG, bool) { return nullptr; }

VPictureCacheBlock* VPictureProxyCache_LocalizedFolder::_RetainAndUpdateCacheBlock(const VString& name, bool check) {
  const std::u16string key(name.View());
  auto it = fBlocks.find(key);
  VPictureCacheBlock* block = it == fBlocks.end() ? nullptr : it->second;
  if (block && block->GetParentStamp() == GetStamp() && !check) {
    block->Retain();
    return block;
  }
  VFilePath path;
  if (!path.FromRelativePath(fFolder, name)) {
    _Clear(name);
    return nullptr;
  }
  VFile file(path);
  VTime modified;
  if (!file.Exists() || file.GetTimeAttributes(&modified) != VE_OK) {
    _Clear(name);
    return nullptr;
  }
  const uLONG8 stamp = uLONG8(modified.GetMilliseconds());
  if (block && block->GetStamp() == stamp) {
    block->UpdateParentTimeStamp(GetStamp());
    block->Retain();
    return block;
  }
  VPicture picture;
  if (picture.FromVFile(file) != VE_OK) {
    _Clear(name);
    return nullptr;
  }
  if (block) {
    block->UpdatePicture(picture, stamp, GetStamp());
  } else {
    block = new VPictureCacheBlock(picture, stamp, GetStamp());
    fBlocks[key] = block;
  }
  block->Retain();
  return block;
}

void VPictureProxyCache_LocalizedFolder::_Clear(sLONG) {}

void VPictureProxyCache_LocalizedFolder::_Clear(const VString& name) { ClearBlock(fBlocks, std::u16string(name.View())); }

void VPictureProxyCache_LocalizedFolder::_Clear() { ClearBlocks(fBlocks); }

void VPictureProxyCache_LocalizedFolder::_AutoWash(bool force) { WashMap(fBlocks, force); }

}  // namespace nexa
