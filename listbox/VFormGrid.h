#pragma once
// The list box of a form at run time: the owner and controller of a grid view. It makes the
// data sources the columns, headers and footers bind to, in the language context of the form's
// process, and turns the grid view's clicks and keys into selection, sorting and cell editing.
// The kinds (VFormGrid_Array over arrays, VFormGrid_Field over a table's selection) keep the
// rows; the form object that shows a list box on a form (VFormObject_ListBox) hosts one.
//
// Rows and columns are 1-based display positions.
#include <functional>
#include <memory>
#include <vector>

#include "forms/VFOLinkManager.h"
#include "listbox/IGridViewController.h"
#include "listbox/VGridEventRecorder.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VValueSingle;
class VWindow;
}  // namespace nexa
class IQzDatabase;
class VDataSource;
class VDBLanguageContext;
class VGridAsyncOperation;
class VGridData;
class VGridControl;
class VGridDropDown;
class VGridAsyncOperations;
class VGridInputTextBox;
class VGridView;
class VGridVariable;
class VQzTokens;

// Form events a list box raises.
enum : nexa::sLONG {
  kGridEventClick = 4,
  kGridEventDoubleClick = 13,
  kGridEventLosingFocus = 14,
  kGridEventGettingFocus = 15,
  kGridEventBeforeKeystroke = 17,
  kGridEventDataChange = 20,
  kGridEventAfterKeystroke = 28,
  kGridEventAfterSort = 30,
  kGridEventSelectionChange = 31,
  kGridEventColumnMoved = 32,
  kGridEventColumnResize = 33,
  kGridEventRowMoved = 34,
  kGridEventBeforeEntry = 41,
  kGridEventHeaderClick = 42,
  kGridEventExpand = 43,
  kGridEventCollapse = 44,
  kGridEventAfterEdit = 45,
  kGridEventFooterClick = 57,
  kGridEventDeleteAction = 58,
};

class VFormGrid : public IGridViewController, public IFOLinkMember {
 public:
  // Retains the language context; structure (the database as the method parser sees it) is
  // used to read formulas, and when null the current database's is taken.
  VFormGrid(VDBLanguageContext* context, IQzDatabase* structure);
  virtual ~VFormGrid();
  VFormGrid(const VFormGrid&) = delete;
  VFormGrid& operator=(const VFormGrid&) = delete;

  VGridView* GetGridView() const { return fView.Get(); }
  VGridView* CreateGridView(const nexa::VRect& bounds);
  VDBLanguageContext* GetLanguageContext() const { return fContext; }
  IQzDatabase* GetStructure();

  // ---- Data sources for the columns (retained for the caller; null when none can be made).
  VDataSource* NewVariableDataSource(uint8_t scope, const nexa::VString& name);
  VDataSource* NewDynamicVariable(uint8_t valueType, bool asArray);
  VDataSource* NewDynamicArray(uint8_t valueType, nexa::sLONG count);
  VDataSource* NewExpressionDataSource(const VQzTokens* tokens);
  VDataSource* NewFieldDataSource(nexa::sLONG table, nexa::sLONG field);

  // Binds every column's data, the row style data and the header and footer variables.
  virtual void Prepare();

  // ---- Columns the language adds.
  struct ColumnNames {
    nexa::VString column, header, footer;
  };
  // The column data a data source gives in this kind of list box; null when it takes none.
  virtual VGridData* NewColumnData(VDataSource*) { return nullptr; }
  // A column at the position (below 1 the first, past the last appended) with its names, its
  // data (null: none) and its header and footer variables (null: new dynamic ones); answers its
  // position, 0 without a view.
  nexa::sLONG InsertColumn(nexa::sLONG position, const ColumnNames& names, VGridData* data,
                           VGridVariable* headerVariable, VGridVariable* footerVariable);
  // The same, the new column a copy of the model column's settings, formats, header and footer;
  // the data takes the model's value type.
  nexa::sLONG DuplicateColumn(nexa::sLONG position, const ColumnNames& names, VGridData* data,
                              VGridVariable* headerVariable, VGridVariable* footerVariable, nexa::sLONG model);

