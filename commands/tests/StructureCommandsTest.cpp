// Structure information, table and field references, and the title commands run from methods
// against a real database.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/MethodAnswers.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"
#include "lists/VEnumManager.h"
#include "platform/storex/CDBQzField.h"
#include "platform/fundus/VPtrStream.h"
#include "resources/CPseudoResManager.h"

namespace {

using nexa::sLONG;
using nexa::VString;

// Customer 1 (name indexed, code unique, note with its entry properties, lines a subtable of
// Line), Hidden 2 (invisible, with triggers), Line 3, Old 4 (trashed).
const char* kStructureCommandsShop = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Shop" uuid="5A1E0C0DE0000000000000000000C201">
  <table name="Customer" id="1">
    <field name="name" type="10" limiting_length="40"/>
    <field name="code" type="4" unique="true"/>
    <field name="note" type="14">
      <field_extra visible="false" mandatory="true" enterable="false" modifiable="false"/>
    </field>
    <field name="lines" type="15" subtable_id="3"/>
    <field name="city" type="10" limiting_length="30"/>
  </table>
  <table name="Hidden" id="2">
    <field name="x" type="4"/>
    <table_extra visible="false" trigger_insert="true" trigger_load="true"/>
  </table>
  <table name="Line" id="3">
    <field name="link" type="16"/>
    <field name="qty" type="4"/>
  </table>
  <table name="Old" id="4">
    <field name="y" type="4"/>
    <table_extra trashed="true"/>
  </table>
  <index name="byName" kind="regular" type="7">
    <field_ref name="name"><table_ref name="Customer"/></field_ref>
  </index>
</base>)";

constexpr int kErrNotATableReference = 17;
constexpr int kErrBadName = 36;
constexpr int kErrOutOfRange = 53;
constexpr int kErrArrayCounts = 74;
constexpr int kErrNotANumberArray = 73;

class StructureCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.IsOpen()) << db.Problems(); }

  double Run(const std::string& text) { return RunMethod(db, text); }
  // Runs the call, then answers the title list it filled as "title=number," pairs.
  std::string Listed(const std::string& call) {
    EXPECT_EQ(Run(call + "\rvJoined:=\"\"\rFor($i;1;Size of array(atNames))\r"
                         "vJoined:=vJoined+atNames{$i}+\"=\"+String(alNumbers{$i})+\",\"\rEnd for"),
              0)
        << call;
    return db.Text("vJoined");
  }
  // Fills atT and alN with the titles and numbers.
  void SetTitles(const std::vector<std::pair<const char*, int>>& titles) {
    std::string method = "Text array(atT;" + std::to_string(titles.size()) + ")\rLongint array(alN;" +
                         std::to_string(titles.size()) + ")";
    for (size_t i = 0; i < titles.size(); ++i)
      method += "\ratT{" + std::to_string(i + 1) + "}:=\"" + titles[i].first + "\"\ralN{" + std::to_string(i + 1) +
                "}:=" + std::to_string(titles[i].second);
    ASSERT_EQ(Run(method), 0);
  }

  DatabaseCommandRunner db{kStructureCommandsShop};
};

TEST_F(StructureCommands, FieldPropertiesByPointerOrNumbers) {
  ASSERT_EQ(Run("vTables:=Count tables"), 0);
  EXPECT_EQ(db.Number("vTables"), 4);
  struct Case {
    const char* call;  // the outputs are vType;vLength;vIndexed;vUnique;vInvisible
    const char* expected;
  };
  // Pointers: Customer's name, Customer itself and the qty subfield of its lines.
  ASSERT_EQ(Run("vName:=Field(1;1)\rvCustomer:=Table(1)\rvQty:=Field(1;4;2)"), 0);
  const Case cases[] = {
      {"Get field properties(vName;vType;vLength;vIndexed;vUnique;vInvisible)", "0 40 1 0 0"},
      {"Get field properties(1;2;vType;vLength;vIndexed;vUnique;vInvisible)", "9 0 0 1 0"},
      {"Get field properties(1;3;vType;vLength;vIndexed;vUnique;vInvisible)", "2 0 0 0 1"},
      // A table is no field: field 0 of table 0.
      {"Get field properties(vCustomer;vType;vLength;vIndexed;vUnique;vInvisible)", "5 0 0 0 0"},
      {"Get field properties(9;1;vType;vLength;vIndexed;vUnique;vInvisible)", "5 0 0 0 0"},
      // A subfield is described itself.
      {"Get field properties(vQty;vType;vLength;vIndexed;vUnique;vInvisible)", "9 0 0 0 0"},
      // Only the outputs passed are written.
      {"Get field properties(1;1;vType)", "0 -1 -1 -1 -1"},
  };
  for (const Case& c : cases) {
    db.Run("vType:=-1\rvLength:=-1\rvIndexed:=-1\rvUnique:=-1\rvInvisible:=-1");
    EXPECT_EQ(NumbersAfter(db, c.call, {"vType", "vLength", "vIndexed", "vUnique", "vInvisible"}), c.expected)
        << c.call;
  }
}

