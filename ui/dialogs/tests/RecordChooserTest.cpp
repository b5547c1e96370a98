// The record chooser's dialog over a relation's records: its lines as the engine fills them, at
// most 1,000 of them, and the record picked.
#include <gtest/gtest.h>

#include <string>

#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/VFormList.h"
#include "forms/saisierec.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "lists/VTree.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/dialogs/RecordChooser.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const char* kRecordChooserStructure = R"(<base name="Orders" uuid="5A1E0C0DE0000000000000000000D1A4">
  <table name="Line"><field name="item" type="10" limiting_length="40"/></table>
</base>)";

// The engine's side: rows of "Item N" and, when asked, a second value (empty for every third row).
QzRecordChooserSource Source(sLONG count, bool second) {
  QzRecordChooserSource source;
  source.tableName = VString("Line");
  source.recordCount = count;
  source.secondField = second;
  source.fill = [second](DBQzCollectionManager& collection, sLONG rows) {
    EXPECT_FALSE(collection.TakesRawValues());
    EXPECT_EQ(collection.GetColumnCount(), second ? 2 : 1);
    for (sLONG row = 1; row <= rows; ++row) {
      VString first(("Item " + std::to_string(row)).c_str());
      collection.PutCellValue(row, 1, &first);
      if (second) {
        VString other(row % 3 == 0 ? "" : ("Box " + std::to_string(row)).c_str());
        collection.PutCellValue(row, 2, &other);
      }
    }
  };
  return source;
}

class RecordChooser : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kRecordChooserStructure, {});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  VRefPtr<VQzDatabase_dialQz> dialogs;
};

TEST(CollectionRecordChooser, LinesOfOneOrTwoValuesAndTheRefusedPaths) {
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  VCollectionRecordChooser chooser(list.Get(), true);
  VString a("Ada"), b("Paris"), empty;
  chooser.PutCellValue(1, 1, &a);
  EXPECT_EQ(list->GetItemCount(), 0);  // the line waits for its second value
  chooser.PutCellValue(1, 2, &b);
  chooser.PutCellValue(2, 1, &b);
  chooser.PutCellValue(2, 2, &empty);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "Ada  (Paris)");
  EXPECT_EQ(list->GetItemAt(2)->GetTextRef().ToUTF8(), "Paris");
  EXPECT_EQ(list->GetItemAt(2)->GetRef(), 2);
  EXPECT_EQ(chooser.PutRawCellValue(1, 1, nullptr) & 0xFFFFFFFF, 1);
  EXPECT_EQ(chooser.PutRawCellValue(1, 1, nullptr) >> 32, sLONG8('n') << 24 | 'e' << 16 | 'x' << 8 | 'a');
  EXPECT_NE(chooser.AppendCellValue(1, &a), 0);
}

TEST_F(RecordChooser, ManyRecordsShowTheFirstThousandWithTheCountAndAWarning) {
  present = false;  // nobody to choose: cancelled, nothing chosen
  sLONG8 position = -1;
  EXPECT_FALSE(ChooseRecord(Source(2500, true), &position));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(db->Text("vNbRecords"), "2500");
  EXPECT_FALSE(db->Text("vWarning").empty());
  ASSERT_EQ(db->Run("vSize:=Size of array(aRecords)\rvThird:=aRecords{3}\rvFourth:=aRecords{4}"), 0);
  EXPECT_EQ(db->Number("vSize"), 1000);
  EXPECT_EQ(db->Text("vThird"), "Item 3");
  EXPECT_EQ(db->Text("vFourth"), "Item 4  (Box 4)");
  // A few records: no warning. None: no dialog.
  EXPECT_FALSE(ChooseRecord(Source(12, false), &position));
  EXPECT_EQ(db->Text("vNbRecords"), "12");
  EXPECT_TRUE(db->Text("vWarning").empty());
  db->Run("vNbRecords:=\"\"");
  EXPECT_FALSE(ChooseRecord(Source(0, false), &position));
  EXPECT_EQ(db->Text("vNbRecords"), "");
}

