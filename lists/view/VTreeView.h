#pragma once
// The hierarchical list on a form: the object (VFormObject_Tree) carries a view (VTreeView: the
// scrolled frame with its background) whose area (VTreeViewArea) is linked to the list, keeps
// per view the selection and the expanded state of items, lays out and draws the rows, and turns
// the mouse and the keys into selection, expansion and form events.
//
// Rows: each top-level item, followed by the rows of its sub-list when the item has children and
// is expanded in this view. Row r covers the band from (r - 1) x row height to r x row height of
// the area's virtual space; a point on the border between two rows belongs to the upper one.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "forms/objects/controls/VFormFrame_Base.h"
#include "lists/VTree.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VRect.h"

class VFormObject_Tree;
class VTreeView;
class VTreeViewArea;
namespace nexa {
class VFont;
class VGraphicContext;
class VScrap;
class VMenu;
class IMenuDelegate;
}

// The row of the item a drag from a hierarchical list carries, beside the object it comes from;
// -1 when the drag carries none.
void PutTreeDragRow(nexa::VScrap* scrap, nexa::sLONG row);
nexa::sLONG GetTreeDragRow(const nexa::VScrap* scrap);

// What a view that no hierarchical list object carries tells the object that does (the list
// view of the program's own windows): the events the rows raise, and a press on an item that
// turned into a drag.
class ITreeViewOwner {
 public:
  virtual ~ITreeViewOwner() = default;
  virtual void TreeViewNotified(nexa::sLONG code) = 0;
  virtual void TreeViewDragStarted(const VFormMouseEvent& press) = 0;
};

// The selection of one view: most recently selected last; one item at most in single mode.
class VTreeViewSelection {
 public:
  VTreeViewSelection() = default;
  VTreeViewSelection(const VTreeViewSelection& other);
  VTreeViewSelection& operator=(const VTreeViewSelection& other);
  ~VTreeViewSelection();

  void Select(VTreeItem* item, bool select);
  void Toggle(VTreeItem* item) { Select(item, !IsSelected(item)); }
  void Clear();
  // Drops the items no longer in the list at any depth (all for no list).
  void Prune(const VTree* list);
  VTreeItem* RetainAt(nexa::sLONG n) const;
  VTreeItem* RetainLast() const;
  nexa::sLONG GetCount() const { return nexa::sLONG(fItems.size()); }
  bool IsSelected(const VTreeItem* item) const;
  bool IsMultiple() const { return fMultiple; }
  void SetMultiple(bool multiple) { fMultiple = multiple; }

 private:
  std::vector<VTreeItem*> fItems;  // retained
  bool fMultiple = false;
};

// The collapsed state of items in one view, kept only where it differs from the item's own flag.
class VTreeViewStateManager {
 public:
  bool IsCollapsed(const VTreeItem* item) const;
  void SetCollapsed(VTreeItem* item, bool collapsed);
  void CopyFrom(const VTreeViewStateManager& other) { fStates = other.fStates; }
  void Prune(const VTree* list);
  void Clear() { fStates.clear(); }
  size_t CountEntries() const { return fStates.size(); }

 private:
  std::map<const VTreeItem*, bool> fStates;
};

// One laid-out row, in the area's virtual coordinates.
class VTreeViewRowGeometry {
 public:
  // 1 box, 2 icon, 4 editor, 3 text area, 5 elsewhere in the row, 0 outside; tested in that order.
  nexa::sLONG HitTest(const nexa::VPoint& point) const;

  nexa::sLONG rightEdge = 0;
  nexa::sLONG indentX = 0;
  nexa::sLONG top = 0;
  nexa::VRect rowRect, boxRect, iconRect, textArea, textRect, visibleTextRect, editorRect;
  // With two columns: where the item's additional text shows (empty with one column).
  nexa::VRect secondColumn;
  nexa::GReal additionalTextWidth = 0;
  bool truncated = false;
  nexa::sLONG level = 0;
  nexa::sLONG row = 0;
  bool collapsed = false;
  nexa::VRefPtr<VTreeItem> item;
  bool selected = false;
  bool focused = false;
  VTreeViewArea* area = nullptr;
};

