#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "maintenance/conversion/VDatabaseConverter2004.h"
#include "resources/VLegacyResourceFile.h"

namespace {

using namespace nexa;
using Bytes = std::vector<uBYTE>;

// Writes the resources of a structure of the previous format, big-endian as they were stored,
// into a classic resource file, read back through the file's own reader.
struct OldStructure {
  struct FieldSpec {
    std::string name;
    uBYTE type = 9;
    sWORD relatedTable = 0, relatedField = 0;
    sWORD subtableID = 0;  // type 7
  };
  std::map<sWORD, std::vector<FieldSpec>> definitions;  // 'FIQZ' id -> fields
  std::vector<sWORD> tableIDs;                         // table i -> its 'FIQZ' id
  std::vector<std::string> names;
  sLONG countWritten = -1;
  Bytes groups;
  Bytes language;

  static void Put16(Bytes& b, size_t at, sLONG v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uBYTE(v >> 8);
    b[at + 1] = uBYTE(v);
  }
  static void PutName(Bytes& b, size_t at, const std::string& name) {
    if (b.size() < at + 32) b.resize(at + 32);
    b[at] = uBYTE(name.size());
    std::copy(name.begin(), name.begin() + long(std::min<size_t>(name.size(), 31)), b.begin() + long(at + 1));
  }

  VRefPtr<VLegacyResourceFile> Build() const {
    auto file = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    file->SetReadOnly(false);
    Bytes main(64 + 14 * (tableIDs.size() + 1), 0);
    Put16(main, 0, countWritten >= 0 ? countWritten : sLONG(tableIDs.size()));
    Put16(main, 10, kLegacyStructureSignature);
    for (size_t i = 0; i < tableIDs.size(); ++i) Put16(main, 64 + 14 * (i + 1), tableIDs[i]);
    file->AddResource(MakeOsType('P', 'R', 'Q', 'Z'), 0, VString(), main.data(), main.size());
    Bytes wn;
    for (size_t i = 0; i < names.size(); ++i) PutName(wn, 32 * i, names[i]);
    file->AddResource(MakeOsType('W', 'N', 'Q', 'Z'), 0, VString(), wn.data(), wn.size());
    for (const auto& [id, fields] : definitions) {
      Bytes def(30 + 66 * fields.size(), 0);
      Put16(def, 0, sLONG(fields.size()));
      Put16(def, 6, 99);  // overwritten by the reader
      for (size_t j = 0; j < fields.size(); ++j) {
        const size_t at = 30 + 66 * j;
        PutName(def, at, fields[j].name);
        def[at + 32] = fields[j].type;
        Put16(def, at + 40, fields[j].relatedTable);
        Put16(def, at + 42, fields[j].relatedField);
        Put16(def, at + 48, fields[j].type == 7 ? fields[j].subtableID : 0);
      }
      file->AddResource(MakeOsType('F', 'I', 'Q', 'Z'), id, VString(), def.data(), def.size());
    }
    if (!groups.empty()) file->AddResource(MakeOsType('#', 'G', 'R', 'P'), 0, VString(), groups.data(), groups.size());
    if (!language.empty()) file->AddResource(MakeOsType('T', 'R', 'I', '2'), -3, VString(), language.data(), language.size());
    // Through the stored form, as a file on disk is read.
    auto read = VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    EXPECT_TRUE(read->Parse(file->Flatten()));
    return read;
  }

