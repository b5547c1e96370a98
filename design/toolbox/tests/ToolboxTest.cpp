// The toolbox frame and its pages on a real structure, the pages' forms those of the program's
// dialog database; their native methods called as the forms call them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/toolbox/ToolKit.h"
#include "design/toolbox/ToolKitPages.h"
#include "design/specs/VTipRef.h"
#include "design/toolbox/tests/ToolboxTestSupport.h"
#include "forms/VFilterManager_resource.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VServerMessageBox.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/fundus/VLong.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VStyleSheetManager_resource.h"
#include "resources/VTipsManager.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"
#include "ui/dialogs/VQzDialog.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

// The source of a menu bar with one File menu.
std::string MenuBarSource(int number) {
  return "{\"number\": " + std::to_string(number) +
         ", \"menus\": [{\"title\": \"File\", \"items\": [{\"text\": \"Quit\", \"action\": 27}]}]}";
}

const char* kStructure = R"(<base name="Shop"><table name="Invoice"><field name="total" type="6"/></table></base>)";

class Toolbox : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kStructure);
    VQzDatabase::SetCurrentDatabase(db->Database());
  }
  void TearDown() override {
    CloseToolbox();
    VQzDatabase::SetCurrentDatabase(nullptr);
    CloseDialogSession();
  }
  void CloseToolbox() { CloseToolboxWindow(); }
  // The structure again with more files of its source.
  void Reopen(const std::map<std::string, std::string>& files) {
    CloseToolbox();
    VQzDatabase::SetCurrentDatabase(nullptr);
    CloseDialogSession();
    OpenDialogSession(kStructure, files);
    VQzDatabase::SetCurrentDatabase(db->Database());
  }
  std::string FormOfCurrentPage() {
    ToolKit* page = ToolKit::GetCurrentPage();
    return page && page->GetDialog() ? page->GetDialog()->GetFormName().ToUTF8() : "none";
  }
  double Result(const std::string& call) {
    EXPECT_EQ(db->Run("vResult:=" + call), 0) << call << ": " << db->ParseErrors();
    return db->Number("vResult");
  }
};

TEST_F(Toolbox, PageZeroFirstOpensTheUsersPageAndAPageButtonAsksForItsPage) {
  ASSERT_NE(OpenToolboxPage(0, new VLong(5)), nullptr);
  EXPECT_EQ(FormOfCurrentPage(), "BAT_Dialog_1");
  EXPECT_EQ(GetLastToolboxPage(), 1);
  VQzDialog* dialog = ToolKit::GetCurrentPage()->GetDialog();
  EXPECT_EQ(dialog->GetLongVariable(VString("bat_userID")), 5) << "the opener's user id";
  EXPECT_EQ(dialog->GetLongVariable(VString("TB_C_USER_ReadOnly")), 0);
  // The page shown again: nothing new opens.
  EXPECT_EQ(OpenToolboxPage(1, nullptr), nullptr);
  // Opened from a method: a page button asks the loop for its page and ends this one.
  ToolKit* page = ToolKit::GetCurrentPage();
  page->ObjectClicked(dialog, 0, VString("bat_bEditor1"));
  page->ObjectClicked(dialog, 0, VString("bat_bEditor0"));
  EXPECT_EQ(GetRequestedToolboxPage(), -1) << "its own page and page 0 ask nothing";
  page->ObjectClicked(dialog, 0, VString("bat_bEditor5"));
  EXPECT_EQ(GetRequestedToolboxPage(), 5);
  EXPECT_TRUE(dialog->IsCancelled());
}

TEST_F(Toolbox, AnotherProcessIsRefusedTheToolbox) {
  ASSERT_NE(OpenToolboxPage(5, nullptr), nullptr);
  ToolKit* page = ToolKit::GetCurrentPage();
  page->SetOpenerProcess(page->GetOpenerProcess() + 1000, true);
  EXPECT_EQ(OpenToolboxPage(6, nullptr), nullptr);
  EXPECT_EQ(ToolKit::GetCurrentPage(), page) << "the page of the other process stays";
  page->SetOpenerProcess(page->GetOpenerProcess() - 1000, true);
  ASSERT_NE(OpenToolboxPage(6, nullptr), nullptr);
  EXPECT_EQ(FormOfCurrentPage(), "BAT_Dialog_6");
}

// A page of the design process closed by its close box goes, dialog and all: the reference its
// opening kept goes with it.
TEST_F(Toolbox, APageOfTheDesignProcessClosedByItsCloseBoxIsFreed) {
  ASSERT_NE(OpenToolboxPage(5, nullptr), nullptr);
  ToolKit* page = ToolKit::GetCurrentPage();
  page->SetOpenerProcess(page->GetOpenerProcess(), false);
  VQzDialog* dialog = page->GetDialog();
  dialog->Retain();
  VWindow window = dialog->GetWindow();
  ASSERT_FALSE(window.IsNull());
  window.HandleCloseRequest();
  EXPECT_EQ(ToolKit::GetCurrentPage(), nullptr);
  EXPECT_EQ(dialog->Release(), 0) << "the test's reference is the last";
}

