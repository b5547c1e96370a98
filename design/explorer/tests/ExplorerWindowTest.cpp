// The explorer window's pages: the one a stored preference opens, and their page menu items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

#include <array>
#include <set>

#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "database/QzValueTypes.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/VComment.h"
#include "design/VCodeDescriptor.h"
#include "design/explorer/ExplorerDrag.h"
#include "design/explorer/VObjectsLists.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "design/explorer/VExplorerCollection.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "legacy/compat/VDragContext.h"
#include "legacy/compat/VDragDropSettings.h"
#include "design/FieldDrag.h"
#include "platform/components/CodeEditorDocument.h"
#include "platform/components/VCodeEditorComponent.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VScrap.h"
#include "design/VExplorerFolders.h"
#include "design/VMethodList.h"
#include "security/VSecurityManager.h"
#include "design/explorer/GroupMgr.h"
#include "design/methodeditor/MethodEditorLayout.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/VQzUserLockManager.h"
#include "app/base/VQzMenuBar.h"
#include "design/explorer/DesignEditorWindows.h"
#include "forms/records/VFormList.h"
#include "lists/VTreeDisplayLink.h"
#include "lists/VTreeWalks.h"
#include "lists/view/VTreeView.h"
#include "network/protocol/QzChangeNotices.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/fenestra/VApplication.h"
#include "platform/vuzorere/LegacyMenus.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"
#include "ui/DesignMenus.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

namespace {

const char* kWindowStructure = R"(<base name="Window" uuid="5A1E0C0DE0000000000000000000D1A8">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// A dialog session with the explorer's group services, everything of the explorer forgotten after.
class ExplorerSessionTest : public DialogSessionTest {
 protected:
  void OpenExplorerSession(const char* structure, const std::map<std::string, std::string>& files = {}) {
    InstallGroupServices();
    OpenDialogSession(structure, files);
  }
  void TearDown() override {
    VExplorer::ForgetAll();
    CloseDialogSession();
    GetDatabaseServices().newGroupManager = nullptr;
    VExplorerFolders::SetStore({});
  }
};

class ExplorerWindow : public ExplorerSessionTest {
 protected:
  void SetUp() override {
    OpenExplorerSession(kWindowStructure, {{"methods/Alpha.txt", "$0:=1"}, {"methods/Beta.txt", "$0:=2"},
                                         {"forms/Start.json", R"({"name": "Start", "pages": [{"objects": []}]})"}});
    if (!db->Database()->GetUserPreferences()) db->Database()->CreateUserPreferences();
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

TEST_F(ExplorerWindow, TheFormsAndMethodsPagesGroupTheirListsUnderBoldHeadings) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageForms));
  VTree* forms = Explorer()->GetPageList(kExplorerPageForms);
  ASSERT_EQ(forms->GetItemCount(), 2);
  EXPECT_EQ(forms->GetItemAt(1)->GetTextRef().ToUTF8(), "Project Forms");
  EXPECT_EQ(forms->GetItemAt(2)->GetTextRef().ToUTF8(), "Table Forms");
  for (sLONG i = 1; i <= 2; ++i) {
    EXPECT_EQ(forms->GetItemAt(i)->GetStyle(), 1);
    EXPECT_FALSE(forms->GetItemAt(i)->IsEnterable());
  }
  EXPECT_EQ(forms->GetItemAt(1)->GetUserData(), nullptr);
  EXPECT_EQ(forms->GetItemAt(2)->GetUserData(), reinterpret_cast<void*>(intptr_t(-2)));
  ASSERT_NE(forms->GetItemAt(1)->GetSubList(), nullptr);
  EXPECT_EQ(forms->GetItemAt(1)->GetSubList()->GetItemAt(1)->GetTextRef().ToUTF8(), "Start");
  // A heading is no object: nothing to trash or rename.
  Explorer()->SelectItem(forms->GetItemAt(1));
  EXPECT_EQ(Explorer()->GetSelectedObject(), nullptr);
  EXPECT_FALSE(Explorer()->TrashOrPutBackSelected());

  Explorer()->ShowPage(kExplorerPageMethods);
  VTree* methods = Explorer()->GetPageList(kExplorerPageMethods);
  std::vector<std::string> headings;
  for (sLONG i = 1; i <= methods->GetItemCount(); ++i) headings.push_back(methods->GetItemAt(i)->GetTextRef().ToUTF8());
  // No component: no heading for their methods.
  EXPECT_EQ(headings, (std::vector<std::string>{"Project Methods", "Database Methods", "Triggers", "Project Form Methods",
                                                "Table Form Methods", "REST Methods"}));
  VTree* database = methods->GetItemAt(2)->GetSubList();
  ASSERT_NE(database, nullptr);
  ASSERT_EQ(database->GetItemCount(), 16);
  const sLONG kinds[] = {1, 3, 11, 14, 6, 8, 13, 9, 10, 2, 4, 5, 7, 12, 16, 15};
  for (sLONG i = 1; i <= 16; ++i) {
    VTreeItem* item = database->GetItemAt(i);
    EXPECT_EQ(item->GetLongProperty(VString("X")), kinds[i - 1]) << i;
    EXPECT_EQ(item->GetIconRef(), 622);
    EXPECT_EQ(item->GetUserData(), reinterpret_cast<void*>(intptr_t(-1)));
  }
  EXPECT_EQ(database->GetItemAt(1)->GetTextRef().ToUTF8(), "On Startup");
  EXPECT_EQ(database->GetItemAt(3)->GetTextRef().ToUTF8(), "On Drop");
  // The triggers are the tables'; a method under its heading is the explorer's method object.
  EXPECT_EQ(methods->GetItemAt(3)->GetSubList()->GetItemAt(1)->GetTextRef().ToUTF8(), "Item");
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_TRUE(Explorer()->SelectObject(beta));
  EXPECT_EQ(Explorer()->GetSelectedObject(), beta);
  Explorer()->SelectItem(database->GetItemAt(1));
  EXPECT_EQ(Explorer()->GetSelectedObject(), nullptr);
  // Opened again: new page lists over the same shared ones.
  VRefPtr<VTree> before(methods);
  VTree* shared = methods->GetItemAt(1)->GetSubList();
  Explorer()->Close();
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  EXPECT_NE(Explorer()->GetPageList(kExplorerPageMethods), before.Get());
  EXPECT_EQ(Explorer()->GetPageList(kExplorerPageMethods)->GetItemAt(1)->GetSubList(), shared);
}

// The methods' "exploRename" hands the selected method to the rename dialog installed above.
std::vector<sLONG> gRenameAsked;
void AskRename(VQzDatabase*, sLONG id) { gRenameAsked.push_back(id); }

TEST_F(ExplorerWindow, TheMethodsRenameGoesToTheInstalledRenameDialog) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  const sLONG id = db->Database()->GetMethodList()->FindIdByName(VString("Beta"));
  ASSERT_TRUE(Explorer()->SelectObject(Groups()->FindMethodObject(id)));
  EXPECT_FALSE(Explorer()->RunObjectCommand(VString("exploRename")));  // none installed
  gRenameAsked.clear();
  SetExplorerMethodRenamer(&AskRename);
  EXPECT_TRUE(Explorer()->RunObjectCommand(VString("exploRename")));
  EXPECT_EQ(gRenameAsked, std::vector<sLONG>{id});
  // Only a method is renamed that way.
  Explorer()->ShowPage(kExplorerPageForms);
  EXPECT_FALSE(Explorer()->RunObjectCommand(VString("exploRename")));
  EXPECT_EQ(gRenameAsked.size(), 1u);
  SetExplorerMethodRenamer(nullptr);
}

TEST_F(ExplorerWindow, AMethodItsOwnerGuardsIsNeitherRenamedNorTrashedByAnotherUser) {
  VSecurityManager* security = db->Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  const sLONG owners = security->CreateGroup(true, VString("Owners"));
  const sLONG clerk = security->CreateUser(true, VString("Clerk"));
  ASSERT_NE(owners, 0);
  VMethodList* methods = db->Database()->GetMethodList();
  const sLONG betaID = methods->FindIdByName(VString("Beta"));
  uBYTE record[kMethodRecordSize];
  std::memcpy(record, methods->GetRecordById(betaID), kMethodRecordSize);
  for (int i = 0; i < 4; ++i) record[kMethodRecordOwner + i] = uBYTE(uLONG(owners) >> (8 * i));
  ASSERT_TRUE(methods->SetMethodRecord(betaID, record));

  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  ObjectQz* beta = Groups()->FindMethodObject(betaID);
  ASSERT_TRUE(security->SetProcessUser(clerk));
  ASSERT_TRUE(Explorer()->SelectObject(beta));
  EXPECT_FALSE(Explorer()->RenameSelected(VString("Gamma")));
  EXPECT_EQ(beta->GetNameText().ToUTF8(), "Beta");
  EXPECT_FALSE(Explorer()->TrashOrPutBackSelected());
  EXPECT_FALSE(beta->IsTrashed());
  EXPECT_EQ(Explorer()->GetSelectedObject(), beta);

  // A member of the owning group may.
  security->AddUserToGroups(clerk, {owners});
  EXPECT_TRUE(Explorer()->RenameSelected(VString("Gamma")));
  EXPECT_EQ(beta->GetNameText().ToUTF8(), "Gamma");
  EXPECT_TRUE(Explorer()->TrashOrPutBackSelected());
  EXPECT_TRUE(beta->IsTrashed());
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

TEST_F(ExplorerWindow, ACommentHeldElsewhereShowsReadOnlyAndIsNotStoredOver) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_NE(beta, nullptr);
  // Another designer writes the comment and keeps it.
  {
    VRefPtr<VComment> theirs = VCommentManager::CreateComment(*db->Database(), kCommentKind_Method, beta->GetID(), false);
    ASSERT_TRUE(theirs && !theirs->IsReadOnly());
    theirs->SetText(VString("Theirs"), VComment::kMultiStyleText);
    theirs->Save();
  }
  VQzUserLock* held = GetUserLockManager(db->Database())->LockMethodComment(beta->GetID(), VString("Beta"), 0, nullptr, nullptr);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(Explorer()->SelectObject(beta));
  Explorer()->UpdateCommentPane();
  ASSERT_NE(Explorer()->GetShownComment(), nullptr);
  EXPECT_TRUE(Explorer()->GetShownComment()->IsReadOnly());
  EXPECT_FALSE(Explorer()->GetDialog()->IsObjectEnabled(VString("explo_comment"), false));
  VString shown;
  Explorer()->GetDialog()->GetTextVariable(VString("explo_comment"), shown);
  EXPECT_EQ(shown.ToUTF8(), "Theirs");
  Explorer()->GetDialog()->SetTextVariable(VString("explo_comment"), VString("Mine"));
  Explorer()->CommitComment();
  VString stored;
  VCommentManager::CreateComment(*db->Database(), kCommentKind_Method, beta->GetID(), true)->GetText(stored, VComment::kPlainText);
  EXPECT_EQ(stored.ToUTF8(), "Theirs");
  // Let go, the comment is this designer's to change.
  held->Release();
  Explorer()->UpdateCommentPane();
  ASSERT_NE(Explorer()->GetShownComment(), nullptr);
  EXPECT_FALSE(Explorer()->GetShownComment()->IsReadOnly());
  EXPECT_TRUE(Explorer()->GetDialog()->IsObjectEnabled(VString("explo_comment"), false));
}

// A comment typed into the pane is kept when the window is closed by its close box: the form's
// own handling of the close box would drop the entry under way as cancelled.
TEST_F(ExplorerWindow, ACommentTypedThenClosedByTheCloseBoxIsKept) {
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_TRUE(explorer->SelectObject(beta));
  explorer->SetPreviewMode(0, true);
  explorer->UpdateCommentPane();
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  const WindowID window = WindowID(explorer->GetDialog()->GetWindow().GetNativeWindow());
  const auto pump = [] {
    while (VApplication::ProcessWindowEvents(0)) {
    }
  };
  // Into the pane (its rectangle 324, 130 to 410, 550), then the close box.
  ASSERT_TRUE(GetWindowServer()->InjectClick(window, 300, 360));
  pump();
  ASSERT_TRUE(GetWindowServer()->InjectText("Kept on closing"));
  pump();
  ASSERT_TRUE(GetWindowServer()->InjectCloseRequest(window));
  pump();
  EXPECT_FALSE(explorer->IsOpen());
  VString stored;
  VCommentManager::CreateComment(*db->Database(), kCommentKind_Method, beta->GetID(), true)->GetText(stored, VComment::kPlainText);
  EXPECT_EQ(stored.ToUTF8(), "Kept on closing");
}

TEST_F(ExplorerWindow, ANewGroupTakesTheAutomaticCommentWhenItIsOn) {
  VPreferences* preferences = db->Database()->GetPreferences();
  ASSERT_NE(preferences, nullptr);
  const std::string rtf = "{\\rtf1\\ansi Made by #N.}";
  VString encoded;
  encoded.EncodeBase64(rtf.data(), VSize(rtf.size()));
  preferences->SetStringPref("general/auto_comment", "use_template", encoded);
  ASSERT_TRUE(Explorer()->Open(kExplorerPageHome));
  auto stored = [&](const ObjectQz* group) {
    VString text;
    VCommentManager::CreateComment(*db->Database(), kCommentKind_Group, group->GetID(), true)->GetText(text, VComment::kPlainText);
    return text.ToUTF8();
  };
  const ObjectQz* plain = Explorer()->NewGroupFromHome();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(stored(plain), "") << "off: no stamp";
  preferences->SetBooleanPref("general/auto_comment", "activated", true);
  const ObjectQz* stamped = Explorer()->NewGroupFromHome();
  ASSERT_NE(stamped, nullptr);
  EXPECT_EQ(stored(stamped), "Made by Designer.");
  // The pane shows the group's comment with the stamp, and committing it keeps one stamp.
  Explorer()->UpdateCommentPane();
  Explorer()->CommitComment();
  EXPECT_EQ(stored(stamped), "Made by Designer.");
}

