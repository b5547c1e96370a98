#include "tools/StructureNumbering.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzIndex.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;

namespace {

// Names compare as the engine compares them, without regard to case.
std::u16string NumberingKey(const VString& name) {
  std::u16string key = name.ToU16();
  std::transform(key.begin(), key.end(), key.begin(), [](char16_t c) { return c < 128 ? char16_t(std::tolower(c)) : c; });
  return key;
}

std::string NumberingQuoted(const VString& name) { return "\"" + name.ToUTF8() + "\""; }

struct EarlierNumbers {
  std::map<std::u16string, sLONG> byName;  // live ones
  std::set<sLONG> live, retired;
  sLONG slots = 0;
};

// The numbers of the elements, given ones first: one without an "id" takes the earlier number of
// its name unless an "id" claims it, else the next number never given.
template <typename ElementNameOf>
std::vector<sLONG> AssignNumbers(const std::vector<DBQzBag*>& elements, const EarlierNumbers& earlier, const ElementNameOf& nameOf) {
  std::set<sLONG> taken;
  std::vector<sLONG> numbers(elements.size(), 0);
  for (size_t i = 0; i < elements.size(); ++i) {
    sLONG id = 0;
    if (elements[i]->GetLong("id", id) && id > 0) {
      numbers[i] = id;
      taken.insert(id);
    }
  }
  sLONG next = std::max(earlier.slots, taken.empty() ? 0 : *taken.rbegin());
  for (size_t i = 0; i < elements.size(); ++i) {
    if (numbers[i] != 0) continue;
    const auto it = earlier.byName.find(NumberingKey(nameOf(*elements[i])));
    if (it != earlier.byName.end() && !taken.count(it->second)) {
      numbers[i] = it->second;
    } else {
      do ++next;
      while (taken.count(next) || earlier.retired.count(next) || earlier.live.count(next));
      numbers[i] = next;
    }
    taken.insert(numbers[i]);
  }
  return numbers;
}

VString NumberedElementName(const DBQzBag& element) {
  VString name;
  element.GetString("name", name);
  return name;
}

DBQzUUID ElementUUID(const DBQzBag& element) {
  VString text;
  DBQzUUID uuid;
  if (element.GetString("uuid", text)) DBQzUUID::FromText(text.ToUTF8(), uuid);
  return uuid;
}

// The numbers of the table and field a field reference names in the numbered definition, found
// as the engine finds them (by the field's UUID, else by the table's UUID or name and the field's
// name); 0, 0 for none.
std::pair<sLONG, sLONG> NumberedFieldRef(const std::vector<DBQzBag*>& tables, const DBQzBag& ref) {
  const DBQzUUID fieldId = ElementUUID(ref);
  const DBQzBag* tableRef = ref.FindElement("table_ref");
  const DBQzUUID tableId = tableRef ? ElementUUID(*tableRef) : DBQzUUID();
  const VString tableName = tableRef ? NumberedElementName(*tableRef) : VString();
  const std::u16string fieldKey = NumberingKey(NumberedElementName(ref));
  for (const DBQzBag* table : tables) {
    if (fieldId.IsNull() && (!tableId.IsNull() ? ElementUUID(*table) != tableId
                                               : tableName.IsEmpty() || NumberingKey(NumberedElementName(*table)) !=
                                                                            NumberingKey(tableName)))
      continue;
    for (const DBQzBag* field : table->GetElements("field")) {
      if (!fieldId.IsNull() ? ElementUUID(*field) != fieldId : NumberingKey(NumberedElementName(*field)) != fieldKey)
        continue;
      sLONG t = 0, f = 0;
      table->GetLong("id", t);
      field->GetLong("id", f);
      return {t, f};
    }
  }
  return {0, 0};
}

// An index the earlier structure held, of the same name, fields and kind, keeps its UUID: the data
// file keeps an index under its UUID, and a new one would have the data file's index dropped and
// built again at the next open, and missing for a verification before it.
void KeepEarlierIndexes(DBQzBag& definition, const CDBQzBase& earlierBase) {
  const std::vector<DBQzBag*> tables = definition.GetElements("table");
  std::vector<VRefPtr<CDBQzIndex>> earlier = earlierBase.GetIndexes();
  for (DBQzBag* element : definition.GetElements("index")) {
    if (element->HasAttribute("uuid")) continue;
    std::vector<std::pair<sLONG, sLONG>> fields;
    for (const DBQzBag* ref : element->GetElements("field_ref")) fields.push_back(NumberedFieldRef(tables, *ref));
    sLONG type = 7;
    element->GetLong("type", type);
    bool unique = false;
    element->GetBool("unique_keys", unique);
    VString kind = DBQzIndexDefinition().kind;
    element->GetString("kind", kind);
    const std::u16string key = NumberingKey(NumberedElementName(*element));
    for (VRefPtr<CDBQzIndex>& was : earlier) {
      if (!was || NumberingKey(was->GetName()) != key || was->GetFields() != fields || was->IsUnique() != unique ||
          was->GetType() != type || was->GetKind() != kind)
        continue;
      element->SetString("uuid", VString(was->GetUUID().ToText().c_str()));
      was = nullptr;  // one index continues one
      break;
    }
  }
}

}  // namespace