  static VLegacyResourceReader Reader(VLegacyResourceFile* file) {
    return [file](OsType type, sLONG id, Bytes& out) { return file->GetResource(type, id, out); };
  }
};

// Orders (1) with the subtable field "Lines-2" (whose records hold another subtable),
// Customers (2), and a table 3 without a definition.
OldStructure Sample() {
  OldStructure s;
  s.tableIDs = {130, 131, 139};
  s.names = {"Orders", "Customers", "Gone"};
  s.definitions[130] = {{"id", 9}, {"customer", 9, 2, 1}, {"Lines-2", 7, 0, 0, 200}};
  s.definitions[131] = {{"id", 9}, {"name", 0}};
  s.definitions[200] = {{"qty", 8}, {"parts", 7, 0, 0, 201}};
  s.definitions[201] = {{"part", 0}};
  return s;
}

TEST(LegacyStructure, TablesSubtablesAndTheirNames) {
  OldStructure spec = Sample();
  spec.language = {0x47, 0x47};  // 18247
  spec.groups = {0, 253, 0, 1, 0, 131, 0, 24, 0, 1, 0, 2, 0xFF, 0xFF, 0, 1, 0, 130};
  VRefPtr<VLegacyResourceFile> file = spec.Build();
  VDatabaseConverter2004 converter;
  ASSERT_TRUE(converter.ReadStructure(OldStructure::Reader(file.Get())));
  EXPECT_EQ(converter.CountTables(), 3);
  EXPECT_EQ(converter.GetLanguage(), 1031);
  EXPECT_EQ(converter.GetTable(3), nullptr);
  const VLegacyTableDefinition* orders = converter.GetTable(1);
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->tableNumber, 1);
  ASSERT_EQ(converter.GetSubtables().size(), 1u);  // the subtable inside the subtable is not a table
  const VLegacyTableDefinition* lines = converter.GetSubtables()[0];
  EXPECT_EQ(lines->tableNumber, 0);
  EXPECT_EQ(converter.GetNewTableNumber(lines), 4);
  EXPECT_EQ(converter.GetTableNumberOfResource(200), 4);
  EXPECT_EQ(converter.GetTableNumberOfResource(131), 2);
  EXPECT_EQ(converter.GetTableNumberOfResource(201), 0);
  EXPECT_EQ(converter.GetTableKey(lines), (std::pair<sWORD, sWORD>{1, 3}));
  // Only the code-1 records before the end mark count.
  EXPECT_EQ(converter.GetTrashedTables(), (std::vector<sLONG>{2}));

  VString name;
  EXPECT_TRUE(converter.GetTableName(lines, name));
  EXPECT_EQ(name.ToUTF8(), "Orders_Lines_2");
  VString added("qty");
  converter.GetAddedFieldName(lines, added);
  EXPECT_EQ(added.ToUTF8(), "id_added_by_converter");
  added = VString("id");
  converter.GetAddedFieldName(orders, added);
  EXPECT_EQ(added.ToUTF8(), "id");
  EXPECT_FALSE(converter.GetFieldName(orders, 0, name));
  EXPECT_EQ(name.ToUTF8(), "bad_inFieldNo_name_1_0");
  VLegacyTableDefinition beyond;
  beyond.tableNumber = 7;
  EXPECT_FALSE(converter.GetTableName(&beyond, name));
  EXPECT_EQ(name.ToUTF8(), "bad_table_no_7");
  EXPECT_TRUE(converter.GetRelationName(orders, 1, converter.GetTable(2), 1, 4, name));
  EXPECT_EQ(name.ToUTF8(), "id_4_");
  converter.GetRelationName(orders, 2, converter.GetTable(2), 1, 1, name);
  EXPECT_EQ(name.ToUTF8(), "customer_1_id");
  converter.GetSubtableRelationName(orders, 3, lines, 2, false, name);
  EXPECT_EQ(name.ToUTF8(), "Lines-2_subtable_2_id_added_by_converter");
  converter.GetSubtableRelationName(orders, 3, lines, 2, true, name);
  EXPECT_EQ(name.ToUTF8(), "id_added_by_converter_subtable_2_Lines-2");
  std::vector<VString> inner;
  converter.ListSecondLevelSubtables(inner);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].ToUTF8(), "[Orders]Lines-2'parts");
}

TEST(LegacyStructure, OneKeyOneUuid) {
  OldStructure spec = Sample();
  VRefPtr<VLegacyResourceFile> file = spec.Build();
  VDatabaseConverter2004 converter;
  ASSERT_TRUE(converter.ReadStructure(OldStructure::Reader(file.Get())));
  DBQzUUID a, b, c;
  converter.GetUuid(1, converter.GetTable(1), 2, a);
  converter.GetUuid(1, converter.GetTable(1), 2, b);
  converter.GetUuid(1, converter.GetTable(2), 2, c);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const DBQzUUID kept = DBQzUUID::Generate();
  converter.SetUuid(0, 1, 3, 0, kept);
  converter.GetUuid(0, converter.GetSubtables()[0], 0, a);
  EXPECT_EQ(a, kept);
}

