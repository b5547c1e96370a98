// The catalog description of a converted structure: its tables (former subtables as tables
// linked to their parent by an added id field), fields, relations and indexes, each with the
// UUID of the converter's registry; and the reuse of an earlier conversion's UUIDs.
#include <algorithm>

#include "maintenance/conversion/LegacyConversionUtilities.h"
#include "maintenance/conversion/VDatabaseConverter2004.h"
#include "platform/storex/DBQzTypes.h"

using namespace nexa;

namespace {

enum : sWORD { kKeyTable = 0, kKeyField = 1, kKeyRelation = 2, kKeySubtableRelation = 4, kKeyIndex = 5, kKeyAddedField = 6 };
constexpr const char* kAddedFieldName = "id_added_by_converter";

bool Bit(uWORD word, int bit) { return (word >> bit) & 1; }
bool HasEntryAttributes(uBYTE type) { return type <= 11 && type != 5 && type != 7 && type != 10; }
bool IsScalarType(uBYTE type) { return HasEntryAttributes(type) && type != 3; }

VString UuidText(const DBQzUUID& uuid) { return VString(std::string_view(uuid.ToText())); }

}  // namespace

bool VDatabaseConverter2004::IsTrashed(const VLegacyTableDefinition& table) const {
  const sLONG number = GetTableKey(&table).first;
  return std::find(fTrashed.begin(), fTrashed.end(), number) != fTrashed.end();
}

void VDatabaseConverter2004::AddTableRef(DBQzBag& fieldRef, const VLegacyTableDefinition& table) {
  DBQzBag* ref = fieldRef.AddElement("table_ref");
  DBQzUUID uuid;
  VString name;
  GetUuid(kKeyTable, &table, 0, uuid);
  GetTableName(&table, name);
  ref->SetString("uuid", UuidText(uuid));
  ref->SetString("name", name);
}

void VDatabaseConverter2004::AddFieldRef(DBQzBag& parent, const VLegacyTableDefinition& table, sLONG field) {
  DBQzBag* ref = parent.AddElement("field_ref");
  DBQzUUID uuid;
  VString name;
  GetUuid(kKeyField, &table, sWORD(field), uuid);
  GetFieldName(&table, field, name);
  ref->SetString("uuid", UuidText(uuid));
  ref->SetString("name", name);
  AddTableRef(*ref, table);
}

void VDatabaseConverter2004::AddAddedFieldRef(DBQzBag& parent, const VLegacyTableDefinition& subtable) {
  DBQzBag* ref = parent.AddElement("field_ref");
  DBQzUUID uuid;
  GetUuid(kKeyAddedField, &subtable, 0, uuid);
  ref->SetString("uuid", UuidText(uuid));
  ref->SetString("name", VString(kAddedFieldName));
  AddTableRef(*ref, subtable);
}

