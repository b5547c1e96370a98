#pragma once
// What ties a hierarchical list to the views that show it: the link a view derives from, the
// list's set of links with the view that sends the current form event, and the display
// properties and pending selection the list keeps for its views.
//
// Notification codes a link hears (ListChanged): 0 before an item is inserted, 1 after; 2 before
// an item is removed, 3 after; 5 data changed (an item, or the whole list); 6 linked to a list
// (none when unlinked), 7 unlinked from it; 8 before all items go, 9 after.
#include <vector>

#include "platform/fundus/VString.h"

class VFormContext;
class VTree;
class VTreeItem;

enum : nexa::sLONG {
  kTreeNotifyBeforeInsert = 0,
  kTreeNotifyInserted = 1,
  kTreeNotifyBeforeRemove = 2,
  kTreeNotifyRemoved = 3,
  kTreeNotifyDataChanged = 5,
  kTreeNotifyLinked = 6,
  kTreeNotifyUnlinked = 7,
  kTreeNotifyBeforeClear = 8,
  kTreeNotifyCleared = 9,
};

// The kinds of view a link can be; the list operations ask views through the link only.
enum class ETreeDisplayKind { kOther, kArea, kPopUpMenu, kTabControl };

class IDisplayLink {
 public:
  // Starts on a new empty list of the database (the link holds its creation reference).
  explicit IDisplayLink(class VQzDatabase* database);
  // Starts without a list.
  IDisplayLink();
  virtual ~IDisplayLink();
  IDisplayLink(const IDisplayLink&) = delete;
  IDisplayLink& operator=(const IDisplayLink&) = delete;

  virtual void ListChanged(VTree* /*list*/, VTreeItem* /*item*/, nexa::sLONG /*code*/, nexa::sLONG /*extra*/) {}

  void SetList(VTree* list);
  VTree* GetList() const { return fList; }

  // --- what the list operations ask the view (the defaults are those of a link without a view) ---
  virtual ETreeDisplayKind GetDisplayKind() const { return ETreeDisplayKind::kOther; }
  virtual nexa::VString GetObjectName() const { return nexa::VString(); }
  // The second name a hierarchical list object's definition keeps.
  virtual nexa::VString GetDefinitionName() const { return nexa::VString(); }
  virtual VFormContext* GetDisplayFormContext() const { return nullptr; }
  virtual bool IsDisplayLoaded() const { return false; }
  virtual bool IsDisplayHidden() const { return true; }
  virtual bool IsDisplayCurrentObject() const { return false; }

  // Areas: selection, rows, expanded state.
  virtual void ClearSelection() {}
  // Adds the item (extend: keep the others even in single mode is the view's choice).
  virtual void SelectItem(VTreeItem* /*item*/, bool /*extend*/) {}
  virtual nexa::sLONG CountSelectedItems() const { return 0; }
  // 1-based, retained; null outside.
  virtual VTreeItem* RetainSelectedItemAt(nexa::sLONG /*n*/) const { return nullptr; }
  // The most recently selected, retained.
  virtual VTreeItem* RetainLastSelectedItem() const { return nullptr; }
  virtual bool IsItemCollapsed(VTreeItem* item) const;
  virtual void SetItemCollapsed(VTreeItem* /*item*/, bool /*collapsed*/) {}
  virtual nexa::sLONG CountRows(bool /*all*/) const { return 0; }
  virtual nexa::sLONG GetRowOfItem(VTreeItem* /*item*/) const { return 0; }
  virtual VTreeItem* RetainItemAtRow(nexa::sLONG /*row*/) const { return nullptr; }
  virtual void RevealItem(VTreeItem* /*item*/) {}
  virtual void ScrollToSelection() {}
  virtual void RedrawDisplay() {}
  virtual nexa::VString GetDisplayFontName() const { return nexa::VString(); }

  // Pop-up menus and tab controls.
  virtual nexa::sLONG GetCurrentTab() const { return 0; }
  virtual void SetCurrentTab(nexa::sLONG /*tab*/) {}
  virtual VTreeItem* RetainCurrentDisplayItem() const { return nullptr; }
  virtual void SetCurrentDisplayItem(VTreeItem* /*item*/, nexa::sLONG /*position*/) {}

 private:
  VTree* fList = nullptr;  // retained
};

class VTreeDisplayLinkManager {
 public:
  VTreeDisplayLinkManager() = default;
  virtual ~VTreeDisplayLinkManager() = default;
  VTreeDisplayLinkManager(const VTreeDisplayLinkManager&) {}