TEST(LegacyStructure, CountsPastTheirRecordsAreNotTrusted) {
  {
    OldStructure spec = Sample();
    spec.countWritten = 400;  // far more entries than the main record holds
    spec.names = {"Orders", std::string(40, 'x')};
    spec.language = {0x12, 0x34, 0x56};
    VRefPtr<VLegacyResourceFile> file = spec.Build();
    VDatabaseConverter2004 converter;
    ASSERT_TRUE(converter.ReadStructure(OldStructure::Reader(file.Get())));
    EXPECT_EQ(converter.CountTables(), 3);
    EXPECT_EQ(converter.GetLanguage(), 0);
    VString name;
    converter.GetTableName(converter.GetTable(2), name);
    EXPECT_EQ(name.ToUTF8(), std::string(31, 'x'));
  }
  {
    // A definition shorter than its field count is no definition.
    OldStructure spec = Sample();
    VRefPtr<VLegacyResourceFile> file = spec.Build();
    Bytes def;
    ASSERT_TRUE(file->GetResource(MakeOsType('F', 'I', 'Q', 'Z'), 131, def));
    def[1] = 50;
    file->SetReadOnly(false);
    file->RemoveResource(MakeOsType('F', 'I', 'Q', 'Z'), 131);
    file->AddResource(MakeOsType('F', 'I', 'Q', 'Z'), 131, VString(), def.data(), def.size());
    VDatabaseConverter2004 converter;
    ASSERT_TRUE(converter.ReadStructure(OldStructure::Reader(file.Get())));
    EXPECT_EQ(converter.GetTable(2), nullptr);
  }
  VDatabaseConverter2004 empty;
  EXPECT_FALSE(empty.ReadStructure([](OsType, sLONG, Bytes&) { return false; }));
}

}  // namespace

#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzIndex.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRelation.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzDefinition.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace {

// Ten tables; field 5 of table 3 is the subtable "Lines-2", whose first field is indexed and
// unique; table 1's field 2 relates to table 2's field 1.
OldStructure TenTables() {
  OldStructure s;
  for (int t = 1; t <= 10; ++t) {
    s.tableIDs.push_back(sWORD(100 + t));
    s.names.push_back(t == 3 ? "Orders" : "T" + std::to_string(t));
    s.definitions[sWORD(100 + t)] = {{"id", 9}, {"ref", 9}};
  }
  s.definitions[101][1] = {"ref", 9, 2, 1};
  s.definitions[103] = {{"a", 9}, {"b", 0}, {"c", 4}, {"d", 6}, {"Lines-2", 7, 0, 0, 300}};
  s.definitions[300] = {{"qty", 8}, {"label", 0}};
  return s;
}

std::vector<std::string> Uuids(const DBQzBag& catalog) {
  std::vector<std::string> out;
  VString text;
  for (const DBQzBag* table : catalog.GetElements("table")) {
    table->GetString("uuid", text);
    out.push_back(text.ToUTF8());
    for (const DBQzBag* field : table->GetElements("field")) {
      field->GetString("uuid", text);
      out.push_back(text.ToUTF8());
    }
  }
  for (const DBQzBag* index : catalog.GetElements("index")) {
    index->GetString("uuid", text);
    out.push_back(text.ToUTF8());
  }
  return out;
}

// The relation element of catalog named by its source field's name.
const DBQzBag* RelationFrom(const DBQzBag& catalog, const std::string& fieldName) {
  for (const DBQzBag* relation : catalog.GetElements("relation")) {
    const DBQzBag* source = relation->FindElement("related_field")->FindElement("field_ref");
    VString name;
    if (source->GetString("name", name) && name.ToUTF8() == fieldName) return relation;
  }
  return nullptr;
}

