#pragma once
// The owner-drawn tree of the debugger's list panes: rows kept in a flat vector linked into a
// tree (free slots reused), each drawn with an expander, an optional icon, a label column and an
// optional value column behind a splitter; one or several rows selected, found by typed text,
// scrolled by whole rows. What a row means is its owner's: texts an item does not hold, expansion
// and removal go to the owner through one request callback. Every free function does nothing
// (answering -1, false or 0) for a null tree view.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lists/view/IListViewTree.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VFont;
class VGraphicContext;
class VKeyEvent;
class VMouseEvent;
class VPicture;
class VScrollBar;
class VStyledTextEditView;
}  // namespace nexa

// A row as it is inserted, asked and updated. Flags on insert: 0x02 start expanded, 0x08 label
// only, 0x04 or 0x20 expandable; on query: 0x01 selected, 0x02 expanded, 0x04 has a child or is
// expandable, 0x08 label only, 0x10 raw texts asked, 0x20 expandable.
struct WatchRowDescription {
  nexa::VString* label = nullptr;
  nexa::VString* value = nullptr;
  uint8_t flags = 0;
  nexa::sLONG token = 0;
  nexa::sLONG collapsedIcon = 0;
  nexa::sLONG expandedIcon = 0;
};

struct TreeRequestRecord {
  nexa::sLONG item = -1;
  WatchRowDescription row;
};

enum TreeViewOptions : uint8_t {
  kTreeEditable = 0x01,
  kTreeSelectable = 0x02,
  kTreeMultipleSelection = 0x04,
  kTreeTwoColumns = 0x08,
  kTreeDeleteKeys = 0x10,
  kTreeRemovalRequests = 0x20,
  kTreeIcons = 0x40,
  kTreeNoExpanders = 0x80,
};

enum TreeRequest : nexa::sLONG {
  kTreeCollapsed = 0,
  kTreeWillExpand = 1,
  kTreeBeginLabelEdit = 2,
  kTreeBeginValueEdit = 3,
  kTreeWantTexts = 4,
  kTreeEditCommitted = 5,
  kTreeRemoving = 6,
  kTreeSplitterMoved = 7,
};

enum TreeHitPart : nexa::sLONG {
  kTreeHitNothing = 0,
  kTreeHitLabel = 1,
  kTreeHitExpander = 2,
  kTreeHitSplitter = 3,
  kTreeHitValue = 4,
  kTreeHitRowIcon = 5,
};

class ATreeView_Mac;
using TreeRequestCallback = uint8_t (*)(ATreeView_Mac* tree, nexa::sLONG request, TreeRequestRecord* record);

// The tree of a list view object is made by InstallDebuggerTreeView's factory: its owner is the
// object, which gets the requests.
class ATreeView_Mac : public IListViewTree {
 public:
  struct TreeItem {
    nexa::sLONG parent = -2;  // -1 top level, -2 a free slot
    std::unique_ptr<nexa::VString> label;
    std::unique_ptr<nexa::VString> value;
    nexa::sLONG nextSibling = -1;
    nexa::sLONG firstChild = -1;
    nexa::uLONG flags = 0;
    nexa::sLONG token = 0;
    nexa::sLONG expandedIcon = 0;
    nexa::sLONG collapsedIcon = 0;
  };
  enum : nexa::uLONG {
    kItemExpanded = 0x01,
    kItemSelected = 0x02,
    kItemVisible = 0x04,
    kItemExpandable = 0x08,
    kItemLabelOnly = 0x10,
    kItemValueSelected = 0x20,
  };

  ATreeView_Mac(const nexa::VRect& bounds, nexa::GReal splitRatio, uint8_t options, TreeRequestCallback callback,
                void* owner);
  ~ATreeView_Mac() override;
  ATreeView_Mac(const ATreeView_Mac&) = delete;
  ATreeView_Mac& operator=(const ATreeView_Mac&) = delete;