enum : nexa::sLONG { kTreeHitNone = 0, kTreeHitBox = 1, kTreeHitIcon = 2, kTreeHitText = 3, kTreeHitEditor = 4,
                     kTreeHitRow = 5 };

// Key codes the area handles.
enum : nexa::sLONG { kTreeKeyReturn = 13, kTreeKeyEnter = 43, kTreeKeyLeft = 37, kTreeKeyUp = 38, kTreeKeyRight = 39,
                     kTreeKeyDown = 40, kTreeKeyHome = 36, kTreeKeyEnd = 35, kTreeKeyPageUp = 33,
                     kTreeKeyPageDown = 34, kTreeKeyDelete = 46, kTreeKeyBackspace = 8 };

class VTreeViewArea : public IDisplayLink {
 public:
  VTreeViewArea(VTreeView* parent, VQzDatabase* database);
  ~VTreeViewArea() override;

  // --- IDisplayLink ---
  void ListChanged(VTree* list, VTreeItem* item, nexa::sLONG code, nexa::sLONG extra) override;
  ETreeDisplayKind GetDisplayKind() const override { return ETreeDisplayKind::kArea; }
  nexa::VString GetObjectName() const override;
  nexa::VString GetDefinitionName() const override { return GetObjectName(); }
  VFormContext* GetDisplayFormContext() const override;
  bool IsDisplayLoaded() const override;
  bool IsDisplayHidden() const override;
  bool IsDisplayCurrentObject() const override;
  void ClearSelection() override;
  void SelectItem(VTreeItem* item, bool extend) override;
  nexa::sLONG CountSelectedItems() const override { return fSelection.GetCount(); }
  VTreeItem* RetainSelectedItemAt(nexa::sLONG n) const override { return fSelection.RetainAt(n); }
  VTreeItem* RetainLastSelectedItem() const override { return fSelection.RetainLast(); }
  bool IsItemCollapsed(VTreeItem* item) const override { return !item || fStates.IsCollapsed(item); }
  void SetItemCollapsed(VTreeItem* item, bool collapsed) override;
  nexa::sLONG CountRows(bool all) const override { return CountRows(all, nullptr); }
  nexa::sLONG GetRowOfItem(VTreeItem* item) const override;
  VTreeItem* RetainItemAtRow(nexa::sLONG row) const override;
  void RevealItem(VTreeItem* item) override;
  void ScrollToSelection() override { ScrollToRow(-1, false); }
  void RedrawDisplay() override;
  nexa::VString GetDisplayFontName() const override;

  void HandleListNotification(VTree* list, VTreeItem* item, nexa::sLONG code, nexa::sLONG extra);
  void ApplyPendingSelection(VTree* list);
  void UpdateLayout();
  nexa::sLONG GetRowHeight();
  void SetRowHeight(nexa::sLONG height);
  // The ceiling of the default font's line height, plus 5.
  void ComputeRowHeight(nexa::VGraphicContext* context);
  void MarkGeometryStale();
  nexa::sLONG CountRows(bool all, const VTree* list) const;
  // The item whose row holds y (virtual), with its row and level.
  VTreeItem* RetainItemAtY(nexa::GReal y, nexa::sLONG* outRow, nexa::sLONG* outLevel);
  // -1: the row of the most recently selected item.
  void ScrollToRow(nexa::sLONG row, bool toTop);
  // The first row shown in full (1-based); 0 without rows.
  nexa::sLONG GetScrollPosition();
  VTreeItem* RetainItemByRef(nexa::sLONG reference) const;
  bool SelectAll();
  void SendFormEvent(nexa::sLONG code);

