// The print form chooser: the table's forms, its current ones marked, the one chosen made the
// table's output form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/OutputFormName.h"
#include "forms/VFormList.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "lists/VTree.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/PrintFormChooser.h"
#include "ui/dialogs/SaveRecordDialog.h"

using namespace nexa;

namespace {

static auto* const gPictor = ::testing::AddGlobalTestEnvironment(new PictorTestEnvironment);

const char* kStructure = R"(<base name="Print" uuid="5A1E0C0DE0000000000000000000D1A5">
  <table name="Invoice"><field name="total" type="6"/></table>
</base>)";
std::string FormOf(const char* name) {
  return std::string(R"({"name": ")") + name +
         R"(", "pages": [{"objects": [{"class": "text", "name": "t", "rect": [10, 10, 30, 100], "text": "x"}]}]})";
}

std::string gChosen;
void NoteOutputForm(VDBLanguageContext*, const VString& name, VDBQzTableProxy*) { gChosen = name.ToUTF8(); }

class PrintFormChooser : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kStructure, {{"tables/Invoice/forms/Letter.json", FormOf("Letter")},
                             {"tables/Invoice/forms/Annual.json", FormOf("Annual")},
                             {"tables/Invoice/forms/Copy.json", FormOf("Copy")}});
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
  std::vector<std::string> Listed() {
    auto list = VRefPtr<VTree>::Adopt(new VTree);
    FillFormList(list.Get(), db->Database(), false, table);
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
  // One item per table for the list of every table.
  auto tables = VRefPtr<VTree>::Adopt(new VTree);
  FillFormList(tables.Get(), db->Database(), true, nullptr);
  ASSERT_EQ(tables->GetItemCount(), 1);
  EXPECT_EQ(tables->GetItemAt(1)->GetTextRef().ToUTF8(), "Invoice");
}

TEST_F(PrintFormChooser, TheFormChosenBecomesTheOutputFormAndCancelChangesNothing) {
  gChosen.clear();
  actions.push_back([&] { db->Run("aForms:=2"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  EXPECT_TRUE(RunPrintFormChooser(db->Database(), table));
  EXPECT_EQ(gChosen, "Copy");
  gChosen.clear();
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  EXPECT_FALSE(RunPrintFormChooser(db->Database(), table));
  EXPECT_TRUE(gChosen.empty());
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
