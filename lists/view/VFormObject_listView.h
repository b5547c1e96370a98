#pragma once
// The list view of a form (control kind 36): the program's own windows (the debugger's panes)
// place a hierarchical list view under a header of column titles, and a delegate that the window
// sets answers for everything the user does with it. The object keeps no value of its own: the
// delegate gives the view its list (GetArea()->SetList) and hears of the view's events.
//
// With the two-column option the item texts show left of a boundary and their additional texts
// ("Qz_additional_text") right of it; the boundary sits at a share of the view's width, kept
// with the form's geometry as "separator_ratio".
//
// An owner that gives the object tree options before it is attached (the debugger's panes) gets
// the debugger's owner-drawn tree instead (IListViewTree); its requests go to the delegate.
#include "forms/objects/controls/VFormFrame_Base.h"
#include "lists/view/IListViewDelegate.h"
#include "lists/view/IListViewTree.h"
#include "lists/view/VTreeView.h"

namespace nexa {
class VFont;
}

// Option bits the owner sets.
enum : nexa::sLONG {
  kListViewCanPaste = 0x01,
  kListViewTwoColumns = 0x08,
  kListViewCanCutRows = 0x10,
};

// The view's notice that its column boundary moved.
constexpr nexa::sLONG kListViewBoundaryMoved = 7;

class VFormObject_listView : public VFormFrame_Base, public ITreeViewOwner {
 public:
  VFormObject_listView(VFormContext* context, VObjectRecord* record, nexa::sLONG page);
  ~VFormObject_listView() override;

  // The view exists between Attach and Detach.
  VTreeView* GetView() const { return static_cast<VTreeView*>(GetFrame()); }
  VTreeViewArea* GetArea() const { return GetView() ? &GetView()->GetArea() : nullptr; }
  void SetDelegate(IListViewDelegate* delegate) { fDelegate = delegate; }
  IListViewDelegate* GetDelegate() const { return fDelegate; }
  void SetListOptions(nexa::sLONG options);
  nexa::sLONG GetListOptions() const { return fListOptions; }
  // The debugger's tree options (0: the hierarchical list view); read when the object is attached.
  void SetTreeOptions(uint8_t options) { fTreeOptions = options; }
  // The debugger's tree, between Attach and Detach; null when the object shows the list view.
  IListViewTree* GetTree() const { return fTree; }
  // The tree's requests (from its owner's callback): 7 redraws the titles, the others are the
  // delegate's.
  uint8_t TreeRequest(nexa::sLONG request, TreeRequestRecord* record);
  // The header shows when either title is not empty.
  void SetTitles(const nexa::VString& first, const nexa::VString& second);
  bool IsHeaderShown() const { return fHeaderShown; }
  nexa::GReal GetHeaderHeight() const { return fHeaderHeight; }
  nexa::GReal GetSeparatorRatio() const { return fSeparatorRatio; }
  void SetSeparatorRatio(nexa::GReal ratio);
  // Window coordinates.
  nexa::VRect GetHeaderRect() const;
  nexa::VRect GetViewRect() const;
  // Where the column boundary lies (its left and right x); without two columns, edges that leave
  // no room for either title.
  void GetColumnEdges(nexa::GReal* outLeft, nexa::GReal* outRight) const;

  // --- VFormObject ---
  void GetDisplayBounds(nexa::VRect& outRect, nexa::sLONG mode) const override;
  void GetFocusMoveKeys(std::set<nexa::sLONG>& outKeys) const override { outKeys = {9}; }
  bool Cut() override { return EditCommand(18); }
  bool Copy() override { return EditCommand(19); }
  bool Paste() override { return EditCommand(20); }
  bool Clear() override { return EditCommand(21); }
  bool SelectAll() override { return EditCommand(22); }
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override;
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void DoWindowActivated(bool active, bool focused) override;
  void Idle() override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void MouseMove(const VFormPoint& point) override;
  void MouseLeave(const VFormPoint& point) override;
  bool MouseWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  bool HitTest(const VFormPoint& point, nexa::sLONG mode) const override;
  // While a row of the debugger's tree is edited, Return, Enter and Escape are the editor's,
  // not the form's.
  bool KeepsKey(nexa::sLONG key) const override;
  bool IsEditingListItem() const override { return fTree && fTree->TreeIsEditing(); }
  void TrackMouse(const VFormPoint& point) override;
  void MouseMoveUnheard(const VFormPoint& point) override;
  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  void BoundsChanged(const nexa::VRect& before, const nexa::VRect& after) override;
  void ExportGeometry(nexa::VJSONObject* object) override;
  void ApplyJSONBounds(nexa::sLONG mode, const nexa::VJSONObject* object) override;
  bool Update(bool force) override;
  bool DoCanAcceptDrag(nexa::VScrap* drag, bool fromSameProcess) override;
  void DoReceiveDrag(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;

  // --- ITreeViewOwner ---
  void TreeViewNotified(nexa::sLONG code) override;
  void TreeViewDragStarted(const VFormMouseEvent& press) override;

 private:
  bool EditCommand(nexa::sLONG command) { return fDelegate && fDelegate->EditCommand(this, command); }
  // The moves the debugger's tree follows, tracked or not: a drag the tree starts goes to the
  // delegate.
  void TreeMouseMoved(const VFormPoint& point);
  // The tree goes before the delegate hears of it, so that the rows it drops still reach the
  // delegate.
  void DeleteTree();
  // Where the two titles go: from the first's left to its right, the second's likewise; an
  // empty range shows no title.
  void GetTitleRanges(nexa::GReal* firstLeft, nexa::GReal* firstRight, nexa::GReal* secondLeft,
                      nexa::GReal* secondRight) const;
  // The boundary follows the ratio and the view's width.
  void PlaceColumnBoundary();

  nexa::sLONG fListOptions = 0;
  uint8_t fTreeOptions = 0;
  IListViewTree* fTree = nullptr;  // owned
  IListViewDelegate* fDelegate = nullptr;
  nexa::VFont* fFont = nullptr;  // retained, made at the first Attach
  nexa::VString fFirstTitle, fSecondTitle;
  bool fHeaderShown = true;
  nexa::GReal fHeaderHeight = 0;
  nexa::GReal fSeparatorRatio = 2.0 / 3.0;
  bool fDragStarted = false;  // during MouseDown: the press became a drag
};