  void AddLink(IDisplayLink* link);
  void RemoveLink(IDisplayLink* link);
  nexa::sLONG CountLinks() const { return nexa::sLONG(fLinks.size()); }
  IDisplayLink* GetLinkAt(nexa::sLONG position) const;
  void SetEventSource(const nexa::VString& name, IDisplayLink* link);
  const nexa::VString& GetEventSourceName() const { return fEventSourceName; }
  IDisplayLink* GetEventSourceLink() const { return fEventSourceLink; }

  // The view that answers for the list on a form (see the scoring in the .cpp); null when none.
  IDisplayLink* FindBestDisplay(bool viewsOnly, VFormContext* form) const;
  IDisplayLink* FindDisplayByName(const nexa::VString& name, VFormContext* form) const;
  IDisplayLink* FindAreaByDefinitionName(const nexa::VString& name, VFormContext* form) const;

 protected:
  std::vector<IDisplayLink*> fLinks;  // not retained
  nexa::VString fEventSourceName;
  IDisplayLink* fEventSourceLink = nullptr;
};

// Display properties and the selection recorded while no view shows the list.
class VTreeSynchronizableData {
 public:
  VTreeSynchronizableData() = default;
  virtual ~VTreeSynchronizableData() = default;
  // Properties and their defined bytes; never the pending selection.
  VTreeSynchronizableData(const VTreeSynchronizableData& other) { CopyDisplayProperties(other); }
  VTreeSynchronizableData& operator=(const VTreeSynchronizableData&) = delete;

  virtual void DataChanged() {}

  void AddPendingReference(nexa::sLONG reference);
  void AddPendingPosition(nexa::sLONG position);
  nexa::sLONG GetPendingReference(nexa::sLONG index) const;
  nexa::sLONG GetPendingPosition(nexa::sLONG index) const;
  nexa::sLONG CountPendingReferences() const { return nexa::sLONG(fPendingReferences.size()); }
  nexa::sLONG CountPendingPositions() const { return nexa::sLONG(fPendingPositions.size()); }
  bool HasPendingReferences() const { return fReferencesChanged && !fPendingReferences.empty(); }
  bool HasPendingPositions() const { return fPositionsChanged && !fPendingPositions.empty(); }
  void ClearPendingSelection();
  void Reset();
  void CopyDisplayProperties(const VTreeSynchronizableData& source);

  // Each writer sets the defined byte; all but the multiple selection then tell the views.
  void SetAppearance(nexa::sLONG value);
  void SetIcon(nexa::sLONG value);
  void SetLineHeight(nexa::sLONG value);
  void SetDoubleClickToggles(bool value);
  void SetMultipleSelection(bool value);
  void SetEditableByUser(bool value);
  nexa::sLONG GetAppearance() const { return fAppearance; }
  nexa::sLONG GetIcon() const { return fIcon; }
  nexa::sLONG GetLineHeight() const { return fLineHeight; }
  bool GetDoubleClickToggles() const { return fDoubleClickToggles; }
  bool GetMultipleSelection() const { return fMultipleSelection; }
  bool GetEditableByUser() const { return fEditableByUser; }
  bool IsAppearanceDefined() const { return fAppearanceDefined; }
  bool IsIconDefined() const { return fIconDefined; }
  bool IsLineHeightDefined() const { return fLineHeightDefined; }
  bool IsDoubleClickTogglesDefined() const { return fDoubleClickTogglesDefined; }
  bool IsMultipleSelectionDefined() const { return fMultipleSelectionDefined; }
  bool IsEditableByUserDefined() const { return fEditableByUserDefined; }

 private:
  bool fReferencesChanged = false;
  std::vector<nexa::sLONG> fPendingReferences;
  bool fPositionsChanged = false;
  std::vector<nexa::sLONG> fPendingPositions;
  bool fAppearanceDefined = false;
  bool fIconDefined = false;
  bool fLineHeightDefined = false;
  bool fDoubleClickTogglesDefined = false;
  bool fDoubleClickToggles = true;
  bool fMultipleSelectionDefined = false;
  bool fMultipleSelection = false;
  bool fEditableByUserDefined = false;
  bool fEditableByUser = false;
  nexa::sLONG fAppearance = 0;
  nexa::sLONG fIcon = 0;
  nexa::sLONG fLineHeight = 18;
};
