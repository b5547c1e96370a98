#include "forms/DesignNamingServices.h"

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

void ResolveLocalizedReference(VString& text) {
  if (VQzLocalizationManager* texts = VQzLocalizationManager::GetApplicationManager())
    texts->ResolveLocalizedText(text, nullptr, nullptr, text);
}

bool RenameForm(VQzDatabase& database, VDBQzTableProxy* table, sLONG formKey, const VString& newName) {
  VFormList* list = table ? database.GetTableFormList(table) : database.GetProjectFormList();
  if (!list || !list->FindFormByKey(formKey) || newName.IsEmpty()) return false;
  sLONG other = list->GetEntryValueByName(newName);
  if (other != 0 && other != formKey) {
    ShowIndexedAlert(QzWindowRef(0), 91, 114);
    return false;
  }
  return list->RenameByKey(formKey, newName);
}

void RemoveMethodCodeResources(VQzDatabase& database, sLONG id) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  if (id == 0 || !resources) return;
  if (resources->RemoveResource(kResType_MethodCode, id) == 0) resources->RemoveResource(kResType_MethodHelp, id);
}

sLONG UniqueMethodCodeResourceId(VQzDatabase& database) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  CPseudoResContainer* container = resources ? resources->GetMainContainer() : nullptr;
  return container ? container->UniqueID(kResType_MethodCode) : 0;
}

void UnpackSearchOptions(uBYTE flags[32], uLONG word) {
  // Flag of each bit, bit 0 first.
  static const int kFlagOfBit[31] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 12, 15,
                                     16, 17, 22, 23, 18, 19, 20, 25, 26, 24, 27, 28, 29, 30, 31};
  for (int bit = 0; bit < 31; ++bit) flags[kFlagOfBit[bit]] = (word >> bit) & 1;
}
