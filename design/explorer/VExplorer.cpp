#include "design/explorer/VExplorer.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "app/base/VQzLocalizationManager.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/CParser.h"
#include "design/FieldDrag.h"
#include "design/LanguageNames.h"
#include "design/MethodText.h"
#include "design/VCodeDescriptor.h"
#include "design/VComment.h"
#include "design/VMethodInfo.h"
#include "design/VMethodList.h"
#include "design/explorer/DesignEditorWindows.h"
#include "design/explorer/ExplorerDrag.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/MethodPropInterface.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/ObjectQzGroup.h"
#include "design/explorer/VExplorerCollection.h"
#include "design/explorer/VObjectsLists.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "forms/FormPreviewPicture.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "forms/records/VFormList.h"
#include "forms/saisierec.h"
#include "language/interpreter/VQzTokens.h"
#include "network/protocol/QzChangeNotices.h"
#include "platform/components/CodeEditorDocument.h"
#include "platform/components/VCodeEditorComponent.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/CommandParameters.h"
#include "database/NativeMethodRegistry.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "legacy/compat/VDragContext.h"
#include "legacy/compat/VDragDropSettings.h"
#include "lists/VTreeDisplayLink.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "platform/fundus/VCriticalSection.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VPicture.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/tagwork/VPreferences.h"
#include "plugins/host/VQzPluginList.h"
#include "platform/winsys/WindowServer.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzLegacyGlobals.h"
#include "ui/DesignMenus.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

constexpr const char* kPreferencesPath = "internal_prefs_qz/explorer";
constexpr const char* kDefaultPageKey = "default_page";
constexpr uLONG kExplorerWindowTag = MakeOsType('E', 'X', 'P', 'L');

struct PageInfo {
  sLONG page;
  const char* button;
  const char* variable;
  sLONG menuItem;
};
const PageInfo kPages[] = {
    {kExplorerPageTables, "BtnExploTables", "explo_lh_file", 2},
    {kExplorerPageForms, "BtnExploForms", "explo_lh_form", 3},
    {kExplorerPageMethods, "BtnExploMethods", "explo_lh_method", 4},
    {kExplorerPageConstants, "BtnExploConstants", "explo_lh_constant", 6},
    {kExplorerPageCommands, "BtnExploCommands", "explo_lh_command", 5},
    {kExplorerPagePlugins, "BtnExploComponents", "explo_lh_component", 7},
    {kExplorerPageHome, "BtnExploGroups", "explo_lh_group", 1},
    {kExplorerPageTrash, "BtnExploTrash", "explo_lh_trash", 8},
};

const PageInfo* FindPage(sLONG page) {
  if (page == kExplorerPageTablesToo) page = kExplorerPageTables;
  for (const PageInfo& info : kPages)
    if (info.page == page) return &info;
  return nullptr;
}

std::map<VQzDatabase*, VExplorer*>& Explorers() {
  static std::map<VQzDatabase*, VExplorer*> explorers;
  return explorers;
}

// The page's item of the explorer pages menu (161) shows whether it is the one on show.
void MarkPageMenuItem(sLONG page, bool checked) {
  if (const sLONG item = GetExplorerPageMenuItem(page)) SetCommandChecked(MenuCommand((161 << 16) | item), checked);
}

const VString kCommentPane("explo_comment");
const VString kPreviewPane("explo_preview");

// The pages whose items carry explorer objects; the others carry constants or nothing.
bool PageHoldsObjects(sLONG page) {
  return page == kExplorerPageTables || page == kExplorerPageTablesToo || page == kExplorerPageForms ||
         page == kExplorerPageMethods || page == kExplorerPageHome || page == kExplorerPageTrash;
}

}  // namespace

sLONG ExplorerPageOfDefault(sLONG stored) {
  switch (stored) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 9: return stored;
    default: return kExplorerPageHome;
  }
}

void SetPluginInfoFields(VQzDialog* dialog, sLONG number) {
  if (!dialog) return;
  VQzPluginList* plugins = number > 0 ? GetHostPluginList() : nullptr;
  const VQzPlugin* plugin = plugins ? plugins->GetPlugin(number) : nullptr;
  const bool enabled = plugin && plugin->fLoaded;
  const bool builtIn = plugin && plugin->fPath.empty();
  const sLONG failure = plugin ? plugin->fStatus : 0;
  VString message;
  if (plugin && !enabled && failure != 0)
    GetLocalizedStringOrDefault(message, VString(("ERR_PLUG_" + std::to_string(failure)).c_str()), "");
  dialog->SetLongVariable(VString("explo_plugin_enabled"), enabled ? 1 : 0);
  dialog->SetLongVariable(VString("explo_plugin_failure_code"), failure);
  dialog->SetLongVariable(VString("explo_plugin_builtin"), builtIn ? 1 : 0);
  dialog->SetTextVariable(VString("explo_plugin_name"), plugin ? plugin->fName : VString());
  dialog->SetTextVariable(VString("explo_plugin_version"), plugin && !builtIn ? plugin->fVersion : VString());
  dialog->SetTextVariable(VString("explo_plugin_path"),
                          plugin && !builtIn ? VString(plugin->fPath.string().c_str()) : VString());
  dialog->SetTextVariable(VString("explo_plugin_message"), message);
  dialog->SetTextVariable(VString("explo_plugin_copyright"), plugin && !builtIn ? plugin->fCopyright : VString());
  dialog->MarkVariablesChanged();
}

void RefreshTableInExplorerLists(VQzDatabase* database, sLONG table, sLONG formKey, bool notify) {
  // The lists are the design process's: another process asks it, and tells the other clients
  // itself (the posted command carries no notify: a notice received must not be sent back).
  const sLONG design = GetDesignProcessNumber();
  if (design > 0 && design != CurrentProcessNumber())
    PostCommandToProcess(design, kExplorerRefreshFormsCommand, table, formKey);
  else if (VExplorer* explorer = VExplorer::Get(database, false))
    explorer->RefreshLists();
  GroupMgr* groups = GetGroupMgr(database);
  if (notify && groups && groups->IsClientOfServer()) VStructInfo(0x30000, formKey, table).Send();
}

bool SetTableDefaultForm(VQzDatabase* database, VDBQzTableProxy* table, sLONG formKey, bool output) {
  VFormList* forms = table ? table->GetFormList() : database ? database->GetProjectFormList() : nullptr;
  if (!forms || forms->FindFormByKey(formKey) == 0) return false;
  if ((output ? forms->GetSecondSelectedValue() : forms->GetFirstSelectedValue()) == formKey) return false;
  if (!forms->SetSelectedForms(output ? &formKey : nullptr, output ? nullptr : &formKey)) return false;
  RefreshTableInExplorerLists(database, table ? table->GetTableNumber() : 0, 0, true);
  return true;
}

void RefreshProjectItemsInExplorerLists(VQzDatabase* database, sLONG methodID, bool notify) {
  const sLONG design = GetDesignProcessNumber();
  if (design <= 0 || design == CurrentProcessNumber()) {
    if (VObjectsLists* shared = VObjectsLists::Get(database, false)) shared->RefreshProjectMethodInLists(methodID);
    if (VExplorer* explorer = VExplorer::Get(database, false)) explorer->RefreshLists();
    RetitleMethodEditor(database, methodID);
    RefreshMethodEditorTitles();
  }
  GroupMgr* groups = GetGroupMgr(database);
  if (!notify || !groups || !groups->IsClientOfServer()) return;
  VStructInfo notice(0x40000, methodID, 0);
  notice.parameter = 2;  // a project method
  notice.Send();
}

namespace {
// What changed since the design process last followed the lists: the project method (0 when
// several or any; -1 none), and whether a form list did.
sLONG gMethodListChange = -1;
bool gFormListChange = false;

// Nothing follows a database whose lists were never made; never inside the change itself, which
// an edit of the explorer's own lists may be making: the design process follows on its next turn.
bool PostListChange(VQzDatabase* database) {
  const sLONG design = GetDesignProcessNumber();
  if (design <= 0 || !database || !VObjectsLists::Get(database, false)) return false;
  if (gMethodListChange < 0 && !gFormListChange) PostCommandToProcess(design, kExplorerRefreshListsCommand, 0, 0);
  return true;
}

void NoteMethodListChange(VQzDatabase* database, sLONG methodID) {
  const sLONG before = gMethodListChange;
  if (!PostListChange(database)) return;
  gMethodListChange = before >= 0 && before != methodID ? 0 : methodID;
}

void NoteFormListChange(VQzDatabase* database, VDBQzTableProxy*) {
  if (PostListChange(database)) gFormListChange = true;
}
}  // namespace

void InstallDesignListFollower(bool install) {
  SetMethodListChangeListener(install ? &NoteMethodListChange : nullptr);
  SetFormListChangeListener(install ? &NoteFormListChange : nullptr);
  gMethodListChange = -1;
  gFormListChange = false;
}

void FollowDesignListChanges(VQzDatabase* database) {
  const sLONG method = std::exchange(gMethodListChange, -1);
  const bool forms = std::exchange(gFormListChange, false);
  if (!database) return;
  // The method's refresh follows every list of the explorer as well.
  if (method >= 0)
    RefreshProjectItemsInExplorerLists(database, method, false);
  else if (forms)
    RefreshTableInExplorerLists(database, 0, 0, false);
}

sLONG GetExplorerPageMenuItem(sLONG page) {
  const PageInfo* info = FindPage(page);
  return info ? info->menuItem : 0;
}

VExplorer* VExplorer::Get(VQzDatabase* database, bool create) {
  if (!database) return nullptr;
  auto found = Explorers().find(database);
  if (found != Explorers().end()) return found->second;
  if (!create) return nullptr;
  auto* explorer = new VExplorer(database);
  Explorers()[database] = explorer;
  return explorer;
}

void VExplorer::Forget(VQzDatabase* database) {
  auto found = Explorers().find(database);
  if (found == Explorers().end()) return;
  VExplorer* explorer = found->second;
  Explorers().erase(found);
  explorer->Close();
  delete explorer;
  VObjectsLists::Forget(database);
}

void VExplorer::ForgetAll() {
  while (!Explorers().empty()) Forget(Explorers().begin()->first);
}

VExplorer::VExplorer(VQzDatabase* database) : fDatabase(database) {
  for (const PageInfo& info : kPages) {
    fLists[info.page] = VRefPtr<VTree>::Adopt(new VTree(database));
    // Names are typed over on the pages that rename.
    const bool renames = info.page == kExplorerPageTables || info.page == kExplorerPageForms ||
                         info.page == kExplorerPageMethods || info.page == kExplorerPageHome;
    fLists[info.page]->SetEditableByUser(renames);
  }
  if (GroupMgr* groups = Groups()) fRefreshConnection = groups->GetRefreshSignal().Connect([this] { RefreshLists(); });
}

VExplorer::~VExplorer() {
  if (GroupMgr* groups = Groups()) groups->GetRefreshSignal().Disconnect(fRefreshConnection);
}

GroupMgr* VExplorer::Groups() const { return GetGroupMgr(fDatabase); }

VTree* VExplorer::GetPageList(sLONG page) const {
  if (page == kExplorerPageTablesToo) page = kExplorerPageTables;
  auto found = fLists.find(page);
  return found == fLists.end() ? nullptr : found->second.Get();
}

// --- the lists ---

namespace {
// The owners of the items that are not the explorer's objects: headings over shared lists and the
// database methods.
void* const kHeadingOwner = reinterpret_cast<void*>(intptr_t(-2));
void* const kDatabaseMethodOwner = reinterpret_cast<void*>(intptr_t(-1));
constexpr sLONG kDatabaseMethodIcon = 622;
bool IsTableOwner(const void* owner) { return owner && owner != kHeadingOwner && owner != kDatabaseMethodOwner; }
const VString kKeyX("X");

// A bold heading over a list of the shared ones.
void AddHeading(VTree* page, const char* key, void* owner, VTree* members, bool expanded) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), "");
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(page->AddNewItem(text, 0, 0, owner, 0));
  item->SetStyle(1);
  item->SetEnterable(false);
  item->SetSubList(members);
  item->SetCollapsed(!expanded);
}