// The comment follows the window's activation when the automatic comment is on: behind another
// window its lock is let go and the pane waits; back in front the selection's comment opens again.
// Off, the comment stays open behind.
TEST_F(ExplorerWindow, WithTheAutomaticCommentTheCommentFollowsTheActivation) {
  VPreferences* preferences = db->Database()->GetPreferences();
  ASSERT_NE(preferences, nullptr);
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  VQzDialog* dialog = explorer->GetDialog();
  ObjectQz* alpha = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Alpha")));
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_TRUE(explorer->SelectObject(alpha));
  explorer->UpdateCommentPane();
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  explorer->FormDeactivated(dialog);
  EXPECT_NE(explorer->GetShownComment(), nullptr) << "off: kept";
  explorer->FormActivated(dialog);
  preferences->SetBooleanPref("general/auto_comment", "activated", true);
  dialog->SetTextVariable(VString("explo_comment"), VString("Typed before"));
  explorer->FormDeactivated(dialog);
  EXPECT_EQ(explorer->GetShownComment(), nullptr);
  ASSERT_TRUE(explorer->SelectObject(beta));
  explorer->UpdateCommentPane();
  EXPECT_EQ(explorer->GetShownComment(), nullptr) << "behind, the pane waits";
  ASSERT_TRUE(explorer->SelectObject(alpha));
  explorer->FormActivated(dialog);
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  VString text;
  explorer->GetShownComment()->GetText(text, VComment::kPlainText);
  EXPECT_EQ(text.ToUTF8(), "Typed before");
}

TEST_F(ExplorerWindow, ADraggedMethodTravelsAsItsDescriptionAndItsNameAndIsTrustedOnlyUnchanged) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_TRUE(Explorer()->SelectObject(beta));
  auto scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  // What the list's drag of its selected row carries.
  ASSERT_TRUE(Explorer()->PutSelectionOnScrap(*scrap));
  VString text;
  ASSERT_TRUE(scrap->GetText(text));
  EXPECT_EQ(text.ToUTF8(), "Beta");
  VExplorerCollection dragged(Groups());
  ASSERT_TRUE(ReadExplorerObjectsFromScrap(*scrap, dragged));
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0].id, beta->GetID());
  EXPECT_EQ(dragged[0].type, kExplorerMethod);
  // Renamed meanwhile (another window, another client): what was dragged is no longer trusted.
  ASSERT_TRUE(Explorer()->RenameSelected(VString("Gamma")));
  EXPECT_FALSE(ReadExplorerObjectsFromScrap(*scrap, dragged));
  EXPECT_TRUE(dragged.empty());
  // A scrap without the kind, or with something else under it, carries nothing.
  auto other = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  EXPECT_FALSE(ReadExplorerObjectsFromScrap(*other, dragged));
  other->PutData(VScrapKindManager::Get()->GetCode(VString(kExplorerCollectionScrapKind)), "<oops", 5);
  EXPECT_FALSE(ReadExplorerObjectsFromScrap(*other, dragged));
}

// Opened on an item (its owner, "X" and "Xl"), the explorer selects it, and again at its first
// timer event, once the window is drawn.
TEST_F(ExplorerWindow, OpenedOnAnItemItSelectsItAndAgainOnceDrawn) {
  ObjectQz* alpha = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Alpha")));
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_TRUE(alpha && beta);
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods, nullptr, beta->GetID(), 0));
  EXPECT_EQ(explorer->GetPage(), kExplorerPageMethods);
  EXPECT_EQ(explorer->GetSelectedObject(), beta);
  EXPECT_TRUE(explorer->IsDeferredSelectionPending());
  ASSERT_TRUE(explorer->SelectObject(alpha));
  explorer->TimerEvent(explorer->GetDialog());
  EXPECT_FALSE(explorer->IsDeferredSelectionPending());
  EXPECT_EQ(explorer->GetSelectedObject(), beta);
  // Done once: a later timer event leaves the user's selection.
  ASSERT_TRUE(explorer->SelectObject(alpha));
  explorer->TimerEvent(explorer->GetDialog());
  EXPECT_EQ(explorer->GetSelectedObject(), alpha);

  // The open window goes to the page and its item at once, and again once drawn; a request
  // made meanwhile replaces the waiting one. Page 0 changes neither.
  VFormList* projectForms = db->Database()->GetProjectFormList();
  const sLONG start = projectForms->GetKeyAtIndex(projectForms->FindFormByName(VString("Start")));
  ASSERT_TRUE(explorer->Open(kExplorerPageForms, nullptr, start, 0));
  EXPECT_TRUE(explorer->IsDeferredSelectionPending());
  EXPECT_EQ(explorer->GetPage(), kExplorerPageForms);
  ASSERT_NE(explorer->GetSelectedObject(), nullptr);
  EXPECT_EQ(explorer->GetSelectedObject()->GetID(), start);
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods, nullptr, beta->GetID(), 0));
  EXPECT_EQ(explorer->GetSelectedObject(), beta);
  explorer->TimerEvent(explorer->GetDialog());
  EXPECT_EQ(explorer->GetPage(), kExplorerPageMethods);
  EXPECT_EQ(explorer->GetSelectedObject(), beta);
  ASSERT_TRUE(explorer->Open(kExplorerPageForms, nullptr, start, 0));
  explorer->TimerEvent(explorer->GetDialog());
  EXPECT_FALSE(explorer->IsDeferredSelectionPending());
  EXPECT_EQ(explorer->GetSelectedObject()->GetID(), start);
  ASSERT_TRUE(explorer->Open(0, nullptr, beta->GetID(), 0));
  EXPECT_EQ(explorer->GetPage(), kExplorerPageForms);
  EXPECT_EQ(explorer->GetSelectedObject()->GetID(), start);

  // A database method by its marker and kind, under its collapsed heading.
  const void* databaseMethod = reinterpret_cast<const void*>(intptr_t(-1));
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods, databaseMethod, 3, 0));
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(explorer->RetainSelectedItem());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetUserData(), databaseMethod);
  EXPECT_EQ(item->GetLongProperty(VString("X")), 3);
  EXPECT_FALSE(explorer->GetPageList(kExplorerPageMethods)->GetItemAt(2)->IsCollapsed());
  // The owner counts: the same key under another owner is not that item.
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods, databaseMethod, beta->GetID(), 0));
  EXPECT_NE(explorer->GetSelectedObject(), beta);
}

// A drag starts from a page's list only on an item that stands for a table, a form or a project
// method; headings, fields, database methods and groups stay where they are.
TEST_F(ExplorerWindow, EachPageLetsADragStartOnlyFromItsObjects) {
  InstallTreeViewServices();  // the lists show in their views
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageTables));
  VQzDialog* dialog = explorer->GetDialog();
  const auto draggableAfterSelecting = [&](const char* variable, VTreeItem* item) {
    VFormObject* list = dialog->FindObject(VString(variable));
    EXPECT_NE(list, nullptr) << variable;
    if (!list || !item) return false;
    explorer->SelectItem(item);
    explorer->ObjectSelectionChanged(dialog, list);
    const VDragDropSettings* settings = list->GetDragDropSettings();
    EXPECT_FALSE(settings && settings->automaticDrop);
    return settings && settings->draggable && settings->automaticDrag;
  };
  VTree* tables = explorer->GetPageList(kExplorerPageTables);
  EXPECT_TRUE(draggableAfterSelecting("explo_lh_file", tables->GetItemAt(1)));
  // A field leaves for a form editor.
  EXPECT_TRUE(draggableAfterSelecting("explo_lh_file", tables->GetItemAt(1)->GetSubList()->GetItemAt(1)));

  explorer->ShowPage(kExplorerPageForms);
  VTree* forms = explorer->GetPageList(kExplorerPageForms);
  EXPECT_TRUE(draggableAfterSelecting("explo_lh_form", forms->GetItemAt(1)->GetSubList()->GetItemAt(1)));
  EXPECT_FALSE(draggableAfterSelecting("explo_lh_form", forms->GetItemAt(1)));
  EXPECT_FALSE(draggableAfterSelecting("explo_lh_form", forms->GetItemAt(2)));

  explorer->ShowPage(kExplorerPageMethods);
  VTree* methods = explorer->GetPageList(kExplorerPageMethods);
  EXPECT_TRUE(draggableAfterSelecting("explo_lh_method", methods->GetItemAt(1)->GetSubList()->GetItemAt(1)));
  EXPECT_FALSE(draggableAfterSelecting("explo_lh_method", methods->GetItemAt(1)));
  EXPECT_FALSE(draggableAfterSelecting("explo_lh_method", methods->GetItemAt(2)->GetSubList()->GetItemAt(1)));

  explorer->ShowPage(kExplorerPageHome);
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  ASSERT_TRUE(explorer->SelectObject(beta));
  VRefPtr<VTreeItem> filed = VRefPtr<VTreeItem>::Adopt(explorer->RetainSelectedItem());
  EXPECT_TRUE(draggableAfterSelecting("explo_lh_group", filed.Get()));
  ASSERT_NE(explorer->NewGroupFromHome(), nullptr);
  VRefPtr<VTreeItem> group = VRefPtr<VTreeItem>::Adopt(explorer->RetainSelectedItem());
  EXPECT_FALSE(draggableAfterSelecting("explo_lh_group", group.Get()));
}

// "bUtil" goes to the page whose button "explo_next_bouton" names; the home page only by
// "BtnExploGroup", anything else leaves the page.
TEST_F(ExplorerWindow, TheUtilityButtonGoesToThePageItsVariableNames) {
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageTrash));
  VQzDialog* dialog = explorer->GetDialog();
  const struct {
    const char* button;
    sLONG page;
  } cases[] = {{"BtnExploForms", kExplorerPageForms},    {"BtnExploGroups", kExplorerPageForms},
               {"BtnExploGroup", kExplorerPageHome},     {"BtnExploMethods", kExplorerPageMethods},
               {"BtnExploTables", kExplorerPageTables},  {"", kExplorerPageTables},
               {"BtnExploComponents", kExplorerPagePlugins}, {"BtnExploTrash", kExplorerPageTrash},
               {"bUtil", kExplorerPageTrash}};
  for (const auto& c : cases) {
    dialog->SetTextVariable(VString("explo_next_bouton"), VString(c.button));
    explorer->ObjectClicked(dialog, 0, VString("bUtil"));
    EXPECT_EQ(explorer->GetPage(), c.page) << c.button;
  }
}

// While the window is open its form's methods may ask a field's value type, 5 for a table that
// is none; closed, the name is no longer known.
TEST_F(ExplorerWindow, TheFormsMethodsAskAFieldsTypeWhileTheWindowIsOpen) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageTables));
  EXPECT_NE(db->Database()->FindNativeMethod(VString("C_GET_FIELD_TYPE")), nullptr);
  EXPECT_EQ(db->Run("vType:=C_GET_FIELD_TYPE(1;1)"), 0);
  EXPECT_EQ(db->Number("vType"), double(kQzType_Alpha));
  EXPECT_EQ(db->Run("vType:=C_GET_FIELD_TYPE(99;1;7)"), 0);
  EXPECT_EQ(db->Number("vType"), 5);
  Explorer()->Close();
  EXPECT_EQ(db->Database()->FindNativeMethod(VString("C_GET_FIELD_TYPE")), nullptr);
}

// The runs the explorer asked the application for: code, values.
std::vector<std::array<sLONG, 3>> gPostedRuns;
void RecordRun(uLONG command, sLONG value1, sLONG value2) { gPostedRuns.push_back({sLONG(command), value1, value2}); }

