// The built-in web server as a plug-in reaches it: its port kept where the database parameter
// keeps it, its timeout that of the settings in force.
#include <gtest/gtest.h>

#include "commands/DatabaseParameterCommands.h"
#include "commands/PluginWebServerServices.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostWebServer.h"
#include "web/VWebServer.h"

namespace {

QzHostCallBlock Call(int16_t selector, int32_t long1) {
  QzHostCallBlock b{};
  b.long1 = long1;
  PluginHostCallback(int16_t(-selector), &b);
  return b;
}

TEST(PluginWebServerServices, ThePortAndTheTimeoutOfTheSettingsInForce) {
  DatabaseCommandRunner db(R"(<base name="Web"><table name="Item"><field name="name" type="10"/></table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  InstallPluginWebServerServices();
  struct Case {
    int32_t set, port;
  } cases[] = {{8123, 8123}, {-5, 8123}, {70000, 8123}, {0, 80}, {8124, 8124}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(175, c.set).error, 0);
    const QzHostCallBlock read = Call(174, 0);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.long1, c.port) << c.set;
  }
  EXPECT_EQ(DatabaseParameterCommand(0, 15, false, 0, nullptr, nullptr, VQzDatabase::GetCurrentDatabase(), nullptr),
            8124);
  // A positive timeout is taken, any other but -1 is none; -1 only reads.
  VWebSettings& settings = VWebServer::Get().GetSettings();
  const nexa::sLONG before = settings.GetInactiveProcessTimeout();
  Call(177, 600);
  EXPECT_EQ(Call(177, -1).long2, 600);
  EXPECT_EQ(settings.GetInactiveProcessTimeout(), 600);
  Call(177, 0);
  EXPECT_EQ(Call(177, -1).long2, 0) << "none reads as 0";
  EXPECT_EQ(settings.GetInactiveProcessTimeout(), kHostWebUnlimited);
  settings.SetInactiveProcessTimeout(before);
  // Stopping a server that does not run is nothing.
  EXPECT_EQ(Call(173, 0).error, 0);
  SetHostWebServerServices(nullptr);
  EXPECT_EQ(Call(174, 0).error, -1);
}

}  // namespace
