#pragma once
// A cell view: a grid of cells addressed by column and row (both from 1), with a row of column
// headers above and one of column footers below when asked, a selection, a current cell, and
// scroll bars. Its columns fall in two vertical groups: the locked ones at the left (group 0),
// which scroll only up and down, and the scrolling ones (group 1), which also scroll sideways;
// each group shows in its own panes (VCellScrolledView). Rows share one height; hidden rows
// take no room. Subclasses draw the cells and take the clicks through the Do... hooks.
#include <vector>

#include "platform/fenestra/VCellColumn.h"
#include "platform/fenestra/VCellScrolledView.h"
#include "platform/fenestra/VScrollView.h"
#include "platform/pictor/VColor.h"

namespace nexa {

class VDragger;
class VFont;

// How clicks and keys select.
enum ECellSelectionMode : sLONG {
  kCellSelectNone = 0,     // nothing is selected; the current cell still moves
  kCellSelectOneCell = 1,  // the current cell is the selection
  kCellSelectOneRow = 2,   // one row at a time
  kCellSelectRows = 3,     // rows; shift extends from the anchor, control (or command) toggles
};

// Units of Scroll.
enum ECellScrollUnit : sLONG { kCellScrollPixels = 1, kCellScrollCells = 2 };

class VCellView : public VView, public IScrollable {
 public:
  VCellView(const VRect& bounds, sLONG colCount, sLONG rowCount, bool colHeaders, bool colFooters);

  // ---- Columns (positions from 1, left to right).
  sLONG GetColumnCount() const { return sLONG(fColumns.size()); }
  VCellColumn* GetColumn(sLONG col) const;
  // count columns made by DoCreateColumn at position (past the end: appended).
  void InsertColumns(sLONG position, sLONG count);
  // count -1, or past the end: up to the last column.
  void DeleteColumns(sLONG position, sLONG count);
  void MoveColumn(sLONG from, sLONG to);
  GReal GetColumnWidth(sLONG col) const;
  void SetColumnWidth(sLONG col, GReal width, bool redraw = true);
  void SetColumnVisible(sLONG col, bool visible);
  // The first count columns are locked (group 0), the others scroll (group 1).
  void SetLockedColumnCount(sLONG count);
  sLONG GetLockedColumnCount() const;
  // The column's left edge in its group's grid (unscrolled); group -1 takes the column's own.
  GReal GetCVColLeft(sLONG col, sLONG group = -1) const;
  GReal GetGroupWidth(sLONG group) const;
  // The visible column of the group at x of its grid; 0 outside.
  sLONG GetColumnAt(GReal x, sLONG group) const;
  void SetColumnSizing(bool allowed) { fColumnSizing = allowed; }
  bool AllowsColumnSizing() const { return fColumnSizing; }

  // ---- Rows.
  sLONG GetCellRowCount() const { return fRowCount; }
  void SetRowCount(sLONG count);
  void InsertRows(sLONG row, sLONG count);
  void DeleteRows(sLONG row, sLONG count);
  GReal GetRowHeight() const { return fRowHeight; }
  void SetRowHeight(GReal height, bool redraw = true);
  void SetRowVisible(sLONG row, bool visible);
  bool IsRowVisible(sLONG row) const;
  // The row's top in the grid (unscrolled); -1 when hidden or outside.
  GReal GetRowTop(sLONG row) const;
  // The visible row at y of the grid; 0 outside.
  sLONG GetRowAt(GReal y) const;
  // The height of the visible rows.
  GReal GetRowsHeight() const;

  // ---- Column headers and footers.
  void SetColHeadersVisible(bool visible);
  bool HasColHeaders() const { return fHeaders; }
  void SetColHeaderHeight(GReal height);
  GReal GetColHeaderHeight() const { return fHeaderHeight; }
  void SetColFootersVisible(bool visible);
  bool HasColFooters() const { return fFooters; }
  void SetColFooterHeight(GReal height);
  GReal GetColFooterHeight() const { return fFooterHeight; }