// The database methods in the order the developer meets them: start and end, then the web's,
// the backup's and the server's.
constexpr sLONG kDatabaseMethodOrder[] = {1, 3, 11, 14, 6, 8, 13, 9, 10, 2, 4, 5, 7, 12, 16, 15};
}  // namespace

void VExplorer::BuildFormsPageList() {
  VObjectsLists* shared = VObjectsLists::Get(fDatabase, true);
  auto list = VRefPtr<VTree>::Adopt(new VTree(fDatabase));
  list->SetEditableByUser(true);
  AddHeading(list.Get(), "exploListProjectForms", nullptr, shared->GetProjectFormsList(), true);
  AddHeading(list.Get(), "exploListTableForms", kHeadingOwner, shared->GetTableFormsList(), false);
  fLists[kExplorerPageForms] = list;
}

void VExplorer::BuildMethodsPageList() {
  VObjectsLists* shared = VObjectsLists::Get(fDatabase, true);
  auto list = VRefPtr<VTree>::Adopt(new VTree(fDatabase));
  list->SetEditableByUser(true);
  AddHeading(list.Get(), "exploListProjectMethods", nullptr, shared->GetProjectMethodsList(), true);
  if (fDatabase->CountSubDatabases() > 0) {
    VTree* components = shared->GetComponentMethodsList();
    components->SortItems(true, nullptr, nullptr);
    AddHeading(list.Get(), "exploListComponentMethods", kHeadingOwner, components, false);
  }
  auto databaseMethods = VRefPtr<VTree>::Adopt(new VTree(fDatabase));
  for (const sLONG kind : kDatabaseMethodOrder) {
    VString name;
    GetLocalizedStringOrDefault(name, VString(("DBM_" + std::string(GetDatabaseMethodName(kind))).c_str()), "");
    VRefPtr<VTreeItem> item =
        VRefPtr<VTreeItem>::Adopt(databaseMethods->AddNewItem(name, kind, kDatabaseMethodIcon, kDatabaseMethodOwner, 0));
    item->SetEnterable(false);
    item->SetCollapsed(false);
    item->SetLongProperty(kKeyX, kind);
  }
  AddHeading(list.Get(), "EXP_DatabaseMethodTitle", kDatabaseMethodOwner, databaseMethods.Get(), false);
  AddHeading(list.Get(), "exploListTriggers", kHeadingOwner, shared->GetTablesList(), false);
  AddHeading(list.Get(), "exploListProjectFormMethods", kHeadingOwner, shared->GetProjectFormsList(), false);
  AddHeading(list.Get(), "exploListTableFormMethods", kHeadingOwner, shared->GetTableFormMethodsList(), false);
  AddHeading(list.Get(), "exploListRESTMethods", kHeadingOwner, shared->GetRESTMethodsList(), false);
  fLists[kExplorerPageMethods] = list;
}

ObjectQz* VExplorer::ObjectOfItem(const VTreeItem* item) const {
  GroupMgr* groups = Groups();
  if (!item || !groups) return nullptr;
  const sLONG key = item->GetLongProperty(kKeyX);
  switch (fPage) {
    case kExplorerPageTables:
    case kExplorerPageTablesToo: {
      // A table's own item, not one of its fields.
      auto* table = static_cast<VDBQzTableProxy*>(item->GetUserData());
      const bool top = item->GetParentTree() == GetPageList(kExplorerPageTables);
      return table && top && key == 0 ? groups->FindTableObject(table->GetTableNumber()) : nullptr;
    }
    case kExplorerPageForms:
      return item->GetIconRef() == kObjectsFormIcon && key != 0 ? groups->FindFormObject(key) : nullptr;
    case kExplorerPageMethods:
      // A project method of the host: no owner, not a form.
      return !item->GetUserData() && key != 0 && item->GetIconRef() != kObjectsFormIcon &&
                     item->GetLongProperty(VString("Xl")) == 0
                 ? groups->FindMethodObject(key)
                 : nullptr;
    case kExplorerPageHome:
    case kExplorerPageTrash: return static_cast<ObjectQz*>(item->GetUserData());
    default: return nullptr;
  }
}

bool VExplorer::RefreshStructureLists() {
  VObjectsLists* shared = fPagesAttached ? VObjectsLists::Get(fDatabase, false) : nullptr;
  if (!shared || !shared->RefreshStructureLists(nullptr)) return false;
  RefreshLists();
  return true;
}

void VExplorer::BuildLists() {
  if (GroupMgr* groups = Groups()) groups->SyncWithDatabase();
  VObjectsLists* shared = VObjectsLists::Get(fDatabase, true);
  if (!fPagesAttached) {
    fLists[kExplorerPageTables] = VRefPtr<VTree>(shared->GetTablesAndFieldsList());
    fLists[kExplorerPageTables]->SetEditableByUser(true);
    BuildFormsPageList();
    BuildMethodsPageList();
    fLists[kExplorerPageConstants] = VRefPtr<VTree>(shared->GetConstantsList());
    fLists[kExplorerPageCommands] = VRefPtr<VTree>(shared->GetCommandsByThemeList());
    fLists[kExplorerPagePlugins] = VRefPtr<VTree>(shared->GetPluginsList());
    fPagesAttached = true;
  }
  // The shared lists follow item by item: what is selected or expanded in them stays so.
  shared->SyncStructureLists(nullptr, true);
  shared->SyncProjectLists();
  if (GroupMgr* groups = Groups()) {
    groups->FillHomeList(GetPageList(kExplorerPageHome));
    groups->FillTrashList(GetPageList(kExplorerPageTrash));
  }
}

namespace {
// The objects whose items are expanded, at any depth.
void CollectExpanded(const VTree* list, std::set<const void*>& out) {
  for (VTreeItemIterator it(list); VTreeItem* item = it.Next();) {
    if (item->GetUserData() && item->GetSubList() && !item->IsCollapsed()) out.insert(item->GetUserData());
    if (const VTree* sub = item->GetSubList()) CollectExpanded(sub, out);
  }
}
void ExpandAgain(VTree* list, const std::set<const void*>& expanded) {
  for (VTreeItemIterator it(list); VTreeItem* item = it.Next();) {
    if (expanded.count(item->GetUserData())) item->SetCollapsed(false);
    if (VTree* sub = item->GetSubList()) ExpandAgain(sub, expanded);
  }
}
}  // namespace

void VExplorer::RefreshLists() {
  // The selection is the same object after a refresh, on its new item, and what was expanded
  // stays so.
  ObjectQz* selected = IsOpen() ? GetSelectedObject() : nullptr;
  // The home and trash lists are filled anew: what was expanded there is again.
  std::set<const void*> expanded;
  for (sLONG page : {kExplorerPageHome, kExplorerPageTrash}) CollectExpanded(GetPageList(page), expanded);
  BuildLists();
  for (sLONG page : {kExplorerPageHome, kExplorerPageTrash}) ExpandAgain(GetPageList(page), expanded);
  if (!fDialog) return;
  if (selected) SelectObject(selected);
  UpdateExplorerButtons();
  UpdateListDragPermission();
  fDialog->SetLongVariable(VString("explo_etat_corbeille"), GetPageList(kExplorerPageTrash)->HasItems() ? 1 : 0);
  fDialog->MarkVariablesChanged();
  fDialog->RefreshIfChanged();
}

void VExplorer::WriteListVariables() {
  if (!fDialog) return;
  for (const PageInfo& info : kPages) fDialog->SetLongVariable(VString(info.variable), GetPageList(info.page)->GetListRef());
}

// --- the window ---

bool VExplorer::Open(sLONG page, const void* owner, sLONG key, sLONG subKey) {
  if (fDialog) {
    fDialog->BringToFront();
    // A selection asked for now replaces one that still waits for the window to be drawn.
    if (page && (owner || key || subKey)) fDeferredPending = false;
    if (page) ShowPage(page, false, owner, key, subKey);
    if (page && (owner || key || subKey)) DeferSelection(page, owner, key);
    UpdateListDragPermission();
    fDialog->RefreshIfChanged();
    return true;
  }
  if (!page) {
    VPreferences* preferences = fDatabase ? fDatabase->GetUserPreferences() : nullptr;
    page = ExplorerPageOfDefault(preferences ? preferences->GetLongPref(kPreferencesPath, kDefaultPageKey, 2) : 2);
  }
  BuildLists();
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("Explorer"), this, false);
  if (!dialog) return false;
  fDialog = dialog;
  fPage = page;
  fDeferredPending = false;
  dialog->SetWindowTag(kExplorerWindowTag);
  WriteListVariables();
  dialog->SetLongVariable(VString("vPage"), page);
  dialog->SetLongVariable(VString("popup_value2"), 0);
  dialog->SetLongVariable(VString("explo_expanded"), 1);
  dialog->SetLongVariable(VString("explo_etat_corbeille"), GetPageList(kExplorerPageTrash)->HasItems() ? 1 : 0);
  fUserPaneChoice = 1;
  SetPreviewMode(1, true);
  ShowPage(page, false, owner, key, subKey);
  if (!dialog->OpenWindow(0, 64)) {
    fDialog = nullptr;
    VQzDialog::CloseAndReleaseDialog(&dialog);
    return false;
  }
  VString title, label;
  fDatabase->GetName(title, true);
  GetLocalizedStringOrDefault(label, VString("Explorer"), "Explorer");
  title += VString(" - ");
  title += label;
  dialog->SetTitle(title);
  // Its list's view is made once the window is drawn: the item is selected there again then.
  if (owner || key || subKey) DeferSelection(page, owner, key);
  UpdateListDragPermission();
  return true;
}

void VExplorer::DeferSelection(sLONG page, const void* owner, sLONG key) {
  fDeferredPage = page;
  fDeferredOwner = owner;
  fDeferredKey = key;
  fDeferredPending = true;
  fDialog->SetTimer(10, 0);
}

void VExplorer::RunDeferredSelection() {
  if (!fDeferredPage) return;
  ShowPage(fDeferredPage, false, fDeferredOwner, fDeferredKey, 0);
  fDeferredPage = 0;
  fDeferredOwner = nullptr;
  fDeferredKey = 0;
}

void VExplorer::TimerEvent(VQzDialog* dialog) {
  if (fDeferredPending) {
    fDeferredPending = false;
    RunDeferredSelection();
    dialog->RefreshIfChanged();
  }
  dialog->StopTimer();
}

void VExplorer::SetPreviewMode(sLONG mode, bool force) {
  if (mode == fPreviewMode && !force) return;
  fPreviewMode = mode;
  if (!fDialog) return;
  fDialog->SetLongVariable(VString("cShowb1"), mode == 1 ? 1 : 0);
  fDialog->SetLongVariable(VString("cShowb2"), mode == 0 ? 1 : 0);
  ShowPaneObject();
  fDialog->MarkVariablesChanged();
  UpdatePreview();
  // Asked from outside the window's events too (a comment found opens it): the buttons show it.
  fDialog->RefreshIfChanged();
}

void VExplorer::Close() {
  if (fClosing) return;
  fClosing = true;
  if (VPreferences* preferences = fDatabase ? fDatabase->GetUserPreferences() : nullptr) {
    {
      StCriticalSectionLocker lock(preferences->GetLock());
      preferences->SetLongPref(kPreferencesPath, kDefaultPageKey, fPage);
      preferences->SetChanged(true);
    }
    fDatabase->SaveUserPreferences();
  }
  bool closeOthers = false;
  RestoreMenuCommands();
  if (fDialog) {
    MarkPageMenuItem(fPage, false);
    CommitComment();
    fComment = nullptr;
    // Closed with Alt held, the other design windows of the process go with it.
    closeOthers = (VEventMgr::GetCurrentModifiers() & kWSModAlt) != 0;
    VQzDialog* dialog = fDialog;
    dialog->Close(false);
  }
  // The next opening makes its page lists anew, and finds its objects again.
  fPagesAttached = false;
  fCollapseFound = false;
  fClosing = false;
  if (closeOthers) CloseDesignWindowsOfProcess(CurrentProcessNumber());
}