  void* GetOwner() const { return fOwner; }
  uint8_t GetOptions() const { return fOptions; }
  nexa::GReal GetRowHeight() const { return fRowHeight; }
  nexa::sLONG GetVisibleCount() const { return fVisibleCount; }
  nexa::GReal GetScrollOffset() const { return fScrollOffset; }
  bool IsScrollBarShown() const { return fScrollShown; }
  nexa::sLONG GetScrollMaximum() const { return fScrollMax; }
  const nexa::VRect& GetSplitterRect() const { return fSplitter; }
  const nexa::VRect& GetBounds() const { return fBounds; }
  size_t CountSlots() const { return fItems.size(); }
  nexa::sLONG GetDepth(nexa::sLONG item) const;

  nexa::sLONG AddItem(nexa::sLONG parent, nexa::sLONG after, const WatchRowDescription& row);
  void RemoveItem(nexa::sLONG item);
  void RemoveChildren(nexa::sLONG item);
  bool GetItemInfo(nexa::sLONG item, WatchRowDescription& out);
  void SetItemInfo(nexa::sLONG item, const WatchRowDescription& row);
  nexa::sLONG GetRelatedItem(nexa::sLONG start, nexa::sLONG relation) const;
  void SetItemExpansion(nexa::sLONG item, nexa::sLONG mode);
  bool SelectItem(nexa::sLONG item, bool extend, bool valueColumn);
  void DeselectAll();
  void RevealItem(nexa::sLONG item);
  nexa::sLONG HitTestItem(const nexa::VPoint& point, nexa::sLONG* outPart);
  void GetColumnEdges(nexa::GReal* labelLeft, nexa::GReal* splitterLeft, nexa::GReal* valueLeft,
                      nexa::GReal* valueRight) const;
  void SetTreeBounds(const nexa::VRect& bounds);
  void SetSplitRatio(nexa::GReal ratio);
  void ScrollByRows(nexa::sLONG rows);
  // A key of the toolbox's codes, its character, whether the shortcut modifier is down, and the
  // tick count it came at. Whether it was handled.
  bool HandleKey(nexa::sLONG key, nexa::UniChar character, bool shortcut, nexa::uLONG ticks);
  void SuspendRedraw(bool resume);
  void Draw(nexa::VGraphicContext& context);
  // The focused flag (which true) or the window-active flag; a false state ends an edit.
  void SetActiveState(bool state, bool which);
  bool IsFocused() const { return fFocused; }

  // In-place editing of the selected column of an item (option 0x01): request 2 or 3 may refuse
  // it; the editor opens over the column's text with all of it selected. Ending commits the
  // typed text through request 5 unless cancelled.
  void BeginItemEdit(nexa::sLONG item);
  void EndItemEdit(bool cancel);
  bool IsEditing() const { return fEditor.Get() != nullptr; }
  nexa::sLONG GetEditedItem() const { return fEditor ? fEditedItem : -1; }
  // 0 label, 1 value.
  nexa::sLONG GetEditedColumn() const { return fEditedColumn; }
  nexa::VStyledTextEditView* GetEditor() const { return fEditor.Get(); }
  // 0 cut, 1 copy, 2 paste, 3 clear, 4 select all; only while editing.
  bool DoEditCommand(nexa::sLONG command);

  // The mouse, at a point of the bounds' coordinates: whether a press was a double click the
  // owner reports; a press on a row may wait for its release to open the editor, and one that
  // moves or lasts past 30 ticks becomes a drag (outDrag).
  bool MouseDown(const nexa::VPoint& point, bool extend, nexa::sLONG clickCount, nexa::uLONG ticks,
                 nexa::VMouseEvent* native = nullptr);
  void MouseUp(const nexa::VPoint& point, nexa::VMouseEvent* native = nullptr);
  bool MouseMoved(const nexa::VPoint& point, nexa::uLONG ticks, bool* outDrag);
  nexa::GReal GetSplitRatio() const { return fSplitRatio; }