// "b_C_New" is offered on the tables, forms and methods pages only; "b_C_Del" only where it acts:
// on an object that can go into the trash, and on the trash page on what the trash holds itself.
TEST_F(ExplorerWindow, TheNewAndTrashButtonsFollowThePageAndItsSelection) {
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VQzDialog* dialog = explorer->GetDialog();
  const auto enabled = [&](const char* button) { return dialog->IsObjectEnabled(VString(button), false); };
  EXPECT_TRUE(enabled("b_C_New"));
  EXPECT_FALSE(enabled("b_C_Del"));
  ObjectQz* start = Groups()->FindObjectByName(kExplorerForm, VString("Start"));
  ASSERT_TRUE(explorer->SelectObject(start));
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(enabled("b_C_Del"));
  explorer->ObjectClicked(dialog, 0, VString("b_C_Del"));
  ASSERT_TRUE(start->IsTrashed());
  // A heading takes nothing.
  explorer->SelectItem(explorer->GetPageList(kExplorerPageForms)->GetItemAt(1));
  explorer->UpdateExplorerButtons();
  EXPECT_FALSE(enabled("b_C_Del"));

  // The trash page: nothing made there; Restore only on a selected item.
  explorer->ShowPage(kExplorerPageTrash);
  EXPECT_FALSE(enabled("b_C_New"));
  EXPECT_FALSE(enabled("b_C_Del"));
  explorer->ObjectClicked(dialog, 0, VString("b_C_Del"));
  EXPECT_TRUE(start->IsTrashed());
  ASSERT_TRUE(explorer->SelectObject(start));
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(enabled("b_C_Del"));
  // Dragged out of the trash: its name as text, the object described beside it.
  EXPECT_EQ(explorer->GetSelectionDragText().ToUTF8(), "(Start)");
  auto scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  ASSERT_TRUE(explorer->PutSelectionOnScrap(*scrap));
  VString text;
  EXPECT_TRUE(scrap->GetText(text) && text.ToUTF8() == "(Start)");
  VExplorerCollection dragged(Groups());
  EXPECT_TRUE(ReadExplorerObjectsFromScrap(*scrap, dragged));
  explorer->ObjectClicked(dialog, 0, VString("b_C_Del"));
  EXPECT_FALSE(start->IsTrashed());

  const struct {
    sLONG page;
    bool canNew;
  } pages[] = {{kExplorerPageTables, true},    {kExplorerPageMethods, true}, {kExplorerPageConstants, false},
               {kExplorerPageCommands, false}, {kExplorerPagePlugins, false}, {kExplorerPageHome, false}};
  for (const auto& page : pages) {
    explorer->ShowPage(page.page);
    EXPECT_EQ(enabled("b_C_New"), page.canNew) << page.page;
    // The action button has something to do on the methods and home pages (and the forms').
    EXPECT_EQ(enabled("b_C_Action"), page.page == kExplorerPageMethods || page.page == kExplorerPageHome) << page.page;
  }
  // A project method selected on the methods page goes into the trash.
  explorer->ShowPage(kExplorerPageMethods);
  ASSERT_TRUE(explorer->SelectObject(Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")))));
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(enabled("b_C_Del"));
  EXPECT_TRUE(explorer->GetCommandStates().properties);
}

// The methods menu: the entries that act on one method only for one selected, the batch and the
// Web Services wizard only under "b_C_Action"; a run goes to the application's process.
TEST_F(ExplorerWindow, TheMethodsMenuOffersWhatTheSelectionTakes) {
  static std::vector<VQzDatabase*> wizards;
  wizards.clear();
  VExplorerCommandHooks hooks;
  hooks.soapWizard = [](VQzDatabase* database) { wizards.push_back(database); };
  SetExplorerCommandHooks(hooks);
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  const auto offered = [&](bool contextual) {
    std::set<std::string> ids;
    for (const VString& id : explorer->GetOfferedMenuCommands(true, contextual)) ids.insert(id.ToUTF8());
    return ids;
  };
  const sLONG beta = db->Database()->GetMethodList()->FindIdByName(VString("Beta"));
  ASSERT_TRUE(explorer->SelectObject(Groups()->FindMethodObject(beta)));
  std::set<std::string> contextual = offered(true);
  for (const char* id : {"exploEdit", "exploProperties", "exploRun"}) EXPECT_EQ(contextual.count(id), 1u) << id;
  // Delete puts into the trash; nothing asks for new methods, callers or dependencies here.
  EXPECT_EQ(contextual.count("exploDelete"), 1u);
  for (const char* id : {"exploSOAP", "exploBatch", "exploRename", "exploNew", "exploCallers", "exploDependencies"})
    EXPECT_EQ(contextual.count(id), 0u) << id;
  std::set<std::string> action = offered(false);
  EXPECT_EQ(action.count("exploSOAP"), 1u);
  EXPECT_EQ(action.count("exploBatch"), 1u);
  SetExplorerMethodRenamer(&AskRename);
  EXPECT_EQ(offered(true).count("exploRename"), 1u);
  SetExplorerMethodRenamer(nullptr);
  EXPECT_TRUE(explorer->RunMethodsMenuCommand(VString("exploSOAP")));
  EXPECT_EQ(wizards, std::vector<VQzDatabase*>{db->Database()});

  // A database method is edited, never run as the project method of its kind's number.
  VTree* methods = explorer->GetPageList(kExplorerPageMethods);
  VTree* databaseMethods = nullptr;
  for (sLONG i = 1; i <= methods->GetItemCount(); ++i)
    if (methods->GetItemAt(i)->GetUserData() == reinterpret_cast<void*>(intptr_t(-1)))
      databaseMethods = methods->GetItemAt(i)->GetSubList();
  ASSERT_TRUE(databaseMethods && databaseMethods->HasItems());
  methods->GetItemAt(1)->SetCollapsed(true);
  explorer->SelectItem(databaseMethods->GetItemAt(1));
  contextual = offered(true);
  EXPECT_EQ(contextual.count("exploEdit"), 1u);
  EXPECT_EQ(contextual.count("exploRun"), 0u);
  EXPECT_FALSE(explorer->RunMethodsMenuCommand(VString("exploRun")));
  // A heading offers nothing that acts on a method.
  explorer->SelectItem(methods->GetItemAt(1));
  contextual = offered(true);
  for (const char* id : {"exploRun", "exploProperties", "exploCopy"}) EXPECT_EQ(contextual.count(id), 0u) << id;

  // Run: the application is asked to run the method.
  gPostedRuns.clear();
  hooks.postToApplication = &RecordRun;
  SetExplorerCommandHooks(hooks);
  ASSERT_TRUE(explorer->SelectObject(Groups()->FindMethodObject(beta)));
  EXPECT_TRUE(explorer->RunMethodsMenuCommand(VString("exploRun")));
  EXPECT_EQ(gPostedRuns, (std::vector<std::array<sLONG, 3>>{{sLONG(MakeOsType('E', 'X', 'E', 'N')), 0, beta}}));
  SetExplorerCommandHooks({});
}

// "Open" opens the selection: a form in the form editor, a project method in the method editor;
// a heading and a project form's item on the methods page (its form method, which no editor
// shows) open nothing.
TEST_F(ExplorerWindow, OpenEditsTheSelectedFormOrMethod) {
  std::vector<sLONG> methodsOpened, formsOpened;
  SetCodeDescriptorEditorOpener([&](const VCodeDescriptor& descriptor) {
    methodsOpened.push_back(descriptor.GetIdentifier());
    return true;
  });
  SetFormEditorOpener([&](VQzDatabase*, VDBQzTableProxy* table, sLONG key) {
    EXPECT_EQ(table, nullptr);
    formsOpened.push_back(key);
    return true;
  });
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  VQzDialog* dialog = explorer->GetDialog();
  VTree* methods = explorer->GetPageList(kExplorerPageMethods);
  const sLONG beta = db->Database()->GetMethodList()->FindIdByName(VString("Beta"));
  ASSERT_TRUE(explorer->SelectObject(Groups()->FindMethodObject(beta)));
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  explorer->SelectItem(methods->GetItemAt(1));
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  VTree* formMethods = nullptr;
  for (sLONG i = 1; i <= methods->GetItemCount(); ++i)
    if (methods->GetItemAt(i)->GetTextRef().ToUTF8() == "Project Form Methods") formMethods = methods->GetItemAt(i)->GetSubList();
  ASSERT_NE(formMethods, nullptr);
  ASSERT_TRUE(formMethods->HasItems());
  methods->GetItemAt(1)->SetCollapsed(true);
  explorer->SelectItem(formMethods->GetItemAt(1));
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  EXPECT_EQ(methodsOpened, std::vector<sLONG>{beta});

  explorer->ShowPage(kExplorerPageForms);
  VTree* forms = explorer->GetPageList(kExplorerPageForms);
  explorer->SelectItem(forms->GetItemAt(2));
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  explorer->SelectItem(forms->GetItemAt(1)->GetSubList()->GetItemAt(1));
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  VFormList* projectForms = db->Database()->GetProjectFormList();
  EXPECT_EQ(formsOpened, std::vector<sLONG>{projectForms->GetKeyAtIndex(projectForms->FindFormByName(VString("Start")))});
  SetCodeDescriptorEditorOpener(nullptr);
  SetFormEditorOpener(nullptr);
}

TEST_F(ExplorerWindow, ThePageMenuMarksThePageOnShow) {
  SetDesignMenuResourcesFolder(QZ_SOURCE_DIR "/app/Resources");
  BuildDesignMenuBars();
  auto marked = [](sLONG item) {
    sLONG found = 0;
    vuzorere::MenuHandle menu = GetMenuForCommand(MenuCommand((161 << 16) | item), found);
    return menu && vuzorere::GetItemMark(menu, found) != 0;
  };
  ASSERT_TRUE(Explorer()->Open(kExplorerPageForms));
  EXPECT_TRUE(marked(3));
  Explorer()->ShowPage(kExplorerPageTrash);
  EXPECT_FALSE(marked(3));
  EXPECT_TRUE(marked(8));
  // In front, the explorer has no use for File's Save and Revert, nor for Find's items; they come
  // back as they were when it goes behind, or closes.
  const MenuCommand save((1400 << 16) | 8), revert((1400 << 16) | 10), find((151 << 16) | 1), replace((151 << 16) | 8);
  const MenuCommand saveAll((1400 << 16) | 9);
  SetMenuItemEnabled(revert, false);
  ASSERT_TRUE(IsCommandEnabled(save));
  VQzDialog* dialog = Explorer()->GetDialog();
  InstallScheduler();  // the process has its menu bar
  Explorer()->FormActivated(dialog);
  // Its process shows the design bar with the Window menu.
  ASSERT_NE(GetBuiltInMenuBar(2), nullptr);
  EXPECT_EQ(GetProcessMenuBar(CurrentProcessNumber()), GetBuiltInMenuBar(2));
  for (MenuCommand command : {save, revert, find, replace}) EXPECT_FALSE(IsCommandEnabled(command)) << command;
  EXPECT_TRUE(IsCommandEnabled(saveAll));
  Explorer()->FormActivated(dialog);
  Explorer()->FormDeactivated(dialog);
  for (MenuCommand command : {save, find, replace}) EXPECT_TRUE(IsCommandEnabled(command)) << command;
  EXPECT_FALSE(IsCommandEnabled(revert));
  SetMenuItemEnabled(revert, true);
  Explorer()->FormActivated(dialog);
  Explorer()->Close();
  for (MenuCommand command : {save, revert, find, replace}) EXPECT_TRUE(IsCommandEnabled(command)) << command;
  EXPECT_FALSE(marked(8));
  UninstallScheduler();
  ClearDesignMenus();
}

int gNoticesSent = 0;

TEST_F(ExplorerWindow, AFormMadeElsewhereShowsAndTheSelectionStays) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageForms));
  ObjectQz* start = Groups()->FindObjectByName(kExplorerForm, VString("Start"));
  ASSERT_TRUE(Explorer()->SelectObject(start));
  VFormList* forms = db->Database()->GetProjectFormList();
  ASSERT_NE(forms, nullptr);
  ASSERT_TRUE(forms->AddForm(9001, VString("Later")));
  gNoticesSent = 0;
  SetStructInfoSender([](const VStructInfo&) {
    gNoticesSent += 100;
    return VE_OK;
  });
  RefreshTableInExplorerLists(db->Database(), 0, 9001, true);
  EXPECT_EQ(gNoticesSent, 0) << "a standalone database tells nobody";
  // A client of a server tells the others, when asked to.
  db->Database()->GetEngineDatabase()->SetRemote(true);
  RefreshTableInExplorerLists(db->Database(), 0, 9001, false);
  EXPECT_EQ(gNoticesSent, 0);
  SetStructInfoSender([](const VStructInfo& notice) {
    gNoticesSent += notice.action == 0x30000 && notice.id == 9001 && notice.table_id == 0 ? 1 : 100;
    return VE_OK;
  });
  RefreshTableInExplorerLists(db->Database(), 0, 9001, true);
  db->Database()->GetEngineDatabase()->SetRemote(false);
  SetStructInfoSender(nullptr);
  EXPECT_EQ(gNoticesSent, 1);
  std::vector<std::string> names;
  VTree* list = Explorer()->GetPageList(kExplorerPageForms);
  WalkTreeItems(list, false, [&](VTreeItem* item, sLONG) {
    names.push_back(item->GetTextRef().ToUTF8());
    return true;
  });
  EXPECT_NE(std::find(names.begin(), names.end(), "Later"), names.end());
  EXPECT_EQ(Explorer()->GetSelectedObject(), start);
}

// The explorer's lists are the design process's: a form changed in another process is posted to
// it ('UPFL', the table and the form key), which refreshes them when it takes the command.
// A method's change: the other clients are told with its code id; what they tell is followed.
TEST_F(ExplorerWindow, AMethodChangeIsToldToTheOtherClientsAndTheirsAreFollowed) {
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  const sLONG beta = db->Database()->GetMethodList()->FindIdByName(VString("Beta"));
  static std::vector<VStructInfo> sent;
  sent.clear();
  SetStructInfoSender([](const VStructInfo& notice) {
    sent.push_back(notice);
    return VE_OK;
  });
  RefreshProjectItemsInExplorerLists(db->Database(), beta, true);
  EXPECT_TRUE(sent.empty()) << "a standalone database tells nobody";
  db->Database()->GetEngineDatabase()->SetRemote(true);
  RefreshProjectItemsInExplorerLists(db->Database(), beta, false);
  EXPECT_TRUE(sent.empty());
  RefreshProjectItemsInExplorerLists(db->Database(), beta, true);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, 0x40000);
  EXPECT_EQ(sent[0].id, beta);
  EXPECT_EQ(sent[0].parameter, 2);
  EXPECT_EQ(sent[0].table_id, 0);
  // Heard from another client: the lists are read again; a notice of another kind is left alone.
  int refreshes = 0;
  const sLONG connection = Groups()->GetRefreshSignal().Connect([&] { ++refreshes; });
  for (const auto& [action, expected] : std::vector<std::pair<sLONG, int>>{{0x40000, 1}, {0x30000, 2}, {0x50000, 2}}) {
    VValueBag bag;
    VStructInfo(action, beta, 0).WriteToBag(bag);
    EXPECT_TRUE(ApplyStructureNotice(db->Database(), bag));
    EXPECT_EQ(refreshes, expected) << std::hex << action;
  }
  Groups()->GetRefreshSignal().Disconnect(connection);
  db->Database()->GetEngineDatabase()->SetRemote(false);
  SetStructInfoSender(nullptr);
}

