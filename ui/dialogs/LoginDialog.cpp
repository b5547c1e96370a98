#include "ui/dialogs/LoginDialog.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "database/VDatabaseServices.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "database/VQzFavoritesManager.h"
#include "forms/input/InputForms.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "lists/VTree.h"
#include "runtime/StandardFolder.h"
#include "security/VSecurityManager.h"
#include "app/base/VQzDialogResponder.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The platform's user-interface preferences of a database.
const char* const kInterfacePath = "com.qz.deskrun/user_interface";
PassDelegate* gCurrentLogin = nullptr;

VSecurityManager* SecurityOf(VQzDatabase* database) { return database ? database->GetSecurityManager() : nullptr; }

// The user a name and a secret log in (0 when none); status 0, 1 or 2.
sLONG Authenticate(VQzDatabase* database, const VString& name, const VString& secret, bool isDigest,
                   sLONG* status = nullptr) {
  if (status) *status = 1;
  VSecurityManager* security = SecurityOf(database);
  if (!security) return 0;
  return isDigest ? security->FindUserByNameAndDigest(name, secret, status)
                  : security->FindUserByNameAndPassword(name, secret, status);
}

}  // namespace

QzLoginPreferences ReadLoginPreferences(VQzDatabase* database) {
  QzLoginPreferences p;
  const VPreferences* preferences = database ? database->GetPreferences() : nullptr;
  if (!preferences) return p;
  p.displayList = preferences->GetBooleanPref(kInterfacePath, "display_list", true);
  p.defaultUser = preferences->GetLongPref(kInterfacePath, "default_user", 0);
  p.canChangePassword = preferences->GetBooleanPref(kInterfacePath, "can_change_password", false);
  p.sortList = preferences->GetBooleanPref(kInterfacePath, "sort_list", true);
  return p;
}

sLONG LoginIconOf(sLONG id) {
  if (id <= 0) return 901;
  if (id == 1) return 900;
  if (id == 2) return 902;
  return 903;
}

PassDelegate* GetCurrentLoginDelegate() { return gCurrentLogin; }

sLONG LoginNativeCheck(const VString& name, const VString& secret, bool isDigest) {
  // Outside a login nobody may be checked, and nothing is kept.
  return gCurrentLogin ? gCurrentLogin->CheckLogin(name, secret, isDigest) : 1;
}

// --- the delegate ----------------------------------------------------------------------------

PassDelegate::PassDelegate(VQzDatabase* database, const VString& userName, bool nameEditable, bool showList,
                           VDatabaseStartupParameters* parameters)
    : fDatabase(database),
      fUserName(userName),
      fNameEditable(nameEditable),
      fShowList(showList),
      fOffersRemember(database && database->IsRemote()),
      fParameters(parameters) {}

PassDelegate::~PassDelegate() {
  if (fOwnsParameters && fParameters) fParameters->Release();
}

sLONG PassDelegate::TryStartupLogin() {
  if (!fParameters) return fResultUser;
  VString user;
  fParameters->GetCredentials(user, fPassword, fDigest);
  if (fUserName.IsEmpty() && fPassword.IsEmpty() && fDigest.IsEmpty()) {
    ReadShortcutLogin();
    fParameters->GetCredentials(user, fPassword, fDigest);
    if (fUserName.IsEmpty()) fUserName = user;
  }
  if (!fUserName.IsEmpty()) {
    fShowList = false;
    fResultUser = fDigest.IsEmpty() ? Authenticate(fDatabase, fUserName, fPassword, false)
                                    : Authenticate(fDatabase, fUserName, fDigest, true);
  }
  return fResultUser;
}

void PassDelegate::ReadShortcutLogin() {
  if (!fParameters) return;
  const std::string database = fs::path(fParameters->fStructureFile.ToUTF8()).stem().string();
  const fs::path folder = fShortcutFolder.empty() ? GetStandardFolder(14, false, nullptr) : fShortcutFolder;
  std::error_code error;
  if (database.empty() || folder.empty() || !fs::is_directory(folder, error)) return;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".QzLink" || entry.path().stem().string() != database) continue;
    VString user, password, digest;
    if (::ReadShortcutLogin(entry.path(), user, password, digest)) {
      fParameters->SetCredentials(user, password, digest);
      return;
    }
  }
}

