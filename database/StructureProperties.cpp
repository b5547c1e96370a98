#include "database/StructureProperties.h"

#include "database/TableProxyHelpers.h"
#include "database/VDatabaseHooks.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "runtime/QzAlerts.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"

using namespace nexa;

// --- bag helpers ----------------------------------------------------------------------------------

bool GetBagBooleanWithDefault(const VBooleanSettingKey& key, const DBQzBag* bag) {
  bool value = key.defaultValue;
  if (bag) bag->GetBool(key.name, value);
  return value;
}

sLONG GetBagLongWithDefault(const VLongSettingKey& key, const DBQzBag* bag) {
  sLONG value = key.defaultValue;
  if (bag) bag->GetLong(key.name, value);
  return value;
}

bool GetBagStringWithDefault(const VStringSettingKey& key, const DBQzBag* bag, VString& out) {
  if (bag && bag->GetString(key.name, out)) return true;
  out = key.defaultValue;
  return false;
}

void SetBagBooleanWithDefault(const VBooleanSettingKey& key, DBQzBag* bag, bool value) {
  if (!bag) return;
  if (value == key.defaultValue)
    bag->RemoveAttribute(key.name);
  else
    bag->SetBool(key.name, value);
}

void SetBagStringWithDefault(const VStringSettingKey& key, DBQzBag* bag, const VString& value) {
  if (!bag) return;
  if (value == VString(key.defaultValue))
    bag->RemoveAttribute(key.name);
  else
    bag->SetString(key.name, value);
}

// --- reading properties ---------------------------------------------------------------------------

VRefPtr<DBQzBag> RetainEngineFieldExtraProperties(const CDBQzField* field) {
  return field ? field->RetainExtraProperties() : nullptr;
}

VRefPtr<DBQzBag> GetFieldExtraProperties(const VDBQzTableProxy* proxy, sLONG field) {
  VRefPtr<CDBQzField> f = proxy ? proxy->RetainField(field) : nullptr;
  return RetainEngineFieldExtraProperties(f.Get());
}

VRefPtr<DBQzBag> GetRelationExtraProperties(const VDBQzTableProxy* proxy, sLONG field) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(proxy, field);
  return relation ? relation->RetainExtraProperties() : nullptr;
}

namespace {
bool FieldFlag(const VDBQzTableProxy* proxy, sLONG field, const VBooleanSettingKey& key) {
  return GetBagBooleanWithDefault(key, GetFieldExtraProperties(proxy, field).Get());
}
bool RelationFlag(const VDBQzTableProxy* proxy, sLONG field, const VBooleanSettingKey& key) {
  return GetBagBooleanWithDefault(key, GetRelationExtraProperties(proxy, field).Get());
}

// The text of the first child element of that name whose "format" is the given one (any format
// when none is given).
bool ElementText(const DBQzBag* bag, const char* element, const char* format, VString& out) {
  out.Clear();
  if (!bag) return false;
  for (DBQzBag* e : bag->GetElements(element)) {
    VString f;
    if (format && (!e->GetString("format", f) || f.ToUTF8() != format)) continue;
    out = e->GetCData();
    return true;
  }
  return false;
}

void SetCommentElement(DBQzBag& bag, const char* format, const VString& text) {
  for (DBQzBag* e : bag.GetElements("comment")) {
    VString f;
    if (e->GetString("format", f) && f.ToUTF8() == format) {
      e->SetCData(text);
      return;
    }
  }
  DBQzBag* e = bag.AddElement("comment");
  e->SetString("format", VString(format));
  e->SetCData(text);
}

// Comments go in as two stores: the rtf one, then the plain one. Engine errors are not reported.
template <class Store>
void StoreComment(VRefPtr<DBQzBag> current, const VString& rtf, const VString& text, Store store) {
  VRefPtr<DBQzBag> copy = current ? current->Clone() : DBQzBag::New();
  SetCommentElement(*copy, "rtf", rtf);
  store(copy.Get());
  SetCommentElement(*copy, "text", text);
  store(copy.Get());
}
}  // namespace

