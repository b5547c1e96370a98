#pragma once
// The context of a list form: one row per record of a table context's selection, between a
// header band and the break and footer bands. The four markers of the form's geometry block
// (0 <= header H < detail D <= break B <= footer F, in form coordinates) cut the form into its
// bands; a row is D - H high. Only the visible rows are drawn, each by loading its record in turn
// and drawing the detail band's objects once over the row's place.
//
// Rows are indexes into the table context's current selection, from 0 (-1: no row). The
// selection mode decides what is chosen: 0 nothing of the list's own (the row entered in place
// counts as chosen), 1 one row (its record is the table context's current record), 2 any rows,
// held in the table's user set, which the list reads back each time it looks.
#include <set>

#include "design/VCurrentForm.h"
#include "forms/IListContext.h"
#include "forms/VFormContext.h"
#include "platform/pictor/VPoint.h"

class VDBTableContext;
class VUserSet;

// A press of the mouse on a list, in window coordinates.
struct VListMouse {
  nexa::VPoint where;
  nexa::sLONG clicks = 1;
  bool shift = false;
  bool control = false;
};

class VFormListContext : public VFormContext, public IListContext {
 public:
  VFormListContext(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table,
                   nexa::sLONG flags = 1);
  ~VFormListContext() override;

  // The table context whose selection the rows show (not retained).
  void SetTableContext(VDBTableContext* context) { fTableContext = context; }
  VDBTableContext* GetTableContext() const { return fTableContext; }
  nexa::sLONG GetRecordCount() const;

  // --- what the list lets its user do ---
  enum : nexa::uBYTE {
    kActionOpenForModification = 12,
    kActionAddInDetail = 14,
    kActionAddInDetailToo = 28,
    kActionEnterInList = 29,
    kActionOpenReadOnly = 30,
    kActionAddInList = 33,
  };
  nexa::sLONG selectionMode = 1;
  // What a double-click does on a row, and below the rows (0: nothing).
  nexa::uBYTE doubleClickAction = kActionOpenForModification;
  nexa::uBYTE emptyAreaAction = 0;
  bool enterableInList = false;
  // Backspace and Delete delete the chosen records, after asking.
  bool deleteKey = false;
  // The form a row's record opens in (the table's input form); none: rows do not open.
  nexa::VRefPtr<VCurrentForm> detailForm;

  // --- rows ---
  // The row whose record is being drawn or handled: the form objects place themselves in it.
  nexa::sLONG GetCurrentRowIndex() const { return fDrawingRow; }
  void SetCurrentRowIndex(nexa::sLONG row) { fDrawingRow = row; }
  nexa::sLONG GetEnteredRow() const { return fEnteredRow; }
  nexa::sLONG GetSelectedRow() const { return fSelectedRow; }
  bool HasPendingEntry() const { return fEnteredRow != -1; }
  // The table's current record belongs to another row than the one being drawn or handled (a
  // row is entered in place, or a form over the list keeps its record): the rows' objects show
  // the values they kept.
  bool IsInBackground() const;
  // Leaves the row entered in place without saving it; false when none was.
  bool CancelPendingEntry(nexa::sLONG mode);
  // The records loaded to draw rows (or that failed to load) since the list was made.
  nexa::sLONG GetRowLoadCount() const { return fRowLoads; }

  // --- bands, in window coordinates ---
  nexa::sLONG GetMarker(nexa::sLONG which) const { return GetGeometryBlock()[which]; }
  nexa::VRect GetHeaderBandRect() const;
  nexa::VRect GetDetailBandRect() const;
  nexa::VRect GetBreakBandRect() const;
  nexa::VRect GetFooterBandRect() const;
  // D - H, at least 1.
  nexa::GReal GetRowHeight() const;
  // The row's place, cut to the detail band (empty when it does not show).
  nexa::VRect GetRowRect(nexa::sLONG row) const;
  // The rows of n records that a rectangle of the window meets: the first, how many of them
  // exist, how many would fit, and the first that shows whole.
  void GetVisibleRows(const nexa::VRect& rect, nexa::sLONG n, nexa::sLONG* outFirst, nexa::sLONG* outCount,
                      nexa::sLONG* outRowsInRect, nexa::sLONG* outFirstFull) const;
  enum EBand { kHeaderBand, kDetailBand, kBreakBand };
  // The band an object belongs to, by its top edge.
  EBand GetBandOf(const VObjectRecord& record) const;
  // 1 on a row (its number out), 2 in the detail band below the last row, 0 elsewhere.
  nexa::sLONG PointQuery(const nexa::VPoint& where, nexa::sLONG* outRow) const;

  // --- the form context's operations that depend on rows ---
  void ConvertRect(nexa::VRect& outWindowRect, const LegacyRect& formRect) const override;
  nexa::VRect GetFrameRect() const override;
  void GetContentSize(nexa::sLONG* outWidth, nexa::sLONG* outHeight) override;
  void ObjectsMoved(nexa::sLONG dx, nexa::sLONG dy, bool update) override;
  void Draw(nexa::VGraphicContext* gc, const nexa::VRect& area) override;
  // The header (its methods told first, event 5, when full), the break and footer, then each
  // visible row: its record loaded, event 8 to the detail band's methods, its objects drawn.
  // Rows below the last record show only what the detail band draws without a record. The
  // record current before is current again afterwards.
  void DrawList(nexa::VGraphicContext* gc, const nexa::VRect& area, bool full, bool printing);

