#include "resources/VQzPictureManager.h"

#include "platform/fundus/VSystem.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureProxyCache_MacRes.h"
#include "resources/VResourceChain.h"

using namespace nexa;

VQzPictureManager::VQzPictureManager(const std::filesystem::path& folder, sLONG language, CPseudoResManager* resources)
    : fFolder(folder), fLanguage(language), fNextWash(VSystem::GetTickCount() + kWashInterval) {
  if (!folder.empty())
    fFolderCache = VRefPtr<VPictureProxyCache>::Adopt(
        new VPictureProxyCache_LocalizedFolder(VFilePath(VString((folder.string() + "/").c_str())), language));
  SetResourceManager(resources);
}

VQzPictureManager::VQzPictureManager(VQzPictureManager* sharedLibrary)
    : fShared(sharedLibrary), fNextWash(VSystem::GetTickCount() + kWashInterval) {
  if (sharedLibrary) fLanguage = sharedLibrary->GetLanguage();
}

VQzPictureManager::~VQzPictureManager() { AutoWash(true); }

const std::filesystem::path& VQzPictureManager::GetFolder() const { return fShared ? fShared->GetFolder() : fFolder; }

void VQzPictureManager::SetResourceManager(CPseudoResManager* resources) {
  if (resources == fResources) return;
  fResources = resources;
  fLibrary = nullptr;
}

void VQzPictureManager::SetLockDatabase(VQzDatabase* database) {
  fLockDatabase = database;
  if (fLibrary) fLibrary->SetLockDatabase(database);
}

VPictureLibrary* VQzPictureManager::GetPictureLibrary() const {
  if (!fLibrary && fResources) {
    fLibrary = VRefPtr<VPictureLibrary>::Adopt(new VPictureLibrary(fResources));
    fLibrary->SetLockDatabase(fLockDatabase);
    fLibrary->SetListener(fLibraryListener);
  }
  return fLibrary ? fLibrary.Get() : fShared ? fShared->GetPictureLibrary() : nullptr;
}

void VQzPictureManager::SetLibraryListener(std::function<void()> listener) {
  fLibraryListener = std::move(listener);
  if (fLibrary) fLibrary->SetListener(fLibraryListener);
}

VPictureProxyCache* VQzPictureManager::GetFolderCache() const {
  return fShared ? fShared->GetFolderCache() : fFolderCache.Get();
}

bool VQzPictureManager::AutoWash(bool force) {
  const uLONG now = VSystem::GetTickCount();
  // Tick counts wrap at 32 bits: the wash time has come when it lies behind now.
  if (!force && sLONG(now - fNextWash) < 0) return false;
  if (fLibrary) fLibrary->SetAutoWash(force);
  if (fFolderCache) fFolderCache->AutoWash(force);
  if (fPICTCache) fPICTCache->AutoWash(force);
  if (fCicnCache) fCicnCache->AutoWash(force);
  fNextWash = now + kWashInterval;
  return true;
}

void VQzPictureManager::SetResourceChain(VResourceChain* chain) {
  if (chain == fChain) return;
  fChain = chain;
  fPICTCache = chain ? VRefPtr<VPictureProxyCache>::Adopt(new VQzPictureProxyCache_MacRes_PICT(chain)) : nullptr;
  fCicnCache = chain ? VRefPtr<VPictureProxyCache>::Adopt(new VQzPictureProxyCache_MacRes_cicn(chain)) : nullptr;
}

VPictureProxyCache* VQzPictureManager::RetainCacheOfType(OsType type) const {
  if (fShared && !fChain) return fShared->RetainCacheOfType(type);
  VPictureProxyCache* cache = type == MakeOsType('P', 'I', 'C', 'T')   ? fPICTCache.Get()
                              : type == MakeOsType('c', 'i', 'c', 'n') ? fCicnCache.Get()
                                                                       : nullptr;
  if (cache) cache->Retain();
  return cache;
}

void VQzPictureManager::GetPICTPicture(sWORD id, VPicture& out, VString* outName) const {
  auto cache = VRefPtr<VPictureProxyCache>::Adopt(RetainCacheOfType(MakeOsType('P', 'I', 'C', 'T')));
  if (!cache) return;
  cache->GetPicture(id, out);
  if (!outName) return;
  outName->Clear();
  std::vector<uBYTE> bytes;
  VResourceChain* chain = fChain ? fChain : fShared ? fShared->fChain : nullptr;
  if (chain) chain->GetResource(MakeOsType('P', 'I', 'C', 'T'), id, bytes, outName);
}

void VQzPictureManager::GetCicnPicture(sWORD id, VPicture& out) const {
  if (auto cache = VRefPtr<VPictureProxyCache>::Adopt(RetainCacheOfType(MakeOsType('c', 'i', 'c', 'n'))))
    cache->GetPicture(id, out);
}

VError VQzPictureManager::GetFilePicture(const VString& relativePath, VPicture& out) const {
  VPictureProxyCache* folder = GetFolderCache();
  if (!folder) {
    out.Clear();
    return VPictureProxyCache::kErrNotFound;
  }
  return folder->GetPicture(relativePath, out);
}

void VQzPictureManager::InvalidateResourcePicture(OsType type, sWORD) {
  if (auto cache = VRefPtr<VPictureProxyCache>::Adopt(RetainCacheOfType(type))) cache->SetDirty();
}

void VQzPictureManager::InvalidateResourcePictures() {
  InvalidateResourcePicture(MakeOsType('P', 'I', 'C', 'T'), 0);
  InvalidateResourcePicture(MakeOsType('c', 'i', 'c', 'n'), 0);
}
