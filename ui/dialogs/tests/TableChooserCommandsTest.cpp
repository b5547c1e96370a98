// Commands a dialog offers its form's methods by name: the table chooser's five, reached from the
// palette's own form methods while it is open and gone once it closes, and the choice-list loader,
// answered only by the database it is registered on.
#include <gtest/gtest.h>

#include <string>

#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "commands/HierarchicalListCommandList.h"
#include "database/NativeMethodRegistry.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/VFormContext.h"
#include "forms/saisierec.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/TableChooser.h"
#include "database/VDBTableContext.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/records/VFormList.h"
#include "platform/fenestra/VWindow.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/UserModeActions.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/components/sqls/VSQLServer.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "sql/SQLServerControl.h"

using namespace nexa;

namespace {

const char* kTableChooserCommandsStructure = R"(<base name="Chooser" uuid="5A1E0C0DE0000000000000000000D1C5">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
  <table name="City"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

std::string Form(const char* name, int type) {
  return std::string(R"({"name": ")") + name + R"(", "type": )" + std::to_string(type) +
         R"(, "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})";
}

// A form whose method loads a choice list through the loader the database offers.
const char* kListerForm = R"j({"name": "Lister", "events": ["load"],
  "method": "vSeen:=1\nvRef:=C_LOAD_LIST(\"Towns\")\nvSeen:=2",
  "pages": [{"objects": [{"class": "text", "name": "Label", "rect": [10, 10, 30, 100], "text": "Towns"}]}]})j";

// The array's elements joined, then its selected element.
const char* kJoin = R"(vJoined:=""
For ($i;1;Size of array($1->))
  vJoined:=vJoined+$1->{$i}+","
End for
vJoined:=vJoined+String($1->))";

class TableChooserCommands : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kTableChooserCommandsStructure, {{"tables/Person/forms/Entry.json", Form("Entry", 1)},
                             {"tables/Person/forms/List.json", Form("List", 2)},
                             {"tables/Person/forms/Card.json", Form("Card", 0)},
                             {"tables/City/forms/Cities.json", Form("Cities", 2)},
                             {"native-methods.txt", "C_LOAD_LIST\n"},
                             {"forms/Lister.json", kListerForm}});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs) << "the dialog database is built beside the program";
    SetDialogDatabase(dialogs.Get());
    ASSERT_TRUE(db->Define("Join", kJoin)) << db->ParseErrors();
  }
  void TearDown() override {
    CloseTableChooser();
    SetCurrentTable(0);  // the user mode's state is the program's: the next test starts without it
    CloseDialogSession();
  }

  std::string Joined(const char* array) {
    EXPECT_EQ(db->Run(std::string("Join(->") + array + ")"), 0);
    return db->Text("vJoined");
  }
  saisierec* Palette() {
    VQzDialog* dialog = VQzDialog::FindDialogByWindowTag(FourCharCode("TABL"));
    if (!dialog) return nullptr;
    saisierec* controller = dialog->GetFormController();
    dialog->Release();
    return controller;
  }
  // The user picks an element of one of the palette's pop-ups: its object method runs.
  void Choose(const char* object, int element) {
    ASSERT_EQ(db->Run(std::string(object) + ":=" + std::to_string(element)), 0);
    saisierec* palette = Palette();
    ASSERT_NE(palette, nullptr);
    VObjectRecord* record = palette->GetFormContext()->FindObjectRecordByName(VString(object));
    ASSERT_NE(record, nullptr);
    palette->CallFormEventMethods(20, nullptr, record, nullptr, true, nullptr, false);
  }
  bool Offered(const char* name) { return db->Database()->FindNativeMethod(VString(name)) != nullptr; }
};

