#include "design/mover/VQzTable.h"

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/explorer/ObjectQz.h"
#include "design/mover/VAbstractQzMethod.h"
#include "design/mover/VQzFolder.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzDefinitions.h"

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

// The definition as a value bag: "name", "uuid" and one "field" element per field ("name",
// "type", "limiting_length" and its flags).
std::unique_ptr<MoverData> VQzTable::ExportData() {
  CDBQzBase* base = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
  VRefPtr<CDBQzTable> table = base ? base->RetainTable(fID) : nullptr;
  if (!table) return nullptr;
  VValueBag bag;
  bag.SetString(VString("name"), table->GetName());
  bag.SetString(VString("uuid"), VString(table->GetUUID().ToText().c_str()));
  for (sLONG n = 1; n <= table->CountFields(); ++n) {
    VRefPtr<CDBQzField> field = table->RetainField(n);
    if (!field) continue;
    const DBQzFieldDefinition def = field->GetDefinition();
    VValueBag* element = bag.AddElement(VString("field"));
    element->SetString(VString("name"), def.name);
    element->SetLong(VString("type"), sLONG(def.kind));
    element->SetLong(VString("limiting_length"), def.limitingLength);
    element->SetBool(VString("never_null"), def.neverNull);
    element->SetBool(VString("unique"), def.unique);
    element->SetBool(VString("autosequence"), def.autoSequence);
    element->SetBool(VString("styled_text"), def.styledText);
    element->SetBool(VString("store_as_UUID"), def.storeAsUUID);
  }
  return BagToData(bag);
}

bool VQzTable::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  fAttributes = uLONG(fID);
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther || fAction == kMoverUseExistingTable) {
    fID = FindMoverTable(target, fName);
    return fImported;
  }
  // A table is never replaced.
  if (fAction == kMoverReplace) return fImported;
  CDBQzBase* base = target->GetEngineDatabase();
  VValueBag bag;
  if (!base || !DataToBag(*fData, bag)) return fImported;
  if (fName.IsEmpty()) bag.GetString(VString("name"), fName);
  GetUniqueName(fName, target);
  DBQzTableDefinition def;
  def.name = fName;
  def.uuid = DBQzUUID::Generate();
  if (const VBagArray* fields = bag.GetElements(VString("field"))) {
    for (VIndex i = 1; i <= fields->GetCount(); ++i) {
      const VValueBag* f = fields->GetNth(i);
      if (!f) continue;
      DBQzFieldDefinition field;
      sLONG kind = DB_LONG;
      f->GetString(VString("name"), field.name);
      f->GetLong(VString("type"), kind);
      // A subtable does not come along: its field arrives as a 32-bit integer.
      if (kind == DB_SUBTABLE || kind == DB_SUBTABLE_KEY || !IsKnownFieldKind(kind)) kind = DB_LONG;
      field.kind = DBQzFieldKind(kind);
      f->GetLong(VString("limiting_length"), field.limitingLength);
      f->GetBool(VString("never_null"), field.neverNull);
      f->GetBool(VString("unique"), field.unique);
      f->GetBool(VString("autosequence"), field.autoSequence);
      f->GetBool(VString("styled_text"), field.styledText);
      f->GetBool(VString("store_as_UUID"), field.storeAsUUID);
      if (!field.name.IsEmpty()) def.fields.push_back(field);
    }
  }
  VRefPtr<CDBQzTable> created;
  const VError err = base->CreateTable(def, nullptr, &created);
  if (err != VE_OK || !created) return fImported;
  if (auto* application = target->GetApplicationDatabase(); application && application == target) {
    bool changed = false;
    application->SyncStructureChanges(true, &changed);
  }
  fDatabase = target;
  fID = created->GetNumber();
  fImported = true;
  FileIntoMovedFolder(target, *this, kExplorerTable);
  if (fTriggerID != 0) {
    // The copy's trigger gets a code number of the target's own.
    fTriggerID = MoverNewCodeNumber(target);
    ImportDependencies(target);
    auto* application = target->GetApplicationDatabase();
    VDBQzTableProxy* proxy = GetDatabaseTableProxy(target, fID);
    if (application && proxy && MoverHasMethodCode(target, fTriggerID)) application->SetTriggerMethodId(proxy, fTriggerID);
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