bool IsFieldEnterable(const VDBQzTableProxy* proxy, sLONG field) { return FieldFlag(proxy, field, kKeyFieldEnterable); }
bool IsFieldModifiable(const VDBQzTableProxy* proxy, sLONG field) { return FieldFlag(proxy, field, kKeyFieldModifiable); }
bool IsFieldMandatory(const VDBQzTableProxy* proxy, sLONG field) { return FieldFlag(proxy, field, kKeyFieldMandatory); }
bool IsFieldVisible(const VDBQzTableProxy* proxy, sLONG field) { return FieldFlag(proxy, field, kKeyFieldVisible); }

bool GetFieldEnumeration(const VDBQzTableProxy* proxy, sLONG field, sLONG* outId) {
  sLONG id = GetBagLongWithDefault(kKeyFieldEnumeration, GetFieldExtraProperties(proxy, field).Get());
  if (outId) *outId = id;
  return id != kKeyFieldEnumeration.defaultValue;
}

bool IsFieldMultiLine(const VDBQzTableProxy* proxy, sLONG field) {
  VString value;
  GetBagStringWithDefault(kKeyFieldMultiLine, GetFieldExtraProperties(proxy, field).Get(), value);
  if (value.ToUTF8() == kKeyFieldMultiLine.defaultValue)
    return GetFieldValueType(proxy, field, nullptr, 0) == kQzType_Text;
  return value.ToUTF8() == "true";
}

uWORD GetFieldAttributes(const VDBQzTableProxy* proxy, sLONG field) {
  if (!FieldExists(proxy, field)) return 0;
  VRefPtr<DBQzBag> bag = GetFieldExtraProperties(proxy, field);
  uWORD word = 0;
  if (GetBagBooleanWithDefault(kKeyEntryAutofill, bag.Get())) word |= 1u << 0;
  if (!GetBagBooleanWithDefault(kKeyFieldVisible, bag.Get())) word |= 1u << 8;
  if (GetBagBooleanWithDefault(kKeyFieldEnterable, bag.Get())) word |= 1u << 10;
  if (GetBagBooleanWithDefault(kKeyFieldModifiable, bag.Get())) word |= 1u << 11;
  if (GetBagLongWithDefault(kKeyFieldEnumeration, bag.Get()) != kKeyFieldEnumeration.defaultValue) word |= 1u << 12;
  if (GetBagBooleanWithDefault(kKeyFieldMandatory, bag.Get())) word |= 1u << 13;
  if (IsFieldUnique(proxy, field)) word |= 1u << 14;
  if (IsFieldIndexed(proxy, field)) word |= 1u << 15;
  return word;
}

bool IsRelationAutofill(const VDBQzTableProxy* proxy, sLONG field) { return RelationFlag(proxy, field, kKeyEntryAutofill); }
bool IsRelationWildcardEntry(const VDBQzTableProxy* proxy, sLONG field) { return RelationFlag(proxy, field, kKeyEntryWildchar); }
bool IsRelationEntryCreate(const VDBQzTableProxy* proxy, sLONG field) { return RelationFlag(proxy, field, kKeyEntryCreate); }

bool GetRelationBoolean(const VDBQzTableProxy* proxy, sLONG field, const char* key, bool* outValue) {
  VRefPtr<DBQzBag> bag = GetRelationExtraProperties(proxy, field);
  bool value = false;
  bool found = bag && key && bag->GetBool(key, value);
  if (found && outValue) *outValue = value;
  return found;
}

bool GetRelationLong(const VDBQzTableProxy* proxy, sLONG field, const char* key, sLONG* outValue) {
  VRefPtr<DBQzBag> bag = GetRelationExtraProperties(proxy, field);
  sLONG value = 0;
  bool found = bag && key && bag->GetLong(key, value);
  if (outValue) *outValue = found ? value : 0;
  return found;
}

bool IsRelationManyToOneAuto(const VDBQzTableProxy* proxy, sLONG field) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(proxy, field);
  return relation && relation->IsAutoLoadNto1();
}

bool IsRelationOneToManyAuto(const VDBQzTableProxy* proxy, sLONG field) {
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(proxy, field);
  return relation && relation->IsAutoLoad1toN();
}

bool GetRelationChoiceField(const CDBQzRelation* relation, VDBQzTableProxy** outProxy, sLONG* outField) {
  *outProxy = nullptr;
  *outField = 0;
  if (!relation) return false;
  VRefPtr<DBQzBag> bag = relation->RetainExtraProperties();
  sLONG choice = GetBagLongWithDefault(kKeyChoiceField, bag.Get());
  VDBQzTableProxy* destination = GetTableProxy(relation->GetDestinationTableNumber());
  if (choice == 0 || !FieldExists(destination, choice)) return false;
  *outProxy = destination;
  *outField = choice;
  return true;
}