  // ---- Geometry of the panes.
  VCellScrolledView* GetPane(ECellPaneRole role, sLONG group) const;
  // The column and row under a point of a pane (the row 0 in header and footer panes); false
  // outside the cells.
  bool FindCell(const VCellScrolledView* pane, const VPoint& panePoint, sLONG& col, sLONG& row) const;
  // The cell in the coordinates of the body pane of its column's group.
  VRect GetCellRect(sLONG col, sLONG row) const;
  // Lays the panes and bars out again (after a change of size or of what shows).
  virtual void Relayout();
  void DoBoundsChanged(const VRect& oldBounds) override;

  // ---- Scrolling. x scrolls the scrolling group, y the rows.
  GReal GetHScrollPosition() const { return fScrollX; }
  GReal GetVScrollPosition() const { return fScrollY; }
  // Clamped to what there is; moves the pixels still shown and draws only what comes in view.
  void ScrollTo(GReal x, GReal y);
  // By distances in pixels or in cells (columns, rows).
  void Scroll(sLONG horizontal, sLONG vertical, sLONG unit, bool redraw = true);
  // Scrolls as little as needed to show the cell (col 0: only the row).
  void RevealCell(sLONG col, sLONG row);
  VScrollBar* GetVerticalBar() const { return fVBar.Get(); }
  VScrollBar* GetHorizontalBar() const { return fHBar.Get(); }
  void SetScrollBarsVisible(bool vertical, bool horizontal);
  // A wheel step goes this many rows, and this many times the horizontal step sideways.
  static constexpr sLONG kLinesPerWheelStep = 3;
  void SetHScrollStep(GReal step) { fHScrollStep = step > 0 ? step : 16; }
  GReal GetLineHeight() const override { return fRowHeight; }

  // ---- Selection and the current cell.
  void SetCellSelectionMode(sLONG mode);
  sLONG GetCellSelectionMode() const { return fSelectionMode; }
  bool IsRowSelected(sLONG row) const;
  bool IsCellSelected(sLONG col, sLONG row) const;
  // In the row modes; extend selects from the anchor to the row.
  void SelectRow(sLONG row, bool extend = false);
  void SelectRows(sLONG first, sLONG last);
  void ToggleRow(sLONG row);
  void ClearSelection();
  void GetSelectedRows(std::vector<sLONG>& out) const;
  void SetCurrentCell(sLONG col, sLONG row);
  sLONG GetCurrentColumn() const { return fCurrentCol; }
  sLONG GetCurrentRow() const { return fCurrentRow; }

  // ---- Cells that carry an object, and frames standing in cells.
  VCell* GetCell(sLONG col, sLONG row) const;
  VCell* GetOrCreateCell(sLONG col, sLONG row);
  // Places the frame over the cell (in the body pane of the column's group); null takes the
  // cell's frame out.
  void SetCellFrame(sLONG col, sLONG row, VFrame* frame);
  void RemoveFrameFromCells(VFrame* frame);

  // ---- Look.
  void SetFont(VFont* font);
  VFont* GetFont() const;  // Arial 12 until another is set
  void SetGridLines(bool horizontal, bool vertical);
  void SetGridLineColor(const VColor& color) { fGridColor = color; }
  void SetPaintOrder(sLONG order) { fPaintOrder = order; }
  sLONG GetPaintOrder() const { return fPaintOrder; }
  // Draws empty cells below the last row down to the bottom.
  void SetDrawGhostRowCell(bool draw) { fGhostRows = draw; }
  static const VColor& GetSelectionColor();
  static const VColor& GetHeaderColor();
  static const VColor& GetFooterColor();

