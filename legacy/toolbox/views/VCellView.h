#pragma once
// The toolbox's spreadsheet-like grid: columns and rows from 1 with optional column letters,
// row numbers and column footers, a selection of disjoint ranges and a current cell, sizes per
// column and row, and frames placed in cells. It is a pane splitter whose panes all show the
// same grid at their own scroll positions.
//
// Only columns and rows that differ from the defaults keep a record, so positions come from the
// defaults plus running sums over the records, and a position is found by binary search: a pane
// draws only the cells it shows, whatever the size of the grid.
#include <vector>

#include "legacy/toolbox/views/VCellRange.h"
#include "legacy/toolbox/views/VCellRecords.h"
#include "legacy/toolbox/views/VPaneSplitter.h"
#include "legacy/toolbox/views/VScrolledView.h"
#include "legacy/toolbox/views/VViewSplitter.h"

namespace oldbox {

class VArrayLong;
class VCellScrolledView;
class VRegion;
class VString;

class VCellView : public VPaneSplitter {
 public:
  VCellView(VView* parent, bool vScrollBar, bool hScrollBar, bool vSplitBox, bool hSplitBox, sLONG colCount,
            sLONG rowCount, bool rowHeaders, bool colHeaders, bool colFooters);
  ~VCellView() override;

  void Close() override;
  void GetSplitLimits(sLONG column, sLONG row, sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) override;

  // ---- Settings.
  sLONG GetCellColCount() const { return fColCount; }
  sLONG GetCellRowCount() const { return fRowCount; }
  sLONG GetShownColCount() const { return fShownColCount; }
  sLONG GetShownRowCount() const { return fShownRowCount; }
  void BeginUpdate() { ++fUpdateDepth; }
  void EndUpdate() { --fUpdateDepth; }
  void SetColsSizeable(bool flag) { fColsSizeable = flag; }
  bool IsColsSizeable() const { return fColsSizeable; }
  void SetRowsSizeable(bool flag) { fRowsSizeable = flag; }
  bool IsRowsSizeable() const { return fRowsSizeable; }
  void SetColsSnapScroll(bool flag) { fColsSnapScroll = flag; }
  bool IsColsSnapScroll() const { return fColsSnapScroll; }
  void SetRowsSnapScroll(bool flag) { fRowsSnapScroll = flag; }
  bool IsRowsSnapScroll() const { return fRowsSnapScroll; }
  void SetColsAdjust(bool flag) { fColsAdjust = flag ? 1 : 0; }
  bool IsColsAdjust() const { return fColsAdjust > 0; }
  void SetRowsAdjust(bool flag) { fRowsAdjust = flag ? 1 : 0; }
  bool IsRowsAdjust() const { return fRowsAdjust > 0; }
  void SetPaintOrder(sWORD order) { fPaintOrder = order; }
  sWORD GetPaintOrder() const { return fPaintOrder; }
  void SetCellSelectionMode(sWORD mode) { fCellSelectionMode = mode; }
  sWORD GetCellSelectionMode() const { return fCellSelectionMode; }
  void SetHiliteKind(sWORD kind) {
    if (kind >= 0 && kind <= 2) fHiliteKind = kind;
  }
  sWORD GetHiliteKind() const { return fHiliteKind; }
  void SetHiliteHeaders(bool flag) { fHiliteHeaders = flag; }
  bool IsHiliteHeaders() const { return fHiliteHeaders; }
  void SetZoom(double zoom);
  double GetZoom() const { return fZoom; }
  void SetDrawGhostRows(bool flag) { fDrawGhostRows = flag; }
  void SetLastColFills(bool flag) { fLastColFills = flag; }
  void SetPaintPasses(sWORD passes, sWORD cellsFirst, sWORD cellsLast) {
    fPaintPasses = passes, fCellsFirstPass = cellsFirst, fCellsLastPass = cellsLast;
  }
  void SetDragFeedback(bool flag) { fDragFeedback = flag; }
  bool IsDragFeedback() const { return fDragFeedback; }
  void SetFreezeShownCounts(bool flag) { fFreezeShownCounts = flag; }

