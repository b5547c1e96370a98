#include "design/VVirtualStructure.h"

#include <new>

#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

bool IsUsedField(const VDBQzTableProxy* table, sLONG field) {
  return table && field >= 1 && field <= table->CountSlots() && !table->IsFieldSlotEmpty(field);
}

// The next used field number after `after`, 0 when none.
sLONG NextUsedField(const VDBQzTableProxy* table, sLONG after) {
  if (!table) return 0;
  for (sLONG field = after + 1; field <= table->CountSlots(); ++field)
    if (!table->IsFieldSlotEmpty(field)) return field;
  return 0;
}

}  // namespace

// --- VectorOfStVirtualField ----------------------------------------------------------------------

const VectorOfStVirtualField::Entry* VectorOfStVirtualField::GetAt(sLONG position) const {
  if (position < 1 || position > Count()) return nullptr;
  return &fEntries[size_t(position - 1)];
}

const VectorOfStVirtualField::Entry* VectorOfStVirtualField::Find(sLONG field) const {
  for (const Entry& entry : fEntries)
    if (entry.field == field) return &entry;
  return nullptr;
}

// --- VVirtualTable -------------------------------------------------------------------------------

VVirtualTable::VVirtualTable(VDBQzTableProxy* table, const VString& title, VectorOfStVirtualField* fields)
    : fTable(table), fTitle(title), fFields(fields) {}

void VVirtualTable::GetName(VString& out) const {
  if (fTitle.IsEmpty())
    ::GetTableName(fTable, out);
  else
    out = fTitle;
}

void VVirtualTable::GetFieldName(sLONG field, VString& out) const {
  if (!fFields) {
    ::GetFieldName(fTable, field, out);
    return;
  }
  const VectorOfStVirtualField::Entry* entry = fFields->Find(field);
  if (entry)
    out = entry->title;
  else
    out.Clear();
}

bool VVirtualTable::ContainsField(sLONG field) const {
  if (fFields && !fFields->Find(field)) return false;
  return IsUsedField(fTable, field);
}

sLONG VVirtualTable::FindFieldNumber(const VString& name) const {
  if (!fFields) return ::FindFieldNumber(fTable, name);
  for (sLONG position = 1; position <= fFields->Count(); ++position)
    if (fFields->GetAt(position)->title.EqualToSameKind_Like(name, false)) return fFields->GetAt(position)->field;
  return 0;
}

// --- VVirtualStructure ---------------------------------------------------------------------------

sLONG VVirtualStructure::FindTableNumber(const VString& name, VQzDatabase* database) const {
  if (!IsDefined()) {
    if (!database) return ::FindTableNumber(name);
    for (sLONG number = GetNextTableNumber(database, 0); number > 0; number = GetNextTableNumber(database, number)) {
      VString own;
      ::GetTableName(GetDatabaseTableProxy(database, number), own);
      if (own.EqualToSameKind_Like(name, false)) return number;
    }
    return 0;
  }
  for (const VRefPtr<VVirtualTable>& entry : fEntries)
    if (!entry->GetTitle().IsEmpty() && entry->TitleMatches(name)) return GetTableNumber(entry->GetTable());
  return 0;
}

sLONG VVirtualStructure::FindFieldNumber(const VDBQzTableProxy* table, const VString& name) const {
  if (VRefPtr<VVirtualTable> entry = RetainEntry(table)) return entry->FindFieldNumber(name);
  return IsDefined() ? 0 : ::FindFieldNumber(table, name);
}

bool VVirtualStructure::ContainsField(const VDBQzTableProxy* table, sLONG field) const {
  if (VRefPtr<VVirtualTable> entry = RetainEntry(table)) return entry->ContainsField(field);
  return !IsDefined() && IsUsedField(table, field);
}