namespace {
// The first item, sub-lists included, of that owner, "X" and "Xl"; the items above it are expanded.
VTreeItem* FindItemWithKeys(VTree* list, const void* owner, sLONG key, sLONG subKey) {
  for (VTreeItemIterator it(list); VTreeItem* item = it.Next();) {
    if (item->GetUserData() == owner && item->GetLongProperty(VString("X")) == key &&
        item->GetLongProperty(VString("Xl")) == subKey)
      return item;
    if (VTree* sub = item->GetSubList())
      if (VTreeItem* found = FindItemWithKeys(sub, owner, key, subKey)) {
        item->SetCollapsed(false);
        return found;
      }
  }
  return nullptr;
}
}  // namespace

void VExplorer::ShowPage(sLONG page, bool quiet, const void* owner, sLONG key, sLONG subKey) {
  const PageInfo* info = FindPage(page);
  CommitComment();
  if (fDialog) MarkPageMenuItem(fPage, false);
  fPage = page;
  if (!fDialog) return;
  MarkPageMenuItem(page, true);
  for (const PageInfo& other : kPages) fDialog->SetLongVariable(VString(other.button), &other == info ? 1 : 0);
  fDialog->SetLongVariable(VString("vPage"), page);
  VTree* list = info ? GetPageList(page) : nullptr;
  if (list) {
    fDialog->SetLongVariable(VString(info->variable), list->GetListRef());
    // The language's lists show in the user's order; the design objects' keep their own.
    if (!quiet && (page == kExplorerPageConstants || page == kExplorerPageCommands || page == kExplorerPagePlugins))
      list->SortItems(true, nullptr, nullptr);
  }
  fDialog->GotoPage(info ? info->page : page);
  // While the trash shows, the other pages' buttons take what is dragged out of it.
  for (const PageInfo& other : kPages)
    if (VFormObject* button = other.page != kExplorerPageTrash ? fDialog->FindObject(VString(other.button)) : nullptr)
      button->SetDroppable(page == kExplorerPageTrash);
  fDialog->SetObjectTitle(VString("b_C_Del"), true, VString(page == kExplorerPageTrash ? "Restore" : "Trash"));
  // On the home page it makes a group; on the forms and methods pages it shows their menu.
  fDialog->SetObjectTitle(VString("b_C_Action"), true, VString(page == kExplorerPageHome ? "+ Group" : "Actions"));
  fDialog->SetObjectEnabled(VString("b_C_Action"), false,
                            page == kExplorerPageHome || page == kExplorerPageForms || page == kExplorerPageMethods);
  // The page's list takes the keys, not the comment pane.
  if (info) fDialog->GotoObject(VString(info->variable));
  if (list && !fDeferredPending && (owner || key || subKey)) {
    if (VTreeItem* item = FindItemWithKeys(list, owner, key, subKey)) {
      SelectItem(item);
      if (IDisplayLink* view = DialogListView(list, fDialog->GetRecord())) view->ScrollToSelection();
    }
  }
  fDialog->MarkVariablesChanged();
  UpdateCommentPane();
  UpdateExplorerButtons();
  if (!quiet) UpdateListDragPermission();
}

VTreeItem* VExplorer::RetainSelectedItem() const {
  VTree* list = GetPageList(fPage);
  if (!fDialog || !list) return nullptr;
  if (DialogListView(list, fDialog->GetRecord()) || list->HasPendingReferences() || list->HasPendingPositions())
    return RetainDialogListSelection(list, fDialog->GetRecord());
  // A list not drawn yet keeps the item chosen below its top level as its current one.
  return list->RetainCurrentItem();
}

void VExplorer::SelectItem(VTreeItem* item) {
  VTree* list = GetPageList(fPage);
  if (!fDialog || !list || !item) return;
  const bool topLevel = item->GetParentTree() == list;
  if (topLevel || DialogListView(list, fDialog->GetRecord())) {
    SelectDialogListItem(list, fDialog->GetRecord(), item);
  } else {
    list->ClearPendingSelection();
  }
  list->SetCurrentItem(item);
}

ObjectQz* VExplorer::GetSelectedFieldTable(sLONG* outField) const {
  if (fPage != kExplorerPageTables && fPage != kExplorerPageTablesToo) return nullptr;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  // A field's item has its table as owner and its number as key.
  auto* proxy = item ? static_cast<VDBQzTableProxy*>(item->GetUserData()) : nullptr;
  GroupMgr* groups = Groups();
  if (!proxy || !groups || item->GetParentTree() == GetPageList(kExplorerPageTables) || item->GetLongProperty(kKeyX) < 1)
    return nullptr;
  ObjectQz* table = groups->FindTableObject(proxy->GetTableNumber());
  if (table && outField) *outField = item->GetLongProperty(kKeyX);
  return table;
}

ObjectQz* VExplorer::GetSelectedObject() const {
  if (!PageHoldsObjects(fPage)) return nullptr;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  return ObjectOfItem(item.Get());
}

VTreeItem* VExplorer::FindItemOfObject(VTree* list, const ObjectQz* object) const {
  for (VTreeItemIterator it(list); VTreeItem* item = it.Next();) {
    if (ObjectOfItem(item) == object) return item;
    if (VTree* sub = item->GetSubList())
      if (VTreeItem* found = FindItemOfObject(sub, object)) {
        item->SetCollapsed(false);
        return found;
      }
  }
  return nullptr;
}

bool VExplorer::SelectObject(const ObjectQz* object) {
  VTree* list = GetPageList(fPage);
  VTreeItem* item = fDialog && list && object ? FindItemOfObject(list, object) : nullptr;
  if (!item) return false;
  SelectItem(item);
  return true;
}

void VExplorer::UpdateListDragPermission() {
  const PageInfo* info = fDialog ? FindPage(fPage) : nullptr;
  if (!info) return;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  const sLONG key = item ? item->GetLongProperty(kKeyX) : 0;
  bool allowed = false;
  switch (fPage) {
    case kExplorerPageTables:
    case kExplorerPageTablesToo: {
      // A table, or a field of a table (a form editor takes fields).
      auto* table = item && IsTableOwner(item->GetUserData()) ? static_cast<VDBQzTableProxy*>(item->GetUserData()) : nullptr;
      allowed = table && (key == 0 || (key > 0 && !table->GetParent()));
      break;
    }
    case kExplorerPageForms:
      allowed = item && item->GetIconRef() != kObjectsSubtableIcon && item->GetUserData() != kHeadingOwner && key != 0;
      break;
    case kExplorerPageMethods:
      allowed = item && !item->GetUserData() && key != 0 && item->GetIconRef() != kObjectsFormIcon &&
                item->GetLongProperty(VString("Xl")) == 0;
      break;
    case kExplorerPageHome: {
      const ObjectQz* object = ObjectOfItem(item.Get());
      const sLONG kind = object ? object->GetKind() : 0;
      allowed = (kind == kExplorerForm || kind == kExplorerTable || kind == kExplorerMethod) && object->GetID() != 0;
      break;
    }
    case kExplorerPageConstants:
    case kExplorerPageCommands:
    case kExplorerPageTrash: allowed = !GetSelectionDragText().IsEmpty(); break;  // as text
    default: return;  // the other pages keep what they have
  }
  VFormObject* list = fDialog->FindObject(VString(info->variable));
  VDragDropSettings* settings = list ? list->GetDragDropSettingsForEdit(true) : nullptr;
  if (!settings) return;
  settings->draggable = allowed;
  settings->automaticDrag = allowed;
  settings->automaticDrop = false;
}

void VExplorer::EditSelection() {
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  if (!item) return;
  const sLONG key = item->GetLongProperty(kKeyX);
  void* owner = item->GetUserData();
  const bool alt = (VEventMgr::GetCurrentModifiers() & kWSModAlt) != 0;
  if (fPage == kExplorerPageForms) {
    if (item->GetIconRef() != kObjectsSubtableIcon && key != 0 && owner != kHeadingOwner)
      EditFormOrFormMethod(fDatabase, static_cast<VDBQzTableProxy*>(owner), key, alt);
  } else if (fPage == kExplorerPageMethods && !owner && key != 0) {
    if (item->GetIconRef() == kObjectsFormIcon)
      EditFormOrFormMethod(fDatabase, nullptr, key, !alt);
    else if (item->GetLongProperty(VString("Xl")) == 0)
      EditProjectMethod(fDatabase, key, true, 0);
  } else if (fPage == kExplorerPageMethods && owner == kDatabaseMethodOwner) {
    if (key > 0) EditDatabaseMethod(fDatabase, key);
  } else if (fPage == kExplorerPageMethods && IsTableOwner(owner)) {
    // A table's form: its form method, with Alt the form; anything else of a table, its trigger.
    const sLONG icon = item->GetIconRef();
    auto* table = static_cast<VDBQzTableProxy*>(owner);
    if (key != 0 && (icon == kObjectsFormIcon || icon == 617 || icon == 626))
      EditFormOrFormMethod(fDatabase, table, key, !alt);
    else
      EditTrigger(fDatabase, table);
  }
}

// --- the comment pane ---

void VExplorer::CommitComment() {
  if (!fDialog || !fComment || fComment->IsReadOnly()) return;
  // What is being typed in the pane is kept first.
  if (saisierec* controller = fDialog->GetFormController()) controller->ValidateFocusChain(true);
  VString typed;
  fDialog->GetTextVariable(kCommentPane, typed);
  if (typed.EqualToStringRaw(fShownText)) return;
  // The pane holds plain text: as span text its markup characters are escaped.
  std::string span;
  for (char c : typed.ToUTF8()) span += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  fComment->SetText(VString(span.c_str()), VComment::kMultiStyleText);
  fComment->Save();
  fShownText = typed;
}

void VExplorer::UpdateCommentPane() {
  // Behind another window with the automatic comment on, the pane waits for the activation.
  if (!fDialog || !fCommentsActive) return;
  CommitComment();
  fComment = nullptr;
  fShownText.Clear();
  ObjectQz* object = GetSelectedObject();
  sLONG field = 0;
  if (ObjectQz* table = object ? nullptr : GetSelectedFieldTable(&field)) {
    fComment = VCommentManager::CreateFieldComment(*fDatabase, table->GetTable(), field, false);
  } else if (object && !object->IsTrashed()) {
    switch (object->GetKind()) {
      case kExplorerMethod: fComment = VCommentManager::CreateComment(*fDatabase, kCommentKind_Method, object->GetID(), false); break;
      case kExplorerForm:
      case kExplorerSubForm: fComment = VCommentManager::CreateComment(*fDatabase, kCommentKind_Form, object->GetID(), false); break;
      case kExplorerGroup: fComment = VCommentManager::CreateComment(*fDatabase, kCommentKind_Group, object->GetID(), false); break;
      case kExplorerTable: fComment = VCommentManager::CreateTableComment(*fDatabase, object->GetTable(), false); break;
      default: break;
    }
  } else if (!object && fPage == kExplorerPageMethods) {
    fComment = NewMethodsPageItemComment();
  }
  if (fComment) fComment->GetText(fShownText, VComment::kPlainText);
  fDialog->SetTextVariable(kCommentPane, fShownText);
  // A comment another developer holds is shown, not changed.
  fDialog->SetObjectEnabled(kCommentPane, false, fComment && !fComment->IsReadOnly());
  fDialog->MarkVariablesChanged();
  UpdatePreview();
}

VRefPtr<VComment> VExplorer::NewMethodsPageItemComment() const {
  // The methods page's items that are no explorer objects: a database method's comment by its
  // code id, a table's own under the triggers, a form's by its key.
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  void* owner = item ? item->GetUserData() : nullptr;
  const sLONG key = item ? item->GetLongProperty(kKeyX) : 0;
  const sLONG icon = item ? item->GetIconRef() : 0;
  if (!item) return nullptr;
  if (owner == kDatabaseMethodOwner) {
    const sLONG id = key > 0 ? fDatabase->GetDatabaseMethod(key) : 0;
    return id ? VCommentManager::CreateComment(*fDatabase, kCommentKind_Method, id, false) : nullptr;
  }
  if ((!owner || IsTableOwner(owner)) && key != 0 && (icon == kObjectsFormIcon || icon == 624))
    return VCommentManager::CreateComment(*fDatabase, kCommentKind_Form, key, false);
  if (IsTableOwner(owner) && key == 0 && icon == kObjectsTableIcon)
    return VCommentManager::CreateTableComment(*fDatabase, static_cast<VDBQzTableProxy*>(owner), false);
  return nullptr;
}

