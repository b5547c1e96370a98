// The import dialog's new-table choice: what a loaded settings document says about it reaches the
// controls, the fields list then names the new fields (its entries are columns, not fields of the
// table the menu selects), and the choice is offered only where the delegate allows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzMenuBar.h"
#include "data/IE_Field.h"
#include "data/IE_PlugIn.h"
#include "data/IE_Settings.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "ui/dialogs/IE_PaneView.h"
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

// --- the item pane's view --------------------------------------------------------------------

// While an import or export dialog runs, only the second menu's first nine items stay usable of
// the legacy bar's first nine menus; after it, the nine menus are enabled again as wholes (an item
// disabled in its own right stays so) and a tenth menu is never touched.
TEST(ImportExportMenus, TheDialogLeavesOnlyTheSecondMenuUsableAndGivesTheMenusBack) {
  namespace vz = vuzorere;
  static VQzMenuBar* current = nullptr;
  SetCurrentProcessMenuBarProvider([] { return current; });
  vz::Handle saved = vz::GetInstalledMenuList();
  SetMenusForDialog(false);  // no bar: nothing to do
  auto* bar = new VQzMenuBar(VQzMenuBar::kEmpty);
  std::vector<vz::MenuHandle> menus;
  for (nexa::sWORD id = 1; id <= 10; ++id) {
    menus.push_back(NewLegacyMenu(id, VString("M")));
    AppendLegacyMenuItems(menus.back(), VString("1;2;3;4;5;6;7;8;9;10"));
    bar->AddMenu(menus.back(), 0, true);
  }
  vz::DisableMenuItem(menus[1], 4);
  vz::DisableMenuItem(menus[1], 10);
  vz::DisableMenuItem(menus[2], 2);
  current = bar;
  bar->Install(1);
  vz::HiliteMenu(3);
  const auto draws = vz::GetMenuBarDrawCount();
  SetMenusForDialog(false);
  EXPECT_EQ(vz::GetHilitedMenu(), 0);
  EXPECT_GT(vz::GetMenuBarDrawCount(), draws);
  EXPECT_FALSE(vz::IsMenuItemEnabled(menus[0], 0));
  EXPECT_TRUE(vz::IsMenuItemEnabled(menus[1], 0));
  for (int item = 1; item <= 9; ++item) EXPECT_TRUE(vz::IsMenuItemEnabled(menus[1], item)) << item;
  EXPECT_FALSE(vz::IsMenuItemEnabled(menus[1], 10)) << "past the ninth item";
  for (size_t n = 2; n < 9; ++n) EXPECT_FALSE(vz::IsMenuItemEnabled(menus[n], 0)) << n;
  EXPECT_TRUE(vz::IsMenuItemEnabled(menus[9], 1)) << "the tenth menu";
  SetMenusForDialog(true);
  for (size_t n = 0; n < 10; ++n) EXPECT_TRUE(vz::IsMenuItemEnabled(menus[n], 0)) << n;
  EXPECT_FALSE(vz::IsMenuItemEnabled(menus[2], 2)) << "an item's own state is kept";
  EXPECT_TRUE(vz::IsMenuItemEnabled(menus[2], 3));
  SetCurrentProcessMenuBarProvider(nullptr);
  current = nullptr;
  vz::InstallMenuList(saved);
  VQzMenuBar::Release(bar);
}

TEST(ImportExportPaneView, PointsOfAnItemFallInItsZones) {
  // (x, y) in an item 100 wide with names 12 high -> the zone.
  const struct {
    nexa::sLONG x, y;
    int zone;
  } cases[] = {{0, 10, 0}, {3, 10, 0}, {4, 10, 4}, {97, 10, 1}, {96, 10, 4}, {20, 4, 2}, {79, 15, 2},
               {50, 16, 4}, {50, 3, 4}, {80, 4, 3}, {95, 19, 3}, {80, 20, 4}, {19, 8, 4}};
  for (const auto& c : cases) EXPECT_EQ(IE_ItemHitZone(c.x, c.y, 100, 12), c.zone) << c.x << "," << c.y;
}