TEST_F(StructureCommands, FieldEntryAndTableProperties) {
  // The choice list directory of the structure names list 7.
  nexa::VValueBag directory;
  VEnumInfo(7, VString("Colours")).WriteToBag(*directory.AddElement(VString("Enum")));
  nexa::VPtrStream stream;
  ASSERT_EQ(stream.OpenWriting(), nexa::VE_OK);
  ASSERT_EQ(directory.WriteToStream(&stream), nexa::VE_OK);
  stream.CloseWriting(true);
  ASSERT_EQ(db.Database()->GetPseudoResourceManager()->WriteResource(kResType_ChoiceListDirectory, 0,
                                                                      stream.GetDataPtr(), stream.GetDataSize()),
            0);

  // Structures made from a definition name no choice list: the note gets list 7 here.
  nexa::VRefPtr<nexa::CDBQzField> note = db.Database()->GetTableProxy(1)->RetainField(3);
  nexa::VRefPtr<nexa::DBQzBag> extra = note->RetainExtraProperties();
  extra->SetLong("enumeration_id", 7);
  ASSERT_EQ(note->SetExtraProperties(extra.Get(), nullptr), nexa::VE_OK);

  ASSERT_EQ(Run("vNote:=Field(1;3)\rField entry properties(vNote;vList;vMandatory;vDisplayOnly;vNoChange)\r"
                "Field entry properties(1;1;vList1;vMandatory1;vDisplayOnly1;vNoChange1)"),
            0);
  EXPECT_EQ(db.Text("vList"), "Colours");
  EXPECT_EQ(db.Number("vMandatory"), 1);
  EXPECT_EQ(db.Number("vDisplayOnly"), 1);
  EXPECT_EQ(db.Number("vNoChange"), 1);
  EXPECT_EQ(db.Text("vList1"), "");
  EXPECT_EQ(db.Number("vMandatory1"), 0);
  EXPECT_EQ(db.Number("vDisplayOnly1"), 0);
  EXPECT_EQ(db.Number("vNoChange1"), 0);
  EXPECT_EQ(Run("Field entry properties(1;99;vList)"), 0);

  ASSERT_EQ(Run("Table properties(2;vInvisible;vInsert;vUpdate;vDelete;vLoad)\r"
                "Table properties(Table(1);vInvisible1;vInsert1)"),
            0);
  EXPECT_EQ(db.Number("vInvisible"), 1);
  EXPECT_EQ(db.Number("vInsert"), 1);
  EXPECT_EQ(db.Number("vUpdate"), 0);
  EXPECT_EQ(db.Number("vDelete"), 0);
  EXPECT_EQ(db.Number("vLoad"), 1);
  EXPECT_EQ(db.Number("vInvisible1"), 0);
  EXPECT_EQ(db.Number("vInsert1"), 0);
  EXPECT_EQ(Run("Table properties(70000;vInvisible)"), kErrOutOfRange);
}

TEST_F(StructureCommands, TablePointersNumbersAndNames) {
  ASSERT_EQ(Run("vP:=Table(3)\rvBack:=Table(vP)\rvName:=Table name(vP)\rvName1:=Table name(1)\r"
                "vFields:=Count fields(Table(1))\rvFields1:=Count fields(1)"),
            0);
  EXPECT_EQ(db.Number("vBack"), 3);
  EXPECT_EQ(db.Text("vName"), "Line");
  EXPECT_EQ(db.Text("vName1"), "Customer");
  EXPECT_EQ(db.Number("vFields"), 5);
  EXPECT_EQ(db.Number("vFields1"), 5);

  EXPECT_EQ(Run("vName:=Table name(0)"), kErrOutOfRange);
  EXPECT_EQ(Run("vName:=Table name(5)"), kErrOutOfRange);
  // A pointer to a variable gives no result; a nil pointer names no table.
  db.SetText("vName", "unchanged");
  ASSERT_EQ(Run("Table name(->vName)"), 0);
  EXPECT_EQ(db.Text("vName"), "unchanged");
  EXPECT_EQ(Run("Declare pointer(vNil)\rvName:=Table name(vNil)"), kErrNotATableReference);
}

