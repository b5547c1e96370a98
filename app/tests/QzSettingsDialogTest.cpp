// The settings dialog on its forms of the program's dialogs, answered headless: what is validated
// is stored where the kind of settings lives and applied; what is cancelled or left alone is not.
#include "app/QzSettingsDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/VFormList.h"
#include "forms/input/InputForms.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

const char* kQzSettingsDialogStructure = R"(<base name="Prefs" uuid="5A1E0C0DE0000000000000000000F0B8">
  <table name="Note"><field name="text" type="10" limiting_length="20"/></table>
</base>)";

class QzSettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFormListServices();
    InstallInputForms();
    SetWindowServer(&server);
    SetFormUserPresence([] { return false; });  // the responder answers
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs) << "the dialog database is built beside the program";
    SetDialogDatabase(dialogs.Get());
    InstallSettingsDialog();
    db = std::make_unique<DatabaseCommandRunner>(kQzSettingsDialogStructure);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    config = db->Folder() + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  void TearDown() override {
    db.reset();
    unsetenv("XDG_CONFIG_HOME");
    VQzPreferences::SetDialogRunner(nullptr);
    SetDialogDatabase(nullptr);
    SetFormUserPresence(nullptr);
    VWindowMgr::Get()->CloseAll();
    SetWindowServer(nullptr);
  }
  void Answer(const char* hit, std::vector<std::pair<std::string, VString>> values) {
    QzDialogAnswer answer;
    answer.hit = hit;
    answer.values = std::move(values);
    db->Responder().Push(answer);
  }
  QzSettingsDialogCall Call(sLONG kind) {
    QzSettingsDialogCall call;
    call.kind = kind;
    call.database = kind == 1 ? nullptr : db->Database();
    return call;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  VHeadlessWindowServer server;
  VRefPtr<VQzDatabase_dialQz> dialogs;
  std::unique_ptr<DatabaseCommandRunner> db;
  std::string config;
};

TEST(QzSettingsPages, APathNamesItsPageByItsFirstElement) {
  const struct {
    sLONG kind;
    const char* path;
    sLONG page;
  } cases[] = {{2, "", 1},          {2, "/Interface", 2}, {2, "/database/Data storage", 3}, {2, "Client-server", 4},
               {2, "/SQL/Access", 5}, {2, "/Nowhere", 1},  {1, "/General", 1},               {1, "/Database", 1}};
  for (const auto& c : cases) EXPECT_EQ(FindSettingsPage(c.kind, VString(c.path)), c.page) << c.path;
}

TEST_F(QzSettingsDialogTest, ValidatedChangesAreStoredWithTheStructureAndApplied) {
  ASSERT_TRUE(db->Database()->IsUnicodeMode());
  Answer("bOK", {{"unicode_mode", VString("0")}, {"object_inversion", VString("2")}});
  ASSERT_EQ(db->Run("Open settings(\"/Database\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::vector<QzDialogRequest>& requests = db->Responder().GetRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].form, "pref_Database");
  EXPECT_EQ(requests[0].Text("unicode_mode").ToUTF8(), "1");  // the value in use is shown
  VRefPtr<VPreferences> stored = LoadStoredSettings(Call(2));
  EXPECT_FALSE(stored->GetBooleanPref("database/misc", "unicode_mode", true));
  EXPECT_EQ(stored->GetLongPref("database/intl", "object_inversion", 0), 2);
  // Only the changed settings are written.
  EXPECT_FALSE(stored->HasPref("database/misc", "allow_nested_transactions"));
  EXPECT_FALSE(db->Database()->IsUnicodeMode());
  EXPECT_EQ(db->Database()->GetObjectInversionMode(), 2);
}

TEST_F(QzSettingsDialogTest, CancelOrNoChangeStoresNothing) {
  Answer("bCancel", {{"allow_nested_transactions", VString("0")}});
  Answer("bOK", {});
  ASSERT_EQ(db->Run("Open settings(\"\")\rvCancelled:=OK\rOpen settings(\"\";False;1)\rvUnchanged:=OK"), 0);
  EXPECT_EQ(db->Number("vCancelled"), 0);
  EXPECT_EQ(db->Number("vUnchanged"), 1);
  EXPECT_FALSE(LoadStoredSettings(Call(2))->HasPref("database/misc", "allow_nested_transactions"));
  EXPECT_TRUE(db->Database()->AllowsNestedTransactions());
  // The user's settings were validated unchanged: no file was written for them.
  EXPECT_FALSE(fs::exists(GetSettingsFilePath(Call(3), false)));
}

TEST_F(QzSettingsDialogTest, UserAndProgramSettingsGoToTheirFiles) {
  Answer("bOK", {{"port_number", VString("19999")}});
  ASSERT_EQ(db->Run("Open settings(\"/SQL\";False;1)\rvUser:=OK"), 0);
  EXPECT_EQ(db->Number("vUser"), 1);
  const std::string user = GetSettingsFilePath(Call(3), false);
  EXPECT_NE(ReadFile(user).find("port_number=\"19999\""), std::string::npos) << ReadFile(user);
  // The structure's settings are not touched by the user's.
  EXPECT_FALSE(LoadStoredSettings(Call(2))->HasPref("sql/publication", "port_number"));
  // The program's settings, without a database, in the user's configuration folder.
  auto program = VRefPtr<VPreferences>::Adopt(new VPreferences);
  program->SetBooleanPref("general/new_databases", "automatic_backup_strategy", true);
  ASSERT_TRUE(StoreSettings(Call(1), *program));
  const std::string path = GetSettingsFilePath(Call(1), false);
  EXPECT_EQ(path.rfind(config, 0), 0u) << path;
  EXPECT_TRUE(LoadStoredSettings(Call(1))->GetBooleanPref("general/new_databases", "automatic_backup_strategy", false));
  // They apply under the database's own settings when those are read again.
  ASSERT_TRUE(db->Database()->CreatePreferences());
  EXPECT_TRUE(db->Database()->GetPreferences()->GetBooleanPref("general/new_databases", "automatic_backup_strategy", false));
}

}  // namespace
