#include "sql/SQLServerSettings.h"

#include "platform/components/sqls/VSQLServer.h"
#include "platform/tagwork/VPreferences.h"
#include "sql/VFlashPolicyFile.h"

const VSQLSettingKey kSQLLaunchAtStartup = {"sql/publication", "launch_at_startup", 0};
const VSQLSettingKey kSQLPortNumber = {"sql/publication", "port_number", 19812};
const VSQLSettingKey kSQLIPAddress = {"sql/publication", "ip_address", -1};
const VSQLSettingKey kSQLEnableSSL = {"sql/publication", "enable_ssl", 0};
const VSQLSettingKey kSQLAllowFlashRequests = {"sql/publication", "allow_flash_player_requests", 0};
const VSQLSettingKey kSQLAutoCommit = {"sql/engine", "auto_commit_transactions", 0};
const VSQLSettingKey kSQLCaseSensitive = {"sql/engine", "case_sensitive", 1};
const VSQLSettingKey kSQLUseAccessRights = {"sql/access", "use_access_rights", 0};
const char* const kSQLAdministratorPasswordPath = "sql/access";

bool GetSQLSetting(const nexa::VPreferences* settings, const VSQLSettingKey& key) {
  return settings ? settings->GetBooleanPref(key.path, key.name, key.defaultValue != 0) : key.defaultValue != 0;
}

nexa::sLONG GetSQLLongSetting(const nexa::VPreferences* settings, const VSQLSettingKey& key) {
  return settings ? settings->GetLongPref(key.path, key.name, key.defaultValue) : key.defaultValue;
}

void ApplySQLServerSettings(nexa::VSQLServer* server, const nexa::VPreferences* settings) {
  if (!server) return;
  server->SetLaunchAtStartup(GetSQLSetting(settings, kSQLLaunchAtStartup));
  server->SetPort(GetSQLLongSetting(settings, kSQLPortNumber));
  server->SetAddress(GetSQLLongSetting(settings, kSQLIPAddress));
  server->SetEncryption(GetSQLSetting(settings, kSQLEnableSSL));
  server->SetAutoCommit(GetSQLSetting(settings, kSQLAutoCommit));
  server->SetCaseSensitive(GetSQLSetting(settings, kSQLCaseSensitive));
  server->SetUseAccessRights(GetSQLSetting(settings, kSQLUseAccessRights));
  bool policy = false;
  if (GetSQLSetting(settings, kSQLAllowFlashRequests)) {
    VFlashPolicyFile file;
    std::error_code ec;
    policy = file.IsEnabled() && std::filesystem::exists(file.GetFile(), ec) && file.Read();
  }
  server->SetPolicyFileRequests(policy);
}
