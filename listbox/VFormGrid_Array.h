#pragma once
// The array kind of the list box: each column shows one language array (the first column of a
// hierarchical list box several: its break levels, then its data), the list box's own variable
// is a boolean array that holds the selection (element N true: row N selected), and longint
// arrays may give rows a style, a font colour or a back colour. The list box never copies the
// data: at each update it compares the arrays with what it shows and brings the row count (the
// size of the shortest column array), the selection array and the companion arrays in line.
//
// A boolean array may hide rows (element N true: row N hidden), so that a filter over the arrays
// shows its result without deleting anything; it moves with the rows when they sort or move.
//
// Hierarchy: with D arrays in the first column, arrays 1..D-1 are break levels and array D the
// data. Each run of equal break values opens a break row above its data rows, level by level:
// levels (A, A, B) over data (x, y, z) show break A, x, y, break B, z. A break row folds its
// rows away (collapsed) and keeps that state, by its values, across sorts and rebuilds.
#include <map>
#include <string>
#include <vector>

#include "listbox/GridValueTypes.h"
#include "listbox/VFormGrid.h"

class VGridDataArray;

class VFormGrid_Array : public VFormGrid {
 public:
  VFormGrid_Array(VDBLanguageContext* context, IQzDatabase* structure);
  ~VFormGrid_Array() override;

  // The list box's own variable (scope from the name's prefix); an empty name gives a dynamic
  // one at Prepare.
  void SetSelectionVariable(const nexa::VString& name);
  VGridDataArray* GetSelectionData() const { return fSelection.Get(); }
  // The hidden-rows array (scope from the name's prefix by default); an empty name shows every
  // row again. A hierarchical list box keeps its own rows' visibility and ignores it.
  void SetHiddenRowsVariable(const nexa::VString& name, uint8_t scope = kGridScopeFromName);
  VGridDataArray* GetHiddenRowsData() const { return fHiddenRows.Get(); }
  // True: a click makes element 0 of the selection the clicked row alone (one row at a time).
  void SetSelectWithElementZero(bool on) { fSelectWithElementZero = on; }
  void Prepare() override;
  // An array gives an array column; nothing else does.
  VGridData* NewColumnData(VDataSource* source) override;

  // ---- Rows.
  // Display rows: data rows and, in hierarchical mode, break rows.
  nexa::sLONG GetRowCount() const override;
  // The rows of the arrays: the size of the shortest column array.
  nexa::sLONG GetArrayRowCount() const { return fRowCount; }
  nexa::sLONG GetDataRowCount() const override { return fRowCount; }
  nexa::sLONG SmallestArraySize() const;
  nexa::sLONG GetUnlinkedRowCount() const override { return SmallestArraySize(); }
  bool SelectRows(nexa::sLONG first, nexa::sLONG count, nexa::sLONG mode, bool notify) override;
  bool IsRowSelected(nexa::sLONG row) const override;
  nexa::sLONG GetSelectedCount() const override;
  void DeselectAll(bool notify) override;
  bool SynchronizeWithArrays(bool* outRedrawn) override;
  // The selection array (and the row style arrays) sized to the row count; the view's rows too.
  void ResizeCompanionArrays();
  void SetCurrentElement(nexa::sLONG row) override;

  // ---- Cells.
  nexa::VValueSingle* GetCellValue(nexa::sLONG col, nexa::sLONG row, nexa::sLONG* outLevel) const override;
  bool SetCellValue(nexa::sLONG col, nexa::sLONG row, const nexa::VValueSingle* value,
                    const nexa::VValueSingle* start) override;
  bool SortColumns(const std::vector<nexa::sLONG>& columns, std::vector<nexa::sLONG>& directions,
                   bool includeSelection) override;
  bool MoveRow(nexa::sLONG from, nexa::sLONG to) override;
  bool InsertRows(nexa::sLONG first, nexa::sLONG count);
  // The footer's calculation over the column's array into the footer's variable; false when the
  // footer calculates nothing or the column has no array.
  bool ComputeFooter(nexa::sLONG col);
  bool DeleteRows(nexa::sLONG first, nexa::sLONG count);

  // ---- Hierarchy.
  bool IsHierarchical() const;
  // Turns the hierarchy on or off (off expands everything first); the tables are rebuilt.
  void SetHierarchical(bool on);
  void RebuildHierarchy();
  bool IsBreakRow(nexa::sLONG row) const override;
  bool IsBreakRowCollapsed(nexa::sLONG row) const override;
  // Raises 44 when it collapses, 43 when it expands; true when something changed.
  bool SetBreakRowCollapsed(nexa::sLONG row, bool collapsed, bool recursive) override;
  // Kind 0 every top-level break, 1 the selected break rows, 2 the break of level level - 1
  // over array row row, 3 every break of level level - 1.
  bool ExpandCollapse(bool collapse, bool recursive, nexa::sLONG kind, nexa::sLONG row, nexa::sLONG level) override;
  // Shows the row's collapsed ancestors; true when one opened.
  bool RevealRow(nexa::sLONG row) override;
  // The array row of a display row (a break row: its first array row; 0 outside).
  nexa::sLONG DisplayRowToArrayRow(nexa::sLONG row) const override;
  // The display row of an array row (-1 for none).
  nexa::sLONG ArrayRowToDisplayRow(nexa::sLONG row) const override;
  // The break level of a row (1 the outermost; 0 for a data row).
  nexa::sLONG GetBreakLevel(nexa::sLONG row) const;

  // ---- Controller answers.
  sLONG GetCellLevel(sLONG col, sLONG row, sLONG* outLevel) override;

 private:
  struct DisplayRow {
    bool isBreak = false;
    nexa::sLONG level = 0;     // break rows: 1 the outermost
    nexa::sLONG arrayRow = 0;  // data rows: its row; break rows: the first row under it
    std::string key;           // break rows: the values from the outermost down
  };
  struct BreakState {
    bool collapsed = false;
    bool selected = false;
  };
  VGridDataArray* FirstColumnArrays() const;
  nexa::sLONG LevelCount() const;  // D - 1 break levels (0 when not hierarchical)
  void ApplyCollapsedStates();
  bool SetKeyCollapsed(const std::string& key, bool collapsed, bool recursive);
  const DisplayRow* RowAt(nexa::sLONG row) const;
  // Writes the selection array's elements first..last by mode; false when there is none.
  bool SelectArrayRows(nexa::sLONG first, nexa::sLONG last, nexa::sLONG mode, bool notify);
  // The view's rows shown or hidden as the hidden-rows array says; true when one changed.
  bool ApplyHiddenRows();

  nexa::VRefPtr<VGridDataArray> fSelection;
  nexa::VRefPtr<VGridDataArray> fHiddenRows;  // null: every row shows
  nexa::VString fSelectionName;
  bool fSelectWithElementZero = false;
  nexa::sLONG fRowCount = 0;
  bool fPrepared = false;
  std::vector<DisplayRow> fRows;              // hierarchical mode only
  std::map<std::string, BreakState> fBreaks;  // by key; kept across rebuilds while the key shows
};