bool VVirtualStructure::IsTableShown(const VDBQzTableProxy* table, bool needVisibleField) const {
  if (!table || (IsDefined() && !RetainEntry(table)) || !IsTableVisibleAndNotTrashed(table)) return false;
  if (!needVisibleField) return true;
  VVirtualFieldIterator fields(const_cast<VDBQzTableProxy*>(table), this);
  while (fields.Next())
    if (IsFieldVisible(table, fields.GetField())) return true;
  return false;
}

VRefPtr<VVirtualTable> VVirtualStructure::RetainEntryAt(sLONG position) const {
  if (position < 1 || position > CountEntries()) return nullptr;
  return fEntries[size_t(position - 1)];
}

VRefPtr<VVirtualTable> VVirtualStructure::RetainEntry(const VDBQzTableProxy* table) const {
  if (!table) return nullptr;
  for (const VRefPtr<VVirtualTable>& entry : fEntries)
    if (entry->GetTable() == table) return entry;
  return nullptr;
}

void VVirtualStructure::GetTableName(const VDBQzTableProxy* table, VString& out) const {
  if (VRefPtr<VVirtualTable> entry = RetainEntry(table))
    entry->GetName(out);
  else if (fDefined)
    out.Clear();
  else
    ::GetTableName(table, out);
}

void VVirtualStructure::GetFieldName(const VDBQzTableProxy* table, sLONG field, VString& out) const {
  if (VRefPtr<VVirtualTable> entry = RetainEntry(table))
    entry->GetFieldName(field, out);
  else if (fDefined)
    out.Clear();
  else
    ::GetFieldName(table, field, out);
}

