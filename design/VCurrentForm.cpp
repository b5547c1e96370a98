#include "design/VCurrentForm.h"

#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"

VCurrentForm::VCurrentForm(VDBQzTableProxy* table) : fDatabase(GetTableDatabase(table)), fTable(table) {}

VCurrentForm::VCurrentForm(const VCurrentForm& other)
    : nexa::VRefCountable(), fDatabase(other.fDatabase), fTable(other.fTable), fKey(other.fKey), fName(other.fName) {}

VCurrentForm& VCurrentForm::operator=(const VCurrentForm& other) {
  if (this == &other) return *this;
  ++fChanges;
  fDatabase = other.fDatabase;
  fTable = other.fTable;
  fKey = other.fKey;
  fName = other.fName;
  return *this;
}

void VCurrentForm::SetTable(VDBQzTableProxy* table) {
  if (table == fTable) return;
  fTable = table;
  if (table) fDatabase = GetTableDatabase(table);
  ++fChanges;
}

void VCurrentForm::SetForm(nexa::sLONG key, const nexa::VString& name) {
  fKey = key;
  ++fChanges;
  if (key == 0)
    fName.Clear();
  else
    fName = name;
}

void VCurrentForm::AssignFormFrom(const VCurrentForm& other) {
  if (other.fTable != fTable || other.fDatabase != fDatabase) return;
  ++fChanges;
  fKey = other.fKey;
  fName = other.fName;
}

VFormInfo* VCurrentForm::GetFormInfo() const {
  if (!fDatabase || fKey == 0) return nullptr;
  return FindFormInfo(*fDatabase, fTable, fKey);
}

VCurrentForm* VCurrentForm::FromSlot(nexa::VRefCountable* slot) { return dynamic_cast<VCurrentForm*>(slot); }

VCurrentForm* HandFormToTableContext(VDBTableContext& context, int slot, const VCurrentForm& form) {
  VCurrentForm* current = VCurrentForm::FromSlot(context.GetFormSlot(slot));
  if (!current) {
    auto made = nexa::VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(context.GetTableProxy()));
    context.SetFormSlot(slot, made.Get());
    current = made.Get();
  }
  current->AssignFormFrom(form);
  return current;
}

VFormInfo* FindFormInfo(const VQzDatabase& database, const VDBQzTableProxy* table, nexa::sLONG formKey) {
  VFormList* list = table ? database.GetTableFormList(table) : database.GetProjectFormList();
  return list ? list->NewFormInfoByKey(formKey) : nullptr;
}