// --- the preview pane ---

VRect VExplorer::GetPreviewBounds() {
  VRect bounds(0, 0, 300, 120);  // a form without the pane still gets its previews drawn
  if (VFormObject* pane = fDialog ? fDialog->FindObject(kPreviewPane) : nullptr) pane->GetWindowBounds(bounds);
  return VRect(0, 0, bounds.GetWidth(), bounds.GetHeight());
}

void VExplorer::UpdatePreview() {
  if (!fDialog) return;
  fPreviewText = ExplorerPreviewText();
  // Nothing is drawn in a collapsed pane.
  if (!IsPaneExpanded()) {
    fDialog->SetPictureVariable(kPreviewPane, VPicture());
    return;
  }
  std::unique_ptr<VPicture> picture;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  ObjectQz* object = GetSelectedObject();
  // The Alt key held down leaves the pane empty, for the lists that draw forms.
  const bool alt = (VEventMgr::GetCurrentModifiers() & kWSModAlt) != 0;
  if (item && !(alt && (fPage == kExplorerPageTables || fPage == kExplorerPageForms || fPage == kExplorerPageMethods))) {
    if (fPage == kExplorerPageConstants && item->GetLongProperty(VString("X")) > 0) {
      fPreviewText = ConstantPreviewText(item->GetTextRef());
    } else if (fPage == kExplorerPageCommands && item->GetLongProperty(VString("X")) > 0) {
      fDialog->SetLongVariable(VString("explo_num_command"), item->GetLongProperty(VString("X")));
      fPreviewText = CommandPreviewText(item->GetLongProperty(VString("X")));
    } else if (sLONG field = 0; ObjectQz* table = object ? nullptr : GetSelectedFieldTable(&field)) {
      fPreviewText = FieldPreviewText(table->GetTable(), field);
    } else if (object && object->GetKind() == kExplorerGroup) {
      fPreviewText = GroupPreviewText(*static_cast<ObjectQzGroup*>(object));
      picture.reset(NewGroupPreviewPicture(GetPreviewBounds(), *static_cast<ObjectQzGroup*>(object), GetDialogDatabase()));
    } else if (object && (object->GetKind() == kExplorerForm || object->GetKind() == kExplorerSubForm)) {
      picture.reset(NewFormPreviewPicture(fDatabase, fDatabase->GetCurrentLanguageContext(), object->GetTable(),
                                          object->GetID()));
    }
  }
  if (!fPreviewText.IsEmpty() && !picture) picture.reset(NewTextPreviewPicture(GetPreviewBounds(), fPreviewText));
  // The plug-ins page shows what the host knows of the selected plug-in.
  const bool plugin = item && fPage == kExplorerPagePlugins && item->GetIconRef() == kObjectsPluginIcon;
  SetPluginInfoFields(fDialog, plugin ? item->GetLongProperty(VString("X")) : 0);
  fDialog->SetPictureVariable(kPreviewPane, picture ? *picture : VPicture());
  fDialog->MarkVariablesChanged();
}

// --- commands ---

ObjectQz* VExplorer::NewGroupFromHome() {
  GroupMgr* groups = Groups();
  if (!groups) return nullptr;
  ObjectQz* selected = fPage == kExplorerPageHome ? GetSelectedObject() : nullptr;
  ObjectQzGroup* group = groups->CreateGroup(ExplorerText(kExplorerStringList, 23, "Group(s)").IsEmpty()
                                                 ? VString("Group")
                                                 : SingularForm(ExplorerText(kExplorerStringList, 23, "Group(s)")),
                                             false);
  if (!group) return nullptr;
  if (selected && selected->GetKind() == kExplorerGroup && !selected->IsTrashed())
    groups->MoveObjectToGroupAndSave(group, static_cast<ObjectQzGroup*>(selected), false, false, false);
  // Before the pane shows the group's comment, so that it shows the stamp.
  ApplyAutomaticComment(*fDatabase, kCommentKind_Group, group->GetID());
  groups->RefreshLists();
  SelectObject(group);
  return group;
}

namespace {

// As a name: no white space around it, no control character in it; 31 characters at most but on
// the home page.
VString CleanTypedName(const VString& typed, bool cut) {
  std::string text = typed.ToUTF8();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  text = text.substr(first);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = '_';
  VString name(text.c_str());
  if (cut && name.GetLength() > 31) name = name.GetSubString(1, 31);
  return name;
}

// The method's owner reference decides, for the process's user; the refusal is said.
bool MayChangeMethod(VQzDatabase* database, const ObjectQz& method) {
  VMethodList* list = database->GetMethodList();
  auto info = VRefPtr<VMethodInfo>::Adopt(list ? list->RetainMethodInfoById(method.GetID(), database) : nullptr);
  if (!info || info->CanModify()) return true;
  VString message("You are not allowed to change the method \u201C");
  message += method.GetNameText();
  message += VString("\u201D.");
  ShowAlert(message, QzWindowRef(0));
  return false;
}

}  // namespace

bool VExplorer::RenameSelectedField(const VString& typed) {
  sLONG field = 0;
  ObjectQz* table = GetSelectedFieldTable(&field);
  GroupMgr* groups = Groups();
  VDBQzTableProxy* proxy = table ? table->GetTable() : nullptr;
  if (!proxy || !groups) return false;
  const VString name = CleanTypedName(typed, true);
  VString current;
  GetFieldName(proxy, field, current);
  if (name.IsEmpty() || name.EqualToString(current, true)) return false;
  // Under the field's structure lock, as the engine checks the name; a refusal changes nothing.
  CDBQzBaseContext* context = groups->RetainEngineContext();
  bool renamed = false;
  if (context && LockFieldStructure(context, proxy, field, kLockInteractive, nullptr)) {
    renamed = CheckFieldName(name, true, proxy, field) && SetFieldName(proxy, field, name, fDatabase, context) == VE_OK;
    if (VRefPtr<CDBQzField> engine = proxy->RetainField(field)) context->UnlockFieldStructure(*engine);
  }
  groups->ReleaseEngineContext();
  return renamed;
}

bool VExplorer::RenameSelected(const VString& typed) {
  ObjectQz* object = GetSelectedObject();
  GroupMgr* groups = Groups();
  if (!object && (fPage == kExplorerPageTables || fPage == kExplorerPageTablesToo) && GetSelectedFieldTable(nullptr)) {
    // The field's item shows its name, the new one or the one it kept.
    const bool renamed = RenameSelectedField(typed);
    RefreshLists();
    if (renamed) RefreshMethodEditorTitles();
    return renamed;
  }
  if (!object || !groups || fPage == kExplorerPageTrash || object->IsTrashed()) {
    // Typed over an item that takes no name here (a field): it shows its own again.
    RefreshLists();
    return false;
  }
  const VString name = CleanTypedName(typed, fPage != kExplorerPageHome);
  bool renamed = false;
  switch (object->GetKind()) {
    case kExplorerTable:
      renamed = fPage == kExplorerPageTables && groups->RenameObject(object, name, true, nullptr);
      break;
    case kExplorerForm:
    case kExplorerSubForm: {
      auto* form = static_cast<ObjectQzForm*>(object);
      VFormList* list = form->GetFormList();
      VString current;
      form->GetFormName(current);
      if (fPage != kExplorerPageForms || name.IsEmpty() || !list || name.EqualToStringRaw(current)) break;
      // A name another form of its list bears is refused.
      if (list->FindFormByName(name)) {
        ShowIndexedAlert(QzWindowRef(0), 91, 114);
        break;
      }
      renamed = form->SetName(name, true) == VE_OK;
      break;
    }
    case kExplorerMethod: {
      VMethodList* methods = fDatabase->GetMethodList();
      const VString current = object->GetNameText();
      if (fPage != kExplorerPageMethods || !methods || name.EqualToStringRaw(current)) break;
      if (!MayChangeMethod(fDatabase, *object)) break;
      if (!IsValidNameToken(name)) {
        ShowIndexedAlert(QzWindowRef(0), 172, 3);
        break;
      }
      const sLONG holder = methods->FindIdByName(name);
      if (holder && holder != object->GetID()) {
        ShowIndexedAlert(QzWindowRef(0), 172, 1);
        break;
      }
      renamed = object->SetName(name, true) == VE_OK;
      // Its editor, when one is open, shows the new name; the other clients hear of it.
      if (renamed) RefreshProjectItemsInExplorerLists(fDatabase, object->GetID(), true);
      break;
    }
    case kExplorerGroup:
      renamed = fPage == kExplorerPageHome && groups->RenameObject(object, name, true, nullptr);
      break;
    default: break;
  }
  // The item shows the object's name, the new one or the one it kept; it stays selected.
  RefreshLists();
  // The method editors' panes titled with a table's or a folder's name follow it.
  if (renamed && (object->GetKind() == kExplorerTable || object->GetKind() == kExplorerGroup)) RefreshMethodEditorTitles();
  return renamed;
}

bool VExplorer::TrashOrPutBackSelected() {
  GroupMgr* groups = Groups();
  ObjectQz* object = GetSelectedObject();
  if (!groups || !object || !groups->GetTrash()) return false;
  if (object->GetKind() == kExplorerMethod && !MayChangeMethod(fDatabase, *object)) return false;
  bool done = false;
  if (fPage == kExplorerPageTrash) {
    // Only what the trash holds itself comes back; a member of a trashed group goes with it.
    if (object->GetParent() == groups->GetTrash()) done = groups->RemoveObjectFromGroup(object, true, false);
  } else if (fPage == kExplorerPageForms || fPage == kExplorerPageMethods || fPage == kExplorerPageHome) {
    done = groups->MoveObjectToGroupAndSave(object, groups->GetTrash(), true, false, false);
  }
  if (!done) RefreshLists();
  if (done && object->GetKind() == kExplorerMethod) RefreshProjectItemsInExplorerLists(fDatabase, object->GetID(), true);
  return done;
}

// --- the dialog's events ---

namespace {
void GetFieldTypeCommand(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  const sLONG table = GetLongParameter(call, 1);
  const sLONG field = GetLongParameter(call, 2);
  sLONG unused = 0;
  TryGetLongParameter(call, 3, &unused);
  if (GetPendingLanguageErrorCode()) return;
  VDBQzTableProxy* proxy = GetDatabaseTableProxy(VQzDatabase::GetCurrentDatabase(), table);
  SetLongResult(call, proxy ? sLONG(GetFieldValueType(proxy, field, nullptr, 0)) : 5);
}
}  // namespace

void VExplorer::DialogCreated(VQzDialog* dialog) {
  // The form's methods run in the dialog's language context: its root's database finds them.
  VDBLanguageContext* context = dialog->GetLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  fFormCommands = std::make_unique<StNativeMethodRegistration>(
      root ? dynamic_cast<VQzDatabase*>(root->GetDatabase()) : nullptr,
      std::initializer_list<StNativeMethodRegistration::Entry>{{"C_GET_FIELD_TYPE", &GetFieldTypeCommand}});
}

void VExplorer::DialogOpened(VQzDialog* dialog) {
  dialog->SetObjectVisible(VString("explo_plugins"), false, true);
  // The form's methods reach a page through these; the user never sees them.
  dialog->SetObjectVisible(VString("bUtil"), false, false);
  dialog->SetObjectVisible(VString("explo_next_bouton"), false, false);
  UpdateCommentPane();
}

void VExplorer::DialogClosing(VQzDialog*) {
  // Closed by its close box: the page is remembered all the same.
  if (!fClosing) Close();
}

void VExplorer::CloseBoxClicked(VQzDialog* dialog) {
  CommitComment();
  if (dialog) dialog->Cancel();
}

