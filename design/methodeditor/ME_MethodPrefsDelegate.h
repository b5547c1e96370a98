#pragma once
// The properties of one project method ("Proc_Info"): its name, whether it is invisible,
// offered as a web service and in the WSDL, available through the action URL and through SQL,
// shared with components, executed on the server, and exposed through REST (a target and a
// table). The owner and privileges groups are kept as they are.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VMethodList;
class VQzDatabase;

struct MethodPrefs {
  nexa::VString name;
  bool invisible = false, webService = false, wsdl = false, actionURL = false, shared = false, sql = false,
       onServer = false;
  nexa::sLONG restTarget = 0;  // 0: not exposed
  nexa::sWORD restTable = 0;
};

// The method's properties as its record holds them; false when the list has no such method.
bool ReadMethodPrefs(const VMethodList& list, nexa::sLONG id, MethodPrefs& out);
// 0 when the name may be the method's; else the item of string list 172 that refuses it: 3 an
// empty name, 1 the name of another project method (its own name, in any case, is accepted).
nexa::sLONG CheckMethodName(const VMethodList& list, nexa::sLONG id, const nexa::VString& name);
// Renames the method when its name changed and stores the attributes; false when the list
// refused either.
bool StoreMethodPrefs(VMethodList& list, nexa::sLONG id, const MethodPrefs& prefs);

class ME_MethodPrefsDelegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  ME_MethodPrefsDelegate(VQzDatabase* database, nexa::sLONG methodID);
  const MethodPrefs& GetPrefs() const { return fPrefs; }

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  bool CanAccept(VQzDialog* dialog) override;

 private:
  VQzDatabase* fDatabase;  // not owned
  nexa::sLONG fMethodID;
  bool fKnown = false;     // the method's record was found
  MethodPrefs fPrefs;      // as last accepted (the name: the last one checked)
  std::vector<nexa::sLONG> fTables;  // the table of each item of "Lst_tables"
};

// The dialog, modal, on the method; when accepted, the properties are stored and `outName` has
// the (new) name. False when cancelled or refused.
bool OpenMethodPrefsDialog(VQzDatabase* database, nexa::sLONG methodID, nexa::VString* outName);
