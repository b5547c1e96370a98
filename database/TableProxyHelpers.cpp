#include "database/TableProxyHelpers.h"

#include <cstring>

#include "database/VQzDatabase.h"
#include "platform/fundus/VSystem.h"
#include "platform/storex/CDBQzBase.h"

using namespace nexa;

namespace {

VQzDatabase* Current() { return VQzDatabase::GetCurrentDatabase(); }

const VDBQzTableProxy::FieldSlot* UsedSlot(const VDBQzTableProxy* proxy, sLONG field) {
  if (!proxy) return nullptr;
  const VDBQzTableProxy::FieldSlot* slot = proxy->GetSlot(field);
  return slot && slot->field ? slot : nullptr;
}

}  // namespace

bool NameMatchesPattern(const VString& name, const VString& pattern) { return name.EqualToSameKind_Like(pattern, false); }

// --- tables ---------------------------------------------------------------------------------------

sLONG CountDatabaseTables(VQzDatabase* database) { return database ? database->CountTableProxies() : 0; }
sLONG CountTables() { return CountDatabaseTables(Current()); }

sLONG GetDatabaseFirstTableNumber(VQzDatabase* database) { return database ? database->NextTableNumber(0) : 0; }
sLONG GetFirstTableNumber() { return GetDatabaseFirstTableNumber(Current()); }

sLONG GetNextTableNumber(VQzDatabase* database, sLONG after) { return database ? database->NextTableNumber(after) : 0; }
sLONG GetNextTableNumberInCurrent(sLONG after) { return GetNextTableNumber(Current(), after); }

VDBQzTableProxy* GetDatabaseTableProxy(VQzDatabase* database, sLONG number) {
  return database ? database->GetTableProxy(number) : nullptr;
}
VDBQzTableProxy* GetTableProxy(sLONG number) { return GetDatabaseTableProxy(Current(), number); }

VQzDatabase* GetTableDatabase(const VDBQzTableProxy* proxy) { return proxy ? Current() : nullptr; }

sWORD GetTableNumber(const VDBQzTableProxy* proxy) { return proxy ? proxy->GetTableNumber() : 0; }

sWORD GetRootTableNumber(const VDBQzTableProxy* proxy) {
  while (proxy && proxy->GetParent()) proxy = proxy->GetParent();
  return GetTableNumber(proxy);
}

void GetTableName(const VDBQzTableProxy* proxy, VString& out) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  out = table ? table->GetName() : VString();
}

bool IsTableVisibleAndNotTrashed(const VDBQzTableProxy* proxy) { return proxy && proxy->IsVisible() && !proxy->IsTrashed(); }

bool IsTableListable(const VDBQzTableProxy* proxy) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  return table && !table->IsExcludedFromLists();
}

VRefPtr<CDBQzSet> NewTableEngineSet(const VDBQzTableProxy* proxy) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  return table ? table->NewSet() : nullptr;
}

sLONG FindTableNumber(const VString& pattern) {
  for (VTableIterator it; it.GetTableNumber() != 0; it.Next()) {
    VString name;
    GetTableName(it.GetTableProxy(), name);
    if (NameMatchesPattern(name, pattern)) return it.GetTableNumber();
  }
  return 0;
}

// --- fields ---------------------------------------------------------------------------------------

sWORD CountFields(const VDBQzTableProxy* proxy) { return proxy ? sWORD(proxy->CountSlots()) : 0; }

bool FieldExists(const VDBQzTableProxy* proxy, sLONG field) { return UsedSlot(proxy, field) != nullptr; }

bool IsFieldMissing(const VDBQzTableProxy* proxy, sLONG field) { return !proxy || proxy->IsFieldSlotEmpty(field); }

void GetFieldName(const VDBQzTableProxy* proxy, sLONG field, VString& out) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  out = slot ? slot->field->GetName() : VString();
}

sLONG FindFieldNumber(const VDBQzTableProxy* proxy, const VString& pattern) {
  for (sLONG n = CountFields(proxy); n >= 1; --n) {
    const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, n);
    if (slot && NameMatchesPattern(slot->field->GetName(), pattern)) return n;
  }
  return 0;
}

QzValueType GetFieldValueType(const VDBQzTableProxy* proxy, sLONG field, sWORD* outLength, int mode) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return FieldKindToValueType(slot ? slot->field.Get() : nullptr, outLength, mode);
}

bool IsSubtableField(const VDBQzTableProxy* proxy, sLONG field) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return slot && slot->field->GetKind() == DB_SUBTABLE;
}

VDBQzTableProxy* GetSubtableProxyOfField(const VDBQzTableProxy* proxy, sLONG field) {
  return IsSubtableField(proxy, field) ? proxy->GetSlot(field)->subtable : nullptr;
}

VDBQzTableProxy* GetSubtableProxy(VDBQzTableProxy* proxy, sLONG field) {
  return field == 0 ? proxy : GetSubtableProxyOfField(proxy, field);
}

VDBQzTableProxy* GetSubtableParent(const VDBQzTableProxy* proxy, sLONG* outField) {
  VDBQzTableProxy* parent = proxy ? proxy->GetParent() : nullptr;
  if (outField) *outField = parent ? parent->FindSlotOfSubtable(proxy) : 0;
  return parent;
}