void PassDelegate::FillUserList(VQzDialog* dialog) {
  const QzLoginPreferences preferences = ReadLoginPreferences(fDatabase);
  fItems.clear();
  if (VSecurityManager* security = SecurityOf(fDatabase)) {
    for (const auto& [id, name] : security->GetUsersOrGroups(0)) fItems.push_back({name, id, LoginIconOf(id)});
    // Groups are listed by negative numbers, which tell them from users.
    for (const auto& [id, name] : security->GetUsersOrGroups(1)) {
      const sLONG listed = id > 0 ? -id : id;
      fItems.push_back({name, listed, LoginIconOf(listed)});
    }
  }
  if (preferences.sortList)
    std::stable_sort(fItems.begin(), fItems.end(),
                     [](const QzLoginListItem& a, const QzLoginListItem& b) { return a.name.CompareToString(b.name) < 0; });
  if (!dialog) return;
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  auto names = VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("aUsers"), 5));
  VDataSource_array array(names.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  sLONG selected = 0;
  for (size_t i = 0; i < fItems.size(); ++i) {
    list->AppendItem(fItems[i].name, fItems[i].id);
    array.AppendText(fItems[i].name);
    if (!fUserName.IsEmpty() && fItems[i].name.EqualToString(fUserName)) selected = sLONG(i + 1);
  }
  array.SetSelectedElement(sWORD(selected));
  array.Commit();  // handed back before the dialog refreshes
  dialog->SetLongVariable(VString("listpass"), list->GetListRef());
  dialog->MarkVariablesChanged();
}

sLONG PassDelegate::CheckLogin(const VString& name, const VString& secret, bool isDigest) {
  sLONG status = 1;
  const sLONG user = Authenticate(fDatabase, name, secret, isDigest, &status);
  fResultUser = status == 0 ? user : 0;
  fUserName = name;
  fPassword.Clear();
  fDigest.Clear();
  if (isDigest)
    fDigest = secret;
  else
    fPassword = secret;
  fDigestGiven = isDigest;
  fLoginDone = true;
  return status;
}

void PassDelegate::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  dialog->SetLongVariable(VString("cbRememberPassword"), 0);
  dialog->SetObjectVisible(VString("cbRememberPassword"), false, fOffersRemember);
  if (dialog->HasObject(VString("username"))) {
    dialog->SetObjectEnabled(VString("username"), false, fNameEditable);
    if (!fUserName.IsEmpty()) dialog->SetTextVariable(VString("username"), fUserName);
  } else {
    FillUserList(dialog);
  }
  if (!ReadLoginPreferences(fDatabase).canChangePassword) dialog->SetObjectVisible(VString("bChange"), false, false);
  if (!fUserName.IsEmpty()) fMatchedUser = Authenticate(fDatabase, fUserName, fPassword, false);
  if (fOffersRemember) dialog->SetLongVariable(VString("cbRememberPassword"), fMatchedUser != 0 ? 1 : 0);
  dialog->SetTextVariable(VString("vPassword"), VString());
}

void PassDelegate::DialogOpened(VQzDialog* dialog) {
  // A picture of the application's own replaces the standard one.
  std::error_code error;
  const std::string resources = fDatabase ? fDatabase->GetResourcesFolder() : std::string();
  if (!resources.empty() && fs::exists(fs::path(resources) / "Images" / "LoginImage.png", error)) {
    dialog->SetObjectVisible(VString("_icon"), false, false);
    dialog->SetObjectVisible(VString("Custom_Image"), false, true);
  } else {
    dialog->SetObjectVisible(VString("Custom_Image"), false, false);
  }
}

bool PassDelegate::CanAccept(VQzDialog* dialog) {
  // The forms have no method of their own here: the name and password typed are checked now.
  VString name, password;
  if (dialog->HasObject(VString("username"))) {
    dialog->GetTextVariable(VString("username"), name);
  } else {
    auto names = VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("aUsers"), 4));
    VDataSource_array array(names.Get());
    const sLONG selected = array.GetSelectedElement();
    if (selected >= 1 && selected <= sLONG(fItems.size())) name = fItems[size_t(selected - 1)].name;
  }
  dialog->GetTextVariable(VString("vPassword"), password);
  const sLONG status = CheckLogin(name, password, false);
  // The typed password is not kept in the form once checked.
  dialog->SetTextVariable(VString("vPassword"), VString());
  return status == 0;
}