TEST_F(ExplorerWindow, AFormChangedInAnotherProcessIsPostedToTheDesignProcess) {
  InstallScheduler();
  ASSERT_TRUE(Explorer()->Open(kExplorerPageForms));
  ASSERT_TRUE(db->Database()->GetProjectFormList()->AddForm(9002, VString("Elsewhere")));
  static VQzDatabase* database;
  static sLONG taken[3];
  database = db->Database();
  taken[0] = taken[1] = taken[2] = -1;
  const sLONG design = NewProcess(VString("design"), [](void*) {
    VRefPtr<VQzEvent> event = WaitNextProcessEvent(600, 1 << 10);
    if (!event || !event->GetCommand()) return;
    taken[0] = sLONG(event->GetCommand()->code);
    taken[1] = event->GetCommand()->value1;
    taken[2] = event->GetCommand()->value2;
    RefreshTableInExplorerLists(database, taken[1], taken[2], false);
  }, 1, 256 * 1024, 0, nullptr);
  ASSERT_GT(design, 0);
  SetDesignProcessNumber(design);
  SchedulerRound(false, true);
  ASSERT_NE(CurrentProcessNumber(), design);
  // A client of a server: the notice goes once, from the process that made the change.
  gNoticesSent = 0;
  SetStructInfoSender([](const VStructInfo& notice) {
    gNoticesSent += notice.action == 0x30000 && notice.id == 9002 ? 1 : 100;
    return VE_OK;
  });
  db->Database()->GetEngineDatabase()->SetRemote(true);
  RefreshTableInExplorerLists(database, 0, 9002, true);
  for (int i = 0; i < 200 && ProcessExists(design); ++i) SchedulerRound(false, true);
  db->Database()->GetEngineDatabase()->SetRemote(false);
  SetStructInfoSender(nullptr);
  EXPECT_EQ(gNoticesSent, 1);
  EXPECT_EQ(taken[0], sLONG(kExplorerRefreshFormsCommand));
  EXPECT_EQ(taken[1], 0);
  EXPECT_EQ(taken[2], 9002);
  std::vector<std::string> names;
  VTree* list = Explorer()->GetPageList(kExplorerPageForms);
  WalkTreeItems(list, false, [&](VTreeItem* item, sLONG) {
    names.push_back(item->GetTextRef().ToUTF8());
    return true;
  });
  EXPECT_NE(std::find(names.begin(), names.end(), "Elsewhere"), names.end());
  SetDesignProcessNumber(-1);
  EXPECT_EQ(GetDesignProcessNumber(), -1);
  UninstallScheduler();
}

// A method renamed and a form made elsewhere than in the explorer (a menu, a wizard, the search's
// replace, a method of the application): the method and form lists tell, the design process is
// posted one command for both, and following it the explorer's pages list them.
TEST_F(ExplorerWindow, MethodsAndFormsChangedOutsideTheExplorerAreListedOnceTheDesignProcessFollows) {
  InstallScheduler();
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  static VQzDatabase* database;
  static std::vector<sLONG> taken;
  database = db->Database();
  taken.clear();
  const sLONG design = NewProcess(VString("design"), [](void*) {
    // Every command that comes in a while: one is posted for the two changes.
    while (VRefPtr<VQzEvent> event = WaitNextProcessEvent(60, 1 << 10)) {
      if (!event->GetCommand()) continue;
      taken.push_back(sLONG(event->GetCommand()->code));
      FollowDesignListChanges(database);
    }
  }, 1, 256 * 1024, 0, nullptr);
  ASSERT_GT(design, 0);
  SetDesignProcessNumber(design);
  InstallDesignListFollower(true);
  VMethodList* methods = db->Database()->GetMethodList();
  const sLONG beta = methods->FindIdByName(VString("Beta"));
  ASSERT_NE(beta, 0);
  ASSERT_TRUE(methods->RenameMethod(beta, VString("Gamma")));
  ASSERT_TRUE(db->Database()->GetProjectFormList()->AddForm(9003, VString("MadeElsewhere")));
  for (int i = 0; i < 400 && ProcessExists(design); ++i) SchedulerRound(false, true);
  InstallDesignListFollower(false);
  SetDesignProcessNumber(-1);
  EXPECT_EQ(taken, std::vector<sLONG>{sLONG(kExplorerRefreshListsCommand)});
  auto names = [this](sLONG page) {
    std::vector<std::string> out;
    WalkTreeItems(Explorer()->GetPageList(page), false, [&](VTreeItem* item, sLONG) {
      out.push_back(item->GetTextRef().ToUTF8());
      return true;
    });
    return out;
  };
  const std::vector<std::string> listed = names(kExplorerPageMethods);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Gamma"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "Beta"), listed.end());
  const std::vector<std::string> forms = names(kExplorerPageForms);
  EXPECT_NE(std::find(forms.begin(), forms.end(), "MadeElsewhere"), forms.end());
  UninstallScheduler();
}

// An editor window of a process, as the registry sees it.
class ClosingEditor : public IDesignEditorWindow {
 public:
  explicit ClosingEditor(sLONG process) : fProcess(process) { RegisterDesignEditorWindow(this); }
  ~ClosingEditor() override { UnregisterDesignEditorWindow(this); }
  sLONG GetProcess() const override { return fProcess; }
  void BringToFront() override {}
  void SetTitle(const VString&) override {}
  void HandleEditorCommand(uLONG command, sLONG) override {
    if (command != kEditorCommandClose) return;
    closed = true;
    UnregisterDesignEditorWindow(this);
  }
  bool closed = false;

 private:
  sLONG fProcess;
};

// The modifiers the program saw last, as the window server reported them with a key.
void HoldModifiers(uLONG modifiers) {
  GetWindowServer()->InjectKey(kKeyShift, modifiers);
  while (VApplication::ProcessWindowEvents(0)) {
  }
}

TEST_F(ExplorerWindow, ClosedWithAltItTakesTheOtherDesignWindowsOfItsProcess) {
  ClosingEditor mine(CurrentProcessNumber()), elsewhere(CurrentProcessNumber() + 7);
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  Explorer()->Close();
  EXPECT_FALSE(mine.closed);
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  HoldModifiers(kWSModAlt);
  Explorer()->Close();
  EXPECT_TRUE(mine.closed);
  EXPECT_FALSE(elsewhere.closed);
  EXPECT_FALSE(Explorer()->IsOpen());
  // Alt let go, in a window that takes the key, for the tests after this one.
  ASSERT_TRUE(Explorer()->Open(kExplorerPageMethods));
  HoldModifiers(0);
  EXPECT_EQ(VEventMgr::GetCurrentModifiers(), 0u);
  Explorer()->Close();
}

}  // namespace

namespace {

const char* kTablesStructure = R"(<base name="Tables" uuid="5A1E0C0DE0000000000000000000D1AA">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
  <table name="Shop"><field name="town" type="10" limiting_length="40"/></table>
</base>)";

class ExplorerTables : public ExplorerSessionTest {
 protected:
  void SetUp() override { OpenExplorerSession(kTablesStructure); }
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
  // Filled at this stamp already: a refresh touches no item.
  VTreeItem* before = list->GetItemAt(2);
  EXPECT_FALSE(explorer->RefreshStructureLists());
  EXPECT_EQ(list->GetItemAt(2), before);
  // Renamed behind the explorer's back: the next refresh follows, keeping what the user had.
  ASSERT_EQ(SetTableName(shop->GetTable(), VString("Warehouse"), db->Database(), nullptr), VE_OK);
  EXPECT_TRUE(explorer->RefreshStructureLists());
  EXPECT_EQ(list->GetItemAt(2), before);
  EXPECT_EQ(list->GetItemAt(2)->GetTextRef().ToUTF8(), "Warehouse");
  EXPECT_FALSE(list->GetItemAt(2)->IsCollapsed());
  EXPECT_EQ(explorer->GetSelectedObject(), shop);
  EXPECT_FALSE(explorer->RefreshStructureLists());
}

VTree* TableNamesOnly(VQzDatabase* database, sLONG kind, sLONG, const VString&) {
  VObjectsLists* lists = kind == kListTableNames ? VObjectsLists::Get(database, true) : nullptr;
  return lists ? lists->GetTablesList() : nullptr;
}

// An open method editor's pane of a table's fields is titled with the table's name: renamed in
// the explorer, the title follows; a refused name leaves it.
class ExplorerTablesAndEditor : public ExplorerSessionTest {
 protected:
  void SetUp() override { OpenExplorerSession(kTablesStructure, {{"methods/Greet.txt", "$a:=1"}}); }
};

TEST_F(ExplorerTablesAndEditor, AMethodEditorsTablePaneFollowsTheTablesRename) {
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  if (!database->GetUserPreferences()) database->CreateUserPreferences();
  SetMethodEditorListSource(&TableNamesOnly);
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(database, VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  ASSERT_TRUE(editor->ShowInPane(1, kListTable, 2));  // Shop's fields
  auto title = [editor] {
    VString text;
    editor->GetDialog()->GetObjectTitle(VString("me_titre2"), false, text);
    return text.ToUTF8();
  };
  ASSERT_EQ(title(), "Shop");
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageTables));
  ASSERT_TRUE(explorer->SelectObject(GetGroupMgr(db->Database())->FindTableObject(2)));
  EXPECT_TRUE(explorer->RenameSelected(VString("Store")));
  EXPECT_EQ(title(), "Store");
  EXPECT_FALSE(explorer->RenameSelected(VString("Item")));
  EXPECT_EQ(title(), "Store");
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
  SetMethodEditorListSource(nullptr);
}

// The folders as the method editor's list source names them: each group's number and its name as
// its pane's title.
VTree* FolderNamesOnly(VQzDatabase* database, sLONG kind, sLONG, const VString&) {
  static VRefPtr<VTree> names;
  GroupMgr* groups = kind == kListFolderNames ? GetGroupMgr(database) : nullptr;
  if (!groups) return nullptr;
  names = VRefPtr<VTree>::Adopt(new VTree(database));
  for (const auto& [id, group] : groups->GetList(kExplorerGroup)->GetMap()) {
    auto item = VRefPtr<VTreeItem>::Adopt(names->AddNewItem(group->GetNameText(), id, 0, nullptr, 0));
    item->SetLongProperty(VString("X"), id);
    item->SetTextProperty(VString("title"), group->GetNameText());
  }
  return names.Get();
}

TEST_F(ExplorerTablesAndEditor, AMethodEditorsFolderPaneFollowsTheFoldersRename) {
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  if (!database->GetUserPreferences()) database->CreateUserPreferences();
  ObjectQzGroup* group = GetGroupMgr(database)->CreateGroup(VString("Tools"), false);
  ASSERT_NE(group, nullptr);
  SetMethodEditorListSource(&FolderNamesOnly);
  VString error;
  MethodEditorWindow* editor = MethodEditorWindow::Open(database, VString("Greet"), nullptr, &error);
  ASSERT_NE(editor, nullptr) << error.ToUTF8();
  ASSERT_TRUE(editor->ShowInPane(1, kListOneFolder, group->GetID()));
  VString title;
  editor->GetDialog()->GetObjectTitle(VString("me_titre2"), false, title);
  ASSERT_EQ(title.ToUTF8(), "Tools");
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageHome));
  ASSERT_TRUE(explorer->SelectObject(group));
  EXPECT_TRUE(explorer->RenameSelected(VString("Helpers")));
  editor->GetDialog()->GetObjectTitle(VString("me_titre2"), false, title);
  EXPECT_EQ(title.ToUTF8(), "Helpers");
  EXPECT_EQ(editor->CloseAndStore(), MethodEditorWindow::Outcome::Unchanged);
  SetMethodEditorListSource(nullptr);
}

const char* kFieldsStructure = R"(<base name="Fields" uuid="5A1E0C0DE0000000000000000000D1AB">
  <table name="Shop"><field name="town" type="10" limiting_length="40"/><field name="kind" type="10" limiting_length="20"/></table>
</base>)";

class ExplorerFields : public ExplorerSessionTest {
 protected:
  void SetUp() override { OpenExplorerSession(kFieldsStructure); }
};

// A name typed over a field renames the field under its lock; a name the engine refuses (empty,
// or another field's of the table) leaves the field and its item as they were.
TEST_F(ExplorerFields, ANameTypedOverAFieldRenamesItOrIsNotKept) {
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageTables));
  VTree* fields = explorer->GetPageList(kExplorerPageTables)->GetItemAt(1)->GetSubList();
  VDBQzTableProxy* shop = GetGroupMgr(db->Database())->FindTableObject(1)->GetTable();
  VTreeItem* town = nullptr;
  for (sLONG i = 1; i <= fields->GetItemCount(); ++i)
    if (fields->GetItemAt(i)->GetLongProperty(VString("X")) == 1) town = fields->GetItemAt(i);
  ASSERT_NE(town, nullptr);
  ASSERT_EQ(town->GetTextRef().ToUTF8(), "town");
  const auto fieldName = [&] {
    VString name;
    GetFieldName(shop, 1, name);
    return name.ToUTF8();
  };
  for (const char* refused : {"kind", "   "}) {
    explorer->SelectItem(town);
    town->SetText(VString(refused));  // as the list's editor leaves it
    EXPECT_FALSE(explorer->RenameSelected(VString(refused))) << refused;
    EXPECT_EQ(fieldName(), "town");
    EXPECT_EQ(town->GetTextRef().ToUTF8(), "town");
  }
  explorer->SelectItem(town);
  town->SetText(VString(" city "));
  EXPECT_TRUE(explorer->RenameSelected(VString(" city ")));
  EXPECT_EQ(fieldName(), "city");
  EXPECT_EQ(town->GetTextRef().ToUTF8(), "city");
  EXPECT_EQ(town->GetParentTree(), explorer->GetPageList(kExplorerPageTables)->GetItemAt(1)->GetSubList());
}

TEST_F(ExplorerTables, AFieldShowsItsTypeAndKeepsTheCommentTypedForIt) {
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageTables));
  VTree* list = explorer->GetPageList(kExplorerPageTables);
  VTreeItem* shop = list->GetItemAt(2);
  if (shop->SetCollapsed(false)) list->DataChanged();
  explorer->SelectItem(shop->GetSubList()->GetItemAt(1));
  explorer->UpdateCommentPane();
  sLONG field = 0;
  ObjectQz* table = explorer->GetSelectedFieldTable(&field);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetTable(), GetGroupMgr(db->Database())->FindTableObject(2)->GetTable());
  EXPECT_EQ(field, 1);
  EXPECT_EQ(explorer->GetSelectedObject(), nullptr);
  EXPECT_EQ(explorer->GetPreviewText().text.ToUTF8(), "town : Alpha 40");
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  EXPECT_FALSE(explorer->GetShownComment()->IsReadOnly());
  explorer->GetDialog()->SetTextVariable(VString("explo_comment"), VString("Where the shop is"));
  // Moving to the table writes the field's comment back.
  explorer->SelectItem(shop);
  explorer->UpdateCommentPane();
  VString stored;
  VRefPtr<VComment> comment = VCommentManager::CreateFieldComment(*db->Database(), table->GetTable(), 1, true);
  ASSERT_NE(comment.Get(), nullptr);
  comment->GetText(stored, VComment::kPlainText);
  EXPECT_EQ(stored.ToUTF8(), "Where the shop is");
}

}  // namespace

