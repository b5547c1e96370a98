// Relation switches and modes, the relation of a field, the stored value and the null state of a
// field, the lock owner of a record, and the trigger stack.
#include <gtest/gtest.h>

#include <string>

#include "app/base/taskuser.h"
#include "commands/tests/MethodAnswers.h"
#include "commands/tests/RecordFixtures.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VDBTriggerServices.h"
#include "language/interpreter/VDBLanguageContext.h"

namespace {

const char* kRelationInfoCommandsShop = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Shop" uuid="5A1E0C0DE0000000000000000000B103">
  <table name="Customer">
    <field name="name" type="10" limiting_length="40"/>
    <field name="code" type="4"/>
  </table>
  <table name="Invoice">
    <field name="customer" type="4"/>
    <field name="total" type="6"/>
  </table>
  <relation name_Nto1="invoice_customer" name_1toN="customer_invoices" auto_load_Nto1="true"
            auto_load_1toN="false" state="1">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="code"><table_ref name="Customer"/></field_ref></related_field>
    <relation_extra choice_field="1"/>
  </relation>
</base>)";

constexpr nexa::sLONG kCustomer = 1, kCode = 2;

class RelationInfoCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.IsOpen()) << db.Problems(); }
  double Run(const std::string& text) { return RunMethod(db, text); }
  void SetOK(bool flag) { db.LanguageContext()->SetOK(flag); }
  DatabaseCommandRunner db{kRelationInfoCommandsShop};
};

TEST_F(RelationInfoCommandsTest, AutomaticRelationSwitches) {
  struct Case {
    const char* set;
    const char* state;
  } cases[] = {
      {"Automatic relations(True;False)", "TrueFalse"},
      {"Automatic relations(True;True)", "TrueTrue"},
      {"Automatic relations(False)", "FalseTrue"},  // the one-to-many switch stays
      {"Automatic relations(False;False)", "FalseFalse"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(std::string(c.set) + "\rAutomatic relation state(vM;vO)\rvR:=String(vM)+String(vO)"), 0) << c.set;
    EXPECT_EQ(db.Text("vR"), c.state) << c.set;
  }
}

TEST_F(RelationInfoCommandsTest, RelationModesOfAFieldAndOfATable) {
  struct Case {
    const char* script;
    double error;
    const char* modes;  // "many-to-one/one-to-many/OK" read after the script
  } cases[] = {
      {"", 0, "1/1/1"},
      {"Set field relation([Invoice]customer;3;2)", 0, "3/2/1"},
      // Nothing to set: nothing done, and OK says so.
      {"Set field relation([Invoice]customer;0;0)", 0, "3/2/0"},
      {"Set field relation([Invoice]customer;4;1)", 48, "3/2/0"},
      {"Set field relation([Invoice]customer;1;-1)", 48, "3/2/0"},
      // A field that starts no relation has no modes to set.
      {"Set field relation([Invoice]total;1;1)", 16, "3/2/0"},
      // A table: every relation that starts there (many-to-one) or ends there (one-to-many).
      {"Set field relation([Invoice];2;0)", 0, "2/2/1"},
      {"Set field relation([Customer];0;3)", 0, "2/3/1"},
  };
  for (const Case& c : cases) {
    SetOK(true);
    EXPECT_EQ(Run(c.script), c.error) << c.script;
    ASSERT_EQ(Run("vOK:=OK\rGet field relation([Invoice]customer;vM;vO)\rvR:=String(vM)+\"/\"+String(vO)+\"/\"+String(vOK)"),
              0)
        << c.script;
    EXPECT_EQ(db.Text("vR"), c.modes) << c.script;
  }
  // With the star, what applies now: automatic (3) or manual (2).
  ASSERT_EQ(Run("Set field relation([Invoice]customer;3;2)\rGet field relation([Invoice]customer;vM;vO;*)"), 0);
  EXPECT_EQ(db.Number("vM"), 3);
  EXPECT_EQ(db.Number("vO"), 2);
  ASSERT_EQ(Run("Set field relation([Invoice]customer;1;1)\rAutomatic relations(False;True)\r"
                "Get field relation([Invoice]customer;vM;vO;*)"),
            0);
  EXPECT_EQ(db.Number("vM"), 3);  // the relation itself loads automatically
  EXPECT_EQ(db.Number("vO"), 3);  // the process switch
}

