#include "design/formwizard/FormNames.h"

#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"

using namespace nexa;

namespace {

const VFormList* FNListOf(VQzDatabase* database, VDBQzTableProxy* table) {
  return !database ? nullptr : table ? database->GetTableFormList(table) : database->GetProjectFormList();
}

}  // namespace

bool FormNameExists(VQzDatabase* database, VDBQzTableProxy* table, const VString& name) {
  const VFormList* list = FNListOf(database, table);
  return list && list->FindFormByName(name) > 0;
}

VString MakeUniqueFormName(VQzDatabase* database, VDBQzTableProxy* table, const VString& base) {
  const VFormList* list = FNListOf(database, table);
  // Of the numbers 1 to the count + 1 one is free; the bound only keeps a list that answers
  // wrongly from turning this into an endless loop.
  const sLONG last = list ? list->CountForms() + 1 : 1;
  VString candidate;
  for (sLONG i = 1; i <= last; ++i) {
    candidate = base;
    candidate.AppendLong(i);
    if (!list || list->FindFormByName(candidate) <= 0) break;
  }
  return candidate;
}