  // ---- The rows, as each kind keeps them (display rows).
  virtual nexa::sLONG GetRowCount() const = 0;
  // Mode 0 replaces the highlighted rows, 1 adds, 2 removes; false when the rows are not there.
  virtual bool SelectRows(nexa::sLONG first, nexa::sLONG count, nexa::sLONG mode, bool notify) = 0;
  virtual bool IsRowSelected(nexa::sLONG row) const = 0;
  virtual nexa::sLONG GetSelectedCount() const = 0;
  virtual void DeselectAll(bool notify) = 0;
  // Brings the list box in line with its source; true when something must be drawn again.
  virtual bool SynchronizeWithArrays(bool* outRedrawn) = 0;

  // ---- Cells. A new value the caller owns (null without data); the level of a hierarchical
  // cell goes to outLevel.
  virtual nexa::VValueSingle* GetCellValue(nexa::sLONG col, nexa::sLONG row, nexa::sLONG* outLevel) const;
  // The typed value into the cell; start is the value the editor began with.
  virtual bool SetCellValue(nexa::sLONG col, nexa::sLONG row, const nexa::VValueSingle* value,
                            const nexa::VValueSingle* start);
  virtual bool IsBreakRow(nexa::sLONG) const { return false; }
  virtual bool IsBreakRowCollapsed(nexa::sLONG) const { return false; }
  virtual bool SetBreakRowCollapsed(nexa::sLONG, bool, bool) { return false; }
  // Kind 1: the selected break rows.
  virtual bool ExpandCollapse(bool, bool, nexa::sLONG, nexa::sLONG, nexa::sLONG) { return false; }
  // A direction of -1 turns the column's header indicator round; the headers show the result.
  virtual bool SortColumns(const std::vector<nexa::sLONG>&, std::vector<nexa::sLONG>&, bool) { return false; }
  virtual bool MoveRow(nexa::sLONG, nexa::sLONG) { return false; }
  // Before a cell editor opens (false refuses), and after an edit ended.
  virtual bool PrepareRowForEditing(nexa::sLONG, nexa::sLONG) { return true; }
  virtual bool LoadRowForEditing(nexa::sLONG, nexa::sLONG) { return true; }
  virtual void SaveEditedRow(nexa::sLONG, bool) {}
  virtual void SetCurrentElement(nexa::sLONG) {}
  virtual void SelectionHook() {}
  // A standard action given to the list box (a button's, a menu item's); false when it has none.
  virtual bool DoStandardAction(nexa::sLONG) { return false; }
  // Array rows and display rows (a hierarchy adds break rows); the same without one.
  virtual nexa::sLONG ArrayRowToDisplayRow(nexa::sLONG row) const { return row; }
  virtual nexa::sLONG DisplayRowToArrayRow(nexa::sLONG row) const { return row; }
  // The rows of the data (without break rows).
  virtual nexa::sLONG GetDataRowCount() const { return GetRowCount(); }

  // ---- Row properties: kind 0 style (1 bold, 2 italic, 4 underline), 1 font colour, 2 back
  // colour; -255 is none. Of a display row: the column's value, else the list box's.
  virtual nexa::sLONG GetRowPropertyValue(nexa::sLONG kind, nexa::sLONG row, nexa::sLONG col) const;
  // Of a data row, only the column's (col 0: the list box's own).
  nexa::sLONG GetOwnRowPropertyValue(nexa::sLONG kind, nexa::sLONG row, nexa::sLONG col) const;
  // A value other than -255 makes the array (sized to the rows, -255 each) when there is none.
  void SetRowPropertyValue(nexa::sLONG kind, nexa::sLONG row, nexa::sLONG col, nexa::sLONG value);
  // The array that holds the kind (null: none); the list box binds it.
  void SetRowPropertyData(nexa::sLONG kind, nexa::sLONG col, VGridData* data);
  // Unfolds the breaks above the row; true when one opened.
  virtual bool RevealRow(nexa::sLONG) { return false; }

  // ---- Requests carried out at the next update: those before run before the list box is
  // brought in line with its source, the others after. The list box takes the operation.
  void AddAsyncOperation(VGridAsyncOperation* operation, bool before);
  // A cell brought into view at the next update (row -1: the first selected row).
  void ScrollToCell(nexa::sLONG row, nexa::sLONG col, bool align);
  void ExpandCollapseLater(bool collapse, bool recursive, nexa::sLONG kind, nexa::sLONG row, nexa::sLONG level);
  size_t CountPendingOperations(bool before) const;
  // The update: the operations before, the synchronisation, the operations after; true when
  // the list box must be drawn again.
  bool Update(bool redrawPending);