TEST_F(Toolbox, TipsPageSavesByNameAndRefusesWithoutItsLock) {
  ASSERT_NE(OpenToolboxPage(5, nullptr), nullptr);
  const double first = Result(R"(C_SAVE_TIP(0;"Help";"old"))");
  ASSERT_GT(first, 0);
  EXPECT_EQ(Result(R"(C_SAVE_TIP(0;"Help";"new"))"), first) << "the tip of that name gets the text";
  VString text;
  db->Database()->GetTipsManager()->GetTipText(sLONG(first), text, false);
  EXPECT_EQ(text.ToUTF8(), "new");
  EXPECT_EQ(Result(R"(C_SAVE_TIP(7;"Seven";"x"))"), -1) << "no tip 7";
  EXPECT_EQ(db->Database()->GetTipsManager()->CountTips(true), 1);
  EXPECT_EQ(db->Run("Longint array(aN;0)\nText array(aName;0)\nText array(aText;0)\n"
                    "C_LIST_OF_TIPS(->aN;->aName;->aText)\nvJoined:=aName{1}+\"=\"+aText{1}+String(Size of array(aN))"),
            0);
  EXPECT_EQ(db->Text("vJoined"), "Help=new1");
  // Without the lock the page is read-only: every write is refused and nothing changes.
  ToolKit::GetCurrentPage()->SetDesignLock(nullptr, "TB_C_TIP_ReadOnly");
  EXPECT_EQ(ToolKit::GetCurrentPage()->GetDialog()->GetLongVariable(VString("TB_C_TIP_ReadOnly")), 1);
  EXPECT_EQ(Result(R"(C_SAVE_TIP(0;"Other";"x"))"), -1);
  EXPECT_EQ(Result("C_BAT_DELETE(" + std::to_string(int(first)) + ")"), -1);
  EXPECT_EQ(db->Database()->GetTipsManager()->CountTips(true), 1);
}

