// The login of a database with passwords, through the program's own login forms (the dialog
// database built beside the program), answered by the scripted responder as nobody is at the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "security/VSecurityManager.h"
#include "ui/dialogs/LoginDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

const char* kLoginStructure = R"(<base name="Club" uuid="5A1E0C0DE0000000000000000000D1A3">
  <table name="Member"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class Login : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kLoginStructure);
    security = db->Database()->GetSecurityManager();
    adaID = security->AddUser(VString("Ada"), VString("secret"), VString());
    folder = fs::temp_directory_path() / ("qz-login-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    present = false;  // nobody at the screen: the responder answers
  }
  void TearDown() override {
    fs::remove_all(folder);
    CloseDialogSession();
  }
  VRefPtr<VDatabaseStartupParameters> Parameters(const char* user, const char* password, const char* digest) {
    auto p = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
    p->fStructureFile = VString((folder / "Club.QZB").string().c_str());
    p->SetCredentials(VString(user), VString(password), VString(digest));
    return p;
  }
  static QzDialogAnswer Typed(const char* name, const char* password, bool remember = false) {
    QzDialogAnswer a;
    a.hit = "bOK";
    a.values = {{"username", VString(name)}, {"vPassword", VString(password)}};
    if (remember) a.values.emplace_back("cbRememberPassword", VString("1"));
    return a;
  }

  VSecurityManager* security = nullptr;
  sLONG adaID = 0;
  fs::path folder;
};

TEST(LoginIcons, TheDesignerTheAdministratorOtherUsersAndGroups) {
  for (auto [id, icon] : {std::pair{1, 900}, {2, 902}, {3, 903}, {17, 903}, {0, 901}, {-4, 901}})
    EXPECT_EQ(LoginIconOf(id), icon) << id;
}

TEST_F(Login, StartUpCredentialsLogInWithoutTheDialogAndOthersAskForIt) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  struct Case {
    const char* user;
    const char* password;
    bool digest;
    sWORD error;
    size_t dialogs;
  };
  // The right password, the right digest: no dialog. A wrong one: the dialog, answered right.
  // An unknown name: the dialog, cancelled.
  for (const Case& c : {Case{"Ada", "secret", false, 0, 0}, Case{"Ada", "secret", true, 0, 0},
                        Case{"Ada", "wrong", false, 0, 1}, Case{"Nobody", "secret", false, kLoginCancelled, 1}}) {
    const size_t before = responder.GetRequests().size();
    const VString secret = c.digest ? security->MakeRememberedLogin(adaID, VString(c.password)) : VString(c.password);
    auto parameters = Parameters(c.user, c.digest ? "" : c.password, c.digest ? secret.ToUTF8().c_str() : "");
    if (c.error == 0 && c.dialogs) responder.Push(Typed("Ada", "secret"));
    if (c.error != 0) {
      QzDialogAnswer cancel;
      cancel.cancelled = true;
      responder.Push(cancel);
    }
    EXPECT_EQ(LoginToDatabase(db->Database(), false, parameters.Get()), c.error) << c.user << " " << c.password;
    EXPECT_EQ(responder.GetRequests().size() - before, c.dialogs) << c.user << " " << c.password;
    if (c.error == 0) {
      EXPECT_EQ(security->GetCurrentUserID(), adaID);
    }
  }
  // A name given shows the name form (the list form is not used).
  EXPECT_EQ(responder.GetRequests().back().form, "PassBootNoList");
  // Shift held while opening: the dialog even for credentials that would log in.
  auto shifted = Parameters("Ada", "secret", "");
  shifted->fOpenLoginDialog = true;
  const size_t before = responder.GetRequests().size();
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  responder.Push(cancel);
  EXPECT_EQ(LoginToDatabase(db->Database(), false, shifted.Get()), kLoginCancelled);
  EXPECT_EQ(responder.GetRequests().size() - before, 1u);
  EXPECT_EQ(responder.GetRequests().back().form, "PassBootList");
}

TEST_F(Login, AWrongPasswordKeepsTheDialogOpenUntilTheRightOne) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Typed("Ada", "guess"));
  responder.Push(Typed("Ada", "secret"));
  auto parameters = Parameters("Ada", "guess", "");
  EXPECT_EQ(LoginToDatabase(db->Database(), false, parameters.Get()), 0);
  EXPECT_EQ(responder.GetRequests().size(), 2u);
  // The password typed never shows in what the dialog hands over.
  for (const auto& request : responder.GetRequests()) EXPECT_TRUE(request.Text("vPassword").IsEmpty());
}

