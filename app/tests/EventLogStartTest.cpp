// The program's event logger started as the application starts it, its events read back from a
// system log socket the test owns.
#include "app/EventLogStart.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/EventLog.h"
#include "platform/win32/tests/OwnSyslog.h"
#include "runtime/CLogger.h"

TEST(EventLogStart, LoggedEventsReachTheSystemLogUnderTheSourceName) {
  OwnSyslog log(SOCK_DGRAM);
  ASSERT_TRUE(log.IsBound());
  win32::SetSyslogSocketPath(log.Path());
  static const uint8_t kSource[] = "\x07Qz Test", kMessageFile[] = "\x09QZMSG.DLL";
  ASSERT_EQ(StartEventLog(kSource, kMessageFile), 0);
  ASSERT_NE(GetEventLogger(), nullptr);
  static const uint8_t kText[] = "\x05hello";
  LogMessage(kEventLanguageInformation, kText, nullptr);
  const std::string message = log.Receive();
  EXPECT_NE(message.find("]: Qz Test: [information 0x40000008] hello"), std::string::npos) << message;
  EXPECT_EQ(message.rfind("<14>", 0), 0u) << message;  // facility user, information
  // The program's own message texts come with the source.
  static const uint8_t kDatabase[] = "\x05Sales";
  LogMessage(kEventDatabaseOpened, kDatabase, nullptr);
  EXPECT_NE(log.Receive().find("Qz Test: [success 0x00000002] Database opened: Sales"), std::string::npos);
  // Started again, the run keeps one logger; a source without a name does not open.
  static const uint8_t kNoName[] = "";
  EXPECT_EQ(StartEventLog(kNoName, kMessageFile), -1);
  DeleteEventLogger();
  win32::SetSyslogSocketPath("");
}