  // ---- Rows and columns.
  virtual sLONG GetVScrollStep(VCellScrolledView* view, sLONG pixels);
  virtual sLONG GetHScrollStep(VCellScrolledView* view, sLONG pixels);
  virtual sLONG GetCellLeft(sLONG column, sLONG row, bool scaled);
  virtual sLONG GetCellWidth(sLONG column, sLONG row, bool scaled);
  virtual sWORD GetColMinWidth(sLONG column, sLONG firstRow, sLONG lastRow);
  virtual void InsertCols(sLONG position, sLONG count, bool shiftSelection);
  virtual void DelCols(sLONG position, sLONG count, bool disposeFrames, bool adjustSelection);
  virtual void DoColsWidthChanged(sLONG redraw);
  virtual sWORD GetRowMinHeight(sLONG row, sLONG firstColumn, sLONG lastColumn);
  virtual void InsertRows(sLONG position, sLONG count, bool shiftSelection);
  virtual void DelRows(sLONG position, sLONG count, bool disposeFrames, bool adjustSelection);
  virtual void DoRowsHeightChanged(sLONG redraw);
  virtual void GetCellRect(sLONG column, sLONG row, VRect& rect, bool scaled);
  virtual bool IsWholeRowCell(sLONG row) { (void)row; return false; }

  void AddCols(sLONG count, bool shiftSelection) { InsertCols(fColCount + 1, count, shiftSelection); }
  void AddRows(sLONG count, bool shiftSelection) { InsertRows(fRowCount + 1, count, shiftSelection); }
  void DelCol(sLONG position, bool disposeFrames, bool adjustSelection) { DelCols(position, 1, disposeFrames, adjustSelection); }
  void DelRow(sLONG position, bool disposeFrames, bool adjustSelection) { DelRows(position, 1, disposeFrames, adjustSelection); }
  // False for a negative count: nothing changes.
  bool SetCellColCount(sLONG count, bool disposeFrames);
  bool SetCellRowCount(sLONG count, bool disposeFrames);

  sLONG GetColWidth(sLONG column, bool scaled) const;
  sLONG GetRowHeight(sLONG row, bool scaled) const;
  sLONG GetColLeft(sLONG column, bool scaled) const;
  sLONG GetRowTop(sLONG row, bool scaled) const;
  sLONG GetColRight(sLONG column, bool scaled) const { return GetColLeft(column, scaled) + GetColWidth(column, scaled); }
  sLONG GetRowBottom(sLONG row, bool scaled) const { return GetRowTop(row, scaled) + GetRowHeight(row, scaled); }
  void SetColWidth(sLONG width, sLONG column, sLONG redraw);
  void SetRowHeight(sLONG height, sLONG row, sLONG redraw);
  void GetColSizeLimits(sLONG& minimum, sLONG& maximum, sLONG column, bool scaled) const;
  void GetRowSizeLimits(sLONG& minimum, sLONG& maximum, sLONG row, bool scaled) const;
  void SetColSizeLimits(sLONG minimum, sLONG maximum, sLONG column);
  void SetRowSizeLimits(sLONG minimum, sLONG maximum, sLONG row);
  bool IsColVisible(sLONG column) const;
  bool IsRowVisible(sLONG row) const;
  void SetColVisible(sLONG column, bool visible, sLONG redraw);
  void SetRowVisible(sLONG row, bool visible, sLONG redraw);
  sLONG CountVisibleRows(sLONG first, sLONG last) const;
  // The visibility of `first` when every number up to `last` has the same, else 2.
  sLONG GetColsVisibility(sLONG first, sLONG last) const;
  sLONG GetRowsVisibility(sLONG first, sLONG last) const;
  sLONG GetColLimit() const { return fColumns ? fColumns->GetCapacity() : 0; }
  sLONG GetRowLimit() const { return fRows ? fRows->GetCapacity() : 0; }
  void SetColLimit(sLONG limit);
  // The row list and the cells of every column record.
  void SetRowLimit(sLONG limit);
  sLONG FindCol(sLONG x, bool scaled) const;
  sLONG FindRow(sLONG y, bool scaled) const;
  void FindCell(sLONG x, sLONG y, sLONG& column, sLONG& row, bool scaled) const {
    column = FindCol(x, scaled);
    row = FindRow(y, scaled);
  }
  void FindCellClamped(sLONG x, sLONG y, sLONG& column, sLONG& row, bool scaled) const;
  void GetVisibleRange(VCellScrolledView* view, VCellRange& range) const;
  void GetCellRectInView(VCellScrolledView* view, sLONG column, sLONG row, VRect& rect, bool scaled) const;
  void GetColRect(sLONG column, VRect& rect) const;
  void GetRowRect(sLONG row, VRect& rect) const;