  // ---- Hooks.
  virtual VCellColumn* DoCreateColumn();
  // The dragger of a press on the right edge of the column's header in the pane (adopted by
  // the caller).
  virtual VDragger* DoCreateColumnSizer(VCellScrolledView* pane, sLONG col);
  virtual VCell* DoCreateVCell(sLONG col, sLONG row);
  // The text a plain cell shows: the VCell's, else none.
  virtual VString DoGetCellText(sLONG col, sLONG row) const;
  // Painting, rectangles in the pane's coordinates; row 0 paints a ghost cell.
  virtual void DoPaintCell(VGraphicContext* gc, VCellScrolledView* pane, sLONG col, sLONG row, const VRect& rect);
  virtual void DoPaintColHeader(VGraphicContext* gc, VCellScrolledView* pane, sLONG col, const VRect& rect);
  virtual void DoPaintColFooter(VGraphicContext* gc, VCellScrolledView* pane, sLONG col, const VRect& rect);
  // Presses of any button; true when handled. The body's selects as the mode says.
  virtual bool DoClicInCell(VCellScrolledView* pane, sLONG col, sLONG row, VMouseEvent* event);
  virtual bool DoClicInColHeader(VCellScrolledView* pane, sLONG col, VMouseEvent* event);
  virtual bool DoClicInColFooter(VCellScrolledView* pane, sLONG col, VMouseEvent* event);
  // The mouse held down over a cell after a press in the body.
  virtual void DoDragInCell(VCellScrolledView* pane, sLONG col, sLONG row, VMouseEvent* event);
  virtual void DoSelectionChanged() {}
  virtual void DoCurrentCellChanged() {}
  virtual void DoScrolled(GReal /*dx*/, GReal /*dy*/) {}
  virtual void DoColsWidthChanged(bool redraw);
  virtual void DoRowsHeightChanged(bool redraw);

  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;
  bool DoKeyDown(VKeyEvent* event) override;
  bool DoMouseWheel(VMouseEvent* event) override;

 protected:
  // A pane of the view's own class in place of the plain one (made by the view's constructor).
  void ReplacePane(ECellPaneRole role, sLONG group, VCellScrolledView* pane);
  ~VCellView() override;

 private:
  friend class VCellScrolledView;
  void RebuildShownRows() const;
  // The visible rows before the row.
  sLONG ShownIndexOf(sLONG row) const;
  sLONG ShownRowCount() const;
  sLONG ShownRowAt(sLONG index) const;
  // The visible row next to the row, moving by delta visible rows, clamped.
  sLONG StepRow(sLONG row, sLONG delta) const;
  void ClampScroll();
  void UpdateScrollBars();
  void PlaceCellFrames();
  void InvalidateRow(sLONG row);
  void ResizeSelection();
  sLONG VisibleBodyRows() const;

  std::vector<VRefPtr<VCellColumn>> fColumns;
  sLONG fRowCount = 0;
  GReal fRowHeight = 18;
  std::vector<uint8_t> fHiddenRows;          // empty while none is hidden
  mutable std::vector<sLONG> fShownRows;     // the visible rows in order, while some are hidden
  mutable bool fShownRowsDirty = false;
  bool fHeaders, fFooters;
  GReal fHeaderHeight = 20, fFooterHeight = 20;
  bool fVBarShown = true, fHBarShown = true;
  GReal fScrollX = 0, fScrollY = 0;
  GReal fHScrollStep = 16;
  bool fSettingBars = false;
  bool fColumnSizing = true;
  sLONG fSelectionMode = kCellSelectRows;
  std::vector<uint8_t> fSelectedRows;  // by row - 1
  sLONG fAnchorRow = 0;
  sLONG fCurrentCol = 0, fCurrentRow = 0;
  sLONG fPaintOrder = 1;
  bool fGhostRows = false;
  bool fHLines = true, fVLines = true;
  VColor fGridColor;
  mutable VRefPtr<VFont> fFont;
  VRefPtr<VCellScrolledView> fPanes[3][2];  // role, group
  VRefPtr<VScrollBar> fVBar, fHBar;
};

}  // namespace nexa