#include <cstdlib>
#include <string>

#include "design/explorer/ExplorerPreview.h"
#include "design/explorer/ObjectQzGroup.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "runtime/NumberText.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/VQzDialog.h"

namespace {

// The separators a user of that language gets, as the application takes them at start.
class StUserLanguage {
 public:
  explicit StUserLanguage(const char* lang) {
    if (const char* old = std::getenv("LANG")) fOld = old, fHad = true;
    setenv("LANG", lang, 1);
    unsetenv("LC_ALL");
    VIntlMgr* intl = VIntlMgr::Create(VIntlMgr::GetSystemDefaultDialectCode());
    VString decimal, thousands;
    intl->GetDecimalSeparator(decimal);
    intl->GetThousandsSeparator(thousands);
    intl->Release();
    InitSystemNumberSeparators(decimal, thousands);
  }
  ~StUserLanguage() {
    InitSystemNumberSeparators(VString("."), VString(","));
    if (fHad) setenv("LANG", fOld.c_str(), 1); else unsetenv("LANG");
  }

 private:
  std::string fOld;
  bool fHad = false;
};

class ExplorerPreviews : public ExplorerWindow {
 protected:
  void SetUp() override {
    ExplorerWindow::SetUp();
    fConstants = new VQzConstantList;
    VQzConstantList::Group group;
    fConstants->AddConstant(group, 15001, 1, VString("Half"), VString("1.5:R"), true);
    fConstants->AddConstant(group, 15001, 2, VString("Greeting"), VString("Hello:S"), true);
    fConstants->AddConstant(group, 15001, 3, VString("Three"), VString("3:R"), true);
    fConstants->AddConstantGroup(group, VString("Preview samples"), 15001);
    VQzConstantsManager::Get()->AddConstantList(fConstants);
  }
  void TearDown() override {
    VQzConstantsManager::Get()->RemoveConstantList(fConstants);
    fConstants->Release();
    ExplorerWindow::TearDown();
  }
  VTreeItem* ConstantItem(const char* name) {
    VTree* list = Explorer()->GetPageList(kExplorerPageConstants);
    for (VTreeItemIterator it(list); VTreeItem* theme = it.Next();) {
      if (theme->GetTextRef().ToUTF8() != "Preview samples") continue;
      if (theme->SetCollapsed(false)) list->DataChanged();
      for (VTreeItemIterator sub(theme->GetSubList()); VTreeItem* item = sub.Next();)
        if (item->GetTextRef().ToUTF8() == name) return item;
    }
    return nullptr;
  }
  // The first theme of the catalog that has commands, expanded on the page; its commands.
  static VTreeItem* ExpandFirstThemeWithCommands(VTree* list, std::vector<sLONG>& commands) {
    const VLegacyLanguage& language = VLegacyLanguage::Get();
    sLONG theme = 1;
    for (; theme <= language.CountThemes() && commands.empty(); ++theme) language.GetThemeCommands(theme, commands);
    VTreeItem* item = commands.empty() ? nullptr : list->GetItemAt(theme - 1);
    if (item && item->SetCollapsed(false)) list->DataChanged();
    return item;
  }
  void Select(VTreeItem* item) {
    Explorer()->GetDialog()->RefreshIfChanged();
    Explorer()->SelectItem(item);
    Explorer()->UpdateCommentPane();
  }
  VQzConstantList* fConstants = nullptr;
};

TEST_F(ExplorerPreviews, AConstantShowsItsValueAsTheUsersLanguageWritesIt) {
  const StUserLanguage french("fr_FR.UTF-8");
  ASSERT_EQ(GetSystemDecimalSeparator(), u',');
  ASSERT_TRUE(Explorer()->Open(kExplorerPageConstants));
  const struct {
    const char* name;
    const char* preview;
    const char* tip;
  } cases[] = {{"Half", "Half : 1,5", "Half = 1,5"},
               {"Greeting", "Greeting : \"Hello\"", "Greeting = \"Hello\""},
               {"Three", "Three : 3", "Three = 3"}};
  for (const auto& c : cases) {
    VTreeItem* item = ConstantItem(c.name);
    ASSERT_NE(item, nullptr) << c.name;
    VString tip;
    EXPECT_TRUE(item->GetTip(tip));
    EXPECT_EQ(tip.ToUTF8(), c.tip);
    Select(item);
    EXPECT_EQ(Explorer()->GetPreviewText().text.ToUTF8(), c.preview);
    EXPECT_EQ(Explorer()->GetPreviewText().boldEnd, sLONG(std::string(c.name).size() + 3));
    VPicture picture;
    Explorer()->GetDialog()->GetPictureVariable(VString("explo_preview"), picture);
    EXPECT_FALSE(picture.IsEmpty()) << c.name;
  }
  // The theme itself previews nothing; a name nobody defines shows no value.
  VTree* list = Explorer()->GetPageList(kExplorerPageConstants);
  for (VTreeItemIterator it(list); VTreeItem* theme = it.Next();)
    if (theme->GetTextRef().ToUTF8() == "Preview samples") Select(theme);
  EXPECT_TRUE(Explorer()->GetPreviewText().IsEmpty());
  VPicture none;
  Explorer()->GetDialog()->GetPictureVariable(VString("explo_preview"), none);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(ConstantPreviewText(VString("Nobody")).text.ToUTF8(), "Nobody : ");
  // The language's lists are made once: a refresh of the design objects leaves them be.
  VTreeItem* first = list->GetItemAt(1);
  Explorer()->RefreshLists();
  EXPECT_EQ(list->GetItemAt(1), first);
}

TEST_F(ExplorerPreviews, AGroupSummarisesItsMembersAndAFieldShowsItsType) {
  ObjectQzGroup* group = Groups()->CreateGroup(VString("Tools"), false);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(GroupPreviewText(*group).text.ToUTF8(), "Group : Tools");
  Groups()->MoveObjectToGroupAndSave(Groups()->FindTableObject(1), group, false, false, false);
  ObjectQz* alpha = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Alpha")));
  ObjectQz* beta = Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")));
  Groups()->MoveObjectToGroupAndSave(alpha, group, false, false, false);
  Groups()->MoveObjectToGroupAndSave(beta, group, false, false, false);
  const ExplorerPreviewText summary = GroupPreviewText(*group);
  EXPECT_EQ(summary.text.ToUTF8(), "Group : Tools 3 Objects\nTable : 1\nMethods : 2");
  EXPECT_EQ(summary.boldEnd, 13);
  EXPECT_TRUE(summary.underline);

  ASSERT_TRUE(Explorer()->Open(kExplorerPageHome));
  ASSERT_TRUE(Explorer()->SelectObject(group));
  Explorer()->UpdateCommentPane();
  EXPECT_EQ(Explorer()->GetPreviewText().text.ToUTF8(), summary.text.ToUTF8());
  VPicture shown;
  Explorer()->GetDialog()->GetPictureVariable(VString("explo_preview"), shown);
  EXPECT_FALSE(shown.IsEmpty());
  std::unique_ptr<VPicture> drawn(NewGroupPreviewPicture(VRect(0, 0, 200, 90), *group, nullptr));
  EXPECT_EQ(drawn->GetWidth(), 200);
  EXPECT_EQ(drawn->GetHeight(), 90);

  VDBQzTableProxy* item = Groups()->FindTableObject(1)->GetTable();
  EXPECT_EQ(FieldPreviewText(item, 1).text.ToUTF8(), "name : Alpha 40");
  EXPECT_TRUE(FieldPreviewText(item, 2).IsEmpty());
  EXPECT_TRUE(FieldPreviewText(item, 0).IsEmpty());
  EXPECT_TRUE(FieldPreviewText(nullptr, 1).IsEmpty());
}

TEST(ExplorerPreviewPicture, TheTextIsDrawnInBlackOnWhite) {
  ExplorerPreviewText text;
  text.text = VString("Size : 12");
  text.boldEnd = 7;
  std::unique_ptr<VPicture> picture(NewTextPreviewPicture(VRect(0, 0, 120, 40), text));
  ASSERT_FALSE(picture->IsEmpty());
  EXPECT_EQ(picture->GetWidth(), 120);
  EXPECT_EQ(picture->GetHeight(), 40);
  // Probed after drawing it: dark pixels where the line is, white below it and left of the inset.
  VRefPtr<VGraphicContext> probe = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(120, 40));
  probe->BeginUsingContext();
  probe->DrawPicture(*picture, VRect(0, 0, 120, 40));
  probe->EndUsingContext();
  const VDrawSurface* surface = probe->GetDrawSurface();
  auto dark = [&](sLONG left, sLONG top, sLONG right, sLONG bottom) {
    sLONG count = 0;
    for (sLONG y = top; y < bottom; ++y)
      for (sLONG x = left; x < right; ++x) count += surface->GetPixelColor(x, y).GetRed() < 128 ? 1 : 0;
    return count;
  };
  EXPECT_GT(dark(5, 5, 115, 22), 10);
  EXPECT_EQ(dark(0, 30, 120, 40), 0);
  EXPECT_EQ(dark(0, 0, 4, 40), 0);
  // No room to draw in: an empty picture, not an error.
  std::unique_ptr<VPicture> tiny(NewTextPreviewPicture(VRect(0, 0, 4, 4), text));
  EXPECT_TRUE(tiny->IsEmpty());
}

}  // namespace

#include <filesystem>

#include "commands/tests/CommandTestSupport.h"
#include "plugins/host/VQzPluginList.h"

