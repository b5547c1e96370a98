#pragma once
// The record list controller: a table's selection shown in its list form, one row per record
// between the header band and the break and footer bands. Only the visible rows are drawn, each
// by loading its record in turn and drawing the detail band's objects once per row. Rows are
// chosen by click, shift-click (a range from the last clicked row) and control-click (one row
// on or off), and by the arrow keys; the chosen records are the table's "UserSet". A
// double-click opens the record in the input form; Enter ends the list accepted, Escape and the
// close box cancelled.
#include <memory>
#include <set>

#include "forms/saisierec.h"
#include "platform/pictor/VRect.h"

class VCurrentForm;
class VDBTableContext;
class VFormListContext;
class VObjectRecord;
namespace nexa {
class VGraphicContext;
}

class saisierec_list : public saisierec {
 public:
  // selectionMode: 0 no selection of its own, 1 one row, 2 rows held in the user set.
  saisierec_list(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* tableContext, bool modify,
                 nexa::sLONG selectionMode);
  ~saisierec_list() override;

  // Loads the list form; false (with the reason in the form's load error) when it does not load.
  bool LoadListForm(const VCurrentForm& listForm);
  VFormListContext* GetList() const { return fList.get(); }
  VDBTableContext* GetTableContext() const { return fTableContext; }
  // The form a double-click opens a record in.
  void SetInputForm(const VCurrentForm* form) { fInputForm = form; }

  // --- bands and rows, in the window's content ---
  nexa::sLONG GetRowCount() const;
  nexa::GReal GetRowHeight() const;
  nexa::GReal GetHeaderBottom() const;
  // The detail band ends where the break and footer bands begin, at the bottom of the content.
  nexa::GReal GetDetailBottom() const;
  void SetContentSize(nexa::GReal width, nexa::GReal height);
  // The first row shown at the top of the detail band, and the number of rows that fit.
  nexa::sLONG GetFirstVisibleRow() const { return fFirstRow; }
  nexa::sLONG GetVisibleRowCapacity() const;
  void ScrollToRow(nexa::sLONG row);
  // Brings the row into view when it is not.
  void ShowRow(nexa::sLONG row);
  // The row under a point of the content, -1 outside the rows.
  nexa::sLONG RowAt(const nexa::VPoint& point) const;
  nexa::VRect GetRowRect(nexa::sLONG row) const;

  // --- selection ---
  bool IsRowSelected(nexa::sLONG row) const;
  // A click on a row: alone, extending from the anchor row (shift) or toggling it (control);
  // the form hears of the change.
  void ClickRow(nexa::sLONG row, bool extend, bool toggle);
  // The row alone is chosen (-1: none), without telling the form.
  void SelectOnly(nexa::sLONG row);
  // Opens the row's record in the input form; with modification, an accepted entry saves it.
  bool OpenRow(nexa::sLONG row);
  // The records loaded to draw rows since the list showed.
  nexa::sLONG GetRowLoadCount() const { return fRowLoads; }

  // The header, the visible rows and the footer.
  void DrawList(nexa::VGraphicContext* gc);

  // The list's own handling of its window's events and close box.
  bool DispatchListEvent(nexa::VEvent* event);
  bool HandleListCloseBox();

 private:
  enum class EBand { kHeader, kDetail, kFooter };
  EBand BandOf(const VObjectRecord* record) const;
  void DrawBandObjects(nexa::VGraphicContext* gc, EBand band, nexa::GReal dy);
  bool LoadRow(nexa::sLONG row);
  // Event 5 (8) to the objects of the header (detail) band, then to the form method; the first
  // answer that is not 0.
  nexa::sLONG SendBandEvent(EBand band, nexa::sLONG code);
  void Invalidate();
  void HandleListKey(nexa::VKeyEvent* event);
  void HandleListMouseDown(nexa::VMouseEvent* event);
  void SyncUserSet();
  // kind 0: the row alone; 1: the row on or off; 2: the rows from the anchor to it. With send,
  // the form hears of a change (31).
  void ChangeSelection(nexa::sLONG row, int kind, bool send);

  std::unique_ptr<VFormListContext> fList;
  VDBTableContext* fTableContext;  // not retained
  const VCurrentForm* fInputForm = nullptr;
  bool fModify;
  nexa::sLONG fSelectionMode;
  std::set<nexa::sLONG> fSelected;
  nexa::sLONG fAnchor = -1;
  nexa::sLONG fFirstRow = 0;
  nexa::GReal fWidth = 0, fHeight = 0;
  nexa::sLONG fRowLoads = 0;
  std::set<nexa::sLONG> fUnloadable;
  bool fStopEvents = false;  // a method stopped the drawing events
};

// Shows the table context's selection in the list form until the user ends the list: true when
// it was accepted. Without a window server or when the form does not load, false at once.
bool RunSelectionList(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* tableContext,
                      const VCurrentForm& listForm, const VCurrentForm& inputForm, bool modify,
                      nexa::sLONG selectionMode);