  VCellColumn* GetColRecord(sLONG column) const;
  VCellRow* GetRowRecord(sLONG row) const;
  // The record, made empty when missing.
  VCellColumn* GetOrCreateColRecord(sLONG column);
  VCellRow* GetOrCreateRowRecord(sLONG row);
  void SetColRecord(VCellColumn* record, sLONG column);
  void SetRowRecord(VCellRow* record, sLONG row);
  VCellColumn* TakeColRecord(sLONG column);
  VCellRow* TakeRowRecord(sLONG row);
  void DropColRecordIfDefault(sLONG column);
  void DropRowRecordIfDefault(sLONG row);
  sLONG CountColRecords() const { return fColumns ? fColumns->GetCount() : 0; }
  sLONG CountRowRecords() const { return fRows ? fRows->GetCount() : 0; }

  // ---- Cells and their frames.
  virtual VCell* DoCreateVCell() { return new VCell; }
  virtual VCell* DoCreateColHeaderVCell() { return new VCell; }
  virtual VCell* DoCreateColFooterVCell() { return new VCell; }
  virtual VCell* DoCreateRowHeaderVCell() { return new VCell; }
  VCell* GetCell(sLONG column, sLONG row) const;
  VCell* GetOrCreateCell(sLONG column, sLONG row);
  VCell* SetCellObject(sLONG column, sLONG row, VCell* cell, bool disposeOld);
  void FindCellOfFrame(VFrame* frame, sLONG& column, sLONG& row) const;
  void RemoveFrameFromCells(VFrame* frame);
  // The cell's frame in the view (the active pane's cell area without one).
  VFrame* GetCellFrame(sLONG column, sLONG row, VView* view);
  void SetCellFrame(VView* view, sLONG column, sLONG row, VFrame* frame, bool disposeOld, sLONG redraw);
  void SetCellFrameInPanes(sLONG column, sLONG row, VFrame* frame, bool activePaneOnly, bool disposeOld, sLONG redraw);
  VCell* GetColHeaderCell(sLONG column) const;
  VCell* GetColFooterCell(sLONG column) const;
  VCell* GetRowHeaderCell(sLONG row) const;
  VCell* GetOrCreateColHeaderCell(sLONG column);
  VCell* GetOrCreateColFooterCell(sLONG column);
  VCell* GetOrCreateRowHeaderCell(sLONG row);
  VFrame* GetColHeaderFrame(sLONG column, VView* view);
  VFrame* GetColFooterFrame(sLONG column, VView* view);
  VFrame* GetRowHeaderFrame(sLONG row, VView* view);
  void SetColHeaderFrame(VView* view, sLONG column, VFrame* frame, bool disposeOld);
  void SetColFooterFrame(VView* view, sLONG column, VFrame* frame, bool disposeOld);
  void SetRowHeaderFrame(VView* view, sLONG row, VFrame* frame, bool disposeOld);
  // In the header (footer) view of every pane that has one: the first pane row's column headers,
  // the last pane row's footers, the first pane column's row headers.
  void SetColHeaderFrameInPanes(sLONG column, VFrame* frame, bool disposeOld);
  void SetColFooterFrameInPanes(sLONG column, VFrame* frame, bool disposeOld);
  void SetRowHeaderFrameInPanes(sLONG row, VFrame* frame, bool disposeOld);
  // The nearest body cell of the row left (right) of the column, whose number replaces it.
  VCell* GetCellLeftOf(sLONG& column, sLONG row) const;
  VCell* GetCellRightOf(sLONG& column, sLONG row) const;

