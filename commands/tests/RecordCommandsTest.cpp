// Record navigation, entry, form choice and transaction commands run from methods against a real
// database. Field values are read and written through the process's table context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/MethodAnswers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/DrawingObjects.h"
#include "design/OutputFormName.h"
#include "design/VCurrentForm.h"
#include "design/VLayoutDocument.h"
#include "forms/VFormList.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

namespace {

using nexa::sLONG;
using nexa::VString;

const char* kPeople = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="People" uuid="5A1E0C0DE0000000000000000000C001">
  <table name="Person">
    <field name="name" type="10" limiting_length="40"/>
    <field name="age" type="4"/>
  </table>
</base>)";

constexpr sLONG kPerson = 1;
constexpr sLONG kRecordName = 1;

class RecordCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.IsOpen()) << db.Problems(); }

  VDBTableContext* Person() { return db.Table(kPerson); }
  // The name of the current record; "-" without one.
  std::string Name() {
    if (!Person()->HasCurrentRecord() && !Person()->IsCurrentRecordNew()) return "-";
    VString text;
    Person()->GetCurrentRecord()->GetFieldText(kRecordName, 0, text);
    return text.ToUTF8();
  }
  void SetName(const char* name) { Person()->GetCurrentRecord()->SetFieldText(kRecordName, VString(name)); }
  // Runs the method and answers the error it raised (0 for none).
  double Run(const std::string& text) { return RunMethod(db, text); }
  void AddPeople(const std::vector<const char*>& names) {
    for (const char* name : names) {
      ASSERT_EQ(Run("Create record([Person])"), 0);
      SetName(name);
      ASSERT_EQ(Run("Save record([Person])"), 0);
    }
  }
  double OKAfter(const std::string& text) {
    db.SetNumber("vOK", -1);
    EXPECT_EQ(Run(text + "\rvOK:=OK"), 0) << text;
    return db.Number("vOK");
  }

  DatabaseCommandRunner db{kPeople};
};

TEST_F(RecordCommands, CreatedAndSavedRecordsAreWalkedThroughTheSelection) {
  AddPeople({"ann", "bob", "cy"});
  EXPECT_EQ(Person()->CountRecordsInTable(), 3);
  // A saved new record becomes the selection.
  EXPECT_EQ(Person()->GetSelectionCount(), 1);
  EXPECT_EQ(Name(), "cy");

  ASSERT_EQ(Run("All records([Person])\rFirst record([Person])"), 0);
  struct Step {
    const char* command;
    const char* name;
  } steps[] = {
      {"Next record", "bob"},  {"Next record", "cy"},       {"Next record", "-"},  {"Previous record", "cy"},
      {"First record", "ann"}, {"Previous record", "-"},    {"Last record", "cy"}, {"Previous record", "bob"},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(Run(std::string(step.command) + "([Person])"), 0) << step.command;
    EXPECT_EQ(Name(), step.name) << step.command;
  }
}

TEST_F(RecordCommands, TheDefaultTableServesWhenTheTableIsLeftOut) {
  AddPeople({"ann", "bob"});
  db.LanguageContext()->SetDefaultTable(kPerson);
  ASSERT_EQ(Run("All records\rLast record"), 0);
  EXPECT_EQ(Name(), "bob");
}

TEST_F(RecordCommands, ASavedChangeStaysAndReloadingDropsAnUnsavedOne) {
  AddPeople({"ann", "bob"});
  ASSERT_EQ(Run("All records([Person])\rFirst record([Person])"), 0);
  SetName("anna");
  ASSERT_EQ(Run("Save record([Person])"), 0);
  SetName("annie");
  ASSERT_EQ(Run("Reload record([Person])"), 0);
  EXPECT_EQ(Name(), "anna");
  EXPECT_EQ(Person()->GetSelectedRecordIndex(), 0);
}

TEST_F(RecordCommands, ReloadingWithoutAPlaceInTheSelectionDoesNothing) {
  ASSERT_EQ(Run("Create record([Person])"), 0);
  SetName("new");
  ASSERT_EQ(Person()->GetSelectedRecordIndex(), -1);
  ASSERT_EQ(Run("Reload record([Person])"), 0);
  EXPECT_TRUE(Person()->IsCurrentRecordNew());
  EXPECT_EQ(Name(), "new");
}

