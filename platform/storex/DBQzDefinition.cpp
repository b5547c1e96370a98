#include "platform/storex/DBQzDefinition.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <fstream>
#include <sstream>

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"

namespace nexa {

namespace {

std::string Text(const DBQzBag& bag, const char* name) {
  VString v;
  bag.GetString(name, v);
  return v.ToUTF8();
}

DBQzUUID ReadUUID(const DBQzBag& bag) {
  DBQzUUID id;
  DBQzUUID::FromText(Text(bag, "uuid"), id);
  return id;
}

bool ReadBool(const DBQzBag& bag, const char* name, bool otherwise = false) {
  bool v = otherwise;
  bag.GetBool(name, v);
  return v;
}

sLONG ReadLong(const DBQzBag& bag, const char* name, sLONG otherwise = 0) {
  sLONG v = otherwise;
  bag.GetLong(name, v);
  return v;
}

VRefPtr<DBQzBag> CloneElement(const DBQzBag& bag, const char* name) {
  DBQzBag* e = bag.FindElement(name);
  return e ? e->Clone() : nullptr;
}

// A field named by a "field_ref" (by UUID, else by its table's reference and its name).
bool ResolveFieldRef(const CDBQzBase& base, const DBQzBag* ref, sLONG& outTable, sLONG& outField) {
  outTable = outField = 0;
  if (!ref) return false;
  DBQzUUID fieldId = ReadUUID(*ref);
  VString fieldName;
  ref->GetString("name", fieldName);
  DBQzBag* tableRef = ref->FindElement("table_ref");
  DBQzUUID tableId = tableRef ? ReadUUID(*tableRef) : DBQzUUID();
  VString tableName;
  if (tableRef) tableRef->GetString("name", tableName);
  for (sLONG t = 1; t <= base.CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = base.RetainTable(t);
    if (!table) continue;
    if (!fieldId.IsNull()) {
      for (sLONG f = 1; f <= table->CountFields(); ++f) {
        VRefPtr<CDBQzField> field = table->RetainField(f);
        if (field && field->GetUUID() == fieldId) {
          outTable = t;
          outField = f;
          return true;
        }
      }
      continue;
    }
    bool tableMatches = !tableId.IsNull() ? table->GetUUID() == tableId
                                          : !tableName.IsEmpty() && base.FindTable(tableName) == t;
    if (tableMatches && (outField = table->FindField(fieldName)) > 0) {
      outTable = t;
      return true;
    }
  }
  return false;
}

void SetRef(DBQzBag& ref, const CDBQzField& field) {
  ref.SetString("uuid", VString(field.GetUUID().ToText().c_str()));
  ref.SetString("name", field.GetName());
  DBQzBag* tableRef = ref.AddElement("table_ref");
  tableRef->SetString("uuid", VString(field.GetTable()->GetUUID().ToText().c_str()));
  tableRef->SetString("name", field.GetTable()->GetName());
}

// The number an element without an "id" takes: its position when that is past the numbers in use
// and no element claims it, else the first number past both.
template <typename Used>
sLONG FreeNumber(const std::set<sLONG>& claimed, sLONG position, sLONG slots, const Used& used) {
  if (position > slots && !claimed.count(position) && !used(position)) return position;
  sLONG n = std::max(slots, claimed.empty() ? 0 : *claimed.rbegin()) + 1;
  while (claimed.count(n) || used(n)) ++n;
  return n;
}

std::string Describe(const char* what, const VString& name, VError err) {
  return std::string(what) + " \"" + name.ToUTF8() + "\": " + GetDBErrorText(ErrorCode(err));
}

}  // namespace

DBQzXMLWriteOptions DBQzCatalogWriteOptions() {
  DBQzXMLWriteOptions options;
  options.declaration = true;
  options.doctypeSystemId = kDBQzCatalogDTD;
  return options;
}

VError DBQzImportDefinition(CDBQzBase& base, const DBQzBag& definition, const DBQzImportOptions& options,
                            std::vector<std::string>* problems) {
  VError first = VE_OK;
  auto fail = [&](VError err, const std::string& what) {
    if (first == VE_OK) first = ErrorComponent(err) == kCOMPONENT_DBMG ? err : MakeDBError(kDBErr_BadDefinition);
    if (problems) problems->push_back(what);
    return options.stopOnFirstError;
  };
  bool savedChecking = base.SetNameChecking(options.checkNames);
  struct Restore {
    CDBQzBase& base;
    bool on;
    ~Restore() { base.SetNameChecking(on); }
  } restore{base, savedChecking};

  // Numbers given by "id" are kept for their elements wherever these stand: a field without one
  // takes its position, a table the next slot, or else the next number no element claims.
  std::set<sLONG> claimedTables;
  for (DBQzBag* t : definition.GetElements("table")) claimedTables.insert(ReadLong(*t, "id"));
  for (DBQzBag* t : definition.GetElements("table")) {
    DBQzTableDefinition td;
    t->GetString("name", td.name);
    td.number = ReadLong(*t, "id");
    // A table takes the next slot, as one made by the design environment does.
    if (td.number == 0) td.number = FreeNumber(claimedTables, base.CountTables() + 1, base.CountTables(), [&](sLONG n) {
      DBQzUUID ignored;
      return base.GetTableSlotUUID(n, ignored);
    });
    td.uuid = ReadUUID(*t);
    td.leaveTagOnDelete = ReadBool(*t, "leave_tag_on_delete");
    td.hidden = ReadBool(*t, "hidden");
    td.extra = CloneElement(*t, "table_extra");
    VRefPtr<CDBQzTable> table;
    VError err = base.CreateTable(td, nullptr, &table);
    if (err != VE_OK) {
      if (fail(err, Describe("table", td.name, err))) return first;
      continue;
    }
    std::set<sLONG> claimedFields;
    for (DBQzBag* f : t->GetElements("field")) claimedFields.insert(ReadLong(*f, "id"));
    sLONG position = 0;
    for (DBQzBag* f : t->GetElements("field")) {
      ++position;
      DBQzFieldDefinition fd;
      f->GetString("name", fd.name);
      fd.number = ReadLong(*f, "id");
      if (fd.number == 0) {
        const std::vector<sLONG> retired = table->GetRetiredFieldNumbers();
        fd.number = FreeNumber(claimedFields, position, table->CountFields(), [&](sLONG n) {
          return table->RetainField(n) || std::find(retired.begin(), retired.end(), n) != retired.end();
        });
      }
      fd.uuid = ReadUUID(*f);
      sLONG kind = ReadLong(*f, "type");
      fd.kind = DBQzFieldKind(kind);
      fd.limitingLength = ReadLong(*f, "limiting_length");
      fd.neverNull = ReadBool(*f, "never_null");
      fd.unique = ReadBool(*f, "unique");
      fd.autoSequence = ReadBool(*f, "autosequence");
      fd.styledText = ReadBool(*f, "styled_text");
      fd.storeAsUUID = ReadBool(*f, "store_as_UUID");
      fd.subtableTable = ReadLong(*f, "subtable_id");
      fd.extra = CloneElement(*f, "field_extra");
      err = IsKnownFieldKind(kind) ? table->AddField(fd, nullptr) : MakeDBError(kDBErr_BadDefinition);
      if (err != VE_OK && fail(err, Describe("field", fd.name, err))) return first;
    }
  }

  for (DBQzBag* r : definition.GetElements("relation")) {
    DBQzRelationDefinition rd;
    r->GetString("name_Nto1", rd.nameNto1);
    r->GetString("name_1toN", rd.name1toN);
    rd.uuid = ReadUUID(*r);
    rd.autoLoadNto1 = ReadBool(*r, "auto_load_Nto1");
    rd.autoLoad1toN = ReadBool(*r, "auto_load_1toN");
    rd.state = ReadLong(*r, "state", 1);
    std::string integrity = Text(*r, "integrity");
    rd.integrity = integrity == "reject" ? DB_IntegrityReject : integrity == "delete" ? DB_IntegrityDelete : DB_IntegrityNone;
    rd.extra = CloneElement(*r, "relation_extra");
    bool resolved = true;
    for (DBQzBag* end : r->GetElements("related_field")) {
      std::string kind = Text(*end, "kind");
      sLONG t = 0, f = 0;
      if (!ResolveFieldRef(base, end->FindElement("field_ref"), t, f)) resolved = false;
      if (kind == "source") {
        rd.sourceTable = t;
        rd.sourceField = f;
      } else if (kind == "destination") {
        rd.destinationTable = t;
        rd.destinationField = f;
      }
    }
    VError err = resolved ? base.CreateRelation(rd, nullptr) : MakeDBError(kDBErr_NoSuchField);
    if (err != VE_OK && fail(err, Describe("relation", rd.nameNto1, err))) return first;
  }

  for (DBQzBag* i : definition.GetElements("index")) {
    DBQzIndexDefinition id;
    id.uuid = ReadUUID(*i);
    i->GetString("name", id.name);
    VString kind;
    if (i->GetString("kind", kind)) id.kind = kind;
    id.type = ReadLong(*i, "type", 7);
    id.unique = ReadBool(*i, "unique_keys");
    bool resolved = true;
    for (DBQzBag* ref : i->GetElements("field_ref")) {
      sLONG t = 0, f = 0;
      if (!ResolveFieldRef(base, ref, t, f)) resolved = false;
      id.fields.emplace_back(t, f);
    }
    VError err = resolved ? base.CreateIndex(id, nullptr) : MakeDBError(kDBErr_NoSuchField);
    if (err != VE_OK && fail(err, Describe("index", id.name, err))) return first;
  }

  if (DBQzBag* extra = definition.FindElement("base_extra")) {
    VError err = base.SetExtraProperties(*extra);
    if (err != VE_OK && fail(err, "base_extra")) return first;
  }
  return first;
}

VRefPtr<DBQzBag> DBQzExportDefinition(const CDBQzBase& base) {
  VRefPtr<DBQzBag> bag = DBQzBag::New();
  bag->SetString("uuid", VString(base.GetUUID().ToText().c_str()));
  const DBQzCollator& collator = base.GetCollator();
  if (!collator.GetLocale().empty()) bag->SetString("collation_locale", VString(collator.GetLocale().c_str()));
  if (collator.IsMiddleWildcardLiteral()) bag->SetBool("collator_ignores_middle_wildchar", true);

  for (sLONG t = 1; t <= base.CountTables(); ++t) {
    VRefPtr<CDBQzTable> table = base.RetainTable(t);
    if (!table) continue;
    DBQzBag* te = bag->AddElement("table");
    te->SetString("name", table->GetName());
    te->SetLong("id", t);
    te->SetString("uuid", VString(table->GetUUID().ToText().c_str()));
    if (table->LeavesTagOnDelete()) te->SetBool("leave_tag_on_delete", true);
    if (table->IsExcludedFromLists()) te->SetBool("hidden", true);
    for (sLONG f = 1; f <= table->CountFields(); ++f) {
      VRefPtr<CDBQzField> field = table->RetainField(f);
      if (!field) continue;
      DBQzFieldDefinition d = field->GetDefinition();
      DBQzBag* fe = te->AddElement("field");
      fe->SetString("name", d.name);
      fe->SetLong("id", f);
      fe->SetString("uuid", VString(d.uuid.ToText().c_str()));
      fe->SetLong("type", d.kind);
      if (d.limitingLength > 0) fe->SetLong("limiting_length", d.limitingLength);
      if (d.neverNull) fe->SetBool("never_null", true);
      if (d.unique) fe->SetBool("unique", true);
      if (d.autoSequence) fe->SetBool("autosequence", true);
      if (d.styledText) fe->SetBool("styled_text", true);
      if (d.storeAsUUID) fe->SetBool("store_as_UUID", true);
      if (d.kind == DB_SUBTABLE) fe->SetLong("subtable_id", d.subtableTable);
      if (d.extra && !d.extra->IsEmpty()) fe->AddElement("field_extra", d.extra->Clone());
    }
    VRefPtr<DBQzBag> extra = table->RetainExtraProperties();
    if (extra && !extra->IsEmpty()) te->AddElement("table_extra", extra);
  }

  for (const auto& relation : base.GetRelations()) {
    DBQzRelationDefinition d = relation->GetDefinition();
    VRefPtr<CDBQzField> source = relation->RetainSourceField(), destination = relation->RetainDestinationField();
    if (!source || !destination) continue;
    DBQzBag* re = bag->AddElement("relation");
    re->SetString("name_Nto1", d.nameNto1);
    re->SetString("name_1toN", d.name1toN);
    re->SetString("uuid", VString(d.uuid.ToText().c_str()));
    re->SetBool("auto_load_Nto1", d.autoLoadNto1);
    re->SetBool("auto_load_1toN", d.autoLoad1toN);
    re->SetLong("state", d.state);
    if (d.integrity != DB_IntegrityNone)
      re->SetString("integrity", VString(d.integrity == DB_IntegrityReject ? "reject" : "delete"));
    DBQzBag* s = re->AddElement("related_field");
    s->SetString("kind", VString("source"));
    SetRef(*s->AddElement("field_ref"), *source);
    DBQzBag* e = re->AddElement("related_field");
    e->SetString("kind", VString("destination"));
    SetRef(*e->AddElement("field_ref"), *destination);
    if (d.extra && !d.extra->IsEmpty()) re->AddElement("relation_extra", d.extra->Clone());
  }

  for (const auto& index : base.GetIndexes()) {
    DBQzBag* ie = bag->AddElement("index");
    ie->SetString("uuid", VString(index->GetUUID().ToText().c_str()));
    if (!index->GetName().IsEmpty()) ie->SetString("name", index->GetName());
    ie->SetString("kind", index->GetKind());
    ie->SetLong("type", index->GetType());
    if (index->IsUnique()) ie->SetBool("unique_keys", true);
    for (const auto& [t, f] : index->GetFields()) {
      VRefPtr<CDBQzTable> table = base.RetainTable(t);
      VRefPtr<CDBQzField> field = table ? table->RetainField(f) : nullptr;
      if (field) SetRef(*ie->AddElement("field_ref"), *field);
    }
  }

  VRefPtr<DBQzBag> extra = base.RetainExtraProperties();
  if (extra && !extra->IsEmpty()) bag->AddElement("base_extra", extra);
  return bag;
}

VError DBQzReadDefinitionFile(const std::string& path, VRefPtr<DBQzBag>& out) {
  out = nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return MakeDBError(kDBErr_FileNotFound);
  std::stringstream text;
  text << in.rdbuf();
  return ReadBagFromXML(text.str(), "base", out);
}

VError DBQzWriteDefinitionFile(const DBQzBag& definition, const std::string& path) {
  std::string xml = WriteBagToXML(definition, "base", DBQzCatalogWriteOptions());
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(xml.data(), std::streamsize(xml.size()));
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return MakeDBError(kDBErr_DiskFull);
    }
  }
  int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return MakeDBError(kDBErr_CannotCreateFile);
  }
  return VE_OK;
}

}  // namespace nexa