void VExplorer::DialogClosed(VQzDialog* dialog) {
  if (fDialog != dialog) return;
  // The code area lets go of the document before it goes.
  ReleaseCodePreview();
  fFormCommands.reset();
  fDialog = nullptr;
  fComment = nullptr;
  dialog->Release();
}

namespace {
// What the design bar offers that means nothing while the explorer is in front: File's Save and
// Revert to Saved, Find's finding and replacing.
std::vector<sLONG> InertMenuCommands() {
  std::vector<sLONG> commands = {(1400 << 16) | 8, (1400 << 16) | 10};
  for (sLONG item : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11}) commands.push_back((151 << 16) | item);
  return commands;
}
}  // namespace

void VExplorer::RestoreMenuCommands() {
  // The window in front now has them as they were.
  for (const auto& [command, enabled] : fDisabledCommands) SetMenuItemEnabled(MenuCommand(command), enabled);
  fDisabledCommands.clear();
}

void VExplorer::FormDeactivated(VQzDialog*) {
  CommitComment();
  RestoreMenuCommands();
  // With the automatic comment on, the comment follows the activation: its lock goes now, for
  // another developer to take, and it opens again when the window comes back.
  if (IsAutomaticCommentActive(*fDatabase)) {
    fComment = nullptr;
    fCommentsActive = false;
  }
}

void VExplorer::FormActivated(VQzDialog*) {
  // In front, the design process shows the design bar that has the Window menu.
  InstallMenuBarNumber(2);
  UpdateCollapseButton();
  if (!fCommentsActive) {
    fCommentsActive = true;
    UpdateCommentPane();
  }
  if (fDisabledCommands.empty())
    for (const sLONG command : InertMenuCommands())
      fDisabledCommands.emplace_back(command, SetMenuItemEnabled(MenuCommand(command), false));
  RefreshStructureLists();
  UpdatePreview();
}

namespace {
VExplorerMoverHooks gMoverHooks;
ExplorerMethodRenamer gMethodRenamer = nullptr;
}  // namespace

void SetExplorerMoverHooks(const VExplorerMoverHooks& hooks) { gMoverHooks = hooks; }
void SetExplorerMethodRenamer(ExplorerMethodRenamer renamer) { gMethodRenamer = renamer; }

namespace {
// A table's form on the forms page: its table, else null.
VDBQzTableProxy* TableOfFormItem(const VTreeItem* item) {
  if (!item || item->GetIconRef() == kObjectsSubtableIcon || item->GetLongProperty(VString("X")) == 0) return nullptr;
  void* owner = item->GetUserData();
  return owner == kHeadingOwner || owner == kDatabaseMethodOwner ? nullptr : static_cast<VDBQzTableProxy*>(owner);
}
}  // namespace

bool VExplorer::SetSelectedFormAsInputOrOutput(bool output) {
  if (fPage != kExplorerPageForms) return false;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  VDBQzTableProxy* table = TableOfFormItem(item.Get());
  return table && SetTableDefaultForm(fDatabase, table, item->GetLongProperty(kKeyX), output);
}

bool VExplorer::RunObjectCommand(const VString& identifier) {
  const std::string command = identifier.ToUTF8();
  if (command == "exploInput" || command == "exploOutput") return SetSelectedFormAsInputOrOutput(command == "exploOutput");
  const sLONG kind = fPage == kExplorerPageForms ? kExplorerForm
                     : fPage == kExplorerPageMethods ? kExplorerMethod
                     : fPage == kExplorerPageTables ? kExplorerTable
                     : fPage == kExplorerPageHome ? kExplorerGroup
                                                    : 0;
  if (!kind) return false;
  if (command == "exploPaste") {
    if (!gMoverHooks.paste || !gMoverHooks.paste(fDatabase)) return false;
    RefreshLists();
    return true;
  }
  ObjectQz* selected = GetSelectedObject();
  if (!selected || selected->GetKind() != kind || selected->GetID() == 0) return false;
  const std::vector<sLONG> ids = {selected->GetID()};
  if (command == "exploRename" && kind == kExplorerMethod && gMethodRenamer) {
    gMethodRenamer(fDatabase, selected->GetID());
    RefreshLists();
    return true;
  }
  if (command == "exploCopy" && gMoverHooks.copy) {
    gMoverHooks.copy(fDatabase, kind, ids);
    return true;
  }
  if (command == "exploDuplicate" && gMoverHooks.duplicate) {
    gMoverHooks.duplicate(fDatabase, kind, ids);
    RefreshLists();
    return true;
  }
  return false;
}

void VExplorer::ShowObjectsMenu() {
  if (!fDialog || (fPage != kExplorerPageForms && fPage != kExplorerPageMethods && fPage != kExplorerPageHome)) return;
  const sLONG kind = fPage == kExplorerPageForms ? kExplorerForm : fPage == kExplorerPageMethods ? kExplorerMethod : kExplorerGroup;
  auto menu = VRefPtr<VMenu>::Adopt(new VMenu());
  menu->AppendItem(VString("Copy"), VString("exploCopy"));
  menu->AppendItem(VString("Duplicate"), VString("exploDuplicate"));
  menu->AppendItem(VString("Paste"), VString("exploPaste"));
  if (kind == kExplorerMethod && gMethodRenamer) menu->AppendItem(VString("Rename..."), VString("exploRename"));
  // A table's form is marked as its table's input or output form.
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  if (VDBQzTableProxy* table = kind == kExplorerForm ? TableOfFormItem(item.Get()) : nullptr) {
    const sLONG key = item->GetLongProperty(kKeyX);
    const VFormList* forms = table->GetFormList();
    menu->AppendItem(VString("Input Form"), VString("exploInput"));
    menu->AppendItem(VString("Output Form"), VString("exploOutput"));
    menu->CheckCommand(VString("exploInput"), forms && forms->GetFirstSelectedValue() == key);
    menu->CheckCommand(VString("exploOutput"), forms && forms->GetSecondSelectedValue() == key);
  }
  ObjectQz* selected = GetSelectedObject();
  const bool onObject = selected && selected->GetKind() == kind;
  menu->EnableCommand(VString("exploRename"), onObject && selected->GetID() != 0 && !selected->IsTrashed());
  menu->EnableCommand(VString("exploCopy"), onObject && gMoverHooks.copy);
  menu->EnableCommand(VString("exploDuplicate"), onObject && gMoverHooks.duplicate);
  menu->EnableCommand(VString("exploPaste"), gMoverHooks.canPaste && gMoverHooks.canPaste(kind));
  auto popup = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(menu.Get()));
  VPoint where;
  VEventMgr::GetMousePosition(where);
  const VWindow window = fDialog->GetWindow();
  window.GlobalToLocal(where);
  if (popup->Show(window, where)) RunObjectCommand(popup->GetChosenCommandID());
}

namespace {
VString NameOfObject(const VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  return name;
}
}  // namespace

void VExplorer::UpdateTrashState(VQzDialog* dialog) {
  GroupMgr* groups = Groups();
  if (groups && !groups->IsTrashUnchanged()) RefreshLists();
  dialog->SetLongVariable(VString("explo_etat_corbeille"), GetPageList(kExplorerPageTrash)->HasItems() ? 1 : 0);
  dialog->SetLongVariable(VString("popup_value2"), 0);
}

void VExplorer::ObjectLongClicked(VQzDialog* dialog, VFormObject* object) {
  const VString name = NameOfObject(object);
  if (name.EqualToStringRaw(VString("BtnExploTrash"))) {
    if (dialog->GetLongVariable(VString("popup_value2")) == 1) UpdateTrashState(dialog);
    dialog->SetLongVariable(VString("BtnExploTrash"), 0);
    dialog->MarkVariablesChanged();
  }
  // The hit a modal pass reports after it is no click; an open window's hears none, its release
  // completing no click.
  if (dialog->IsInModalLoop()) fLongClicked = name;
  // Then as for an edited text: a list's item goes through the rename with its current text.
  ObjectDataChanged(dialog, object);
}

void VExplorer::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (!fLongClicked.IsEmpty()) {
    const bool longClick = name.EqualToStringRaw(fLongClicked);
    fLongClicked.Clear();
    if (longClick) return;
  }
  // The trash button's pop-up was used: the click only shows whether the trash holds something.
  if (name.EqualToStringRaw(VString("BtnExploTrash")) && dialog->GetLongVariable(VString("popup_value2")) == 1) {
    UpdateTrashState(dialog);
    dialog->SetLongVariable(VString("BtnExploTrash"), 0);
    dialog->MarkVariablesChanged();
    dialog->RefreshIfChanged();
    return;
  }
  for (const PageInfo& info : kPages) {
    if (!name.EqualToStringRaw(VString(info.button))) continue;
    ShowPage(info.page);
    dialog->RefreshIfChanged();
    return;
  }
  if (name.EqualToStringRaw(VString("bUtil"))) {
    VString next;
    dialog->GetTextVariable(VString("explo_next_bouton"), next);
    // The home page's button goes by its own name here, without the "s".
    const std::string button = next.ToUTF8();
    for (const PageInfo& info : kPages)
      if (info.page != kExplorerPageHome ? button == info.button : button == "BtnExploGroup") ShowPage(info.page);
  } else if (name.EqualToStringRaw(VString("collapse_expand"))) {
    SetPaneExpanded(!IsPaneExpanded());
  } else if (name.EqualToStringRaw(VString("cShowb1")) || name.EqualToStringRaw(VString("cShowb2"))) {
    fUserPaneChoice = name.EqualToStringRaw(VString("cShowb1")) ? 1 : 0;
    SetPreviewMode(fUserPaneChoice, false);
    // The page's list keeps the keys.
    if (const PageInfo* info = FindPage(fPage)) dialog->GotoObject(VString(info->variable));
  } else if (name.EqualToStringRaw(VString("b_C_Action")) && fPage == kExplorerPageHome) {
    NewGroupFromHome();
  } else if (name.EqualToStringRaw(VString("b_C_Action")) && fPage == kExplorerPageMethods) {
    ShowPageMenu(true, false);
  } else if (name.EqualToStringRaw(VString("b_C_Action")) && fPage == kExplorerPageForms) {
    ShowPageMenu(false, false);
  } else if (name.EqualToStringRaw(VString("b_C_New"))) {
    NewExplorerItem();
  } else if (name.EqualToStringRaw(VString("b_C_Del"))) {
    // A disabled button's click may still arrive from a script.
    UpdateExplorerButtons();
    if (fStates.canDelete) TrashOrPutBackSelected();
  } else if (name.EqualToStringRaw(VString("bOpen"))) {
    EditSelection();
  } else if (FindPage(fPage) && name.EqualToStringRaw(VString(FindPage(fPage)->variable))) {
    UpdateCommentPane();
    if (VEventMgr::GetLastPressedButton() == kWSButtonRight) {
      VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
      // Off a form too: what was copied is pasted there.
      if (fPage == kExplorerPageForms)
        ShowPageMenu(false, true);
      else if (fPage == kExplorerPageMethods && item && item->GetIconRef() != kObjectsTableFormMethodsIcon)
        ShowPageMenu(true, true);
      else if (fPage == kExplorerPageHome)
        ShowObjectsMenu();
    }
  }
  UpdateExplorerButtons();
  dialog->RefreshIfChanged();
}

void VExplorer::ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) {
  // The page's list, not the text selected in the comment pane.
  VString name;
  if (object) object->GetName(name);
  const PageInfo* info = FindPage(fPage);
  if (!info || !name.EqualToStringRaw(VString(info->variable))) return;
  UpdateCommentPane();
  UpdateExplorerButtons();
  UpdateListDragPermission();
  dialog->RefreshIfChanged();
}

void VExplorer::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  const PageInfo* info = FindPage(fPage);
  VTree* list = GetPageList(fPage);
  if (!info || !list || !name.EqualToStringRaw(VString(info->variable))) return;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list, dialog->GetRecord()));
  if (item) RenameSelected(item->GetTextRef());
  dialog->RefreshIfChanged();
}

void VExplorer::ObjectEvent43(VQzDialog* dialog, VFormObject* object) { MarkExpanded(dialog, object, true); }
void VExplorer::ObjectEvent44(VQzDialog* dialog, VFormObject* object) { MarkExpanded(dialog, object, false); }

