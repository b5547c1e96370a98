#pragma once
// The explorer window of the host database: the design objects page by page (tables, forms,
// methods, constants, commands, plug-ins, the home page with its groups, the trash), the comment
// of the selected object, and the commands that act on it. One explorer per host database; its
// lists live as long as it does, its window between Open and Close. The page it closes on is
// the one the next opening shows.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "design/explorer/ExplorerPreview.h"
#include "lists/VTree.h"
#include "platform/fundus/VObject.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class CodeEditorDocument;
class GroupMgr;
class ObjectQz;
class StNativeMethodRegistration;
class VCodeDescriptor;
class VComment;
class VDBQzTableProxy;
class VQzDatabase;
namespace nexa {
class VContextualMenu;
class VScrap;
}

enum : nexa::sLONG {
  kExplorerPageTables = 1,
  kExplorerPageForms = 2,
  kExplorerPageMethods = 3,
  kExplorerPageConstants = 4,
  kExplorerPageCommands = 5,
  kExplorerPagePlugins = 7,
  kExplorerPageHome = 8,
  kExplorerPageTrash = 9,
  kExplorerPageTablesToo = 11,
};

// The page a stored "default_page" opens: 1 to 5, 7 and 9 as they are, anything else the home page.
nexa::sLONG ExplorerPageOfDefault(nexa::sLONG stored);
// The page's item in the explorer page menu (menu 161); 0 for no page.
nexa::sLONG GetExplorerPageMenuItem(nexa::sLONG page);
// The plug-ins page's fields for plug-in N of the host (from 1): whether it is enabled, built in,
// its failure code, name, version, path, message and copyright; zeros and empty texts for none.
void SetPluginInfoFields(VQzDialog* dialog, nexa::sLONG plugin);
// A table's form (table 0: a project form) was made, renamed or deleted elsewhere: the database's
// explorer, when it has one, follows, its selection kept; with notify, a client of a server also
// tells the other clients (action 0x30000).
// Outside the design process (when there is one) it posts 'UPFL' (table, form key) to it, which
// calls it again there without notify; the notice goes from the caller's process.
void RefreshTableInExplorerLists(VQzDatabase* database, nexa::sLONG table, nexa::sLONG formKey, bool notify);
// The form of that key becomes its list's input form (or output form): a table's, or with a
// null table a project form. False when it already was, or is no form of the list; else the
// lists follow and the other clients hear of it.
bool SetTableDefaultForm(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey, bool output);
// A project method was made, renamed or moved to or from the trash: the shared lists and the
// explorer follow (in the design process, or where there is none), its editor is retitled; with
// notify, a client of a server tells the other clients (action 0x40000, parameter 2).
void RefreshProjectItemsInExplorerLists(VQzDatabase* database, nexa::sLONG methodID, bool notify);
constexpr nexa::uLONG kExplorerRefreshFormsCommand = nexa::MakeOsType('U', 'P', 'F', 'L');
// Every change of a project method list or a form list (made here, by a menu, a wizard, a
// search's replace, a method of the application, or read from another process's store) reaches
// the explorer's lists and the method editors' panes: the design process is posted this command,
// at most one waiting, and follows the changes with FollowDesignListChanges once it takes it.
constexpr nexa::uLONG kExplorerRefreshListsCommand = nexa::MakeOsType('U', 'P', 'D', 'L');
void FollowDesignListChanges(VQzDatabase* database);
void InstallDesignListFollower(bool install);

// The copy, duplicate and paste of the explorer's objects: the database object mover, above this
// library, installs them. Kinds are the explorer's (1 tables, 2 project methods, 23 groups, 24 forms).
struct VExplorerMoverHooks {
  void (*copy)(VQzDatabase* database, nexa::sLONG kind, const std::vector<nexa::sLONG>& ids) = nullptr;
  void (*duplicate)(VQzDatabase* database, nexa::sLONG kind, const std::vector<nexa::sLONG>& ids) = nullptr;
  // Whether something was pasted.
  bool (*paste)(VQzDatabase* database) = nullptr;
  // Whether the clipboard holds objects of the kind that can be pasted.
  bool (*canPaste)(nexa::sLONG kind) = nullptr;
};
void SetExplorerMoverHooks(const VExplorerMoverHooks& hooks);
// The rename of the selected project method ("exploRename"): the rename dialog, above this library,
// installs it. Null: the menu offers no rename.
using ExplorerMethodRenamer = void (*)(VQzDatabase* database, nexa::sLONG methodID);
void SetExplorerMethodRenamer(ExplorerMethodRenamer renamer);

