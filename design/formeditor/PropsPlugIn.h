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

namespace oldbox {
class VCommand;
class VCommandMgr;
}  // namespace oldbox
class LayoutEditor;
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
};
// Loads the property commands into the pane's manager, then makes the list on the pane.
using PropertyListMaker = IPropertyListView* (*)(oldbox::VView* pane, oldbox::VCommandMgr& commands);
void SetPropertyListMaker(PropertyListMaker maker);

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
  void Close() override;

  // The editor's selection changed: the rows and their values follow.
  void SetDocument(bool refresh);
  // Reads every shown property's value from the selection into its command.
  void RefreshValues();
  // A property's command changed: the selection takes its value (one undo action); whether an
  // object took it.
  bool DoPropertyCommand(oldbox::sLONG id, oldbox::sLONG parameter);
  // Bit 0: the document can undo, bit 1: redo.
  oldbox::sLONG GetUndoState() const;
  bool HandlesUndo() const { return true; }

  oldbox::VCommandMgr& GetCommands() { return *fCommands; }
  IPropertyListView* GetPropertyList() const { return fList.get(); }
  LayoutEditor* GetCurrentEditor() const { return fEditor; }

 private:
  std::unique_ptr<oldbox::VCommandMgr> fCommands;
  std::unique_ptr<IPropertyListView> fList;
  LayoutEditor* fEditor;
  bool fApplying = false;
};
