// The client/server encryption flag follows the database setting read at each opening.
#include <gtest/gtest.h>

#include "database/ClientServerEncryption.h"
#include "database/VQzDatabase.h"
#include "database/tests/OpenTestSupport.h"
#include "runtime/Security.h"

using namespace nexa;

TEST(ClientServerEncryption, TheSettingBecomesTheFlagAndItsAbsenceTurnsItOff) {
  auto db = VRefPtr<VQzDatabase_application_impl>::Adopt(
      new VQzDatabase_application_impl(open_test::Parameters("/d/s.QZB", "", false).Get(), false, false));
  SetClientServerEncryption(true);
  EXPECT_FALSE(LoadClientServerEncryptionSetting(*db));  // no settings yet
  EXPECT_FALSE(IsClientServerEncryptionOn());
  ASSERT_TRUE(db->VQzDatabase::CreatePreferences());
  ASSERT_NE(db->GetPreferences(), nullptr);
  EXPECT_FALSE(LoadClientServerEncryptionSetting(*db));
  db->GetPreferences()->SetBooleanPref("database/server/network/client_server", "use_encryption", true);
  EXPECT_TRUE(LoadClientServerEncryptionSetting(*db));
  EXPECT_TRUE(IsClientServerEncryptionOn());
  SetClientServerEncryption(false);
}
