// The import dialog's new-table choice: what a loaded settings document says about it reaches the
// controls, the fields list then names the new fields (its entries are columns, not fields of the
// table the menu selects), and the choice is offered only where the delegate allows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/base/VQzDialogResponder.h"
#include "data/IE_Field.h"
#include "data/IE_PlugIn.h"
#include "data/IE_Settings.h"
#include "platform/fundus/VValueBag.h"
#include "ui/dialogs/ImportExportDelegate.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using nexa::VString;

namespace {

const char* kCustomersStructure = R"(<base name="NewTableImport" uuid="5A1E0C0DE000000000000000000D0E19">
  <table name="Customers"><field name="ID" type="10" limiting_length="20"/><field name="Name" type="10" limiting_length="20"/><field name="City" type="10" limiting_length="20"/></table>
</base>)";

// The delegate of a run that withholds the new table, as the ODBC import does.
class WithheldImport : public IE_ImportDelegate {
 public:
  using IE_ImportDelegate::IE_ImportDelegate;
  using IE_ImportDelegate::ChangeImportFormat;

 protected:
  bool CreateTableOffered() const override { return false; }
};

class ImportNewTableDialog : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kCustomersStructure);
    present = false;
    dir = testing::TempDir() + "/qz-newtable-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    source = dir + "/in.txt";
    std::ofstream(source, std::ios::binary) << "1\tAda\tParis\r2\tBruno\tLyon\r";
    ASSERT_TRUE(settings.SetImportFile(db->LanguageContext(), VString(source), false));
    settings.SetTable(1, db->LanguageContext());
  }
  void TearDown() override {
    // The dialog still calls its delegate while it closes.
    if (dialog) VQzDialog::CloseAndReleaseDialog(&dialog);
    delegate.reset();
    std::filesystem::remove_all(dir);
    if (dialogs) CloseDialogSession();
  }
  template <typename Delegate>
  Delegate& Open() {
    auto* made = new Delegate(&settings, false);
    delegate.reset(made);
    dialog = NewDialogFromFormInContext(GetDialogDatabase(), db->LanguageContext(), VString("Import"), delegate.get(), false);
    EXPECT_TRUE(dialog);
    return *made;
  }
  void Tick(ImportExportDelegate& delegate, bool on) {
    dialog->SetLongVariable(VString("ck_Create"), on ? 1 : 0);
    delegate.ObjectClicked(dialog, 0, VString("ck_Create"));
  }
  // The settings as they are now, in a settings document.
  std::string SaveDocument(const char* name) {
    auto bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
    settings.SaveToBag(*bag);
    VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    EXPECT_EQ(bag->DumpXML(xml, VString("settings-import-export"), true), nexa::VE_OK);
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << xml.ToUTF8();
    return path;
  }
  void Load(ImportExportDelegate& delegate, const std::string& path) {
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installer(&responder);
    QzDialogAnswer chosen;
    chosen.hit = "ok";
    chosen.values = {{"path", VString(path)}};
    responder.Push(chosen);
    delegate.ObjectClicked(dialog, 0, VString("b_Load"));
  }
  bool Shown(const char* name) { return dialog->IsObjectVisible(VString(name), false); }

  std::string dir, source;
  IE_Settings settings{0, true};
  std::unique_ptr<IE_ImportDelegate> delegate;
  VQzDialog* dialog = nullptr;
};

// A document for an import into the selected table, loaded while "new table" is ticked, puts the
// dialog back on that table: nothing shows a new table the run would not make.
TEST_F(ImportNewTableDialog, ALoadedDocumentIntoATableUnticksTheNewTable) {
  IE_ImportDelegate& delegate = Open<IE_ImportDelegate>();
  ASSERT_TRUE(dialog);
  const std::string intoTable = SaveDocument("into-table.xml");
  Tick(delegate, true);
  ASSERT_TRUE(settings.fCreateTable);
  ASSERT_FALSE(Shown("a_Table"));
  Load(delegate, intoTable);
  EXPECT_FALSE(settings.fCreateTable);
  EXPECT_EQ(dialog->GetLongVariable(VString("ck_Create")), 0);
  EXPECT_TRUE(Shown("a_Table"));
  EXPECT_FALSE(Shown("v_TableName"));
}

// A new-table document loaded with the box unticked shows its name, which OK then takes.
TEST_F(ImportNewTableDialog, ALoadedNewTableDocumentShowsItsName) {
  IE_ImportDelegate& delegate = Open<IE_ImportDelegate>();
  ASSERT_TRUE(dialog);
  Tick(delegate, true);
  settings.fTableName = VString("Orders");
  const std::string newTable = SaveDocument("new-table.xml");
  Tick(delegate, false);
  ASSERT_FALSE(settings.fCreateTable);
  Load(delegate, newTable);
  EXPECT_TRUE(settings.fCreateTable);
  EXPECT_EQ(dialog->GetLongVariable(VString("ck_Create")), 1);
  EXPECT_TRUE(Shown("v_TableName"));
  EXPECT_FALSE(Shown("a_Table"));
  VString shown;
  dialog->GetTextVariable(VString("v_TableName"), shown);
  EXPECT_EQ(shown.ToUTF8(), "Orders");
  // The fields list names the new fields, one per column.
  EXPECT_EQ(delegate.GetFieldsList()->GetItemCount(), 3);
  EXPECT_TRUE(delegate.CanAccept(dialog));
}

// While a table is made, an entry of the fields list names its column's new field: double-click,
// Add All and the items made keep the names the list shows, bound to no field of [Customers].
TEST_F(ImportNewTableDialog, TheFieldsListNamesTheNewFieldsNotFieldsOfTheSelectedTable) {
  IE_ImportDelegate& delegate = Open<IE_ImportDelegate>();
  ASSERT_TRUE(dialog);
  Tick(delegate, true);
  IE_PlugIn* pane = delegate.GetItemPane();
  ASSERT_EQ(pane->CountItems(), 3u);
  delegate.AssignListFieldToItem(2, pane->GetItem(0));
  EXPECT_EQ(pane->GetItem(0)->GetItem().GetTable(), nullptr);
  EXPECT_EQ(pane->GetItem(0)->GetItem().GetName().ToUTF8(), "Field_2");
  delegate.ObjectClicked(dialog, 0, VString("b_DelAll"));
  ASSERT_EQ(pane->CountItems(), 0u);
  delegate.ObjectClicked(dialog, 0, VString("b_AddAll"));
  ASSERT_EQ(pane->CountItems(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(pane->GetItem(i)->GetItem().NamesField()) << i;
    EXPECT_EQ(pane->GetItem(i)->GetItem().GetName().ToUTF8(), "Field_" + std::to_string(i + 1)) << i;
  }
}

// A delegate that withholds the new table keeps the box hidden when another format shows the
// dialog's controls again.
TEST_F(ImportNewTableDialog, AWithheldNewTableStaysHiddenAfterTheFormatChanges) {
  WithheldImport& delegate = Open<WithheldImport>();
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(Shown("ck_Create"));
  delegate.ChangeImportFormat(kIE_FixedText);
  EXPECT_FALSE(Shown("ck_Create"));
  EXPECT_FALSE(settings.fCreateTable);
}

}  // namespace