// The view over the dialog's pane, as its plug-in area makes it, pressed and typed on.
class ImportPaneViewTest : public ImportNewTableDialog {
 protected:
  void SetUp() override {
    ImportNewTableDialog::SetUp();
    memoryBefore = oldbox::VMemoryMgr::Install(&memory);
    oldbox::CreateLookHandlers();
  }
  void TearDown() override {
    owned.reset();
    ImportNewTableDialog::TearDown();
    oldbox::DeleteLookHandlers();
    oldbox::VMemoryMgr::Install(memoryBefore);
  }
  IE_PaneView& View() {
    // The one its area made, or one made as the area would: the delegate tells it of the items
    // the pane frees.
    view = delegate->GetPaneView();
    if (!view) {
      owned.reset(static_cast<IE_PaneView*>(delegate->CreateAreaView(dialog, VString("ImportView"), nullptr)));
      view = owned.get();
    }
    EXPECT_TRUE(view);
    view->SetSize(400, 200, 0);
    return *view;
  }
  std::string Selected() const {
    std::string out;
    IE_PlugIn* pane = delegate->GetItemPane();
    for (size_t i = 0; i < pane->CountItems(); ++i) out += pane->GetItem(i)->IsSelected() ? "x" : "-";
    return out;
  }
  IE_PlugIn& Pane() const { return *delegate->GetItemPane(); }
  void Click(nexa::sLONG x, nexa::sLONG y, bool shift = false, bool control = false) {
    view->Press(x, y, shift, control);
    view->Release(x, y);
  }

  oldbox::VMemoryMgr_Mac memory;
  oldbox::VMemoryMgr* memoryBefore = nullptr;
  IE_PaneView* view = nullptr;
  std::unique_ptr<IE_PaneView> owned;  // when the dialog's area made none
};

TEST_F(ImportPaneViewTest, ClicksSelectDragsWidenAndForwardDeleteRemoves) {
  Open<IE_ImportDelegate>();
  ASSERT_TRUE(dialog);
  delegate->DialogOpened(dialog);
  IE_PaneView& pane = View();
  ASSERT_EQ(Pane().CountItems(), 3u);
  ASSERT_EQ(Pane().GetItem(1)->GetX(), 100);
  Click(150, 10);
  EXPECT_EQ(Selected(), "-x-");
  Click(250, 10, false, true);
  EXPECT_EQ(Selected(), "-xx");
  Click(150, 10, false, true);
  EXPECT_EQ(Selected(), "--x");
  Click(50, 10, true);
  EXPECT_EQ(Selected(), "xxx") << "Shift extends from the anchor";
  EXPECT_EQ(Pane().GetCurrentItem(), Pane().GetItem(1)) << "the range ends on its last item";
  // The first item's right edge dragged 40 pixels: it widens and the others follow.
  pane.Press(98, 10, false, false);
  pane.Release(138, 10);
  EXPECT_EQ(Pane().GetItem(0)->GetWidth(), 140);
  EXPECT_EQ(Pane().GetItem(1)->GetX(), 140);
  EXPECT_EQ(Pane().GetItem(2)->GetX(), 240);
  // A press at the left edge of the first item drags nothing.
  pane.Press(2, 10, false, false);
  pane.Release(60, 10);
  EXPECT_EQ(Pane().GetItem(0)->GetWidth(), 140);
  // A press in the preview deselects every item.
  Click(50, 150);
  EXPECT_EQ(Selected(), "---");
  Click(190, 10);
  EXPECT_FALSE(pane.Key(oldbox::kKeyBackspace, 0)) << "Backspace leaves the items";
  EXPECT_EQ(Pane().CountItems(), 3u);
  EXPECT_TRUE(pane.Key(oldbox::kKeyForwardDelete, 0));
  ASSERT_EQ(Pane().CountItems(), 2u);
  EXPECT_EQ(Pane().GetItem(1)->GetX(), 140);
}

TEST_F(ImportPaneViewTest, ThePaneScrollsSidewaysToShowTheCurrentItem) {
  Open<IE_ImportDelegate>();
  ASSERT_TRUE(dialog);
  delegate->DialogOpened(dialog);
  IE_PaneView& pane = View();
  pane.SetSize(150, 200, 0);
  ASSERT_EQ(Pane().CountItems(), 3u);
  Pane().ClickItem(Pane().GetItem(2));
  pane.Refresh();
  EXPECT_EQ(pane.GetScrollX(), 150) << "the third item's right edge at the view's";
  // A press lands on the item under it as scrolled: x 60 is 210 in the band, the third item.
  Click(60, 10);
  EXPECT_EQ(Selected(), "--x");
  Click(10, 10);
  EXPECT_EQ(Selected(), "-x-");
  EXPECT_EQ(pane.GetScrollX(), 100) << "the part hidden on the left brought into view";
  Pane().ClickItem(Pane().GetItem(0));
  pane.Refresh();
  EXPECT_EQ(pane.GetScrollX(), 0);
}