TEST_F(Login, TheUserListShowsUsersThenGroupsWithTheirIconsSorted) {
  PassDelegate delegate(db->Database(), VString(), true, true, nullptr);
  delegate.FillUserList(nullptr);
  std::vector<std::pair<std::string, sLONG>> seen;
  for (const auto& item : delegate.GetListItems()) seen.emplace_back(item.name.ToUTF8(), item.icon);
  ASSERT_EQ(seen.size(), 3u);
  // Sorted by name: Ada (903), the administrator (902), the designer (900).
  EXPECT_EQ(seen[0], (std::pair<std::string, sLONG>{"Ada", 903}));
  std::vector<sLONG> icons;
  for (const auto& [name, icon] : seen) icons.push_back(icon);
  std::sort(icons.begin(), icons.end());
  EXPECT_EQ(icons, (std::vector<sLONG>{900, 902, 903}));
}

TEST_F(Login, ARememberedPasswordReachesTheShortcutAsItsDigestOnly) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  responder.Push(Typed("Ada", "secret", true));
  auto parameters = Parameters("", "", "");
  PassDelegate delegate(db->Database(), VString("Ada"), true, false, parameters.Get());
  delegate.SetOffersRemember(true);
  delegate.SetShortcutFolder(folder);
  EXPECT_EQ(RunLoginDialog(db->Database(), VString("Ada"), true, false, parameters.Get(), &delegate), adaID);
  std::ifstream in(folder / "Club.QzLink");
  ASSERT_TRUE(in) << "the shortcut is written";
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  // The key the login proves with, which neither the structure nor its passwords file holds.
  const std::string digest = security->MakeRememberedLogin(adaID, VString("secret")).ToUTF8();
  ASSERT_EQ(digest.rfind("scram-key:", 0), 0u) << digest;
  EXPECT_NE(xml.find("md5_password=\"" + digest + "\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("password=\"\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("secret"), std::string::npos) << xml;
  // The next login of that database reads it: no dialog.
  auto next = Parameters("", "", "");
  PassDelegate reader(db->Database(), VString(), true, true, next.Get());
  reader.SetShortcutFolder(folder);
  EXPECT_EQ(reader.TryStartupLogin(), adaID);
}

// An administrator removes the user in the moment between the password's check and the login.
class RemovedOnAccept : public PassDelegate {
 public:
  RemovedOnAccept(VQzDatabase* database, VSecurityManager* security, sLONG removed)
      : PassDelegate(database, VString(), true, false, nullptr), fSecurity(security), fRemoved(removed) {}
  void DialogAccepted(VQzDialog* dialog) override {
    PassDelegate::DialogAccepted(dialog);
    fSecurity->DeleteUserOrGroup(fRemoved);
  }

 private:
  VSecurityManager* fSecurity;
  sLONG fRemoved;
};

TEST_F(Login, AUserGoneBeforeTheLoginEndsIsRefusedAndNobodyBecomesCurrent) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  const sLONG before = security->GetCurrentUserID();
  ASSERT_NE(before, adaID);
  responder.Push(Typed("Ada", "secret"));
  RemovedOnAccept delegate(db->Database(), security, adaID);
  EXPECT_EQ(LoginToDatabase(db->Database(), true, nullptr, &delegate), kLoginRefused);
  EXPECT_EQ(delegate.GetResultUser(), adaID) << "the password was right";
  EXPECT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(security->GetCurrentUserID(), before);
  // Made again, the user logs in through the same dialog.
  const sLONG again = security->AddUser(VString("Ada"), VString("secret"), VString());
  responder.Push(Typed("Ada", "secret"));
  PassDelegate plain(db->Database(), VString(), true, false, nullptr);
  EXPECT_EQ(LoginToDatabase(db->Database(), true, nullptr, &plain), 0);
  EXPECT_EQ(security->GetCurrentUserID(), again);
}

TEST_F(Login, TheCheckOutsideALoginAnswersUnknownAndKeepsNothing) {
  EXPECT_EQ(GetCurrentLoginDelegate(), nullptr);
  EXPECT_EQ(LoginNativeCheck(VString("Ada"), VString("secret"), false), 1);
  PassDelegate delegate(db->Database(), VString(), true, true, nullptr);
  EXPECT_EQ(delegate.CheckLogin(VString("Ada"), VString("wrong"), false), 2);
  EXPECT_EQ(delegate.GetResultUser(), 0);
  // The digest older structures kept no longer stands for the password; the key a login keeps does.
  EXPECT_EQ(delegate.CheckLogin(VString("Ada"), VSecurityManager::ComputePasswordDigest(VString("secret")), true), 2);
  EXPECT_EQ(delegate.CheckLogin(VString("Ada"), security->MakeRememberedLogin(adaID, VString("secret")), true), 0);
  EXPECT_EQ(delegate.GetResultUser(), adaID);
}

}  // namespace
