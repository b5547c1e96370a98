#include "resources/VQzPictureProxyCache_PictLib.h"

#include "resources/CPseudoResManager.h"

using namespace nexa;

VQzPictureProxyCache_PictLib::VQzPictureProxyCache_PictLib(CPseudoResManager* resources, OsType type, uLONG stamp)
    : VPictureProxyCache(kKindPictureLibrary, stamp), fResources(resources), fType(type) {}

VQzPictureProxyCache_PictLib::~VQzPictureProxyCache_PictLib() { _Clear(); }

VPictureCacheBlock* VQzPictureProxyCache_PictLib::_RetainAndUpdateCacheBlock(sLONG id, bool check) {
  auto it = fBlocks.find(id);
  VPictureCacheBlock* block = it == fBlocks.end() ? nullptr : it->second;
  // A block is read again when the cache moved on and the resource's stamp changed.
  if (block && (!check || block->GetParentStamp() == GetStamp())) {
    block->Retain();
    return block;
  }
  CPseudoResContainer* container = fResources ? fResources->GetCurrentContainer() : nullptr;
  if (!container) return nullptr;
  const uLONG8 stamp = uLONG8(container->GetResourceStamp(fType, id));
  if (block && stamp == block->GetStamp()) {
    block->UpdateParentTimeStamp(GetStamp());
    block->Retain();
    return block;
  }
  std::vector<uBYTE> bytes;
  VPicture picture;
  if (stamp == 0 || container->GetResource(fType, id, bytes) != 0 ||
      picture.ReadFromBlob(bytes.data(), bytes.size()) != VE_OK || picture.IsEmpty()) {
    _Clear(id);
    return nullptr;
  }
  if (block) {
    block->UpdatePicture(picture, stamp, GetStamp());
  } else {
    block = new VPictureCacheBlock(picture, stamp, GetStamp());
    fBlocks[id] = block;
  }
  block->Retain();
  return block;
}

void VQzPictureProxyCache_PictLib::_Clear(sLONG id) { ClearBlock(fBlocks, id); }

void VQzPictureProxyCache_PictLib::_Clear() { ClearBlocks(fBlocks); }

void VQzPictureProxyCache_PictLib::_AutoWash(bool force) { WashMap(fBlocks, force); }