  // ---- Selection by the user (modes: 0 a plain click, 1 a shortcut click, 2 a shift click).
  bool SelectRowByClick(nexa::sLONG row, nexa::sLONG mode, bool notify);
  bool SelectAllRows(bool notify);
  nexa::sLONG GetCurrentRow() const { return fCurrentRow; }
  nexa::sLONG GetAnchorRow() const { return fAnchorRow; }
  // The next shown row from start in a direction; with wrap, past an end it goes on from the
  // other, and a whole turn finds nothing. False (out -1) for none.
  bool FindSelectableRow(nexa::sLONG start, bool forwards, bool wrap, nexa::sLONG* outRow) const;
  bool IsRowShown(nexa::sLONG row) const;

  // ---- Sorting by a header click.
  bool SortByColumn(nexa::sLONG col, nexa::sLONG direction);
  nexa::sLONG GetSortColumn() const { return fSortColumn; }
  void SetSortColumn(nexa::sLONG col) { fSortColumn = col; }
  // The last column and row moves (from, to).
  void GetLastColumnMove(nexa::sLONG* outFrom, nexa::sLONG* outTo) const;
  void GetLastRowMove(nexa::sLONG* outFrom, nexa::sLONG* outTo) const;
  // Moves a dragged row onto the drop row (the row it goes before); the moved row is selected
  // alone and event 34 raised. False when nothing moved.
  bool MoveDraggedRow(nexa::sLONG source, nexa::sLONG dropRow);

  // ---- Cell editing.
  // A column's cells are edited as text (enterable, writable, a kind that has a text).
  bool IsTextEntryColumn(nexa::sLONG col) const;
  // A boolean column shows check boxes that a click turns.
  bool IsCheckBoxColumn(nexa::sLONG col) const;
  bool IsCellEnterable(nexa::sLONG col, nexa::sLONG row);
  bool CanEditCell(nexa::sLONG col, nexa::sLONG row);
  bool BeginEdit(nexa::sLONG col, nexa::sLONG row, bool redraw);
  bool ValidateEdit();
  bool EndEdit(nexa::sLONG col, bool validate, bool quiet, bool redraw);
  void FinishEdit(nexa::sLONG col, bool validate, bool quiet, bool redraw);
  // Writes an open edit back and keeps it open; event 20 when the cell changed.
  void ValidatePendingEdit();
  bool FindNextEditableCell(nexa::sLONG startCol, nexa::sLONG row, nexa::sLONG* outCol, nexa::sLONG* outRow,
                            bool backwards);
  // The context menu of the edited cell (the text entry's): the item chosen, or the menu popped
  // up in the window at a point of it; event 45 when the text changed. False without an edit.
  bool DoCellTextMenuItem(const nexa::VString& chosen);
  bool ShowCellTextMenu(const nexa::VWindow& window, const nexa::VPoint& point);
  // The language's edit of a cell: the column's cell of the row (0 or less: the first shown).
  void EditCell(nexa::sLONG col, nexa::sLONG row);
  VGridInputTextBox* GetCellEditor() const { return fEditor.get(); }
  nexa::sLONG GetEditedColumn() const { return fEditedCol; }
  nexa::sLONG GetEditedRow() const { return fEditedRow; }
  bool IsEditing() const { return fEditedCol > 0; }
  // An edit pending after a click on a selected row starts from Idle; tests and the host ask.
  bool IsEditPending() const { return fEditPending; }
  // Starts a pending edit now (the double-click time is the host's to measure).
  void RunPendingEdit();
  // The drop-down of a column's cells, ready to store a choice into its cell (null: none).
  VGridDropDown* PrepareDropDown(nexa::sLONG col);
  // Whether a press falls on the check box of a boolean cell (its title included); readies the
  // check box to store its value in the cell.
  bool OnCheckBox(nexa::sLONG col, nexa::sLONG row, nexa::VMouseEvent* event);
  // The enabled check box of a column, its value going back to the cell; null when none.
  VGridControl* ReadyCheckBox(nexa::sLONG col);
  // A click there opens the cell's drop-down: anywhere in a cell that takes only its items, on
  // its button in a cell that may be typed into.
  bool OnDropDownButton(nexa::sLONG col, nexa::sLONG row, const VGridDropDown* dropDown, nexa::VMouseEvent* event) const;
  // The drop-down whose pop-up is open (at most one), null when none is.
  VGridDropDown* GetOpenDropDown() const { return fOpenDropDown; }
  // Closes an open pop-up that was asked to close; the host calls it at idle time.
  void IdleControls();
  // The help tip of the header or footer under a point of its pane (pane coordinates), with the
  // part's rectangle in the window; empty elsewhere.
  nexa::VString GetTipAt(Pane* pane, const nexa::VPoint& local, nexa::VRect* outArea) const;
  // A cell in global coordinates (where a pop-up opens).
  nexa::VRect GlobalCellRect(nexa::sLONG col, nexa::sLONG row) const;

