#include "resources/VQzPictureManager.h"

VQzPictureManager::VQzPictureManager(const std::filesystem::path& folder, nexa::sLONG language)
    : fFolder(folder), fLanguage(language) {}

VQzPictureManager::VQzPictureManager(VQzPictureManager* sharedLibrary) : fShared(sharedLibrary) {
  if (sharedLibrary) fLanguage = sharedLibrary->GetLanguage();
}

const std::filesystem::path& VQzPictureManager::GetFolder() const { return fShared ? fShared->GetFolder() : fFolder; }