// The explorer's commands this library cannot reach itself: the design mode installs them. Null:
// the entry does nothing (but for the runs).
struct VExplorerCommandHooks {
  // The internal dialog resources exported (9: all of them); false when nothing was written.
  bool (*exportResources)(VQzDatabase* database, nexa::sLONG block) = nullptr;
  // The Web Services wizard.
  void (*soapWizard)(VQzDatabase* database) = nullptr;
  // Where the runs of forms and methods go; null: the application's process (1).
  void (*postToApplication)(nexa::uLONG command, nexa::sLONG value1, nexa::sLONG value2) = nullptr;
  // The search tools' answers in a results window: the callers of a project method, what the
  // project methods depend on.
  void (*callers)(VQzDatabase* database, nexa::sLONG methodID) = nullptr;
  void (*dependencies)(VQzDatabase* database, const std::vector<nexa::sLONG>& methodIDs) = nullptr;
  // The new-form wizard on that table (null: the wizard's own choice); whether a form was made.
  bool (*formWizard)(VQzDatabase* database, VDBQzTableProxy* table) = nullptr;
  // A new project method asked for (its name, then its editor); whether one was made.
  bool (*newProjectMethod)(VQzDatabase* database) = nullptr;
};
void SetExplorerCommandHooks(const VExplorerCommandHooks& hooks);

// What the buttons, the menus and the preview may do for the page's selection.
struct ExplorerCommandStates {
  bool canNew = false;
  bool canDelete = false;  // "b_C_Del": into the trash, or on the trash page back out of it
  bool open = false;
  bool edit = false;
  bool properties = false;
  bool inputOffered = false, outputOffered = false;
  bool isInput = false, isOutput = false;
  // The selection may show a comment: the pane's buttons "cShowb1" and "cShowb2" show.
  bool commentsPossible = false;
};

class VExplorer : public nexa::VObject, public IQzDialogDelegate {
 public:
  // The database's explorer, made on first use with create.
  static VExplorer* Get(VQzDatabase* database, bool create);
  // The database closes: its explorer goes.
  static void Forget(VQzDatabase* database);
  // The design mode ends: every explorer goes.
  static void ForgetAll();

  explicit VExplorer(VQzDatabase* database);
  ~VExplorer() override;

  // Opens the window (page 0: the remembered page), or brings it forward on the page (page 0:
  // the one it shows). An item given by its owner (a table, null for the project's objects, a
  // marker), its "X" and its "Xl" is selected; in a new window again once it is drawn.
  bool Open(nexa::sLONG page, const void* owner = nullptr, nexa::sLONG key = 0, nexa::sLONG subKey = 0);
  void Close();
  bool IsOpen() const { return fDialog != nullptr; }
  VQzDialog* GetDialog() const { return fDialog; }
  // Quiet: the page's list is not sorted (the lists of constants, commands and plug-ins are each
  // time they show otherwise).
  void ShowPage(nexa::sLONG page, bool quiet = false, const void* owner = nullptr, nexa::sLONG key = 0,
                nexa::sLONG subKey = 0);
  void GotoPage(nexa::sLONG page, bool quiet = false, const void* owner = nullptr, nexa::sLONG key = 0,
                nexa::sLONG subKey = 0) {
    ShowPage(page, quiet, owner, key, subKey);
  }
  // The selection asked for at the opening is made again (the window's first timer event).
  void RunDeferredSelection();
  bool IsDeferredSelectionPending() const { return fDeferredPending; }
  void TimerEvent(VQzDialog* dialog) override;
  // The pane the user chose: 1 the preview, 0 the comment. Forced, the pane is drawn again even
  // when the mode stays.
  void SetPreviewMode(nexa::sLONG mode, bool force);
  nexa::sLONG GetPreviewMode() const { return fPreviewMode; }
  void SetUserPaneChoice(nexa::sLONG choice) { fUserPaneChoice = choice; }
  // Whether the pane shows "Table_Preview" with the preview (a table selected), or the code area
  // "explo_me_editor" instead (a method, trigger or form method selected).
  bool IsTablePreviewAvailable() const;
  bool IsCodeEditorPreviewAvailable() const;
  // The page's list may start a drag only from an item that stands for a table, a form or a
  // project method of the host (on the home page: a table, form or method filed there).
  void UpdateListDragPermission();
  nexa::sLONG GetPage() const { return fPage; }
  // The list of a page (null for a page without one).
  VTree* GetPageList(nexa::sLONG page) const;
  // The lists follow the objects again.
  void RefreshLists();
  // The lists follow the structure when its tables changed since they were last filled; false
  // (nothing touched) when no table's definition moved.
  bool RefreshStructureLists();
  // The explorer object of the page's selected item (null when none or not an object).
  ObjectQz* GetSelectedObject() const;
  // On the tables page, the table of the selected field and the field's number; null otherwise.
  ObjectQz* GetSelectedFieldTable(nexa::sLONG* outField) const;
  // Selects the item of the object on the current page.
  bool SelectObject(const ObjectQz* object);
  // The comment pane shows the selection's comment; what was typed for the one before is kept.
  void UpdateCommentPane();
  // The text typed in the pane goes into the shown comment, which is saved.
  void CommitComment();
  VComment* GetShownComment() const { return fComment.Get(); }
  // The preview pane follows the page's selection: a form's picture, or the text of a field,
  // constant, command or group drawn into "explo_preview".
  void UpdatePreview();
  const ExplorerPreviewText& GetPreviewText() const { return fPreviewText; }
  // The selected item of the current page (null for none), retained.
  VTreeItem* RetainSelectedItem() const;
  void SelectItem(VTreeItem* item);