TEST_F(RecordCommands, DeletingTheCurrentRecordAndTheSelection) {
  AddPeople({"ann", "bob", "cy"});
  ASSERT_EQ(Run("All records([Person])\rFirst record([Person])\rNext record([Person])\rDelete record([Person])"), 0);
  EXPECT_EQ(Person()->CountRecordsInTable(), 2);
  EXPECT_FALSE(Person()->HasCurrentRecord());
  ASSERT_EQ(Run("All records([Person])\rFirst record([Person])"), 0);
  EXPECT_EQ(Name(), "ann");
  ASSERT_EQ(Run("Last record([Person])"), 0);
  EXPECT_EQ(Name(), "cy");

  // A new record that was never saved goes without touching the stored ones.
  ASSERT_EQ(Run("Create record([Person])\rDelete record([Person])"), 0);
  EXPECT_EQ(Person()->CountRecordsInTable(), 2);

  ASSERT_EQ(Run("All records([Person])\rDelete selection([Person])"), 0);
  EXPECT_EQ(Person()->CountRecordsInTable(), 0);
  EXPECT_EQ(Person()->GetSelectionCount(), 0);
}

// A deleted record leaves the selection, whichever way it was reached: a walk, an array or a set made
// from the selection afterwards never meet it.
TEST_F(RecordCommands, ADeletedRecordLeavesTheSelection) {
  const std::string afterwards =
      "\rvTable:=Records in table([Person])\rvSelected:=Records in selection([Person])"
      "\rvWalk:=\"\"\rFirst record([Person])\rWhile (Not(End of selection([Person])))"
      "\r  vWalk:=vWalk+[Person]name+\",\"\r  Next record([Person])\rEnd while"
      "\rText array(aNames;0)\rSelection to array([Person]name;aNames)\rvElements:=Size of array(aNames)"
      "\rCreate set([Person];\"kept\")\rvInSet:=Records in set(\"kept\")"
      "\rAll records([Person])\rUse set(\"kept\")\rvUsed:=Records in selection([Person])";
  struct Case {
    const char* method;
    double table, selected;
    const char* walk;
  } cases[] = {
      {"All records([Person])\rOrder by([Person];[Person]name;>)\rGo to selected record([Person];2)"
       "\rDelete record([Person])",
       2, 2, "ann,cy,"},
      {"All records([Person])\rGo to selected record([Person];3)\rDelete record([Person])", 2, 2, "cy,ann,"},
      {"Create record([Person])\r[Person]name:=\"dee\"\rSave record([Person])\rDelete record([Person])", 3, 0, ""},
  };
  for (const Case& c : cases) {
    DatabaseCommandRunner fresh{kPeople};
    ASSERT_TRUE(fresh.IsOpen());
    for (const char* name : {"cy", "ann", "bob"}) {
      ASSERT_EQ(fresh.Run("Create record([Person])\r[Person]name:=\"" + std::string(name) + "\"\rSave record([Person])"),
                0);
    }
    ASSERT_EQ(fresh.Run(c.method + afterwards), 0) << c.method << ": " << fresh.ParseErrors();
    EXPECT_EQ(fresh.Number("vTable"), c.table) << c.method;
    EXPECT_EQ(fresh.Number("vSelected"), c.selected) << c.method;
    EXPECT_EQ(fresh.Text("vWalk"), c.walk) << c.method;
    EXPECT_EQ(fresh.Number("vElements"), c.selected) << c.method;
    EXPECT_EQ(fresh.Number("vInSet"), c.selected) << c.method;
    EXPECT_EQ(fresh.Number("vUsed"), c.selected) << c.method;
  }
}

TEST_F(RecordCommands, PushingWithoutARecordRaises42) {
  EXPECT_EQ(Run("Push record([Person])"), 42);
  AddPeople({"ann"});
  ASSERT_EQ(Run("All records([Person])\rFirst record([Person])\rPush record([Person])"), 0);
  SetName("changed");
  ASSERT_EQ(Run("Pop record([Person])"), 0);
  EXPECT_EQ(Name(), "ann");
}

