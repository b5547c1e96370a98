// Table triggers as the application runs them: built from the source folder's trigger.txt, run
// by the engine on every save and delete of a method, of a Begin SQL block and of the engine's
// own callers, their refusal failing the write with ('QZRT', n) and leaving the data as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/base/taskuser.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/MethodAnswers.h"
#include "database/BridgeErrors.h"
#include "database/VBQzTriggerManager.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/VErrorQz_generic.h"

namespace {

const char* kTriggerInvoices = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Invoices" uuid="5A1E0C0DE0000000000000000000B7A1">
  <table name="Invoice">
    <table_extra trigger_insert="true" trigger_update="true" trigger_delete="true"/>
    <field name="number" type="4"/>
    <field name="total" type="6"/>
  </table>
  <table name="Note">
    <field name="text" type="10" limiting_length="40"/>
  </table>
  <table name="Flagged">
    <table_extra trigger_update="true"/>
    <field name="text" type="10" limiting_length="40"/>
  </table>
</base>)";

// Refuses a negative total with 7 and the deletion of invoice 13 with 9; notes the event.
const char* kInvoiceTrigger =
    "vEvent:=Trigger event\r"
    "vSeen:=1\r"
    "If ([Invoice]total<0)\r  $0:=7\rEnd if\r"
    "If ((Trigger event=3) & ([Invoice]number=13))\r  $0:=9\rEnd if\r";

constexpr nexa::sLONG kTriggerInvoiceTable = 1, kTriggerNoteTable = 2, kTriggerFlaggedTable = 3;
constexpr nexa::VError kTriggerRefused7 = nexa::MakeVError(kQzRuntimeComponent, 7);

class TriggerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.IsOpen()) << db.Problems(); }
  double Run(const std::string& text) { return RunMethod(db, text); }
  double Total(nexa::sLONG number) {
    // What the data file holds: a refused record stays current, as it was typed, until unloaded.
    Run("Unload record([Invoice])\rQuery([Invoice];[Invoice]number;=;" + std::to_string(number) +
        ")\rvFound:=Records in selection([Invoice])\rvTotal:=[Invoice]total");
    return db.Number("vFound") == 1 ? db.Number("vTotal") : -1000;
  }
  DatabaseCommandRunner db{kTriggerInvoices, {{"tables/Invoice/trigger.txt", kInvoiceTrigger}}};
};

TEST_F(TriggerCommandsTest, QzbuildStoresTheTriggerAndTheEngineAsksForItsTable) {
  nexa::CDBQzBase* engine = db.Engine();
  ASSERT_NE(engine, nullptr);
  auto* manager = dynamic_cast<VBQzTriggerManager*>(engine->GetTriggerManager());
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(db.Database()->GetTriggerMethodId(db.Database()->GetTableProxy(kTriggerInvoiceTable)), 0);
  struct Case {
    nexa::sLONG type, table;
    bool has;
  } cases[] = {
      {1, kTriggerInvoiceTable, true}, {2, kTriggerInvoiceTable, true}, {3, kTriggerInvoiceTable, true},
      {4, kTriggerInvoiceTable, false},  // loading is never asked through the manager
      {2, kTriggerNoteTable, false},     // no flag
      {2, kTriggerFlaggedTable, false},  // a flag, but no trigger method
      {2, 9, false},         // no such table
  };
  for (const Case& c : cases)
    EXPECT_EQ(manager->HasTriggerOfType(c.type, c.table), c.has) << c.type << " " << c.table;
  for (nexa::sLONG type : {0, 1, 2, 3, 4, 5})
    EXPECT_EQ(VBQzTriggerManager::TriggerEventOfType(type), type >= 1 && type <= 3 ? type : 0) << type;
}

TEST_F(TriggerCommandsTest, ASecondManagerTakesThePlaceOfTheFirst) {
  nexa::CDBQzBase* engine = db.Engine();
  InstallTriggerManager(*db.Database());
  nexa::DBQzTriggerManager* second = engine->GetTriggerManager();
  ASSERT_NE(dynamic_cast<VBQzTriggerManager*>(second), nullptr);
  RemoveTriggerManager(*db.Database());
  EXPECT_EQ(engine->GetTriggerManager(), nullptr);
  InstallTriggerManager(*db.Database());  // the database's close removes it
}