  // --- the selection ---
  bool IsRowSelected(nexa::sLONG row) const;
  bool IsSelectionEmpty() const;
  nexa::sLONG GetFirstSelectedRow() const;
  nexa::sLONG GetLastSelectedRow() const;
  // kind 0: this row alone; 1: this row on or off; 2: from the first chosen record to this row.
  // With send, 31 when it changed, then 4. The status of the last delivery.
  nexa::sLONG ChangeSelection(nexa::sLONG row, nexa::sLONG kind, bool send);
  void ClearSelection(bool invalidate);
  bool SelectAll();
  // Follows what changed the selection or the user set behind the list's back (a method, a
  // command): whether the list changed.
  bool SyncWithSelection();
  void ScrollToRow(nexa::sLONG row);
  void ScrollToSelection();
  // Served by the next SyncWithSelection: the row (-1: the chosen ones) into view, or to the top.
  void RequestScroll(nexa::sLONG row, bool top);

  // --- the user's input ---
  // A press on the rows or below them; false when it was elsewhere (an object of another band
  // takes it).
  bool MouseDown(const VListMouse& mouse);
  bool ClickOnRow(const VListMouse& mouse, nexa::sLONG row, bool alreadySelected);
  bool DoubleClickOnRow(nexa::sLONG row);
  void ClickOutsideRows(const VListMouse& mouse);
  // A key, at the tick it came: whether the list took it.
  bool KeyDown(nexa::uLONG key, nexa::UniChar character, bool shift, nexa::uLONG tick);
  // The first record of the selection whose indexed field of the detail band starts with the
  // text becomes the chosen row.
  bool TypeAhead(const nexa::VString& text);
  // A click kept to see whether a second one follows: handled as a click once the double-click
  // time has passed.
  bool HasPendingClick() const { return fHasPendingClick; }
  void CheckPendingClick(nexa::uLONG8 nowMilliseconds);

  // --- entering a row in place ---
  bool EnterRow(nexa::sLONG row);
  bool EnterRowForEditing(nexa::sLONG row);
  bool LeaveRow(bool save);
  void SaveEnteredRecord();

  // --- records ---
  bool DeleteRecordAt(nexa::sLONG row);
  // Asks first when told to; whether the chosen records went.
  bool DeleteSelection(bool ask);
  void AfterDelete();
  bool AddRecordInList();
  // The row's record (or a new one) in the detail form: whether a detail form shows it (one
  // run over the list: whether its entry was accepted).
  bool OpenRow(nexa::sLONG row, bool modify);
  bool AddRecordInDetail();
  // The record of a row (a new record) made ready for the detail form.
  virtual bool PrepareRowRecord(nexa::sLONG row, bool modify);
  virtual bool PrepareNewRecord();
  // How a row reaches the detail form (a detail form already open over the list, else a new
  // one): the input forms install it.
  using RowEditor = bool (*)(IListContext& list, bool add, nexa::sLONG row, bool modeFlag, nexa::sLONG optionA,
                             nexa::sLONG optionB);
  static void SetRowEditor(RowEditor editor);

  // --- the list's side of the row editing ---
  bool GotoRow(nexa::sLONG row, bool modeFlag, bool refresh) override;
  bool NewRow(bool refresh) override;
  saisierec* GetListInputController() override { return GetInputController(); }
  VDBTableContext* GetListTableContext() override { return fTableContext; }
  VCurrentForm* GetRecordForm() override { return detailForm.Get(); }
  bool EditRow(nexa::sLONG row, bool modeFlag, nexa::sLONG option) override;
  bool AddRow(nexa::sLONG option) override;
  void RecordFormClosed(bool added) override;
  // Events 4, 13, 25, 26 and 31 go through the input controller; the status.
  nexa::sLONG DeliverListEvent(nexa::sLONG code);

  // The double-click time given in ticks, in milliseconds, fractions kept.
  static double TicksToMilliseconds(double ticks) { return ticks / 60.0 * 1000.0; }
  // The system's double-click time in ticks.
  static nexa::sLONG GetDoubleClickTicks();

 protected:
  void FormLoaded(nexa::sWORD geometry[23]) override;
  void SetEnteredRow(nexa::sLONG row) { fEnteredRow = row; }

 private:
  VUserSet* GetHighlightSet(bool create) const;
  nexa::sLONG RecordNumberAt(nexa::sLONG row) const;
  bool LoadRow(nexa::sLONG row);
  nexa::sLONG SendBandEvent(EBand band, nexa::sLONG code);
  void InvalidateRow(nexa::sLONG row);
  void InvalidateDetail();
  void RestoreCurrentRecord(nexa::sLONG index);

  VDBTableContext* fTableContext = nullptr;  // not retained
  nexa::sLONG fDrawingRow = -1;
  nexa::sLONG fEnteredRow = -1;
  nexa::sLONG fSelectedRow = -1;
  nexa::sLONG fRowBeingEntered = -1;
  // The record the list added for entry in place, while its row is entered.
  nexa::sLONG fRecordAddedInPlace = -1;
  nexa::sLONG fSelectionStamp = -1;
  nexa::uLONG fHighlightStamp = 0;
  bool fStopEvents = false;
  std::set<nexa::sLONG> fUnloadable;
  nexa::sLONG fPendingScrollKind = 0;
  nexa::sLONG fPendingScrollRow = -1;
  bool fHasPendingClick = false;
  VListMouse fPendingClick;
  nexa::uLONG8 fPendingClickTime = 0;
  nexa::VString fTypedText;
  nexa::uLONG fLastKeyTick = 0;
  nexa::sLONG fRowLoads = 0;
};