void VDatabaseConverter2004::AddTableElement(DBQzBag& base, const VLegacyTableDefinition& table) {
  const SubtableEntry* subtable = FindSubtable(&table);
  DBQzBag* element = base.AddElement("table");
  VString name;
  DBQzUUID uuid;
  GetTableName(&table, name);
  GetUuid(kKeyTable, &table, 0, uuid);
  element->SetString("name", name);
  element->SetLong("id", GetNewTableNumber(&table));
  element->SetString("uuid", UuidText(uuid));
  if (!subtable && table.leaveTagOnDelete) element->SetBool("leave_tag_on_delete", true);

  // The added id field of a former subtable, where the earlier catalog had it, else last.
  const sLONG count = sLONG(table.fields.size());
  sLONG addedAt = subtable ? count + 1 : 0;
  DBQzUUID addedUuid;
  if (subtable) {
    GetUuid(kKeyAddedField, &table, 0, addedUuid);
    const auto known = fAddedFieldPositions.find(addedUuid.ToText());
    if (known != fAddedFieldPositions.end()) addedAt = std::clamp<sLONG>(known->second, 1, count + 1);
  }
  auto addAdded = [&] {
    DBQzBag* field = element->AddElement("field");
    field->SetString("name", VString(kAddedFieldName));
    field->SetLong("type", DB_SUBTABLE_KEY);
    field->SetString("uuid", UuidText(addedUuid));
    DBQzBag* extra = field->AddElement("field_extra");
    extra->SetBool("visible", false);
    extra->SetBool("enterable", false);
    extra->SetBool("modifiable", false);
  };
  for (sLONG j = 1; j <= count; ++j) {
    if (j == addedAt) addAdded();
    const VLegacyFieldDefinition& f = table.fields[size_t(j - 1)];
    DBQzBag* field = element->AddElement("field");
    GetFieldName(&table, j, name);
    GetUuid(kKeyField, &table, sWORD(j), uuid);
    field->SetString("name", name);
    field->SetLong("id", addedAt && j > addedAt ? j + 1 : j);
    field->SetString("uuid", UuidText(uuid));
    const sLONG kind = subtable && f.type == 7 ? 4 : ConvertLegacyFieldType(f.type);
    field->SetLong("type", kind);
    if (f.type == 0) field->SetLong("limiting_length", f.maxLength);
    field->SetBool("never_null", true);
    if (IsScalarType(f.type) && Bit(f.attributes, 14) && Bit(f.attributes, 15)) field->SetBool("unique", true);
    // The engine links a subtable field to the table that now holds its records.
    if (!subtable && f.type == 7 && f.subtable) field->SetLong("subtable_id", GetNewTableNumber(f.subtable));
    VRefPtr<DBQzBag> extra = DBQzBag::New();
    const bool invisible = f.type == 7 ? (f.word50 & 0xFF) != 0 : Bit(f.attributes, 8);
    if (invisible) extra->SetBool("visible", false);
    if (f.type != 7 && HasEntryAttributes(f.type)) {
      if (!Bit(f.attributes, 10)) extra->SetBool("enterable", false);
      if (!Bit(f.attributes, 11)) extra->SetBool("modifiable", false);
      if (Bit(f.attributes, 13)) extra->SetBool("mandatory", true);
      if (IsScalarType(f.type) && Bit(f.attributes, 12) && f.choiceList != 0xFFFF) extra->SetLong("enumeration_id", f.choiceList);
    }
    if (f.type == 3 && (uWORD(f.word52) & 0x8000)) extra->SetBool("compressed", true);
    if (!extra->IsEmpty()) field->AddElement("field_extra", extra);
  }
  if (subtable && addedAt == count + 1) addAdded();

  DBQzBag* extra = element->AddElement("table_extra");
  bool invisible = table.invisible;
  if (subtable) {
    const VLegacyFieldDefinition& parentField = subtable->parent->fields[size_t(subtable->field - 1)];
    invisible = (parentField.word50 & 0xFF) != 0;
  }
  if (invisible) extra->SetBool("visible", false);
  if (IsTrashed(table)) extra->SetBool("trashed", true);
  const char* triggers[] = {"trigger_insert", "trigger_update", "trigger_delete", "trigger_load"};
  for (size_t t = 0; t < 4; ++t)
    if (table.triggers[t]) extra->SetBool(triggers[t], true);
  DBQzBag* coordinates = extra->AddElement("editor_table_info")->AddElement("coordinates");
  coordinates->SetLong("left", table.left);
  coordinates->SetLong("top", table.top);
  coordinates->SetLong("width", table.right - table.left);
  coordinates->SetLong("height", table.bottom - table.top);
}

void VDatabaseConverter2004::AddIndexes(DBQzBag& base, const VLegacyTableDefinition& table) {
  for (size_t j = 0; j < table.fields.size(); ++j) {
    const VLegacyFieldDefinition& f = table.fields[j];
    if (!Bit(f.attributes, 15) || f.type == 2 || f.type == 3 || f.type == 7) continue;
    DBQzBag* index = base.AddElement("index");
    DBQzUUID uuid;
    GetUuid(kKeyIndex, &table, sWORD(j + 1), uuid);
    index->SetString("uuid", UuidText(uuid));
    index->SetString("kind", VString("regular"));
    index->SetLong("type", 7);
    if (Bit(f.attributes, 14)) index->SetBool("unique_keys", true);
    AddFieldRef(*index, table, sLONG(j + 1));
  }
}