void PassDelegate::DialogAccepted(VQzDialog* dialog) {
  if (!fResultUser) return;
  const bool remember = fOffersRemember && dialog->GetLongVariable(VString("cbRememberPassword")) != 0;
  VSecurityManager* security = SecurityOf(fDatabase);
  // What is remembered stands for the password with this structure's verifier only: the key its
  // login proves (never the password, nor anything the structure or the passwords file holds).
  VString key = fDigest;
  if (key.IsEmpty() && security && !fPassword.IsEmpty()) key = security->MakeRememberedLogin(fResultUser, fPassword);
  if (fParameters) {
    if (!fLoginDone) {
      if (!key.IsEmpty())
        fParameters->SetCredentials(fUserName, VString(), key);
      else
        fResultUser = 0;
    }
    if (!remember) {
      fParameters->SetCredentials(VString(), VString(), VString());
      return;
    }
  } else if (!remember) {
    return;
  }
  if (!fParameters) {
    fParameters = new VDatabaseStartupParameters;
    fOwnsParameters = true;
    if (fDatabase) fParameters->fStructureFile = fDatabase->GetStructureFile();
  }
  // Only the key is remembered: the shortcut's "password" stays empty.
  if (security) security->GetUserName(fResultUser, fUserName);
  fDigest = key;
  fParameters->SetCredentials(fUserName, VString(), fDigest);
  SaveDatabaseShortcut(*fParameters, fShortcutFolder);
}

// --- the login -------------------------------------------------------------------------------

sLONG RunLoginDialog(VQzDatabase* database, const VString& userName, bool nameEditable, bool showList,
                     VDatabaseStartupParameters* parameters, PassDelegate* given) {
  std::unique_ptr<PassDelegate> owned;
  PassDelegate* delegate = given;
  if (!delegate) {
    owned = std::make_unique<PassDelegate>(database, userName, nameEditable, showList, parameters);
    delegate = owned.get();
  }
  PassDelegate* previous = gCurrentLogin;
  gCurrentLogin = delegate;
  sLONG user = delegate->TryStartupLogin();
  if (!user) {
    VQzDatabase* dialogs = GetDialogDatabase();
    // A name already given shows the name form.
    VQzDialog* dialog = NewDialogFromForm(dialogs ? dialogs : database,
                                          VString(delegate->ShowsList() ? "PassBootList" : "PassBootNoList"),
                                          delegate, false);
    if (dialog) {
      dialog->OpenWindow(1, 0);
      dialog->RunModalLoop();
      if (dialog->IsAccepted()) user = delegate->GetResultUser();
      VQzDialog::CloseAndReleaseDialog(&dialog);
    }
  }
  gCurrentLogin = previous;
  return user;
}

sWORD LoginToDatabase(VQzDatabase* database, bool alwaysAsk, VDatabaseStartupParameters* parameters,
                      PassDelegate* delegate) {
  VSecurityManager* security = SecurityOf(database);
  if (!security) return kLoginCancelled;
  const QzLoginPreferences preferences = ReadLoginPreferences(database);
  VString userName, password, digest;
  bool nameEditable = true;
  bool showList = preferences.displayList;
  sLONG user = 0;
  bool credentialsGiven = false;
  // Shift held while the database opened: the dialog, whatever would log in by itself.
  if (!(parameters && parameters->fOpenLoginDialog)) {
    if (parameters) parameters->GetCredentials(userName, password, digest);
    credentialsGiven = !userName.IsEmpty();
    if (userName.IsEmpty() && !alwaysAsk) {
      VString name;
      if (preferences.defaultUser != 0 && security->GetUserName(preferences.defaultUser, name)) {
        userName = name;
        showList = false;
        nameEditable = false;
      }
    }
    if (!userName.IsEmpty())
      user = password.IsEmpty() && !digest.IsEmpty() ? Authenticate(database, userName, digest, true)
                                                     : Authenticate(database, userName, password, false);
  }
  if (!user) user = RunLoginDialog(database, userName, nameEditable, showList, parameters, delegate);
  // Nobody answered the dialog, nor could (a service, a run without display or event script): the
  // database does not open, and whoever started it is told why and how it would.
  if (!user && parameters && !IsFormUserPresent() && !GetDialogResponder()) {
    if (credentialsGiven && password.IsEmpty() && digest.IsEmpty())
      std::cerr << "qzdeskrun: the user \"" << userName.ToUTF8()
                << "\" was given no password: it is read from --password-file FILE or QZ_PASSWORD\n";
    else if (credentialsGiven)
      std::cerr << "qzdeskrun: the user \"" << userName.ToUTF8() << "\" and the password given do not log in\n";
    else
      std::cerr << "qzdeskrun: the database's users have passwords and nobody is there to answer the login "
                   "dialog: a service (-s) or a run without a display logs in as --user NAME, the password read "
                   "from --password-file FILE or QZ_PASSWORD, or by the database's shortcut\n";
  }
  if (!user) return kLoginCancelled;
  return security->SetProcessUser(user) ? 0 : kLoginRefused;
}

void InstallLoginDialog() {
  GetDatabaseServices().runLoginDialog = [](VQzDatabase& database, VDatabaseStartupParameters* parameters) {
    return LoginToDatabase(&database, false, parameters);
  };
}
