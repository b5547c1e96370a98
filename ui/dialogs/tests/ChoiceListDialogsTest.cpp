// The choice list picker and editor as a user meets them: the item picked, the list edited in
// place and stored back, or left alone when cancelled.
#include <gtest/gtest.h>

#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/saisierec.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/view/VTreeView.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/ChoiceListDialogs.h"

using namespace nexa;

namespace {

const char* kChoiceListDialogsStructure = R"(<base name="Paints" uuid="5A1E0C0DE0000000000000000000D1C7">
  <table name="Pot"><field name="colour" type="10" limiting_length="40"/></table>
</base>)";

// Where the dialogs' objects are (their forms in the program's dialog database).
constexpr sLONG kListX = 60, kRow1Y = 45, kRowHeight = 19;

class ChoiceListDialogs : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kChoiceListDialogsStructure, {});
    InstallTreeViewServices();
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    ASSERT_EQ(db->Run(R"(vColours:=New list
Append list item(vColours;"Red";1)
Append list item(vColours;"Green";2)
Set list properties(vColours;0;0;0;False;False;True)
Save choice list(vColours;"Colours"))"),
              0);
    ASSERT_TRUE(GetDatabaseEnumManager(db->Database())->FindIdByName(VString("Colours"), &listId));
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  void Click(sLONG x, sLONG y) {
    actions.push_back([this, x, y] { server.InjectClick(Front(), x, y); });
  }
  std::string Stored() {
    db->Run(R"(Text array(aStored;0)
List to array("Colours";aStored)
vStored:=""
For ($i;1;Size of array(aStored))
  vStored:=vStored+aStored{$i}+","
End for)");
    return db->Text("vStored");
  }
  VRefPtr<VQzDatabase_dialQz> dialogs;
  sLONG listId = 0;
};

}  // namespace

TEST_F(ChoiceListDialogs, ThePickerGivesTheItemChosen) {
  Click(kListX, kRow1Y + kRowHeight);  // Green
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  VString text;
  sLONG reference = 0;
  EXPECT_TRUE(RunChoiceListPicker(db->Database(), nullptr, listId, text, reference));
  EXPECT_EQ(text.ToUTF8(), "Green");
  EXPECT_EQ(reference, 2);
  // Cancelled: nothing picked. A list the structure does not hold: no dialog at all.
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  EXPECT_FALSE(RunChoiceListPicker(db->Database(), nullptr, listId, text, reference));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(RunChoiceListPicker(db->Database(), nullptr, 999, text, reference));
}

TEST_F(ChoiceListDialogs, AnItemTypedInTheEditorIsStoredWhenAccepted) {
  Click(50, 237);   // Modify, in the picker
  Click(310, 47);   // Add, in the editor: a new item being edited
  actions.push_back([&] { server.InjectText("Blue"); });
  Click(310, 237);  // OK
  VString text;
  sLONG reference = 0;
  EXPECT_TRUE(RunChoiceListPicker(db->Database(), nullptr, listId, text, reference));
  EXPECT_EQ(text.ToUTF8(), "Blue");
  EXPECT_EQ(Stored(), "Red,Green,Blue,");
}

TEST_F(ChoiceListDialogs, ACancelledEditLeavesTheListAsStored) {
  Click(310, 47);   // Add
  actions.push_back([&] { server.InjectText("Grey"); });
  Click(222, 237);  // Cancel
  VString text;
  sLONG reference = 0;
  EXPECT_FALSE(RunChoiceListEditor(db->Database(), nullptr, listId, text, reference));
  EXPECT_EQ(Stored(), "Red,Green,");
}

TEST_F(ChoiceListDialogs, TabCancelsAndADoubleClickOnTheListAccepts) {
  DialQzRec* record = NewDialogRecord(dialogs.Get(), db->LanguageContext());
  OpenDialogByName(VString("GetEnumList"), 1, record);
  ASSERT_FALSE(record->ended);
  EXPECT_FALSE(ChoiceListDialogEventFilter(record, VString("MyEnumList"), 0, false));
  EXPECT_FALSE(ChoiceListDialogEventFilter(record, VString("bOK"), 0, true));
  EXPECT_TRUE(ChoiceListDialogEventFilter(record, VString("MyEnumList"), 0, true));
  EXPECT_FALSE(record->GetController()->cancelled);
  EXPECT_TRUE(ChoiceListDialogEventFilter(record, VString(), 9, false));
  EXPECT_TRUE(record->GetController()->cancelled);
  CloseDialog(record, false);
}