  // --- rows ---
  void LayoutRow(VTreeItem* item, nexa::sLONG level, nexa::sLONG row, VTreeViewRowGeometry& out);
  void MeasureItemText(VTreeItem* item, nexa::GReal* outWidth, nexa::GReal* outHeight, nexa::GReal* outAdditional);
  void DrawRows(nexa::VGraphicContext* context);
  void DrawRow(nexa::VGraphicContext* context, const VTreeViewRowGeometry& row);
  nexa::sLONG HitTestCachedRows(const nexa::VPoint& point, VTreeViewRowGeometry* outRow) const;
  // Boxes drawn by the look: the list has no pictures of its own and its appearance is 0 or 2.
  bool UsesThemedBoxes() const;
  // One of the expand/collapse pictures the list names, scaled into the box.
  void DrawNodePicture(nexa::VGraphicContext* context, nexa::sLONG number, const nexa::VRect& rect);
  // The program's pair of box pictures for appearance 1: collapsed, then expanded.
  static constexpr nexa::sLONG kAppearanceBoxPicture = 140;
  const std::vector<VTreeViewRowGeometry>& GetGeometryCache() const { return fGeometry; }
  bool IsGeometryValid() const { return fCacheEnabled && !fGeometryStale; }

  // --- mouse and keys (points in the area's virtual coordinates) ---
  void DoMouseDown(const nexa::VPoint& point, nexa::sLONG clicks, bool shift, bool command, bool right);
  // Hover: the row and its part under the mouse (none outside the rows); the object redraws
  // when they change.
  void DoMouseMoved(const nexa::VPoint& point);
  void ClearHover();
  VTreeItem* GetHoveredItem() const { return fHoveredItem.Get(); }
  nexa::sLONG GetHoveredPart() const { return fHoveredPart; }
  // The tooltip of the row whose text is under the point: the item's own tip, else its whole
  // text when the row shows it cut; false (and no tooltip item) otherwise.
  bool GetTooltip(const nexa::VPoint& point, nexa::VRect& outRect, nexa::VString& outText);
  VTreeItem* GetTooltipItem() const { return fTooltipItem.Get(); }

  // --- a drag passing over the view (point in virtual coordinates; inside: within the view) ---
  void TrackDragOver(const nexa::VPoint& point, bool inside);
  // The drop lands on the item under the last position (none when it was outside).
  void ReceiveDrag();
  void EndDrag();
  VTreeItem* GetDragOverItem() const { return fDragOverItem.Get(); }
  // The row of the drag-over item, else of the drop target item, else -1.
  nexa::sLONG GetDropRow() const;
  bool DoKeyDown(nexa::sLONG keyCode, nexa::UniChar character, bool shift);
  // Expands or collapses an item through the user: events 43 or 44.
  void ToggleItem(VTreeItem* item);
  // Typed text added to the prefix (reset: a new prefix) and the next item in display order
  // after the current one whose text begins with it selected, wrapping once; false when none.
  bool TypeAhead(const nexa::VString& typed, bool reset);
  bool FindNextItemWithPrefix(VTreeItem* current, const nexa::VString& prefix, nexa::VRefPtr<VTreeItem>& outItem) const;
  bool FindItemWithPrefix(const VTree* list, nexa::sLONG start, const nexa::VString& prefix,
                          nexa::VRefPtr<VTreeItem>& outItem) const;

  // --- in-place editing: a one-line editor over the item's text ---
  // Ends an edit in progress (committed), then edits the item's stored text, all of it selected.
  void BeginEditing(VTreeItem* item);
  // Commits (event 20, the text set even when unchanged) or drops the text.
  void EndEditing(bool cancel);
  bool IsEditing() const { return fEditing; }
  // The edit commands: on the text being edited (event 45 when it changes); without an edit,
  // clear is event 58 and the others do nothing (false).
  bool Undo();
  bool Redo();
  bool Cut();
  bool Copy();
  bool Paste();
  bool Clear();
  bool CanPaste() const;
  // States by position: 1 undo, 2 redo, 3 cut, 4 copy, 5 paste, 6 clear, 7 select all.
  void GetEditCommandStatus(uint8_t* states) const;
  // A slow second click on the selected item's text asked for an edit, opened by Idle once the
  // double-click interval has passed since that click.
  bool IsEditScheduled() const { return fEditScheduled; }
  void Idle();
  const nexa::VString& GetEditText() const { return fEditText; }
  // Replaces the text being edited (no event); nothing when no item is edited.
  void SetEditText(const nexa::VString& text);