TEST_F(Toolbox, TheTipsLockHeldElsewhereLeavesThePageReadOnly) {
  VQzUserLock* other = GetUserLockManager(db->Database())->LockTips(0, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(OpenToolboxPage(5, nullptr), nullptr);
  EXPECT_TRUE(ToolKit::GetCurrentPage()->IsReadOnly());
  EXPECT_EQ(ToolKit::GetCurrentPage()->GetDialog()->GetLongVariable(VString("TB_C_TIP_ReadOnly")), 1);
  EXPECT_EQ(Result(R"(C_SAVE_TIP(0;"Help";"x"))"), -1);
  CloseToolbox();
  other->Release();
}

TEST_F(Toolbox, HandlersOfAnotherPageDoNothing) {
  ASSERT_NE(OpenToolboxPage(5, nullptr), nullptr);
  ASSERT_NE(OpenToolboxPage(8, nullptr), nullptr);
  EXPECT_EQ(FormOfCurrentPage(), "BAT_Dialog_8");
  EXPECT_NE(db->Run(R"(vResult:=C_SAVE_TIP(0;"Help";"x"))"), 0) << "the tips page is gone, its routines with it";
  EXPECT_EQ(db->Database()->GetTipsManager()->CountTips(true), 0);
}

TEST_F(Toolbox, StyleSheetsKeepFourLooksOfSixRows) {
  ASSERT_NE(OpenToolboxPage(7, nullptr), nullptr);
  const double id = Result(R"(C_STYLE_APPEND("Notes"))");
  ASSERT_GE(id, 0);
  EXPECT_EQ(Result(R"(C_STYLE_APPEND("Notes"))"), -1) << "a name taken";
  const std::string sid = std::to_string(int(id));
  ASSERT_EQ(db->Run("Text array(aFont;6)\nLongint array(aSize;6)\nLongint array(aFace;6)\n"
                    "For ($i;1;6)\naFont{$i}:=\"Font\"+String($i)\naSize{$i}:=10+$i\naFace{$i}:=$i\nEnd for\n"
                    "vResult:=C_STYLE_SAVE(" + sid + ";->aFont;->aSize;->aFace)"),
            0);
  EXPECT_EQ(db->Number("vResult"), 0);
  ASSERT_EQ(db->Run("Text array(bFont;0)\nLongint array(bSize;0)\nLongint array(bFace;0)\nC_LOAD_STYLE(" + sid +
                    ";->bFont;->bSize;->bFace)\nvJoined:=\"\"\nFor ($i;1;Size of array(bFont))\n"
                    "vJoined:=vJoined+bFont{$i}+\":\"+String(bSize{$i})+\" \"\nEnd for"),
            0);
  EXPECT_EQ(db->Text("vJoined"), "Font1:11 Font2:12 Font3:13 Font4:14 ");
  ASSERT_EQ(db->Run("C_LOAD_STYLE(999;->bFont;->bSize;->bFace)\nvResult:=Size of array(bFont)+Size of array(bSize)"), 0);
  EXPECT_EQ(db->Number("vResult"), 0) << "an unknown style sheet: empty arrays";
}

TEST_F(Toolbox, MenuBarNumbersFollowEachOther) {
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  const double first = Result("C_MenuEditor_Get_Bar_ID");
  EXPECT_EQ(Result("C_MenuEditor_Get_Bar_ID"), first + 1);
}

TEST_F(Toolbox, ANewMenuBarNumberComesAfterTheStoredBars) {
  Reopen({{"menus/One.json", MenuBarSource(1)}, {"menus/Two.json", MenuBarSource(2)}});
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  EXPECT_EQ(Result("C_MenuEditor_Get_Bar_ID"), 3);
  EXPECT_EQ(Result("C_MenuEditor_Get_Bar_ID"), 4);
  // Bar 2 tried out: the process shows it; a number no bar has changes nothing.
  ASSERT_EQ(db->Run("TB_C_MNU_TestMenuBar(2)"), 0);
  VProcessMenuBars* bars = GetTreeMenuManager()->GetProcessMenuBars(-1);
  ASSERT_TRUE(bars);
  EXPECT_EQ(bars->main.GetBarNumber(), 2);
  ASSERT_EQ(db->Run("TB_C_MNU_TestMenuBar(9)"), 0);
  EXPECT_EQ(bars->main.GetBarNumber(), 2);
}

TEST_F(Toolbox, TheMenusPageStoresAnEditedBarAndDropsADeletedMenuLeavingTheOtherBarAsItWas) {
  Reopen({{"menus/One.json", MenuBarSource(1)}, {"menus/Two.json", MenuBarSource(2)}});
  CPseudoResContainer* container = db->Database()->GetPseudoResourceManager()->GetMainContainer();
  std::vector<uBYTE> twoBefore, twoAfter;
  ASSERT_EQ(container->GetResource(kResType_MenuBar, 2, twoBefore), 0);
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  auto* page = dynamic_cast<ToolKitMenus*>(ToolKit::GetCurrentPage());
  ASSERT_TRUE(page);
  VTreeMenu* bars = page->GetEditedMenuBars();
  ASSERT_EQ(bars->GetItemCount(), 2);
  VTreeMenuItem* one = bars->GetMenuItemAt(1);
  EXPECT_EQ(one->GetText().ToUTF8(), "One");
  EXPECT_EQ(ToolKitMenus::ListReference(one), 1);
  // Bar 1 renamed and given a second menu; a new shared menu 32010.
  one->SetText(VString("Main"), false);
  VRefPtr<VTreeMenuItem>::Adopt(one->GetSubMenu()->NewMenuItemWithText(VString("Edit"), 0, false));
  auto shared = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(db->Database()));
  VRefPtr<VTreeMenuItem>::Adopt(shared->NewMenuItemWithText(VString("Help"), 0, false));
  auto sharedItem = VRefPtr<VTreeMenuItem>::Adopt(page->GetEditedMenus()->NewMenuItemWithText(VString("Tools"), 0, false));
  sharedItem->SetSubMenu(shared.Get());
  sharedItem->SetAttribute(VString("DistantName"), VString("Tools"));
  ToolKitMenus::SetListReference(sharedItem.Get(), 32010);  // no "DistantID": the row's reference
  std::vector<ToolKitMenuRow> barRows{{1, 2}, {2, 0}}, menuRows{{32010, 1}, {99, 2}};
  page->GetDialog()->SetLongVariable(VString("bat_X_MNU_Backup"), 0);
  ASSERT_TRUE(page->SaveMenuBars(barRows, menuRows));
  EXPECT_EQ(barRows[0].status, 2) << "nothing to save: nothing saved";
  page->GetDialog()->SetLongVariable(VString("bat_X_MNU_Backup"), 1);
  ASSERT_TRUE(page->SaveMenuBars(barRows, menuRows));
  EXPECT_EQ(barRows[0].status, 0);
  EXPECT_EQ(menuRows[0].status, 0);
  EXPECT_EQ(menuRows[1].status, 2) << "a row without its item is saved next time";
  EXPECT_EQ(page->GetDialog()->GetLongVariable(VString("bat_X_MNU_Backup")), 0);

  // Read back from the structure by a list of its own.
  VMenuList stored(*db->Database());
  stored.LoadFrom(*container);
  const VString main = stored.FindMenuRefByName(VString("Main"));
  ASSERT_FALSE(main.IsEmpty());
  EXPECT_EQ(GetTreeMenuManager()->FindMenu(main)->GetItemCount(), 2);
  EXPECT_EQ(stored.FindEntry(main), 1);
  EXPECT_FALSE(stored.GetRefOfSharedId(32010).IsEmpty());
  ASSERT_EQ(container->GetResource(kResType_MenuBar, 2, twoAfter), 0);
  EXPECT_EQ(twoAfter, twoBefore) << "the bar left alone is stored as it was";

  // The shared menu deleted: its resource goes, its row leaves the arrays.
  page->GetDialog()->SetLongVariable(VString("bat_X_MNU_Backup"), 1);
  menuRows = {{32010, -1}};
  ASSERT_TRUE(page->SaveMenuBars(barRows, menuRows));
  EXPECT_TRUE(menuRows.empty());
  std::vector<uBYTE> gone;
  EXPECT_NE(container->GetResource(kResType_SharedMenu, 32010, gone), 0);
  ASSERT_EQ(container->GetResource(kResType_MenuBar, 2, twoAfter), 0);
  EXPECT_EQ(twoAfter, twoBefore);
}

