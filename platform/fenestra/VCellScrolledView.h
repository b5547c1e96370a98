#pragma once
// One pane of a cell view: the body, the column headers or the column footers of one vertical
// group of columns (0 locked, 1 scrolling). It draws the cells under its frames (the frames
// standing in cells are its children), shifted by the view's scroll position, and hands the
// mouse to the cell view's handler of its role.
#include "platform/fenestra/VView.h"

namespace nexa {

class VCellView;
class VDragger;

enum class ECellPaneRole : sLONG { Body = 0, ColHeader = 1, ColFooter = 2 };

class VCellScrolledView : public VView {
 public:
  VCellScrolledView(VCellView* cellView, ECellPaneRole role, sLONG group);

  VCellView* GetCellView() const { return fCellView; }
  ECellPaneRole GetRole() const { return fRole; }
  sLONG GetGroup() const { return fGroup; }
  // Where the pane's corner stands in the grid of its group (the view's scroll position for the
  // parts that scroll).
  GReal GetOffsetX() const;
  GReal GetOffsetY() const;
  // Drawings of the pane so far (tests of what a scroll draws).
  sLONG GetDrawCount() const { return fDrawCount; }
  // The size of everything the pane can show once scrolled: the widths of its group's columns
  // by the rows' (or the header's or footer's) height. The cell view changes it by the
  // difference whenever its layout changes it.
  GReal GetVirtualWidth() const { return fVirtualWidth; }
  GReal GetVirtualHeight() const { return fVirtualHeight; }
  virtual void SetVirtualSizeBy(GReal dx, GReal dy);

  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseMoved(const VPoint& pos, VMouseEvent* event) override;
  bool DoMouseUp(const VPoint& pos, VMouseEvent* event) override;

 protected:
  ~VCellScrolledView() override;

 private:
  friend class VCellView;
  VCellView* fCellView;  // the owner: it outlives its panes' use
  ECellPaneRole fRole;
  sLONG fGroup;
  sLONG fDrawCount = 0;
  GReal fVirtualWidth = 0, fVirtualHeight = 0;
  // A column being resized by the mouse in a header pane.
  VRefPtr<VDragger> fSizer;
  // A selection being extended by the mouse in a body pane.
  bool fSelecting = false;
  sLONG fDragRow = 0;
};

}  // namespace nexa