  // --- settings ---
  nexa::sLONG GetIndent() const { return fIndent; }
  nexa::sLONG GetBoxWidth() const { return fBoxWidth; }
  nexa::sLONG GetBoxHeight() const { return fBoxHeight; }
  bool IsFlat() const { return fFlat; }
  void SetFont(nexa::sLONG fontNumber, nexa::sLONG style, nexa::sLONG size);
  void SetColors(const nexa::VColor& background, const nexa::VColor& text);
  const nexa::VColor& GetBackgroundColor() const { return fBackground; }
  const nexa::VColor& GetTextColor() const { return fTextColor; }
  VTreeViewSelection& GetSelection() { return fSelection; }
  VTreeViewStateManager& GetStates() { return fStates; }
  nexa::GReal GetVirtualY() const { return fVirtualY; }
  nexa::GReal GetVirtualHeight() const { return fVirtualHeight; }
  nexa::GReal GetVirtualWidth() const { return fVirtualWidth; }
  // Clamped to the virtual size; marks the geometry stale when it moved.
  void SetVirtualPosition(nexa::GReal x, nexa::GReal y);
  nexa::GReal GetVirtualX() const { return fVirtualX; }
  nexa::sLONG GetEnterKeyMode() const { return fEnterKeyMode; }
  void SetEnterKeyMode(nexa::sLONG mode) { fEnterKeyMode = mode; }
  VTreeView* GetParentView() const { return fParent; }
  // Two columns: the main texts end at the boundary (x from the view's left), the additional
  // texts start after it. 0: one column.
  void SetColumnBoundary(nexa::GReal x);
  nexa::GReal GetColumnBoundary() const { return fColumnBoundary; }
  void CopyStateFrom(const VTreeViewArea& other);

 private:
  nexa::VFont* RetainItemFont(const VTreeItem* item) const;
  void RunLayoutIfPending() {
    if (fLayoutPending) UpdateLayout();
  }
  // The rows of the list in display order, with their levels.
  void WalkRows(const VTree* list, bool all,
                const std::function<bool(VTreeItem* item, nexa::sLONG level, nexa::sLONG row)>& visit) const;
  void SelectRange(VTreeItem* from, VTreeItem* to);
  // The editor's text became this (typed, cut, pasted, cleared): undoable once, event 45.
  void EditorTextChanged(const nexa::VString& text);
  // Undo and redo: the text of one side comes back, the current one goes to the other.
  bool StepTextHistory(std::optional<nexa::VString>& from, std::optional<nexa::VString>& to);

  VTreeView* fParent;
  VTreeViewStateManager fStates;
  VTreeViewSelection fSelection;
  std::vector<VTreeViewRowGeometry> fGeometry;
  bool fCacheEnabled = true;
  bool fGeometryStale = true;
  bool fLayoutPending = false;
  bool fFlat = false;
  nexa::sLONG fIndent = 15;
  nexa::sLONG fBoxWidth = 16, fBoxHeight = 16;
  nexa::sLONG fFont = 0, fStyle = 0, fSize = 11;
  nexa::VColor fBackground{255, 255, 255};
  nexa::VColor fTextColor{0, 0, 0};
  nexa::sLONG fRowHeight = 0;
  nexa::sLONG fEnterKeyMode = 0;
  nexa::GReal fVirtualX = 0, fVirtualY = 0, fVirtualWidth = 0, fVirtualHeight = 0;
  bool fEditing = false;
  bool fEditScheduled = false;
  bool fEditAllSelected = false;
  nexa::VString fEditText;
  std::optional<nexa::VString> fUndoText, fRedoText;  // one step each way
  nexa::uLONG fLastClickTime = 0;  // of the last click on an item's text; 0 after the focus left
  nexa::VRefPtr<VTreeItem> fHoveredItem, fTooltipItem, fDragOverItem, fDropTargetItem;
  nexa::sLONG fHoveredPart = 0;
  nexa::GReal fColumnBoundary = 0;
  friend class VTreeView;
};

// The scrolled view of the area: its bounds in the window, a background, a vertical scroll bar
// when the rows do not fit, the wheel.
class VTreeView : public VHostedFrame {
 public:
  VTreeView(VFormObject_Tree* object, VQzDatabase* database, bool horizontalBar, bool verticalBar);
  ~VTreeView() override;

