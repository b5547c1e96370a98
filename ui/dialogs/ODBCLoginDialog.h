#pragma once
// The "ODBC Login" dialog as a window of the program's dialogs: the user and the system data
// sources of the driver manager in two pop-up menus, the address of a server, the servers the
// remote shortcut files name (Find asks the network for those that answer instead), the user name
// and the password. Choosing in a list makes its source the one connected to; choosing a server
// puts its address in the address box, and an address there connects to that server. Refresh
// reads the lists again.
#include "sql/odbc/SQLConnectDelegate.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class SQLConnectDelegate : public IQzDialogDelegate {
 public:
  explicit SQLConnectDelegate(const ODBCLoginWindowCall& call);

  void DialogCreated(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  // An accept with no source chosen (both lists empty, no address) is refused.
  bool CanAccept(VQzDialog* dialog) override;
  void DialogAccepted(VQzDialog* dialog) override;

  const ODBCLoginWindowAnswer& GetAnswer() const { return fAnswer; }

 private:
  enum EKind { kNone, kUserSource, kSystemSource };
  void FillLists(VQzDialog* dialog);
  void FillTargets(VQzDialog* dialog);
  nexa::VString ChosenSource(VQzDialog* dialog) const;

  ODBCLoginWindowCall fCall;
  EKind fKind = kNone;
  ODBCLoginWindowAnswer fAnswer;
};

// The dialog shown modally; not shown (answer.shown false) when nobody is at the screen or the
// program's dialogs are missing.
ODBCLoginWindowAnswer RunODBCLoginWindow(const ODBCLoginWindowCall& call);
