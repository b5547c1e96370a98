#pragma once
// What a list of records (a list form, a selection list box) offers to send its user from a row
// to the record form: its row's record or a new one made current, the form and table behind it,
// and the two requests that open a record form over the list.
#include "platform/fundus/Kernel.h"

class saisierec;
class VCurrentForm;
class VDBTableContext;

class IListContext {
 public:
  virtual ~IListContext() = default;
  // The row's record current, for modification when the flag is set; refresh: the list lets go
  // of what it was entering and shows the change. False when the record cannot be had.
  virtual bool GotoRow(nexa::sLONG row, bool modeFlag, bool refresh) = 0;
  // A new record current.
  virtual bool NewRow(bool refresh) = 0;
  // The input form controller that shows the list.
  virtual saisierec* GetListInputController() = 0;
  // The table context of the list's selection.
  virtual VDBTableContext* GetListTableContext() = 0;
  // The form a record opens in; null for the table's default.
  virtual VCurrentForm* GetRecordForm() = 0;
  // The row's record in the record form (-1: the row of the record a record form open over the
  // list shows): whether a record form shows it.
  virtual bool EditRow(nexa::sLONG row, bool modeFlag, nexa::sLONG option) = 0;
  // A new record in the record form.
  virtual bool AddRow(nexa::sLONG option) = 0;
  // What the list takes back once a record form run over it closed (a record added or not).
  virtual void RecordFormClosed(bool added) = 0;
};