TEST_F(RelationInfoCommandsTest, AFieldWithoutRelationRaisesAndStillWritesTheModes) {
  SetOK(true);
  EXPECT_EQ(Run("vM:=9\rvO:=9\rGet field relation([Invoice]total;vM;vO)"), 16);
  EXPECT_EQ(db.Number("vM"), 0);
  EXPECT_EQ(db.Number("vO"), 0);
  ASSERT_EQ(Run("vOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
}

TEST_F(RelationInfoCommandsTest, TheRelationThatStartsAtAField) {
  struct Case {
    const char* call;
    const char* expected;  // table/field/choice/many-to-one automatic/one-to-many automatic
  } cases[] = {
      {"Field relation properties(2;1;vT;vF;vC;vA;vB)", "1/2/1/True/False"},
      {"Field relation properties(->[Invoice]customer;vT;vF;vC;vA;vB)", "1/2/1/True/False"},
      // Only the parameters given are written.
      {"Field relation properties(2;1;vT;vF)", "1/2/7/False/True"},
      {"Field relation properties(2;2;vT;vF;vC;vA;vB)", "0/0/0/False/False"},
      // No field: nothing happens.
      {"Field relation properties(2;0;vT;vF;vC;vA;vB)", "7/7/7/False/True"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(std::string("vT:=7\rvF:=7\rvC:=7\rvA:=False\rvB:=True\r") + c.call +
                  "\rvR:=String(vT)+\"/\"+String(vF)+\"/\"+String(vC)+\"/\"+String(vA)+\"/\"+String(vB)"),
              0)
        << c.call;
    EXPECT_EQ(db.Text("vR"), c.expected) << c.call;
  }
}

TEST_F(RelationInfoCommandsTest, StoredValueAndNullStateOfAField) {
  ASSERT_TRUE(AddNumericRecord(db, kCustomer, {{kCode, 5}}));
  VDBTableContext* customers = db.Table(kCustomer);
  ASSERT_TRUE(customers->GotoSelectedRecord(0, 0));
  // The value as stored, not the one changed since the load; after the save, the new one.
  ASSERT_EQ(Run("[Customer]code:=7\rvOld:=Old field value([Customer]code)\rvNow:=[Customer]code"), 0);
  EXPECT_EQ(db.Number("vOld"), 5);
  EXPECT_EQ(db.Number("vNow"), 7);
  ASSERT_TRUE(customers->SaveCurrentRecord(0));
  ASSERT_EQ(Run("vOld:=Old field value([Customer]code)"), 0);
  EXPECT_EQ(db.Number("vOld"), 7);

  ASSERT_EQ(Run("vNull:=Is field null([Customer]code)\rSet field null([Customer]code)\rvOK:=OK\r"
                "vNow:=Is field null([Customer]code)\rvR:=String(vNull)+String(vOK)+String(vNow)"),
            0);
  EXPECT_EQ(db.Text("vR"), "False1True");

  // A record never saved holds the empty value in the data file.
  ASSERT_TRUE(customers->CreateRecord(0));
  ASSERT_TRUE(SetNumericField(db, kCustomer, kCode, 9));
  ASSERT_EQ(Run("vOld:=Old field value([Customer]code)"), 0);
  EXPECT_EQ(db.Number("vOld"), 0);

  // No record: nothing is null, nothing can be made null.
  ASSERT_TRUE(customers->UnloadRecord(false));
  SetOK(true);
  ASSERT_EQ(Run("vNull:=Is field null([Customer]code)\rSet field null([Customer]code)\rvR:=String(vNull)+String(OK)"),
            0);
  EXPECT_EQ(db.Text("vR"), "False0");
}

TEST_F(RelationInfoCommandsTest, LockOwnerOfTheCurrentRecord) {
  const std::string query = "vP:=99\rvU:=\"x\"\rvUN:=\"x\"\rvPN:=\"x\"\rLock owner([Customer];vP;vU;vUN;vPN)";
  // No current record.
  ASSERT_EQ(Run(query), 0);
  EXPECT_EQ(db.Number("vP"), -1);
  EXPECT_EQ(db.Text("vU"), "");

  ASSERT_TRUE(AddNumericRecord(db, kCustomer, {{kCode, 1}}));
  ASSERT_TRUE(db.Table(kCustomer)->GotoSelectedRecord(0, 0));
  // Our own lock holds nobody else.
  ASSERT_EQ(Run(query), 0);
  EXPECT_EQ(db.Number("vP"), 0);
  EXPECT_EQ(db.Text("vU"), "");
  EXPECT_EQ(db.Text("vPN"), "");
  ASSERT_TRUE(db.Table(kCustomer)->UnloadRecord(true));

  // Another process holds it.
  taskuser other(false, nexa::VString("Other process"), 1, 0);
  other.SetProcessNumber(7);
  auto otherBase = NewBaseContextForProcess(reinterpret_cast<VQzDatabase*>(db.Database()), &other, nullptr);
  VDBTableContext* theirs = otherBase->GetTableContextByNumber(kCustomer, true);
  theirs->SelectAllRecords(0);
  ASSERT_TRUE(theirs->GotoSelectedRecord(0, 0));
  ASSERT_TRUE(db.Table(kCustomer)->GotoSelectedRecord(0, 0));
  ASSERT_EQ(Run(query), 0);
  EXPECT_EQ(db.Number("vP"), 7);
  EXPECT_EQ(db.Text("vPN"), "Other process");
  EXPECT_EQ(db.Text("vU"), "");  // no user of the database is named in the lock
  otherBase->ReleaseProcessState();
}

// The trigger run for the test: a method that reads the trigger stack.
nexa::sWORD RunProbeTrigger(VQzDatabase*, VDBLanguageContext* context, VDBQzTableProxy*, nexa::sLONG, nexa::sLONG,
                            ValueCell* result) {
  return VDBLanguageContext::CallProjectMethodByName(context, nexa::VString("TriggerProbe"), 0, result, nullptr,
                                                     nullptr, 0, 0);
}

TEST_F(RelationInfoCommandsTest, TheTriggerStackInsideAndOutsideATrigger) {
  ASSERT_TRUE(db.Define("TriggerProbe",
                        "vDepth:=Trigger level\rvEvent:=Trigger event\rTrigger properties(1;vE;vT;vR)\r"
                        "vK1:=5\rvK2:=5\rvK3:=5\rTrigger properties(0;vK1;vK2;vK3)\rTrigger properties(2;vK1;vK2;vK3)"))
      << db.ParseErrors();
  ASSERT_TRUE(AddNumericRecord(db, kCustomer, {{kCode, 1}}));
  VDBTableContext* customers = db.Table(kCustomer);
  ASSERT_TRUE(customers->GotoSelectedRecord(0, 0));
  const nexa::sLONG recordNumber = customers->GetLoadedRecordNumber();

  VDBTriggerServices saved = GetDBTriggerServices();
  GetDBTriggerServices().isTriggerActive = [](VQzDatabase*, VDBQzTableProxy*, nexa::sLONG) { return true; };
  GetDBTriggerServices().runTrigger = RunProbeTrigger;
  EXPECT_EQ(db.BaseContext()->RunTrigger(db.LanguageContext(), customers->GetCurrentRecord(), 2), 0);
  GetDBTriggerServices() = saved;

  EXPECT_EQ(db.Number("vDepth"), 1);
  EXPECT_EQ(db.Number("vEvent"), 2);
  EXPECT_EQ(db.Number("vE"), 2);
  EXPECT_EQ(db.Number("vT"), kCustomer);
  EXPECT_EQ(db.Number("vR"), recordNumber);
  // Levels 0 and beyond the depth leave the variables as they were.
  for (const char* name : {"vK1", "vK2", "vK3"}) EXPECT_EQ(db.Number(name), 5) << name;

  ASSERT_EQ(Run("vDepth:=Trigger level\rvEvent:=Trigger event\rvE:=8\rTrigger properties(1;vE;vT;vR)"), 0);
  EXPECT_EQ(db.Number("vDepth"), 0);
  EXPECT_EQ(db.Number("vEvent"), 0);
  EXPECT_EQ(db.Number("vE"), 8);
}

}  // namespace
