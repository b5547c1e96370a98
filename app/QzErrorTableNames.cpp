#include "app/QzErrorTableNames.h"

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "runtime/IQzLanguageErrorContext.h"

namespace {

bool CurrentTableName(nexa::sLONG table, nexa::VString& name) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VDBQzTableProxy* proxy = database && table > 0 ? database->GetTableProxy(table) : nullptr;
  name.Clear();
  if (proxy) GetTableName(proxy, name);
  return !name.IsEmpty();
}

}  // namespace

void InstallErrorTableNames() {
  QzErrorPathHooks hooks = GetErrorPathHooks();
  hooks.tableName = CurrentTableName;
  SetErrorPathHooks(hooks);
}