void VDatabaseConverter2004::AddRelations(DBQzBag& base, const VLegacyTableDefinition& table, sLONG& counter) {
  for (size_t j = 0; j < table.fields.size(); ++j) {
    const VLegacyFieldDefinition& f = table.fields[j];
    if (f.type == 7) {
      if (f.subtable) AddRelations(base, *f.subtable, counter);
      continue;
    }
    if (f.type == 2 || f.type == 3 || f.relatedTable == 0 || f.word50 != 0) continue;
    const VLegacyTableDefinition* related = GetTable(f.relatedTable);
    if (!related || f.relatedField < 1 || size_t(f.relatedField) > related->fields.size()) continue;
    if (related == &table && size_t(f.relatedField) == j + 1) continue;
    // Fields of different types cannot be related: the relation is left out.
    if (related->fields[size_t(f.relatedField - 1)].type != f.type) continue;
    ++counter;
    DBQzBag* relation = base.AddElement("relation");
    VString name;
    GetRelationName(&table, sLONG(j + 1), related, f.relatedField, counter, name);
    relation->SetString("name_Nto1", name);
    GetRelationName(related, f.relatedField, &table, sLONG(j + 1), counter, name);
    relation->SetString("name_1toN", name);
    DBQzUUID uuid;
    GetUuid(kKeyRelation, &table, sWORD(j + 1), uuid);
    relation->SetString("uuid", UuidText(uuid));
    relation->SetBool("auto_load_Nto1", Bit(f.attributes, 6));
    relation->SetBool("auto_load_1toN", Bit(f.attributes, 5));
    relation->SetLong("state", 1);
    if (Bit(f.attributes, 2)) relation->SetString("integrity", VString(Bit(f.attributes, 1) ? "reject" : "delete"));
    DBQzBag* source = relation->AddElement("related_field");
    source->SetString("kind", VString("source"));
    AddFieldRef(*source, table, sLONG(j + 1));
    DBQzBag* destination = relation->AddElement("related_field");
    destination->SetString("kind", VString("destination"));
    AddFieldRef(*destination, *related, f.relatedField);
    VRefPtr<DBQzBag> extra = DBQzBag::New();
    if (f.type == 0 && (uWORD(f.word60) & 0x8000)) extra->SetBool("entry_wildchar", true);
    if (uWORD(f.word60) & 0x4000) extra->SetBool("entry_create", true);
    if (f.relationChoiceField) extra->SetLong("choice_field", f.relationChoiceField);
    if (Bit(f.attributes, 0)) extra->SetBool("entry_autofill", true);
    if (!extra->IsEmpty()) relation->AddElement("relation_extra", extra);
  }
}

VRefPtr<DBQzBag> VDatabaseConverter2004::BuildCatalog() {
  VRefPtr<DBQzBag> base = DBQzBag::New();
  if (!base) return nullptr;
  if (fBaseUuid.IsNull()) fBaseUuid = DBQzUUID::Generate();
  base->SetString("uuid", UuidText(fBaseUuid));
  for (const auto& table : fTables)
    if (table) AddTableElement(*base, *table);
  for (const auto& subtable : fSubtables) AddTableElement(*base, *subtable);
  for (const auto& table : fTables)
    if (table) AddIndexes(*base, *table);
  for (const auto& subtable : fSubtables) {
    AddIndexes(*base, *subtable);
    const SubtableEntry* entry = FindSubtable(subtable.get());
    DBQzUUID uuid;
    DBQzBag* onParent = base->AddElement("index");
    GetUuid(kKeyIndex, entry->parent, entry->field, uuid);
    onParent->SetString("uuid", UuidText(uuid));
    onParent->SetString("kind", VString("regular"));
    onParent->SetLong("type", 7);
    AddFieldRef(*onParent, *entry->parent, entry->field);
    DBQzBag* onAdded = base->AddElement("index");
    GetUuid(kKeyIndex, subtable.get(), sWORD(subtable->fields.size() + 1), uuid);
    onAdded->SetString("uuid", UuidText(uuid));
    onAdded->SetString("kind", VString("regular"));
    onAdded->SetLong("type", 3);
    AddAddedFieldRef(*onAdded, *subtable);
  }
  sLONG counter = 0;
  for (const auto& table : fTables)
    if (table) AddRelations(*base, *table, counter);
  sLONG subtableCounter = 0;
  for (const auto& subtable : fSubtables) {
    const SubtableEntry* entry = FindSubtable(subtable.get());
    ++subtableCounter;
    DBQzBag* relation = base->AddElement("relation");
    VString name;
    GetSubtableRelationName(entry->parent, entry->field, subtable.get(), subtableCounter, false, name);
    relation->SetString("name_Nto1", name);
    GetSubtableRelationName(entry->parent, entry->field, subtable.get(), subtableCounter, true, name);
    relation->SetString("name_1toN", name);
    const std::array<sWORD, 4> key{kKeySubtableRelation, entry->parent->tableNumber, 0, entry->field};
    auto found = fRegistry.find(key);
    if (found == fRegistry.end()) found = fRegistry.emplace(key, DBQzUUID::Generate()).first;
    relation->SetString("uuid", UuidText(found->second));
    relation->SetLong("state", 1);
    relation->SetString("integrity", VString("delete"));
    DBQzBag* source = relation->AddElement("related_field");
    source->SetString("kind", VString("source"));
    AddAddedFieldRef(*source, *subtable);
    DBQzBag* destination = relation->AddElement("related_field");
    destination->SetString("kind", VString("destination"));
    AddFieldRef(*destination, *entry->parent, entry->field);
    DBQzBag* color = relation->AddElement("relation_extra")->AddElement("editor_relation_info")->AddElement("color");
    color->SetLong("red", 110);
    color->SetLong("green", 124);
    color->SetLong("blue", 136);
    color->SetLong("alpha", 255);
  }
  return base;
}

