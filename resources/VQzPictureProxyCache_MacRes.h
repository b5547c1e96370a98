#pragma once
// Caches of the pictures of legacy resources, read through a resource chain by 16-bit id: 'PICT'
// pictures (a 'QPCT' of the same id, a picture in the platform's own stored form, comes first)
// and 'cicn' colour icons (a 'qpct' first). Resource files carry no stamps: a block stays current
// until the cache is marked dirty, as it is when a command changed such a resource.
#include <map>

#include "platform/pictor/VPictureProxyCache.h"
#include "resources/VResourcePictures.h"

class VResourceChain;

class VQzPictureProxyCache_MacRes_Base : public nexa::VPictureProxyCache {
 public:
  VResourceChain* GetResourceChain() const { return fChain; }
  size_t CountBlocks() const { return fBlocks.size(); }

 protected:
  VQzPictureProxyCache_MacRes_Base(nexa::sLONG kind, VResourceChain* chain) : VPictureProxyCache(kind), fChain(chain) {}
  ~VQzPictureProxyCache_MacRes_Base() override;
  // ('nexa', 401) when the chain has no such picture.
  virtual nexa::VError LoadPicture(nexa::sWORD id, nexa::VPicture& out) = 0;
  // A picture of the platform's own stored form under that type and id; false without one.
  bool LoadStoredPicture(nexa::OsType type, nexa::sWORD id, nexa::VPicture& out) const;
  // The chain's resources, for the loaders of resource pictures.
  VResourceFetcher Fetcher() const;

  nexa::VPictureCacheBlock* _RetainAndUpdateCacheBlock(nexa::sLONG id, bool check) override;
  void _Clear(nexa::sLONG id) override;
  void _Clear() override;
  void _AutoWash(bool force) override;

  VResourceChain* fChain;  // not retained: the database owns both

 private:
  std::map<nexa::sWORD, nexa::VPictureCacheBlock*> fBlocks;
};

class VQzPictureProxyCache_MacRes_PICT : public VQzPictureProxyCache_MacRes_Base {
 public:
  explicit VQzPictureProxyCache_MacRes_PICT(VResourceChain* chain)
      : VQzPictureProxyCache_MacRes_Base(kKindMacPICT, chain) {}

 protected:
  nexa::VError LoadPicture(nexa::sWORD id, nexa::VPicture& out) override;
};

// Colour icons have no decoder here: one without its stored picture gives an empty picture.
class VQzPictureProxyCache_MacRes_cicn : public VQzPictureProxyCache_MacRes_Base {
 public:
  explicit VQzPictureProxyCache_MacRes_cicn(VResourceChain* chain)
      : VQzPictureProxyCache_MacRes_Base(kKindMacCicn, chain) {}

 protected:
  nexa::VError LoadPicture(nexa::sWORD id, nexa::VPicture& out) override;
};