void VExplorer::MarkExpanded(VQzDialog*, VFormObject* object, bool expanded) {
  VString name;
  if (object) object->GetName(name);
  if (fPage != kExplorerPageHome || !name.EqualToStringRaw(VString("explo_lh_group"))) return;
  ObjectQz* group = GetSelectedObject();
  if (group && group->GetKind() == kExplorerGroup) group->SetExpanded(expanded);
}

void VExplorer::ObjectBeginDrag(VQzDialog*, VFormObject* object, VMouseEvent*) {
  VString name;
  if (object) object->GetName(name);
  const PageInfo* info = FindPage(fPage);
  VDragContext* drag = VDragContext::GetCurrent();
  if (!info || !name.EqualToStringRaw(VString(info->variable)) || !drag || !drag->GetScrap()) return;
  PutSelectionOnScrap(*drag->GetScrap());
  // Names as text say where they come from: the trash (3) or another page (2).
  if (!GetSelectionDragText().IsEmpty()) drag->SetKind(fPage == kExplorerPageTrash ? 3 : 2);
  // What is dropped elsewhere is a copy (a form editor makes objects of fields, a page button
  // takes back what leaves the trash): the explorer's objects stay where they are.
  drag->SetUserValue(drag->GetUserValue() | kDragEffectCopy);
}

bool VExplorer::DropOnPageButton(const VString& button, const VScrap& scrap) {
  GroupMgr* groups = Groups();
  const PageInfo* target = nullptr;
  for (const PageInfo& info : kPages)
    if (button.EqualToStringRaw(VString(info.button))) target = &info;
  if (!groups || !groups->GetTrash() || fPage != kExplorerPageTrash || !target || target->page == kExplorerPageTrash)
    return false;
  // Acted on only while every object is what the drag described.
  VExplorerCollection dropped(groups);
  if (!ReadExplorerObjectsFromScrap(scrap, dropped)) return false;
  bool restored = false;
  for (const ExplorerItemInfo& entry : dropped) {
    ObjectQz* object = groups->FindObject(entry.type, entry.id);
    if (!object || object->GetParent() != groups->GetTrash()) continue;  // a member of a trashed group goes with it
    if (object->GetKind() == kExplorerMethod && !MayChangeMethod(fDatabase, *object)) continue;
    if (!groups->RemoveObjectFromGroup(object, true, false)) continue;
    restored = true;
    if (object->GetKind() == kExplorerMethod) RefreshProjectItemsInExplorerLists(fDatabase, object->GetID(), true);
  }
  RefreshLists();
  return restored;
}

void VExplorer::ObjectDragOver(VQzDialog*, VFormObject* object, VMouseEvent*) {
  const VString name = NameOfObject(object);
  VDragContext* drag = VDragContext::GetCurrent();
  if (!drag || fPage != kExplorerPageTrash || name.EqualToStringRaw(VString("BtnExploTrash"))) return;
  for (const PageInfo& info : kPages)
    if (name.EqualToStringRaw(VString(info.button))) drag->SetUserValue(1);
}

void VExplorer::ObjectMouseEntered(VQzDialog*, VFormObject* object) {
  if (GroupMgr* groups = Groups(); groups && NameOfObject(object).EqualToStringRaw(VString("BtnExploTrash")))
    groups->RememberTrashStamp();
}

void VExplorer::ObjectDrop(VQzDialog* dialog, VFormObject* object, VMouseEvent*) {
  VDragContext* drag = VDragContext::GetCurrent();
  if (!drag || !drag->GetScrap()) return;
  DropOnPageButton(NameOfObject(object), *drag->GetScrap());
  dialog->RefreshIfChanged();
}

bool VExplorer::IsMaximized() const {
  IWindowServer* server = fDialog ? GetWindowServer() : nullptr;
  std::vector<VRect> screens;
  if (server) server->GetScreenBounds(screens);
  if (screens.empty()) return false;
  const VRect bounds = fDialog->GetWindow().GetBounds();
  return bounds.GetWidth() >= screens.front().GetWidth() && bounds.GetHeight() >= screens.front().GetHeight();
}

void VExplorer::SetMaximized(bool maximized) {
  IWindowServer* server = fDialog ? GetWindowServer() : nullptr;
  std::vector<VRect> screens;
  if (server) server->GetScreenBounds(screens);
  if (screens.empty() || maximized == IsMaximized()) return;
  VWindow window = fDialog->GetWindow();
  if (maximized) {
    fRestoredBounds = window.GetBounds();
    window.SetBounds(screens.front());
  } else if (!fRestoredBounds.IsEmpty()) {
    window.SetBounds(fRestoredBounds);
  } else {
    // Opened filling the screen: back to a third of it.
    const VRect& screen = screens.front();
    window.SetBounds(VRect(screen.GetX() + screen.GetWidth() / 6, screen.GetY() + screen.GetHeight() / 6,
                           screen.GetWidth() * 2 / 3, screen.GetHeight() * 2 / 3));
  }
  UpdateCollapseButton();
}

void VExplorer::UpdateCollapseButton() {
  if (!fDialog) return;
  const bool maximized = IsMaximized();
  // Its first use gives the object its state, whatever the form says.
  if (!fCollapseFound) {
    fCollapseFound = true;
    fCollapseHidden = !maximized;
  }
  if (fCollapseHidden == maximized) return;
  fCollapseHidden = maximized;
  const VString collapse("collapse_expand");
  fDialog->SetObjectVisible(collapse, false, !maximized);
  fDialog->SetObjectEnabled(collapse, false, !maximized);
}

void VExplorer::FormResized(VQzDialog*) {
  UpdateCollapseButton();
  CheckPreviewSize();
}

void VExplorer::CheckPreviewSize() {
  // The preview is drawn at the pane's size: once again when it changes.
  const VRect bounds = GetPreviewBounds();
  if (bounds.GetWidth() == fPreviewWidth && bounds.GetHeight() == fPreviewHeight) return;
  fPreviewWidth = bounds.GetWidth();
  fPreviewHeight = bounds.GetHeight();
  UpdatePreview();
}

bool VExplorer::IsPaneExpanded() const { return fDialog && fDialog->GetLongVariable(VString("explo_expanded")) != 0; }

void VExplorer::SetPaneExpanded(bool expanded) {
  if (!fDialog) return;
  fDialog->SetLongVariable(VString("explo_expanded"), expanded ? 1 : 0);
  // Collapsed, the list has the window: the pane's objects and its buttons go.
  UpdateExplorerButtons();
  UpdatePreview();
  fDialog->RefreshIfChanged();
}

bool VExplorer::PutSelectionOnScrap(VScrap& scrap) const {
  if (fPage == kExplorerPageTables || fPage == kExplorerPageTablesToo) {
    // Fields leave for a form editor; the tables among the selection as explorer objects.
    std::vector<DraggedField> fields;
    std::vector<const ObjectQz*> tables;
    for (const VRefPtr<VTreeItem>& item : RetainSelectedItems()) {
      if (!IsTableOwner(item->GetUserData())) continue;
      auto* table = static_cast<VDBQzTableProxy*>(item->GetUserData());
      const sLONG key = item->GetLongProperty(kKeyX);
      if (key > 0 && !table->GetParent())
        fields.emplace_back(uWORD(table->GetTableNumber()), uWORD(key));
      else if (const ObjectQz* object = ObjectOfItem(item.Get()))
        tables.push_back(object);
    }
    if (fields.empty() && tables.empty()) return false;
    scrap.Clear();
    if (!tables.empty()) PutExplorerObjectsOnScrap(scrap, tables);
    if (!fields.empty()) PutFieldsOnScrap(scrap, fields);
    return true;
  }
  const VString text = GetSelectionDragText();
  if (text.IsEmpty()) {
    const ObjectQz* selected = GetSelectedObject();
    return selected && PutExplorerObjectsOnScrap(scrap, {selected});
  }
  // The constants' and commands' names, the trash's too, its objects described beside them.
  scrap.Clear();
  std::vector<const ObjectQz*> objects;
  if (fPage == kExplorerPageTrash)
    for (const VRefPtr<VTreeItem>& item : RetainSelectedItems())
      if (const ObjectQz* object = ObjectOfItem(item.Get())) objects.push_back(object);
  if (!objects.empty()) PutExplorerObjectsOnScrap(scrap, objects);
  scrap.PutText(text);
  return true;
}

void VExplorer::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent* event) {
  if (!object) return;
  VString name;
  object->GetName(name);
  const PageInfo* info = FindPage(fPage);
  if (info && name.EqualToStringRaw(VString(info->variable))) {
    // The form tells the click, the press its count; the form's methods may ask for a
    // double-click through "doubleclicklist", once.
    const VString forced("doubleclicklist");
    const bool asked = dialog->GetLongVariable(forced) != 0;
    if (asked) dialog->SetLongVariable(forced, 0);
    const bool second = asked || (event && event->IsDoubleClic()) ||
                        (VEventMgr::GetLastPressedButton() == kWSButtonLeft && VEventMgr::GetLastPressClickCount() == 2);
    if (second) {
      EditSelection();
      dialog->RefreshIfChanged();
      return;
    }
  }
  // A double-click on the preview opens what it shows, when that opens.
  if (name.EqualToStringRaw(kPreviewPane)) {
    const bool second = (event && event->IsDoubleClic()) ||
                        (VEventMgr::GetLastPressedButton() == kWSButtonLeft && VEventMgr::GetLastPressClickCount() == 2);
    UpdateExplorerButtons();
    if (second && fStates.open) EditSelection();
    dialog->RefreshIfChanged();
    return;
  }
  ObjectClicked(dialog, 0, name);
}

// --- command states, menus and text drags ---

namespace {
VExplorerCommandHooks gCommandHooks;
constexpr const char* kFormsMenuName = "ContextualMenuExplorerForms";
constexpr const char* kMethodsMenuName = "ContextualMenuExplorerMethods";
constexpr uLONG kRunFormCommand = MakeOsType('R', 'U', 'N', 'F');
constexpr uLONG kRunMethodCommand = MakeOsType('E', 'X', 'E', 'N');

struct MenuEntry {
  const char* id;
  const char* title;
  const char* tag;  // shown only when the menu carries it
};
// An empty identifier is a separator.
const MenuEntry kFormsMenu[] = {
    {"exploEdit", "Edit Form", ""},          {"exploEditMethod", "Edit Form Method", ""},
    {"exploProperties", "Form Properties...", ""}, {"exploRun", "Run Form", ""},
    {"exploWizard", "Form Wizard...", ""},   {"", "", ""},
    {"exploInput", "Input Form", ""},        {"exploOutput", "Output Form", ""},
    {"", "", ""},                            {"exploCopy", "Copy", ""},
    {"exploDuplicate", "Duplicate", ""},     {"exploPaste", "Paste", ""},
    {"exploDelete", "Delete", ""},           {"exploGenerateRes", "Export Dialog Resources", "generateRes"},
};
const MenuEntry kMethodsMenu[] = {
    {"exploEdit", "Edit Method", ""},          {"exploNew", "New Method", ""},
    {"exploRename", "Rename...", ""},          {"exploProperties", "Method Properties...", ""},
    {"exploRun", "Run Method", ""},            {"exploCallers", "Callers", ""},
    {"exploDependencies", "Dependencies", ""}, {"", "", ""},
    {"exploCopy", "Copy", ""},                 {"exploDuplicate", "Duplicate", ""},
    {"exploPaste", "Paste", ""},               {"exploDelete", "Delete", ""},
    {"", "", ""},                              {"exploSOAP", "Web Services Wizard...", ""},
    {"exploBatch", "Method Properties in Batch...", ""},
};

template <size_t N>
VMenu* NewMenuOf(const char* name, const MenuEntry (&entries)[N]) {
  auto* menu = new VMenu();
  for (const MenuEntry& entry : entries) {
    if (!*entry.id) {
      menu->AppendSeparator();
      continue;
    }
    VString title;
    GetLocalizedStringOrDefault(title, VString((std::string(name) + "." + entry.id).c_str()), entry.title);
    VMenuItem* item = menu->AppendItem(title, VString(entry.id));
    if (*entry.tag) item->SetTag(VString(entry.tag));
  }
  return menu;
}

// The application may register its own; the explorer's stand when it did not.
void RegisterExplorerMenus() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  VContextualMenu::RegisterDefinition(VString(kFormsMenuName), [] { return NewMenuOf(kFormsMenuName, kFormsMenu); });
  VContextualMenu::RegisterDefinition(VString(kMethodsMenuName), [] { return NewMenuOf(kMethodsMenuName, kMethodsMenu); });
}

