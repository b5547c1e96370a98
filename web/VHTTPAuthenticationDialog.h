#pragma once
// The dialog that asks the user for the credentials a server or a proxy wants, on the form
// "HTTPAuthentication" of the program's dialogs: it names the realm and the server, and takes a
// user name and a password. The HTTP client asks it when a method allowed the dialog.
#include <string>
#include <utility>

#include "ui/dialogs/IQzDialogDelegate.h"

class VHTTPAuthenticationDialog : public IQzDialogDelegate {
 public:
  VHTTPAuthenticationDialog(std::string realm, std::string serverURL)
      : fRealm(std::move(realm)), fServerURL(std::move(serverURL)) {}

  void DialogCreated(VQzDialog* dialog) override;
  // Only with a user name.
  bool CanAccept(VQzDialog* dialog) override;

  const std::string& GetUserName() const { return fUserName; }
  const std::string& GetPassword() const { return fPassword; }

 private:
  std::string fRealm;
  std::string fServerURL;
  std::string fUserName;
  std::string fPassword;
};

// Runs the dialog modally; false when the user cancelled (or nobody can answer). The HTTP
// client's runner unless another is installed.
bool ShowAuthenticationDialog(const std::string& realm, const std::string& serverURL, void* parentWindow,
                              std::string& userName, std::string& password);