TEST_F(StructureCommands, FieldPointersNumbersAndNames) {
  ASSERT_EQ(Run("vCity:=Field(1;5)\rvQty:=Field(1;4;2)\rvLines:=Field(1;4;0)\r"
                "vField:=Field(vCity)\rvSubfield:=Field(vQty)\rvLinesField:=Field(vLines)\r"
                "vName:=Field name(vQty)\rvCityName:=Field name(vCity)\rvTableName:=Field name(Table(1))\r"
                "vPlain:=Field name(1;5)\rvSubName:=Field name(1;4;2)"),
            0);
  EXPECT_EQ(db.Number("vField"), 5);
  // A subfield answers the subtable field of its parent table.
  EXPECT_EQ(db.Number("vSubfield"), 4);
  EXPECT_EQ(db.Number("vLinesField"), 4);
  EXPECT_EQ(db.Text("vName"), "qty");
  EXPECT_EQ(db.Text("vCityName"), "city");
  EXPECT_EQ(db.Text("vTableName"), "");
  EXPECT_EQ(db.Text("vPlain"), "city");
  EXPECT_EQ(db.Text("vSubName"), "qty");
  // Pointers written in the method.
  EXPECT_EQ(NumbersAfter(db, "vTable:=Table(->[Line])\rvField:=Field(->[Customer]city)\r"
                             "vSubfield:=Field(->[Customer]lines'qty)",
                         {"vTable", "vField", "vSubfield"}),
            "3 5 4");
  // A pointer to a variable designates no field.
  db.SetNumber("vField", -1);
  ASSERT_EQ(Run("Field(->vField)\rvName:=Field name(->vField)"), 0);
  EXPECT_EQ(db.Number("vField"), -1);
  EXPECT_EQ(db.Text("vName"), "");

  // Numbers out of range, a subfield of a field that is no subtable, a missing subfield.
  for (const char* call : {"vP:=Field(1;6)", "vP:=Field(9;1)", "vP:=Field(1;1;1)", "vP:=Field(1;4;5)",
                           "vP:=Field(1;4;70000)"})
    EXPECT_EQ(Run(call), kErrOutOfRange) << call;
}

TEST_F(StructureCommands, ValidTableAndFieldNumbers) {
  struct Case {
    const char* call;
    bool expected;
  };
  const Case cases[] = {
      {"Is valid table number(1)", true},      {"Is valid table number(2)", true},
      {"Is valid table number(4)", false},     {"Is valid table number(0)", false},
      {"Is valid table number(5)", false},     {"Is valid table number(65537)", false},
      {"Is valid field number(1;5)", true},    {"Is valid field number(1;6)", false},
      {"Is valid field number(1;0)", false},   {"Is valid field number(4;1)", false},
      {"Is valid field number(65537;1)", false},
      // A pointer names a trashed table too.
      {"Is valid field number(Table(4);1)", true}, {"Is valid field number(->vX;1)", false},
  };
  for (const Case& c : cases) {
    db.SetNumber("vAnswer", -1);
    ASSERT_EQ(Run(std::string("vAnswer:=") + c.call), 0) << c.call;
    EXPECT_EQ(db.Number("vAnswer"), c.expected ? 1 : 0) << c.call;
  }
}

TEST_F(StructureCommands, TableTitlesOrderAndHideTables) {
  // Invisible and trashed tables are left out.
  EXPECT_EQ(Listed("Virtual table list(atNames;alNumbers)"), "Customer=1,Line=3,");

  SetTitles({{"Lines", 3}, {"Clients", 1}});
  EXPECT_EQ(Listed("Set table titles(atT;alN)\rVirtual table list(atNames;alNumbers)\rvOK:=OK"),
            "Lines=3,Clients=1,");
  EXPECT_EQ(db.Number("vOK"), 1);
  // The language's structure was left alone.
  EXPECT_EQ(Listed("Virtual table list(atNames;alNumbers;*)"), "Customer=1,Line=3,");

  // A title that is not one word is taken for the dialogs only; for the language it is refused
  // and nothing changes.
  SetTitles({{"Order lines!", 3}, {"Clients", 1}});
  EXPECT_EQ(Run("Set table titles(atT;alN;*)"), kErrBadName);
  EXPECT_EQ(Listed("Virtual table list(atNames;alNumbers;*)"), "Customer=1,Line=3,");
  EXPECT_EQ(Listed("Set table titles(atT;alN)\rVirtual table list(atNames;alNumbers)"), "Order lines!=3,Clients=1,");

  // Bad arrays and numbers change nothing.
  EXPECT_EQ(Run("alN{2}:=9\rSet table titles(atT;alN)"), kErrOutOfRange);
  EXPECT_EQ(Run("Longint array(alN;1)\rSet table titles(atT;alN)"), kErrArrayCounts);
  EXPECT_EQ(Run("Text array(atN;2)\rSet table titles(atT;atN)"), kErrNotANumberArray);
  EXPECT_EQ(Listed("Virtual table list(atNames;alNumbers)"), "Order lines!=3,Clients=1,");
}