TEST_F(RecordChooser, TheChosenLineGivesItsRecordsPosition) {
  // The seventh line chosen, then Enter accepts.
  actions.push_back([&] { db->Run("aRecords:=7"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  sLONG8 position = 0;
  EXPECT_TRUE(ChooseRecord(Source(20, false), &position));
  EXPECT_EQ(position, 7);
  // Escape cancels: position 0.
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  EXPECT_FALSE(ChooseRecord(Source(20, false), &position));
  EXPECT_EQ(position, 0);
}

TEST_F(RecordChooser, ADoubleClickOnTheListAcceptsTheDialog) {
  DialQzRec* record = NewDialogRecord(dialogs.Get(), db->LanguageContext());
  OpenDialogByName(VString("Select Record"), 1, record);
  ASSERT_FALSE(record->ended);
  EXPECT_FALSE(RecordChooserEventFilter(record, VString("tRecords"), false));
  EXPECT_FALSE(RecordChooserEventFilter(record, VString("bCancel"), true));
  EXPECT_TRUE(RecordChooserEventFilter(record, VString("tRecords"), true));
  EXPECT_TRUE(record->GetController()->finished);
  EXPECT_FALSE(record->GetController()->cancelled);
  CloseDialog(record, false);

  // In the chooser: a double-click opens the lines on the first, four down the fifth is taken and
  // the dialog ends with it, no OK needed.
  actions.push_back([&] { server.InjectClick(Front(), 100, 50, kWSButtonLeft, 2); });
  for (int i = 0; i < 4; ++i) actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });  // only if the dialog stayed
  sLONG8 position = 0;
  EXPECT_TRUE(ChooseRecord(Source(20, false), &position));
  EXPECT_EQ(position, 5);
  actions.clear();
}

}  // namespace

namespace {

class About : public RecordChooser {};

TEST_F(About, ChosenTwiceItShowsOneWindowThatStaysUntilClosed) {
  ASSERT_TRUE(ShowAbout());
  VQzDialog* first = VQzDialog::FindDialogByWindowTag(kAboutWindowTag);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsVisible());
  VString version;
  first->GetTextVariable(VString("vVersion"), version);
  EXPECT_EQ(version.ToUTF8().rfind("Version ", 0), 0u);
  ASSERT_TRUE(ShowAbout());
  VQzDialog* second = VQzDialog::FindDialogByWindowTag(kAboutWindowTag);
  EXPECT_EQ(second, first);
  second->Release();
  // Its OK button ends it; the next event of its window closes it, and its delegate goes with it.
  first->Accept();
  DialQzRec* record = first->GetRecord();
  first->Release();
  CallDialogRecordCallback(record, nullptr);
  EXPECT_EQ(VQzDialog::FindDialogByWindowTag(kAboutWindowTag), nullptr);
}

}  // namespace

namespace {

class DialogDatabase : public RecordChooser {};

TEST_F(DialogDatabase, TheProgramsDialogsAreItsFormsAndItAnswersAsItself) {
  EXPECT_TRUE(dialogs->IsDialogDatabase());
  EXPECT_FALSE(dialogs->IsComponent());
  EXPECT_EQ(dialogs->GetHostDatabase(), dialogs.Get());
  VString name;
  dialogs->GetName(name);
  EXPECT_EQ(name.ToUTF8(), "dialQz");
  dialogs->GetReferenceName(name);
  EXPECT_EQ(name.ToUTF8(), "/dialQz");
  for (const char* form : {"ExecProc", "PassBootList", "PassBootNoList", "About", "Select Record"}) {
    VFormInfo* info = FindDialogForm(dialogs.Get(), VString(form), false);
    EXPECT_NE(info, nullptr) << form;
    if (info) info->Release();
  }
  // The host database's forms are not the program's dialogs.
  EXPECT_EQ(FindDialogForm(db->Database(), VString("ExecProc"), false), nullptr);
  EXPECT_EQ(CreateDialogDatabase("/no/such/dialQz.QZB"), nullptr);
}

}  // namespace