namespace {

// Three commands dragged at once: their three names, each followed by a line end.
TEST_F(ExplorerPreviews, SeveralCommandsLeaveInADragOneALine) {
  InstallTreeViewServices();
  InstallShippedCatalog();
  // Its view takes several items.
  VObjectsLists::Get(db->Database(), true)->GetCommandsByThemeList()->SetMultipleSelection(true);
  ASSERT_TRUE(Explorer()->Open(kExplorerPageCommands));
  VTree* list = Explorer()->GetPageList(kExplorerPageCommands);
  std::vector<sLONG> commands;
  VTreeItem* theme = ExpandFirstThemeWithCommands(list, commands);
  ASSERT_TRUE(theme && theme->GetSubList()->GetItemCount() >= 3);
  IDisplayLink* view = DialogListView(list, Explorer()->GetDialog()->GetRecord());
  ASSERT_NE(view, nullptr);
  std::string expected;
  view->ClearSelection();
  for (sLONG n = 1; n <= 3; ++n) {
    VTreeItem* item = theme->GetSubList()->GetItemAt(n);
    view->SelectItem(item, true);
    expected += item->GetTextRef().ToUTF8() + "\r\n";
  }
  ASSERT_EQ(view->CountSelectedItems(), 3);
  EXPECT_EQ(Explorer()->GetSelectionDragText().ToUTF8(), expected);
}

// A drag of a command or a constant carries its name as text; a theme carries nothing, and the
// forms page carries its object, not text.
TEST_F(ExplorerPreviews, ConstantsAndCommandsLeaveInADragAsTheirNames) {
  InstallShippedCatalog();
  const VLegacyLanguage& language = VLegacyLanguage::Get();
  ASSERT_TRUE(Explorer()->Open(kExplorerPageCommands));
  VTree* list = Explorer()->GetPageList(kExplorerPageCommands);
  std::vector<sLONG> commands;
  VTreeItem* themeItem = ExpandFirstThemeWithCommands(list, commands);
  ASSERT_NE(themeItem, nullptr);
  Select(themeItem);
  EXPECT_TRUE(Explorer()->GetSelectionDragText().IsEmpty());
  VString commandName;
  language.GetCommandName(commands[0], commandName);
  Select(themeItem->GetSubList()->GetItemAt(1));
  EXPECT_EQ(Explorer()->GetSelectionDragText().ToUTF8(), commandName.ToUTF8());
  auto scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  ASSERT_TRUE(Explorer()->PutSelectionOnScrap(*scrap));
  VString text;
  ASSERT_TRUE(scrap->GetText(text));
  EXPECT_EQ(text.ToUTF8(), commandName.ToUTF8());

  Explorer()->ShowPage(kExplorerPageConstants);
  VTreeItem* half = nullptr;
  WalkTreeItems(Explorer()->GetPageList(kExplorerPageConstants), false, [&](VTreeItem* item, sLONG) {
    if (item->GetTextRef().ToUTF8() == "Half") half = item;
    return !half;
  });
  ASSERT_NE(half, nullptr);
  Select(half);
  EXPECT_EQ(Explorer()->GetSelectionDragText().ToUTF8(), "Half");
  Explorer()->ShowPage(kExplorerPageForms);
  EXPECT_TRUE(Explorer()->GetSelectionDragText().IsEmpty());
}

TEST_F(ExplorerPreviews, CommandsListByThemeInTheCatalogsOrderAndPreviewTheirNumberAndName) {
  InstallShippedCatalog();
  const VLegacyLanguage& language = VLegacyLanguage::Get();
  ASSERT_GT(language.CountThemes(), 1);
  ASSERT_TRUE(Explorer()->Open(kExplorerPageCommands));
  VTree* list = Explorer()->GetPageList(kExplorerPageCommands);
  ASSERT_EQ(list->GetItemCount(), language.CountThemes());
  for (sLONG theme = 1; theme <= language.CountThemes(); ++theme) {
    VString name;
    language.GetSortedThemeName(theme, name);
    EXPECT_EQ(list->GetItemAt(theme)->GetTextRef().ToUTF8(), name.ToUTF8()) << theme;
  }
  std::vector<sLONG> commands;
  VTreeItem* themeItem = ExpandFirstThemeWithCommands(list, commands);
  ASSERT_NE(themeItem, nullptr);
  VTreeItem* first = themeItem->GetSubList()->GetItemAt(1);
  EXPECT_EQ(first->GetLongProperty(VString("X")), commands[0]);
  VString commandName;
  language.GetCommandName(commands[0], commandName);
  Select(first);
  const std::string head = "(" + std::to_string(commands[0]) + ") " + commandName.ToUTF8() + "\n";
  EXPECT_EQ(Explorer()->GetPreviewText().text.ToUTF8().substr(0, head.size()), head);
  EXPECT_EQ(Explorer()->GetPreviewText().boldEnd, sLONG(VString(head.c_str()).GetLength()));
  VString tip;
  ASSERT_TRUE(first->GetTip(tip));
  EXPECT_EQ(tip.ToUTF8().substr(0, head.size() - 1) + "\r", tip.ToUTF8().substr(0, head.size()));
}

TEST_F(ExplorerPreviews, APluginShowsWhatTheHostKnowsOfIt) {
  auto plugins = VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  auto failed = std::make_unique<VQzPlugin>();
  failed->fName = VString("Charts");
  failed->fPath = std::filesystem::path("/opt/plugins/Charts.bundle");
  failed->fVersion = VString("2.1");
  failed->fCopyright = VString("(c) Charts");
  failed->fStatus = 3;
  auto builtIn = std::make_unique<VQzPlugin>();
  builtIn->fName = VString("Basics");
  builtIn->fLoaded = true;
  builtIn->fStatus = 3;  // an enabled plug-in shows no message whatever its code
  builtIn->fVersion = VString("9");
  auto hidden = std::make_unique<VQzPlugin>();
  hidden->fName = VString("Inner");
  hidden->fID = 14900;
  plugins->Append(std::move(failed));
  plugins->Append(std::move(builtIn));
  plugins->Append(std::move(hidden));
  SetHostPluginList(plugins.Get());
  ASSERT_TRUE(Explorer()->Open(kExplorerPagePlugins));
  VQzDialog* dialog = Explorer()->GetDialog();
  VTree* list = Explorer()->GetPageList(kExplorerPagePlugins);
  ASSERT_EQ(list->GetItemCount(), 2);  // the program's own is not listed
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "Basics");
  auto text = [&](const char* name) {
    VString value;
    dialog->GetTextVariable(VString(name), value);
    return value.ToUTF8();
  };
  auto number = [&](const char* name) { return dialog->GetLongVariable(VString(name)); };
  Select(list->GetItemAt(2));
  EXPECT_EQ(number("explo_plugin_enabled"), 0);
  EXPECT_EQ(number("explo_plugin_failure_code"), 3);
  EXPECT_EQ(number("explo_plugin_builtin"), 0);
  EXPECT_EQ(text("explo_plugin_name"), "Charts");
  EXPECT_EQ(text("explo_plugin_version"), "2.1");
  EXPECT_EQ(text("explo_plugin_path"), "/opt/plugins/Charts.bundle");
  EXPECT_EQ(text("explo_plugin_copyright"), "(c) Charts");
  EXPECT_EQ(text("explo_plugin_message"), "The plug-in was built for another system.");
  Select(list->GetItemAt(1));
  EXPECT_EQ(number("explo_plugin_enabled"), 1);
  EXPECT_EQ(number("explo_plugin_builtin"), 1);
  EXPECT_EQ(text("explo_plugin_name"), "Basics");
  EXPECT_EQ(text("explo_plugin_version"), "");
  EXPECT_EQ(text("explo_plugin_message"), "");
  // No plug-in: zeros and empty texts.
  SetPluginInfoFields(dialog, 7);
  EXPECT_EQ(number("explo_plugin_failure_code"), 0);
  EXPECT_EQ(text("explo_plugin_name"), "");
  SetHostPluginList(nullptr);
}

}  // namespace

namespace {

class ExplorerFormPreview : public ExplorerSessionTest {
 protected:
  void SetUp() override {
    OpenExplorerSession(kWindowStructure,
                      {{"forms/Card.json", R"({"name": "Card", "pages": [{"objects": [
  {"class": "text", "name": "t", "rect": [10, 10, 30, 100], "text": "Card"}]}]})"}});
  }
};

TEST_F(ExplorerFormPreview, AFormPreviewsAsItsPictureInTheTrashToo) {
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  ObjectQz* card = GetGroupMgr(db->Database())->FindObjectByName(kExplorerForm, VString("Card"));
  ASSERT_NE(card, nullptr);
  auto preview = [&] {
    VPicture picture;
    explorer->GetDialog()->GetPictureVariable(VString("explo_preview"), picture);
    return picture;
  };
  ASSERT_TRUE(explorer->SelectObject(card));
  explorer->UpdateCommentPane();
  EXPECT_TRUE(explorer->GetPreviewText().IsEmpty());
  const VPicture shown = preview();
  EXPECT_FALSE(shown.IsEmpty());
  ASSERT_TRUE(explorer->TrashOrPutBackSelected());
  explorer->ShowPage(kExplorerPageTrash);
  ASSERT_TRUE(explorer->SelectObject(card));
  explorer->UpdateCommentPane();
  EXPECT_FALSE(preview().IsEmpty());
}

class ExplorerTableForms : public ExplorerSessionTest {
 protected:
  void SetUp() override {
    OpenExplorerSession(kTablesStructure,
                        {{"forms/Start.json", R"({"name": "Start", "pages": [{"objects": []}]})"},
                         {"tables/Item/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"},
                         {"tables/Item/forms/List.json", R"({"name": "List", "pages": [{"objects": []}]})"}});
  }
  VTreeItem* FormItem(VTree* list, const char* name) {
    VTreeItem* found = nullptr;
    WalkTreeItems(list, false, [&](VTreeItem* item, sLONG) {
      if (item->GetTextRef().ToUTF8() == name && item->GetLongProperty(VString("X")) != 0) found = item;
      return !found;
    });
    return found;
  }
};

// A table's form is made its table's input or output form from the forms page; the mark it has
// already, and a project form, change nothing.
TEST_F(ExplorerTableForms, ATablesFormBecomesItsInputOrOutputForm) {
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VTree* page = explorer->GetPageList(kExplorerPageForms);
  VFormList* forms = GetDatabaseTableProxy(db->Database(), 1)->GetFormList();
  ASSERT_NE(forms, nullptr);
  const sLONG entry = forms->GetKeyAtIndex(forms->FindFormByName(VString("Entry")));
  const sLONG list = forms->GetKeyAtIndex(forms->FindFormByName(VString("List")));
  ASSERT_TRUE(FormItem(page, "Entry") && FormItem(page, "List") && FormItem(page, "Start"));
  explorer->SelectItem(FormItem(page, "List"));
  EXPECT_TRUE(explorer->RunObjectCommand(VString("exploInput")));
  EXPECT_EQ(forms->GetFirstSelectedValue(), list);
  EXPECT_FALSE(explorer->SetSelectedFormAsInputOrOutput(false));
  explorer->SelectItem(FormItem(page, "Entry"));
  EXPECT_TRUE(explorer->SetSelectedFormAsInputOrOutput(true));
  EXPECT_EQ(forms->GetSecondSelectedValue(), entry);
  EXPECT_EQ(forms->GetFirstSelectedValue(), list);
  EXPECT_TRUE(explorer->SetSelectedFormAsInputOrOutput(false));
  EXPECT_EQ(forms->GetFirstSelectedValue(), entry);
  VFormList* projectForms = db->Database()->GetProjectFormList();
  const sLONG before = projectForms->GetFirstSelectedValue();
  explorer->SelectItem(FormItem(page, "Start"));
  EXPECT_FALSE(explorer->SetSelectedFormAsInputOrOutput(false));
  EXPECT_EQ(projectForms->GetFirstSelectedValue(), before);
  EXPECT_FALSE(SetTableDefaultForm(db->Database(), GetDatabaseTableProxy(db->Database(), 1), 987654, false));
  EXPECT_EQ(forms->GetFirstSelectedValue(), entry);
}

// A table's input form stays out of the trash ("b_C_Del" disabled for it); the forms menu offers
// the input and output marks of a table's form, checked as they stand, and runs a form in the
// application's process.
TEST_F(ExplorerTableForms, TheInputFormIsKeptAndTheMenuMarksIt) {
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VQzDialog* dialog = explorer->GetDialog();
  VTree* page = explorer->GetPageList(kExplorerPageForms);
  VFormList* forms = GetDatabaseTableProxy(db->Database(), 1)->GetFormList();
  const sLONG list = forms->GetKeyAtIndex(forms->FindFormByName(VString("List")));
  explorer->SelectItem(FormItem(page, "List"));
  ASSERT_TRUE(explorer->SetSelectedFormAsInputOrOutput(false));
  explorer->SelectItem(FormItem(page, "List"));
  explorer->UpdateExplorerButtons();
  EXPECT_FALSE(dialog->IsObjectEnabled(VString("b_C_Del"), false));
  EXPECT_TRUE(explorer->GetCommandStates().isInput);
  EXPECT_FALSE(explorer->GetCommandStates().isOutput);
  explorer->ObjectClicked(dialog, 0, VString("b_C_Del"));
  EXPECT_FALSE(GetGroupMgr(db->Database())->FindFormObject(list)->IsTrashed());
  std::set<std::string> offered;
  for (const VString& id : explorer->GetOfferedMenuCommands(false, true)) offered.insert(id.ToUTF8());
  for (const char* id : {"exploEdit", "exploEditMethod", "exploRun", "exploInput", "exploOutput"})
    EXPECT_EQ(offered.count(id), 1u) << id;
  EXPECT_EQ(offered.count("exploGenerateRes"), 0u);  // nothing installed to export
  // A project form takes no marks.
  explorer->SelectItem(FormItem(page, "Start"));
  offered.clear();
  for (const VString& id : explorer->GetOfferedMenuCommands(false, true)) offered.insert(id.ToUTF8());
  EXPECT_EQ(offered.count("exploInput"), 0u);
  EXPECT_EQ(offered.count("exploRun"), 1u);
  // The other form of the table may go.
  explorer->SelectItem(FormItem(page, "Entry"));
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(dialog->IsObjectEnabled(VString("b_C_Del"), false));

  // Export of the dialog resources: the block the entry names.
  static std::vector<sLONG> exported;
  exported.clear();
  VExplorerCommandHooks hooks;
  hooks.exportResources = [](VQzDatabase*, sLONG block) {
    exported.push_back(block);
    return true;
  };
  SetExplorerCommandHooks(hooks);
  EXPECT_TRUE(explorer->RunFormsMenuCommand(VString("exploGenerateRes")));
  EXPECT_TRUE(explorer->RunFormsMenuCommand(VString("GenRes3")));
  EXPECT_EQ(exported, (std::vector<sLONG>{9, 3}));

  gPostedRuns.clear();
  hooks = VExplorerCommandHooks();
  hooks.postToApplication = &RecordRun;
  SetExplorerCommandHooks(hooks);
  const sLONG entry = forms->GetKeyAtIndex(forms->FindFormByName(VString("Entry")));
  EXPECT_TRUE(explorer->RunFormsMenuCommand(VString("exploRun")));
  EXPECT_EQ(gPostedRuns, (std::vector<std::array<sLONG, 3>>{{sLONG(MakeOsType('R', 'U', 'N', 'F')), 1, entry}}));
  SetExplorerCommandHooks({});
}

// On the methods page a table's form opens its form method, with Alt the form itself.
TEST_F(ExplorerTableForms, ATablesFormOnTheMethodsPageOpensWithAltAsTheForm) {
  std::vector<std::pair<VDBQzTableProxy*, sLONG>> opened;
  SetFormEditorOpener([&](VQzDatabase*, VDBQzTableProxy* table, sLONG key) {
    opened.emplace_back(table, key);
    return true;
  });
  VExplorer* explorer = VExplorer::Get(db->Database(), true);
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  VTreeItem* entry = FormItem(explorer->GetPageList(kExplorerPageMethods), "Entry");
  ASSERT_NE(entry, nullptr);
  VDBQzTableProxy* table = GetDatabaseTableProxy(db->Database(), 1);
  ASSERT_EQ(entry->GetUserData(), table);
  explorer->SelectItem(entry);
  // Its form method, which no editor shows: nothing opens.
  explorer->ObjectClicked(explorer->GetDialog(), 0, VString("bOpen"));
  EXPECT_TRUE(opened.empty());
  HoldModifiers(kWSModAlt);
  explorer->ObjectClicked(explorer->GetDialog(), 0, VString("bOpen"));
  HoldModifiers(0);
  VFormList* forms = table->GetFormList();
  EXPECT_EQ(opened, (std::vector<std::pair<VDBQzTableProxy*, sLONG>>{
                        {table, forms->GetKeyAtIndex(forms->FindFormByName(VString("Entry")))}}));
  SetFormEditorOpener(nullptr);
}

