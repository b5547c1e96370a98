#pragma once
// The import and export dialogs: the forms "Import" and "Export" of the program's dialogs, driven
// by a delegate that edits one IE_Settings and writes every change into it at once. The dialog
// never runs the import or export itself: the entry operation that opened it runs the engine
// after the dialog was accepted. Only one import or export dialog runs at a time.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/IE_PlugIn.h"
#include "data/ImportExportChoices.h"
#include "lists/VTree.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class DialogEventWatcher;
class IE_PaneView;
class VDBLanguageContext;
class VQzDialog;

// A tab of the dialogs' pages: its text's item in string list 432 and the page it shows.
struct IE_PageTab {
  uint8_t text;
  uint8_t page;
};

class ImportExportDelegate : public IQzDialogDelegate {
 public:
  ImportExportDelegate(IE_Settings* settings, bool restoring);
  virtual ~ImportExportDelegate();
  ImportExportDelegate(const ImportExportDelegate&) = delete;
  ImportExportDelegate& operator=(const ImportExportDelegate&) = delete;

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog* dialog) override;
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void PageShown(VQzDialog* dialog, nexa::sLONG page) override;
  // The item pane's view in the plug-in area "ImportView" or "ExportView".
  oldbox::VPlugIn* CreateAreaView(VQzDialog* dialog, const nexa::VString& area, oldbox::VAreaRecord* record) override;
  void PaneViewGone(IE_PaneView* view);
  IE_PaneView* GetPaneView() const { return fView; }
  // The user changed the items in the pane: the format pop-ups and the OK button follow.
  void PaneEdited();
  // The pop-up of an item (at that point of the screen): the field it is bound to, or, for a
  // new table, its column's kind. Nothing while the items come from a form.
  void ChooseItemSource(IE_ItemView* item, nexa::sLONG screenX, nexa::sLONG screenY);
  // The right click on an export item: the formats of its column's kind in a menu; the one
  // chosen becomes the column's. Nothing on import, while the items come from a form, or for a
  // kind without formats.
  void ChooseItemFormat(IE_ItemView* item, nexa::sLONG screenX, nexa::sLONG screenY);

  IE_Settings* GetSettings() const { return fSettings; }
  VQzDialog* GetDialog() const { return fDialog; }
  IE_PlugIn* GetItemPane() const { return fPane.get(); }
  VTree* GetFieldsList() const { return fFields.Get(); }
  // A field of the fields list double-clicked: export adds it, import binds it to the current item.
  virtual void FieldListDoubleClicked() = 0;
  // Binds the entry at that 1-based position of the fields list to the item.
  void AssignListFieldToItem(nexa::sLONG position, IE_ItemView* item);
  virtual void AssignFieldToItem(VDBQzTableProxy* table, nexa::sWORD field, IE_ItemView* item) = 0;
  virtual void UpdateOKButton() = 0;
  VDBLanguageContext* GetContext() const;

 protected:
  bool IsImport() const { return fSettings->IsImport(); }
  VDBQzTableProxy* GetTable() const;
  virtual void BuildItems(bool byType) = 0;
  // The controls naming the format (the export's menu is filled with the others).
  virtual void UpdateFormatControls() {}
  void RebuildItems(bool byType);
  void FillTableMenu();
  void FillFieldList();
  void FillPlatformMenu();
  void ShowDelimiters();
  // The character sets the format may be written in, the settings' one selected.
  void FillEncodingMenu();
  void SelectPlatform();
  void ShowItems();
  void ShowRecordCount();
  // The value-format pop-ups: filled once (dates and times again when XML comes or goes), then
  // enabled and set for the items selected; a choice goes to the selected items of its group.
  void FillValueFormatMenus();
  void FillDateTimeFormatMenus();
  void UpdateFormatPopups();
  bool ValueFormatChosen(const nexa::VString& name);
  // The XML page: the page button of the delimiters shows it for XML; DTD, style sheet and
  // validation controls from the settings, clicks on them into the settings.
  nexa::sLONG PageOfButton(nexa::sLONG button) const;
  // The page tabs of the format, from its page map ('xMAP'): the text of each (string list 432)
  // and the page it shows. Empty without a map (the buttons then keep their own pages).
  std::vector<IE_PageTab> PageTabsOfFormat() const;
  void UpdatePageButtons();
  // The options: records of the export, title, column titles and line numbers; on import the
  // import mode, the indexes and the first line read.
  void UpdateOptionControls();
  bool OptionControlClicked(const nexa::VString& name);
  void UpdateXMLControls();
  bool XMLControlClicked(const nexa::VString& name);
  // The mode tabs: the items chosen field by field (tab 1) or taken from a form of the table
  // (tab 2, the form chosen in "l_Form", whose name the run then uses).
  bool InFormMode() const;
  void FillModeTabs();
  void ShowModeControls();
  // The picture of the form the run takes its columns from ("Preview"), none outside form mode.
  void ShowFormPreview();
  void FillFormList();
  void ModeTabChosen();
  void FormChosen();
  // Every control that shows a setting, from the settings as they are.
  void ShowSettingsControls();
  // "b_Browse": an import reads another file, an export asks where it writes.
  void FileButton();
  // A file chosen for a DTD or a style sheet: false when the choice was cancelled.
  bool ChooseXMLFile(const char* kind, const char* promptKey, const char* prompt, nexa::VString& outPath,
                     nexa::VString& outName);
  void SetPlatform(uint8_t platform);
  // Delimiter menus and their edit fields.
  void DelimiterMenuChanged(const char* menu, const char* field, IE_Settings::Bytes4& setting);
  bool ReadDelimiterText(const char* menu, const char* field, IE_Settings::Bytes4& setting);
  void ShowDelimiter(const char* menu, const char* field, const IE_Settings::Bytes4& setting);
  // The padding menus, their edit fields and the settings they change.
  struct PaddingControls {
    const char* menu;
    const char* field;
    IE_Settings::Bytes4* setting;
  };
  std::vector<PaddingControls> Paddings();
  // The padding of that menu (or edit field); null for another object.
  PaddingControls* PaddingOf(const nexa::VString& name, bool menu);
  // After a delimiter or platform change, an import reads its source again.
  void DelimitersChanged();
  void AddSelectedField();
  // The fields list entry at that position added to the pane (split for fixed-length import).
  void AddListEntry(nexa::sLONG position, bool split);
  // An import into a new table: the fields list names the new fields, its refs are column numbers.
  bool ListNamesNewFields() const;
  // Whether the import may make a new table ("ck_Create" is shown).
  virtual bool CreateTableOffered() const { return false; }
  // Settings documents ("b_Save", "b_Load"): the whole settings of the run. Load: false when
  // nothing was loaded.
  void SaveSettingsFile();
  virtual bool LoadSettingsFile();
  nexa::sLONG SelectedFieldPosition();
  void SelectFieldAt(nexa::sLONG position);

  VQzDialog* fDialog = nullptr;
  IE_Settings* fSettings;
  bool fRestoring;
  std::unique_ptr<IE_PlugIn> fPane;
  IE_PaneView* fView = nullptr;  // owned by its area; tells the delegate when it goes
  nexa::VRefPtr<VTree> fFields;
  nexa::VRefPtr<VTree> fForms;
  std::vector<uint8_t> fPlatformCodes;
  std::vector<PaddingControls> fPaddings;
  std::vector<nexa::VString> fEncodingNames;  // parallel to "a_Encode"; empty: set by the program
  std::map<nexa::sWORD, nexa::sWORD> fTablePositions;
  std::unique_ptr<DialogEventWatcher> fWatcher;
};

