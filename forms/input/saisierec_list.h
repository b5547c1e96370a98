#pragma once
// The record list controller: a table's selection shown in its list form in a window of its own
// (the rows, their choice and their keys are the list context's). A double-click opens the
// record in the input form; Enter ends the list accepted, Escape and the close box cancelled.
#include <memory>

#include "forms/saisierec.h"

class VCurrentForm;
class VDBTableContext;
class VFormListContext;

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
  const VCurrentForm* GetInputForm() const { return fInputForm; }

  nexa::sLONG GetRowCount() const;
  // The first row shown at the top of the detail band, and the number of rows that fit.
  nexa::sLONG GetFirstVisibleRow() const;
  nexa::sLONG GetVisibleRowCapacity() const;
  bool IsRowSelected(nexa::sLONG row) const;
  // The records loaded to draw rows since the list showed.
  nexa::sLONG GetRowLoadCount() const;

  // The list's own handling of its window's events and close box.
  bool DispatchListEvent(nexa::VEvent* event);
  bool HandleListCloseBox();

 private:
  void HandleListKey(nexa::VKeyEvent* event);

  std::unique_ptr<VFormListContext> fList;
  VDBTableContext* fTableContext;  // not retained
  const VCurrentForm* fInputForm = nullptr;
};

// Installs what opens a list's rows in its detail form.
void InstallListForms();

// Shows the table context's selection in the list form until the user ends the list: true when
// it was accepted. Without a window server or when the form does not load, false at once.
bool RunSelectionList(VQzDatabase* database, VDBLanguageContext* context, VDBTableContext* tableContext,
                      const VCurrentForm& listForm, const VCurrentForm& inputForm, bool modify,
                      nexa::sLONG selectionMode);
