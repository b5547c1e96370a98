#pragma once
// The two drags of a cell view: sizing a column (row) with a ghost line from its header edge,
// and selecting by pressing and moving over cells or headers, the pane scrolling when the
// pointer leaves it.
#include "legacy/toolbox/dragdrop/VDragger.h"
#include "legacy/toolbox/views/VCellRange.h"

namespace oldbox {

class VCellScrolledView;
class VCellView;
class VSplittedPane;

class VCellRowColSizer : public VDragger {
 public:
  // The click in the cell view's coordinates; sizes are scaled.
  VCellRowColSizer(VCellView* view, VSplittedPane* pane, const VClic& click, sLONG current, sLONG minimum,
                   sLONG maximum, bool vertical);

  void DrawFeedbackInto(VPainter& painter) override { DrawLine(painter, 0); }
  void DrawFeedback(bool hiding) override;
  void BeginDrag(DragDropInfo& info) override;
  void TrackTo(VFrame* previous, VFrame* target, sLONG dx, sLONG dy, DragDropInfo& info) override;
  void EndDrag(VFrame* target, DragDropInfo& info) override;
  void AutoScroll(sLONG dx, sLONG dy) override;
  sLONG GetLinePosition() const { return fLine; }
  sLONG GetLowest() const { return fLowest; }
  sLONG GetHighest() const { return fHighest; }

 private:
  void DrawLine(VPainter& painter, sWORD mode);

  sLONG fLine, fLowest, fHighest, fPress, fRaw;
  bool fVertical;
  VCellView* fView;
};

class VCellSelectionDragger : public VDragger {
 public:
  // kind 0 the cell area, 1 a column header, 2 a row header; `press` in the pane's grid
  // coordinates, `click` in the cell view's.
  VCellSelectionDragger(VCellView* view, VCellScrolledView* pane, sLONG kind, const VClic& press, const VClic& click);

  void DrawFeedbackInto(VPainter& painter) override;
  void BeginDrag(DragDropInfo& info) override;
  void TrackTo(VFrame* previous, VFrame* target, sLONG dx, sLONG dy, DragDropInfo& info) override;
  void EndDrag(VFrame* target, DragDropInfo& info) override;
  void DrawFeedback(bool) override {}
  void AutoScroll(sLONG dx, sLONG dy) override;
  void SetFeedbackOn(bool flag) { fFeedbackOn = flag; }
  sLONG GetMode() const { return fMode; }

  // The selection mode a press in a part of that kind works in.
  static sLONG AdjustMode(sLONG mode, sLONG kind);
  // Ticks an automatic scroll of that size waits before the next: small steps are slowed.
  static sLONG AutoScrollWait(sLONG dx, sLONG dy);

 private:
  void ShowFrame();
  VCellRange FrameRange() const;

  VCellView* fView;
  VCellScrolledView* fPane;
  VCellRangeList fStartSelection;
  sLONG fStartCol = 0, fStartRow = 0;
  sLONG fCurrentCol = 0, fCurrentRow = 0;
  sLONG fKind, fMode;
  bool fExtending = false;
  bool fRemoving = false;
  bool fFeedbackOn = true;
};

}  // namespace oldbox