TEST_F(Toolbox, TheMenusFormEditsItsTwoListsWhichAreSavedWhenTheFormIsDeactivatedAndWhenItCloses) {
  Reopen({{"menus/One.json", MenuBarSource(1)}, {"menus/Two.json", MenuBarSource(2)}});
  CPseudoResContainer* container = db->Database()->GetPseudoResourceManager()->GetMainContainer();
  std::vector<uBYTE> twoBefore;
  ASSERT_EQ(container->GetResource(kResType_MenuBar, 2, twoBefore), 0);
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  auto* page = dynamic_cast<ToolKitMenus*>(ToolKit::GetCurrentPage());
  ASSERT_TRUE(page);
  VQzDialog* dialog = page->GetDialog();
  // The form's methods name the lists by the page's variables.
  const sLONG barsList = dialog->GetLongVariable(VString("TB_X_MNU_BarReferences"));
  ASSERT_EQ(barsList, page->GetFormBarsList()->GetListRef());
  db->SetNumber("vBars", barsList);
  // The program's own lists: the dialog's methods see them, the application's do not.
  SetDialogDatabaseProvider(&GetDialogDatabase);
  EXPECT_TRUE(GetTreeCommands()->IsValidList(barsList, GetDialogDatabase()));
  EXPECT_FALSE(GetTreeCommands()->IsValidList(barsList, db->Database()));
  SetDialogDatabaseProvider(nullptr);
  const std::string bars = "vBars";
  ASSERT_GT(dialog->GetLongVariable(VString("TB_X_MNU_MenuReferences")), 0);
  // The bars as the language sees them: a row per bar, its number, its menus and their items.
  ASSERT_EQ(db->Run("vCount:=Count list items(" + bars + ")\nGET LIST ITEM(" + bars +
                    ";1;vRef;vText;vSub;vOpen)\nvMenus:=Count list items(vSub)\nGET LIST ITEM(vSub;1;vRef2;vMenu;vItems;vOpen)\n"
                    "GET LIST ITEM(vItems;1;vRef3;vItem;vNone;vOpen)\nvId:=0\nGet list item property(" + bars + ";1;\"Qz_id\";vId)"),
            0)
      << db->ParseErrors();
  EXPECT_EQ(db->Number("vCount"), 2);
  EXPECT_EQ(db->Text("vText"), "One");
  EXPECT_EQ(db->Number("vRef"), 1);
  EXPECT_EQ(db->Number("vId"), 1);
  EXPECT_EQ(db->Number("vMenus"), 1);
  EXPECT_EQ(db->Text("vMenu"), "File");
  EXPECT_EQ(db->Text("vItem"), "Quit");

  // The form renames bar 1, adds an item to its menu and a bar 3, and marks its rows.
  for (const std::string& line : {"SET LIST ITEM(" + bars + ";1;\"Main\";1;vSub)", std::string("Append list item(vItems;\"Open\";50)"),
       std::string("vMenu:=New list"), std::string("Append list item(vMenu;\"View\";51)"), std::string("vBar:=New list"),
       std::string("Append list item(vBar;\"View\";52;vMenu)"), "Append list item(" + bars + ";\"Third\";3;vBar)",
       "Set list item property(" + bars + ";3;\"Qz_id\";3)"})
    ASSERT_EQ(db->Run(line), 0) << line << db->ParseErrors();
  SetDialogLongArray(*dialog, VString("bat_R_MNU_Bar_References"), {1, 3, 2});
  SetDialogLongArray(*dialog, VString("bat_X_MNU_Bar_Statuts"), {2, 1, 0});
  dialog->SetLongVariable(VString("bat_X_MNU_Backup"), 1);
  page->FormDeactivated(dialog);
  EXPECT_EQ(dialog->GetLongVariable(VString("bat_X_MNU_Backup")), 0);
  EXPECT_EQ(GetDialogLongArray(*dialog, VString("bat_X_MNU_Bar_Statuts")), (std::vector<sLONG>{0, 0, 0}));
  {
    VMenuList stored(*db->Database());
    stored.LoadFrom(*container);
    EXPECT_TRUE(stored.FindMenuRefByName(VString("One")).IsEmpty());
    const VString main = stored.FindMenuRefByName(VString("Main"));
    ASSERT_FALSE(main.IsEmpty());
    VTreeMenu* file = GetTreeMenuManager()->FindMenu(main)->GetMenuItemAt(1)->GetSubMenu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetItemCount(), 2);
    EXPECT_EQ(file->GetMenuItemAt(1)->GetStandardAction(), 27) << "what the list does not show is kept";
    EXPECT_EQ(file->GetMenuItemAt(2)->GetText().ToUTF8(), "Open");
    const VString third = stored.FindMenuRefById(3);
    ASSERT_FALSE(third.IsEmpty());
    EXPECT_EQ(GetTreeMenuManager()->FindMenu(third)->GetMenuItemAt(1)->GetText().ToUTF8(), "View");
  }
  std::vector<uBYTE> two;
  ASSERT_EQ(container->GetResource(kResType_MenuBar, 2, two), 0);
  EXPECT_EQ(two, twoBefore) << "an unchanged row is not written";

  // Bar 2 deleted by the form: saved as the window closes, its row gone from the arrays.
  ASSERT_EQ(db->Run("Delete list item(" + bars + ";2)"), 0) << db->ParseErrors();
  SetDialogLongArray(*dialog, VString("bat_R_MNU_Bar_References"), {1, 2});
  SetDialogLongArray(*dialog, VString("bat_X_MNU_Bar_Statuts"), {0, -1});
  dialog->SetLongVariable(VString("bat_X_MNU_Backup"), 1);
  page->DialogClosing(dialog);
  EXPECT_EQ(GetDialogLongArray(*dialog, VString("bat_R_MNU_Bar_References")), (std::vector<sLONG>{1}));
  EXPECT_NE(container->GetResource(kResType_MenuBar, 2, two), 0);
  VMenuList after(*db->Database());
  after.LoadFrom(*container);
  EXPECT_TRUE(after.FindMenuRefById(2).IsEmpty());
  EXPECT_FALSE(after.FindMenuRefById(1).IsEmpty());
  EXPECT_FALSE(after.FindMenuRefById(3).IsEmpty());
}

