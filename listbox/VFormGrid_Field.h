#pragma once
// The selection kind of the list box: its rows are the records of a table's selection (the
// table's current selection in the process, or a named selection), in selection order, and its
// highlighted rows are the records of a named set of the process. Columns show fields,
// expressions or variables, read through a window of cached rows around the visible ones
// (VGridDataCache); the highlight flags have a window beside it (VGridSetCache). Typing into a
// field cell loads the row's record for writing, saves it and lets it go.
//
// Rows are 1-based; positions are 0-based selection positions (row = position + 1).
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "forms/IListContext.h"

#include "listbox/VFormGrid.h"
#include "listbox/VGridDataCache.h"
#include "listbox/VGridSelectionContext.h"

namespace nexa {
class VValueBag;
class VValueSingle;
}  // namespace nexa
class VGridVariable;

enum : nexa::sLONG {
  kGridEventDisplayDetail = 8,  // a row's record is loaded for display
  kGridEventOpenDetail = 25,
  kGridEventCloseDetail = 26,
};

class VFormGrid_Field : public VFormGrid, public IListContext {
 public:
  VFormGrid_Field(VDBLanguageContext* context, IQzDatabase* structure);
  ~VFormGrid_Field() override;

  // The "database" element of the object's definition: "table" (mode 0) or "selection_name"
  // (mode 1), "set_name", "inputform_name", "doubleclic_action".
  void LoadSourceDefinition(const nexa::VValueBag& bag);
  void SaveSourceDefinition(nexa::VValueBag& bag) const;
  // The source as a command sets it; applied as a whole, the windows start again.
  void ApplyTableSelection(nexa::sLONG mode, nexa::sLONG table, const nexa::VString& selectionName,
                           const nexa::VString& setName);
  nexa::sLONG GetSourceMode() const { return fSourceMode; }
  nexa::sLONG GetTableNumber() const { return fTable; }
  const nexa::VString& GetHighlightSetName() const { return fSetName; }
  const nexa::VString& GetSelectionName() const { return fSelectionName; }
  // The highlight set the definition names, which an empty name given by a command means.
  const nexa::VString& GetOwnHighlightSetName() const { return fOwnSetName; }
  // The data a column takes in a selection list box: a field, or a variable that is no array.
  VGridData* NewColumnData(VDataSource* source) override;
  // The text of the column's field or formula.
  bool GetColumnFormula(nexa::sLONG col, nexa::VString& out) const;
  // The column shows the formula with the display kind (1 to 7); false when the formula gives
  // no column data.
  bool SetColumnFormula(nexa::sLONG col, const nexa::VString& formula, nexa::sLONG displayKind);

  VGridSelectionContext* NewSelectionContext() const;
  VGridSetContext* NewSetContext(VGridSelectionContext* selection) const;

  nexa::sLONG GetRowCount() const override;
  nexa::sLONG GetCurrentRowPosition() const;
  nexa::sLONG GetCurrentElement() const;
  void SetCurrentElement(nexa::sLONG row) override;
  bool SelectRows(nexa::sLONG first, nexa::sLONG count, nexa::sLONG mode, bool notify) override;
  bool IsRowSelected(nexa::sLONG row) const override;
  nexa::sLONG GetSelectedCount() const override;
  void DeselectAll(bool notify) override;
  bool SynchronizeWithArrays(bool* outRedrawn) override;
  void MarkRowsStale() { ++fPendingReload; }

  // The visible rows as positions (0, 0 when none).
  void GetVisibleRowRange(nexa::sLONG* outFirst, nexa::sLONG* outLast, VGridSelectionContext* selection) const;
  // The window: twice the visible rows, centred on them, within the selection.
  void LoadVisibleRows(nexa::sLONG first, nexa::sLONG last, VGridSelectionContext* selection);
  void ReloadVisible(VGridSelectionContext* selection);
  void RebuildCache();
  VGridDataCache* GetValueWindow() const { return fValueWindow.get(); }
  const VGridSetCache* GetHighlightWindow() const { return fSetWindow.get(); }