// The pane's buttons show where the selection may have a comment; there the pane is the one the
// user chose, elsewhere the preview. Collapsed, the pane shows nothing.
TEST_F(ExplorerWindow, TheCommentButtonsShowOnlyWhereTheSelectionMayHaveAComment) {
  InstallTreeViewServices();  // the lists show in their views
  RegisterCodeEditorComponent();  // the code area, as the program has it
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VQzDialog* dialog = explorer->GetDialog();
  const auto shown = [&](const char* object) { return dialog->IsObjectVisible(VString(object), false); };
  EXPECT_FALSE(shown("cShowb1"));
  EXPECT_FALSE(shown("cShowb2"));
  ObjectQz* start = Groups()->FindObjectByName(kExplorerForm, VString("Start"));
  ASSERT_TRUE(explorer->SelectObject(start));
  explorer->ObjectSelectionChanged(dialog, dialog->FindObject(VString("explo_lh_form")));
  EXPECT_TRUE(shown("cShowb1"));
  EXPECT_TRUE(shown("cShowb2"));
  // One object of the pane at a time: the preview, then the comment chosen.
  EXPECT_TRUE(shown("explo_preview"));
  EXPECT_FALSE(shown("explo_comment"));
  explorer->ObjectClicked(dialog, 0, VString("cShowb2"));
  EXPECT_EQ(explorer->GetPreviewMode(), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("cShowb2")), 1);
  EXPECT_EQ(dialog->GetLongVariable(VString("cShowb1")), 0);
  EXPECT_FALSE(shown("explo_preview"));
  EXPECT_TRUE(shown("explo_comment"));
  VString visible;
  dialog->GetTextVariable(VString("explo_item_visible"), visible);
  EXPECT_EQ(visible.ToUTF8(), "explo_comment");
  // A heading has no comment: the preview, and the choice comes back with the form.
  explorer->SelectItem(explorer->GetPageList(kExplorerPageForms)->GetItemAt(1));
  explorer->UpdateExplorerButtons();
  EXPECT_FALSE(shown("cShowb1"));
  EXPECT_EQ(explorer->GetPreviewMode(), 1);
  ASSERT_TRUE(explorer->SelectObject(start));
  explorer->UpdateExplorerButtons();
  EXPECT_EQ(explorer->GetPreviewMode(), 0);
  const struct {
    sLONG page;
    bool comments;
  } pages[] = {{kExplorerPageConstants, false}, {kExplorerPageCommands, false}, {kExplorerPageHome, false}};
  for (const auto& page : pages) {
    explorer->ShowPage(page.page);
    EXPECT_EQ(explorer->GetCommandStates().commentsPossible, page.comments) << page.page;
    EXPECT_EQ(shown("cShowb1"), page.comments) << page.page;
    EXPECT_EQ(explorer->GetPreviewMode(), 1) << page.page;
    EXPECT_TRUE(shown("explo_preview")) << page.page;
  }
  // The methods page: a project method takes a comment.
  explorer->ShowPage(kExplorerPageMethods);
  ASSERT_TRUE(explorer->SelectObject(Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Beta")))));
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(explorer->GetCommandStates().commentsPossible);
  EXPECT_EQ(explorer->GetPreviewMode(), 0);

  // Folded away, the comment and its buttons go, nothing is drawn; unfolded they come back.
  explorer->ObjectClicked(dialog, 0, VString("collapse_expand"));
  EXPECT_FALSE(explorer->IsPaneExpanded());
  EXPECT_FALSE(shown("explo_comment"));
  EXPECT_FALSE(shown("explo_preview"));
  EXPECT_FALSE(shown("cShowb1"));
  EXPECT_TRUE(explorer->GetPreviewText().IsEmpty());
  explorer->ObjectClicked(dialog, 0, VString("collapse_expand"));
  EXPECT_TRUE(explorer->IsPaneExpanded());
  EXPECT_TRUE(shown("explo_comment"));
  EXPECT_TRUE(shown("cShowb1"));

  // Previewed, a method shows its code in the code area, read-only; a table the preview with
  // "Table_Preview"; folded, neither.
  const auto paneObject = [&] {
    VString name;
    dialog->GetTextVariable(VString("explo_item_visible"), name);
    return name.ToUTF8();
  };
  explorer->ObjectClicked(dialog, 0, VString("cShowb1"));
  EXPECT_TRUE(explorer->IsCodeEditorPreviewAvailable());
  EXPECT_TRUE(shown("explo_me_editor"));
  EXPECT_FALSE(shown("explo_preview"));
  EXPECT_FALSE(shown("explo_comment"));
  EXPECT_EQ(paneObject(), "explo_me_editor");
  auto* codeObject = dynamic_cast<VFormObject_CPlugin*>(dialog->FindObject(VString("explo_me_editor")));
  auto* code = codeObject ? dynamic_cast<ICodeEditorArea*>(codeObject->GetAreaInstance()) : nullptr;
  ASSERT_NE(code, nullptr);
  VString shownCode;
  code->GetDocument().GetText(shownCode);
  EXPECT_EQ(shownCode.ToUTF8(), "$0:=2");
  EXPECT_TRUE(code->GetDocument().IsReadOnly());
  ASSERT_TRUE(explorer->SelectObject(Groups()->FindMethodObject(db->Database()->GetMethodList()->FindIdByName(VString("Alpha")))));
  explorer->UpdateExplorerButtons();
  code->GetDocument().GetText(shownCode);
  EXPECT_EQ(shownCode.ToUTF8(), "$0:=1") << "the code follows the selection";
  explorer->ObjectClicked(dialog, 0, VString("collapse_expand"));
  EXPECT_FALSE(shown("explo_me_editor"));
  explorer->ObjectClicked(dialog, 0, VString("collapse_expand"));
  explorer->ShowPage(kExplorerPageTables, false, GetDatabaseTableProxy(db->Database(), 1), 0, 0);
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(explorer->IsTablePreviewAvailable());
  EXPECT_FALSE(explorer->IsCodeEditorPreviewAvailable());
  EXPECT_TRUE(shown("explo_preview"));
  EXPECT_TRUE(shown("Table_Preview"));
  EXPECT_FALSE(shown("explo_me_editor"));
  EXPECT_EQ(paneObject(), "explo_preview");
}

// "collapse_expand" is hidden exactly while the window fills the screen, whatever the form says
// at first; the window goes back to the size it had.
TEST_F(ExplorerWindow, TheCollapseButtonIsHiddenExactlyWhileTheWindowIsMaximized) {
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VQzDialog* dialog = explorer->GetDialog();
  const VString collapse("collapse_expand");
  dialog->SetObjectVisible(collapse, false, false);
  explorer->UpdateCollapseButton();
  EXPECT_FALSE(explorer->IsMaximized());
  EXPECT_TRUE(dialog->IsObjectVisible(collapse, false));
  const VRect before = dialog->GetWindow().GetBounds();
  explorer->SetMaximized(true);
  ASSERT_TRUE(explorer->IsMaximized());
  EXPECT_FALSE(dialog->IsObjectVisible(collapse, false));
  explorer->SetMaximized(false);
  EXPECT_FALSE(explorer->IsMaximized());
  EXPECT_TRUE(dialog->IsObjectVisible(collapse, false));
  const VRect after = dialog->GetWindow().GetBounds();
  EXPECT_EQ(after.GetWidth(), before.GetWidth());
  EXPECT_EQ(after.GetHeight(), before.GetHeight());
}

// The form's methods may make a list's next click a double-click, once.
TEST_F(ExplorerWindow, AClickTheFormsMethodsMarkedIsADoubleClickOnce) {
  InstallTreeViewServices();  // the lists show in their views
  std::vector<sLONG> opened;
  SetFormEditorOpener([&](VQzDatabase*, VDBQzTableProxy*, sLONG key) {
    opened.push_back(key);
    return true;
  });
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VQzDialog* dialog = explorer->GetDialog();
  ASSERT_TRUE(explorer->SelectObject(Groups()->FindObjectByName(kExplorerForm, VString("Start"))));
  VFormObject* list = dialog->FindObject(VString("explo_lh_form"));
  ASSERT_NE(list, nullptr);
  explorer->HandleMouseEvent(dialog, list, nullptr);
  EXPECT_TRUE(opened.empty());
  dialog->SetLongVariable(VString("doubleclicklist"), 1);
  explorer->HandleMouseEvent(dialog, list, nullptr);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(dialog->GetLongVariable(VString("doubleclicklist")), 0);
  explorer->HandleMouseEvent(dialog, list, nullptr);
  EXPECT_EQ(opened.size(), 1u);
  SetFormEditorOpener(nullptr);
}

// While the trash page shows, the other pages' buttons take what is dragged out of the trash:
// it comes back, once; a drag that no longer describes the trash does nothing.
TEST_F(ExplorerWindow, WhatLeavesTheTrashOnAnotherPagesButtonComesBack) {
  InstallTreeViewServices();  // the lists show in their views
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VQzDialog* dialog = explorer->GetDialog();
  ObjectQz* start = Groups()->FindObjectByName(kExplorerForm, VString("Start"));
  ASSERT_TRUE(explorer->SelectObject(start));
  ASSERT_TRUE(explorer->TrashOrPutBackSelected());
  const auto droppable = [&](const char* button) {
    VFormObject* object = dialog->FindObject(VString(button));
    return object && object->IsDroppable();
  };
  EXPECT_FALSE(droppable("BtnExploForms"));
  // Over the trash button, the stored trash's stamp is noted; a click after its pop-up only tells
  // whether the trash holds something.
  EXPECT_FALSE(Groups()->IsTrashUnchanged());
  explorer->ObjectMouseEntered(dialog, dialog->FindObject(VString("BtnExploTrash")));
  EXPECT_TRUE(Groups()->IsTrashUnchanged());
  dialog->SetLongVariable(VString("explo_etat_corbeille"), 0);
  dialog->SetLongVariable(VString("popup_value2"), 1);
  explorer->ObjectClicked(dialog, 0, VString("BtnExploTrash"));
  EXPECT_EQ(explorer->GetPage(), kExplorerPageForms);
  EXPECT_EQ(dialog->GetLongVariable(VString("explo_etat_corbeille")), 1);
  EXPECT_EQ(dialog->GetLongVariable(VString("popup_value2")), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("BtnExploTrash")), 0);
  // A long click after the pop-up, as the dialog delivers it, does the same, and without the
  // pop-up it only resets the button; the page stays, and the open window's next click (no hit
  // follows a long click there) shows the trash.
  for (const sLONG popup : {1, 0}) {
    SCOPED_TRACE(popup);
    dialog->SetLongVariable(VString("explo_etat_corbeille"), 0);
    dialog->SetLongVariable(VString("popup_value2"), popup);
    dialog->SetLongVariable(VString("BtnExploTrash"), 1);
    dialog->FindObject(VString("BtnExploTrash"))->RaiseEvent(39, 0, true, true);
    EXPECT_EQ(explorer->GetPage(), kExplorerPageForms);
    EXPECT_EQ(dialog->GetLongVariable(VString("explo_etat_corbeille")), popup);
    EXPECT_EQ(dialog->GetLongVariable(VString("popup_value2")), 0);
    EXPECT_EQ(dialog->GetLongVariable(VString("BtnExploTrash")), 0);
  }
  explorer->ObjectClicked(dialog, 0, VString("BtnExploTrash"));
  EXPECT_EQ(explorer->GetPage(), kExplorerPageTrash);
  explorer->ShowPage(kExplorerPageForms);
  EXPECT_FALSE(droppable("BtnExploForms"));
  explorer->ShowPage(kExplorerPageTrash);
  for (const char* button : {"BtnExploForms", "BtnExploGroups", "BtnExploMethods"}) EXPECT_TRUE(droppable(button)) << button;
  EXPECT_FALSE(droppable("BtnExploTrash"));
  ASSERT_TRUE(explorer->SelectObject(start));

  // Out of the trash the names are text of kind 3.
  auto scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  {
    VDragContext begin(46, scrap.Get(), 0, nullptr);
    explorer->ObjectBeginDrag(dialog, dialog->FindObject(VString("explo_lh_trash")), nullptr);
    EXPECT_EQ(begin.GetKind(), 3);
  }
  {
    VDragContext over(21, scrap.Get(), 0, nullptr);
    explorer->ObjectDragOver(dialog, dialog->FindObject(VString("BtnExploTrash")), nullptr);
    EXPECT_EQ(over.GetUserValue(), 0);
    explorer->ObjectDragOver(dialog, dialog->FindObject(VString("BtnExploForms")), nullptr);
    EXPECT_EQ(over.GetUserValue(), 1);
  }
  {
    VDragContext drop(16, scrap.Get(), 1, nullptr);
    explorer->ObjectDrop(dialog, dialog->FindObject(VString("BtnExploTrash")), nullptr);
    EXPECT_TRUE(start->IsTrashed());
    explorer->ObjectDrop(dialog, dialog->FindObject(VString("BtnExploForms")), nullptr);
  }
  EXPECT_FALSE(start->IsTrashed());
  EXPECT_EQ(start->GetNameText().ToUTF8(), "Start");
  // Dropped again, it describes an object that is no longer in the trash.
  EXPECT_FALSE(explorer->DropOnPageButton(VString("BtnExploForms"), *scrap));
  EXPECT_FALSE(start->IsTrashed());
  // Text of the other pages is of kind 2.
  explorer->ShowPage(kExplorerPageCommands);
  VTree* commands = explorer->GetPageList(kExplorerPageCommands);
  VTreeItem* command = nullptr;
  for (VTreeItemIterator it(commands); VTreeItem* theme = it.Next();)
    if (theme->GetSubList() && theme->GetSubList()->HasItems()) {
      command = theme->GetSubList()->GetItemAt(1);
      break;
    }
  ASSERT_NE(command, nullptr);
  explorer->SelectItem(command);
  VDragContext begin(46, scrap.Get(), 0, nullptr);
  explorer->ObjectBeginDrag(dialog, dialog->FindObject(VString("explo_lh_command")), nullptr);
  EXPECT_EQ(begin.GetKind(), 2);
}