  VTreeViewArea& GetArea() { return *fArea; }
  VFormObject_Tree* GetFormObject() const { return fObject; }
  // The object told of the view's events when no hierarchical list object owns it (not owned).
  void SetOwner(ITreeViewOwner* owner) { fOwner = owner; }
  ITreeViewOwner* GetOwner() const { return fOwner; }
  void SetTransparent(bool transparent) { fTransparent = transparent; }
  bool IsReady() const { return fReady; }
  void SetReady(bool ready);
  // Kind 1 scrolls by rows, 3 by pages; stored until the view is ready.
  void Scroll(nexa::sLONG kind, nexa::GReal horizontal, nexa::GReal vertical);
  // The part of the bounds the rows show in (the scroll bars' strips excluded; the horizontal
  // one only when asked).
  nexa::VRect GetContentBounds(bool withoutHorizontalBar = true) const;
  bool HasVerticalBar() const;
  // The object's horizontal scroll bar setting: 0 none, 1 shown, 2 when the texts are wider.
  nexa::sLONG GetHorizontalBarMode() const;
  // Written in the object's settings (kept by the view when it has no object).
  void SetHorizontalBarMode(nexa::sLONG mode);
  bool HasHorizontalBar() const;

  // --- VHostedFrame ---
  void SetBounds(const nexa::VRect& bounds) override;
  const nexa::VRect& GetBounds() const override { return fBounds; }
  void Draw(nexa::VGraphicContext* context, bool printing) override;
  void MouseDown(const VFormMouseEvent& event) override;
  bool ScrollWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  void SwitchFocus(bool focused) override;
  void MouseMoved(const VFormPoint& point) override;
  // From the area, on a press on an item's icon or text: when the object is draggable and the
  // press turns into a drag, the drag runs (the item clicked first when it was not selected)
  // and the answer is true.
  bool StartItemDrag(VTreeItem* item);
  bool TakePressReleased() override {
    const bool released = fPressReleased;
    fPressReleased = false;
    return released;
  }
  // A point of the window in the area's virtual coordinates; false outside the rows' part.
  bool WindowToArea(const nexa::VPoint& window, nexa::VPoint& outArea) const;

 private:
  const VFormMouseEvent* fPressEvent = nullptr;  // during MouseDown only
  bool fPressReleased = false;
  VFormObject_Tree* fObject;
  ITreeViewOwner* fOwner = nullptr;
  std::unique_ptr<VTreeViewArea> fArea;
  nexa::VRect fBounds{0, 0, 100, 100};
  bool fTransparent = false;
  bool fReady = false;
  bool fScrollPending = false;
  nexa::sLONG fPendingKind = 0;
  nexa::GReal fPendingH = 0, fPendingV = 0;
  bool fVerticalBar = true;
  nexa::sLONG fHorizontalMode = 0;    // as at the last layout
  nexa::sLONG fHorizontalSetting = 0;  // without an object
};

