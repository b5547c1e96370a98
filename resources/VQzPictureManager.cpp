#include "resources/VQzPictureManager.h"

#include "platform/fundus/VSystem.h"
#include "resources/VPictureLibrary.h"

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

VPictureLibrary* VQzPictureManager::GetPictureLibrary() const {
  if (!fLibrary && fResources) fLibrary = VRefPtr<VPictureLibrary>::Adopt(new VPictureLibrary(fResources));
  return fLibrary ? fLibrary.Get() : fShared ? fShared->GetPictureLibrary() : nullptr;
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
  fNextWash = now + kWashInterval;
  return true;
}