TEST_F(Toolbox, ASharedMenuOpenedFromABarIsOneListInBothPlacesAndKeepsTheEditsOfEither) {
  Reopen({{"menus/One.json", MenuBarSource(1)}});
  CPseudoResContainer* container = db->Database()->GetPseudoResourceManager()->GetMainContainer();
  {
    // Bar 1's second menu opens the shared menu 32001.
    VMenuList writer(*db->Database());
    writer.LoadMenuBars(false);
    auto tools = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(db->Database()));
    tools->SetDistantId(32001);
    tools->SetDistantName(VString("Tools"));
    VRefPtr<VTreeMenuItem>::Adopt(tools->NewMenuItemWithText(VString("Sort"), 0, false));
    ASSERT_TRUE(writer.SaveSharedMenu(tools.Get()));
    VTreeMenu* one = GetTreeMenuManager()->FindMenu(writer.FindMenuRefById(1));
    ASSERT_NE(one, nullptr);
    VRefPtr<VTreeMenuItem>::Adopt(one->NewMenuItemWithText(VString("Tools"), 0, false))->SetDistantChildrenId(32001);
    ASSERT_TRUE(writer.SaveMenuBar(one));
  }
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  auto* page = dynamic_cast<ToolKitMenus*>(ToolKit::GetCurrentPage());
  ASSERT_TRUE(page);
  VQzDialog* dialog = page->GetDialog();
  db->SetNumber("vBars", dialog->GetLongVariable(VString("TB_X_MNU_BarReferences")));
  db->SetNumber("vMenus", dialog->GetLongVariable(VString("TB_X_MNU_MenuReferences")));
  // Under the bar the linked menu shows the shared menu's items: the very list of the menus list.
  ASSERT_EQ(db->Run("GET LIST ITEM(vBars;1;vRef;vText;vBar;vOpen)\nGET LIST ITEM(vBar;2;vRef;vTitle;vUnderBar;vOpen)\n"
                    "GET LIST ITEM(vMenus;1;vRef;vName;vListed;vOpen)\nGET LIST ITEM(vUnderBar;1;vRef;vFirst;vNone;vOpen)"),
            0)
      << db->ParseErrors();
  EXPECT_EQ(db->Text("vTitle"), "Tools");
  EXPECT_EQ(db->Text("vFirst"), "Sort");
  EXPECT_NE(db->Number("vUnderBar"), 0);
  EXPECT_EQ(db->Number("vUnderBar"), db->Number("vListed"));
  // An item added under the bar, another in the menus list; the form marks the bar alone, and
  // its outside call, run before the save, says there is something to store.
  ASSERT_EQ(db->Run("Append list item(vUnderBar;\"Group\";70)\nAppend list item(vListed;\"Filter\";71)"), 0)
      << db->ParseErrors();
  SetDialogLongArray(*dialog, VString("bat_R_MNU_Bar_References"), {1});
  SetDialogLongArray(*dialog, VString("bat_X_MNU_Bar_Statuts"), {2});
  ASSERT_EQ(dialog->GetLongVariable(VString("bat_X_MNU_Backup")), 0);
  page->FormDeactivated(dialog);
  EXPECT_EQ(dialog->GetLongVariable(VString("bat_X_MNU_Backup")), 0);
  EXPECT_TRUE(GetDialogLongArray(*dialog, VString("bat_R_MNU_Menu_References")).empty())
      << "the menu saved with the bar leaves no row behind";
  VMenuList stored(*db->Database());
  stored.LoadFrom(*container);
  VTreeMenu* tools = GetTreeMenuManager()->FindMenu(stored.GetRefOfSharedId(32001));
  ASSERT_NE(tools, nullptr);
  std::string texts;
  for (sLONG i = 1; i <= tools->GetItemCount(); ++i) texts += tools->GetMenuItemAt(i)->GetText().ToUTF8() + " ";
  EXPECT_EQ(texts, "Sort Group Filter ");
  // The bar still opens the shared menu by its id, with no copy of its own.
  VTreeMenu* bar = GetTreeMenuManager()->FindMenu(stored.FindMenuRefById(1));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetItemCount(), 2);
  EXPECT_EQ(bar->GetMenuItemAt(2)->GetDistantChildrenId(), 32001);
  EXPECT_EQ(bar->GetMenuItemAt(2)->GetSubMenu(), nullptr);
  // An unmarked form with nothing changed since stores nothing.
  std::vector<uBYTE> before, after;
  ASSERT_EQ(container->GetResource(kResType_SharedMenu, 32001, before), 0);
  page->FormDeactivated(dialog);
  ASSERT_EQ(container->GetResource(kResType_SharedMenu, 32001, after), 0);
  EXPECT_EQ(after, before);
}

TEST_F(Toolbox, TheMenusFormsOutsideCallRunsBeforeTheSaveSoWhatItMarksIsStored) {
  Reopen({{"menus/One.json", MenuBarSource(1)}});
  CPseudoResContainer* container = db->Database()->GetPseudoResourceManager()->GetMainContainer();
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  auto* page = dynamic_cast<ToolKitMenus*>(ToolKit::GetCurrentPage());
  VQzDialog* dialog = page->GetDialog();
  db->SetNumber("vBars", dialog->GetLongVariable(VString("TB_X_MNU_BarReferences")));
  ASSERT_EQ(db->Run("SET LIST ITEM(vBars;1;\"Main\";1;-1)"), 0) << db->ParseErrors();
  // Rows marked, the backup flag left as it is: without the outside call nothing would be stored.
  SetDialogLongArray(*dialog, VString("bat_R_MNU_Bar_References"), {1});
  SetDialogLongArray(*dialog, VString("bat_X_MNU_Bar_Statuts"), {2});
  ASSERT_EQ(dialog->GetLongVariable(VString("bat_X_MNU_Backup")), 0);
  page->DialogClosing(dialog);
  VMenuList stored(*db->Database());
  stored.LoadFrom(*container);
  EXPECT_FALSE(stored.FindMenuRefByName(VString("Main")).IsEmpty());
  EXPECT_TRUE(stored.FindMenuRefByName(VString("One")).IsEmpty());
}

