// The on-event method: its process runs the method for each mouse press and key press, and
// stops when uninstalled.
#include <gtest/gtest.h>

#include "app/base/LanguageProcessTable.h"
#include "app/process/QzLanguageProcess.h"
#include "app/process/VOnEventCallBackController.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzScheduler.h"

namespace {

class OnEventCommands : public ::testing::Test {
 protected:
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installer{&clock};
  std::unique_ptr<DatabaseCommandRunner> db;

  void SetUp() override {
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    db = std::make_unique<DatabaseCommandRunner>(
        R"(<base name="Watch"><table name="Item"><field name="name" type="10"/></table></base>)",
        std::map<std::string, std::string>{{"methods/Watch.txt", "<>vSeen:=<>vSeen+1"}});
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  void TearDown() override {
    db->Run("On event call(\"\")");
    Rounds(5);
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    db.reset();
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
  }
  void Rounds(int n) {
    for (int i = 0; i < n; ++i) {
      clock.AdvanceTicks(20);
      SchedulerRound(false, true);
    }
  }
  static void Input(nexa::sWORD what) {
    QzEventRecord record;
    record.what = what;
    NotifyInputEvent(record);
  }
  double Seen() {
    EXPECT_EQ(db->Run("vSeen:=<>vSeen"), 0);
    return db->Number("vSeen");
  }
};

TEST_F(OnEventCommands, TheMethodRunsForPressesOnlyUntilUninstalled) {
  ASSERT_EQ(db->Run("<>vSeen:=0\rOn event call(\"Watch\";\"$watcher\")\rvName:=On event method"), 0);
  EXPECT_EQ(db->Text("vName"), "Watch");
  ASSERT_EQ(LanguageProcessTable::Get().GetCount(), 1);
  taskuser* record = LanguageProcessTable::Get().GetAt(0);
  EXPECT_EQ(record->GetKind(), kOnEventProcessKind);
  EXPECT_EQ(record->GetName().ToUTF8(), "$watcher");
  Rounds(3);
  Input(kQzMouseDown);
  Input(kQzMouseUp);  // releases are not watched
  Input(kQzKeyDown);
  Rounds(5);
  EXPECT_EQ(Seen(), 2);
  // An empty name stops the process; the method is no longer named.
  ASSERT_EQ(db->Run("On event call(\"\")"), 0);
  Rounds(5);
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
  Input(kQzMouseDown);
  Rounds(3);
  EXPECT_EQ(Seen(), 2);
  ASSERT_EQ(db->Run("vName:=On event method"), 0);
  EXPECT_EQ(db->Text("vName"), "");
}

TEST_F(OnEventCommands, InstallingAgainKeepsTheProcessAndTakesTheNewMethod) {
  ASSERT_EQ(db->Run("On event call(\"Watch\")\rOn event call(\"Other\")\rvName:=On event method"), 0);
  EXPECT_EQ(db->Text("vName"), "Other");
  EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 1);
  EXPECT_FALSE(LanguageProcessTable::Get().GetAt(0)->GetName().IsEmpty());
}

}  // namespace
