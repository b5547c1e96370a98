// The execute-method dialog of the program's dialog database: the usable methods listed by name,
// a double-click or Execute running the one selected (or the one typed), Cancel running nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "lists/VTree.h"
#include "lists/view/VTreeView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/tests/DialogSessionTest.h"
#include "ui/dialogs/ExecuteMethodDialog.h"
#include "ui/dialogs/FormRecordUtilities.h"

using namespace nexa;

namespace {

const char* kExecuteMethodDialogStructure = R"(<base name="Tools" uuid="5A1E0C0DE0000000000000000000D1A6">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class ExecuteMethod : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kExecuteMethodDialogStructure, {{"methods/Beta.txt", "vRan:=vRan+\"Beta \""},
                                   {"methods/Alpha.txt", "vRan:=vRan+\"Alpha \""}});
    InstallTreeViewServices();  // the method list shows in its view
    previous = GetNewProcessPreference();
    SetNewProcessPreference(0);  // the methods run in this process, where the test sees them
    db->Run("vRan:=\"\"");
  }
  void TearDown() override {
    SetNewProcessPreference(previous);
    CloseDialogSession();
  }
  static DialQzRec* FrontRecord() { return GetWindowDialogRecord(VWindowMgr::Get()->GetFrontWindow()); }
  static bool Enabled(const char* name) {
    VFormObject* object = FindDialogObject(FrontRecord(), VString(name));
    return object && object->IsEnabled();
  }
  sLONG previous = 1;
};

TEST_F(ExecuteMethod, TheListHoldsTheMethodsByName) {
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  FillMethodList(list.Get(), db->Database(), nullptr);
  std::vector<std::string> names;
  for (sLONG i = 1; i <= list->GetItemCount(); ++i) names.push_back(list->GetItemAt(i)->GetTextRef().ToUTF8());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "Alpha");
  EXPECT_EQ(names[1], "Beta");
  EXPECT_EQ(list->GetItemAt(2)->GetRef(), db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  // An id that names no method runs nothing.
  EXPECT_FALSE(ExecuteMethodAsChosen(db->Database(), 999999, false, false, 0, false, VString()));
  EXPECT_EQ(db->Text("vRan"), "");
}

// The first method is selected as the dialog opens; a local database offers only this machine,
// its pop-up disabled. A double-click on a method runs it with no Execute needed.
TEST_F(ExecuteMethod, ADoubleClickOnAMethodRunsIt) {
  bool whereEnabled = true, executeEnabled = false;
  actions.push_back([&] {
    whereEnabled = Enabled("vClientsLists");
    executeEnabled = Enabled("bex");
    db->Run("vPlaces:=Size of array(vClientsLists)");
    server.InjectClick(Front(), 110, 65, kWSButtonLeft, 2);  // the text of the second line, "Beta"
  });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });  // only if the dialog stayed
  RunExecuteMethodDialog();
  EXPECT_FALSE(whereEnabled);
  EXPECT_TRUE(executeEnabled);
  EXPECT_EQ(db->Number("vPlaces"), 1);
  EXPECT_EQ(db->Text("vRan"), "Beta ");
}

// Execute runs the method selected, or the one whose name was typed; a name that is no method
// runs nothing.
TEST_F(ExecuteMethod, ExecuteRunsTheSelectedOrTheTypedMethod) {
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  RunExecuteMethodDialog();
  EXPECT_EQ(db->Text("vRan"), "Alpha ");
  actions.push_back([&] { server.InjectText("Beta"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  RunExecuteMethodDialog();
  EXPECT_EQ(db->Text("vRan"), "Alpha Beta ");
  actions.push_back([&] { server.InjectText("Gamma"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  RunExecuteMethodDialog();
  EXPECT_EQ(db->Text("vRan"), "Alpha Beta ");
}

// Cancel runs nothing but keeps the state of "New process" for the next time.
TEST_F(ExecuteMethod, CancelRunsNothingAndKeepsTheNewProcessChoice) {
  SetNewProcessPreference(1);
  actions.push_back([&] { server.InjectClick(Front(), 110, 185); });  // "New process" off
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  RunExecuteMethodDialog();
  EXPECT_EQ(GetNewProcessPreference(), 0);
  EXPECT_EQ(db->Text("vRan"), "");
}

}  // namespace