// The explorer's runs go to the application's process, never the design process.
void PostToApplication(uLONG command, sLONG value1, sLONG value2) {
  if (gCommandHooks.postToApplication)
    gCommandHooks.postToApplication(command, value1, value2);
  else
    PostCommandToProcess(1, command, value1, value2);
}
}  // namespace

void SetExplorerCommandHooks(const VExplorerCommandHooks& hooks) { gCommandHooks = hooks; }

bool VExplorer::CanTrashOrPutBackSelected() const {
  GroupMgr* groups = Groups();
  ObjectQz* object = GetSelectedObject();
  if (!groups || !object || !groups->GetTrash()) return false;
  if (fPage == kExplorerPageTrash) return object->GetParent() == groups->GetTrash();
  if (fPage != kExplorerPageForms && fPage != kExplorerPageMethods && fPage != kExplorerPageHome) return false;
  return object->CanBeTrashed();
}

void VExplorer::UpdateExplorerButtons() {
  fStates = ExplorerCommandStates();
  if (!fDialog) return;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  void* owner = item ? item->GetUserData() : nullptr;
  const sLONG key = item ? item->GetLongProperty(kKeyX) : 0;
  const sLONG subKey = item ? item->GetLongProperty(VString("Xl")) : 0;
  const sLONG icon = item ? item->GetIconRef() : 0;
  ExplorerCommandStates& s = fStates;
  bool& comments = s.commentsPossible;
  switch (fPage) {
    case kExplorerPageTables:
    case kExplorerPageTablesToo:
      s.canNew = s.edit = true;
      // A subtable's field has no comment of its own.
      comments = item && !(IsTableOwner(owner) && key > 0 && static_cast<VDBQzTableProxy*>(owner)->GetParent());
      break;
    case kExplorerPageForms:
      s.canNew = s.edit = true;
      if (!item || icon == kObjectsSubtableIcon || owner == kHeadingOwner) break;
      s.open = true;
      if (key == 0) break;
      s.properties = true;
      comments = true;
      if (VDBQzTableProxy* table = TableOfFormItem(item.Get())) {
        const VFormList* forms = table->GetFormList();
        s.inputOffered = s.outputOffered = true;
        s.isInput = forms && forms->GetFirstSelectedValue() == key;
        s.isOutput = forms && forms->GetSecondSelectedValue() == key;
      }
      break;
    case kExplorerPageMethods:
      s.canNew = true;
      if (!item) {
        s.edit = true;
      } else if (owner == kDatabaseMethodOwner) {
        s.open = s.edit = key > 0;
        comments = key > 0 && fDatabase->HasDatabaseMethod(key);
      } else if (owner == kHeadingOwner) {
      } else if (!owner) {
        s.edit = true;
        // A project method of the host opens; its properties are set one by one.
        s.open = s.properties = key != 0 && icon != kObjectsFormIcon && subKey == 0;
        comments = key != 0;
      } else if (key == 0) {
        // A table: its trigger.
        auto* table = static_cast<VDBQzTableProxy*>(owner);
        s.edit = icon == kObjectsTableIcon && !table->GetParent();
        s.open = s.edit && GetTriggerOfTable(fDatabase, table) != 0;
        comments = s.edit;
      } else {
        s.edit = icon == kObjectsFormIcon || icon == 624;
        comments = s.edit;
      }
      break;
    case kExplorerPageCommands: s.open = s.edit = true; break;
    case kExplorerPagePlugins:
      // An item of a plug-in, not the plug-in, its theme or its command.
      comments = item && key > 0 && icon != 2131 && icon != 610 && icon != 609;
      break;
    case kExplorerPageTrash: comments = item != nullptr; break;
    default: break;
  }
  // The button puts into the trash, and on the trash page back out of it.
  s.canDelete = CanTrashOrPutBackSelected();
  fDialog->SetObjectEnabled(VString("b_C_New"), false, s.canNew);
  fDialog->SetObjectEnabled(VString("b_C_Del"), false, s.canDelete);
  for (const char* button : {"cShowb1", "cShowb2"})
    fDialog->SetObjectVisible(VString(button), false, comments && IsPaneExpanded());
  // The pane shows what the user chose when the selection has a comment, else the preview.
  const sLONG mode = comments && fUserPaneChoice >= 0 ? fUserPaneChoice : 1;
  if (mode != fPreviewMode) SetPreviewMode(mode, false);
  ShowPaneObject();
  fDialog->MarkVariablesChanged();
}

bool VExplorer::IsTablePreviewAvailable() const {
  if (fPage == kExplorerPageTables) {
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
    return item && item->GetIconRef() == kObjectsTableIcon;
  }
  if (fPage != kExplorerPageHome && fPage != kExplorerPageTrash) return false;
  const ObjectQz* object = GetSelectedObject();
  return object && object->GetKind() == kExplorerTable;
}

bool VExplorer::IsCodeEditorPreviewAvailable() const {
  if (fPage == kExplorerPageHome || fPage == kExplorerPageTrash) {
    const ObjectQz* object = GetSelectedObject();
    return object && object->GetKind() == kExplorerMethod && (fPage == kExplorerPageTrash || !object->IsTrashed());
  }
  if (fPage != kExplorerPageMethods) return false;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  if (!item) return false;
  void* owner = item->GetUserData();
  const sLONG key = item->GetLongProperty(kKeyX);
  if (key == 0) {
    auto* table = IsTableOwner(owner) ? static_cast<VDBQzTableProxy*>(owner) : nullptr;
    return table && !table->GetParent() && GetTriggerOfTable(fDatabase, table) != 0;
  }
  if (!owner) return true;
  if (owner == kDatabaseMethodOwner) return key >= 1 && key <= 16 && fDatabase->HasDatabaseMethod(key);
  // A form of a table, its form method under it; a component's methods are not listed here.
  return IsTableOwner(owner) && (item->GetIconRef() == kObjectsFormIcon || item->GetIconRef() == 624);
}

void VExplorer::ShowPaneObject() {
  if (!fDialog) return;
  // One object of the pane at a time: the commands page always previews, a method its (empty)
  // code area, the plug-ins page its fields instead of a preview; nothing while the pane is
  // folded away.
  const bool expanded = IsPaneExpanded();
  const bool comment = fPage != kExplorerPageCommands && fPreviewMode != 1;
  const bool code = !comment && fPage != kExplorerPageCommands && IsCodeEditorPreviewAvailable();
  const bool preview = !comment && !code && fPage != kExplorerPagePlugins;
  fDialog->SetObjectVisible(kCommentPane, false, expanded && comment);
  fDialog->SetObjectVisible(VString("tComment"), false, expanded && comment);
  fDialog->SetObjectVisible(kPreviewPane, false, expanded && preview);
  fDialog->SetObjectVisible(VString("explo_me_editor"), false, expanded && code);
  if (expanded && code) FillCodePreview();
  fDialog->SetObjectVisible(VString("Table_Preview"), false,
                            expanded && preview && fPage != kExplorerPageCommands && IsTablePreviewAvailable());
  fDialog->SetTextVariable(VString("explo_item_visible"),
                           VString(!expanded  ? ""
                                   : comment  ? "explo_comment"
                                   : code     ? "explo_me_editor"
                                   : preview  ? "explo_preview"
                                              : ""));
}

sLONG VExplorer::GetPreviewMethodID() const {
  if (fPage == kExplorerPageHome || fPage == kExplorerPageTrash || fPage == kExplorerPageMethods)
    if (const ObjectQz* object = GetSelectedObject()) return object->GetKind() == kExplorerMethod ? object->GetID() : 0;
  if (fPage != kExplorerPageMethods) return 0;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  if (!item) return 0;
  void* owner = item->GetUserData();
  const sLONG key = item->GetLongProperty(kKeyX);
  if (owner == kDatabaseMethodOwner) return key > 0 ? fDatabase->GetDatabaseMethod(key) : 0;
  auto* table = IsTableOwner(owner) ? static_cast<VDBQzTableProxy*>(owner) : nullptr;
  if (table && key == 0) return GetTriggerOfTable(fDatabase, table);
  if ((!owner || table) && key != 0 && (item->GetIconRef() == kObjectsFormIcon || item->GetIconRef() == 624)) {
    VFormList* forms = table ? table->GetFormList() : fDatabase->GetProjectFormList();
    auto info = VRefPtr<VFormInfo>::Adopt(forms ? forms->NewFormInfoByKey(key) : nullptr);
    return info ? info->GetFormMethodID() : 0;
  }
  return 0;
}

void VExplorer::FillCodePreview() {
  auto* object = fDialog ? dynamic_cast<VFormObject_CPlugin*>(fDialog->FindObject(VString("explo_me_editor"))) : nullptr;
  auto* area = object ? dynamic_cast<ICodeEditorArea*>(object->GetAreaInstance()) : nullptr;
  if (!area) return;
  const sLONG id = GetPreviewMethodID();
  VString text;
  if (VRefPtr<VQzTokens> tokens = id > 0 ? fDatabase->LoadMethodTokens(id, nullptr) : VRefPtr<VQzTokens>())
    GetTokensText(*tokens, 0, text);
  // Coloured and indented by the method editor's syntax, and not to be typed into.
  VLegacyLanguageSyntax& syntax = VLegacyLanguageSyntax::Get();
  if (!fCodePreview) {
    fCodePreviewMethod = VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(kCodeProjectMethod, 0, fDatabase));
    fCodePreview = std::make_unique<CodeEditorDocument>(
        new VLegacyLanguageSyntaxParams(nullptr, fCodePreviewMethod.Get(), 0, 0, CParser::GetHostDatabase()));
    syntax.AttachDocument(*fCodePreview);
  }
  fCodePreview->SetReadOnly(false);
  fCodePreview->SetText(text);
  syntax.ColorizeAll(*fCodePreview);
  fCodePreview->TakeChangedLines();
  sLONG shiftLine = -1, delta = 0;
  fCodePreview->TakeLineShift(shiftLine, delta);
  fCodePreview->SetReadOnly(true);
  area->SetDocument(fCodePreview.get());
  area->SetTopRow(0);
  if (VFrame* view = area->GetView()) view->Invalidate();
}

void VExplorer::ReleaseCodePreview() {
  auto* object = fDialog ? dynamic_cast<VFormObject_CPlugin*>(fDialog->FindObject(VString("explo_me_editor"))) : nullptr;
  if (auto* area = object ? dynamic_cast<ICodeEditorArea*>(object->GetAreaInstance()) : nullptr)
    area->SetDocument(nullptr);
  fCodePreview.reset();
  fCodePreviewMethod = nullptr;
}

void VExplorer::NewExplorerItem() {
  if (fPage != kExplorerPageMethods) return;  // tables, fields and forms are not made here
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  void* owner = item ? item->GetUserData() : nullptr;
  const sLONG key = item ? item->GetLongProperty(kKeyX) : 0;
  const sLONG icon = item ? item->GetIconRef() : 0;
  if (icon == kObjectsFormIcon && key != 0 && (!owner || IsTableOwner(owner))) {
    EditFormOrFormMethod(fDatabase, static_cast<VDBQzTableProxy*>(owner), key, true);
  } else if (owner == kDatabaseMethodOwner && key > 0) {
    EditDatabaseMethod(fDatabase, key);
  } else if (IsTableOwner(owner) && icon == kObjectsTableIcon && key == 0) {
    EditTrigger(fDatabase, static_cast<VDBQzTableProxy*>(owner));
  } else {
    // A project method is all this program makes from here (a table's too: it has no owner).
    NewProjectMethodFromExplorer();
  }
}

