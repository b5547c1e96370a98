// Fields read and assigned by running methods: the current record of the table in the process's
// table context, saved through the engine, read by formula queries and by command parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "language/interpreter/CommandParameters.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQuerySettings.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzTable.h"

using nexa::sLONG;

namespace {

const char* kFieldAccessStructure = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Fields" uuid="5A1E0C0DE0000000000000000000C001">
  <table name="Customer">
    <field name="name" type="10" limiting_length="20"/>
    <field name="age" type="4"/>
    <field name="score" type="6"/>
    <field name="born" type="8"/>
    <field name="active" type="1"/>
    <field name="notes" type="14"/>
    <field name="small" type="3"/>
    <field name="big" type="5"/>
    <field name="data" type="18"/>
    <field name="at" type="9"/>
  </table>
  <table name="Invoice">
    <field name="total" type="6"/>
  </table>
</base>)";

enum CustomerField : sLONG { kName = 1, kAge, kScore, kBorn, kActive, kNotes, kSmall, kBig, kData, kAt };

class FieldAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    customers = db.Table(1);
    ASSERT_NE(customers, nullptr);
  }

  // A new record of Customer made the current one, as the record commands make it.
  void NewCustomer() { ASSERT_TRUE(customers->CreateRecord(0)); }

  // Creates and saves customers of those names and ages; their record numbers.
  std::vector<sLONG> AddCustomers(const std::vector<std::pair<const char*, int>>& people) {
    std::vector<sLONG> numbers;
    for (const auto& [name, age] : people) {
      EXPECT_TRUE(customers->CreateRecord(0));
      EXPECT_EQ(db.Run(std::string("[Customer]name:=\"") + name + "\"\r[Customer]age:=" + std::to_string(age)), 0);
      EXPECT_TRUE(customers->SaveCurrentRecord(0));
      numbers.push_back(customers->GetLoadedRecordNumber());
    }
    return numbers;
  }

  std::vector<sLONG> Selected() {
    std::vector<sLONG> out;
    for (sLONG i = 0; i < customers->GetSelectionCount(); ++i) out.push_back(customers->GetSelectedRecordNumber(i));
    return out;
  }

  DatabaseCommandRunner db{kFieldAccessStructure};
  VDBTableContext* customers = nullptr;
};

TEST_F(FieldAccessTest, EveryKindIsAssignedAndReadBackInExpressions) {
  NewCustomer();
  struct Case {
    const char* assign;
    const char* read;  // into vR
    double number;     // when the result is a number
    const char* text;  // when it is a text
  };
  const Case cases[] = {
      {"[Customer]name:=\"Ann\"", "vR:=[Customer]name+\"!\"", 0, "Ann!"},
      {"[Customer]age:=41", "vR:=[Customer]age+1", 42, nullptr},
      {"[Customer]score:=2.5", "vR:=[Customer]score*2", 5, nullptr},
      {"[Customer]active:=True", "vR:=Num([Customer]active)", 1, nullptr},
      {"[Customer]notes:=\"long \"+\"notes\"", "vR:=Length([Customer]notes)", 10, nullptr},
      {"[Customer]small:=-7", "vR:=[Customer]small*3", -21, nullptr},
      {"[Customer]big:=5000000000", "vR:=[Customer]big/1000", 5000000, nullptr},
      {"[Customer]at:=?01:02:03?", "vR:=[Customer]at+0", 3723, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db.Run(c.assign), 0) << c.assign << db.ParseErrors();
    ASSERT_EQ(db.Run(c.read), 0) << c.read << db.ParseErrors();
    if (c.text) {
      EXPECT_EQ(db.Text("vR"), c.text) << c.read;
    } else {
      EXPECT_EQ(db.Number("vR"), c.number) << c.read;
    }
  }
  EXPECT_EQ(db.Run("[Customer]born:=!03/05/2024!\rvD:=[Customer]born+1"), 0);
  DateRecord date = db.Date("vD");
  EXPECT_EQ(date.day, 6);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.year, 2024);
  // Fields read in a condition and a loop bound.
  EXPECT_EQ(db.Run("vN:=0\rIf ([Customer]age>40)\rFor ($i;1;[Customer]age)\rvN:=vN+1\rEnd for\rEnd if"), 0);
  EXPECT_EQ(db.Number("vN"), 41);
}