bool NumberLikeEarlierBuild(DBQzBag& definition, const CDBQzBase* earlierBase, RetiredStructureNumbers& retired,
                            std::vector<std::string>& problems, std::vector<std::string>& warnings) {
  retired = {};
  if (!earlierBase) return true;  // numbered by position, as the engine numbers a definition
  EarlierNumbers tables;
  tables.slots = earlierBase->CountTables();
  for (sLONG n = 1; n <= tables.slots; ++n) {
    DBQzUUID uuid;
    if (VRefPtr<CDBQzTable> table = earlierBase->RetainTable(n)) {
      tables.byName[NumberingKey(table->GetName())] = n;
      tables.live.insert(n);
    } else if (earlierBase->GetTableSlotUUID(n, uuid)) {
      tables.retired.insert(n);
    }
  }
  const std::vector<DBQzBag*> tableElements = definition.GetElements("table");
  const std::vector<sLONG> tableNumbers = AssignNumbers(tableElements, tables, NumberedElementName);
  bool ok = true;
  std::set<sLONG> usedTables;
  for (size_t i = 0; i < tableElements.size(); ++i) {
    DBQzBag& element = *tableElements[i];
    const sLONG number = tableNumbers[i];
    usedTables.insert(number);
    if (tables.retired.count(number)) {
      problems.push_back("the table " + NumberingQuoted(NumberedElementName(element)) + " has the id " + std::to_string(number) +
                         " of a table removed before: a number is never given again");
      ok = false;
      continue;
    }
    element.SetLong("id", number);
    VRefPtr<CDBQzTable> was = tables.live.count(number) ? earlierBase->RetainTable(number) : nullptr;
    if (!was) continue;
    const VString tableName = NumberedElementName(element);
    // An id that gives a table the number of another one built before: the data file's records of
    // that one are now this one's.
    const bool sameTable = NumberingKey(was->GetName()) == NumberingKey(tableName);
    if (!sameTable)
      warnings.push_back("the table " + NumberingQuoted(tableName) + " has the number " + std::to_string(number) +
                         " of the table " + NumberingQuoted(was->GetName()) + " built before: the records a data file "
                         "holds for " + NumberingQuoted(was->GetName()) + " are now those of " + NumberingQuoted(tableName));
    if (!element.HasAttribute("uuid")) element.SetString("uuid", VString(was->GetUUID().ToText().c_str()));
    EarlierNumbers fields;
    fields.slots = was->CountFields();
    for (sLONG f = 1; f <= fields.slots; ++f)
      if (VRefPtr<CDBQzField> field = was->RetainField(f)) {
        fields.byName[NumberingKey(field->GetName())] = f;
        fields.live.insert(f);
      }
    for (sLONG f : was->GetRetiredFieldNumbers()) fields.retired.insert(f);
    const std::vector<DBQzBag*> fieldElements = element.GetElements("field");
    const std::vector<sLONG> fieldNumbers = AssignNumbers(fieldElements, fields, NumberedElementName);
    std::set<sLONG> usedFields;
    for (size_t j = 0; j < fieldElements.size(); ++j) {
      DBQzBag& field = *fieldElements[j];
      const sLONG f = fieldNumbers[j];
      usedFields.insert(f);
      const std::string what = "the field " + NumberingQuoted(NumberedElementName(field)) + " of the table " + NumberingQuoted(NumberedElementName(element));
      if (fields.retired.count(f)) {
        problems.push_back(what + " has the id " + std::to_string(f) +
                           " of a field removed before: a number is never given again");
        ok = false;
        continue;
      }
      field.SetLong("id", f);
      VRefPtr<CDBQzField> wasField = fields.live.count(f) ? was->RetainField(f) : nullptr;
      if (!wasField) continue;
      if (!field.HasAttribute("uuid")) field.SetString("uuid", VString(wasField->GetUUID().ToText().c_str()));
      sLONG kind = 0;
      field.GetLong("type", kind);
      // The field it continues, named when it is not the one of this name and table.
      const bool sameField = sameTable && NumberingKey(wasField->GetName()) == NumberingKey(NumberedElementName(field));
      const std::string earlierField =
          sameField ? std::string("was")
                    : "has the number " + std::to_string(f) + " of the field " + NumberingQuoted(wasField->GetName()) +
                          " of the table " + NumberingQuoted(was->GetName()) + " built before, which was";
      if (kind != wasField->GetKind())
        warnings.push_back(what + " " + earlierField + " of type " + std::to_string(wasField->GetKind()) + ", now " +
                           std::to_string(kind) + ": a data file that holds its earlier values will not open with "
                           "this structure (a field of a new name starts afresh)");
    }
    for (sLONG f = 1; f <= fields.slots; ++f)
      if (!usedFields.count(f) && (fields.live.count(f) || fields.retired.count(f))) retired.fields.emplace_back(number, f);
  }
  for (sLONG n = 1; n <= tables.slots; ++n)
    if (!usedTables.count(n) && (tables.live.count(n) || tables.retired.count(n))) retired.tables.push_back(n);
  if (ok) KeepEarlierIndexes(definition, *earlierBase);
  return ok;
}

bool KeepRetiredNumbers(CDBQzBase& base, const RetiredStructureNumbers& retired) {
  for (sLONG n : retired.tables)
    if (base.RetireTableNumber(n) != VE_OK) return false;
  for (const auto& [t, f] : retired.fields) {
    VRefPtr<CDBQzTable> table = base.RetainTable(t);
    if (!table || table->RetireFieldNumber(f) != VE_OK) return false;
  }
  return true;
}