bool GetRelationChoiceField(const VDBQzTableProxy* proxy, sLONG field, VDBQzTableProxy** outProxy, sLONG* outField) {
  return GetRelationChoiceField(GetRelationOfField(proxy, field).Get(), outProxy, outField);
}

bool GetFieldTip(const VDBQzTableProxy* proxy, sLONG field, VString& out) {
  return ElementText(GetFieldExtraProperties(proxy, field).Get(), "tip", nullptr, out);
}

bool GetTableComment(const VDBQzTableProxy* proxy, VString& out) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  return ElementText(table ? table->RetainExtraProperties().Get() : nullptr, "comment", "rtf", out);
}

bool GetFieldComment(const VDBQzTableProxy* proxy, sLONG field, VString& out) {
  return ElementText(GetFieldExtraProperties(proxy, field).Get(), "comment", "rtf", out);
}

void SetTableComment(const VDBQzTableProxy* proxy, const VString& rtf, const VString& text, CDBQzBaseContext* context) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  if (!table) return;
  StoreComment(table->RetainExtraProperties(), rtf, text, [&](DBQzBag* bag) { table->SetExtraProperties(bag, context); });
}

void SetFieldComment(const VDBQzTableProxy* proxy, sLONG field, const VString& rtf, const VString& text,
                     CDBQzBaseContext* context) {
  VRefPtr<CDBQzField> f = proxy ? proxy->RetainField(field) : nullptr;
  if (!f) return;
  StoreComment(f->RetainExtraProperties(), rtf, text, [&](DBQzBag* bag) { f->SetExtraProperties(bag, context); });
}

bool GetFieldSpatialSettings(const VDBQzTableProxy* proxy, sLONG field, DBQzBag& out) {
  VRefPtr<DBQzBag> bag = GetFieldExtraProperties(proxy, field);
  DBQzBag* settings = bag ? bag->FindElement("qt_spatial_settings") : nullptr;
  if (!settings) {
    out.Clear();
    return false;
  }
  out.CopyFrom(*settings);
  return true;
}

sLONG FindFirstVisibleField(const VDBQzTableProxy* proxy) {
  if (!IsTableVisibleAndNotTrashed(proxy)) return 0;
  for (sLONG n = 1; n <= CountFields(proxy); ++n)
    if (FieldExists(proxy, n) && IsFieldVisible(proxy, n)) return n;
  return 0;
}

bool TableHasVisibleField(const VDBQzTableProxy* proxy, bool checkFields) {
  if (!IsTableVisibleAndNotTrashed(proxy)) return false;
  return !checkFields || FindFirstVisibleField(proxy) != 0;
}

void GetFieldTypeName(sLONG valueType, VString& inOutText) {
  int item;
  switch (valueType) {
    case kQzType_Alpha: case 24: item = 0; break;
    case kQzType_Text: case kQzType_UnicodeText: item = 1; break;
    case kQzType_Real: item = 2; break;
    case kQzType_Integer: item = 3; break;
    case kQzType_Longint: item = 4; break;
    case kQzType_Date: item = 5; break;
    case kQzType_Time: item = 6; break;
    case kQzType_Boolean: item = 7; break;
    case kQzType_Picture: case kQzType_PictureCell: item = 8; break;
    case kQzType_Subtable: item = 9; break;
    case kQzType_Blob: item = 10; break;
    case kQzType_Float: item = 11; break;
    case kQzType_Integer64: item = 12; break;
    default: return;
  }
  std::vector<VString> names;
  auto group = GetDatabaseHooks().getOrderedStringsOfGroup;
  if (group && group("FieldType", names) && size_t(item) < names.size()) inOutText = names[size_t(item)];
}

// --- names ----------------------------------------------------------------------------------------

namespace {
void Alert(bool show, sLONG item) {
  if (!show) return;
  if (GetDatabaseHooks().showIndexedAlert)
    GetDatabaseHooks().showIndexedAlert(nullptr, 550, item);
  else
    ShowIndexedAlert(QzWindowRef(0), 550, item);
}

CDBQzBase* CurrentEngineBase() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database ? database->GetEngineDatabase() : nullptr;
}

