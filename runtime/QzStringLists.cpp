#include "runtime/QzStringLists.h"

#include "app/base/VQzLocalizationManager.h"
#include "legacy/compat/MacCharset.h"

bool LookupIndexedString(nexa::VString& out, nexa::sLONG listID, nexa::sLONG index) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  return manager && manager->GetIndexedString(listID, index, out);
}

void GetIndexedMacString(uint8_t* out, nexa::sLONG listID, nexa::sLONG index) {
  nexa::VString text;
  LookupIndexedString(text, listID, index);
  VStringToMacString(text, out, 256);
}

nexa::VString PStringToVString(const uint8_t* pstring) {
  nexa::VString text;
  if (pstring && !MacStringToVString(pstring + 1, pstring[0], text)) text.Clear();
  return text;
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
