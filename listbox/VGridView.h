#pragma once
// The view of a list box: a cell view whose columns are list box columns (VGridColumn) with
// their header and footer cells, locked and static columns, row, header and footer heights
// from fonts, grid lines, per-row style data, hierarchy and transparency; it reads and writes
// the list box definition (the "view" element of the form) and the column layout a user made
// (the form geometry JSON). Whatever its owner must know goes to its IGridViewController.
// Column positions are 1-based; outside 1..count they give null, 0 or false and change nothing.
#include "listbox/IGridViewController.h"
#include "listbox/VGridColumn.h"
#include "listbox/VGridDynamicHeight.h"
#include "platform/fenestra/VCellView.h"

#include <vector>

namespace nexa {
class VJSONObject;
}
class VDataSource;

class VGridView : public nexa::VCellView {
 public:
  enum : nexa::sLONG { kIndentPerLevel = 30 };

  VGridView(const nexa::VRect& bounds, IGridViewController* controller);

  IGridViewController* GetController() const { return fController; }
  // The pointer over a pane (pane coordinates): the resize cursor at a column's right edge in
  // the headers, when the controller leaves the cursor to the view; the plain one elsewhere.
  nexa::ECursor GetPaneCursor(nexa::VCellScrolledView* pane, const nexa::VPoint& local);
  // The owner goes before the view: the view asks nothing more.
  void DetachController() { fController = nullptr; }

  // ---- Columns.
  using VCellView::GetColumnAt;
  VGridColumn* GetColumnAt(nexa::sLONG position) const;
  VGridHeader* GetHeaderAt(nexa::sLONG position) const;
  VGridFooter* GetFooterAt(nexa::sLONG position) const;
  VGridColumn* FindColumnByName(const nexa::VString& name) const;
  nexa::sLONG GetColumnIndex(const VGridColumn* column) const;
  void InsertColumns(nexa::sLONG position, nexa::sLONG count);
  void DeleteColumns(nexa::sLONG position, nexa::sLONG count);
  // Refused across the border of the locked columns, for the static columns, and for the first
  // column of a hierarchical list box.
  bool CanMoveColumn(nexa::sLONG from, nexa::sLONG to) const;
  void MoveColumn(nexa::sLONG from, nexa::sLONG to);
  // A hierarchical list box has at least one static column.
  nexa::sLONG GetStaticColumnCount() const;
  void SetStaticColumnCount(nexa::sLONG count);
  // Kept within 0..count - 1: the last column always scrolls.
  void SetLockedColumnCount(nexa::sLONG count);
  // Position 0: every column. Kept within the column's limits; answers the width applied.
  nexa::GReal SetColumnWidth(nexa::sLONG position, nexa::GReal width, bool scrollIntoView);
  void SetColumnMinWidth(nexa::sLONG position, nexa::GReal width);
  void SetColumnMaxWidth(nexa::sLONG position, nexa::GReal width);
  // The first column of a hierarchical list box needs 30 pixels more a level.
  nexa::GReal GetColumnMinWidth(nexa::sLONG position) const;
  nexa::GReal GetColumnMaxWidth(nexa::sLONG position) const;
  void SetColumnVisibility(nexa::sLONG position, bool visible);
  bool IsHierarchical() const { return fHierarchical; }
  void SetHierarchical(bool on, bool refreshData);
  nexa::sLONG GetHierarchyLevels() const;