  // --- IListViewTree ---
  void TreeDraw(nexa::VGraphicContext& context) override { Draw(context); }
  bool TreeMouseDown(const VFormMouseEvent& event) override;
  nexa::sLONG TreeRowAt(const VFormPoint& point) override;
  void TreeMouseUp(const VFormMouseEvent& event) override;
  bool TreeMouseMoved(const VFormPoint& point, bool* outDrag) override;
  bool TreeWheel(const VFormWheelEvent& event) override;
  bool TreeKey(const VFormKeyEvent& event) override;
  void TreeIdle() override {}
  void TreeSetBounds(const nexa::VRect& bounds) override { SetTreeBounds(bounds); }
  void TreeSetSplitRatio(nexa::GReal ratio) override { SetSplitRatio(ratio); }
  nexa::GReal TreeGetSplitRatio() const override { return fSplitRatio; }
  void TreeColumnEdges(nexa::GReal* labelLeft, nexa::GReal* splitterLeft, nexa::GReal* valueLeft,
                       nexa::GReal* valueRight) const override {
    GetColumnEdges(labelLeft, splitterLeft, valueLeft, valueRight);
  }
  nexa::sLONG TreeSelectedRow() const override { return GetRelatedItem(-1, 0); }
  void TreeSetActive(bool state, bool focusedFlag) override { SetActiveState(state, focusedFlag); }
  bool TreeIsEditing() const override { return IsEditing(); }

  // The geometry of an item's row (its top from the content's top, scrolled), as drawn and hit.
  nexa::GReal GetRowTop(nexa::sLONG item) const;
  nexa::VRect GetExpanderBox(nexa::sLONG item) const;
  nexa::VRect GetLabelBox(nexa::sLONG item);
  // Where the icon of an item is drawn (with icons on and an icon number above 0).
  nexa::VRect GetIconBox(nexa::sLONG item) const;
  // The vertical scroll bar, along the right edge: its value is the top row. Drawn and fed the
  // mouse by the tree while it is shown.
  nexa::VScrollBar* GetScrollBar() const { return fScrollBar; }
  // The picture of an icon number, "Images/WatchIcons/Watch_<number>.png" of the program's
  // resources, read once for the tree's life (empty when there is none: nothing is drawn).
  const nexa::VPicture& GetIconPicture(nexa::sLONG number);

 private:
  bool IsLive(nexa::sLONG item) const {
    return item >= 0 && size_t(item) < fItems.size() && fItems[size_t(item)].parent != -2;
  }
  uint8_t Request(nexa::sLONG request, nexa::sLONG item, WatchRowDescription& row);
  // raw: the texts as they are edited (query flag 0x10).
  void Texts(nexa::sLONG item, nexa::VString& label, nexa::VString& value, bool raw = false);
  // The editor's box for a column of an item, in whole pixels.
  nexa::VRect EditBox(nexa::sLONG item, nexa::sLONG column);
  nexa::VRect GetValueBox(nexa::sLONG item) const;
  // A key while editing: Return commits, Escape cancels, the others are typed.
  bool EditorKey(nexa::sLONG key, nexa::UniChar character, nexa::VKeyEvent* native);
  // A mouse event for the editor at a point of the bounds (the window's own event when there is
  // one): whether the editor took it.
  bool ForwardToEditor(nexa::uLONG kind, const nexa::VPoint& point, nexa::sLONG clickCount, nexa::VMouseEvent* native);
  // The height of a row's text in the tree's font.
  nexa::GReal RowTextHeight() const;
  bool KeyWithEditor(nexa::sLONG key, nexa::UniChar character, bool shortcut, nexa::uLONG ticks,
                     nexa::VKeyEvent* native);
  nexa::VRect ContentRect() const;
  void PlaceSplitter();
  void UpdateScrollBar();
  // The bar takes the tree's range, page and top row (its own changes come back as the offset).
  void SyncScrollBar();
  // The first row shown, clamped to the range; the bar follows.
  void SetTopRow(nexa::sLONG row);
  void EndScrollPress(nexa::VMouseEvent* native);
  nexa::VPoint InScrollBar(const nexa::VPoint& point) const;
  void Expand(nexa::sLONG item);
  void Collapse(nexa::sLONG item);
  void ShowDescendants(nexa::sLONG item);
  void HideDescendants(nexa::sLONG item);
  nexa::sLONG NextInDisplay(nexa::sLONG item) const;
  nexa::sLONG NextVisible(nexa::sLONG item) const;
  nexa::sLONG RowIndex(nexa::sLONG item) const;
  nexa::sLONG RowsPerPage() const;
  nexa::GReal LabelStart(nexa::sLONG item, bool icon) const;
  void DrawRow(nexa::VGraphicContext& context, nexa::sLONG item, nexa::GReal top);