class IE_ImportDelegate : public ImportExportDelegate {
 public:
  IE_ImportDelegate(IE_Settings* settings, bool restoring);
  void DialogCreated(VQzDialog* dialog) override;
  // A new table is accepted only under a name the database takes (with the database's alert).
  bool CanAccept(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void FieldListDoubleClicked() override;
  // A field feeds at most one column: another item bound to it is unbound first.
  void AssignFieldToItem(VDBQzTableProxy* table, nexa::sWORD field, IE_ItemView* item) override;
  void UpdateOKButton() override;
  // One item per column of the source: by position, column i takes field i of the list; by type,
  // the first field whose kind suits the column's and that no item has yet.
  void MatchItemsToFields(bool byType);

 protected:
  // Given or loaded settings: one item per column as they bound it; a new table: one named item
  // per column; else matched.
  void BuildItems(bool byType) override;
  // Into a new table: the fields list names the new fields, one entry per source column.
  void BuildItemsFromSource();
  void CreateTableClicked();
  // Text and fixed-length text read the same file: the one chosen in "a_Format" reads it anew.
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ChangeImportFormat(int format);
  void UpdateFormatControls() override;
  void ShowCreateTableControls();
  bool CreateTableOffered() const override;
  bool LoadSettingsFile() override;
  // An entry of the fields list renamed while a table is to be created renames its item.
  void RenameItemsFromFieldList();
};

class IE_ExportDelegate : public ImportExportDelegate {
 public:
  IE_ExportDelegate(IE_Settings* settings, bool restoring);
  void FieldListDoubleClicked() override;
  void AssignFieldToItem(VDBQzTableProxy* table, nexa::sWORD field, IE_ItemView* item) override;
  void UpdateOKButton() override;

 protected:
  // The columns the settings hold already (given settings), else none.
  void BuildItems(bool byType) override;
};

// The current dialog's delegate while one runs; null otherwise.
ImportExportDelegate* GetCurrentImportExportDelegate();

// Whether a field of that kind may feed a column of that kind.
bool IsFieldKindSuitedToColumn(uint8_t fieldKind, uint8_t columnKind);

// Runs the delegate on that form of the program's dialogs: true when it was accepted.
bool RunImportExportForm(ImportExportDelegate& delegate, const char* form);
// Around a modal import or export dialog, on the first nine menus of the current process's legacy
// menu bar: false (before it opens) leaves only the second menu's first nine items usable, true
// (after it closes) enables every one of the nine again. Nothing without a bar.
void SetMenusForDialog(bool enabled);

// Shows the dialog: true when it was accepted.
bool ShowImportDialog(IE_Settings& settings, bool restoring);
bool ShowExportDialog(IE_Settings& settings, bool restoring);

// The import and export of the menus and of the commands. file: empty asks the user; bag: the
// settings to start from (null: none), receiving the settings used after a run with the dialog;
// outPath: the file used, emptied when the run did not succeed.
bool ImportData(VDBLanguageContext* context, const std::string& file, nexa::VValueBag* bag, bool show,
                nexa::VString& outPath);
bool ExportData(VDBLanguageContext* context, const std::string& file, nexa::sLONG table, nexa::VValueBag* bag,
                bool show, nexa::VString& outPath);