TEST_F(FieldAccessTest, AssignedFieldsAreSavedIntoTheEngineRecord) {
  NewCustomer();
  ASSERT_EQ(db.Run("[Customer]name:=\"Bob\"\r[Customer]age:=33\r[Customer]score:=[Customer]age/2\r"
                   "[Customer]born:=!12/31/1999!\r[Customer]active:=True"),
            0);
  ASSERT_TRUE(customers->SaveCurrentRecord(0));
  sLONG number = customers->GetLoadedRecordNumber();
  ASSERT_GE(number, 0);

  nexa::VRefPtr<nexa::CDBQzTable> table = db.Engine()->RetainTable(1);
  nexa::VError err = nexa::VE_OK;
  nexa::VRefPtr<nexa::CDBQzRecord> stored = table->LoadRecord(number, false, customers->GetEngineContext(), err);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetFieldValue(kName)->GetString().ToUTF8(), "Bob");
  EXPECT_EQ(stored->GetFieldValue(kAge)->GetInteger(), 33);
  EXPECT_EQ(stored->GetFieldValue(kScore)->GetReal(), 16.5);
  nexa::DBQzDate born = stored->GetFieldValue(kBorn)->GetDate();
  EXPECT_EQ(born.year, 1999);
  EXPECT_EQ(born.month, 12);
  EXPECT_EQ(born.day, 31);
  EXPECT_TRUE(stored->GetFieldValue(kActive)->GetBoolean());
  EXPECT_TRUE(stored->GetFieldValue(kNotes)->IsEmpty());

  // Loaded again, the record reads the stored values.
  ASSERT_TRUE(customers->UnloadRecord(false));
  ASSERT_TRUE(customers->GotoRecordNumber(number, 0));
  EXPECT_EQ(db.Run("vR:=[Customer]name+\" \"+String([Customer]age)"), 0);
  EXPECT_EQ(db.Text("vR"), "Bob 33");
}

TEST_F(FieldAccessTest, ValuesOfAnotherKindAreConvertedOrRefused) {
  NewCustomer();
  // Numbers become reals, integers and text as the field needs.
  EXPECT_EQ(db.Run("[Customer]score:=7\r[Customer]age:=3.75\r[Customer]small:=12\rvA:=[Customer]score/2\r"
                   "vB:=[Customer]age"),
            0);
  EXPECT_EQ(db.Number("vA"), 3.5);
  EXPECT_EQ(db.Number("vB"), 4);
  // An alpha field keeps what fits its length.
  EXPECT_EQ(db.Run("[Customer]name:=\"abcdefghijklmnopqrstuvwxyz\"\rvN:=Length([Customer]name)"), 0);
  EXPECT_EQ(db.Number("vN"), 20);
  // A value that cannot become the field's kind is error 18 and leaves the field as it was.
  const char* refused[] = {"[Customer]born:=True", "[Customer]active:=!01/01/2020!", "[Customer]age:=!01/01/2020!"};
  for (const char* text : refused) {
    EXPECT_EQ(db.Run(std::string(text) + "\rvDone:=1"), 18) << text;
    EXPECT_EQ(db.Number("vDone"), 1) << "the error method lets the method go on";
  }
  EXPECT_EQ(db.Run("vB:=[Customer]age"), 0);
  EXPECT_EQ(db.Number("vB"), 4);
}