// The context a rename runs in: the given one, or a new one of the database's engine base.
VRefPtr<CDBQzBaseContext> RenameContext(VQzDatabase* database, CDBQzBaseContext* context) {
  if (context || !database || !database->GetEngineDatabase()) return VRefPtr<CDBQzBaseContext>(context);
  VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
  return engine->RetainBaseContext(database->GetEngineDatabase());
}
}  // namespace

bool CheckTableName(const VString& name, bool showAlerts, const VDBQzTableProxy* proxy) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  CDBQzBase* base = table ? table->GetBase() : CurrentEngineBase();
  VError err = CDBQzManager::RetainManager()->CheckTableName(name, base, table.Get());
  if (err == MakeDBError(kDBErr_InvalidTableName)) Alert(showAlerts, 4);
  if (err == MakeDBError(kDBErr_DuplicateTableName)) Alert(showAlerts, 3);
  return err == VE_OK;
}

bool CheckFieldName(const VString& name, bool showAlerts, const VDBQzTableProxy* proxy, sLONG field) {
  if (!proxy) return true;
  VRefPtr<CDBQzTable> table = proxy->RetainEngineTable();
  VRefPtr<CDBQzField> existing = field == -1 ? nullptr : proxy->RetainField(field);
  VError err = CDBQzManager::RetainManager()->CheckFieldName(name, table.Get(), existing.Get());
  if (err == MakeDBError(kDBErr_InvalidFieldName)) Alert(showAlerts, 5);
  if (err == MakeDBError(kDBErr_DuplicateFieldName)) Alert(showAlerts, 6);
  return err == VE_OK;
}

VError SetTableName(const VDBQzTableProxy* proxy, const VString& name, VQzDatabase* database, CDBQzBaseContext* context) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  if (!table) return MakeVError(kCOMPONENT_NEXA, 1);
  VRefPtr<CDBQzBaseContext> c = RenameContext(database, context);
  return table->SetName(name, c.Get());
}

VError SetFieldName(const VDBQzTableProxy* proxy, sLONG field, const VString& name, VQzDatabase* database,
                    CDBQzBaseContext* context) {
  VRefPtr<CDBQzField> f = proxy ? proxy->RetainField(field) : nullptr;
  if (!f) return MakeVError(kCOMPONENT_NEXA, 1);
  VRefPtr<CDBQzBaseContext> c = RenameContext(database, context);
  return f->SetName(name, c.Get());
}

// --- design locks ---------------------------------------------------------------------------------

namespace {
int AnswerLock(bool granted, VRefPtr<DBQzBag> holder, int mode, const VString& objectName, const char* titleKey,
               void* window) {
  if (!granted && mode == kLockInteractive && GetDatabaseHooks().showUserLockAlert) {
    VRefPtr<DBQzBag> object = DBQzBag::New();
    object->SetString(kKeyObjectName.name, objectName);
    GetDatabaseHooks().showUserLockAlert(titleKey, "LOCKED_CS_ExplainCantEdit", holder.Get(), object.Get(), window);
  }
  return granted ? 1 : 0;
}
}  // namespace

// The engine's design locks are granted or refused at once; a waiting request is a try.
int LockTableStructure(CDBQzBaseContext* context, const VDBQzTableProxy* proxy, int, int mode, void* window) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  if (!context || !table) return 0;
  VRefPtr<DBQzBag> holder;
  bool granted = context->LockTableStructure(*table, &holder);
  VString reference;
  GetTableReferenceText(proxy, reference);
  return AnswerLock(granted, holder, mode, reference, "LOCKED_CS_Table", window);
}

int LockFieldStructure(CDBQzBaseContext* context, const VDBQzTableProxy* proxy, sLONG field, int mode, void* window) {
  VRefPtr<CDBQzField> f = proxy ? proxy->RetainField(field) : nullptr;
  if (!context || !f) return 0;
  VRefPtr<DBQzBag> holder;
  bool granted = context->LockFieldStructure(*f, &holder);
  VString reference;
  GetFieldReferenceText(proxy, field, reference);
  return AnswerLock(granted, holder, mode, reference, "LOCKED_CS_Field", window);
}