// A field leaves the tables page as the field list a form editor takes; a table as the
// explorer's object.
// The trash button of the open window held still past the double-click time: its idle steps,
// which the design windows' loop gives, see the hold; it is a long click and no click, and the
// next click shows the trash.
TEST_F(ExplorerWindow, TheTrashButtonHeldStillInTheOpenWindowIsALongClick) {
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VQzDialog* dialog = explorer->GetDialog();
  const WindowID native = dialog->GetWindow().GetNativeWindow();
  VRect bounds;
  dialog->FindObject(VString("BtnExploTrash"))->GetWindowBounds(bounds);
  const sLONG x = bounds.GetLeft() + bounds.GetWidth() / 2, y = bounds.GetTop() + bounds.GetHeight() / 2;
  const auto pump = [] {
    while (VApplication::ProcessWindowEvents(0)) {
    }
  };
  dialog->SetLongVariable(VString("explo_etat_corbeille"), 1);
  dialog->SetLongVariable(VString("popup_value2"), 1);
  server.InjectMouseButton(native, x, y, kWSButtonLeft, true, 0);
  pump();
  clock.AdvanceMilliseconds(700);
  IdleProcessDialogRecords();
  server.InjectMouseButton(native, x, y, kWSButtonLeft, false, 0);
  pump();
  EXPECT_EQ(explorer->GetPage(), kExplorerPageForms);
  // The pop-up's use is taken back: the empty trash shows so.
  EXPECT_EQ(dialog->GetLongVariable(VString("explo_etat_corbeille")), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("popup_value2")), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("BtnExploTrash")), 0);
  for (bool down : {true, false}) server.InjectMouseButton(native, x, y, kWSButtonLeft, down, 0);
  pump();
  EXPECT_EQ(explorer->GetPage(), kExplorerPageTrash);
}

TEST_F(ExplorerWindow, AFieldLeavesTheTablesPageForAFormEditor) {
  InstallTreeViewServices();  // the lists show in their views
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageTables));
  VTree* tables = explorer->GetPageList(kExplorerPageTables);
  ASSERT_TRUE(tables->HasItems());
  VTreeItem* table = tables->GetItemAt(1);
  ASSERT_TRUE(table->GetSubList() && table->GetSubList()->HasItems());
  explorer->SelectItem(table->GetSubList()->GetItemAt(1));
  auto scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  ASSERT_TRUE(explorer->PutSelectionOnScrap(*scrap));
  std::vector<DraggedField> fields;
  ASSERT_TRUE(ReadFieldsFromScrap(*scrap, fields));
  EXPECT_EQ(fields, (std::vector<DraggedField>{{1, 1}}));
  VExplorerCollection objects(Groups());
  EXPECT_FALSE(ReadExplorerObjectsFromScrap(*scrap, objects));
  // Begun from the list, the drag lets its target copy them (a form editor takes copies only).
  {
    VDragContext begin(46, scrap.Get(), kDragEffectMove, nullptr);
    explorer->ObjectBeginDrag(explorer->GetDialog(), explorer->GetDialog()->FindObject(VString("explo_lh_file")), nullptr);
    EXPECT_NE(begin.GetUserValue() & kDragEffectCopy, 0);
    EXPECT_TRUE(ReadFieldsFromScrap(*scrap, fields));
  }

  explorer->SelectItem(table);
  ASSERT_TRUE(explorer->PutSelectionOnScrap(*scrap));
  EXPECT_FALSE(ReadFieldsFromScrap(*scrap, fields));
  ASSERT_TRUE(ReadExplorerObjectsFromScrap(*scrap, objects));
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].type, kExplorerTable);
}

const char* kCommandsStructure = R"(<base name="Commands" uuid="5A1E0C0DE0000000000000000000D1AC">
  <table name="Item"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// The methods page's triggers and database methods open in the method editor; its menus reach the
// search (callers, dependencies), the new-method asker, the trash; the forms menu the form's
// properties and the new-form wizard.
class ExplorerCommands : public ExplorerSessionTest {
 protected:
  void SetUp() override {
    OpenExplorerSession(kCommandsStructure,
                        {{"methods/Alpha.txt", "$0:=1"}, {"methods/Beta.txt", "Alpha"},
                         {"forms/Start.json", R"({"name": "Start", "pages": [{"objects": []}]})"},
                         {"database-methods/onStartup.txt", "$0:=3"}, {"tables/Item/trigger.txt", "$0:=4"}});
    if (!db->Database()->GetUserPreferences()) db->Database()->CreateUserPreferences();
  }
  void TearDown() override {
    SetExplorerCommandHooks({});
    SetCodeDescriptorEditorOpener(nullptr);
    SetFormPropertiesOpener(nullptr);
    ExplorerSessionTest::TearDown();
  }
  VExplorer* Explorer() { return VExplorer::Get(db->Database(), true); }
  GroupMgr* Groups() { return GetGroupMgr(db->Database()); }
  std::set<std::string> Offered(bool methods, bool contextual) {
    std::set<std::string> ids;
    for (const VString& id : Explorer()->GetOfferedMenuCommands(methods, contextual)) ids.insert(id.ToUTF8());
    return ids;
  }
};

TEST_F(ExplorerCommands, TriggersAndDatabaseMethodsOpenInTheMethodEditor) {
  std::vector<std::pair<sLONG, sLONG>> opened;  // kind, code id
  SetCodeDescriptorEditorOpener([&](const VCodeDescriptor& descriptor) {
    opened.emplace_back(descriptor.GetKind(), descriptor.GetIdentifier());
    return true;
  });
  VQzDatabase* database = db->Database();
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  VQzDialog* dialog = explorer->GetDialog();
  const void* databaseMethods = reinterpret_cast<const void*>(intptr_t(-1));
  ASSERT_NE(database->GetDatabaseMethod(1), 0);
  // onStartup (kind 1) is there, onExit (kind 3) is not.
  explorer->ShowPage(kExplorerPageMethods, false, databaseMethods, 1, 0);
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(explorer->GetCommandStates().commentsPossible);
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  explorer->ObjectClicked(dialog, 0, VString("b_C_New"));
  explorer->ShowPage(kExplorerPageMethods, false, databaseMethods, 3, 0);
  explorer->UpdateExplorerButtons();
  EXPECT_FALSE(explorer->GetCommandStates().commentsPossible);
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  const std::pair<sLONG, sLONG> startup{kCodeDatabaseMethod, database->GetDatabaseMethod(1)};
  EXPECT_EQ(opened, (std::vector<std::pair<sLONG, sLONG>>{startup, startup}));

  // The table's item under the triggers: its trigger.
  VDBQzTableProxy* item = GetDatabaseTableProxy(database, 1);
  ASSERT_NE(GetTriggerOfTable(database, item), 0);
  opened.clear();
  explorer->ShowPage(kExplorerPageMethods, false, item, 0, 0);
  explorer->UpdateExplorerButtons();
  EXPECT_TRUE(explorer->GetCommandStates().open);
  explorer->ObjectClicked(dialog, 0, VString("bOpen"));
  EXPECT_EQ(opened, (std::vector<std::pair<sLONG, sLONG>>{{kCodeTriggerMethod, GetTriggerOfTable(database, item)}}));
  // An editor already showing it comes forward: no other one is asked for.
  EXPECT_FALSE(EditDatabaseMethod(database, 3));
  EXPECT_FALSE(EditTrigger(database, nullptr));
}

// The methods page's database methods take the comment of their code, a table's item under the
// triggers the table's comment; a missing database method none.
TEST_F(ExplorerCommands, DatabaseMethodsAndTriggerItemsShowTheirComments) {
  VQzDatabase* database = db->Database();
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  VQzDialog* dialog = explorer->GetDialog();
  const void* databaseMethods = reinterpret_cast<const void*>(intptr_t(-1));
  explorer->ShowPage(kExplorerPageMethods, false, databaseMethods, 1, 0);
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  dialog->SetTextVariable(VString("explo_comment"), VString("Runs first"));
  explorer->CommitComment();
  VString stored;
  VCommentManager::CreateComment(*database, kCommentKind_Method, database->GetDatabaseMethod(1), true)
      ->GetText(stored, VComment::kPlainText);
  EXPECT_EQ(stored.ToUTF8(), "Runs first");
  explorer->ShowPage(kExplorerPageMethods, false, databaseMethods, 3, 0);
  EXPECT_EQ(explorer->GetShownComment(), nullptr);
  VDBQzTableProxy* item = GetDatabaseTableProxy(database, 1);
  explorer->ShowPage(kExplorerPageMethods, false, item, 0, 0);
  ASSERT_NE(explorer->GetShownComment(), nullptr);
  dialog->SetTextVariable(VString("explo_comment"), VString("The items"));
  explorer->CommitComment();
  VCommentManager::CreateTableComment(*database, item, true)->GetText(stored, VComment::kPlainText);
  EXPECT_EQ(stored.ToUTF8(), "The items");
}

TEST_F(ExplorerCommands, TheMenusReachTheSearchTheNewMethodTheTrashAndTheFormTools) {
  static std::vector<sLONG> callers, dependencies;
  static std::vector<VDBQzTableProxy*> wizards;
  static int newMethods;
  callers.clear(), dependencies.clear(), wizards.clear(), newMethods = 0;
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageMethods));
  const sLONG beta = db->Database()->GetMethodList()->FindIdByName(VString("Beta"));
  ObjectQz* betaObject = Groups()->FindMethodObject(beta);
  ASSERT_TRUE(explorer->SelectObject(betaObject));
  // Nothing installed: none of them is offered.
  for (const char* id : {"exploCallers", "exploDependencies", "exploNew"}) EXPECT_EQ(Offered(true, true).count(id), 0u) << id;
  VExplorerCommandHooks hooks;
  hooks.callers = [](VQzDatabase*, sLONG id) { callers.push_back(id); };
  hooks.dependencies = [](VQzDatabase*, const std::vector<sLONG>& ids) { dependencies = ids; };
  hooks.newProjectMethod = [](VQzDatabase*) { return ++newMethods > 0; };
  hooks.formWizard = [](VQzDatabase*, VDBQzTableProxy* table) {
    wizards.push_back(table);
    return false;
  };
  SetExplorerCommandHooks(hooks);
  for (const char* id : {"exploCallers", "exploDependencies", "exploNew", "exploDelete"})
    EXPECT_EQ(Offered(true, true).count(id), 1u) << id;
  EXPECT_TRUE(explorer->RunMethodsMenuCommand(VString("exploCallers")));
  EXPECT_TRUE(explorer->RunMethodsMenuCommand(VString("exploDependencies")));
  EXPECT_TRUE(explorer->RunMethodsMenuCommand(VString("exploNew")));
  EXPECT_EQ(callers, std::vector<sLONG>{beta});
  EXPECT_EQ(dependencies, std::vector<sLONG>{beta});
  EXPECT_EQ(newMethods, 1);
  // "b_C_New" on a project method asks for a new one too.
  explorer->ObjectClicked(explorer->GetDialog(), 0, VString("b_C_New"));
  EXPECT_EQ(newMethods, 2);
  EXPECT_TRUE(explorer->RunMethodsMenuCommand(VString("exploDelete")));
  EXPECT_TRUE(betaObject->IsTrashed());

  std::vector<std::pair<VDBQzTableProxy*, sLONG>> properties;
  SetFormPropertiesOpener([&](VQzDatabase*, VDBQzTableProxy* table, sLONG key) {
    properties.emplace_back(table, key);
    return true;
  });
  explorer->ShowPage(kExplorerPageForms);
  ObjectQz* start = Groups()->FindObjectByName(kExplorerForm, VString("Start"));
  ASSERT_TRUE(explorer->SelectObject(start));
  for (const char* id : {"exploProperties", "exploWizard", "exploDelete"}) EXPECT_EQ(Offered(false, false).count(id), 1u) << id;
  EXPECT_TRUE(explorer->RunFormsMenuCommand(VString("exploProperties")));
  EXPECT_EQ(properties, (std::vector<std::pair<VDBQzTableProxy*, sLONG>>{{nullptr, start->GetID()}}));
  EXPECT_FALSE(explorer->RunFormsMenuCommand(VString("exploWizard")));  // the wizard made nothing
  EXPECT_EQ(wizards, std::vector<VDBQzTableProxy*>{nullptr});
  EXPECT_TRUE(explorer->RunFormsMenuCommand(VString("exploDelete")));
  EXPECT_TRUE(start->IsTrashed());
  // An unknown form has no properties.
  EXPECT_FALSE(ShowFormPropertiesByKey(db->Database(), nullptr, 9999));
}

// The wizard asked from a subtable's item on the forms page is given the subtable, not a table
// found through the subtable's own fields.
class ExplorerSubtableCommands : public ExplorerCommands {
 protected:
  void SetUp() override {
    OpenExplorerSession(R"(<base name="Orders" uuid="5A1E0C0DE0000000000000000000D1AD">
  <table name="Order" id="1"><field name="code" type="4"/><field name="lines" type="15" subtable_id="2"/></table>
  <table name="Line" id="2"><field name="link" type="16"/><field name="qty" type="4"/></table>
</base>)");
    if (!db->Database()->GetUserPreferences()) db->Database()->CreateUserPreferences();
  }
};

TEST_F(ExplorerSubtableCommands, TheFormWizardOfASubtableItemIsGivenTheSubtable) {
  static std::vector<VDBQzTableProxy*> wizards;
  wizards.clear();
  VExplorerCommandHooks hooks;
  hooks.formWizard = [](VQzDatabase*, VDBQzTableProxy* table) {
    wizards.push_back(table);
    return false;
  };
  SetExplorerCommandHooks(hooks);
  VExplorer* explorer = Explorer();
  ASSERT_TRUE(explorer->Open(kExplorerPageForms));
  VDBQzTableProxy* order = GetDatabaseTableProxy(db->Database(), 1);
  VDBQzTableProxy* lines = GetSubtableProxyOfField(order, 2);
  ASSERT_NE(order, nullptr);
  ASSERT_NE(lines, nullptr);
  // The subtable's item, under its table's, holds the subtable.
  explorer->ShowPage(kExplorerPageForms, false, lines, -2, 0);
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(explorer->RetainSelectedItem());
  ASSERT_TRUE(item);
  ASSERT_EQ(item->GetLongProperty(VString("X")), -2);
  EXPECT_FALSE(explorer->StartFormWizardForSelection());
  // The table's own item: the table.
  explorer->ShowPage(kExplorerPageForms, false, order, 0, 0);
  EXPECT_FALSE(explorer->StartFormWizardForSelection());
  EXPECT_EQ(wizards, (std::vector<VDBQzTableProxy*>{lines, order}));
}

}  // namespace
