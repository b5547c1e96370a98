#include "design/toolbox/VObjectLibResourceEntry.h"

#include "database/VQzDatabase.h"
#include "forms/VFilterManager_resource.h"
#include "resources/CPseudoResManager.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "resources/VResourceChain.h"
#include "resources/VStyleSheetManager_resource.h"
#include "resources/VTipsManager.h"

using namespace nexa;

VObjectLibResourceEntry::VObjectLibResourceEntry(VQzDatabase* database, OsType type, sLONG id, const VString* name)
    : fType(type), fID(id), fDatabase(database) {
  if (name) fName = *name;
}

VObjectLibResourceEntry::~VObjectLibResourceEntry() {
  if (fUseCount == 0) DeleteResource();
}

bool VObjectLibResourceEntry::IsSame(VQzDatabase* database, OsType type, sLONG id, const VString* name) const {
  return fDatabase == database && fType == type && fID == id && fName == (name ? *name : VString());
}

bool VObjectLibResourceEntry::IsSameAs(const VObjectLibResourceEntry& other) const {
  return IsSame(other.fDatabase, other.fType, other.fID, &other.fName);
}

sLONG VObjectLibResourceEntry::RemoveUse() {
  if (fUseCount > 0) --fUseCount;
  return fUseCount;
}

void VObjectLibResourceEntry::DeleteResource() {
  if (!fDatabase || fUseCount != 0) return;
  CPseudoResManager* store = fDatabase->GetPseudoResourceManager();
  switch (fType) {
    case kLibResStyleSheet:
      if (VStyleSheetManager_resource* sheets = fDatabase->GetStyleSheetManager(); sheets && sheets->HasStyleSheet(fID)) {
        sheets->RemoveStyleSheet(fID);
        sheets->Save();
      }
      break;
    case kLibResStrings:
      if (VResourceChain* chain = fDatabase->GetResourceChain())
        if (const sWORD ref = chain->FindFileOfResource(fType, fID); ref != -1 && ref != 0 &&
                                                                      chain->RemoveResourceFromFile(ref, fType, sWORD(fID)) == 0)
          chain->UpdateResourceFile(ref);
      break;
    case kLibResTip:
      if (VTipsManager_resource* tips = fDatabase->GetTipsManager()) tips->DeleteTip(fID, nullptr);
      break;
    case kLibResCode:
      fDatabase->DeleteMethodResources(fID);
      break;
    case kLibResChoiceList:
      if (store) store->RemoveResource(fType, fID);
      break;
    case kLibResPicture:
      if (VQzPictureManager* pictures = fDatabase->GetPictureLibrary())
        if (VPictureLibrary* library = pictures->GetPictureLibrary()) library->RemovePicture(fID);
      break;
    case kLibResFilter:
      if (VFilterManager_resource* filters = fDatabase->GetFilterManager(); filters && filters->GetFilterIndex(fName) > 0) {
        filters->RemoveFilter(fName);
        filters->Save();
      }
      break;
    default:
      break;
  }
}