TEST_F(RecordCommands, OnlyTheCurrentRecordUnloadingAndResettingItsState) {
  AddPeople({"ann", "bob", "cy"});
  ASSERT_EQ(Run("All records([Person])\rFirst record([Person])\rNext record([Person])"), 0);
  ASSERT_EQ(Run("Unload record([Person])"), 0);
  EXPECT_FALSE(Person()->HasCurrentRecord());
  EXPECT_EQ(Person()->GetSelectedRecordIndex(), 1);
  ASSERT_EQ(Run("Reload record([Person])"), 0);
  EXPECT_EQ(Name(), "bob");
  ASSERT_EQ(Run("Reset record state([Person])\rOnly current record([Person])"), 0);
  EXPECT_EQ(Person()->GetSelectionCount(), 1);
  EXPECT_EQ(Name(), "bob");
}

TEST_F(RecordCommands, AddingARecordWithoutAWindowCancelsTheEntry) {
  AddPeople({"ann"});
  EXPECT_EQ(OKAfter("OK:=1\rAdd record([Person])"), 0);
  EXPECT_EQ(Person()->CountRecordsInTable(), 1);
  // The new record went with the entry: saving afterwards stores nothing.
  EXPECT_FALSE(Person()->IsCurrentRecordNew());
  ASSERT_EQ(Run("Save record([Person])"), 0);
  EXPECT_EQ(Person()->CountRecordsInTable(), 1);

  // A printing process makes no record at all.
  GetCurrentTaskUser()->SetPrinting(true);
  EXPECT_EQ(OKAfter("OK:=1\rAdd record([Person];*)"), 0);
  GetCurrentTaskUser()->SetPrinting(false);
  EXPECT_FALSE(Person()->IsCurrentRecordNew());
}

// A second process of the same database, holding its own locks.
class OtherProcess {
 public:
  explicit OtherProcess(VQzDatabase* database)
      : fRecord(false, VString("Other"), -1, 0), fBase(NewBaseContextForProcess(database, &fRecord, nullptr)) {}
  ~OtherProcess() { fBase->ReleaseProcessState(); }
  VDBTableContext* Table() { return fBase->GetTableContextByNumber(kPerson, true); }

 private:
  taskuser fRecord;
  nexa::VRefPtr<VDBBaseContext_dbqz> fBase;
};

TEST_F(RecordCommands, ModifyingTheCurrentRecordShowsItOrTellsWhyNot) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);

  // Without a record in the selection nothing is shown.
  EXPECT_EQ(OKAfter("OK:=1\rModify record([Person])"), 0);
  EXPECT_TRUE(responder.GetRequests().empty());

  AddPeople({"ann", "bob"});

  // A free record is loaded again for the entry, which ends cancelled without a window.
  ASSERT_EQ(Run("All records([Person])\rFirst record([Person])"), 0);
  SetName("unsaved");
  EXPECT_EQ(OKAfter("Modify record([Person])"), 0);
  EXPECT_EQ(Name(), "ann");
  EXPECT_TRUE(responder.GetRequests().empty());

  // A record another process holds is left alone, with the alert.
  ASSERT_EQ(Run("Unload record([Person])"), 0);
  OtherProcess other(db.Database());
  other.Table()->SelectAllRecords(0);
  ASSERT_TRUE(other.Table()->GotoSelectedRecord(0, 0));
  EXPECT_EQ(OKAfter("Modify record([Person])"), 0);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "attention");
  EXPECT_NE(responder.GetRequests()[0].Text("mess0").ToUTF8().find("Other"), std::string::npos);

  // A record deleted meanwhile is told apart.
  ASSERT_TRUE(other.Table()->GotoSelectedRecord(1, 0));
  ASSERT_TRUE(other.Table()->DeleteCurrentRecord(0));
  ASSERT_EQ(Run("Last record([Person])"), 0);
  EXPECT_EQ(OKAfter("Modify record([Person])"), 0);
  ASSERT_EQ(responder.GetRequests().size(), 2u);
  EXPECT_EQ(responder.GetRequests()[1].form, "attention");
}