  // The text typed over the selected item of the page: the table, form or method takes it as its
  // name when its lock and the name's checks let it; else the item shows the name it keeps.
  bool RenameSelected(const nexa::VString& typed);
  // The text typed over a field's item on the tables page: the field's new name, under its lock
  // and the engine's checks.
  bool RenameSelectedField(const nexa::VString& typed);

  // "b_C_Del": the selection goes into the trash; on the trash page it is put back (at the top
  // level), its name given back. False when refused (an input or output form, a taken name).
  bool TrashOrPutBackSelected();

  // The command states follow the page's selection; "b_C_New" and "b_C_Del" are enabled by them.
  void UpdateExplorerButtons();
  const ExplorerCommandStates& GetCommandStates() const { return fStates; }
  // "b_C_New" on the methods page: a form's item opens its form method, a database method its
  // editor, a table's trigger item its trigger; elsewhere a new project method is asked for.
  void NewExplorerItem();
  // A new project method (the installed asker); the lists follow. False when none was made.
  bool NewProjectMethodFromExplorer();
  // "exploWizard": the new-form wizard on the selected table's form (a subtable's through its
  // parent table), or on none.
  bool StartFormWizardForSelection();
  // The menu of the forms (or methods) page: contextual (at the mouse, on a right click) or the
  // action menu of "b_C_Action". The identifier chosen runs; empty when none was.
  nexa::VString ShowPageMenu(bool methods, bool contextual);
  // Runs an entry of the forms (or methods) menu on the selection; false when it does nothing.
  bool RunFormsMenuCommand(const nexa::VString& identifier);
  bool RunMethodsMenuCommand(const nexa::VString& identifier);
  // The entries those menus offer for the selection, as they would show (contextual or not).
  std::vector<nexa::VString> GetOfferedMenuCommands(bool methods, bool contextual);
  // The text a drag of the constants', commands' or trash's selection carries (empty elsewhere):
  // each item's name, followed by a line end when there are several.
  nexa::VString GetSelectionDragText() const;

  // "bOpen" and a double-click on a list: the selected form in the form editor (with Alt its form
  // method), the selected project method in the method editor; a project or table form's item on
  // the methods page opens its form method (with Alt the form).
  void EditSelection();

  // The home page's action: a new group, filed in the selected group when there is one.
  ObjectQz* NewGroupFromHome();
  // "exploCopy", "exploDuplicate", "exploPaste" on the selected object of the forms, methods or
  // tables page, or the selected group of the home page; false when the command does nothing there.
  bool RunObjectCommand(const nexa::VString& identifier);
  // On the forms page, the selected form of a table becomes its input (or output) form.
  bool SetSelectedFormAsInputOrOutput(bool output);
  // The right-click menu of the home page's list: Copy, Duplicate, Paste.
  void ShowObjectsMenu();