  // ---- Headers and footers.
  void SetColHeadersVisible(bool flag, bool force);
  void SetRowHeadersVisible(bool flag, bool force);
  void SetColFootersVisible(bool flag);
  sLONG GetColHeaderHeight(bool scaled) const { return Scaled(fColHeaderHeight, scaled); }
  sLONG GetRowHeaderWidth(bool scaled) const { return Scaled(fRowHeaderWidth, scaled); }
  sLONG GetColFooterHeight(bool scaled) const { return Scaled(fColFooterHeight, scaled); }
  void SetColHeaderHeight(sLONG height);
  void SetRowHeaderWidth(sLONG width);
  void SetColFooterHeight(sLONG height);
  bool IsColHeadersVisible() const;
  bool IsRowHeadersVisible() const;
  bool IsColFootersVisible() const;
  // The views exist and are shown themselves, whatever their parents.
  bool IsColHeadersShown() const;
  bool IsRowHeadersShown() const;
  bool IsColFootersShown() const;
  virtual bool NeedsColHeaderFrames() { return false; }
  virtual bool NeedsRowHeaderFrames() { return false; }
  virtual bool NeedsColFooterFrames() { return false; }
  virtual void DoCreateColHeaderFrames(VCellScrolledView* view) { (void)view; }
  virtual void DoCreateRowHeaderFrames(VCellScrolledView* view) { (void)view; }
  virtual void DoCreateColFooterFrames(VCellScrolledView* view) { (void)view; }

  // ---- Selection and current cell.
  virtual void SelectCellRange(const VCellRange& range, sLONG action, sLONG column, sLONG row, sLONG mode);
  virtual void SelectCellRanges(const VCellRangeList& source, sLONG action, sLONG column, sLONG row, sLONG mode);
  virtual void DoChangeCurrentCell(sLONG column, sLONG row) {
    fCurrentCol = column;
    fCurrentRow = row;
  }
  void AddToSelection(const VCellRange& range, sLONG column, sLONG row, bool redraw);
  void RemoveFromSelection(const VCellRange& range, sLONG column, sLONG row, bool redraw);
  void SelectAll(sLONG column, sLONG row, bool redraw);
  void DeselectAll(sLONG column, sLONG row, bool redraw);
  void SelectRows(sLONG first, sLONG count, sLONG action, sLONG column, sLONG row, bool redraw);
  void SelectCols(sLONG first, sLONG count, sLONG action, sLONG column, sLONG row, bool redraw);
  void SelectBlock(sLONG firstColumn, sLONG columns, sLONG firstRow, sLONG rows, sLONG action, sLONG column, sLONG row,
                   bool redraw);
  void SelectCell(sLONG cellColumn, sLONG cellRow, sLONG action, sLONG column, sLONG row, bool redraw);
  void ClipSelection();
  void SetCurrentCell(sLONG column, sLONG row);
  void SetCurrentCellEx(sLONG column, sLONG row, bool scroll, sLONG mode);
  void MoveCurrentCell(sLONG column, sLONG row);
  bool IsCurrentCell(sLONG column, sLONG row) const { return column == fCurrentCol && row == fCurrentRow; }
  sLONG GetCurrentCol() const { return fCurrentCol; }
  sLONG GetCurrentRow() const { return fCurrentRow; }
  bool ShowCellInPane(sLONG column, sLONG row) { (void)column, (void)row; return true; }
  void ScrollToCurrentCell(sLONG placement, bool always, sLONG redraw);
  bool IsCellVisibleInPane(VSplittedPane* pane, sLONG column, sLONG row, bool cornerOnly) const;
  void SetSelectionVisible(bool flag);
  void SetCurrentCellVisible(bool flag, bool scroll);
  bool IsSelectionVisible() const { return fSelectionVisible; }
  bool IsCurrentCellVisible() const { return fCurrentCellVisible; }
  sLONG GetSelectionKind() const;
  bool IsRangeSelected(const VCellRange& range) const;
  bool IsCellSelected(sLONG column, sLONG row) const { return IsRangeSelected(VCellRange(column, row, column, row)); }
  bool IsColSelected(sLONG column) const { return IsRangeSelected(VCellRange(column, 1, column, VCellRange::kEnd)); }
  bool IsRowSelected(sLONG row) const { return IsRangeSelected(VCellRange(1, row, VCellRange::kEnd, row)); }
  bool IsRangeValid(const VCellRange& range) const;
  bool GetCurrentRange(VCellRange& range) const;
  bool GetSelectionRange(VCellRange& range, sLONG index) const;
  void CopySelection(VCellRangeList& list) const { list.AppendCopies(fSelection); }
  // The bounds of the ranges, the first range at the last index and the last at index 1.
  void GetSelectionArrays(VArrayLong& lefts, VArrayLong& tops, VArrayLong& rights, VArrayLong& bottoms) const;
  sLONG GetFirstSelectedCol() const;
  sLONG GetFirstSelectedRow() const;
  sLONG GetLastSelectedCol() const;
  sLONG GetLastSelectedRow() const;
  bool HasWholeColSelected() const;
  bool HasWholeRowSelected() const;
  bool AreOnlyWholeColsSelected() const;
  bool AreOnlyWholeRowsSelected() const;
  bool IsSelectionCurrentCell() const;
  bool GetCellEdges(sLONG column, sLONG row, const VCellRange& range, bool& left, bool& right, bool& top,
                    bool& bottom) const;
  // The selected cells the view shows (grid coordinates); null when it shows none.
  VRegion* GetSelectionRegion(VCellScrolledView* view) const;
  // The next (previous) cell along a row or down a column: within the selection, or over the
  // whole grid when the selection is the current cell alone.
  void GotoNextCell(bool alongRow, bool scroll, bool skipHidden, sLONG mode) { GotoCell(true, alongRow, scroll, skipHidden, mode); }
  void GotoPreviousCell(bool alongRow, bool scroll, bool skipHidden, sLONG mode) {
    GotoCell(false, alongRow, scroll, skipHidden, mode);
  }
  const VCellRangeList& GetSelection() const { return fSelection; }
  void RedrawSelectionChange(VCellRangeList& changes, sLONG oldColumn, sLONG oldRow, sLONG newColumn, sLONG newRow);