  // ---- Rows.
  // The cell indented 30 pixels a hierarchy level the controller gives.
  nexa::GReal GetCellLeft(nexa::sLONG row, nexa::sLONG col) const;
  nexa::GReal GetCellWidth(nexa::sLONG row, nexa::sLONG col) const;
  void GetCellContentSize(nexa::sLONG row, nexa::sLONG col, nexa::GReal* outWidth, nexa::GReal* outHeight) const;
  // The first row at the scroll position; with whole false a row partly hidden is skipped.
  nexa::sLONG FirstVisibleRow(bool whole) const;
  nexa::sLONG LastVisibleRow() const;
  // How many rows the body shows at most (partial ones counted).
  nexa::sLONG VisibleRowCapacity() const;
  bool IsRowInRange(nexa::sLONG row) const { return row >= 1 && row <= GetCellRowCount(); }
  // The first visible row from start (itself included), forwards or backwards; false for none.
  bool FindVisibleRow(nexa::sLONG& ioRow, bool backwards) const;
  // The n-th visible row counting from start (itself the first when visible).
  bool FindNthVisibleRow(nexa::sLONG start, nexa::sLONG n, nexa::sLONG& outRow) const;
  // Appends the first and last row of each run of visible rows between first and last.
  void GetVisibleRowRuns(nexa::sLONG first, nexa::sLONG last, std::vector<nexa::sLONG>& outStarts,
                         std::vector<nexa::sLONG>& outEnds) const;
  // The first wholly visible row and the first column at the scroll position (count + 1 when
  // none is).
  void GetScrollPosition(nexa::sLONG* outRow, nexa::sLONG* outColumn) const;
  nexa::GReal GetTotalColumnsWidth() const;
  bool ScrollToRow(nexa::sLONG row, bool toTop, bool redraw);
  // Sideways only: as little as shows the rectangle (of the scrolling columns' grid), its left
  // edge first when it is wider than the pane. True when the view scrolled.
  bool ScrollCellRectIntoView(const nexa::VRect& rect, bool redraw);
  // Scrolling while a drag holds the mouse at an edge: the wait between steps (milliseconds)
  // and the step at each speed (0 to 6).
  static nexa::sLONG AutoScrollDelay() { return 100; }
  static nexa::sLONG AutoScrollStep(nexa::sLONG speed);
  using VCellView::SetRowHeight;
  void SetRowHeight(nexa::sLONG value, nexa::sLONG unit);
  void SetHeaderHeight(nexa::sLONG value, nexa::sLONG unit);
  void SetFooterHeight(nexa::sLONG value, nexa::sLONG unit);
  const VGridDynamicHeight& GetRowDynamicHeight() const { return fRowHeight; }
  const VGridDynamicHeight& GetHeaderDynamicHeight() const { return fHeaderHeight; }
  const VGridDynamicHeight& GetFooterDynamicHeight() const { return fFooterHeight; }
  // Heights in lines follow the fonts.
  void UpdateMetrics();

  // ---- Header hover: the header under the mouse is highlighted (state 2) and the controller
  // told of the change (-1 for none).
  void TrackHeaderHover(const nexa::VPoint& point);
  void EndHeaderHover();
  nexa::sLONG GetHoveredHeader() const { return fHoveredHeader; }
  void SuspendHeaderHover(bool suspend) { fHoverSuspended = suspend; }

  // ---- The arrays of a hierarchical first column, by level from 1.
  nexa::sLONG GetFirstColumnArrayCount() const;
  bool GetFirstColumnArrayDisplayName(nexa::sLONG level, nexa::VString& out) const;
  // The level's array takes the name (its scope from the prefix); an empty name takes it away.
  void SetFirstColumnArrayName(nexa::sLONG level, const nexa::VString& name);

  // ---- Row style data of the whole list box (0 style, 1 font colour, 2 back colour).
  VGridData* GetRowStyleData(nexa::sLONG type) const;
  void SetRowStyleData(nexa::sLONG type, VGridData* data);
  // The variable of the list box's extra row properties (null: none).
  VGridData* GetExtraProperties() const { return fExtraProperties.Get(); }
  // -255 when unset.
  nexa::sLONG GetRowProperty(nexa::sLONG type, nexa::sLONG row) const;

  // ---- Settings.
  bool IsTransparent() const { return fTransparent; }
  // Tells the controller, which must not call back here.
  void SetTransparent(bool transparent);
  bool IsSortable() const { return fSortable; }
  void SetSortable(bool v) { fSortable = v; }
  bool AreRowsMovable() const { return fMoveableRows && !fHierarchical; }
  bool IsFocusableView() const { return fFocusable; }
  // The list box's value (its sort) is kept with the form's saved state.
  bool MemorizesValue() const { return fMemorizeValue; }
  void SetHGridShown(bool v);
  void SetVGridShown(bool v);
  bool IsHGridShown() const { return fHGrid; }
  bool IsVGridShown() const { return fVGrid; }
  VGridDynamicColor& HGridLineColor() { return fHGridColor; }
  VGridDynamicColor& VGridLineColor() { return fVGridColor; }
  VGridColor& GetViewColor() { return fViewColor; }
  VGridFont& GetViewFont() { return fViewFont; }
  // 0 hidden, 1 shown, 2 shown when needed.
  void SetVScrollMode(nexa::sLONG mode);
  void SetHScrollMode(nexa::sLONG mode);
  nexa::sLONG GetVScrollMode() const { return fVScrollMode; }
  nexa::sLONG GetHScrollMode() const { return fHScrollMode; }