// The hierarchical list object of a form (control kind 23): its variable holds the number of the
// list it shows.
class VFormObject_Tree : public VFormFrame_Base {
 public:
  VFormObject_Tree(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_Tree() override;

  VTreeView* GetTreeView() const { return static_cast<VTreeView*>(GetFrame()); }
  // Shows the list of that number; with write, the variable takes the number too.
  void BindList(nexa::sLONG reference, bool write);
  // A new list of the database's choice list (none for 0 and -1), bound and written.
  void LoadChoiceList(nexa::sLONG choiceList);
  VTreeViewArea* GetArea() const { return GetTreeView() ? &GetTreeView()->GetArea() : nullptr; }
  void MarkChanged() { ++fChangeCounter; }
  // Links the area to the list of the variable's number (and applies its pending selection).
  void LinkToVariableList();

  // --- VFormObject ---
  nexa::sLONG GetObjectType() const override { return 6; }
  // While an item is edited: the text being typed.
  bool GetText(nexa::VString& outText, bool styled) const override;
  void SetText(const nexa::VString& text, bool styled, bool quiet) override;
  void SetChoiceListRef(nexa::sLONG choiceList, nexa::sLONG mode) override;
  // The choice list the shown list was made from (-1 when none is shown).
  nexa::sLONG GetChoiceListId(nexa::sLONG mode) const override;
  void SetChoiceListName(nexa::sLONG reference, nexa::sLONG mode) override;
  nexa::sLONG GetChoiceList(nexa::sLONG) const override { return fLinkedNumber; }
  // Tab, and Return unless Return double-clicks the current item.
  void GetFocusMoveKeys(std::set<nexa::sLONG>& outKeys) const override;
  bool CanLoseFocus(bool close) override;
  bool LostFocus(bool raiseEvent) override;
  void DoWindowActivated(bool active, bool focused) override;
  void Loaded(nexa::sLONG mode) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
  bool Update(bool force) override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  void BoundsChanged(const nexa::VRect& before, const nexa::VRect& after) override;
  bool SelectAll() override;
  bool Undo() override;
  bool Redo() override;
  bool Cut() override;
  bool Copy() override;
  bool Paste() override;
  bool Clear() override;
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override;
  void Idle() override;
  // An item's text being edited in place keeps the keys that end the edit (Return, Enter and
  // Tab commit it, Escape drops it) from the form's accept, cancel and focus keys.
  bool KeepsKey(nexa::sLONG key) const override;
  bool IsEditingListItem() const override { return GetArea() && GetArea()->IsEditing(); }
  // The row of the item selected last (rows of expanded items counted); 0 when none.
  nexa::sLONG GetListLine() const override;
  void MouseLeave(const VFormPoint& point) override;
  // Drops: the row under the drag is the drop position.
  void TrackDragPosition(const nexa::VPoint& global) override;
  void GetDropPosition(nexa::sLONG* outFirst, nexa::sLONG* outSecond) const override;
  void DoDragLeave(nexa::VScrap* drag) override;
  void DoReceiveDrag(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  nexa::sLONG GetDraggedElement(const nexa::VScrap* drag) const override { return GetTreeDragRow(drag); }
  // A drag carries the current item's text; a drop changes the list only through the method.
  bool GetDragText(nexa::VString& outText) const override;
  void ReceiveDroppedValue(nexa::VScrap*) override {}

 private:
  void ApplyAppearance(nexa::VGraphicContext* context);
  // The definition's multiple-selection and enterable flags, for a list newly shown.
  void ApplyDefinitionFlags(VTree* list);
  // The row the language asked to see at the top (its scroll position) goes there; the option
  // then reads the first row shown in full.
  void SyncScrollPosition();
  nexa::sLONG fChangeCounter = 0;
  nexa::sLONG fScrollApplied = -1;
  nexa::sLONG fLinkedNumber = 0;
  bool fFirstLink = true;
};

// A walk over the selection of one view, most recently selected last; never valid without a view.
class VTreeViewSelectionIterator {
 public:
  explicit VTreeViewSelectionIterator(const VTreeViewSelection* selection) : fSelection(selection) { GoTo(1); }
  // The view of the object of that name on the form (its definition name with the flag).
  VTreeViewSelectionIterator(VFormContext* form, const nexa::VString& name, bool definitionName);

  bool IsValid() const { return fSelection && fIndex >= 1 && fIndex <= fSelection->GetCount(); }
  // The n-th item, none out of range.
  VTreeItem* GoTo(nexa::sLONG n);
  VTreeItem* First() { return GoTo(1); }
  VTreeItem* Last() { return GoTo(fSelection ? fSelection->GetCount() : 0); }
  VTreeItem* Next() { return GoTo(fIndex + 1); }
  VTreeItem* Previous() { return GoTo(fIndex - 1); }
  VTreeItem* Current() const { return fItem.Get(); }

 private:
  const VTreeViewSelection* fSelection = nullptr;
  nexa::sLONG fIndex = 1;
  nexa::VRefPtr<VTreeItem> fItem;
};

// Makes forms build hierarchical list objects (kind 23) with this view, and the list commands
// find the lists that form objects show.
void InstallTreeViewServices();