  // ---- Drawing and mouse.
  virtual void DoPaintCellPrepare(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG x, sLONG y, sLONG width,
                                  sLONG height, sLONG pass, bool scaled);
  virtual void DoPaintCellRestore(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG x, sLONG y, sLONG width,
                                  sLONG height, sLONG pass, bool scaled);
  virtual void DoPaintCell(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG column, sLONG row, sLONG x,
                           sLONG y, sLONG width, sLONG height, bool activePane, sLONG pass, bool scaled);
  virtual void DoPaintColHeaderPrepare(VPainter&, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG, bool) {}
  virtual void DoPaintColHeaderRestore(VPainter&, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG, bool) {}
  virtual void DoPaintColFooterPrepare(VPainter&, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG, bool) {}
  virtual void DoPaintColFooterRestore(VPainter&, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG, bool) {}
  virtual void DoPaintRowHeaderPrepare(VPainter&, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG, bool) {}
  virtual void DoPaintRowHeaderRestore(VPainter&, VRegion*, VSplittedPane*, sLONG, sLONG, sLONG, sLONG, sLONG, bool) {}
  virtual void DoPaintColHeader(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG column, sLONG x, sLONG y,
                                sLONG width, sLONG height, sLONG pass, bool scaled);
  virtual void DoPaintColFooter(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG column, sLONG x, sLONG y,
                                sLONG width, sLONG height, sLONG pass, bool scaled);
  virtual void DoPaintRowHeader(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG row, sLONG x, sLONG y,
                                sLONG width, sLONG height, sLONG pass, bool scaled);
  virtual bool HandleClicInCell(VCellScrolledView* view, VClic& click) { (void)view, (void)click; return false; }
  virtual bool HandleClicInColHeader(VCellScrolledView* view, VClic& click) { (void)view, (void)click; return false; }
  virtual bool HandleClicInRowHeader(VCellScrolledView* view, VClic& click) { (void)view, (void)click; return false; }
  virtual bool HandleClicInColFooter(VCellScrolledView* view, VClic& click) { (void)view, (void)click; return false; }
  virtual void DoClicInCell(VCellScrolledView* view, sLONG column, sLONG row, VClic& click) { (void)view, (void)column, (void)row, (void)click; }
  virtual void DoClicInColHeader(VCellScrolledView* view, sLONG column, sLONG row, VClic& click) { (void)view, (void)column, (void)row, (void)click; }
  virtual void DoClicInRowHeader(VCellScrolledView* view, sLONG column, sLONG row, VClic& click) { (void)view, (void)column, (void)row, (void)click; }
  virtual void DoClicInColFooter(VCellScrolledView* view, sLONG column, sLONG row, VClic& click) { (void)view, (void)column, (void)row, (void)click; }
  virtual void DoDragInCell(VCellScrolledView* view, VClic& click) { (void)view, (void)click; }
  virtual void DoDragInColHeader(VCellScrolledView* view, VClic& click) { (void)view, (void)click; }
  virtual void DoDragInRowHeader(VCellScrolledView* view, VClic& click) { (void)view, (void)click; }
  virtual void DoDragInColFooter(VCellScrolledView* view, VClic& click) { (void)view, (void)click; }
  virtual sLONG DoFindCursorInColFooter(VCellScrolledView* view, sLONG x, sLONG y) { (void)view, (void)x, (void)y; return 0; }
  virtual sLONG DoFindCursorInCell(VCellScrolledView* view, sLONG x, sLONG y) { (void)view, (void)x, (void)y; return 0; }
  virtual sLONG DoFindCursorInColHeader(VCellScrolledView* view, sLONG x, sLONG y);
  virtual sLONG DoFindCursorInRowHeader(VCellScrolledView* view, sLONG x, sLONG y);
  virtual void DoHiliteSelection(VCellScrolledView* view, const VCellRangeList& ranges, VPainter& painter, VRegion& region);
  virtual void DoHiliteCurrentCell(VPainter& painter, sLONG column, sLONG row, const VRect& rect);