TEST_F(Toolbox, ADeletedBarLeavesTheBarListBeforeItsResourceAndAReadOnlyListWritesNothing) {
  Reopen({{"menus/One.json", MenuBarSource(1)}, {"menus/Two.json", MenuBarSource(2)}});
  CPseudoResContainer* container = db->Database()->GetPseudoResourceManager()->GetMainContainer();
  VMenuList reader(*db->Database());
  reader.LoadMenuBars(true);
  const VString two = reader.FindMenuRefById(2);
  ASSERT_FALSE(two.IsEmpty());
  EXPECT_FALSE(reader.DeleteMenuBar(two)) << "read-only";
  EXPECT_FALSE(reader.SaveMenuBar(GetTreeMenuManager()->FindMenu(two)));
  VMenuList writer(*db->Database());
  writer.LoadMenuBars(false);
  EXPECT_FALSE(writer.DeleteMenuBar(VString("|MR|nothing")));
  ASSERT_TRUE(writer.DeleteMenuBar(writer.FindMenuRefById(2)));
  std::vector<uBYTE> bytes;
  EXPECT_NE(container->GetResource(kResType_MenuBar, 2, bytes), 0);
  VMenuList after(*db->Database());
  after.LoadFrom(*container);
  EXPECT_TRUE(after.FindMenuRefById(2).IsEmpty());
  EXPECT_FALSE(after.FindMenuRefById(1).IsEmpty());
  // A new bar takes a resource id no bar has.
  auto added = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(db->Database()));
  added->SetIdProperty(5);
  added->SetResourceId(1);
  added->SetDistantName(VString("Five"));
  ASSERT_TRUE(writer.SaveMenuBar(added.Get()));
  EXPECT_NE(added->GetResourceId(), 1);
  VMenuList again(*db->Database());
  again.LoadFrom(*container);
  EXPECT_EQ(again.FindEntry(again.FindMenuRefByName(VString("Five"))), added->GetResourceId());
}

TEST_F(Toolbox, TheMenusPageOffersTheStandardActionsOfTheStructuresFormat) {
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  ASSERT_EQ(db->Run("Text array(aNames;3)\nLongint array(aCodes;3)\nC_GET_STANDARD_ACTIONS(->aNames;->aCodes)\n"
                    "vJoined:=\"\"\nFor ($i;1;Size of array(aCodes))\nvJoined:=vJoined+String(aCodes{$i})+\" \"\nEnd for\n"
                    "vNames:=Size of array(aNames)"),
            0);
  // A structure of this format offers neither 24 nor 25; 16 is never offered.
  EXPECT_EQ(db->Text("vJoined"), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 17 31 18 19 20 21 22 23 32 26 27 35 36 37 38 39 40 ");
  EXPECT_EQ(db->Number("vNames"), 32);
  // Their names come from the program's texts (this format leaves out two: Quit is 26th).
  auto texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  texts->LoadLocalizationFolder(QZ_APP_RESOURCES);
  VQzLocalizationManager::SetApplicationManager(texts.Get());
  const double run = db->Run("C_GET_STANDARD_ACTIONS(->aNames;->aCodes)\nvFirst:=aNames{1}+\"/\"+aNames{16}+\"/\"+aNames{26}");
  VQzLocalizationManager::SetApplicationManager(nullptr);
  ASSERT_EQ(run, 0);
  EXPECT_EQ(db->Text("vFirst"), "None/Undo/Quit");
}

TEST_F(Toolbox, TheMenusPageListsMethodsWritesShortcutsNumbersItemsAndAsksForItsLock) {
  Reopen({{"methods/Quit.txt", "QUIT"}, {"methods/About.txt", "ALERT(\"Shop\")"}});
  // Another editor holds the menus: the page opens read-only.
  VQzUserLock* other = GetUserLockManager(db->Database())->LockMenus(0, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  ToolKit* page = ToolKit::GetCurrentPage();
  EXPECT_TRUE(page->IsReadOnly());
  EXPECT_EQ(Result("C_MNU_RELOAD"), 0) << "still held elsewhere";
  other->Release();
  EXPECT_EQ(Result("C_MNU_RELOAD"), 1);
  EXPECT_FALSE(page->IsReadOnly());
  EXPECT_EQ(page->GetDialog()->GetLongVariable(VString("TB_C_MNU_ReadOnly")), 0);
  EXPECT_EQ(Result("C_MNU_RELOAD"), 1) << "held: nothing asked";
  ASSERT_EQ(db->Run("Text array(aMethods;3)\nC_METHOD_LIST(->aMethods)\nvJoined:=\"\"\n"
                    "For ($i;1;Size of array(aMethods))\nvJoined:=vJoined+aMethods{$i}+\" \"\nEnd for"),
            0);
  const std::string methods = db->Text("vJoined");
  EXPECT_NE(methods.find("Quit "), std::string::npos) << methods;
  EXPECT_NE(methods.find("About "), std::string::npos) << methods;
  ASSERT_EQ(db->Run(R"(vShortcut:=C_GET_SHORTCUT_STRING("Q";17))"), 0);
  EXPECT_EQ(db->Text("vShortcut"), "Ctrl+Shift+Q");
  const double first = Result("C_MenuEditor_Get_MenuItem_Uniqu");
  EXPECT_GT(first, 0);
  const double second = Result("C_MenuEditor_Get_MenuItem_Uniqu");
  EXPECT_GT(second, first);
  // The number given out is no new item's either.
  auto item = nexa::VRefPtr<VTreeMenuItem>::Adopt(new VTreeMenuItem(nullptr));
  EXPECT_GT(item->GetReference(), second);
}

TEST_F(Toolbox, TheShortcutDialogGivesTheMenusPageTheTypedKeyAndModifiers) {
  ASSERT_NE(OpenToolboxPage(3, nullptr), nullptr);
  // The key replaced by a typed K, the dialog confirmed; shift and alt stay.
  actions.push_back([&] { server.InjectKey(kKeyA, kWSModControl); });
  actions.push_back([&] { server.InjectText("K"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vKey:=\"Q\"\nvMods:=2560\nC_GET_KEYS(->vKey;->vMods)"), 0);
  EXPECT_EQ(db->Text("vKey"), "K");
  EXPECT_EQ(db->Number("vMods"), 2560);
  // A special key comes back by its name; a cancelled dialog changes nothing.
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vKey:=\"[F2]\"\nvMods:=256\nC_GET_KEYS(->vKey;->vMods)"), 0);
  EXPECT_EQ(db->Text("vKey"), "[F2]");
  EXPECT_EQ(db->Number("vMods"), 256);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vKey:=\"Q\"\nvMods:=0\nC_GET_KEYS(->vKey;->vMods)"), 0);
  EXPECT_EQ(db->Text("vKey"), "Q");
}

