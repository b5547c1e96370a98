// The explorer window's pages: the one a stored preference opens, and their page menu items.
#include <gtest/gtest.h>

#include "design/explorer/VExplorer.h"

using namespace nexa;

namespace {

TEST(ExplorerPages, AStoredPageOpensOnlyWhenItIsAPage) {
  const struct {
    sLONG stored, opened;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 7}, {9, 9},
               {8, 8}, {6, 8}, {10, 8}, {11, 8}, {0, 8}, {-3, 8}, {12, 8}};
  for (const auto& c : cases) EXPECT_EQ(ExplorerPageOfDefault(c.stored), c.opened) << c.stored;
}

TEST(ExplorerPages, EachPageHasItsMenuItem) {
  const struct {
    sLONG page, item;
  } cases[] = {{8, 1}, {1, 2}, {11, 2}, {2, 3}, {3, 4}, {5, 5}, {4, 6}, {7, 7}, {9, 8}, {6, 0}, {10, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetExplorerPageMenuItem(c.page), c.item) << c.page;
}

}  // namespace

#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/VExplorerFolders.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "platform/tagwork/VPreferences.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

namespace {

const char* kWindowStructure = R"(<base name="Window" uuid="5A1E0C0DE0000000000000000000D1A8">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class ExplorerWindow : public DialogSessionTest {
 protected:
  void SetUp() override {
    InstallGroupServices();
    OpenDialogSession(kWindowStructure, {{"methods/Alpha.txt", "$0:=1"}, {"methods/Beta.txt", "$0:=2"},
                                         {"forms/Start.json", R"({"name": "Start", "pages": [{"objects": []}]})"}});
    if (!db->Database()->GetUserPreferences()) db->Database()->CreateUserPreferences();
  }
  void TearDown() override {
    VExplorer::ForgetAll();
    CloseDialogSession();
    GetDatabaseServices().newGroupManager = nullptr;
    VExplorerFolders::SetStore({});
  }
  VExplorer* Explorer() { return VExplorer::Get(db->Database(), true); }
  GroupMgr* Groups() { return GetGroupMgr(db->Database()); }
};

TEST_F(ExplorerWindow, OpensOnTheStoredPageWhenItIsOne) {
  db->Database()->GetUserPreferences()->SetLongPref("internal_prefs_qz/explorer", "default_page", 6);
  ASSERT_TRUE(Explorer()->Open(0));
  EXPECT_EQ(Explorer()->GetPage(), kExplorerPageHome);
  Explorer()->ShowPage(kExplorerPageMethods);
  Explorer()->Close();
  EXPECT_FALSE(Explorer()->IsOpen());
  EXPECT_EQ(db->Database()->GetUserPreferences()->GetLongPref("internal_prefs_qz/explorer", "default_page", 0), 3);
  ASSERT_TRUE(Explorer()->Open(0));
  EXPECT_EQ(Explorer()->GetPage(), kExplorerPageMethods);
}

TEST_F(ExplorerWindow, ARenamedMethodStaysSelectedAndATakenNameIsRefused) {
  ASSERT_NE(Groups(), nullptr);
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_TRUE(Explorer()->SelectObject(beta));
  EXPECT_EQ(Explorer()->GetSelectedObject(), beta);
  EXPECT_TRUE(Explorer()->RenameSelected(VString("  Gamma\t")));
  EXPECT_EQ(beta->GetNameText().ToUTF8(), "Gamma");
  EXPECT_EQ(Explorer()->GetSelectedObject(), beta);
  EXPECT_FALSE(Explorer()->RenameSelected(VString("Alpha")));
  EXPECT_EQ(beta->GetNameText().ToUTF8(), "Gamma");
  EXPECT_EQ(Explorer()->GetSelectedObject(), beta);
}

TEST_F(ExplorerWindow, TheSelectionGoesIntoTheTrashAndComesBack) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageForms));
  ObjectQz* start = Groups()->FindObjectByName(kExplorerForm, VString("Start"));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(Explorer()->SelectObject(start));
  ASSERT_TRUE(Explorer()->TrashOrPutBackSelected());
  EXPECT_TRUE(start->IsTrashed());
  EXPECT_EQ(start->GetNameText().ToUTF8(), "(Start)");
  EXPECT_TRUE(Explorer()->GetPageList(kExplorerPageTrash)->HasItems());
  Explorer()->ShowPage(kExplorerPageTrash);
  ASSERT_TRUE(Explorer()->SelectObject(start));
  ASSERT_TRUE(Explorer()->TrashOrPutBackSelected());
  EXPECT_FALSE(start->IsTrashed());
  EXPECT_EQ(start->GetNameText().ToUTF8(), "Start");
  EXPECT_FALSE(Explorer()->GetPageList(kExplorerPageTrash)->HasItems());
}

}  // namespace

namespace {

const char* kTablesStructure = R"(<base name="Tables" uuid="5A1E0C0DE0000000000000000000D1AA">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
  <table name="Shop"><field name="town" type="10" limiting_length="40"/></table>
</base>)";

class ExplorerTables : public DialogSessionTest {
 protected:
  void SetUp() override {
    InstallGroupServices();
    OpenDialogSession(kTablesStructure);
  }
  void TearDown() override {
    VExplorer::ForgetAll();
    CloseDialogSession();
    GetDatabaseServices().newGroupManager = nullptr;
    VExplorerFolders::SetStore({});
  }
};

TEST_F(ExplorerTables, ARenamedTableKeepsItsSelectionAndExpansion) {
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageTables));
  GroupMgr* groups = GetGroupMgr(db->Database());
  ObjectQz* shop = groups->FindTableObject(2);
  VTree* list = explorer->GetPageList(kExplorerPageTables);
  ASSERT_EQ(list->GetItemCount(), 2);
  list->GetItemAt(2)->SetCollapsed(false);  // Shop shows its field
  ASSERT_TRUE(explorer->SelectObject(shop));
  EXPECT_TRUE(explorer->RenameSelected(VString("Store")));
  EXPECT_EQ(shop->GetNameText().ToUTF8(), "Store");
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemAt(2)->GetTextRef().ToUTF8(), "Store");
  EXPECT_FALSE(list->GetItemAt(2)->IsCollapsed());
  EXPECT_TRUE(list->GetItemAt(1)->IsCollapsed());
  EXPECT_EQ(explorer->GetSelectedObject(), shop);
  // A name the engine refuses changes nothing.
  EXPECT_FALSE(explorer->RenameSelected(VString("Item")));
  EXPECT_EQ(shop->GetNameText().ToUTF8(), "Store");
  EXPECT_EQ(explorer->GetSelectedObject(), shop);
}

}  // namespace