  // ---- Entry into field cells.
  // The row's record current and locked for entry; false when it cannot be (locked elsewhere,
  // gone, an expression column).
  bool LoadRowForEditing(nexa::sLONG col, nexa::sLONG row) override;
  void SaveEditedRow(nexa::sLONG row, bool save) override;
  bool PrepareRowForEditing(nexa::sLONG col, nexa::sLONG row) override;
  nexa::sLONG GetEditingPosition() const { return fEditingPosition; }
  // Writes a typed value; for a field column the record is loaded, written, saved and (unless
  // it was current) let go. Answers the save's result.
  bool SetCellValue(nexa::sLONG col, nexa::sLONG row, const nexa::VValueSingle* value);
  bool SetCellValue(nexa::sLONG col, nexa::sLONG row, const nexa::VValueSingle* value,
                    const nexa::VValueSingle*) override {
    return SetCellValue(col, row, value);
  }
  // Sorts the selection by the field columns given (the other columns are passed over); a
  // direction of -1 turns the header's indicator round and says which it took. The headers then
  // show the directions. False for a named selection or without a field column.
  bool SortColumns(const std::vector<nexa::sLONG>& columns, std::vector<nexa::sLONG>& directions);
  bool SortColumns(const std::vector<nexa::sLONG>& columns, std::vector<nexa::sLONG>& directions, bool) override {
    return SortColumns(columns, directions);
  }
  // The footer's statistic over the selection into its variable.
  bool ComputeFooter(nexa::sLONG col);
  // Deletes the highlighted records, after asking when confirm is set.
  bool DeleteHighlighted(bool confirm);
  // ---- Records in the record form (the table's current selection only): the standard actions
  // 12 (modify) and 30 (display) open the current row's record, 14 adds a record, 13 deletes the
  // highlighted ones after asking; a double click runs the double-click action.
  bool GotoRow(nexa::sLONG row, bool modeFlag, bool refresh) override;
  bool NewRow(bool refresh) override;
  saisierec* GetListInputController() override { return fControllerOf ? fControllerOf() : nullptr; }
  VDBTableContext* GetListTableContext() override;
  VCurrentForm* GetRecordForm() override { return nullptr; }
  bool EditRow(nexa::sLONG row, bool modeFlag, nexa::sLONG option) override;
  bool AddRow(nexa::sLONG option) override;
  void RecordFormClosed(bool added) override;
  void SelectionHook() override;
  // Every code is answered, those it does not act on too.
  bool DoStandardAction(nexa::sLONG action) override;
  // The controller of the form that shows the list box.
  void SetInputControllerSource(std::function<saisierec*()> source) { fControllerOf = std::move(source); }
  // The action a double click on a row runs (0 none).
  nexa::sLONG GetDoubleClickAction() const { return fDoubleClickAction; }
  void SetDoubleClickAction(nexa::sLONG action) { fDoubleClickAction = action; }

  // -255 when neither the column's nor the list box's row data give a value.
  nexa::sLONG GetRowPropertyValue(nexa::sLONG kind, nexa::sLONG row, nexa::sLONG col) const override;

  // ---- Controller answers.
  sLONG DrawCell(nexa::VGraphicContext* gc, Pane* pane, sLONG col, sLONG row, const VRect& rect) override;
  sLONG ScrollDone(sLONG, sLONG) override;
  sLONG Idle(sLONG) override;

 protected:
  void ColumnsInsertedHook(nexa::sLONG position, nexa::sLONG count) override;
  void ColumnDataReplaced(nexa::sLONG col) override;
  void ColumnsDeletedHook(nexa::sLONG position, nexa::sLONG count) override;

 private:
  bool RefusesValueOfAnotherRecord(VGridData& data, const nexa::VValueSingle* value) const;
  void NewDataCache();
  void RegisterColumns();
  bool HighlightStampChanged(VGridSetContext* set);
  void MoveHighlightWindow(VGridSetContext* set);
  // The record of the position is the table context's current one.
  bool IsPositionCurrent(VGridSelectionContext* selection, nexa::sLONG position) const;
  bool LoadPositionForWriting(VGridSelectionContext* selection, nexa::sLONG position);

  nexa::sLONG fEditingPosition = -1;
  nexa::VString fSetName, fOwnSetName;
  nexa::uLONG fSetStamp = 0;
  bool fForceHighlight = false;
  nexa::VString fInputFormName;
  nexa::sLONG fDoubleClickAction = 0;
  nexa::sLONG fSourceMode = 0;
  nexa::VString fSelectionName;
  nexa::sLONG fCurrentPosition = 0;
  nexa::sLONG fTable = -1;
  nexa::uLONG fSelectionStamp = 0;
  bool fForceReload = true;  // the first synchronisation loads
  std::unique_ptr<VGridDataCache> fValueWindow;
  nexa::sLONG fPendingReload = 0;
  std::unique_ptr<VGridSetCache> fSetWindow;
  std::function<saisierec*()> fControllerOf;
};