  // The hooks of the sub-view's kind.
  void PaintPartPrepare(VCellScrolledView* view, VPainter& painter, VRegion* region, sLONG x, sLONG y, sLONG width,
                        sLONG height, sLONG pass, bool scaled);
  void PaintPartRestore(VCellScrolledView* view, VPainter& painter, VRegion* region, sLONG x, sLONG y, sLONG width,
                        sLONG height, sLONG pass, bool scaled);
  void MouseStillDownInPart(VCellScrolledView* view, VClic& click);
  void GetRangesRegion(VCellScrolledView* view, const VCellRangeList& ranges, VRegion& region) const;
  void DrawRangeFrame(VPainter* painter, const VCellRange& range, sLONG thickness, bool scaled);
  void InvalidateCell(sLONG column, sLONG row, bool activePaneOnly, sLONG mode);
  void InvalidateCurrentCell(bool activePaneOnly, sLONG mode) {
    if (fCurrentCol && fCurrentRow) InvalidateCell(fCurrentCol, fCurrentRow, activePaneOnly, mode);
  }
  void InvalidateCol(sLONG column, bool activePaneOnly, sLONG mode);
  void InvalidateRow(sLONG row, bool activePaneOnly, sLONG mode);
  sLONG GetPaneFirstCol(sLONG paneColumn) const { return PaneEdge(true, paneColumn, false); }
  sLONG GetPaneLastCol(sLONG paneColumn) const { return PaneEdge(true, paneColumn, true); }
  sLONG GetPaneFirstRow(sLONG paneRow) const { return PaneEdge(false, paneRow, false); }
  sLONG GetPaneLastRow(sLONG paneRow) const { return PaneEdge(false, paneRow, true); }
  void RedrawRangesInPane(VPainter& painter, VCellScrolledView* view, const VCellRangeList& ranges);
  void RedrawRanges(const VCellRangeList& ranges, bool content, bool colHeader, bool rowHeader, sLONG scope);
  void FindCellAtPoint(sLONG x, sLONG y, sLONG& column, sLONG& row);
  // Runs the selection dragger for a press in the pane (grid coordinates).
  void TrackSelection(VCellScrolledView* view, VClic& click, bool accelerated);
  // A press in a header on a column (row) edge: the size the drag ends with (-1 for a double
  // click on the edge); false when the press is not on an edge.
  bool TrackColResize(VCellScrolledView* view, VClic& click, sLONG& column, sLONG& width);
  bool TrackRowResize(VCellScrolledView* view, VClic& click, sLONG& row, sLONG& height);

  static void ColumnNumberToString(VString& text, sLONG column);
  static sLONG StringToColumnNumber(const VString& text);
  static bool ParseCellName(const VString& text, sLONG& column, sLONG& row);