  // ---- Printing page by page. One pass: the rows after the last printed one that fit the
  // object's height (less the header and footer); the view scrolls to show them first. Answers
  // whether every row is printed; the pass's height goes to outHeight.
  bool PreparePrintPass(nexa::GReal objectHeight, nexa::GReal* outHeight);
  // 0 the last row of the last pass, 1 its row count, 2 all rows printed (0 or 1), 3 its height.
  nexa::sLONG GetPrintInfo(nexa::sLONG kind) const;
  void ResetPrinting() { fPrintLastRow = fPrintRows = fPrintHeight = 0; }

  // Form events of the list box: (event, column, row) to the handler, which answers the
  // method's result (-1 refuses where the event allows it). Column 0 is the list box itself.
  using ObjectEventHandler = std::function<nexa::sLONG(nexa::sLONG, nexa::sLONG, nexa::sLONG)>;
  void SetObjectEventHandler(ObjectEventHandler handler) { fObjectEventHandler = std::move(handler); }
  // The older handler, (event, row), for the events of rows.
  using EventHandler = std::function<void(nexa::sLONG, nexa::sLONG)>;
  void SetEventHandler(EventHandler handler) { fEventHandler = std::move(handler); }
  // The row a row event concerns, 0 outside one.
  nexa::sLONG GetDisplayedRow() const { return fDisplayedRow; }
  // Asked after each user action that may have changed what shows.
  using RedrawHandler = std::function<void()>;
  void SetRedrawHandler(RedrawHandler handler) { fRedrawHandler = std::move(handler); }

  // ---- Controller answers.
  sLONG TransparencyChanged(bool transparent) override;
  sLONG GetLanguageContext(VDBLanguageContext** out) override;
  // The database of the form's process (the out value unchanged without one).
  sLONG GetDatabase(VQzDatabase** out) override;
  sLONG ColumnsInserted(sLONG position, sLONG count) override;
  sLONG ColumnsDeleted(sLONG position, sLONG count) override;
  sLONG DrawCell(nexa::VGraphicContext* gc, Pane* pane, sLONG col, sLONG row, const VRect& rect) override;
  // The cell view's header with the sort indicator of the sort column at its right.
  sLONG DrawHeaderCell(nexa::VGraphicContext* gc, Pane* pane, sLONG col, const VRect& rect) override;
  sLONG GetCellLevel(sLONG col, sLONG row, sLONG* outLevel) override;
  sLONG QueryBreakRow(sLONG row, bool* outBreak) override;
  sLONG CellMouseDown(Pane* pane, sLONG col, sLONG row, nexa::VMouseEvent* event, sLONG flags) override;
  sLONG CellMouseDownAlt(Pane* pane, sLONG col, sLONG row, nexa::VMouseEvent* event, sLONG flags) override;
  sLONG HeaderMouseDown(Pane* pane, sLONG col, sLONG, nexa::VMouseEvent* event, sLONG) override;
  sLONG FooterMouseDown(Pane* pane, sLONG col, sLONG, nexa::VMouseEvent* event, sLONG) override;
  sLONG KeyDown(nexa::VKeyEvent* event, bool* outHandled) override;
  // The plain cursor (answer 1) over a header or footer whose column a drag there would not
  // resize; the cell view's own (answer 3) where it would.
  sLONG HeaderCursor(Pane* pane, const nexa::VPoint& pos, sLONG* outCursor) override;
  sLONG FooterCursor(Pane* pane, const nexa::VPoint& pos, sLONG* outCursor) override;
  sLONG Idle(sLONG) override;
  sLONG HandleMessage(sLONG message) override;
  sLONG ColumnMoved(sLONG from, sLONG to) override;
  sLONG ScrollLater(nexa::GReal horizontal, nexa::GReal vertical, sLONG unit) override;