TEST_F(RecordCommands, TheSelectionListChecksItsParametersBeforeShowing) {
  AddPeople({"ann"});
  struct Case {
    const char* call;
    double error;
  } cases[] = {
      {"Display selection([Person])", 0},
      {"Display selection([Person];0)", 0},
      {"Display selection([Person];2;True)", 0},
      {"Display selection([Person];1;False;*;*)", 0},
      {"Modify selection([Person];*)", 0},
      {"Display selection([Person];1;*)", 0},
      {"Display selection([Person];5)", 48},
      {"Display selection([Person];-1)", 48},
      {"Modify selection([Person];3;True)", 48},
  };
  for (const Case& c : cases) {
    db.SetNumber("vOK", -1);
    EXPECT_EQ(Run(std::string("OK:=1\r") + c.call + "\rvOK:=OK"), c.error) << c.call;
    // Headless, no list is ever validated; a refused call shows nothing either.
    EXPECT_EQ(db.Number("vOK"), 0) << c.call;
  }
}

TEST_F(RecordCommands, ValidatingOrCancellingWithoutATransaction) {
  EXPECT_EQ(OKAfter("OK:=0\rValidate transaction"), 1);
  EXPECT_EQ(OKAfter("OK:=0\rCancel transaction"), 0);
  ASSERT_EQ(Run("vIn:=In transaction\rvLevel:=Transaction level"), 0);
  EXPECT_EQ(db.Number("vIn"), 0);
  EXPECT_EQ(db.Number("vLevel"), 0);
}

TEST_F(RecordCommands, TransactionsNestOnlyWhereTheDatabaseAllowsIt) {
  nexa::VPreferences* settings = db.Database()->GetPreferences();
  ASSERT_NE(settings, nullptr);
  const std::string save = "Create record([Person])\rSave record([Person])\r";
  const std::string state = "\rvOK:=OK\rvLevel:=Transaction level\rvIn:=In transaction";
  struct Case {
    bool nested;
    std::string method;
    double level;
    double ok;
    sLONG records;
  } cases[] = {
      {true, "Start transaction\rStart transaction", 2, -1, 0},
      {true, "Start transaction\r" + save + "Start transaction\r" + save + "Validate transaction", 1, 1, 2},
      {true, "Start transaction\r" + save + "Start transaction\r" + save + "Cancel transaction", 1, -1, 1},
      {false, "Start transaction\rStart transaction", 1, -1, 0},
      {false, "Start transaction\r" + save + "Start transaction\r" + save + "Validate transaction", 0, 1, 2},
      {false, "Start transaction\r" + save + "Start transaction\r" + save + "Cancel transaction", 0, -1, 0},
  };
  for (const Case& c : cases) {
    settings->SetBooleanPref("database/misc", "allow_nested_transactions", c.nested);
    ASSERT_EQ(Run("OK:=-1\r" + c.method + state), 0) << c.method;
    EXPECT_EQ(db.Number("vLevel"), c.level) << c.method;
    EXPECT_EQ(db.Number("vIn"), c.level > 0 ? 1 : 0) << c.method;
    EXPECT_EQ(db.Number("vOK"), c.ok) << c.method;
    EXPECT_EQ(Person()->CountRecordsInTable(), c.records) << c.method;
    // What is left open is cancelled for the next case, whatever the setting.
    settings->SetBooleanPref("database/misc", "allow_nested_transactions", false);
    ASSERT_EQ(Run("Cancel transaction\rvLevel:=Transaction level"), 0);
    ASSERT_EQ(db.Number("vLevel"), 0);
    ASSERT_EQ(Run("All records([Person])\rDelete selection([Person])"), 0);
  }
}

TEST_F(RecordCommands, WithoutNestingEveryOpenLevelCloses) {
  nexa::VPreferences* settings = db.Database()->GetPreferences();
  ASSERT_NE(settings, nullptr);
  struct Case {
    const char* close;
    sLONG records;
  } cases[] = {{"Validate transaction", 2}, {"Cancel transaction", 0}};
  for (const Case& c : cases) {
    // Two levels opened while nesting was allowed.
    settings->SetBooleanPref("database/misc", "allow_nested_transactions", true);
    ASSERT_EQ(Run("Start transaction\rCreate record([Person])\rSave record([Person])\rStart transaction\r"
                  "Create record([Person])\rSave record([Person])"),
              0);
    settings->SetBooleanPref("database/misc", "allow_nested_transactions", false);
    ASSERT_EQ(Run(std::string(c.close) + "\rvLevel:=Transaction level"), 0);
    EXPECT_EQ(db.Number("vLevel"), 0) << c.close;
    EXPECT_EQ(Person()->CountRecordsInTable(), c.records) << c.close;
    ASSERT_EQ(Run("All records([Person])\rDelete selection([Person])"), 0);
  }
}

