#include "lists/VTreeIcons.h"

#include <memory>
#include <vector>

#include "database/VQzDatabase.h"
#include "lists/VTree.h"
#include "platform/pictor/VPicture.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "resources/VResourceChain.h"

using nexa::sLONG;

nexa::VPicture* MakeTreeIconPicture(VQzDatabase* database, sLONG kind, sLONG number) {
  if (!database || number <= 0) return nullptr;
  auto picture = std::make_unique<nexa::VPicture>();
  if (kind == 2) {
    VQzPictureManager* pictures = database->GetPictureLibrary();
    VPictureLibrary* library = pictures ? pictures->GetPictureLibrary() : nullptr;
    if (!library || !library->CopyPicture(number, *picture)) return nullptr;
  } else if (kind == 0) {
    if (VQzPictureManager* pictures = database->GetPictureLibrary()) pictures->GetCicnPicture(nexa::sWORD(number), *picture);
  } else if (kind == 1) {
    std::vector<nexa::uBYTE> bytes;
    VResourceChain* chain = database->GetResourceChain();
    if (!chain || !chain->GetResource(nexa::MakeOsType('P', 'I', 'C', 'T'), number, bytes) || bytes.empty())
      return nullptr;
    picture->FromMacPicHandle(bytes.data(), bytes.size());
  } else {
    return nullptr;
  }
  return picture->IsEmpty() ? nullptr : picture.release();
}

void InstallTreeIconMaker() { SetTreeIconMaker(&MakeTreeIconPicture); }
