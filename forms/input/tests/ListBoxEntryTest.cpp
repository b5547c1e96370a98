// A list box on a running form whose cell is being edited when the form is accepted: the form's
// validation writes the open edit back first, and the list box's method hears of it once.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "forms/VFormContext.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "listbox/VFormGrid.h"
#include "listbox/VFormObject_ListBox.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* kListBoxEntryStructure = R"(<base name="Entry" uuid="5A1E0C0DE0000000000000000000B0C1">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// Two text columns and a line of text; the list box notes its data changes, the form the
// validation, and its timer accepts by the command when asked to start.
const char* kForm = R"j({"name": "Names", "width": 400, "height": 300, "events": ["load", "validate", "timer"],
  "pages": [{"objects": [
  {"class": "listBox", "name": "lb", "rect": [10, 10, 210, 310], "variable": "aChosen", "events": ["dataChange"],
   "columns": [{"name": "colName", "variable": "aName", "header": "Name"},
               {"name": "colTown", "variable": "aTown", "header": "Town"}]},
  {"class": "variable", "name": "vLine", "rect": [220, 10, 240, 200], "variable": "vLine", "type": "text"}]}]})j";
const char* kListMethod = R"(If (Form event code=20)
  vChanges:=vChanges+1
  vSeen:=vSeen+aName{2}+";"
End if
)";
const char* kFormMethod = R"(Case of
: (Form event code=1)
  If (vTimerAccepts=1)
    Set timer(30)
  End if
: (Form event code=3)
  vValidated:=aName{2}
: (Form event code=27)
  Set timer(0)
  Accept
End case
)";

class ListBoxEntry : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kListBoxEntryStructure, std::map<std::string, std::string>{
                                {"forms/Names.json", kForm}, {"forms/Names.lb.txt", kListMethod},
                                {"forms/Names.txt", kFormMethod}});
    InstallListBoxServices();
    ASSERT_EQ(db->Run("Text array(aName;3)\rText array(aTown;3)\raName{1}:=\"Ada\"\raName{2}:=\"Bob\"\r"
                      "aName{3}:=\"Cy\"\rvTimerAccepts:=0\rvChanges:=0\rvSeen:=\"\"\rvValidated:=\"\""),
              0);
  }
  void TearDown() override { CloseSession(); }
  std::string SecondName() {
    EXPECT_EQ(db->Run("vOut:=aName{2}"), 0);
    return db->Text("vOut");
  }

  static saisierec* Controller() {
    VWindow front = VWindowMgr::Get()->GetFrontWindow();
    return front.IsNull() ? nullptr : GetWindowFormController(front.GetNativeWindow());
  }
  // Gives the list box the focus and opens row 2's name for typing.
  void EditSecondName() {
    actions.push_back([] {
      saisierec* controller = Controller();
      ASSERT_NE(controller, nullptr);
      VObjectRecord* record = controller->GetFormContext()->FindObjectRecordByName(VString("lb"));
      auto* list = dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(record));
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(controller->SetFocusTo(record, 0));
      ASSERT_TRUE(list->GetGrid()->BeginEdit(1, 2, true));
    });
  }
};

}  // namespace

TEST_F(ListBoxEntry, TheAcceptKeyWritesTheOpenEditBackOnce) {
  EditSecondName();
  actions.push_back([&] { server.InjectText("Zed"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Names\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(SecondName(), "Zed");
  EXPECT_EQ(db->Number("vChanges"), 1);
  // The list box heard of the new value before the form validated it.
  EXPECT_EQ(db->Text("vSeen"), "Zed;");
  EXPECT_EQ(db->Text("vValidated"), "Zed");
}

TEST_F(ListBoxEntry, AcceptByTheCommandWritesTheOpenEditBackOnce) {
  EditSecondName();
  actions.push_back([&] { server.InjectText("Max"); });
  // Once the user is done, the form's timer accepts it.
  ASSERT_EQ(db->Run("vTimerAccepts:=1\rForm dialog(\"Names\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(SecondName(), "Max");
  EXPECT_EQ(db->Number("vChanges"), 1);
  EXPECT_EQ(db->Text("vSeen"), "Max;");
}

TEST_F(ListBoxEntry, AnUnchangedEditRaisesNoDataChange) {
  EditSecondName();
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Names\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(SecondName(), "Bob");
  EXPECT_EQ(db->Number("vChanges"), 0);
}