// The table's forms: "Entry" (key 7), which has a definition, and "Listing" (key 8).
class FormChoice : public RecordCommands {
 protected:
  void SetUp() override {
    RecordCommands::SetUp();
    InstallFormListServices();
    VFormList* forms = VFormList::FromBlock(std::vector<nexa::uBYTE>(kFormListHeaderSize, 0));
    ASSERT_NE(forms, nullptr);
    forms->AddForm(7, VString("Entry"));
    forms->AddForm(8, VString("Listing"));
    Person()->GetTableProxy()->SetFormList(forms);
    CPseudoResManager* resources = db.Database()->GetPseudoResourceManager();
    ASSERT_NE(resources, nullptr);
    // A layout of one page holding one rectangle.
    auto* layout = new VLayoutDocument(nullptr, 7, 7, nullptr, false);
    layout->AddPage();
    layout->AddPage();
    auto* box = new RectObject(layout);
    box->bounds = {10, 10, 50, 200};
    layout->AppendObject(box);
    std::vector<nexa::uBYTE> definition;
    ASSERT_TRUE(layout->Save(definition, false));
    layout->Release();
    ASSERT_EQ(resources->WriteResource(kResType_Form, 7, definition.data(), definition.size()), 0);
    gHandedOver.clear();
    fPreviousHandler = SetOutputFormHandler([](VDBLanguageContext*, const VString& name, VDBQzTableProxy*) {
      gHandedOver.push_back(name.ToUTF8());
    });
  }
  void TearDown() override { SetOutputFormHandler(fPreviousHandler); }

  // The key of the form in a slot; 0 without one.
  sLONG SlotKey(int slot) {
    VCurrentForm* form = VCurrentForm::FromSlot(Person()->GetFormSlot(slot));
    return form ? form->GetFormKey() : 0;
  }

  static inline std::vector<std::string> gHandedOver;
  OutputFormHandler fPreviousHandler = nullptr;
};

TEST_F(FormChoice, TheNamedFormTakesItsSlot) {
  EXPECT_EQ(SlotKey(0), 0);
  ASSERT_EQ(Run("Set input form([Person];\"entry\")\rSet output form([Person];\"Listing\")"), 0);
  EXPECT_EQ(SlotKey(0), 7);
  EXPECT_EQ(SlotKey(1), 8);
  EXPECT_EQ(VCurrentForm::FromSlot(Person()->GetFormSlot(0))->GetFormName().ToUTF8(), "Entry");
  // A name the table has no form for changes nothing.
  ASSERT_EQ(Run("Set output form([Person];\"Nothing\")\rSet input form([Person];\"\")"), 0);
  EXPECT_EQ(SlotKey(0), 7);
  EXPECT_EQ(SlotKey(1), 8);
  EXPECT_TRUE(gHandedOver.empty());
  // Without a table nor a default table there is no form to take.
  EXPECT_EQ(Run("Set input form(\"Entry\")"), 5);
}