  // The cell area of the pane at (column, row) of the pane grid.
  VCellScrolledView* GetCellArea(const VSplittedPane* pane) const;
  // What a sub-view of a pane is: 0 cell area, 1 column header, 2 row header, 3 column footer,
  // -1 none of them.
  sLONG RoleOf(const VCellScrolledView* view) const;

 protected:
  friend class VCellScrolledView;
  friend class VCellRowColSizer;
  friend class VCellSelectionDragger;

  // A size of the stored kind, times the zoom when scaled.
  sLONG Scaled(sLONG size, bool scaled) const { return scaled ? sLONG(size * fZoom) : size; }
  // The running sums of one axis, made again after any change of its records or settings.
  struct Axis {
    std::vector<sLONG> numbers;       // records with a size of their own, ascending
    std::vector<int64_t> scaledSums;  // after each, the sum of (own size - default), scaled
    std::vector<int64_t> plainSums;
    bool dirty = true;
  };
  void Rebuild(Axis& axis, bool columns) const;
  // Left (top) of a number of the shown ones: (n - 1) defaults plus the records' differences.
  int64_t StartOf(bool columns, sLONG number, bool scaled) const;
  sLONG FindAlong(bool columns, sLONG position, bool scaled) const;
  sLONG RecordSize(bool columns, sLONG number) const;
  void SizesChanged(bool columns) { (columns ? fColAxis : fRowAxis).dirty = true; }
  bool RefuseInsert(sLONG position, sLONG count, sLONG current) const;
  void GotoCell(bool forward, bool alongRow, bool scroll, bool skipHidden, sLONG mode);
  bool TrackResize(bool columns, VCellScrolledView* view, VClic& click, sLONG& number, sLONG& size);
  void AdjustFollowing(bool columns, sLONG number, sLONG oldSize, sLONG newSize);
  // Columns and rows alike, by the kind of their records.
  template <class Record>
  Record* RecordAt(sLONG number) const;
  template <class Record>
  void StoreRecord(Record* record, sLONG number);
  template <class Record>
  void DropIfDefault(sLONG number);
  template <class Record>
  void GetAxisLimits(sLONG& minimum, sLONG& maximum, sLONG number, bool scaled) const;
  template <class Record>
  void SetAxisLimits(sLONG minimum, sLONG maximum, sLONG number);
  template <class Record>
  void SetAxisSize(sLONG size, sLONG number, sLONG redraw);
  template <class Record>
  void SetAxisVisible(sLONG number, bool visible, sLONG redraw);
  template <class Record>
  void SizeChangedAlong(sLONG number, sLONG oldSize, sLONG redraw);
  void ShiftFramesAlong(bool columns, sLONG redraw);
  void ExtentChanged(bool columns, sLONG redraw);
  // The current cell moves, its frame redrawn where the selection shows.
  void RedrawWithoutPainter(bool activePaneOnly);
  sLONG PaneEdge(bool columns, sLONG index, bool last) const;
  void InvalidateInPanes(const VRect& rect, bool activePaneOnly, sLONG mode);
  // A frame placed in a header or footer cell of a view, the cell's previous frame there going.
  void SetSideFrame(VView* view, VCell* cell, VFrame* frame, bool disposeOld, const VRect& place);
  template <class Place>
  void SetSideFrameInPanes(VFrame* frame, VViewSplitter::Side side, Place place);
  void MoveCurrentCellFrame(sLONG column, sLONG row, bool& frameChange, sLONG& oldColumn, sLONG& oldRow);
  void ChangeSelection(const VCellRange& range, sLONG action, sLONG column, sLONG row, sLONG mode);
  void GetHeaderRangesToRedraw(const VCellRange& range, sLONG mode, VCellRangeList& columns, VCellRangeList& rows);
  // The origin that maps a cell area's grid coordinates onto this view for a painter of it.
  void PushPaneOrigin(VPainter& painter, VCellScrolledView* view) const;
  VCellScrolledView* NewSideView(VSplittedPane* pane, sLONG width, sLONG height);

