#include "design/mover/VQzPict.h"

#include "database/VQzDatabase.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VPicture.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"

using namespace nexa;

namespace {
constexpr sLONG kMaxPictureName = 32000;
constexpr sWORD kLibraryPicture = 5;
}  // namespace

VPictureLibrary* GetMoverPictureLibrary(VQzDatabase* database) {
  VQzPictureManager* manager = database ? database->GetPictureLibrary() : nullptr;
  return manager ? manager->GetPictureLibrary() : nullptr;
}

VQzPict::VQzPict(VQzDatabase* database, sLONG number, sWORD pictureKind)
    : VQzObject(database, number, kMoverKindPicture), fPictureKind(pictureKind) {
  if (!database || number <= 0) return;
  if (pictureKind == kLibraryPicture) {
    if (VPictureLibrary* library = GetMoverPictureLibrary(database)) library->GetPictureName(number, fName);
  }
}

VQzPict::VQzPict(VQzDatabase* database, const VString& path)
    : VQzObject(database, -1, kMoverKindPictureFile), fPictureKind(1) {
  fName = path;
}

VError VQzPict::SaveToBag(VValueBag& bag) {
  fAttributes = uLONG(uWORD(fPictureKind));
  return VQzObject::SaveToBag(bag);
}

void VQzPict::LoadFromBag(const VValueBag& bag) {
  VQzObject::LoadFromBag(bag);
  fPictureKind = sWORD(fAttributes & 0xFFFF);
}

// Only library pictures carry their bytes: the other kinds name what the target has.
std::unique_ptr<MoverData> VQzPict::ExportData() {
  if (fPictureKind != kLibraryPicture) return nullptr;
  VPictureLibrary* library = GetMoverPictureLibrary(fDatabase);
  VPicture picture;
  if (!library || !library->CopyPicture(fID, picture)) return nullptr;
  auto data = std::make_unique<MoverData>();
  if (picture.SaveToBlob(*data) != VE_OK || data->empty()) return nullptr;
  return data;
}

bool VQzPict::ExistsIn(VQzDatabase* database) {
  if (!database) database = fDatabase;
  if (fPictureKind != kLibraryPicture) return false;
  VPictureLibrary* library = GetMoverPictureLibrary(database);
  VString name;
  return library && library->GetPictureName(fID, name) && name.EqualToString(fName, false);
}

bool VQzPict::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  VPictureLibrary* library = GetMoverPictureLibrary(database);
  if (!ExistsIn(database) || !library) {
    outName = fName;
    return !outName.IsEmpty();
  }
  outName = MakeUniqueObjectName(fName, kMaxPictureName, [library](const VString& candidate) {
    sLONG number = 0;
    return !library->FindPictureByName(candidate, number);
  });
  return !outName.IsEmpty();
}

bool VQzPict::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  VPictureLibrary* library = GetMoverPictureLibrary(target);
  if (!library) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    sLONG number = 0;
    fID = library->FindPictureByName(fName, number) ? number : (fPictureKind == 1 ? -1 : 0);
    return fImported;
  }
  VPicture picture;
  if (picture.ReadFromBlob(fData->data(), fData->size()) != VE_OK) return fImported;
  sLONG replaced = 0;
  const bool replacing = fAction == kMoverReplace && library->FindPictureByName(fName, replaced);
  sLONG number = fID;
  if (number <= 0 || (library->HasPicture(number) && !(replacing && number == replaced)))
    number = library->NewPictureNumber();
  if (!replacing) GetUniqueName(fName, target);
  // The replaced picture goes once the new one is stored: a failed store leaves it.
  if (library->SetPicture(number, fName, picture, 0) != VE_OK) return fImported;
  if (replacing && replaced != number) library->RemovePicture(replaced);
  fDatabase = target;
  fID = number;
  fImported = true;
  return fImported;
}