TEST_F(TriggerCommandsTest, ARefusedSaveInAMethodLeavesTheRecordAsItWas) {
  ASSERT_EQ(Run("vSeen:=0\rCreate record([Invoice])\r[Invoice]number:=1\r[Invoice]total:=5\rSave record([Invoice])"), 0);
  EXPECT_EQ(db.Number("vEvent"), 1);
  EXPECT_EQ(Total(1), 5);
  // An update with a negative total is refused with the trigger's number.
  EXPECT_EQ(Run("Query([Invoice];[Invoice]number;=;1)\r[Invoice]total:=-2\rSave record([Invoice])"), 7);
  EXPECT_EQ(db.Number("vEvent"), 2);
  EXPECT_EQ(Total(1), 5);
  // With a positive one it is saved, and the trigger saw the update.
  EXPECT_EQ(Run("Query([Invoice];[Invoice]number;=;1)\r[Invoice]total:=8\rSave record([Invoice])"), 0);
  EXPECT_EQ(db.Number("vEvent"), 2);
  EXPECT_EQ(Total(1), 8);
  // A new record refused is not created.
  EXPECT_EQ(Run("Create record([Invoice])\r[Invoice]number:=2\r[Invoice]total:=-1\rSave record([Invoice])"), 7);
  EXPECT_EQ(Total(2), -1000);
  // Deleting: refused for invoice 13 only.
  ASSERT_EQ(Run("Create record([Invoice])\r[Invoice]number:=13\r[Invoice]total:=1\rSave record([Invoice])"), 0);
  EXPECT_EQ(Run("Query([Invoice];[Invoice]number;=;13)\rDelete record([Invoice])"), 9);
  EXPECT_EQ(db.Number("vEvent"), 3);
  EXPECT_EQ(Total(13), 1);
  EXPECT_EQ(Run("Query([Invoice];[Invoice]number;=;1)\rDelete record([Invoice])"), 0);
  EXPECT_EQ(Total(1), -1000);
  // Nothing of another table runs a trigger.
  ASSERT_EQ(Run("vSeen:=0\rCreate record([Note])\r[Note]text:=\"x\"\rSave record([Note])"), 0);
  EXPECT_EQ(db.Number("vSeen"), 0);
}

TEST_F(TriggerCommandsTest, AnUpdateOfABeginSQLBlockRunsTheTriggerInTheProcess) {
  auto server = nexa::VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  nexa::VSQLServer::RegisterComponent(server.Get());
  ASSERT_TRUE(db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)\r"
                                 "vWhy:=aErrComponents{1}+\" \"+String(aErrCodes{1})"));
  ASSERT_EQ(Run("Create record([Invoice])\r[Invoice]number:=4\r[Invoice]total:=5\rSave record([Invoice])"), 0);
  EXPECT_NE(Run("On error call(\"OnErr\")\rBegin SQL\r UPDATE Invoice SET total = -3 WHERE number = 4;\rEnd SQL"), 0);
  EXPECT_EQ(db.Text("vWhy"), "QZRT 7");
  EXPECT_EQ(Total(4), 5);
  EXPECT_EQ(Run("On error call(\"OnErr\")\rvEvent:=0\rBegin SQL\r UPDATE Invoice SET total = 6 WHERE number = 4;\rEnd SQL"),
            0)
      << db.Text("vWhy");
  EXPECT_EQ(db.Number("vEvent"), 2);
  EXPECT_EQ(Total(4), 6);
  nexa::VSQLServer::RegisterComponent(nullptr);
}

// A trigger that runs an SQL block of its own and refuses a negative amount.
const char* kAuditBase = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Audits" uuid="5A1E0C0DE0000000000000000000B7A2">
  <table name="Audit">
    <table_extra trigger_insert="true"/>
    <field name="amount" type="4"/>
  </table>
  <table name="Entry">
    <field name="label" type="10" limiting_length="5"/>
  </table>
</base>)";
const char* kAuditTrigger =
    "vCalls:=vCalls+1\r"
    "vInside:=-1\r"
    "Begin SQL\r SELECT COUNT(*) FROM Audit INTO :vInside;\rEnd SQL\r"
    "vInsideOK:=vInsideOK+String(OK)\r"
    "If ([Audit]amount<0)\r  $0:=7\rEnd if\r";

class SQLTriggerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    nexa::VSQLServer::RegisterComponent(server.Get());
    ASSERT_TRUE(db.Define("OnErr", "vErrors:=vErrors+1\rLast error stack(aErrCodes;aErrComponents;aErrTexts)\r"
                                   "vWhy:=aErrComponents{1}+\" \"+String(aErrCodes{1})+\" \"+aErrTexts{1}"));
  }
  void TearDown() override { nexa::VSQLServer::RegisterComponent(nullptr); }
  double Amounts() {
    db.Run("Begin SQL\r SELECT SUM(amount) FROM Audit INTO :vSum;\rEnd SQL");
    return db.Number("vSum");
  }
  nexa::VRefPtr<nexa::VSQLServer> server = nexa::VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  DatabaseCommandRunner db{kAuditBase, {{"tables/Audit/trigger.txt", kAuditTrigger}}};
};

