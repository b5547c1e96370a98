#include "design/formwizard/FormNames.h"

#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"

using namespace nexa;

bool FormNameExists(VQzDatabase* database, VDBQzTableProxy* table, const VString& name) {
  const VFormList* list = !database ? nullptr : table ? database->GetTableFormList(table) : database->GetProjectFormList();
  return list && list->FindFormByName(name) > 0;
}

VString MakeUniqueFormName(VQzDatabase* database, VDBQzTableProxy* table, const VString& base) {
  // A list holds finitely many names: some number is free.
  for (sLONG i = 1;; ++i) {
    VString candidate = base;
    candidate.AppendLong(i);
    if (!FormNameExists(database, table, candidate)) return candidate;
  }
}
