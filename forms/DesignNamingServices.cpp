#include "forms/DesignNamingServices.h"

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzAlerts.h"

using namespace nexa;

void ResolveLocalizedReference(VString& text) {
  std::u16string_view v = text.View();
  size_t comma = v.find(u',');
  if (v.size() < 4 || v[0] != u':' || comma == std::u16string_view::npos || comma < 2 || comma + 1 >= v.size()) return;
  sLONG list = VString(std::u16string(v.substr(1, comma - 1))).GetLong();
  sLONG index = VString(std::u16string(v.substr(comma + 1))).GetLong();
  if (list == 0 || index == 0) return;
  VQzLocalizationManager* texts = VQzLocalizationManager::GetApplicationManager();
  VString resolved;
  if (texts && texts->GetIndexedString(list, index, resolved)) text = resolved;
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
