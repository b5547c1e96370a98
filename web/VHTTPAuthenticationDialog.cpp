#include "web/VHTTPAuthenticationDialog.h"

#include <utility>

#include "platform/fundus/VString.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::VString;

void VHTTPAuthenticationDialog::DialogCreated(VQzDialog* dialog) {
  dialog->SetTextVariable(VString("vusername"), VString(fUserName.c_str()));
  dialog->SetTextVariable(VString("vpassword"), VString(fPassword.c_str()));
  dialog->SetTextVariable(VString("vrealm"), VString(fRealm.c_str()));
  dialog->SetTextVariable(VString("vdomain"), VString(fServerURL.c_str()));
}

bool VHTTPAuthenticationDialog::CanAccept(VQzDialog* dialog) {
  VString user, password;
  dialog->GetTextVariable(VString("vusername"), user);
  dialog->GetTextVariable(VString("vpassword"), password);
  fUserName = user.ToUTF8();
  fPassword = password.ToUTF8();
  return !fUserName.empty();
}

bool ShowAuthenticationDialog(const std::string& realm, const std::string& serverURL, void*, std::string& userName,
                              std::string& password) {
  VHTTPAuthenticationDialog delegate(realm, serverURL);
  if (RunProgramDialogForm(VString("HTTPAuthentication"), VString(), delegate) != 1) return false;
  userName = delegate.GetUserName();
  password = delegate.GetPassword();
  return !userName.empty();
}
