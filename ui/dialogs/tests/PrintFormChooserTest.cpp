// The print form chooser: the table's forms, its current ones marked, the one chosen made the
// table's output form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/OutputFormName.h"
#include "design/VCurrentForm.h"
#include "forms/VFormList.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "lists/VTree.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "platform/fenestra/VWindow.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/PrintFormChooser.h"
#include "ui/dialogs/SaveRecordDialog.h"

using namespace nexa;

namespace {

const char* kPrintFormChooserStructure = R"(<base name="Print" uuid="5A1E0C0DE0000000000000000000D1A5">
  <table name="Invoice"><field name="total" type="6"/></table>
  <table name="Empty"><field name="n" type="8"/></table>
</base>)";
// Each form as wide as its text object reaches, so that a preview tells which form it shows.
std::string FormOf(const char* name, int right) {
  return std::string(R"({"name": ")") + name +
         R"(", "pages": [{"objects": [{"class": "text", "name": "t", "rect": [10, 10, 30, )" + std::to_string(right) +
         R"(], "text": "x"}]}]})";
}

std::string gChosen;
void NoteOutputForm(VDBLanguageContext*, const VString& name, VDBQzTableProxy*) { gChosen = name.ToUTF8(); }

class PrintFormChooser : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kPrintFormChooserStructure, {{"tables/Invoice/forms/Letter.json", FormOf("Letter", 100)},
                             {"tables/Invoice/forms/Annual.json", FormOf("Annual", 200)},
                             {"tables/Invoice/forms/Copy.json", FormOf("Copy", 300)}});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    table = db->Database()->GetTableProxy(1);
    forms = db->Database()->GetTableFormList(table);
    ASSERT_NE(forms, nullptr);
    previous = SetOutputFormHandler(NoteOutputForm);
  }
  void TearDown() override {
    SetOutputFormHandler(previous);
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  sLONG Key(const char* name) { return forms->GetEntryValueByName(VString(name)); }
  // The process's own context of the table.
  VDBTableContext* Context() { return GetCurrentTaskUser()->GetBaseContext()->GetTableContext(table, true); }
  std::vector<std::string> Listed(VDBTableContext* context = nullptr) {
    auto list = VRefPtr<VTree>::Adopt(new VTree);
    FillFormList(list.Get(), db->Database(), false, table, true, context);
    std::vector<std::string> names;
    for (sLONG i = 1; i <= list->GetItemCount(); ++i) names.push_back(list->GetItemAt(i)->GetTextRef().ToUTF8());
    return names;
  }
  VRefPtr<VQzDatabase_dialQz> dialogs;
  VDBQzTableProxy* table = nullptr;
  VFormList* forms = nullptr;
  OutputFormHandler previous = nullptr;
};

TEST_F(PrintFormChooser, TheTablesFormsWithItsInputAndOutputFormsMarked) {
  const sLONG input = Key("Letter"), output = Key("Copy");
  ASSERT_TRUE(forms->SetSelectedForms(&output, &input));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Annual", "I Letter", "O Copy"}));
  const sLONG both = Key("Annual");
  ASSERT_TRUE(forms->SetSelectedForms(&both, &both));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"B Annual", "Copy", "Letter"}));
  // One item per table for the list of every table, its forms as its sub-list.
  auto tables = VRefPtr<VTree>::Adopt(new VTree);
  FillFormList(tables.Get(), db->Database(), true, nullptr);
  ASSERT_EQ(tables->GetItemCount(), 2);
  const VTreeItem* invoice = tables->GetItemAt(2);
  EXPECT_EQ(tables->GetItemAt(1)->GetTextRef().ToUTF8(), "Empty");
  EXPECT_EQ(invoice->GetTextRef().ToUTF8(), "Invoice");
  EXPECT_EQ(invoice->GetRef(), 1);
  EXPECT_EQ(invoice->GetIconRef(), 500);
  ASSERT_NE(invoice->GetSubList(), nullptr);
  ASSERT_EQ(invoice->GetSubList()->GetItemCount(), 3);
  EXPECT_EQ(invoice->GetSubList()->GetItemAt(1)->GetTextRef().ToUTF8(), "Annual");  // unmarked
  EXPECT_EQ(invoice->GetSubList()->GetItemAt(1)->GetRef(), 0);
  EXPECT_EQ(invoice->GetSubList()->GetItemAt(1)->GetIconRef(), 501);
  EXPECT_EQ(tables->GetItemAt(1)->GetSubList()->GetItemCount(), 0);
}