TEST_F(TableChooserCommands, ThePalettesMethodsListAndChooseThroughThemWhileItIsOpen) {
  SetCurrentTable(1);
  OpenTableChooser(1);
  ASSERT_NE(Palette(), nullptr);
  // Asked again, the one palette comes to the front.
  OpenTableChooser(1);
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  int palettes = 0;
  for (VWindow& window : windows) palettes += window.GetTitle().ToUTF8() == "TABLES_LIST" ? 1 : 0;
  EXPECT_EQ(palettes, 1);
  EXPECT_EQ(VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8(), "TABLES_LIST");
  for (const char* name : {"C_SET_TABLE", "C_SET_INPUT", "C_SET_OUTPUT", "C_GET_INPUT", "C_GET_OUTPUT"})
    EXPECT_TRUE(Offered(name)) << name;
  // The form method lists the current table's forms at its timer event: input kinds and type 0,
  // output kinds and type 0, by name, the current one selected.
  IdleTableChooser();
  const std::string input = GetCurrentForm(1, false)->GetFormName().ToUTF8();
  EXPECT_EQ(Joined("C_Inputs"), input == "Card" ? "Card,Entry,1" : "Card,Entry,2");
  EXPECT_EQ(Joined("C_Outputs"), "Card,List,2");
  EXPECT_EQ(Joined("C_Tables"), "Person,City,1");

  // Another table from the tables' pop-up: it becomes current, its forms follow at the next turn.
  Choose("C_Tables", 2);
  EXPECT_EQ(GetCurrentUserTable(), 2);
  EXPECT_EQ(db->Number("C_CurrentTable"), 2);
  IdleTableChooser();
  EXPECT_EQ(Joined("C_Outputs"), "Cities,1");

  // Back to Person, whose forms of type 0 become its current input and output forms.
  Choose("C_Tables", 1);
  IdleTableChooser();
  Choose("C_Outputs", 1);
  Choose("C_Inputs", 1);
  EXPECT_EQ(GetCurrentForm(1, true)->GetFormName().ToUTF8(), "Card");
  EXPECT_EQ(GetCurrentForm(1, false)->GetFormName().ToUTF8(), "Card");
  IdleTableChooser();
  EXPECT_EQ(Joined("C_Outputs"), "Card,List,1");

  // A method of the application reaches them too while the palette is open, not after.
  ASSERT_TRUE(db->Define("Switch", "C_SET_TABLE(2)")) << db->ParseErrors();
  EXPECT_EQ(db->Run("Switch"), 0);
  EXPECT_EQ(GetCurrentUserTable(), 2);
  // A table that is none leaves the current one.
  EXPECT_EQ(db->Run("C_SET_TABLE(9)"), 0);
  EXPECT_EQ(GetCurrentUserTable(), 2);
  // The lists want an array.
  EXPECT_NE(db->Run("C_GET_INPUT(1;vNotAnArray)"), 0);
  CloseTableChooser();
  for (const char* name : {"C_SET_TABLE", "C_SET_INPUT", "C_SET_OUTPUT", "C_GET_INPUT", "C_GET_OUTPUT"})
    EXPECT_FALSE(Offered(name)) << name;
  SetCurrentTable(1);
  EXPECT_NE(db->Run("Switch"), 0);
  EXPECT_EQ(GetCurrentUserTable(), 1);
}

TEST_F(TableChooserCommands, AStructureChangeReachesTheOpenPaletteWithinItsPeriod) {
  SetCurrentTable(1);
  OpenTableChooser(1);
  ASSERT_NE(Palette(), nullptr);
  IdleTableChooser();
  ASSERT_EQ(Joined("C_Tables"), "Person,City,1");
  // A table made while the palette is open.
  auto sql = VRefPtr<VSQLServer>::Adopt(new VSQLServer);
  VSQLServer::RegisterComponent(sql.Get());
  OpenApplicationSQL(db->Database());
  const double made = db->Run("Begin SQL\r CREATE TABLE Town (name VARCHAR(40));\rEnd SQL");
  CloseApplicationSQL();
  VSQLServer::RegisterComponent(nullptr);
  ASSERT_EQ(made, 0) << db->ParseErrors();
  ASSERT_EQ(db->Run("Text array(C_Outputs;0)\rC_Outputs:=0"), 0);
  // Within the period the palette waits; once it has passed the tables are listed again, and the
  // timer the new list sets lists the current table's forms in the same turn.
  clock.AdvanceTicks(30);
  IdleTableChooser();
  EXPECT_EQ(Joined("C_Tables"), "Person,City,1");
  EXPECT_EQ(Joined("C_Outputs"), "0");
  clock.AdvanceTicks(1);
  IdleTableChooser();
  EXPECT_EQ(Joined("C_Tables"), "Person,City,Town,1");
  EXPECT_EQ(Joined("C_Outputs"), "Card,List,2");
  // Nothing changed since: the next periods list nothing again.
  ASSERT_EQ(db->Run("Text array(C_Outputs;0)\rC_Outputs:=0"), 0);
  clock.AdvanceTicks(31);
  IdleTableChooser();
  EXPECT_EQ(Joined("C_Outputs"), "0");
}

