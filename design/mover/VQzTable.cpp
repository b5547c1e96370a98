#include "design/mover/VQzTable.h"

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/mover/VAbstractQzMethod.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

sLONG FindMoverTable(VQzDatabase* database, const VString& name) {
  if (!database || name.IsEmpty()) return 0;
  for (sLONG n = GetNextTableNumber(database, 0); n != 0; n = GetNextTableNumber(database, n)) {
    VDBQzTableProxy* proxy = GetDatabaseTableProxy(database, n);
    if (!proxy || proxy->IsTrashed()) continue;
    VString text;
    GetTableName(proxy, text);
    if (text.EqualToString(name, false)) return n;
  }
  return 0;
}

VQzTable::VQzTable(VQzDatabase* database, sLONG number) : VQzObject(database, number, kMoverKindTable) {
  if (!database || number <= 0) return;
  VDBQzTableProxy* proxy = GetDatabaseTableProxy(database, number);
  if (!proxy) return;
  GetTableName(proxy, fName);
  if (auto* application = database->GetApplicationDatabase()) fTriggerID = application->GetTriggerMethodId(proxy);
}

VError VQzTable::SaveToBag(VValueBag& bag) {
  VError err = VQzObject::SaveToBag(bag);
  bag.SetLong(VString("trigger_id"), fTriggerID);
  return err;
}

void VQzTable::LoadFromBag(const VValueBag& bag) {
  VQzObject::LoadFromBag(bag);
  bag.GetLong(VString("trigger_id"), fTriggerID);
}

// The engine's definition of a table does not travel yet: a table is used where the target has
// one of its name, never created.
std::unique_ptr<MoverData> VQzTable::ExportData() { return fDatabase ? std::make_unique<MoverData>(1, 0) : nullptr; }

bool VQzTable::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  fAttributes = uLONG(fID);
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther || fAction == kMoverUseExistingTable) {
    fID = FindMoverTable(target, fName);
    return fImported;
  }
  return fImported;
}

bool VQzTable::ExistsIn(VQzDatabase* database) { return FindMoverTable(database ? database : fDatabase, fName) != 0; }

bool VQzTable::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, 31, [database](const VString& c) { return FindMoverTable(database, c) == 0; });
  return !outName.IsEmpty();
}

void VQzTable::CollectDependencies() {
  if (!fDatabase) return;
  MakeDependencies(true);
  auto* trigger = new VQzTrigger(fDatabase, fTriggerID);
  trigger->fOwner = this;
  AddCollected(trigger);
}

void VQzTable::ImportDependencies(VQzDatabase* target) {
  if (!target || fTriggerID <= 0 || !fDependencies || fDependencies->GetCount() != 1) return;
  VQzObject* trigger = fDependencies->GetAt(0);
  if (!trigger || !trigger->IsTrigger()) return;
  trigger->fID = fTriggerID;
  trigger->fAction = kMoverReplace;
  trigger->Import(target, true, false);
}

VQzField::VQzField(VQzDatabase* database, sLONG table, sLONG field)
    : VQzObject(database, field, kMoverKindField), fTableNumber(table) {
  if (!database || table == 0 || field == 0) return;
  if (VDBQzTableProxy* proxy = GetDatabaseTableProxy(database, table)) GetFieldReferenceText(proxy, field, fName);
}

VError VQzField::SaveToBag(VValueBag& bag) {
  VError err = VQzObject::SaveToBag(bag);
  bag.SetLong(VString("table_id"), fTableNumber);
  return err;
}

void VQzField::LoadFromBag(const VValueBag& bag) {
  VQzObject::LoadFromBag(bag);
  bag.GetLong(VString("table_id"), fTableNumber);
}