void GetTableReferenceText(const VDBQzTableProxy* proxy, VString& out) {
  out.Clear();
  if (!proxy) return;
  VString name;
  sLONG holder = 0;
  if (VDBQzTableProxy* parent = GetSubtableParent(proxy, &holder)) {
    GetTableName(parent, name);
    out.AppendCString("[").AppendString(name).AppendCString("]");
    GetFieldName(parent, holder, name);
    out.AppendString(name);
    return;
  }
  GetTableName(proxy, name);
  out.AppendCString("[").AppendString(name).AppendCString("]");
}

void GetFieldReferenceText(const VDBQzTableProxy* proxy, sLONG field, VString& out) {
  GetTableReferenceText(proxy, out);
  if (!proxy || field == 0) return;
  if (proxy->GetParent()) out.AppendCString("'");
  VString name;
  GetFieldName(proxy, field, name);
  out.AppendString(name);
}

VFieldToken VFieldToken::Read(const uBYTE* token) {
  VFieldToken t;
  if (!token) return t;
  std::memcpy(&t.field, token + 2, 2);
  std::memcpy(&t.table, token + 4, 2);
  std::memcpy(&t.depth, token + 6, 2);
  std::memcpy(&t.subfield, token + 8, 2);
  return t;
}

bool ResolveFieldReference(const VFieldToken& token, VDBQzTableProxy* defaultProxy, VDBQzTableProxy** outProxy,
                           sLONG* outField) {
  *outProxy = nullptr;
  *outField = 0;
  if (token.depth > 1) return false;
  VDBQzTableProxy* proxy = token.table == 0 ? defaultProxy : GetTableProxy(token.table);
  if (!proxy) return false;
  *outProxy = proxy;
  *outField = token.field;
  if (token.field == 0 || token.depth == 0) return true;
  if (!IsSubtableField(proxy, token.field)) return false;
  VDBQzTableProxy* view = GetSubtableProxyOfField(proxy, token.field);
  *outProxy = view;
  *outField = token.subfield;
  return view && token.subfield >= 1 && token.subfield <= CountFields(view);
}

bool IsFieldUnique(const VDBQzTableProxy* proxy, sLONG field) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return slot && slot->field->IsUnique();
}

bool IsFieldIndexed(const VDBQzTableProxy* proxy, sLONG field) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return slot && slot->field->IsIndexed();
}

bool IsFieldRelationStart(const VDBQzTableProxy* proxy, sLONG field) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return slot && slot->field->IsRelationStart();
}

bool IsFieldIndexReachable(const VDBQzTableProxy* proxy, sLONG field) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return slot && slot->field->IsIndexed() && slot->field->RetainIndex() != nullptr;
}

bool IsFieldTextFlagged(const VDBQzTableProxy* proxy, sLONG field) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return slot && slot->field->IsStyledText();
}

VRefPtr<CDBQzRelation> GetRelationOfField(const VDBQzTableProxy* proxy, sLONG field) {
  const VDBQzTableProxy::FieldSlot* slot = UsedSlot(proxy, field);
  return slot ? slot->field->RetainRelation() : nullptr;
}

bool GetRelatedOneField(const VDBQzTableProxy* proxy, sLONG field, VDBQzTableProxy** outProxy, sLONG* outField) {
  *outProxy = nullptr;
  *outField = 0;
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(proxy, field);
  VRefPtr<CDBQzField> destination = relation ? relation->RetainDestinationField() : nullptr;
  if (!destination) return false;
  VDBQzTableProxy* table = GetTableProxy(destination->GetTableNumber());
  sLONG number = destination->GetNumber();
  if (!table || number < 1 || number > CountFields(table) || table->IsFieldSlotEmpty(number)) return false;
  *outProxy = table;
  *outField = number;
  return true;
}

void CollectFieldStamps(const VDBQzTableProxy* proxy, std::vector<sLONG>& out) {
  out.clear();
  for (sLONG n = 1; n <= CountFields(proxy); ++n) out.push_back(proxy->GetSlot(n)->stamp);
}

void CollectTableStamps(VQzDatabase* database, std::vector<sLONG>& out) {
  out.clear();
  for (sLONG n = 1; n <= CountDatabaseTables(database); ++n) {
    VDBQzTableProxy* proxy = database->GetTableProxy(n);
    out.push_back(proxy ? proxy->GetStructureStamp() : 0);
  }
}

// --- iteration and ticks --------------------------------------------------------------------------

VTableIterator::VTableIterator(VQzDatabase* database)
    : fDatabase(database ? database : Current()), fTable(GetDatabaseFirstTableNumber(fDatabase)) {}

VDBQzTableProxy* VTableIterator::GetTableProxy() const { return GetDatabaseTableProxy(fDatabase, fTable); }

bool VTableIterator::Next() {
  if (fTable == 0) return false;
  fTable = GetNextTableNumber(fDatabase, fTable);
  return fTable != 0;
}

uLONG GetTickDistance(uLONG ticks) {
  uLONG now = VSystem::GetCurrentTicks();
  return now >= ticks ? now - ticks : ticks - now;
}
