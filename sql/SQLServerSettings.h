#pragma once
// The SQL server's settings in the database settings ("sql/publication", "sql/access",
// "sql/engine"), pushed into the SQL component whenever the settings are applied.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VPreferences;
class VSQLServer;
}  // namespace nexa

struct VSQLSettingKey {
  const char* path;
  const char* name;
  nexa::sLONG defaultValue;  // booleans: 0 or 1
};

extern const VSQLSettingKey kSQLLaunchAtStartup;      // sql/publication launch_at_startup, false
extern const VSQLSettingKey kSQLPortNumber;           // sql/publication port_number, 19812
extern const VSQLSettingKey kSQLIPAddress;            // sql/publication ip_address, -1 (all)
extern const VSQLSettingKey kSQLEnableSSL;            // sql/publication enable_ssl, false
extern const VSQLSettingKey kSQLAllowFlashRequests;   // sql/publication allow_flash_player_requests, false
extern const VSQLSettingKey kSQLAutoCommit;           // sql/engine auto_commit_transactions, false
extern const VSQLSettingKey kSQLCaseSensitive;        // sql/engine case_sensitive, true
// Sessions of a user (outside clients, SQL logins) run under the user's schema privileges.
extern const VSQLSettingKey kSQLUseAccessRights;      // sql/access use_access_rights, false
// The account the application's own clients log in with: its name is "Administrator", its
// password is this setting (empty by default: then no client logs in with that account).
extern const char* const kSQLAdministratorPasswordPath;  // sql/access administrator_password

bool GetSQLSetting(const nexa::VPreferences* settings, const VSQLSettingKey& key);
nexa::sLONG GetSQLLongSetting(const nexa::VPreferences* settings, const VSQLSettingKey& key);

// Pushes the settings into the server (the host database's settings when none are given);
// nothing without a server.
void ApplySQLServerSettings(nexa::VSQLServer* server, const nexa::VPreferences* settings);
