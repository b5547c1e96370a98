#include "database/ClientServerEncryption.h"

#include "database/VQzDatabase.h"
#include "runtime/Security.h"

bool LoadClientServerEncryptionSetting(const VQzDatabase& database) {
  const nexa::VPreferences* settings = database.GetPreferences();
  const bool on = settings && settings->GetBooleanPref("database/server/network/client_server", "use_encryption", false);
  SetClientServerEncryption(on);
  return on;
}