TEST_F(FieldAccessTest, CharactersOfATextFieldAndBytesOfABlobField) {
  NewCustomer();
  ASSERT_EQ(db.Run("[Customer]name:=\"Ann\"\r[Customer]name[[2]]:=\"x\"\rvR:=[Customer]name\r"
                   "vC:=[Customer]name[[3]]"),
            0);
  EXPECT_EQ(db.Text("vR"), "Axn");
  EXPECT_EQ(db.Text("vC"), "n");
  // Outside the text: error 53, the field unchanged.
  for (const char* text : {"[Customer]name[[4]]:=\"y\"", "[Customer]name[[0]]:=\"y\""}) {
    EXPECT_EQ(db.Run(text), 53) << text;
  }
  EXPECT_EQ(db.Run("vR:=[Customer]name"), 0);
  EXPECT_EQ(db.Text("vR"), "Axn");
  // A BLOB field's bytes by index from 0.
  ASSERT_EQ(customers->GetCurrentRecord()->SetFieldBlobData(kData, "AAA", 3), 0);
  ASSERT_EQ(db.Run("[Customer]data{1}:=66\rvB0:=[Customer]data{0}\rvB1:=[Customer]data{1}"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("vB0"), 65);
  EXPECT_EQ(db.Number("vB1"), 66);
  EXPECT_EQ(db.Run("[Customer]data{3}:=1"), 53);
}

TEST_F(FieldAccessTest, WithoutACurrentRecordFieldsReadEmptyAndAssignmentsAreDropped) {
  ASSERT_FALSE(customers->HasCurrentRecord());
  EXPECT_EQ(db.Run("vName:=[Customer]name+\"?\"\rvAge:=[Customer]age+1\r[Customer]age:=5\rvAge2:=[Customer]age"), 0);
  EXPECT_EQ(db.Text("vName"), "?");
  EXPECT_EQ(db.Number("vAge"), 1);
  EXPECT_EQ(db.Number("vAge2"), 0);
  // One character of no record is refused.
  EXPECT_NE(db.Run("[Customer]name[[1]]:=\"a\""), 0);
}

TEST_F(FieldAccessTest, FieldsAreReachedThroughPointers) {
  NewCustomer();
  EXPECT_EQ(db.Run("vP:=->[Customer]age"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Run("vP->:=12"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Run("vR:=vP->"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Run("vR:=vP->+[Customer]age"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("vR"), 24);
}

TEST_F(FieldAccessTest, FormulaQueriesReadTheFieldsOfEachRecord) {
  std::vector<sLONG> numbers = AddCustomers({{"Ann", 30}, {"Bartholomew", 45}, {"Cy", 61}, {"Dorothea", 19}});
  struct Case {
    const char* formula;
    std::vector<sLONG> found;
  };
  const Case cases[] = {
      // Formulas the engine cannot take as criteria run for each record.
      {"Length([Customer]name)>3", {numbers[1], numbers[3]}},
      {"([Customer]age*2)>100", {numbers[2]}},
      {"Substring([Customer]name;1;1)=\"C\"", {numbers[2]}},
      {"[Customer]age>40", {numbers[1], numbers[2]}},
  };
  for (const Case& c : cases) {
    nexa::VRefPtr<VQzTokens> formula = db.Parse(c.formula, true);
    ASSERT_TRUE(formula) << c.formula << db.ParseErrors();
    VQuerySettings settings;
    ASSERT_TRUE(customers->QueryByFormulaPerRecord(db.LanguageContext(), formula.Get(), 0, nullptr, &settings))
        << c.formula;
    EXPECT_EQ(Selected(), c.found) << c.formula;
  }
}

TEST_F(FieldAccessTest, AFieldParameterIsReadAndWrittenThroughItsDataSource) {
  NewCustomer();
  ASSERT_EQ(db.Run("[Customer]age:=8"), 0);
  // A field reference entry: kind 3, field at 2, table at 4, no levels.
  std::vector<uint8_t> entry(kReferenceBlockSize, 0);
  entry[0] = 3;
  nexa::sWORD field = kAge, table = 1;
  std::memcpy(&entry[2], &field, 2);
  std::memcpy(&entry[4], &table, 2);
  void* parameters[] = {entry.data()};
  calcblock block(db.LanguageContext(), nullptr);
  CommandCall call;
  call.block = &block;
  call.parameters = parameters;
  call.parameterCount = 1;

  VDataSource* source = GetParameterDataSource(call, 1, true);
  ASSERT_NE(source, nullptr);
  sLONG value = 0;
  EXPECT_EQ(source->GetLong(&value), 0);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(source->SetReal(9.0), 0);
  VariableReference reference;
  ASSERT_TRUE(source->GetReference(&reference));
  EXPECT_EQ(reference.isVariable, 0);
  EXPECT_EQ(reference.u.field.table, 1);
  EXPECT_EQ(reference.u.field.field, kAge);
  source->Release();
  EXPECT_EQ(db.Run("vR:=[Customer]age"), 0);
  EXPECT_EQ(db.Number("vR"), 9);

  // An unknown table gives no data source.
  table = 9;
  std::memcpy(&entry[4], &table, 2);
  EXPECT_EQ(GetParameterDataSource(call, 1, true), nullptr);
}

}  // namespace