  uint8_t fOptions;
  void* fOwner;
  nexa::VRect fBounds;
  TreeRequestCallback fCallback;
  nexa::sWORD fRedrawSuspension = 0;
  std::vector<TreeItem> fItems;
  nexa::VRect fSplitter;
  std::u16string fTyped;
  nexa::uLONG fTypedTicks = 0;
  bool fTypedAny = false;
  nexa::sLONG fVisibleCount = 0;
  nexa::sLONG fFirstItem = -1;
  nexa::GReal fScrollOffset = 0;
  nexa::VFont* fFont = nullptr;
  nexa::GReal fRowHeight = 16;
  nexa::GReal fIndent = 20;
  nexa::GReal fSplitRatio;
  nexa::GReal fScrollBarWidth = 16;
  bool fScrollShown = false;
  nexa::sLONG fScrollMax = 0;
  nexa::sLONG fScrollValue = 0;
  nexa::VScrollBar* fScrollBar = nullptr;  // retained
  bool fScrollHeld = false;                // a press on the bar, until its release
  nexa::VPoint fScrollPoint;               // where the held press was last, in the bar
  bool fSyncingScrollBar = false;
  std::map<nexa::sLONG, std::unique_ptr<nexa::VPicture>> fIcons;
  bool fWindowActive = false;
  bool fFocused = true;
  nexa::VRefPtr<nexa::VStyledTextEditView> fEditor;
  nexa::sLONG fEditedItem = -1;
  nexa::sLONG fEditedColumn = 0;
  bool fEditorTracking = false;  // a press in the editor, until its release
  // -1 none, -2 the last click was in empty space.
  nexa::sLONG fLastClicked = -1;
  bool fSplitterDrag = false;
  nexa::VPoint fLastDrag;
  bool fPending = false, fEditOnRelease = false;
  nexa::uLONG fPendingTicks = 0;
  nexa::VPoint fPendingPoint;
  nexa::sLONG fPendingItem = -1;
};

// Has list view objects given tree options show this tree (at start-up).
void InstallDebuggerTreeView();

// The free functions the panes call: null-safe.
ATreeView_Mac* NewTreeView(const nexa::VRect& bounds, nexa::GReal splitRatio, uint8_t options,
                           TreeRequestCallback callback, void* owner);
void DeleteTreeView(ATreeView_Mac* tree);
nexa::sLONG AddItem(ATreeView_Mac* tree, nexa::sLONG parent, nexa::sLONG after, const WatchRowDescription& row);
void RemoveItem(ATreeView_Mac* tree, nexa::sLONG item);
void RemoveChildren(ATreeView_Mac* tree, nexa::sLONG item);
bool GetItemInfo(ATreeView_Mac* tree, nexa::sLONG item, WatchRowDescription& out);
void SetItemInfo(ATreeView_Mac* tree, nexa::sLONG item, const WatchRowDescription& row);
nexa::sLONG GetRelatedItem(ATreeView_Mac* tree, nexa::sLONG start, nexa::sLONG relation);
void SetItemExpansion(ATreeView_Mac* tree, nexa::sLONG item, nexa::sLONG mode);
nexa::sLONG HitTestItem(ATreeView_Mac* tree, const nexa::VPoint& point, nexa::sLONG* outPart);
bool HandleKey(ATreeView_Mac* tree, nexa::sLONG key, nexa::UniChar character, bool shortcut, nexa::uLONG ticks);
void DrawTreeView(ATreeView_Mac* tree, nexa::VGraphicContext& context);
void SetTreeBounds(ATreeView_Mac* tree, const nexa::VRect& bounds);
void SetSplitRatio(ATreeView_Mac* tree, nexa::GReal ratio);