  // A column's width changed by the user's drag of its header edge (event 33).
  void ColumnResizedByUser(nexa::sLONG col);
  // Vertical scrolls go to the linked list boxes too.
  sLONG ScrollNotify(nexa::GReal dx, nexa::GReal dy) override;

  // ---- Linked list boxes: the manager of the group this list box joined (null: none; the
  // form context owns it and outlives the list box).
  void SetLinkManager(VFOLinkManager* manager) { fLinkManager = manager; }
  VFOLinkManager* GetLinkManager() const { return fLinkManager; }
  // The rows the group lets this list box show (-1: all of its own).
  nexa::sLONG GetLinkedRowLimit() const { return fLinkedRowLimit; }
  void SelectLinkedRow(nexa::sLONG row) override;
  // (1, vertical position in pixels, 0): the vertical scroll of another member.
  void TakeLinkedViewChange(nexa::sLONG a, nexa::sLONG b, nexa::sLONG c) override;
  void NotifyLinked(nexa::sLONG) override {}
  bool HandleLinked(nexa::sLONG, nexa::sLONG, nexa::sLONG) override { return false; }
  State GetLinkState() const override;
  void TakeLinkState(const State& state) override;

 protected:
  void RaiseEvent(nexa::sLONG event, nexa::sLONG row);
  // The list box's event (column 0) or a column's; the method's result.
  nexa::sLONG RaiseGridEvent(nexa::sLONG event, nexa::sLONG col, nexa::sLONG row);
  void RequestRedraw();
  virtual void ColumnsInsertedHook(nexa::sLONG, nexa::sLONG) {}
  virtual void ColumnsDeletedHook(nexa::sLONG, nexa::sLONG) {}
  // A column's data was replaced after the column was made.
  virtual void ColumnDataReplaced(nexa::sLONG) {}
  // Moves the edit to the next or previous enterable cell (Tab, Shift-Tab).
  void MoveEditToNextCell(bool backwards);

  // The rows of the list box's own source, before a link limits them.
  virtual nexa::sLONG GetUnlinkedRowCount() const { return GetRowCount(); }
  // A user's selection of one row goes to the linked list boxes.
  void ForwardLinkedSelection(nexa::sLONG row);

  // The sort column, which follows inserted and deleted columns (0 none).
  nexa::sLONG fSortColumn = 0;
  VFOLinkManager* fLinkManager = nullptr;
  nexa::sLONG fLinkedRowLimit = -1;
  nexa::sLONG fLinkedRowSetting = 0;
  // The rows of its own source when the group last took them into account.
  nexa::sLONG fOwnRowsAtLink = -1;
  // Set while a change from the group is applied, so that it is not sent back to the group.
  bool fApplyingLink = false;
  bool fTransparent = false;
  nexa::sLONG fCurrentRow = 0;
  nexa::sLONG fAnchorRow = 0;
  nexa::sLONG fMovedColumnFrom = 0, fMovedColumnTo = 0;
  nexa::sLONG fMovedRowFrom = 0, fMovedRowTo = 0;

 private:
  VDBLanguageContext* fContext;  // retained
  IQzDatabase* fStructure;
  std::unique_ptr<IQzDatabase> fOwnStructure;
  nexa::VRefPtr<VGridView> fView;
  EventHandler fEventHandler;
  ObjectEventHandler fObjectEventHandler;
  RedrawHandler fRedrawHandler;
  nexa::sLONG fDisplayedRow = 0;
  // The cell being edited (0, 0 when none) and its editor.
  nexa::sLONG fEditedCol = 0, fEditedRow = 0;
  std::unique_ptr<VGridInputTextBox> fEditor;
  // A click on a selected row of an enterable cell edits it once no double click follows.
  bool fEditPending = false;
  nexa::sLONG fPrintLastRow = 0, fPrintRows = 0, fPrintHeight = 0;
  VGridEventRecorder fRecorder;
  std::unique_ptr<VGridAsyncOperations> fAsync;
  VGridDropDown* fOpenDropDown = nullptr;  // its column's
  // The column of the drop-down cell clicked last (compared, never used once it may be gone).
  const void* fDropDownColumn = nullptr;
};
