#pragma once
// The form editor's property pane: a legacy view that holds the property commands (one per
// property id, with its value, title and choices) and hosts the property list. Values go from
// the selection into the commands; a command an editor changes comes back here as a
// notification numbered by its property id and becomes one undoable change of the selection.
//
// The list itself belongs to the toolbox editors, above this library: they install its maker.
#include <memory>
#include <vector>

#include "legacy/toolbox/views/VView.h"
#include "platform/fundus/VString.h"

namespace oldbox {
class VCommand;
class VCommandMgr;
class VKeySwitch;
}  // namespace oldbox
class LayoutEditor;
class LayoutObject;
class PropertiesDelegate;
class PropertyDisplayer;
class VLayoutDocument;

// What the pane asks of the list it hosts.
class IPropertyListView {
 public:
  virtual ~IPropertyListView() = default;
  virtual oldbox::VView* GetView() = 0;
  // The rows' document, with rebuild: which rows show for its selection.
  virtual void RefreshRows(VLayoutDocument* document, bool rebuild, bool defer) = 0;
  // The property ids of the rows on display.
  virtual std::vector<oldbox::sLONG> GetShownPropertyIds() const = 0;
  // Shows theme set n of the pane's (1 all themes).
  virtual void ShowThemeSet(oldbox::sLONG number) = 0;
  // A point of the value cell of a property's row (scrolled into sight), in the coordinates of
  // the window the list's view is in; false when the row is not shown.
  virtual bool LocateRow(oldbox::sLONG /*propertyId*/, oldbox::sLONG& /*x*/, oldbox::sLONG& /*y*/) { return false; }
  // The property's row is edited by typing (its text is read as the value).
  virtual bool IsEntryCell(oldbox::sLONG /*propertyId*/) const { return false; }
  // The property's row is a button: each click acts, whatever the value.
  virtual bool IsActionCell(oldbox::sLONG /*propertyId*/) const { return false; }
  // When a cell's editor holds the focus: with revertTyping, an entry typed in shows its value
  // again and true is answered (nothing else is to be undone); otherwise the editing ends (the
  // list takes the focus back) and false is answered.
  virtual bool EndCellEditing(bool /*revertTyping*/) { return false; }
  // When a cell's editor holds the focus: what was typed is dropped and the list takes the focus
  // back (true); false when no cell is being edited.
  virtual bool CancelCellEditing() { return false; }
  // The name of an object type as the catalogue gives it (empty for none).
  virtual nexa::VString GetObjectTypeName(oldbox::sLONG /*type*/) const { return nexa::VString(); }
};
// Loads the property commands into the pane's manager, then makes the list on the pane.
using PropertyListMaker = IPropertyListView* (*)(oldbox::VView* pane, oldbox::VCommandMgr& commands);
void SetPropertyListMaker(PropertyListMaker maker);
bool HasPropertyListMaker();
// What gives the list's tables back when the program ends (installed with the maker).
void SetPropertyListRelease(void (*release)());
void ReleasePropertyListTables();

class PropsPlugIn : public oldbox::VView {
 public:
  // Loads the property commands and makes the list (none without a maker).
  PropsPlugIn(oldbox::VView* parent, LayoutEditor* editor);
  ~PropsPlugIn() override;
  PropsPlugIn(const PropsPlugIn&) = delete;
  PropsPlugIn& operator=(const PropsPlugIn&) = delete;

  oldbox::VCommand* FindCommand(oldbox::sLONG number) override;
  intptr_t Notify(oldbox::VFrame* sender, oldbox::sLONG message, void* data) override;
  void SetSize(oldbox::sLONG width, oldbox::sLONG height, oldbox::sLONG mode) override;
  // Undo (Command-Z) and Redo (with Shift) typed in the list reach the document's history.
  oldbox::sLONG KeyDown(oldbox::VKeySwitch& key) override;
  void Close() override;

  // The editor whose document the pane shows (none: the pane shows nothing).
  void SetEditor(LayoutEditor* editor) { fEditor = editor; }
  // The palette that made the pane: it follows a change the pane made.
  void SetDelegate(PropertiesDelegate* delegate) { fDelegate = delegate; }
  PropertiesDelegate* GetDelegate() const { return fDelegate; }
  // The editor's selection changed: the rows and their values follow.
  void SetDocument(bool refresh);
  // The rows a change made through the pane asked for, once the event of the row's editor is over.
  void FlushPendingRows();
  // Reads every shown property's value from the selection into its command: the form's with
  // nothing selected, the object's for one, and for several the value they share, or none
  // (mixed) when two differ.
  void RefreshValues();
  // A property's command changed: the selection, or the form with nothing selected, takes its
  // value (one undo action named after the property); whether anything took it. False for a
  // property without a command. A value the property has already changes nothing and records
  // nothing; text that is not a whole number in a number's entry is refused (said once the
  // event is over); a refused value leaves the cell showing the kept one. Id 999 with parameter
  // 100 is the line width chooser's Other entry: the width is asked for ("ChooseLineSize") and
  // goes on as a change of property 226; a cancelled dialog changes nothing and answers true.
  bool DoPropertyCommand(oldbox::sLONG id, oldbox::sLONG parameter);
  // Bit 0: the document can undo, bit 1: redo.
  oldbox::sLONG GetUndoState() const;
  bool HandlesUndo() const { return true; }
  // The Undo item's text for the document shown: the word, then the name of the action Undo
  // would take back (the property's label for a change made here); empty without a document.
  nexa::VString GetUndoText() const;

  oldbox::VCommandMgr& GetCommands() { return *fCommands; }
  IPropertyListView* GetPropertyList() const { return fList.get(); }
  LayoutEditor* GetCurrentEditor() const { return fEditor; }

 private:
  // The value shown for a property: the form's, the one object's, or the one the selected share
  // (not applicable when two differ); first gets the first object's own.
  void ReadShownValue(oldbox::sLONG id, const std::vector<LayoutObject*>& selected, PropertyDisplayer& value,
                      PropertyDisplayer* first) const;
  void ShowKeptValues();
  // The object type property (200): the names of the first selected object's type family, and
  // the type of that family a name stands for (0 for none).
  std::vector<nexa::VString> TypeNamesOfFamily(const LayoutObject& object) const;
  oldbox::sLONG TypeOfName(const LayoutObject& object, const nexa::VString& name) const;
  // Undo or Redo typed in the list or chosen in a menu while it has the focus.
  void UndoRedoFromList(bool undo);

  std::unique_ptr<oldbox::VCommandMgr> fCommands;
  std::unique_ptr<IPropertyListView> fList;
  LayoutEditor* fEditor;
  PropertiesDelegate* fDelegate = nullptr;
  bool fApplying = false;
  bool fInCommand = false;
  bool fPendingRows = false;
  nexa::VString fPendingAlert;
};