bool VVirtualStructure::SetTableTitles(const std::vector<VVirtualTableTitle>& titles) {
  try {
    std::vector<VRefPtr<VVirtualTable>> entries;
    entries.reserve(titles.size());
    for (const VVirtualTableTitle& title : titles) {
      VRefPtr<VVirtualTable> old = RetainEntry(title.table);
      entries.push_back(VRefPtr<VVirtualTable>::Adopt(
          new VVirtualTable(title.table, title.title, old ? old->GetFields() : nullptr)));
    }
    fEntries.swap(entries);
    fDefined = true;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool VVirtualStructure::SetFieldTitles(VDBQzTableProxy* table, VectorOfStVirtualField* fields) {
  try {
    for (VRefPtr<VVirtualTable>& entry : fEntries) {
      if (entry->GetTable() != table) continue;
      VString name;
      entry->GetName(name);
      entry = VRefPtr<VVirtualTable>::Adopt(new VVirtualTable(table, name, fields));
      return true;
    }
    fEntries.push_back(VRefPtr<VVirtualTable>::Adopt(new VVirtualTable(table, VString(), fields)));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// --- iterators -----------------------------------------------------------------------------------

VVirtualTableIterator::VVirtualTableIterator(const VVirtualStructure* structure, VQzDatabase* database)
    : fStructure(structure),
      fDatabase(database ? database : VQzDatabase::GetCurrentDatabase()),
      fUseEntries(structure && structure->IsMarkedDefined()) {}

bool VVirtualTableIterator::Next() {
  fTable = nullptr;
  if (fUseEntries) {
    if (fPosition <= fStructure->CountEntries()) ++fPosition;
    if (VRefPtr<VVirtualTable> entry = fStructure->RetainEntryAt(fPosition)) fTable = entry->GetTable();
  } else {
    fPosition = fPosition < 0 ? fPosition : GetNextTableNumber(fDatabase, fPosition);
    if (fPosition == 0) fPosition = -1;
    if (fPosition > 0) fTable = GetDatabaseTableProxy(fDatabase, fPosition);
  }
  return fTable != nullptr;
}

VVirtualFieldIterator::VVirtualFieldIterator(VDBQzTableProxy* table, const VVirtualStructure* structure)
    : fTable(table) {
  if (structure && (structure->IsMarkedDefined() || structure->CountEntries() > 0)) fEntry = structure->RetainEntry(table);
  // A defined structure hides a main table it has no entry for; a subtable keeps its fields.
  if (!fEntry && structure && structure->IsMarkedDefined()) fListsNothing = !table || !table->GetParent();
}

bool VVirtualFieldIterator::Next() {
  if (fListsNothing || fPosition < 0) {
    fField = 0;
    return false;
  }
  VectorOfStVirtualField* list = fEntry ? fEntry->GetFields() : nullptr;
  if (list) {
    const VectorOfStVirtualField::Entry* entry = list->GetAt(++fPosition);
    fField = entry ? entry->field : 0;
  } else {
    fField = NextUsedField(fTable, fPosition);
    fPosition = fField;
  }
  if (fField == 0) fPosition = -1;
  return fField != 0;
}

// --- names as language text ---------------------------------------------------------------------

namespace {

// A field's name through the structure, or its own without one.
VString FieldNameThrough(const VVirtualStructure* structure, const VDBQzTableProxy* table, sLONG field) {
  VString name;
  if (structure)
    structure->GetFieldName(table, field, name);
  else
    ::GetFieldName(table, field, name);
  return name;
}

}  // namespace

void GetVirtualTableReferenceText(const VDBQzTableProxy* table, VString& out, const VVirtualStructure* structure) {
  sLONG holder = 0;
  const VDBQzTableProxy* parent = table ? GetSubtableParent(table, &holder) : nullptr;
  VString name;
  if (structure)
    structure->GetTableName(parent ? parent : table, name);
  else
    ::GetTableName(parent ? parent : table, name);
  out = VString("[");
  out += name;
  out += u']';
  if (parent) out += FieldNameThrough(structure, parent, holder);
}

void GetVirtualFieldReferenceText(const VDBQzTableProxy* table, sLONG field, VString& out,
                                  const VVirtualStructure* structure) {
  GetVirtualTableReferenceText(table, out, structure);
  if (table && table->GetParent()) out += u'\'';
  out += FieldNameThrough(structure, table, field);
}

// --- visible tables and fields --------------------------------------------------------------------

void CollectVisibleTables(std::vector<VDBQzTableProxy*>& out, bool useVirtualStructure, bool designProcess,
                          VQzDatabase* database) {
  out.clear();
  if (!database) database = VQzDatabase::GetCurrentDatabase();
  VVirtualTableIterator tables(useVirtualStructure ? GetDatabaseVirtualStructure(database, 0) : nullptr, database);
  while (tables.Next())
    if (designProcess || IsTableVisibleAndNotTrashed(tables.GetTable())) out.push_back(tables.GetTable());
}

void CollectVisibleTableNumbers(std::vector<sLONG>& out, bool useVirtualStructure, bool designProcess,
                                VQzDatabase* database) {
  std::vector<VDBQzTableProxy*> tables;
  CollectVisibleTables(tables, useVirtualStructure, designProcess, database);
  out.clear();
  for (VDBQzTableProxy* table : tables) out.push_back(GetTableNumber(table));
}

void CollectVisibleFieldNumbers(VDBQzTableProxy* table, std::vector<sLONG>& out, bool useVirtualStructure,
                                bool designProcess) {
  out.clear();
  VQzDatabase* database = GetTableDatabase(table);
  VVirtualFieldIterator fields(table, useVirtualStructure ? GetDatabaseVirtualStructure(database, 0) : nullptr);
  while (fields.Next())
    if (designProcess || IsFieldVisible(table, fields.GetField())) out.push_back(fields.GetField());
}

// --- the database's structures -------------------------------------------------------------------

void InstallVirtualStructureServices() {
  VDatabaseServices& services = GetDatabaseServices();
  if (services.newVirtualStructure) return;
  services.deleteVirtualStructure = [](VVirtualStructure* structure) { delete structure; };
  services.newVirtualStructure = [](VQzDatabase&) { return new VVirtualStructure(); };
}

VVirtualStructure* GetDatabaseVirtualStructure(VQzDatabase* database, sLONG index) {
  if (!database) return nullptr;
  InstallVirtualStructureServices();
  return database->GetVirtualStructure(index);
}
