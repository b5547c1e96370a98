#pragma once
// The login of a database that asks for passwords: first without asking (the credentials of the
// start-up parameters, of the database's shortcut, or its default user), else the login dialog
// (form "PassBootList" listing the users, or "PassBootNoList" with a name entry), whose password
// check is "C_LOGIN". A remembered password goes to the database's shortcut as its digest only.
#include <filesystem>
#include <vector>

#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VDatabaseStartupParameters;
class VQzDatabase;

constexpr nexa::sWORD kLoginCancelled = -128;
constexpr nexa::sWORD kLoginRefused = static_cast<nexa::sWORD>(55558);

// The login settings of a database (its user-interface preferences).
struct QzLoginPreferences {
  bool displayList = true;
  nexa::sLONG defaultUser = 0;
  bool canChangePassword = false;
  bool sortList = true;
};
QzLoginPreferences ReadLoginPreferences(VQzDatabase* database);

// The icon of a user of the list: 900 the designer (1), 902 the administrator (2), 903 another
// user, 901 a group (an id of 0 or less).
nexa::sLONG LoginIconOf(nexa::sLONG id);

struct QzLoginListItem {
  nexa::VString name;
  nexa::sLONG id;  // groups negative
  nexa::sLONG icon;
};

class PassDelegate : public IQzDialogDelegate {
 public:
  PassDelegate(VQzDatabase* database, const nexa::VString& userName, bool nameEditable, bool showList,
               VDatabaseStartupParameters* parameters);
  virtual ~PassDelegate();
  PassDelegate(const PassDelegate&) = delete;
  PassDelegate& operator=(const PassDelegate&) = delete;

  // The user the start-up parameters (or the database's shortcut) log in; 0 when none.
  nexa::sLONG TryStartupLogin();
  void ReadShortcutLogin();
  void FillUserList(VQzDialog* dialog);
  // "C_LOGIN": 0 logged in, 1 unknown name, 2 wrong password; the secret is the digest when
  // isDigest. The delegate keeps the user, the name and the digest or password.
  nexa::sLONG CheckLogin(const nexa::VString& name, const nexa::VString& secret, bool isDigest);

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  // An accept without a user logged in checks the name and password typed first.
  bool CanAccept(VQzDialog* dialog) override;
  void DialogAccepted(VQzDialog* dialog) override;

  nexa::sLONG GetResultUser() const { return fResultUser; }
  bool ShowsList() const { return fShowList; }
  const std::vector<QzLoginListItem>& GetListItems() const { return fItems; }
  // The remember box is offered for a database of a server (tests may offer it for any).
  void SetOffersRemember(bool offers) { fOffersRemember = offers; }
  // Where shortcuts are read and written; empty: the local favourites folder.
  void SetShortcutFolder(const std::filesystem::path& folder) { fShortcutFolder = folder; }
  VDatabaseStartupParameters* GetParameters() const { return fParameters; }

 private:
  VQzDatabase* fDatabase;
  nexa::VString fUserName, fPassword, fDigest;
  bool fNameEditable;
  bool fShowList;
  bool fOffersRemember;
  VDatabaseStartupParameters* fParameters;  // not owned; may be replaced by new ones (then owned)
  bool fOwnsParameters = false;
  bool fLoginDone = false;
  bool fDigestGiven = true;
  std::vector<QzLoginListItem> fItems;
  nexa::sLONG fMatchedUser = 0;
  nexa::sLONG fResultUser = 0;
  VQzDialog* fDialog = nullptr;
  std::filesystem::path fShortcutFolder;
};

// The delegate of the running login; null outside one.
PassDelegate* GetCurrentLoginDelegate();
// "C_LOGIN" as the login forms call it: without a running login, 1 and nothing changes.
nexa::sLONG LoginNativeCheck(const nexa::VString& name, const nexa::VString& secret, bool isDigest);

// The dialog; the user logged in, 0 when none. A delegate made by the caller may be given (tests).
nexa::sLONG RunLoginDialog(VQzDatabase* database, const nexa::VString& userName, bool nameEditable, bool showList,
                           VDatabaseStartupParameters* parameters, PassDelegate* delegate = nullptr);
// 0 a user is logged in; -128 none (cancelled); 55558 the security manager refused the user (it
// went between its authentication and its login). The dialog, when it shows, may run a delegate
// made by the caller.
nexa::sWORD LoginToDatabase(VQzDatabase* database, bool alwaysAsk, VDatabaseStartupParameters* parameters,
                            PassDelegate* delegate = nullptr);
// The database opening asks this login when its structure uses passwords.
void InstallLoginDialog();
