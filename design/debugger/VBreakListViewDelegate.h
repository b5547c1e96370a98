#pragma once
// The break point and catch condition panes: list views of the debugger's lists, one row per
// permanent break point (temporary ones, a pending run to cursor, are not listed) or catch, its
// description and, beside it, its condition. A pane refills when its list's change counter
// moved since it was filled (the list changed in another window). A click on a row's icon
// switches the entry on or off.
#include <memory>

#include "lists/view/IListViewDelegate.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class ABreakManager;
class ATraceDesc;
class ATreeView_Mac;

class VTraceListViewDelegate : public IListViewDelegate {
 public:
  explicit VTraceListViewDelegate(ABreakManager* manager) : fManager(manager) {}
  // A pane with a tree of its own (no list view).
  VTraceListViewDelegate(ABreakManager* manager, const nexa::VRect& bounds);
  ~VTraceListViewDelegate() override;
  VTraceListViewDelegate(const VTraceListViewDelegate&) = delete;
  VTraceListViewDelegate& operator=(const VTraceListViewDelegate&) = delete;
  ABreakManager* GetManager() const { return fManager; }
  ATreeView_Mac* GetTreeView() const { return fTree; }
  // Refills when the list's change counter moved since the last filling: whether it did.
  bool Refresh();
  void Fill();
  // The number of the entry of the selected row, 0 when none; the row of an entry, -1 when none.
  nexa::sLONG GetSelectedNumber() const;
  nexa::sLONG FindRow(nexa::sLONG number) const;
  // The entry's row icon clicked: switched on or off.
  void ToggleEntry(nexa::sLONG number);
  // A name typed over the entry's row: false when the pane's entries are not renamed, or the
  // text names nothing the entry can become.
  virtual bool TakesNames() const { return false; }
  virtual bool RenameEntry(nexa::sLONG /*number*/, const nexa::VString& /*text*/) { return false; }
  // The pane's answer to a tree request: edits refused (true) but a catch's name; a committed
  // name renames.
  bool AnswerRequest(nexa::sLONG request, TreeRequestRecord* record);

  void Attached(VFormObject_listView* object) override;
  void Detached(VFormObject_listView* object) override;
  bool NeedsUpdate(VFormObject_listView*) override { return Refresh(); }
  void RowClicked(VFormObject_listView* object, nexa::sLONG x, nexa::sLONG y) override;
  uint8_t TreeRequest(VFormObject_listView* object, nexa::sLONG request, TreeRequestRecord* record) override;

 protected:
  virtual nexa::uLONG GetChangeCount() const = 0;
  virtual nexa::sLONG CountEntries() const = 0;
  // Null for an entry the pane does not list.
  virtual const ATraceDesc* GetEntry(nexa::sLONG index) const = 0;
  virtual void Toggle(nexa::sLONG number) = 0;

  ABreakManager* fManager;  // not owned; null: the database has no debugger

 private:
  ATreeView_Mac* fTree = nullptr;
  bool fOwnsTree = false;
  VFormObject_listView* fListView = nullptr;
  nexa::uLONG fShownCount = 0;
  bool fFilled = false;
};

class VBreakListViewDelegate final : public VTraceListViewDelegate {
 public:
  using VTraceListViewDelegate::VTraceListViewDelegate;
  // A double-click on a row edits its break point in the break point dialog.
  void RowDoubleClicked(VFormObject_listView* object, nexa::sLONG x, nexa::sLONG y) override;

 protected:
  nexa::uLONG GetChangeCount() const override;
  nexa::sLONG CountEntries() const override;
  const ATraceDesc* GetEntry(nexa::sLONG index) const override;
  void Toggle(nexa::sLONG number) override;
};

class VCatchListViewDelegate final : public VTraceListViewDelegate {
 public:
  using VTraceListViewDelegate::VTraceListViewDelegate;
  // A new catch on the command (the explorer's add button); its number, 0 without a debugger.
  nexa::sLONG AddCommandCatch(nexa::sLONG command);
  // The catch becomes the one the text makes (a command, a method, a variable, an expression),
  // under its number.
  bool TakesNames() const override { return fManager != nullptr; }
  bool RenameEntry(nexa::sLONG number, const nexa::VString& text) override;

 protected:
  nexa::uLONG GetChangeCount() const override;
  nexa::sLONG CountEntries() const override;
  const ATraceDesc* GetEntry(nexa::sLONG index) const override;
  void Toggle(nexa::sLONG number) override;
};