  double fZoom = 1.0;
  sLONG fColCount = 0;
  sLONG fRowCount = 0;
  sLONG fCurrentCol = 0;
  sLONG fCurrentRow = 0;
  VIndexedList* fColumns = nullptr;
  VIndexedList* fRows = nullptr;
  VCellRangeList fSelection;
  sWORD fPaintOrder = 0;
  sWORD fPaintPasses = 1;
  sWORD fCellsFirstPass = 1;
  sWORD fCellsLastPass = 1;
  sWORD fColMinWidth = 0;
  sWORD fColMaxWidth = 32000;
  sWORD fColWidth = 80;
  bool fColsSizeable = true;
  bool fColsAutoSizeable = true;
  bool fColsSnapScroll = false;
  bool fHasColHeaders = false;
  bool fHasColFooters = false;
  sWORD fColsAdjust = 0;
  sWORD fColHeaderHeight = 20;
  sWORD fColFooterHeight = 20;
  sWORD fRowMinHeight = 0;
  sWORD fRowMaxHeight = 32000;
  sWORD fRowHeight = 20;
  bool fRowsSizeable = true;
  bool fRowsAutoSizeable = true;
  bool fRowsSnapScroll = false;
  bool fHasRowHeaders = false;
  sWORD fRowsAdjust = 0;
  sWORD fRowHeaderWidth = 50;
  sWORD fCellSelectionMode = 0;
  bool fRowHeaderToggles = true;
  bool fColHeaderToggles = true;
  bool fSelectionVisible = false;
  bool fCurrentCellVisible = false;
  sWORD fUpdateDepth = 0;
  bool fDragFeedback = true;
  bool fDrawGhostRows = false;
  bool fLastColFills = false;
  sLONG fShownColCount = 0;
  sLONG fShownRowCount = 0;
  bool fFreezeShownCounts = false;
  sWORD fHiliteKind = 1;
  bool fHiliteHeaders = false;
  bool fScrollWholeCells = true;

  mutable Axis fColAxis;
  mutable Axis fRowAxis;
};

// One pane's cell area, column header, row header or column footer: a scrolled view whose
// children are the frames of the cells it shows, drawing the grid beneath them.
class VCellScrolledView : public VScrolledView {
 public:
  VCellScrolledView(VView* parent, VCellView* cellView);

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  void MouseWheel(VClic& click) override;
  sLONG GetCursorID(VClic& click) override;
  bool TracksStillDown() const override { return true; }
  void MouseStillDown(VClic& click) override;
  bool DispatchClick(VClic& click) override;
  bool MouseDown(VClic& click) override;
  VFrame* Clone(VView* parent, VPainter* measuring) override;
  void CopyFrom(VView* parent, VFrame* source, VPainter* measuring) override;
  void RemoveChild(VFrame* frame) override;
  sLONG GetVerticalLineStep(bool backward) override;
  sLONG GetHorizontalLineStep(bool backward) override;
  sLONG AdjustVerticalDelta(sLONG dy) override;
  sLONG AdjustHorizontalDelta(sLONG dx) override;
  void GetHorizontalScrollInfo(sLONG& position, sLONG& maximum, sLONG& page) override;

  void GetRowsRange(sLONG& first, sLONG& last) const;
  void GetColsRange(sLONG& first, sLONG& last) const;
  void DrawCells(VPainter& painter, VRegion* region);
  void DrawRanges(VPainter& painter, const VCellRangeList& ranges, VRegion& region);
  sLONG GetDrawCount() const { return fDrawCount; }
  void SetFirstColumn(sLONG column) { fFirstColumn = column; }
  VCellView* GetCellView() const { return fCellView; }
  VSplittedPane* GetPane() const;
  // Cells drawn by the last pass over the pane (for measures of what a scroll costs).
  sLONG GetCellsDrawn() const { return fCellsDrawn; }

 private:
  // The cells of rows r1..r2 and columns c1..c2 through the hook of the pane's role.
  void DrawBlock(VPainter& painter, VRegion* region, sLONG role, sLONG r1, sLONG r2, sLONG c1, sLONG c2, sLONG pass,
                 bool whole);
  void PaintCell(VPainter& painter, VRegion* region, sLONG role, sLONG column, sLONG row, sLONG x, sLONG y, sLONG w,
                 sLONG h, sLONG pass);

  VCellView* fCellView;
  sLONG fFirstColumn = 1;
  sLONG fDrawCount;
  sLONG fCellsDrawn = 0;
};

}  // namespace oldbox
