#pragma once
// A database's pictures: its picture library (when it has pseudo-resources), the cache of its
// pictures folder, and the wash that every ten minutes drops what nobody used since.
#include <filesystem>
#include <functional>

#include "platform/fundus/VObject.h"
#include "platform/pictor/VPictureProxyCache.h"

class CPseudoResManager;
class VQzDatabase;
class VPictureLibrary;
class VResourceChain;

class VQzPictureManager : public nexa::VRefCountable {
 public:
  static constexpr nexa::uLONG kWashInterval = 600000;  // milliseconds

  VQzPictureManager(const std::filesystem::path& folder, nexa::sLONG language, CPseudoResManager* resources = nullptr);
  explicit VQzPictureManager(VQzPictureManager* sharedLibrary);

  const std::filesystem::path& GetFolder() const;
  nexa::sLONG GetLanguage() const { return fLanguage; }
  void SetLanguage(nexa::sLONG language) { fLanguage = language; }
  VQzPictureManager* GetSharedLibrary() const { return fShared.Get(); }

  // Gives the manager its database's resources (not retained: the database owns both), on which
  // the picture library is made when first asked for.
  void SetResourceManager(CPseudoResManager* resources);
  // The database whose design locks guard the library (not retained).
  void SetLockDatabase(VQzDatabase* database);
  VPictureLibrary* GetPictureLibrary() const;
  // Given to the library (now or when it is made): told of the library's changes.
  void SetLibraryListener(std::function<void()> listener);
  // The cache of the pictures folder; null without one.
  nexa::VPictureProxyCache* GetFolderCache() const;
  // The database's resource files (not retained), read by the 'PICT' and 'cicn' caches.
  void SetResourceChain(VResourceChain* chain);
  // Retained; null for another type or without resource files.
  nexa::VPictureProxyCache* RetainCacheOfType(nexa::OsType type) const;
  // The picture of a resource (an optional name from the chain); nothing changes without a cache.
  void GetPICTPicture(nexa::sWORD id, nexa::VPicture& out, nexa::VString* outName = nullptr) const;
  void GetCicnPicture(nexa::sWORD id, nexa::VPicture& out) const;
  // A file of the pictures folder; the picture is cleared without the folder.
  nexa::VError GetFilePicture(const nexa::VString& relativePath, nexa::VPicture& out) const;
  // After a command changed such a resource: the whole cache of that type is checked again.
  void InvalidateResourcePicture(nexa::OsType type, nexa::sWORD id);
  void InvalidateResourcePictures();
  // Washes the caches when the wash time has come (or with force); answers whether it washed.
  bool AutoWash(bool force = false);

 protected:
  ~VQzPictureManager() override;

 private:
  std::filesystem::path fFolder;
  nexa::sLONG fLanguage = -1;
  nexa::VRefPtr<VQzPictureManager> fShared;
  CPseudoResManager* fResources = nullptr;
  VQzDatabase* fLockDatabase = nullptr;
  // Made on first use: opening a database reads nothing of its library.
  mutable nexa::VRefPtr<VPictureLibrary> fLibrary;
  std::function<void()> fLibraryListener;
  nexa::VRefPtr<nexa::VPictureProxyCache> fFolderCache;
  VResourceChain* fChain = nullptr;
  nexa::VRefPtr<nexa::VPictureProxyCache> fPICTCache, fCicnCache;
  nexa::uLONG fNextWash;
};