TEST_F(TableChooserCommands, TheListLoaderAnswersOnlyOnTheDatabaseItIsRegisteredOn) {
  ASSERT_EQ(db->Run(R"(vList:=New list
Append list item(vList;"Paris";1)
Append list item(vList;"Lyon";2)
Save choice list(vList;"Towns"))"),
            0);
  RegisterListNativeMethods(*db->Database());
  ASSERT_EQ(db->Run(R"(vRef:=C_LOAD_LIST("Towns")
vCount:=Count list items(vRef)
vNone:=C_LOAD_LIST("Nothing"))"),
            0)
      << db->ParseErrors();
  EXPECT_GT(db->Number("vRef"), 0);
  EXPECT_EQ(db->Number("vCount"), 2);
  EXPECT_EQ(db->Number("vNone"), 0);
  // From a form's method, as its source folder names the loader.
  db->SetNumber("vRef", 0);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Lister\")"), 0);
  EXPECT_EQ(db->Number("vSeen"), 2);
  EXPECT_GT(db->Number("vRef"), 0);
  ASSERT_TRUE(db->Define("Loader", R"(vAgain:=C_LOAD_LIST("Towns"))")) << db->ParseErrors();

  // Offered by the dialog database instead: the host's methods no longer find it.
  const VNativeMethodHandler loader = db->Database()->FindNativeMethod(VString("C_LOAD_LIST"));
  db->Database()->RegisterNativeMethod(VString("C_LOAD_LIST"), nullptr);
  dialogs->RegisterNativeMethod(VString("C_LOAD_LIST"), loader);
  db->SetNumber("vAgain", -1);
  EXPECT_NE(db->Run("Loader"), 0);
  EXPECT_EQ(db->Number("vAgain"), -1);
  EXPECT_EQ(db->Run(R"(vX:=C_LOAD_LIST("Towns"))"), -1) << "a name no database offers is no method";
  dialogs->RegisterNativeMethod(VString("C_LOAD_LIST"), nullptr);
}

void Noop(void*) {}

TEST_F(TableChooserCommands, TwoHoldersOfOneNameKeepItUntilTheLastGoes) {
  auto first = std::make_unique<StNativeMethodRegistration>(
      db->Database(), std::initializer_list<StNativeMethodRegistration::Entry>{{"C_TWICE", &Noop}});
  auto second = std::make_unique<StNativeMethodRegistration>(
      db->Database(), std::initializer_list<StNativeMethodRegistration::Entry>{{"C_TWICE", &Noop}});
  first.reset();
  EXPECT_TRUE(Offered("C_TWICE"));
  second.reset();
  EXPECT_FALSE(Offered("C_TWICE"));
}

// 'RUNF': the form of that key becomes the table's current one of its kind; a table that is none
// or a key that names no form of the table changes nothing.
TEST_F(TableChooserCommands, RunFormMakesTheTablesFormCurrent) {
  SetCurrentTable(2);
  VDBQzTableProxy* proxy = db->Table(1)->GetTableProxy();
  VFormList* forms = db->Database()->GetTableFormList(proxy);
  ASSERT_NE(forms, nullptr);
  auto key = [&](const char* name) {
    sLONG found = 0;
    VString text;
    forms->GetFormAt(forms->FindFormByName(VString(name)), &found, &text);
    return found;
  };
  uBYTE flags[2] = {0, 0};
  EXPECT_TRUE(RunStandardAction(key("Card"), FourCharCode("RUNF"), flags, 1));
  EXPECT_EQ(GetCurrentForm(1, true)->GetFormName().ToUTF8(), "Card");
  EXPECT_EQ(GetCurrentUserTable(), 1);
  EXPECT_TRUE(RunStandardAction(key("Entry"), FourCharCode("RUNF"), flags, 1));
  EXPECT_EQ(GetCurrentForm(1, false)->GetFormName().ToUTF8(), "Entry");
  EXPECT_EQ(GetCurrentForm(1, true)->GetFormName().ToUTF8(), "Card");
  SetCurrentTable(2);
  EXPECT_TRUE(RunStandardAction(key("List"), FourCharCode("RUNF"), flags, 9));
  EXPECT_TRUE(RunStandardAction(99999, FourCharCode("RUNF"), flags, 1));
  EXPECT_EQ(GetCurrentUserTable(), 2);
  EXPECT_EQ(GetCurrentForm(1, true)->GetFormName().ToUTF8(), "Card");

  // A project form (table 0) runs in a window of its own: its method has run when it shows.
  VFormList* projectForms = db->Database()->GetProjectFormList();
  ASSERT_NE(projectForms, nullptr);
  sLONG lister = 0;
  VString name;
  ASSERT_TRUE(projectForms->GetFormAt(projectForms->FindFormByName(VString("Lister")), &lister, &name));
  RegisterListNativeMethods(*db->Database());
  EXPECT_TRUE(RunStandardAction(lister, FourCharCode("RUNF"), flags, 0));
  EXPECT_EQ(db->Number("vSeen"), 2);
  VWindow front = VWindowMgr::Get()->GetFrontWindow();
  ASSERT_FALSE(front.IsNull());
  EXPECT_EQ(front.GetTitle().ToUTF8(), "Lister");
  EndFormWindow(GetWindowFormController(front.GetNativeWindow()));
  db->Database()->RegisterNativeMethod(VString("C_LOAD_LIST"), nullptr);
}