bool VExplorer::NewProjectMethodFromExplorer() {
  if (!gCommandHooks.newProjectMethod || !gCommandHooks.newProjectMethod(fDatabase)) return false;
  RefreshLists();
  WriteListVariables();
  return true;
}

bool VExplorer::StartFormWizardForSelection() {
  if (!gCommandHooks.formWizard) return false;
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(fPage == kExplorerPageForms ? RetainSelectedItem() : nullptr);
  void* owner = item ? item->GetUserData() : nullptr;
  // A subtable's item (minus the number of its parent's field that holds it) stands for the
  // subtable itself, as its user data says.
  VDBQzTableProxy* table = IsTableOwner(owner) ? static_cast<VDBQzTableProxy*>(owner) : nullptr;
  if (!gCommandHooks.formWizard(fDatabase, table)) return false;
  RefreshLists();
  return true;
}

std::vector<VRefPtr<VTreeItem>> VExplorer::RetainSelectedItems() const {
  std::vector<VRefPtr<VTreeItem>> items;
  VTree* list = GetPageList(fPage);
  IDisplayLink* view = fDialog && list ? DialogListView(list, fDialog->GetRecord()) : nullptr;
  const sLONG count = view ? view->CountSelectedItems() : 0;
  for (sLONG n = 1; n <= count; ++n)
    if (VTreeItem* item = view->RetainSelectedItemAt(n)) items.push_back(VRefPtr<VTreeItem>::Adopt(item));
  if (items.empty())
    if (VTreeItem* item = RetainSelectedItem()) items.push_back(VRefPtr<VTreeItem>::Adopt(item));
  return items;
}

VRefPtr<VContextualMenu> VExplorer::PrepareMenu(bool methods, bool contextual, std::set<std::string>* excluded) {
  RegisterExplorerMenus();
  UpdateExplorerButtons();
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(VString(methods ? kMethodsMenuName : kFormsMenuName)));
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainSelectedItem());
  void* owner = item ? item->GetUserData() : nullptr;
  const sLONG key = item ? item->GetLongProperty(kKeyX) : 0;
  const sLONG icon = item ? item->GetIconRef() : 0;
  const ExplorerCommandStates& s = fStates;
  auto exclude = [&](const char* id, bool offered) {
    menu->ExcludeCommand(VString(id), !offered);
    if (excluded && !offered) excluded->insert(id);
  };
  const bool paste = gMoverHooks.canPaste && gMoverHooks.canPaste(methods ? kExplorerMethod : kExplorerForm);
  if (!methods) {
    menu->AddTag(VString(contextual ? "contextual" : key != 0 ? "oneSelected" : "noneSelected"));
    if (!s.edit) menu->AddTag(VString("cannotEdit"));
    if (!s.properties) menu->AddTag(VString("cannotProperty"));
    if (!s.canDelete) menu->AddTag(VString("cannotDel"));
    const bool form = item && key != 0 && icon != kObjectsSubtableIcon && owner != kHeadingOwner;
    exclude("exploEdit", form && s.edit);
    exclude("exploEditMethod", form && s.edit);
    exclude("exploProperties", form && s.properties);
    exclude("exploRun", form);
    exclude("exploWizard", gCommandHooks.formWizard != nullptr);
    exclude("exploInput", s.inputOffered);
    exclude("exploOutput", s.outputOffered);
    menu->CheckCommand(VString("exploInput"), s.isInput);
    menu->CheckCommand(VString("exploOutput"), s.isOutput);
    exclude("exploCopy", form && gMoverHooks.copy);
    exclude("exploDuplicate", form && gMoverHooks.duplicate);
    exclude("exploPaste", paste);
    exclude("exploDelete", form && s.canDelete);  // into the trash
    exclude("exploGenerateRes", gCommandHooks.exportResources != nullptr);
    if (!contextual && (VEventMgr::GetCurrentModifiers() & kWSModControl)) menu->AddTag(VString("generateRes"));
    return menu;
  }
  // One project method of the host, selected alone, takes the entries that act on one.
  const sLONG selected = sLONG(RetainSelectedItems().size());
  const bool method = item && !owner && key != 0 && icon != kObjectsFormIcon && item->GetLongProperty(VString("Xl")) == 0;
  const bool runnable = method || (owner == kDatabaseMethodOwner && key != 0);
  exclude("exploEdit", s.edit && item && (method || runnable || (IsTableOwner(owner) || !owner)));
  // A project method is made for a project method's item or a table's "new method" item.
  exclude("exploNew", (method || (IsTableOwner(owner) && icon == kObjectsTableIcon && key == 1)) &&
                          gCommandHooks.newProjectMethod);
  exclude("exploRename", method && selected == 1 && gMethodRenamer);
  exclude("exploDelete", method && s.canDelete);  // into the trash
  exclude("exploProperties", method && selected == 1);
  exclude("exploRun", method && selected == 1);
  exclude("exploCallers", method && selected == 1 && gCommandHooks.callers);
  exclude("exploDependencies", method && gCommandHooks.dependencies);
  exclude("exploCopy", method && gMoverHooks.copy);
  exclude("exploDuplicate", method && gMoverHooks.duplicate);
  exclude("exploPaste", paste);
  // The batch and the wizard act on all methods: the action menu only.
  exclude("exploSOAP", !contextual && gCommandHooks.soapWizard);
  exclude("exploBatch", !contextual);
  return menu;
}

std::vector<VString> VExplorer::GetOfferedMenuCommands(bool methods, bool contextual) {
  std::set<std::string> excluded;
  VRefPtr<VContextualMenu> menu = PrepareMenu(methods, contextual, &excluded);
  std::vector<VString> offered;
  VMenu* items = menu->GetMenu();
  for (sLONG i = 0; i < items->CountItems(); ++i) {
    const VMenuItem* item = items->GetItem(i);
    if (item->IsSeparator()) continue;
    if (!excluded.count(item->GetCommandID().ToUTF8()) && (item->GetTag().IsEmpty() || menu->HasTag(item->GetTag())))
      offered.push_back(item->GetCommandID());
  }
  return offered;
}

namespace {
// Contextual: at the mouse; else under "b_C_Action", at its bottom-left corner.
VString ShowExplorerMenu(VQzDialog* dialog, VContextualMenu& menu, bool contextual) {
  const VWindow window = dialog->GetWindow();
  VPoint where;
  VFormObject* button = contextual ? nullptr : dialog->FindObject(VString("b_C_Action"));
  if (button) {
    VRect bounds;
    button->GetWindowBounds(bounds);
    where = VPoint(bounds.GetLeft(), bounds.GetBottom());
  } else {
    VEventMgr::GetMousePosition(where);
    window.GlobalToLocal(where);
  }
  return menu.Show(window, where) ? menu.GetChosenCommandID() : VString();
}
}  // namespace

VString VExplorer::ShowPageMenu(bool methods, bool contextual) {
  if (!fDialog || fPage != (methods ? kExplorerPageMethods : kExplorerPageForms)) return VString();
  VRefPtr<VContextualMenu> menu = PrepareMenu(methods, contextual, nullptr);
  const VString chosen = ShowExplorerMenu(fDialog, *menu, contextual);
  if (chosen.IsEmpty()) return chosen;
  if (methods)
    RunMethodsMenuCommand(chosen);
  else
    RunFormsMenuCommand(chosen);
  return chosen;
}

bool VExplorer::RunFormsMenuCommand(const VString& identifier) {
  const std::string command = identifier.ToUTF8();
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(fPage == kExplorerPageForms ? RetainSelectedItem() : nullptr);
  void* owner = item ? item->GetUserData() : nullptr;
  const sLONG key = item ? item->GetLongProperty(kKeyX) : 0;
  const bool form = item && key != 0 && item->GetIconRef() != kObjectsSubtableIcon && owner != kHeadingOwner;
  auto* table = static_cast<VDBQzTableProxy*>(form ? owner : nullptr);
  if (command == "exploEdit" || command == "exploEditMethod")
    return form && EditFormOrFormMethod(fDatabase, table, key, command == "exploEditMethod");
  if (command == "exploRun") {
    if (!form) return false;
    // The form runs in the application, what its editors hold saved first.
    SaveAllDesignWindows(CurrentProcessNumber());
    PostToApplication(kRunFormCommand, table ? table->GetTableNumber() : 0, key);
    return true;
  }
  if (command == "exploGenerateRes" || command.rfind("GenRes", 0) == 0) {
    const sLONG block = command == "exploGenerateRes" ? 9 : sLONG(std::atol(command.c_str() + 6));
    return gCommandHooks.exportResources && gCommandHooks.exportResources(fDatabase, block);
  }
  if (command == "exploInput" || command == "exploOutput" || command == "exploCopy" || command == "exploDuplicate" ||
      command == "exploPaste")
    return RunObjectCommand(identifier);
  if (command == "exploProperties") return form && ShowFormPropertiesByKey(fDatabase, table, key);
  if (command == "exploWizard") return StartFormWizardForSelection();
  if (command == "exploDelete") {
    UpdateExplorerButtons();
    return form && fStates.canDelete && TrashOrPutBackSelected();
  }
  return false;
}

bool VExplorer::RunMethodsMenuCommand(const VString& identifier) {
  const std::string command = identifier.ToUTF8();
  if (fPage != kExplorerPageMethods) return false;
  if (command == "exploBatch") {
    OpenMethodPropertiesDialog(fDatabase);
    RefreshLists();
    return true;
  }
  if (command == "exploSOAP") {
    if (!gCommandHooks.soapWizard) return false;
    gCommandHooks.soapWizard(fDatabase);
    return true;
  }
  if (command == "exploEdit") {
    EditSelection();
    return true;
  }
  if (command == "exploRename" || command == "exploCopy" || command == "exploDuplicate" || command == "exploPaste")
    return RunObjectCommand(identifier);
  if (command == "exploNew") return NewProjectMethodFromExplorer();
  ObjectQz* method = GetSelectedObject();
  if (!method || method->GetKind() != kExplorerMethod) return false;
  if (command == "exploDelete") {
    UpdateExplorerButtons();
    return fStates.canDelete && TrashOrPutBackSelected();
  }
  if (command == "exploCallers") {
    if (!gCommandHooks.callers) return false;
    gCommandHooks.callers(fDatabase, method->GetID());
    return true;
  }
  if (command == "exploDependencies") {
    if (!gCommandHooks.dependencies) return false;
    // Every selected project method of the host.
    std::vector<sLONG> ids;
    for (const VRefPtr<VTreeItem>& item : RetainSelectedItems())
      if (const ObjectQz* object = ObjectOfItem(item.Get()); object && object->GetKind() == kExplorerMethod)
        ids.push_back(object->GetID());
    gCommandHooks.dependencies(fDatabase, ids);
    return true;
  }
  if (command == "exploProperties") {
    // Who may not change the method hears it at once.
    VMethodList* list = fDatabase->GetMethodList();
    auto info = VRefPtr<VMethodInfo>::Adopt(list ? list->RetainMethodInfoById(method->GetID(), fDatabase) : nullptr);
    if (info && !info->CanModify()) ShowIndexedAlert(QzWindowRef(0), 200, 1);
    return true;
  }
  if (command == "exploRun") {
    SaveAllDesignWindows(CurrentProcessNumber());
    PostToApplication(kRunMethodCommand, 0, method->GetID());
    return true;
  }
  return false;
}

VString VExplorer::GetSelectionDragText() const {
  if (fPage != kExplorerPageConstants && fPage != kExplorerPageCommands && fPage != kExplorerPageTrash) return VString();
  std::vector<VRefPtr<VTreeItem>> items = RetainSelectedItems();
  VString text;
  for (const VRefPtr<VTreeItem>& item : items) {
    const sLONG key = item->GetLongProperty(kKeyX);
    if (fPage != kExplorerPageTrash && key <= 0) continue;  // a theme
    VString name;
    if (fPage == kExplorerPageCommands) GetLocalizedStringOrDefault(name, VString(("cmd" + std::to_string(key)).c_str()), "");
    if (name.IsEmpty()) name = item->GetTextRef();
    text += name;
    if (items.size() > 1) text += VString("\r\n");
  }
  return text;
}
