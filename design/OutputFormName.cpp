#include "design/OutputFormName.h"

#include "app/base/VQzLocalizationManager.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"

using nexa::VString;

namespace {

OutputFormHandler gHandler = nullptr;

const char kLocalizationPrefix[] = ":xliff:";

VQzLocalizationManager* LocalizationOf(VDBLanguageContext* context) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VQzDatabase* database = base ? base->GetDatabase() : nullptr;
  VQzLocalizationManager* manager = database ? database->GetLocalizationManager() : nullptr;
  return manager ? manager : VQzLocalizationManager::GetApplicationManager();
}

}  // namespace

OutputFormHandler SetOutputFormHandler(OutputFormHandler handler) {
  OutputFormHandler previous = gHandler;
  gHandler = handler;
  return previous;
}

VString UseOutputFormName(VDBLanguageContext* context, const VString& name, VDBQzTableProxy* table) {
  VString used = name;
  const VString prefix(kLocalizationPrefix);
  if (name.GetLength() > prefix.GetLength() && name.BeginsWith(prefix)) {
    VString key;
    name.GetSubString(prefix.GetLength() + 1, name.GetLength() - prefix.GetLength(), key);
    VQzLocalizationManager* manager = LocalizationOf(context);
    VString localized;
    if (manager && manager->LocalizeKey(key, localized)) used = localized;
  }
  if (gHandler) gHandler(context, used, table);
  return used;
}