// The preview follows the selection, none while Alt is held; the form accepted becomes the
// process's output form of the table, which the next list marks.
TEST_F(PrintFormChooser, ThePreviewFollowsTheSelectionAndTheChosenFormIsMarkedNextTime) {
  const sLONG letter = Key("Letter");
  ASSERT_TRUE(forms->SetSelectedForms(&letter, &letter));
  EXPECT_EQ(Listed(Context()), (std::vector<std::string>{"Annual", "B Letter", "Copy"}));
  gChosen.clear();
  auto width = [&](const char* variable) {
    db->Run(std::string("Picture properties(preview;") + variable + ";vH)");
  };
  actions.push_back([&] {
    width("vFirst");
    server.InjectClick(Front(), 200, 20);  // the pop-up of the forms
  });
  actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });  // "B Letter"
  actions.push_back([&] {
    width("vSecond");
    server.InjectClick(Front(), 200, 20);
  });
  actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, kWSModAlt); });  // "Copy", Alt held
  actions.push_back([&] {
    db->Run("vAltSize:=Picture size(preview)");
    server.InjectKey(kKeyEnter, 0);
  });
  EXPECT_TRUE(RunPrintFormChooser(db->Database(), table));
  EXPECT_EQ(gChosen, "Copy");
  EXPECT_GT(db->Number("vFirst"), db->Number("vSecond"));  // Annual is the wider form
  EXPECT_GT(db->Number("vSecond"), 0);
  EXPECT_EQ(db->Number("vAltSize"), 0);
  VCurrentForm* output = VCurrentForm::FromSlot(Context()->GetFormSlot(1));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetFormName().ToUTF8(), "Copy");
  EXPECT_EQ(output->GetFormKey(), Key("Copy"));
  EXPECT_EQ(Listed(Context()), (std::vector<std::string>{"Annual", "I Letter", "O Copy"}));

  // Cancelled: nothing changes.
  gChosen.clear();
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  EXPECT_FALSE(RunPrintFormChooser(db->Database(), table));
  EXPECT_TRUE(gChosen.empty());
  EXPECT_EQ(VCurrentForm::FromSlot(Context()->GetFormSlot(1))->GetFormName().ToUTF8(), "Copy");
}

// A table without forms: an empty list, "Print" disabled, nothing chosen.
TEST_F(PrintFormChooser, ATableWithoutFormsChoosesNothing) {
  VDBQzTableProxy* empty = db->Database()->GetTableProxy(2);
  gChosen.clear();
  bool printEnabled = true;
  actions.push_back([&] {
    db->Run("vCount:=Size of array(aForms)");
    VFormObject* print = FindDialogObject(GetWindowDialogRecord(VWindowMgr::Get()->GetFrontWindow()), VString("bOk"));
    printEnabled = !print || print->IsEnabled();
    server.InjectKey(kKeyEnter, 0);
  });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  EXPECT_FALSE(RunPrintFormChooser(db->Database(), empty));
  EXPECT_EQ(db->Number("vCount"), 0);
  EXPECT_FALSE(printEnabled);
  EXPECT_TRUE(gChosen.empty());
  VCurrentForm* output = VCurrentForm::FromSlot(
      GetCurrentTaskUser()->GetBaseContext()->GetTableContext(empty, true)->GetFormSlot(1));
  EXPECT_TRUE(!output || !output->HasForm());
}

// The question before a modified record is left, from the same dialog database: each button its
// answer, Escape the cancel one.
TEST_F(PrintFormChooser, TheSaveRecordQuestionAnswersByItsButtons) {
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  EXPECT_EQ(AskSaveRecord(), 1);
  actions.push_back([&] { server.InjectClick(Front(), 60, 61); });  // Don't Save
  EXPECT_EQ(AskSaveRecord(), 5);
  actions.push_back([&] { server.InjectClick(Front(), 195, 61); });  // Cancel
  EXPECT_EQ(AskSaveRecord(), 3);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  EXPECT_EQ(AskSaveRecord(), 3);
}

}  // namespace
