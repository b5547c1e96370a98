#pragma once
// The handles that divide a view: the split area at the start of a scroll bar (dragged out, it
// makes a split), the split bar between the two halves of a view splitter, the one frame of a
// pane splitter that holds, draws and hit-tests all its bars, and the rubber band that follows
// a bar while it is dragged. Cursors: 9010 moves a split left and right, 9011 up and down.
#include <vector>

#include "legacy/toolbox/dragdrop/VDragger.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

class VPaneSplitter;

enum : sLONG {
  kCursorColumnEdge = 9008,
  kCursorRowEdge = 9009,
  kCursorSplitLeftRight = 9010,
  kCursorSplitUpDown = 9011,
  kMsgRemoveSplit = -975,
  kMsgMultiBarDragged = -976,
  kMsgSplitBarPressed = -977,
  kMsgSplitAreaPressed = -978,
  kMsgFocusedScrolledView = -974,
};

// Kind 0 on the horizontal scroll bar (splits into left and right), 1 on the vertical one.
class VSplitArea : public VFrame {
 public:
  VSplitArea(VView* splitter, uBYTE kind);
  void SetSplitCursor(bool on) { SetCursorID(on ? (fKind == 1 ? kCursorSplitUpDown : kCursorSplitLeftRight) : 0); }
  uBYTE GetAreaKind() const { return fKind; }
  sLONG GetThickness() const { return fThickness; }
  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  VFrame* Clone(VView* parent, VPainter* measuring) override;

 private:
  uBYTE fKind;
  sLONG fThickness = 5;
};

// Kind 0 a vertical bar between a left and a right half, 1 a horizontal one.
class VSplitBar : public VFrame {
 public:
  VSplitBar(VView* splitter, uBYTE kind);
  uBYTE GetBarKind() const { return fKind; }
  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  VFrame* Clone(VView* parent, VPainter* measuring) override;

 private:
  uBYTE fKind;
};

// The split positions of a pane splitter (splitter coordinates, ascending; the flags say which
// rows and columns keep their size when the splitter is resized).
class VMultiSplitBar : public VFrame {
 public:
  explicit VMultiSplitBar(VPaneSplitter* splitter);

  sLONG InsertRowSplit(sLONG position, bool fixed) { return Insert(fRows, position, fixed); }
  sLONG InsertColumnSplit(sLONG position, bool fixed) { return Insert(fColumns, position, fixed); }
  void RemoveRowSplit(sLONG index) { Remove(fRows, index); }
  void RemoveColumnSplit(sLONG index) { Remove(fColumns, index); }
  void MoveRowSplit(sLONG from, sLONG to) { Move(fRows, from, to); }
  void MoveColumnSplit(sLONG from, sLONG to) { Move(fColumns, from, to); }
  sLONG GetRowSplit(sLONG index) const { return At(fRows, index); }
  sLONG GetColumnSplit(sLONG index) const { return At(fColumns, index); }
  void SetRowSplit(sLONG index, sLONG position) { Put(fRows, index, position); }
  void SetColumnSplit(sLONG index, sLONG position) { Put(fColumns, index, position); }
  sLONG FindRowSplit(sLONG position) const { return Find(fRows, position); }
  sLONG FindColumnSplit(sLONG position) const { return Find(fColumns, position); }
  sLONG CountRowSplits() const { return sLONG(fRows.size()); }
  sLONG CountColumnSplits() const { return sLONG(fColumns.size()); }
  bool IsRowFixed(sLONG row) const { return Fixed(fRows, fLastRowFixed, row); }
  bool IsColumnFixed(sLONG column) const { return Fixed(fColumns, fLastColumnFixed, column); }
  void SetRowFixed(sLONG row, bool flag) { SetFixed(fRows, fLastRowFixed, row, flag); }
  void SetColumnFixed(sLONG column, bool flag) { SetFixed(fColumns, fLastColumnFixed, column, flag); }
  // Off while a relayout rewrites every position; on sorts at once.
  void SetSortedPositions(bool flag);
  sLONG RowBarAt(sLONG x, sLONG y) const { return (void)x, BarAt(fRows, y); }
  sLONG ColumnBarAt(sLONG x, sLONG y) const { return (void)y, BarAt(fColumns, x); }

  bool ContainsLocal(sLONG x, sLONG y) const override;
  bool ContainsInParent(sLONG x, sLONG y) const override;
  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  sLONG GetCursorID(VClic& click) override;
  VFrame* FindFrameAt(sLONG x, sLONG y) override;
  VFrame* FindClickTarget(sLONG x, sLONG y, bool clickableOnly) override;

 private:
  struct Split {
    sWORD position;
    bool fixed;
  };
  sLONG Thickness() const;
  sLONG Insert(std::vector<Split>& splits, sLONG position, bool fixed);
  void Remove(std::vector<Split>& splits, sLONG index);
  void Move(std::vector<Split>& splits, sLONG from, sLONG to);
  sLONG At(const std::vector<Split>& splits, sLONG index) const;
  void Put(std::vector<Split>& splits, sLONG index, sLONG position);
  sLONG Find(const std::vector<Split>& splits, sLONG position) const;
  bool Fixed(const std::vector<Split>& splits, bool last, sLONG index) const;
  void SetFixed(std::vector<Split>& splits, bool& last, sLONG index, bool flag);
  sLONG BarAt(const std::vector<Split>& splits, sLONG p) const;
  // A bar whose own row (column), or the last one after the last bar, keeps its size.
  bool IsInert(bool row, sLONG index) const;
  void Sort(std::vector<Split>& splits);

  std::vector<Split> fRows;
  std::vector<Split> fColumns;
  bool fLastColumnFixed = false;
  bool fLastRowFixed = false;
  bool fSorted = true;
};

// The 5-pixel band that follows a dragged bar inside [minimum, maximum] of the frame.
class VSplitDragger : public VDragger {
 public:
  VSplitDragger(VFrame* frame, const VClic& click, sLONG start, sLONG minimum, sLONG maximum, bool horizontal);

  void DrawFeedbackInto(VPainter& painter) override;
  void BeginDrag(DragDropInfo&) override {}
  void TrackTo(VFrame* previous, VFrame* target, sLONG dx, sLONG dy, DragDropInfo& info) override;
  void EndDrag(VFrame*, DragDropInfo&) override {}
  void DrawFeedback(bool hiding) override;
  sLONG GetPosition() const { return fCurrent; }
  sLONG GetStart() const { return fStart; }

 private:
  void DrawBand(VPainter& painter, sWORD mode);

  bool fHorizontal;
  sLONG fStart, fAccumulated, fCurrent, fMinimum, fMaximum;
  VRect fBand;
};

}  // namespace oldbox