  // ---- The definition.
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  void LoadFromDefinition(const nexa::VValueBag& bag, IQzDatabase* structure, bool arrayColumns = false);
  // "lb_columns" (name, width, position, visibility of each column), "lb_headerhidden",
  // "lb_footerhidden". Columns are found by name; positions and widths read back are kept
  // within what the form allows now.
  void SaveColumnLayout(nexa::VJSONObject* entry) const;
  void RestoreColumnLayout(const nexa::VJSONObject* entry);

  // ---- Hooks of the cell view.
  nexa::VCellColumn* DoCreateColumn() override;
  // The corner piece above the vertical scroll bar beside the headers: there while both show.
  void ShowRightGadget();
  void UpdateRightGadget();
  nexa::VView* GetRightGadget() const { return fRightGadget.Get(); }
  void Relayout() override;
  // The last visible scrolling column widened to its pane's right edge; true when it was.
  bool StretchLastColumn();
  nexa::VDragger* DoCreateColumnSizer(nexa::VCellScrolledView* pane, nexa::sLONG col) override;
  nexa::VString DoGetCellText(nexa::sLONG col, nexa::sLONG row) const override;
  void DoPaintCell(nexa::VGraphicContext* gc, nexa::VCellScrolledView* pane, nexa::sLONG col, nexa::sLONG row,
                   const nexa::VRect& rect) override;
  void DoPaintColHeader(nexa::VGraphicContext* gc, nexa::VCellScrolledView* pane, nexa::sLONG col,
                        const nexa::VRect& rect) override;
  void DoPaintColFooter(nexa::VGraphicContext* gc, nexa::VCellScrolledView* pane, nexa::sLONG col,
                        const nexa::VRect& rect) override;
  bool DoClicInCell(nexa::VCellScrolledView* pane, nexa::sLONG col, nexa::sLONG row, nexa::VMouseEvent* event) override;
  bool DoClicInColHeader(nexa::VCellScrolledView* pane, nexa::sLONG col, nexa::VMouseEvent* event) override;
  bool DoClicInColFooter(nexa::VCellScrolledView* pane, nexa::sLONG col, nexa::VMouseEvent* event) override;
  void DoScrolled(nexa::GReal dx, nexa::GReal dy) override;
  void DoRowsHeightChanged(bool redraw) override;
  bool DoKeyDown(nexa::VKeyEvent* event) override;

 protected:
  ~VGridView() override;

 private:
  nexa::sLONG CellLevel(nexa::sLONG row, nexa::sLONG col) const;

  IGridViewController* fController;  // not owned: it outlives the view
  bool fSortable = true;
  bool fMoveableRows = true;
  bool fFocusable = true;
  nexa::sLONG fStaticCount = 0;
  bool fHGrid = true, fVGrid = true;
  VGridDynamicColor fHGridColor, fVGridColor;
  VGridFont fViewFont;
  VGridColor fViewColor;
  nexa::sLONG fVScrollMode = 0, fHScrollMode = 0;
  bool fMemorizeValue = false;
  bool fGotoPage = false;
  nexa::sLONG fSelectionMode = 3;
  VGridDynamicHeight fRowHeight, fHeaderHeight, fFooterHeight;
  bool fHasHeaders = true, fHasFooters = false;
  bool fTransparent = false;
  bool fHierarchical = false;
  nexa::sLONG fHoveredHeader = -1;
  bool fHoverSuspended = false;
  nexa::VRefPtr<VGridData> fRowStyle[3];
  nexa::VRefPtr<VGridData> fExtraProperties;
  nexa::VRefPtr<nexa::VView> fRightGadget;
};

// The list box's selection as a boolean array: mode 0 selects exactly the rows first..first +
// count - 1, 1 adds them, 2 removes them; changed tells whether an element changed. The array
// is never grown: rows past its end are not selected.
nexa::sWORD SelectRange(VDataSource* array, nexa::sLONG first, nexa::sLONG count, nexa::sLONG mode, bool* outChanged);
nexa::sWORD DeselectAll(VDataSource* array, bool* outChanged);
nexa::sLONG CountSelected(VDataSource* array);