// Where there is no user mode (design mode), a table's form runs in a window of its own titled with
// its name, as a project form does, and the table's current forms stay as they were; a table that
// is none or a key of no form of the table opens nothing.
TEST_F(TableChooserCommands, AFormRunInItsOwnWindowShowsThereAndChangesNoCurrentForm) {
  VDBQzTableProxy* proxy = db->Table(1)->GetTableProxy();
  VFormList* forms = db->Database()->GetTableFormList(proxy);
  ASSERT_NE(forms, nullptr);
  sLONG card = 0;
  VString name;
  ASSERT_TRUE(forms->GetFormAt(forms->FindFormByName(VString("Card")), &card, &name));
  const VString before = GetCurrentForm(1, true)->GetFormName();
  const VWindow front = VWindowMgr::Get()->GetFrontWindow();
  EXPECT_FALSE(RunFormInOwnWindow(1, 99999));
  EXPECT_FALSE(RunFormInOwnWindow(9, card));
  EXPECT_FALSE(RunFormInOwnWindow(0, card + 99999));
  EXPECT_EQ(VWindowMgr::Get()->GetFrontWindow().GetNativeWindow(), front.GetNativeWindow());

  ASSERT_TRUE(RunFormInOwnWindow(1, card));
  VWindow shown = VWindowMgr::Get()->GetFrontWindow();
  ASSERT_FALSE(shown.IsNull());
  EXPECT_EQ(shown.GetTitle().ToUTF8(), "Card");
  EXPECT_EQ(GetCurrentForm(1, true)->GetFormName().ToUTF8(), before.ToUTF8());
  EndFormWindow(GetWindowFormController(shown.GetNativeWindow()));
}

// Run in a process of its own, the form's window is that process's, the process is named after the
// form, and it ends with the window; a key of no form starts no process.
TEST_F(TableChooserCommands, AFormRunInANewProcessShowsInThatProcessAndEndsItWithItsWindow) {
  InstallScheduler();
  SetLanguageProcessEndHook(ReleaseProcessLanguage);
  struct Reset {
    ~Reset() {
      SetLanguageProcessEndHook(nullptr);
      UninstallScheduler();
    }
  } reset;
  VFormList* forms = db->Database()->GetTableFormList(db->Table(1)->GetTableProxy());
  ASSERT_NE(forms, nullptr);
  sLONG card = 0;
  ASSERT_TRUE(forms->GetFormAt(forms->FindFormByName(VString("Card")), &card, nullptr));
  EXPECT_FALSE(RunFormInNewProcess(1, card + 99999));
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
  ASSERT_TRUE(RunFormInNewProcess(1, card));
  ASSERT_EQ(LanguageProcessTable::Get().GetCount(), 1);
  taskuser* process = LanguageProcessTable::Get().GetAt(0);
  ASSERT_NE(process, nullptr);
  const sLONG number = process->GetProcessNumber();
  EXPECT_EQ(process->GetName().ToUTF8(), "Card");
  saisierec* shown = nullptr;
  for (int round = 0; round < 50 && !shown; ++round) {
    SchedulerRound(true, true);
    VWindow front = VWindowMgr::Get()->GetFrontWindow();
    if (!front.IsNull() && front.GetTitle().ToUTF8() == "Card") shown = GetWindowFormController(front.GetNativeWindow());
  }
  ASSERT_NE(shown, nullptr) << "the form's window did not open";
  EXPECT_EQ(shown->ownerProcess, number);
  // Its close box ends the form, and the process with it.
  server.InjectCloseRequest(shown->GetNativeWindow());
  for (int round = 0; round < 50 && LanguageProcessTable::Get().GetCount() > 0; ++round) {
    VApplication::ProcessWindowEvents(0);
    SchedulerRound(true, true);
  }
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
  EXPECT_TRUE(VWindowMgr::Get()->GetFrontWindow().IsNull() ||
              VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8() != "Card");
}

}  // namespace

namespace {

// A table whose forms are a card and rows with bands, none of them of the list type.
class BandedFormsOnly : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kTableChooserCommandsStructure,
                {{"tables/Person/forms/Card.json", Form("Card", 1)},
                 {"tables/Person/forms/Rows.json",
                  R"({"name": "Rows", "bands": {"header": 20, "detail": 40, "break": 40, "footer": 40},
                      "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [22, 10, 38, 200],
                                              "field": "name"}]}]})"}});
  }
  void TearDown() override {
    SetCurrentTable(0);
    CloseDialogSession();
  }
};

// The user mode lists such a table with the form that has bands, and enters with the card.
TEST_F(BandedFormsOnly, TheFormWithBandsListsTheRecords) {
  EXPECT_EQ(GetCurrentForm(1, true)->GetFormName().ToUTF8(), "Rows");
  EXPECT_EQ(GetCurrentForm(1, false)->GetFormName().ToUTF8(), "Card");
}

}  // namespace
