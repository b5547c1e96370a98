// The SQL server's settings, its administrator's password digest, the Flash policy file and the
// per-process XML output options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/components/sqls/VSQLServer.h"
#include "platform/tagwork/VPreferences.h"
#include "sql/SQLAdministrator.h"
#include "sql/SQLServerSettings.h"
#include "sql/VFlashPolicyFile.h"
#include "sql/VXMLSettings.h"

namespace fs = std::filesystem;
using nexa::VString;

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "qzsqlXXXXXX").string();
    fPath = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() { fs::remove_all(fPath); }
  const fs::path& Path() const { return fPath; }

 private:
  fs::path fPath;
};

}  // namespace

TEST(SQLServerSettings, MissingSettingsGiveTheDefaults) {
  auto server = nexa::VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  auto settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
  ApplySQLServerSettings(server.Get(), settings.Get());
  EXPECT_FALSE(server->GetLaunchAtStartup());
  EXPECT_EQ(server->GetPort(), 19812);
  EXPECT_EQ(server->GetAddress(), -1);
  EXPECT_FALSE(server->GetEncryption());
  EXPECT_FALSE(server->GetAutoCommit());
  EXPECT_TRUE(server->GetCaseSensitive());
  EXPECT_FALSE(server->GetPolicyFileRequests());

  settings->SetLongPref("sql/publication", "port_number", 20001);
  settings->SetBooleanPref("sql/publication", "enable_ssl", true);
  settings->SetBooleanPref("sql/engine", "case_sensitive", false);
  // Changed settings reach the server only when they are applied again.
  EXPECT_TRUE(server->GetCaseSensitive());
  ApplySQLServerSettings(server.Get(), settings.Get());
  EXPECT_EQ(server->GetPort(), 20001);
  EXPECT_TRUE(server->GetEncryption());
  EXPECT_FALSE(server->GetCaseSensitive());
}

TEST(SQLAdministrator, OnlyTheRightPasswordMatchesItsDigest) {
  const VString hash = MakeSQLPasswordHash(VString("correct horse"));
  EXPECT_EQ(hash.ToUTF8().rfind("scram-sha-256$100000$", 0), 0u) << hash.ToUTF8();
  EXPECT_EQ(hash.ToUTF8().find("correct"), std::string::npos);
  EXPECT_TRUE(CheckSQLPasswordHash(VString("correct horse"), hash));
  EXPECT_FALSE(CheckSQLPasswordHash(VString("correct horsE"), hash));
  EXPECT_FALSE(CheckSQLPasswordHash(VString(""), VString("")));
  EXPECT_FALSE(CheckSQLPasswordHash(VString("x"), VString("pbkdf2-sha256$1$AA==$AA==")));
  // The older form still checks a password, and gives the verifier of the same password.
  const VString older("pbkdf2-sha256$100000$c2FsdHNhbHRzYWx0c2FsdA==$NcaImFtVmrv2aaRs9PTVTDE2yNO127t69F0DderCSoo=");
  EXPECT_TRUE(CheckSQLPasswordHash(VString("adm1n"), older));
  EXPECT_FALSE(CheckSQLPasswordHash(VString("admin"), older));
  EXPECT_TRUE(IsSQLPasswordHash(older));
  EXPECT_TRUE(IsSQLPasswordHash(hash));
  EXPECT_FALSE(IsSQLPasswordHash(VString("plain text")));
  // A proof against the setting takes its SCRAM form only: whoever has the structure has the older
  // form's digest, from which a proof could be made.
  auto older_settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
  older_settings->SetStringPref("sql/access", "administrator_password_hash", older);
  EXPECT_FALSE(GetSQLAdministratorVerifier(older_settings.Get(), nullptr));
  EXPECT_TRUE(CheckSQLAdministratorPassword(older_settings.Get(), nullptr, VString("adm1n")));
  // Two digests of one password differ by their salt.
  EXPECT_NE(MakeSQLPasswordHash(VString("correct horse")), hash);

  auto settings = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences);
  EXPECT_TRUE(GetSQLAdministratorHash(settings.Get()).IsEmpty());
  settings->SetStringPref("sql/access", "administrator_password_hash", hash);
  EXPECT_EQ(GetSQLAdministratorHash(settings.Get()), hash);
}

TEST(VFlashPolicyFile, TheDisabledFileWinsAndRenamingSwitchesIt) {
  ScratchFolder folder;
  VFlashPolicyFile none(folder.Path());
  EXPECT_TRUE(none.IsEnabled());
  EXPECT_EQ(none.GetFile().filename(), "socketpolicy.xml");
  EXPECT_FALSE(none.Read());

  none.fToPorts = 19812;
  ASSERT_TRUE(none.Write());
  EXPECT_FALSE(none.Write());  // written already
  VFlashPolicyFile read(folder.Path());
  ASSERT_TRUE(read.Read());
  EXPECT_EQ(read.fDomain.ToUTF8(), "*");
  EXPECT_EQ(read.fToPorts, 19812);

  ASSERT_TRUE(read.SetEnabled(false));
  EXPECT_FALSE(read.SetEnabled(false));
  EXPECT_TRUE(fs::exists(folder.Path() / "disabled_socketpolicy.xml"));
  std::ofstream(folder.Path() / "socketpolicy.xml") << "<cross-domain-policy/>";
  VFlashPolicyFile both(folder.Path());
  EXPECT_FALSE(both.IsEnabled());
  EXPECT_EQ(both.GetFile().filename(), "disabled_socketpolicy.xml");

  fs::remove(folder.Path() / "disabled_socketpolicy.xml");
  VFlashPolicyFile bare(folder.Path());
  EXPECT_FALSE(bare.Read());
  EXPECT_EQ(bare.fDomain.ToUTF8(), "*");
  EXPECT_EQ(bare.fToPorts, 0);
}

TEST(VXMLSettings, OptionsStayInTheirRangesAndReadBackAsNumbers) {
  VXMLSettings settings;
  EXPECT_EQ(settings.encoding.ToUTF8(), "UTF-8");
  EXPECT_EQ(settings.GetOption(4), 1);
  EXPECT_EQ(settings.GetOption(6), 1);
  EXPECT_EQ(settings.SetOption(2, 6), VXMLSettings::kErrBadOption);
  EXPECT_EQ(settings.GetOption(2), 1);
  EXPECT_EQ(settings.SetOption(7, 1), VXMLSettings::kErrBadOption);
  EXPECT_EQ(settings.SetOption(6, 2), 0);
  EXPECT_FALSE(settings.pictureAsPNG);
  EXPECT_EQ(settings.SetOption(5, 2), 0);
  EXPECT_EQ(settings.GetOption(5), 2);
  VXMLSettings copy = settings;
  EXPECT_EQ(copy.GetOption(6), 2);
}
