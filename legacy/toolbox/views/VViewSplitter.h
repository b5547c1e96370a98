#pragma once
// A view scroller that frames its scrolled view with side views (top and bottom follow the
// horizontal scroll, left and right the vertical one), four corners where they meet, boxes by
// the scroll bars and split areas at their start; it splits into two halves, each again a view
// splitter, behind a 5-pixel bar. The pane of a pane splitter is one that hands its scroll and
// split requests to the pane splitter instead.
#include "legacy/toolbox/views/VViewScroller.h"

namespace oldbox {

class VPaneSplitter;
class VSplitArea;
class VSplitBar;

class VViewSplitter : public VViewScroller {
 public:
  enum Side : sLONG {
    kTopView,
    kLeftView,
    kTopLeftCorner,
    kBottomView,
    kRightView,
    kBottomRightCorner,
    kTopRightCorner,
    kBottomLeftCorner,
    kHorizontalBarBox,
    kVerticalBarBox,
    kScrollBarsCorner,
    kSideCount
  };
  enum Corner : sLONG { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

  VViewSplitter(VView* parent, bool verticalBar, bool horizontalBar, bool verticalArea, bool horizontalArea);

  // ---- Side frames (ignored while split). A replaced frame is disposed of.
  void SetSideView(Side side, VFrame* frame, bool disposeOld, bool relayout);
  VFrame* GetSideView(Side side) const { return fSides[side]; }
  // Out of its slot, still a child until its new owner takes it.
  VFrame* DetachSideView(Side side, bool relayout);
  void ShowSideView(Side side, bool show, bool relayout);
  void SetTopView(VFrame* view, bool relayout) { SetSideView(kTopView, view, true, relayout); }
  void SetLeftView(VFrame* view, bool relayout) { SetSideView(kLeftView, view, true, relayout); }
  void SetBottomView(VFrame* view, bool relayout) { SetSideView(kBottomView, view, true, relayout); }
  void SetRightView(VFrame* view, bool relayout) { SetSideView(kRightView, view, true, relayout); }
  VFrame* GetTopView() const { return fSides[kTopView]; }
  VFrame* GetLeftView() const { return fSides[kLeftView]; }
  VFrame* GetBottomView() const { return fSides[kBottomView]; }
  VFrame* GetRightView() const { return fSides[kRightView]; }
  // 0 .. 5 (see Layout); a change lays out again.
  void SetCornerMode(Corner corner, uBYTE mode);
  uBYTE GetCornerMode(Corner corner) const { return fCornerModes[corner]; }

  // ---- Scroll bars and split areas.
  void ShowHorizontalBar(bool show, bool layout) override;
  void ShowVerticalBar(bool show, bool layout) override;
  virtual void SetHorizontalSplitArea(bool show, bool relayout);
  virtual void SetVerticalSplitArea(bool show, bool relayout);
  bool WantsHorizontalSplitArea() const { return fHorizontalAreaWish; }
  bool WantsVerticalSplitArea() const { return fVerticalAreaWish; }
  VSplitArea* GetHorizontalSplitArea() const { return fHorizontalArea; }
  VSplitArea* GetVerticalSplitArea() const { return fVerticalArea; }
  bool IsHorizontalScrollBarShown() const;
  bool IsVerticalScrollBarShown() const;
  void SetSplitMinimums(sLONG width, sLONG height) {
    fMinSplitWidth = width;
    fMinSplitHeight = height;
  }
  sLONG GetMinSplitWidth() const { return fMinSplitWidth; }
  sLONG GetMinSplitHeight() const { return fMinSplitHeight; }
  // The scrolled view, or the first half's while split.
  VScrolledView* GetScrolledView() const;

  // ---- Layout and scrolling.
  void Layout(sLONG mode) override;
  void ScrollContentWithPainter(VPainter& painter, sLONG dx, sLONG dy) override;
  void MoveContentBy(sLONG dx, sLONG dy) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  VFrame* Clone(VView* parent, VPainter* measuring) override;
  void CopyFrom(VView* parent, VFrame* source, VPainter* measuring) override;

  // ---- Halves.
  virtual bool Split(bool stacked, sLONG position);
  virtual void MoveIntoChildren(bool stacked);
  virtual void UnSplit(bool removeFirst);
  virtual void GetSplitMinimums(sLONG& left, sLONG& top, sLONG& right, sLONG& bottom);
  virtual void MoveBar(sLONG delta);
  void MoveBarBy(sLONG delta);
  bool DragSplitArea(VSplitArea* area, VClic& click);
  bool DragSplitBar(VSplitBar* bar, VClic& click);
  bool IsSplit() const { return fSplitBar != nullptr; }
  bool IsStacked() const { return fStacked; }
  VViewSplitter* GetFirstHalf() const { return fFirst; }
  VViewSplitter* GetSecondHalf() const { return fSecond; }
  VSplitBar* GetSplitBar() const { return fSplitBar; }
  VViewSplitter* GetParentSplitter() const { return fParentSplitter; }
  VViewSplitter* GetRoot();
  void CollectLeaves(std::vector<VViewSplitter*>& leaves);

 protected:
  // The frame moved far away, sized 0 x 0.
  static void Park(VFrame* frame);
  void LayoutLeaf(sLONG mode);
  void LayoutHalves(sLONG mode);
  // Width and height of a corner by its mode from the thicknesses of the views beside it.
  static void CornerSize(uBYTE mode, sLONG h, sLONG v, sLONG& width, sLONG& height);
  sLONG ThicknessOf(Side side, bool height) const;
  // Everything of this splitter (children and slots) handed to the other, which takes them.
  void HandOverTo(VViewSplitter* other);

  VViewSplitter* fParentSplitter = nullptr;
  VViewSplitter* fFirst = nullptr;
  VViewSplitter* fSecond = nullptr;
  VSplitBar* fSplitBar = nullptr;
  VSplitArea* fHorizontalArea = nullptr;
  VSplitArea* fVerticalArea = nullptr;
  VFrame* fSides[kSideCount] = {};
  sLONG fMinSplitWidth = -1;
  sLONG fMinSplitHeight = -1;
  bool fStacked = false;
  bool fHorizontalAreaWish = false;
  bool fVerticalAreaWish = false;
  uBYTE fCornerModes[4] = {5, 5, 5, 5};
};

// A pane of a pane splitter: its place in the grid and its scroll locks.
class VSplittedPane : public VViewSplitter {
 public:
  explicit VSplittedPane(VPaneSplitter* parent);

  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void ShowHorizontalBar(bool show, bool layout) override;
  void ShowVerticalBar(bool show, bool layout) override;
  VFrame* Clone(VView* parent, VPainter* measuring) override;
  void CopyFrom(VView* parent, VFrame* source, VPainter* measuring) override;
  // The pane splitter's active pane is this one.
  bool IsActivePane() const;

  void SetHorizontalScrollLock(bool flag);
  void SetVerticalScrollLock(bool flag);
  bool IsHorizontalScrollLocked() const { return fHorizontalLock; }
  bool IsVerticalScrollLocked() const { return fVerticalLock; }
  sWORD GetColumn() const { return fColumn; }
  sWORD GetRow() const { return fRow; }
  void SetColumn(sLONG column) { fColumn = sWORD(column); }
  void SetRow(sLONG row) { fRow = sWORD(row); }
  VPaneSplitter* GetPaneSplitter() const;

 private:
  sWORD fColumn = 1;
  sWORD fRow = 1;
  bool fHorizontalLock = false;
  bool fVerticalLock = false;
  bool fSavedHorizontalWish = false;
  bool fSavedVerticalWish = false;
};

}  // namespace oldbox