void VDatabaseConverter2004::ReuseCatalogIds(const DBQzBag* catalog) {
  if (!catalog) return;
  VString text;
  DBQzUUID uuid;
  if (catalog->GetString("uuid", text) && DBQzUUID::FromText(text.ToUTF8(), uuid)) fBaseUuid = uuid;
  auto uuidOf = [](const DBQzBag* bag) {
    VString value;
    return bag && bag->GetString("uuid", value) ? value.ToUTF8() : std::string();
  };
  // Relations: the field a relation starts at names the one it ends at.
  std::map<std::string, std::string> destinations;
  for (const DBQzBag* relation : catalog->GetElements("relation")) {
    std::string source, destination;
    for (const DBQzBag* end : relation->GetElements("related_field")) {
      VString kind;
      end->GetString("kind", kind);
      (kind.ToUTF8() == "source" ? source : destination) = uuidOf(end->FindElement("field_ref"));
    }
    if (!source.empty() && !destination.empty()) destinations[source] = destination;
  }
  // Field UUID -> (table number, second number, element number) as registered.
  std::map<std::string, std::array<sWORD, 3>> fieldKeys;
  sLONG tablePosition = 0;
  for (const DBQzBag* table : catalog->GetElements("table")) {
    ++tablePosition;
    sLONG id = tablePosition;
    table->GetLong("id", id);
    const std::vector<DBQzBag*> fields = table->GetElements("field");
    std::array<sWORD, 2> key{sWORD(id), 0};
    for (const DBQzBag* field : fields) {
      sLONG type = 0;
      field->GetLong("type", type);
      if (type != DB_SUBTABLE_KEY) continue;
      const auto destination = destinations.find(uuidOf(field));
      if (destination == destinations.end()) continue;
      const auto parent = fieldKeys.find(destination->second);
      if (parent != fieldKeys.end()) key = {parent->second[0], parent->second[2]};
    }
    if (DBQzUUID::FromText(uuidOf(table), uuid)) SetUuid(kKeyTable, key[0], key[1], 0, uuid);
    sLONG position = 0, realFields = 0;
    bool afterAdded = false;
    for (const DBQzBag* field : fields) {
      ++position;
      sLONG type = 0;
      field->GetLong("type", type);
      if (type != DB_SUBTABLE_KEY) ++realFields;
    }
    position = 0;
    for (const DBQzBag* field : fields) {
      ++position;
      sLONG type = 0, number = position;
      field->GetLong("type", type);
      field->GetLong("id", number);
      if (!DBQzUUID::FromText(uuidOf(field), uuid)) continue;
      if (type == DB_SUBTABLE_KEY) {
        SetUuid(kKeyAddedField, key[0], key[1], 0, uuid);
        fAddedFieldPositions[uuid.ToText()] = position;
        fieldKeys[uuid.ToText()] = {key[0], key[1], sWORD(realFields + 1)};
        afterAdded = true;
        continue;
      }
      const sWORD element = sWORD(afterAdded ? number - 1 : number);
      SetUuid(kKeyField, key[0], key[1], element, uuid);
      fieldKeys[uuid.ToText()] = {key[0], key[1], element};
    }
  }
  for (const DBQzBag* index : catalog->GetElements("index")) {
    const auto field = fieldKeys.find(uuidOf(index->FindElement("field_ref")));
    if (field == fieldKeys.end() || !DBQzUUID::FromText(uuidOf(index), uuid)) continue;
    SetUuid(kKeyIndex, field->second[0], field->second[1], field->second[2], uuid);
  }
}