TEST(LegacyStructureCatalog, ASubtableBecomesATableLinkedToItsParent) {
  OldStructure spec = TenTables();
  VRefPtr<VLegacyResourceFile> file = spec.Build();
  VDatabaseConverter2004 converter;
  ASSERT_TRUE(converter.ReadStructure(OldStructure::Reader(file.Get())));
  VRefPtr<DBQzBag> catalog = converter.BuildCatalog();
  ASSERT_TRUE(catalog);
  // In the description: table 11 with the added field, the relation to (3, 5), two indexes.
  const std::vector<DBQzBag*> tables = catalog->GetElements("table");
  ASSERT_EQ(tables.size(), 11u);
  sLONG id = 0, type = 0;
  VString text;
  tables[10]->GetLong("id", id);
  EXPECT_EQ(id, 11);
  const std::vector<DBQzBag*> fields = tables[10]->GetElements("field");
  ASSERT_EQ(fields.size(), 3u);
  fields[2]->GetString("name", text);
  fields[2]->GetLong("type", type);
  EXPECT_EQ(text.ToUTF8(), "id_added_by_converter");
  EXPECT_EQ(type, 16);
  const DBQzBag* link = RelationFrom(*catalog, "id_added_by_converter");
  ASSERT_NE(link, nullptr);
  const DBQzBag* destination = link->GetElements("related_field")[1]->FindElement("field_ref");
  destination->GetString("name", text);
  EXPECT_EQ(text.ToUTF8(), "Lines-2");
  destination->FindElement("table_ref")->GetString("name", text);
  EXPECT_EQ(text.ToUTF8(), "Orders");
  link->GetString("integrity", text);
  EXPECT_EQ(text.ToUTF8(), "delete");
  EXPECT_EQ(catalog->CountElements("index"), 2);
  ASSERT_NE(RelationFrom(*catalog, "ref"), nullptr);

  // The engine keeps a subtable as its own link (the subtable field names the table, the added
  // field holds the parent's record): the description's link relation and the index on the
  // subtable field are the ones it has no use for.
  storex_test::TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("New.QZB"));
  std::vector<std::string> problems;
  DBQzImportOptions options;
  options.checkNames = false;  // the previous format allowed names such as "Lines-2"
  options.stopOnFirstError = false;
  DBQzImportDefinition(*base, *catalog, options, &problems);
  EXPECT_EQ(problems.size(), 2u);
  ASSERT_EQ(base->CountTables(), 11);
  VRefPtr<CDBQzTable> lines = base->RetainTable(11);
  EXPECT_EQ(lines->GetName().ToUTF8(), "Orders_Lines_2");
  ASSERT_EQ(lines->CountFields(), 3);
  EXPECT_EQ(lines->RetainField(3)->GetKind(), DB_SUBTABLE_KEY);
  EXPECT_EQ(lines->GetIndexes().size(), 1u);
  EXPECT_EQ(base->RetainTable(3)->RetainField(5)->GetSubtableTableNumber(), 11);
  EXPECT_EQ(base->RetainTable(1)->GetRelationsStarting().size(), 1u);
  base->Close();
}

TEST(LegacyStructureCatalog, ASecondConversionGivenTheFirstCatalogKeepsEveryUuid) {
  OldStructure spec = TenTables();
  VRefPtr<VLegacyResourceFile> file = spec.Build();
  VDatabaseConverter2004 first;
  ASSERT_TRUE(first.ReadStructure(OldStructure::Reader(file.Get())));
  VRefPtr<DBQzBag> catalog = first.BuildCatalog();
  VDatabaseConverter2004 second;
  ASSERT_TRUE(second.ReadStructure(OldStructure::Reader(file.Get())));
  second.ReuseCatalogIds(catalog.Get());
  VRefPtr<DBQzBag> again = second.BuildCatalog();
  EXPECT_EQ(second.GetBaseUuid(), first.GetBaseUuid());
  EXPECT_EQ(Uuids(*again), Uuids(*catalog));
  // Without the catalog, every identifier is new.
  VDatabaseConverter2004 fresh;
  ASSERT_TRUE(fresh.ReadStructure(OldStructure::Reader(file.Get())));
  const std::vector<std::string> mine = Uuids(*fresh.BuildCatalog()), theirs = Uuids(*catalog);
  for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) EXPECT_NE(mine[i], theirs[i]);
}

}  // namespace