TEST_F(SQLTriggerCommandsTest, ATriggersOwnBlockRunsAtEachSaveOfAMethod) {
  ASSERT_EQ(db.Run("vCalls:=0\rvInsideOK:=\"\"\rFor ($i;1;3)\r  Create record([Audit])\r  [Audit]amount:=$i\r"
                   "  Save record([Audit])\rEnd for"),
            0);
  EXPECT_EQ(db.Number("vCalls"), 3);
  EXPECT_EQ(db.Text("vInsideOK"), "111");
  EXPECT_EQ(db.Number("vInside"), 2);  // the rows saved before
  EXPECT_EQ(Amounts(), 6);
}

TEST_F(SQLTriggerCommandsTest, RowsInsertedBySQLInALoopEachRunTheTriggerWhoseOwnBlockIsRefused) {
  // Inside the block that inserts, the trigger's block is a nested one: refused, the row saved.
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\rvErrors:=0\rvCalls:=0\rvInsideOK:=\"\"\r"
                   "For ($i;1;3)\r  Begin SQL\r    INSERT INTO Audit (amount) VALUES (:$i);\r  End SQL\rEnd for"),
            0);
  EXPECT_EQ(db.Number("vCalls"), 3);
  EXPECT_EQ(db.Text("vInsideOK"), "000");
  EXPECT_EQ(db.Number("vErrors"), 3);
  EXPECT_NE(db.Text("vWhy").find("Nested Begin/End SQL not allowed."), std::string::npos) << db.Text("vWhy");
  EXPECT_EQ(Amounts(), 6);

  // A row refused in the middle of a loop fails that run alone: the rows after it go in, and
  // the trigger's block runs again once no block is running.
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\rvErrors:=0\rvOKs:=\"\"\r"
                   "For ($i;1;3)\r  $label:=\"e\"+String($i)\r  If ($i=2)\r    $label:=\"too long\"\r  End if\r"
                   "  Begin SQL\r    INSERT INTO Entry (label) VALUES (:$label);\r  End SQL\r"
                   "  vOKs:=vOKs+String(OK)\rEnd for\r"
                   "Begin SQL\r SELECT COUNT(*) FROM Entry INTO :vEntries;\rEnd SQL"),
            0);
  EXPECT_EQ(db.Number("vErrors"), 1) << db.Text("vWhy");
  EXPECT_NE(db.Text("vWhy").find("too long for Entry.label"), std::string::npos) << db.Text("vWhy");
  EXPECT_EQ(db.Text("vOKs"), "101");
  EXPECT_EQ(db.Number("vEntries"), 2);
  ASSERT_EQ(db.Run("vInsideOK:=\"\"\rCreate record([Audit])\r[Audit]amount:=1\rSave record([Audit])"), 0);
  EXPECT_EQ(db.Text("vInsideOK"), "1");
  EXPECT_EQ(db.Number("vInside"), 3);
}

// Notes each call's event and record; refuses invoice 12 with 9 and a negative total with 7.
const char* kTrailTrigger =
    "vTrail:=vTrail+String(Trigger event)+\":\"+String([Invoice]number)+\" \"\r"
    "If (([Invoice]number=12) & (Trigger event=3))\r  $0:=9\rEnd if\r"
    "If ([Invoice]total<0)\r  $0:=7\rEnd if\r";

class TriggerSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    ASSERT_TRUE(db.Define("OnErr", "vErrors:=vErrors+1\rLast error stack(aErrCodes;aErrComponents;aErrTexts)\r"
                                   "vWhy:=vWhy+aErrComponents{1}+\" \"+String(aErrCodes{1})+\";\""));
    ASSERT_EQ(db.Run("vTrail:=\"\"\rFor ($n;11;14)\r  Create record([Invoice])\r  [Invoice]number:=$n\r  [Invoice]total:=$n\r"
                     "  Save record([Invoice])\rEnd for\rvTrail:=\"\"\rvErrors:=0\rvWhy:=\"\""),
              0);
  }
  DatabaseCommandRunner db{kTriggerInvoices, {{"tables/Invoice/trigger.txt", kTrailTrigger}}};
};

TEST_F(TriggerSelectionTest, ARecordRefusedInADeletedSelectionStaysAndTheOthersRunTheirOwnTrigger) {
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\rAll records([Invoice])\rOrder by([Invoice];[Invoice]number;>)\r"
                   "Delete selection([Invoice])\rvOK:=OK\rOn error call(\"\")\r"
                   "Use set(\"LockedSet\")\rvLocked:=Records in selection([Invoice])\rvLockedNumber:=[Invoice]number\r"
                   "All records([Invoice])\rvLeft:=Records in selection([Invoice])\rvLeftNumber:=[Invoice]number"),
            0);
  EXPECT_EQ(db.Text("vTrail"), "3:11 3:12 3:13 3:14 ");
  EXPECT_EQ(db.Number("vErrors"), 1) << db.Text("vWhy");
  EXPECT_EQ(db.Text("vWhy"), "QZRT 9;");
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vLocked"), 1);
  EXPECT_EQ(db.Number("vLockedNumber"), 12);
  EXPECT_EQ(db.Number("vLeft"), 1);
  EXPECT_EQ(db.Number("vLeftNumber"), 12);
}