TEST_F(StructureCommands, FieldTitlesListOnlyTheirFields) {
  // The invisible note is left out.
  EXPECT_EQ(Listed("Virtual field list([Customer];atNames;alNumbers)"), "name=1,code=2,lines=4,city=5,");

  SetTitles({{"Town", 5}, {"Name", 1}});
  EXPECT_EQ(Listed("Set field titles([Customer];atT;alN;*)\rVirtual field list([Customer];atNames;alNumbers;*)"),
            "Town=5,Name=1,");
  // Field titles alone leave the table and the other tables as they were.
  EXPECT_EQ(Listed("Virtual table list(atNames;alNumbers;*)"), "Customer=1,Line=3,");

  // An empty field slot is refused and the titles stay.
  ASSERT_TRUE(db.Engine()->RetainTable(1)->DeleteField(2, nullptr) == nexa::VE_OK);
  db.Database()->SyncTableProxies(true);
  EXPECT_EQ(Run("alN{2}:=2\rSet field titles([Customer];atT;alN)"), kErrOutOfRange);
  EXPECT_EQ(Listed("Virtual field list([Customer];atNames;alNumbers)"), "Town=5,Name=1,");

  // A subtable's fields by its field.
  EXPECT_EQ(Listed("Virtual field list([Customer]lines;atNames;alNumbers)"), "link=1,qty=2,");
}

TEST(VirtualStructure, TableTitlesKeepFieldTitlesAndHideTheTablesLeftOut) {
  DatabaseCommandRunner db{kStructureCommandsShop};
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  VQzDatabase* database = db.Database();
  VVirtualStructure structure;
  VDBQzTableProxy* customer = database->GetTableProxy(1);
  VDBQzTableProxy* line = database->GetTableProxy(3);
  VDBQzTableProxy* lines = GetSubtableProxyOfField(customer, 4);

  auto fields = nexa::VRefPtr<VectorOfStVirtualField>::Adopt(new VectorOfStVirtualField());
  fields->Append(5, VString("Town"));
  ASSERT_TRUE(structure.SetFieldTitles(customer, fields.Get()));
  EXPECT_FALSE(structure.IsMarkedDefined());
  VString name;
  structure.GetTableName(customer, name);
  EXPECT_EQ(name.ToUTF8(), "Customer");
  structure.GetTableName(line, name);
  EXPECT_EQ(name.ToUTF8(), "Line");

  auto tableOrder = [&structure, database] {
    std::string order;
    VVirtualTableIterator tables(&structure, database);
    while (tables.Next()) order += std::to_string(tables.GetTable()->GetTableNumber()) + " ";
    return order;
  };
  EXPECT_EQ(tableOrder(), "1 2 3 4 ");
  ASSERT_TRUE(structure.SetTableTitles({{line, VString("Lines")}, {customer, VString()}}));
  EXPECT_EQ(tableOrder(), "3 1 ");
  // An empty title shows the table's own name; the field titles were kept.
  structure.GetTableName(customer, name);
  EXPECT_EQ(name.ToUTF8(), "Customer");
  structure.GetFieldName(customer, 5, name);
  EXPECT_EQ(name.ToUTF8(), "Town");
  structure.GetFieldName(customer, 1, name);
  EXPECT_EQ(name.ToUTF8(), "");
  // A table left out is hidden with its fields; a subtable view still lists its own.
  VDBQzTableProxy* hidden = database->GetTableProxy(2);
  structure.GetTableName(hidden, name);
  EXPECT_EQ(name.ToUTF8(), "");
  VVirtualFieldIterator hiddenFields(hidden, &structure);
  EXPECT_FALSE(hiddenFields.Next());
  VVirtualFieldIterator subfields(lines, &structure);
  std::string listed;
  while (subfields.Next()) listed += std::to_string(subfields.GetField()) + " ";
  EXPECT_EQ(listed, "1 2 ");
  // Field titles for a table left out give it an entry after the titled ones.
  ASSERT_TRUE(structure.SetFieldTitles(hidden, fields.Get()));
  EXPECT_EQ(tableOrder(), "3 1 2 ");
}

}  // namespace
