#pragma once
// The toolbox pages of the stores the program keeps: users and groups (pages 1 and 2), menu bars
// (3), tips (5), choice lists (6), style sheets (7) and entry filters (8). Each page's form does
// the presenting; the page takes the store's design lock and answers the form's native methods.
#include <memory>
#include <string>
#include <vector>

#include "design/toolbox/ToolKit.h"

class ToolKitPictureLibrary;
class VMenuList;
class VTipsManager_resource;
class VTree;
class VTreeMenu;
class VTreeMenuItem;

class ToolKitUsers : public ToolKit {
 public:
  nexa::sLONG GetPageNumber() const override { return 1; }
  void CommitChanges() override { SendStructureNotice(kToolboxNoticeUsers); }
  void DialogCreated(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

 protected:
  void AttachUsersAndGroups(VQzDialog* dialog, const char* readOnlyVariable);
};

class ToolKitGroups : public ToolKitUsers {
 public:
  nexa::sLONG GetPageNumber() const override { return 2; }
  void CommitChanges() override { SendStructureNotice(kToolboxNoticeGroups); }
  void DialogCreated(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
};

// The users and groups description of the database (its security manager's export block) in a
// "QUG" file: written owner-only through a temporary file renamed into place (it holds password
// digests), so a failed write leaves the previous file. 0 on success, else an errno value.
int ExportUsersAndGroups(VQzDatabase* database, const std::string& path);
// Read whole before anything is imported: a short or unreadable file changes nothing. 0 on
// success, else an errno value or -1 when the security manager refused the content.
int ImportUsersAndGroups(VQzDatabase* database, const std::string& path);

// A changed row of the menus page: the row's list reference and its status (0 unchanged, -1
// deleted, 1 new, above 1 changed).
struct ToolKitMenuRow {
  nexa::sLONG reference = 0;
  nexa::sLONG status = 0;
};

class ToolKitMenus : public ToolKit {
 public:
  ToolKitMenus();
  ~ToolKitMenus() override;
  nexa::sLONG GetPageNumber() const override { return 3; }
  void CommitChanges() override { SendStructureNotice(kToolboxNoticeMenus); }
  void DialogCreated(VQzDialog* dialog) override;
  // Closing saves what the form changed, then tells the other clients; so does the form's
  // deactivation, without the notice.
  void DialogClosing(VQzDialog* dialog) override;
  void FormDeactivated(VQzDialog* dialog) override;
  // The page's own list of the database's bars and menus.
  VMenuList* GetMenuList() const { return fMenuList.get(); }
  // The edited lists: one item per bar (its text the bar's name, "Qz_id" its number, its submenu
  // the bar) and one per shared menu (its submenu the menu).
  VTreeMenu* GetEditedMenuBars() override { return fBars; }
  VTreeMenu* GetEditedMenus() const { return fMenus; }
  // An item's reference in the edited lists: a bar's number, a menu's id, 0 for none.
  static nexa::sLONG ListReference(const VTreeMenuItem* item);
  static void SetListReference(VTreeMenuItem* item, nexa::sLONG reference);
  // Fills the edited lists from the page's menu list.
  void LoadEditedLists();
  // Stores the changed rows into the structure when the form has changes ("bat_X_MNU_Backup"):
  // a row saved gets status 0, a deleted row leaves its array, a row whose item cannot be found
  // keeps its status to be saved again. False without the menus lock.
  bool SaveMenuBars(std::vector<ToolKitMenuRow>& bars, std::vector<ToolKitMenuRow>& menus);
  // The two lists as the form's hierarchical lists ("TB_X_MNU_BarReferences" and
  // "TB_X_MNU_MenuReferences"): an item per bar or menu, its text, list reference and properties
  // those of the edited item, its sub-list the items of its menu, at every depth.
  VTree* GetFormBarsList() const { return fFormBars; }
  VTree* GetFormMenusList() const { return fFormMenus; }
  // The save the form asks for: the form's outside call runs first (its code brings its pending
  // edits into its variables), what the form did to its lists goes into the edited lists, then
  // its rows ("bat_R_MNU_Bar_References" with "bat_X_MNU_Bar_Statuts", the same for menus) are
  // saved and written back. A shared menu is one list wherever the form shows it; one that
  // changed is saved though its row was left unmarked (an edit made under a bar that opens it).
  bool SaveFormMenuBars();

 private:
  void MakeFormLists();
  void ReleaseFormLists();

  std::unique_ptr<VMenuList> fMenuList;
  VTreeMenu* fBars = nullptr;   // retained
  VTreeMenu* fMenus = nullptr;  // retained
  VTree* fFormBars = nullptr;   // retained
  VTree* fFormMenus = nullptr;  // retained
  std::vector<VTreeMenuItem*> fFormItems;  // the items the form's rows stand for; retained
};

class ToolKitTips : public ToolKit {
 public:
  nexa::sLONG GetPageNumber() const override { return 5; }
  void CommitChanges() override { SendStructureNotice(kToolboxNoticeTips); }
  void DialogCreated(VQzDialog* dialog) override;
  // Null when the database keeps no tips of the resource kind.
  VTipsManager_resource* GetTips() const;
};

class ToolKitEnums : public ToolKit {
 public:
  nexa::sLONG GetPageNumber() const override { return 6; }
  void DialogCreated(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void CountChange() { ++fChangeCount; }
  nexa::sLONG GetCurrentListID() const { return fCurrentListID; }

 private:
  nexa::sLONG fCurrentListID = 0;
  nexa::sLONG fChangeCount = 0;
};

class ToolKitStyles : public ToolKit {
 public:
  nexa::sLONG GetPageNumber() const override { return 7; }
  void CommitChanges() override { SendStructureNotice(kToolboxNoticeStyleSheets); }
  void DialogCreated(VQzDialog* dialog) override;
};

class ToolKitFilters : public ToolKit {
 public:
  ToolKitFilters();
  nexa::sLONG GetPageNumber() const override { return 8; }
  void CommitChanges() override { SendStructureNotice(kToolboxNoticeFilters); }
  void DialogCreated(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void LoadFilterArrays(bool firstLoad);
  // Saves the filters and tells the forms they changed.
  void SaveFilters();
  nexa::sLONG fCurrentPosition = -1;
  bool fAlertShown = false;
};

// Page 4: the picture library editor of the dialogs, shown in the toolbox window as a page of it.
class ToolKitPictureLibraryPage : public ToolKit {
 public:
  ToolKitPictureLibraryPage();
  ~ToolKitPictureLibraryPage() override;
  nexa::sLONG GetPageNumber() const override { return 4; }
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) override;
  ToolKitPictureLibrary* GetEditor() const { return fEditor.get(); }

 private:
  std::unique_ptr<ToolKitPictureLibrary> fEditor;
};
