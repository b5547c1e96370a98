#include "runtime/QzStringLists.h"

#include "app/base/VQzLocalizationManager.h"

bool LookupIndexedString(nexa::VString& out, nexa::sLONG listID, nexa::sLONG index) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  return manager && manager->GetIndexedString(listID, index, out);
}

void GetLocalizedStringOrDefault(nexa::VString& out, const nexa::VString& key, const char* defaultText) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  nexa::VString text;
  if (manager && manager->LocalizeKey(key, text))
    out = text;
  else if (defaultText)
    out = nexa::VString(defaultText);
  else
    out.Clear();
}