// Applying a statement stops at the save its trigger refuses: the records before keep their new
// value, the refused one and those after their old one.
TEST_F(TriggerSelectionTest, AnAppliedSelectionStopsAtTheRecordItsTriggerRefuses) {
  ASSERT_EQ(db.Run("On error call(\"OnErr\")\rAll records([Invoice])\rOrder by([Invoice];[Invoice]number;>)\r"
                   "Apply to selection([Invoice];[Invoice]total:=[Invoice]total+100-(200*Num([Invoice]number=12)))\r"
                   "vOK:=OK\rOn error call(\"\")\rAll records([Invoice])\rOrder by([Invoice];[Invoice]number;>)\r"
                   "vTotals:=\"\"\rFor ($i;1;4)\r  Go to selected record([Invoice];$i)\r"
                   "  vTotals:=vTotals+String([Invoice]total)+\" \"\rEnd for"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Text("vTrail"), "2:11 2:12 ");
  EXPECT_EQ(db.Number("vErrors"), 1);
  EXPECT_EQ(db.Text("vWhy"), "QZRT 7;");
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Text("vTotals"), "111 12 13 14 ");
}

TEST_F(TriggerCommandsTest, TheEngineRecordOfTheProcessRunsTheTriggerInPlace) {
  // The engine asks on the process's own thread with the process's engine context.
  nexa::CDBQzBaseContext* context = db.BaseContext()->GetEngineContext();
  nexa::VRefPtr<nexa::CDBQzTable> table = db.Engine()->RetainTable(kTriggerInvoiceTable);
  nexa::VError err = nexa::VE_OK;
  nexa::VRefPtr<nexa::CDBQzRecord> record = table->NewRecord(context, err);
  ASSERT_TRUE(record) << err;
  ASSERT_EQ(record->SetFieldValue(1, nexa::DBQzValue::Integer(21)), nexa::VE_OK);
  ASSERT_EQ(record->SetFieldValue(2, nexa::DBQzValue::FromReal(-4.5)), nexa::VE_OK);
  EXPECT_EQ(record->Save(), kTriggerRefused7);
  ASSERT_EQ(record->SetFieldValue(2, nexa::DBQzValue::FromReal(4.5)), nexa::VE_OK);
  EXPECT_EQ(record->Save(), nexa::VE_OK);
  EXPECT_EQ(Total(21), 4.5);
  // A record of another engine context is not the process's to run: 'nexa' 3.
  nexa::VRefPtr<nexa::CDBQzContext> other = nexa::CDBQzManager::RetainManager()->NewContext();
  nexa::VRefPtr<nexa::CDBQzBaseContext> otherBase = other->RetainBaseContext(db.Engine());
  nexa::VRefPtr<nexa::CDBQzRecord> foreign = table->NewRecord(otherBase.Get(), err);
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->Save(), nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3));
}

TEST_F(TriggerCommandsTest, WithNoProcessToRunItTheWriteFailsRatherThanSkipTheTrigger) {
  // The main task outside any language process cannot wait for one: 'brdg' 1107, nothing stored,
  // even for a record that the trigger would accept.
  nexa::CDBQzBaseContext* context = db.BaseContext()->GetEngineContext();
  nexa::VRefPtr<nexa::CDBQzTable> table = db.Engine()->RetainTable(kTriggerInvoiceTable);
  nexa::VError err = nexa::VE_OK;
  nexa::VRefPtr<nexa::CDBQzRecord> record = table->NewRecord(context, err);
  ASSERT_TRUE(record) << err;
  ASSERT_EQ(record->SetFieldValue(1, nexa::DBQzValue::Integer(31)), nexa::VE_OK);
  ASSERT_EQ(record->SetFieldValue(2, nexa::DBQzValue::FromReal(5)), nexa::VE_OK);
  taskuser* process = GetCurrentTaskUser();
  SetCurrentTaskUser(nullptr);
  err = record->Save();
  SetCurrentTaskUser(process);
  EXPECT_EQ(err, MakeBridgeError(kBridgeErr_NoContext));
  EXPECT_EQ(Total(31), -1000);
  // In the process it runs, and the record is saved.
  EXPECT_EQ(record->Save(), nexa::VE_OK);
  EXPECT_EQ(Total(31), 5);
}

}  // namespace
