#pragma once
// The picture library's picture cache: pictures kept as pseudo-resources of one type ('QPCT'
// for the pictures, 'qpct' for their thumbnails) by number, checked against the resources'
// stamps. Blocks nobody asked for in ten minutes are washed away.
#include <map>

#include "platform/pictor/VPictureProxyCache.h"

class CPseudoResManager;

class VQzPictureProxyCache_PictLib : public nexa::VPictureProxyCache {
 public:
  VQzPictureProxyCache_PictLib(CPseudoResManager* resources, nexa::OsType type, nexa::uLONG stamp);
  nexa::OsType GetResourceType() const { return fType; }
  size_t CountBlocks() const { return fBlocks.size(); }
  // Lets a wash without force do something (the library turns it on while it is in use).
  void SetAutoWash(bool force) { AutoWash(force); }

 protected:
  ~VQzPictureProxyCache_PictLib() override;
  nexa::VPictureCacheBlock* _RetainAndUpdateCacheBlock(nexa::sLONG id, bool check) override;
  void _Clear(nexa::sLONG id) override;
  void _Clear() override;
  void _AutoWash(bool force) override;

 private:
  CPseudoResManager* fResources;
  nexa::OsType fType;
  std::map<nexa::sLONG, nexa::VPictureCacheBlock*> fBlocks;
};