TEST_F(Toolbox, FiltersAreAddedAndARefusedNameIsToldEveryOtherTime) {
  ASSERT_NE(OpenToolboxPage(8, nullptr), nullptr);
  const double first = Result("C_BAT_APPEND");
  const double second = Result("C_BAT_APPEND");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Result("C_BAT_DELETE(0)"), -1);
  VString taken;
  db->Database()->GetFilterManager()->GetFilterName(sLONG(first), taken);
  const std::string call = "C_FILTERS_UPDATE(" + std::to_string(int(second)) + ";\"" + taken.ToUTF8() + "\";\"&9\")";
  EXPECT_EQ(Result(call), -1);
  EXPECT_EQ(Result(call), -1);
  EXPECT_EQ(Result("C_BAT_DELETE(" + std::to_string(int(second)) + ")"), 0);
}

// A client of a server opens its own copy of the structure; only its engine is the server's.
// Its filters must still reload from the stored list, dropping what was never saved.
TEST_F(Toolbox, FiltersReloadOnAClientOfAServerOverItsLocalStructure) {
  VFilterManager_resource* filters = db->Database()->GetFilterManager();
  ASSERT_NE(filters, nullptr);
  filters->AddNewFilter(VString("Saved"), VString("&9"));
  ASSERT_TRUE(filters->Save());
  const sLONG stored = filters->GetCount();
  filters->AddNewFilter(VString("Unsaved"), VString("&A"));
  EXPECT_FALSE(filters->Reload()) << "a structure opened here has no server to reload from";
  EXPECT_EQ(filters->GetCount(), stored + 1);
  CDBQzBase* engine = db->Database()->GetEngineDatabase();
  ASSERT_NE(engine, nullptr);
  ASSERT_FALSE(db->Database()->IsRemote());
  engine->SetRemote(true);
  EXPECT_TRUE(db->Database()->IsClientOfServer());
  const bool reloaded = filters->Reload();
  engine->SetRemote(false);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(filters->GetCount(), stored);
  EXPECT_EQ(filters->GetFilterIndex(VString("Unsaved")), 0);
  EXPECT_GT(filters->GetFilterIndex(VString("Saved")), 0);
  EXPECT_FALSE(db->Database()->IsClientOfServer());
}

TEST_F(Toolbox, UsersAndGroupsExportOwnerOnlyAndAShortImportChangesNothing) {
  const std::string path = db->Folder() + "/access.QUG";
  ASSERT_EQ(ExportUsersAndGroups(db->Database(), path), 0);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds password digests";
  EXPECT_NE(::access((path + ".partial").c_str(), F_OK), 0) << "no temporary file left";
  VSecurityManager* security = db->Database()->GetSecurityManager();
  const std::vector<uBYTE> before = security->ExportUsers(false);
  std::ifstream in(path, std::ios::binary);
  std::vector<uBYTE> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, before);
  // Cut short: refused, the users stay as they were.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(written.data()),
                                                                std::streamsize(written.size() / 2));
  EXPECT_NE(ImportUsersAndGroups(db->Database(), path), 0);
  EXPECT_EQ(security->ExportUsers(false), before);
  EXPECT_EQ(ImportUsersAndGroups(db->Database(), db->Folder() + "/missing.QUG"), ENOENT);
  EXPECT_NE(ExportUsersAndGroups(db->Database(), db->Folder() + "/no/such/folder/a.QUG"), 0);
}

// The structure notices of a client, sent to a real qzserver on loopback as the program sends
// them: on a connection of their own, as the served sample's administrator.
std::string gServerAddress;

QzLoginSecret AdministratorDigest() { return QzLoginSecret("counter-admin"); }

VError SendToServer(const VStructInfo& info) {
  VQzRemoteClient client;
  std::string error;
  if (client.Open(gServerAddress, "", "Administrator", AdministratorDigest(), "Structure notices", error) != 0)
    return MakeVError(kCOMPONENT_NEXA, 1);
  sWORD status = 0;
  VError err = client.Request(kQzRequest_AnnounceStructureChange, [&](VStream* s) { info.WriteToStream(s); }, nullptr,
                              &status);
  return err != VE_OK ? err : status != 0 ? MakeVError(kCOMPONENT_NEXA, 2) : VE_OK;
}

