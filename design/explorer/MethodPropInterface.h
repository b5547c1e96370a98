#pragma once
// The dialog that sets one property of every project method whose name matches a pattern at
// once ("Proc_Info_All"): invisible, offered to web requests, as a SOAP web service, in the WSDL,
// shared with components, through SQL, executed on the server.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VQzDatabase;

class MethodPropInterface : public nexa::VObject, public IQzDialogDelegate {
 public:
  explicit MethodPropInterface(VQzDatabase* database);
  // The property names of the popup, in its order.
  const std::vector<nexa::VString>& GetNames() const { return fNames; }
  void SetDatabase(VQzDatabase* database) { fDatabase = database; }

  void DialogCreated(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;

 private:
  VQzDatabase* fDatabase;  // not owned
  std::vector<nexa::VString> fNames;
};

// The property code of a popup position: positions 6 and 7 skip the trash mark (code 6).
nexa::sLONG MethodPropertyCodeOfPosition(nexa::sLONG position);
// Sets the property on every matching project method; an empty pattern does nothing. The ids of
// the methods whose flag changed.
std::vector<nexa::sLONG> ApplyMethodProperty(VQzDatabase* database, nexa::sLONG code, bool value,
                                             const nexa::VString& pattern);
// The dialog, modal, on the database's methods; refused with an alert where the structure may
// not change.
void OpenMethodPropertiesDialog(VQzDatabase* database);