  // The form's own methods find "C_GET_FIELD_TYPE"(table; field {; unused}) while it is open: the
  // field's value type, 5 for a table the host has not.
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void DialogClosed(VQzDialog* dialog) override;
  // The close box ends the window as it ends any form, the comment being typed kept first: the
  // form's own handling of it drops that entry as a cancelled one.
  bool WantsCloseBoxEvent(VQzDialog*) override { return true; }
  void CloseBoxClicked(VQzDialog* dialog) override;
  void FormDeactivated(VQzDialog* dialog) override;
  // Back in front: what changed in the structure meanwhile shows.
  void FormActivated(VQzDialog* dialog) override;
  // A page button shows its page; "bUtil" the page of the button "explo_next_bouton" names (the
  // home page by "BtnExploGroup").
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  // A group of the home page expanded (43) or collapsed (44): so it is the next time it shows.
  void ObjectEvent43(VQzDialog* dialog, VFormObject* object) override;
  void ObjectEvent44(VQzDialog* dialog, VFormObject* object) override;
  // What a drag of the selected object carries; false when nothing is selected.
  bool PutSelectionOnScrap(nexa::VScrap& scrap) const;
  // The selected object leaves the page's list in a drag (dropping it anywhere does nothing yet).
  void ObjectBeginDrag(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  // The window is modeless: its clicks come as the objects' mouse events.
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  // While the trash page shows, the other page buttons take what is dragged out of it: the
  // objects the trash itself holds go back, when the collection is still what it described.
  void ObjectDragOver(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  void ObjectDrop(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  bool DropOnPageButton(const nexa::VString& button, const nexa::VScrap& scrap);
  // Over the trash button the trash's stored stamp is noted: its pop-up then shows the trash as it
  // is, another client's changes since included.
  void ObjectMouseEntered(VQzDialog* dialog, VFormObject* object) override;
  void ObjectLongClicked(VQzDialog* dialog, VFormObject* object) override;
  // "explo_etat_corbeille" again from the trash (read again when its stored resource moved);
  // "popup_value2" back to 0.
  void UpdateTrashState(VQzDialog* dialog);
  // The explorer's own maximized state: its window fills the screen's work area. "collapse_expand"
  // is hidden exactly while it does; Maximize toggles it (and back to the size it had).
  bool IsMaximized() const;
  void SetMaximized(bool maximized);
  void UpdateCollapseButton();
  // "collapse_expand": the pane folds away (nothing drawn in it, its comment hidden) or comes back.
  bool IsPaneExpanded() const;
  void SetPaneExpanded(bool expanded);
  void FormResized(VQzDialog* dialog) override;
  // The preview follows the size of its pane (after a resize).
  void CheckPreviewSize();

 private:
  GroupMgr* Groups() const;
  void BuildLists();
  void DeferSelection(nexa::sLONG page, const void* owner, nexa::sLONG key);
  void BuildFormsPageList();
  void BuildMethodsPageList();
  // The explorer object an item of the current page stands for; null for headings, fields,
  // the language's items.
  ObjectQz* ObjectOfItem(const VTreeItem* item) const;
  // Depth first; the items above the one found are expanded.
  VTreeItem* FindItemOfObject(VTree* list, const ObjectQz* object) const;
  nexa::VRect GetPreviewBounds();
  void WriteListVariables();
  void RestoreMenuCommands();
  nexa::VRefPtr<VComment> NewMethodsPageItemComment() const;
  // The pane's visible object: the comment in comment mode, else the preview.
  void ShowPaneObject();
  // The code of the method selected (a project method, a database method, a trigger or a form's
  // method), 0 for none; shown read-only in the pane's code area as the method editor shows it.
  nexa::sLONG GetPreviewMethodID() const;
  void FillCodePreview();
  void ReleaseCodePreview();
  void MarkExpanded(VQzDialog* dialog, VFormObject* object, bool expanded);
  bool CanTrashOrPutBackSelected() const;
  std::vector<nexa::VRefPtr<VTreeItem>> RetainSelectedItems() const;
  // The definition of the page's menu with what the selection excludes, checks and tags.
  nexa::VRefPtr<nexa::VContextualMenu> PrepareMenu(bool methods, bool contextual, std::set<std::string>* excluded);

  VQzDatabase* fDatabase;  // not owned: the database outlives its explorer
  VQzDialog* fDialog = nullptr;
  nexa::sLONG fPage = kExplorerPageForms;
  nexa::VRefPtr<VComment> fComment;
  nexa::VString fShownText;  // the pane's text as the comment gave it
  ExplorerPreviewText fPreviewText;
  std::map<nexa::sLONG, nexa::VRefPtr<VTree>> fLists;  // by page
  nexa::sLONG fRefreshConnection = 0;
  bool fClosing = false;
  bool fPagesAttached = false;  // the pages show the shared lists
  bool fDeferredPending = false;
  bool fCommentsActive = true;  // cleared behind another window while the automatic comment is on
  nexa::sLONG fDeferredPage = 0;
  const void* fDeferredOwner = nullptr;
  nexa::sLONG fDeferredKey = 0;
  bool fCollapseHidden = true;  // as last given to "collapse_expand"
  bool fCollapseFound = false;
  nexa::VRect fRestoredBounds;  // the window's frame before it was maximized
  nexa::GReal fPreviewWidth = 0, fPreviewHeight = 0;  // the pane's size the preview was last drawn at
  nexa::sLONG fPreviewMode = -1;  // 1 preview, 0 comment, -1 before the first opening
  nexa::sLONG fUserPaneChoice = -1;
  nexa::VString fLongClicked;  // the object of the last long click, until its hit comes
  ExplorerCommandStates fStates;
  // The design bar's commands disabled while the window is in front, with their state before.
  std::vector<std::pair<nexa::sLONG, bool>> fDisabledCommands;
  std::unique_ptr<StNativeMethodRegistration> fFormCommands;
  std::unique_ptr<CodeEditorDocument> fCodePreview;  // what the pane's code area shows
  nexa::VRefPtr<VCodeDescriptor> fCodePreviewMethod;
};
