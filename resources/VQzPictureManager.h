#pragma once
// A database's pictures: its pictures folder in a language, or the picture library of another
// database (the internal dialog database) that it shares.
#include <filesystem>

#include "platform/fundus/VObject.h"

class VQzPictureManager : public nexa::VRefCountable {
 public:
  VQzPictureManager(const std::filesystem::path& folder, nexa::sLONG language);
  explicit VQzPictureManager(VQzPictureManager* sharedLibrary);

  const std::filesystem::path& GetFolder() const;
  nexa::sLONG GetLanguage() const { return fLanguage; }
  void SetLanguage(nexa::sLONG language) { fLanguage = language; }
  VQzPictureManager* GetSharedLibrary() const { return fShared.Get(); }

 private:
  std::filesystem::path fFolder;
  nexa::sLONG fLanguage = -1;
  nexa::VRefPtr<VQzPictureManager> fShared;
};