TEST_F(ImportPaneViewTest, TypedLengthsSplitTheLastItemOrAreRefused) {
  WithheldImport& import = Open<WithheldImport>();
  ASSERT_TRUE(dialog);
  import.ChangeImportFormat(kIE_FixedText);
  IE_PaneView& pane = View();
  ASSERT_TRUE(Pane().HasFixedLengthLayout());
  ASSERT_GE(Pane().CountItems(), 1u);
  const size_t before = Pane().CountItems();
  IE_ItemView* last = Pane().GetItem(before - 1);
  const nexa::sLONG length = last->GetLength();
  ASSERT_GE(length, 5);
  // The length box of the last item, 22 pixels down: "4" and Return split it.
  const nexa::sLONG x = last->GetX() + 5;
  Click(x, 25);
  ASSERT_EQ(pane.GetEditedItem(), last);
  EXPECT_TRUE(pane.Key(0, '4'));
  EXPECT_TRUE(pane.Key(oldbox::kKeyReturn, 0));
  ASSERT_EQ(Pane().CountItems(), before + 1);
  EXPECT_EQ(Pane().GetItem(before - 1)->GetLength(), 4);
  EXPECT_EQ(Pane().GetItem(before)->GetLength(), length - 4);
  // On the new last item a length not below its own is refused: the box shows it again.
  IE_ItemView* split = Pane().GetItem(before);
  Click(split->GetX() + 5, 25);
  EXPECT_TRUE(pane.Key(0, '9'));
  EXPECT_TRUE(pane.Key(0, '9'));
  EXPECT_TRUE(pane.Key(oldbox::kKeyReturn, 0));
  EXPECT_EQ(Pane().CountItems(), before + 1);
  EXPECT_EQ(split->GetLength(), length - 4);
  EXPECT_EQ(split->GetLengthBoxText().ToUTF8(), std::to_string(length - 4));
}

// A length being typed into an item's box, then the item freed by another route of the dialog:
// the view lets the item go, so the next click or Return writes into no freed item.
TEST_F(ImportPaneViewTest, ALengthBeingTypedOutlivesNoItemTheDialogFrees) {
  const struct {
    const char* route;
    bool byKey;  // the typing ended by Return rather than a click in the pane
  } cases[] = {{"b_DelAll", false}, {"b_DelField", false}, {"b_DelField", true}, {"b_DefaultFields", false},
               {"format", true}, {"pane", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.route) + (c.byKey ? " then Return" : " then a click"));
    owned.reset();
    if (dialog) VQzDialog::CloseAndReleaseDialog(&dialog);
    // The columns the previous case removed come back from the file.
    ASSERT_TRUE(settings.SetImportFile(db->LanguageContext(), VString(source), false));
    WithheldImport& import = Open<WithheldImport>();
    ASSERT_TRUE(dialog);
    import.ChangeImportFormat(kIE_FixedText);
    IE_PaneView& pane = View();
    ASSERT_GE(Pane().CountItems(), 1u);
    // A first typed length splits the last item, so that "Delete" may remove one.
    Click(Pane().GetItem(Pane().CountItems() - 1)->GetX() + 5, 25);
    EXPECT_TRUE(pane.Key(0, '4'));
    EXPECT_TRUE(pane.Key(oldbox::kKeyReturn, 0));
    ASSERT_GE(Pane().CountItems(), 2u);
    IE_ItemView* last = Pane().GetItem(Pane().CountItems() - 1);
    // The click on the length box also selects the item, which "Delete" then removes.
    Click(last->GetX() + 5, 25);
    ASSERT_EQ(pane.GetEditedItem(), last);
    EXPECT_TRUE(pane.Key(0, '2'));
    const std::string route = c.route;
    if (route == "format") {
      import.ChangeImportFormat(kIE_Text);
      import.ChangeImportFormat(kIE_FixedText);
    } else if (route == "pane") {
      Pane().RemoveAllItems();
    } else {
      delegate->ObjectClicked(dialog, 0, VString(c.route));
    }
    EXPECT_EQ(pane.GetEditedItem(), nullptr);
    const size_t after = Pane().CountItems();
    if (c.byKey) {
      EXPECT_FALSE(pane.Key(oldbox::kKeyReturn, 0)) << "no box takes the key";
    } else {
      Click(10, 150);
    }
    EXPECT_EQ(Pane().CountItems(), after) << "the typed length split nothing";
  }
}

// A press on a body of a fixed-length import arms a split for the drag; the item freed before
// the release, the release splits nothing.
TEST_F(ImportPaneViewTest, ADragSplitOutlivesNoItemTheDialogFrees) {
  WithheldImport& import = Open<WithheldImport>();
  ASSERT_TRUE(dialog);
  import.ChangeImportFormat(kIE_FixedText);
  IE_PaneView& pane = View();
  ASSERT_GE(Pane().CountItems(), 1u);
  const nexa::sLONG x = Pane().GetItem(0)->GetX() + Pane().GetItem(0)->GetWidth() / 2;
  pane.Press(x, 8, false, false);
  delegate->ObjectClicked(dialog, 0, VString("b_DelAll"));
  ASSERT_EQ(Pane().CountItems(), 0u);
  pane.Release(x + 20, 8);
  EXPECT_EQ(Pane().CountItems(), 0u);
}

}  // namespace