TEST_F(FormChoice, ChoosingAgainChangesTheReferenceTheSlotHolds) {
  ASSERT_EQ(Run("Set input form([Person];\"Entry\")"), 0);
  nexa::VRefPtr<VCurrentForm> held(VCurrentForm::FromSlot(Person()->GetFormSlot(0)));
  ASSERT_NE(held.Get(), nullptr);
  EXPECT_EQ(held->GetChangeCount(), 1u);
  ASSERT_EQ(Run("Set input form([Person];\"Entry\")\rSet input form([Person];\"Listing\")"), 0);
  EXPECT_EQ(VCurrentForm::FromSlot(Person()->GetFormSlot(0)), held.Get()) << "a holder of the reference sees the choice";
  EXPECT_EQ(held->GetChangeCount(), 3u);
  EXPECT_EQ(held->GetFormKey(), 8);
  EXPECT_EQ(held->GetFormName().ToUTF8(), "Listing");
  // A reference of another table, or of no database, changes nothing; an empty slot gets its
  // table's own reference, without a form.
  auto* elsewhere = reinterpret_cast<VDBQzTableProxy*>(&held);  // only compared, never followed
  for (VCurrentForm* stranger :
       {new VCurrentForm(held->GetDatabase(), elsewhere), new VCurrentForm(nullptr, Person()->GetTableProxy())}) {
    auto kept = nexa::VRefPtr<VCurrentForm>::Adopt(stranger);
    stranger->SetForm(7, VString("Entry"));
    EXPECT_EQ(HandFormToTableContext(*Person(), 0, *stranger), held.Get());
    EXPECT_EQ(held->GetChangeCount(), 3u);
    EXPECT_EQ(held->GetFormKey(), 8);
    VCurrentForm* output = HandFormToTableContext(*Person(), 1, *stranger);
    ASSERT_EQ(VCurrentForm::FromSlot(Person()->GetFormSlot(1)), output);
    EXPECT_EQ(output->GetTable(), Person()->GetTableProxy());
    EXPECT_FALSE(output->HasForm());
  }
}

TEST_F(FormChoice, AStarKeepsTheLoadedFormWithTheProcess) {
  ASSERT_EQ(Run("Set input form([Person];\"Entry\";*)"), 0);
  EXPECT_EQ(SlotKey(0), 7);
  EXPECT_EQ(GetCurrentTaskUser()->GetChosenFormName().ToUTF8(), "Entry");
  EXPECT_EQ(gHandedOver, std::vector<std::string>{"Entry"});
  // A form without a definition is chosen all the same, but nothing is loaded.
  ASSERT_EQ(Run("Set input form([Person];\"Listing\";*)"), 0);
  EXPECT_EQ(SlotKey(0), 8);
  EXPECT_EQ(GetCurrentTaskUser()->GetChosenFormName().ToUTF8(), "Entry");
  EXPECT_EQ(gHandedOver.size(), 1u);
}

TEST(OutputFormName, ALocalizationReferenceIsLocalized) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  manager->SetKeyedString(VString("InvoiceForm"), VString("Facture"));
  nexa::VRefPtr<VQzLocalizationManager> previous(VQzLocalizationManager::GetApplicationManager());
  VQzLocalizationManager::SetApplicationManager(manager.Get());
  struct Case {
    const char* name;
    const char* used;
  } cases[] = {{":xliff:InvoiceForm", "Facture"}, {":xliff:Missing", ":xliff:Missing"}, {"InvoiceForm", "InvoiceForm"},
               {":xliff:", ":xliff:"}, {"", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(UseOutputFormName(nullptr, VString(c.name), nullptr).ToUTF8(), c.used) << c.name;
  VQzLocalizationManager::SetApplicationManager(previous.Get());
}

// A save that did not happen sets OK to 0, whatever it was before; one that did leaves it.
TEST(SaveRecordOK, ASaveThatDidNotHappenSetsOKToZero) {
  DatabaseCommandRunner db{R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Codes" uuid="5A1E0C0DE0000000000000000000C176">
  <table name="Code">
    <field name="code" type="10" limiting_length="10" unique="true"/>
  </table>
  <index name="code_code" unique_keys="true">
    <field_ref name="code"><table_ref name="Code"/></field_ref>
  </index>
</base>)"};
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  EXPECT_EQ(db.Run("OK:=1\rCreate record([Code])\r[Code]code:=\"a\"\rSave record([Code])\rvFirst:=OK"), 0);
  EXPECT_EQ(db.Number("vFirst"), 1);
  // The same code again: refused by the unique index.
  db.Run("OK:=1\rCreate record([Code])\r[Code]code:=\"a\"\rSave record([Code])\rvSecond:=OK");
  EXPECT_EQ(db.Number("vSecond"), 0);
  EXPECT_EQ(db.Run("OK:=1\rCreate record([Code])\r[Code]code:=\"b\"\rSave record([Code])\rvThird:=OK"), 0);
  EXPECT_EQ(db.Number("vThird"), 1);
}

TEST_F(RecordCommands, NoRowIsDisplayedOutsideAForm) {
  ASSERT_EQ(Run("vRow:=Displayed row number"), 0);
  EXPECT_EQ(db.Number("vRow"), 0);
}

}  // namespace