std::vector<sLONG> StructureNoticeActions(const VQzRemoteClient& client) {
  std::vector<sLONG> actions;
  for (const auto& box : client.GetReceivedBoxes())
    for (sLONG i = 0; i < box->GetCount(); ++i) {
      VValueBag* bag = box->GetMessage(i).GetBag();
      VString kind;
      if (!bag || !bag->GetString(VString("kind"), kind) || kind.ToUTF8() != kQzMessage_StructureChanged) continue;
      VStructInfo notice;
      notice.ReadFromBag(*bag);
      actions.push_back(notice.action);
    }
  return actions;
}

TEST_F(Toolbox, ClosingAModifiedPageOnAClientOfAServerTellsTheOtherClients) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("toolbox-notices", {"--no-tls"})) << server.GetLog();
  gServerAddress = server.GetAddress(false);
  VQzRemoteClient watcher;
  std::string error;
  ASSERT_EQ(watcher.Open(gServerAddress, "", "Administrator", AdministratorDigest(), "watch", error), 0) << error;
  ASSERT_TRUE(watcher.OpenMessageConnection());
  SetStructInfoSender(&SendToServer);
  // A structure of its own: nobody to tell.
  ASSERT_NE(OpenToolboxPage(5, nullptr), nullptr);
  ASSERT_GT(Result(R"(C_SAVE_TIP(0;"Local";"x"))"), 0);
  CloseToolbox();
  // A client opens its copy of the structure over the server's engine.
  CDBQzBase* engine = db->Database()->GetEngineDatabase();
  ASSERT_NE(engine, nullptr);
  engine->SetRemote(true);
  ASSERT_NE(OpenToolboxPage(5, nullptr), nullptr);
  ASSERT_GT(Result(R"(C_SAVE_TIP(0;"Help";"x"))"), 0);
  CloseToolbox();
  // The choice lists page tells of its changes at the next click.
  ASSERT_NE(OpenToolboxPage(6, nullptr), nullptr);
  auto* lists = static_cast<ToolKitEnums*>(ToolKit::GetCurrentPage());
  lists->CountChange();
  lists->ObjectClicked(lists->GetDialog(), 0, VString("bList"));
  lists->ObjectClicked(lists->GetDialog(), 0, VString("bList"));
  CloseToolbox();
  ASSERT_NE(OpenToolboxPage(8, nullptr), nullptr);
  ASSERT_GE(Result("C_BAT_APPEND"), 0);
  CloseToolbox();
  engine->SetRemote(false);
  SetStructInfoSender(nullptr);
  for (int i = 0; i < 60 && StructureNoticeActions(watcher).size() < 3; ++i) ASSERT_TRUE(watcher.PollMessages(1000));
  EXPECT_EQ(StructureNoticeActions(watcher),
            (std::vector<sLONG>{kToolboxNoticeTips, kToolboxNoticeChoiceLists, kToolboxNoticeFilters}));
}

}  // namespace

// The program's own tips come with its resource files: read-only, read when the database is
// made to use them.
TEST(ResourceFileTips, TheDialogDatabaseReadsItsTipsFromItsResourceFiles) {
  VRefPtr<VQzDatabase_dialQz> dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
  ASSERT_TRUE(dialogs);
  ASSERT_TRUE(dynamic_cast<VLegacyTipsManager*>(dialogs->GetTips()));
  EXPECT_EQ(dialogs->GetTipsManager(), nullptr);  // nothing offers to write them
  EXPECT_EQ(dialogs->GetTips()->CountTips(true), 0);

  // One entry: "Save", tip 7; its text.
  std::vector<uBYTE> names(kTipEntrySize, 0);
  names[0] = 4;
  std::memcpy(&names[1], "Save", 4);
  const sWORD number = 7;
  std::memcpy(&names[16], &number, 2);
  const std::string text = "Saves the record";
  std::vector<uBYTE> body{uBYTE(text.size())};
  body.insert(body.end(), text.begin(), text.end());
  const std::string path = testing::TempDir() + "resource-file-tips.rsrc";
  ASSERT_TRUE(VLegacyResourceFile::CreateEmpty(path));
  VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(path, file), 0);
  file->SetReadOnly(false);
  ASSERT_EQ(file->AddResource(kTipNamesType, 0, VString(), names.data(), names.size()), 0);
  ASSERT_EQ(file->AddResource(kTipTextType, 7, VString(), body.data(), body.size()), 0);
  dialogs->GetResourceChain()->AddResourceFile(file.Get());
  dialogs->UseResourceFileTips();

  VTipsManager* tips = dialogs->GetTips();
  EXPECT_EQ(tips->CountTips(false), 1);
  VString got;
  EXPECT_TRUE(tips->GetTipName(7, got));
  EXPECT_EQ(got.ToUTF8(), "Save");
  EXPECT_TRUE(tips->GetTipText(7, got, true));
  EXPECT_EQ(got.ToUTF8(), text);
  EXPECT_FALSE(tips->GetTipText(0, got, true));
  EXPECT_TRUE(tips->ResolveTipText(VTipRef(7, 0, 0), got, nullptr));
  EXPECT_EQ(got.ToUTF8(), text);
  dialogs->GetResourceChain()->RemoveResourceFile(file->GetRefNum());
  std::remove(path.c_str());
}
