#pragma once
// The form editor's property list palette: the dialog "PropertyList" (or "PropertyList_EF" for
// the end-user editor) with its object pop-up, theme tabs, display options and step buttons,
// and the pane that lists the properties, in a legacy window laid over the dialog's area
// "listProps". It always shows the document of the form editor used last: the selection's
// properties, or the form's when nothing is selected.
#include <memory>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/winsys/WindowServer.h"
#include "ui/dialogs/IQzDialogDelegate.h"

namespace oldbox {
class VArrayString;
class VCommand;
class VWindow;
}  // namespace oldbox
class ILayoutEditor;
class LayoutEditor;
class PropsPlugIn;
class VDBLanguageContext;
class VLayoutDocument;
class VQzDatabase;
class VQzDialog;
class VDBQzTableProxy;

// The entries of the access pop-ups (properties 103 and 104), each with the id it stands for:
// everybody (0), then the groups of the database's users and groups (a form takes no user).
std::vector<std::pair<nexa::sLONG, nexa::VString>> AccessChoices(VQzDatabase* database);
// Item of a string list of the resources, or the fallback when the resources lack it.
nexa::VString Localized(nexa::sLONG list, nexa::sLONG item, const char* fallback);
// A text list as a pop-up's choices (the caller's to hand on).
oldbox::VArrayString* ChoiceArray(const std::vector<nexa::VString>& texts);

// A theme of the property list: its localization key, its kind and the property groups it shows.
class VPropertyTheme : public nexa::VObject {
 public:
  VPropertyTheme(const nexa::VString& nameKey, nexa::sLONG kind, std::vector<nexa::sLONG> groupIds)
      : name(nameKey), kind(kind), groupIds(std::move(groupIds)) {}
  nexa::VString name;
  nexa::sLONG kind;
  std::vector<nexa::sLONG> groupIds;
};

class PropertiesDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  explicit PropertiesDelegate(bool endUser);
  ~PropertiesDelegate() override;
  PropertiesDelegate(const PropertiesDelegate&) = delete;
  PropertiesDelegate& operator=(const PropertiesDelegate&) = delete;

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void DialogClosed(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog* dialog) override;
  void CloseBoxClicked(VQzDialog* dialog) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

  // Shows a document (none detaches it): the object pop-up built again when asked, its entry
  // chosen from the selection when refreshing, and the rows and values following.
  void SetDocument(VLayoutDocument* document, bool rebuildObjectList, bool refresh);
  // Every shown property's value from the selection (the form's with nothing selected).
  void RefreshValues();
  LayoutEditor* GetCurrentEditor() const;
  VLayoutDocument* GetCurrentDocument() const { return fDocument.Get(); }
  oldbox::VCommand* GetPropertyCommand(nexa::sLONG propertyId) const;
  // The choices of the pop-up properties the palette fills itself: the form's size mode, the
  // access groups, the tables, the subform sources and the inherited form's names.
  void BindChoiceLists();
  // The tab texts of the seven themes (made on first use); their count.
  nexa::sLONG BuildThemeList(VQzDialog* dialog);
  static void ReleasePropertyThemes();
  static const std::vector<VPropertyTheme*>& GetPropertyThemes();
  // One more text than there are groups: the "everybody" text, then the groups.
  void FillUserAndGroupNames(std::vector<nexa::VString>& names) const;
  // The view of the area "listProps" (the pane with the list), made once.
  oldbox::VPlugIn* CreateAreaView(VQzDialog* dialog, const nexa::VString& area, oldbox::VAreaRecord* record) override;
  // The dialog's area machinery deleted the view.
  void AreaViewGone();
  // A point of the value cell of a property's row, in the coordinates of the dialog's window,
  // which must be that one; false when the row is not shown.
  bool LocateRow(nexa::sLONG propertyId, nexa::WindowID window, nexa::sLONG& x, nexa::sLONG& y) const;
  // The entry picked in "dropObject": the form (entry 1) deselects everything, an object is
  // selected alone; entry 0 changes nothing.
  void ChooseObject();
  // One entry on (1) or back (-1) in the object pop-up, over separators; false (a beep) past
  // either end.
  bool StepObject(nexa::sLONG step);

  // A language context of the program's dialogs kept for the palette's variables.
  VDBLanguageContext* OwnContext(VQzDatabase* dialogs);
  VQzDialog* GetDialog() const { return fDialog; }
  // The dialog made for the palette, whose reference the palette holds until the dialog closes,
  // whichever way it closes (its close box ends it by itself).
  void KeepDialog(VQzDialog* dialog) { fKeptDialog = dialog; }
  void CloseDialog();
  PropsPlugIn* GetPlugInView() const { return fPlugIn; }
  bool IsEndUser() const { return fEndUser; }
  // The pop-up's texts and the objects' identities behind them.
  std::vector<nexa::VString> GetObjectEntries() const;
  std::vector<nexa::VString> GetObjectReferences() const;
  nexa::sLONG GetSelectedObjectEntry() const;
  // The names for property 150 (the form's size mode): automatic, fixed, then every object.
  const std::vector<nexa::VString>& GetAllObjectNames() const { return fAllObjectNames; }
  // Properties 103 and 104: everybody, the users, the groups.
  const std::vector<nexa::VString>& GetUserAndGroupNames() const { return fUsersAndGroups; }
  // Property 110: the untitled text, then every table's name, sorted.
  const std::vector<nexa::VString>& GetTableNames() const { return fTableNames; }
  // Properties 240 and 526: the form's table as a reference, then every table's name.
  const std::vector<nexa::VString>& GetFieldTableNames() const { return fFieldTables; }
  // Property 340: the untitled text, then the subtable fields of the form's table and every other
  // visible table, sorted; beside them the source each stands for (a field number, or a table
  // number negated; 0 for the untitled text).
  const std::vector<nexa::VString>& GetSubformSourceNames() const { return fSubformSources; }
  const std::vector<nexa::sLONG>& GetSubformSourceNumbers() const { return fSubformNumbers; }
  // Property 111: the untitled text, then the forms of the inherited form's table (the project
  // forms for none) but the one edited, sorted.
  const std::vector<nexa::VString>& GetInheritedFormNames() const { return fInheritedForms; }

  // The display option (objects listed by data source) and the sort option, for the whole run.
  static nexa::sWORD gDisplayOption;
  static nexa::sWORD gSortOption;
  static bool gUseThemes;

 private:
  void RebuildObjectList();
  void RebuildTableLists();
  // The inherited form's names, when its table is not the one they were built for.
  bool RebuildInheritedFormNames(bool force);
  void RebuildAllObjectNames();
  void SelectEntryFromSelection();

  nexa::VRefPtr<VLayoutDocument> fDocument;
  oldbox::VPlugIn* fAreaView = nullptr;  // the dialog's area machinery owns it
  PropsPlugIn* fPlugIn = nullptr;        // in fAreaView
  VQzDialog* fDialog = nullptr;
  VQzDialog* fKeptDialog = nullptr;
  VDBLanguageContext* fOwnContext = nullptr;
  nexa::VString fUntitled;
  std::vector<nexa::VString> fAllObjectNames;
  std::vector<nexa::VString> fUsersAndGroups;
  std::vector<nexa::VString> fTableNames, fFieldTables, fSubformSources, fInheritedForms;
  std::vector<nexa::sLONG> fSubformNumbers;
  // The table the table lists were built for (none built yet while fTablesBuilt is clear), and
  // the one of the inherited form's names (-1: none built).
  VDBQzTableProxy* fCurrentTable = nullptr;
  bool fTablesBuilt = false;
  nexa::sLONG fInheritedTable = -1;
  bool fEndUser;
};

// --- the palette of the form editor manager ---
// Shows the palette (the end-user one for an end-user editor) for the editor's document; whether
// a palette is shown afterwards.
bool ShowPropertyListPalette(LayoutEditor* editor, bool bringToFront);
void HidePropertyListPalette(LayoutEditor* editor);
// Shown: hidden; hidden: shown in front.
void TogglePropertyListPalette(LayoutEditor* editor);
bool IsPropertyListPaletteShown();
// The palette shows that editor's document again (rebuilding its object pop-up when asked); a
// null editor or one whose document is not shown, when forgetting, detaches the palette.
void UpdatePropertyListPalette(LayoutEditor* editor, bool rebuildObjectList);
void ForgetPropertyListEditor(LayoutEditor* editor);
// Before the editor's form is saved and closed: a value being typed in the palette showing its
// document is applied to it. Whether a palette showed it.
bool CommitPropertyListTyping(LayoutEditor* editor);
// The editor's window closed: the palette showing its document shows next's (another open editor
// of the same kind), or closes when there is none.
void PropertyListEditorClosed(LayoutEditor* editor, LayoutEditor* next);
PropertiesDelegate* GetCurrentPropertyListPalette();
// Lets the list's own windows handle what the window server sent them, and the rows a change
// asked for follow once its event is over.
void PumpPropertyListPalette();
// Closes the palettes and gives the property list's tables back (the program ends).
void ClosePropertyListPalettes();
