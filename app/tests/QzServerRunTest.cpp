#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

#include "app/QzCommandLine.h"
#include "app/QzServerMenus.h"
#include "app/QzServerMonitor.h"
#include "app/QzServerRun.h"
#include "app/base/QzMonitorWindowService.h"
#include "app/base/VQzCoreApplication.h"
#include "network/server/VRequestLogger.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "runtime/tests/SchedulerFixture.h"

namespace fs = std::filesystem;
using namespace nexa;

namespace {

class TestApplication : public VQzCoreApplication {
 protected:
  void DoRun() override {}
};

// A compaction scheduled for the test, cleared whatever the test's outcome.
struct WaitingCompaction {
  explicit WaitingCompaction(const std::string& file) { scheduled = ScheduleServedDataCompaction(file); }
  ~WaitingCompaction() { CancelServedDataCompaction(); }
  bool scheduled = false;
};

std::string TakeRestart(VQzCoreApplication& app, bool* outAsked) {
  std::string path("(none)");
  *outAsked = app.TakeRestartRequest(&path);
  return path;
}

}  // namespace

// The restart a shutdown asked for keeps its data file when a compaction waits as well.
TEST(ServerRun, RestartAfterServingKeepsTheAskedDataFile) {
  const fs::path swapped = fs::temp_directory_path() / ("qz_swap_" + std::to_string(::getpid()) + ".QZD");
  std::ofstream(swapped) << "data";
  auto swap = VRefPtr<VValueBag>::Adopt(new VValueBag());
  swap->SetString(VString("which_operation"), VString("SwapDataFiles"));
  swap->SetString(VString("new_data_file"), VString(swapped.string().c_str()));
  auto restart = VRefPtr<VValueBag>::Adopt(new VValueBag());
  restart->SetString(VString("which_operation"), VString(kServerRestartOperation));
  struct Case {
    const char* name;
    const VValueBag* operation;
    bool compaction;
    bool asked;
    std::string path;
  } cases[] = {
      {"swap with a compaction", swap.Get(), true, true, swapped.string()},
      {"swap alone", swap.Get(), false, true, swapped.string()},
      {"restart with a compaction", restart.Get(), true, true, ""},
      {"compaction alone", nullptr, true, true, ""},
      {"nothing", nullptr, false, false, "(none)"},
  };
  for (const Case& c : cases) {
    TestApplication app;
    WaitingCompaction waiting(c.compaction ? "/tmp/served.QZD" : "");
    ASSERT_EQ(waiting.scheduled, c.compaction) << c.name;
    RestartAfterServing(app, c.operation);
    bool asked = false;
    EXPECT_EQ(TakeRestart(app, &asked), c.path) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
  fs::remove(swapped);
}

// A cancelled compaction lets a later one be scheduled, and the quit that follows stays a quit.
TEST(ServerRun, CancelledCompactionNoLongerWaits) {
  ASSERT_TRUE(ScheduleServedDataCompaction("/tmp/served.QZD"));
  EXPECT_TRUE(IsServedDataCompactionWaiting());
  EXPECT_FALSE(ScheduleServedDataCompaction("/tmp/served.QZD"));
  CancelServedDataCompaction();
  EXPECT_FALSE(IsServedDataCompactionWaiting());
  TestApplication app;
  RestartAfterServing(app, nullptr);
  bool asked = true;
  TakeRestart(app, &asked);
  EXPECT_FALSE(asked);
  WaitingCompaction again("/tmp/served.QZD");
  EXPECT_TRUE(again.scheduled);
}

// The administrator's request log: on, then off; one whose folder cannot be made says it cannot
// write, not that a log is missing.
TEST(ServerRun, TheRequestLogSwitchesAndAFolderItCannotMakeIsAWriteError) {
  const fs::path folder = fs::temp_directory_path() / ("qz-request-log-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  VRequestLogger log((folder / "Logs").string());
  EXPECT_EQ(SwitchServerRequestLog(&log), VE_OK);
  EXPECT_TRUE(log.IsRunning());
  EXPECT_EQ(SwitchServerRequestLog(&log), VE_OK);
  EXPECT_FALSE(log.IsRunning());
  // A file where its folder should be.
  std::ofstream(folder / "NotAFolder") << "x";
  VRequestLogger blocked((folder / "NotAFolder" / "Logs").string());
  EXPECT_EQ(SwitchServerRequestLog(&blocked), VE_FILE_CANNOT_WRITE);
  EXPECT_FALSE(blocked.IsRunning());
  EXPECT_EQ(SwitchServerRequestLog(nullptr), VE_UNIMPLEMENTED);
  fs::remove_all(folder);
}

// The database cache figure: the engine's budget, and the pages SQLite holds, which grow as a
// connection reads and writes.
TEST(ServerRun, TheCacheFigureFollowsTheEnginesBudgetAndItsPages) {
  Real size = 0, before = 0;
  ASSERT_TRUE(ReadEngineCacheMemory(size, before));
  EXPECT_EQ(size, Real(CDBQzManager::RetainManager()->GetCacheSize()));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t(v TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 2000) INSERT INTO t SELECT printf('%0500d', i) FROM n;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  Real used = 0;
  ASSERT_TRUE(ReadEngineCacheMemory(size, used));
  EXPECT_GT(used, before);
  sqlite3_close(db);
}

namespace {

// The serving loop's process, with a window service that counts what it is asked.
class ServerLoopCommands : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    fSaved = GetMonitorWindowService();
    QzMonitorWindowService counting;
    counting.openWindow = [] { return ++gOpened > 0; };
    counting.closeWindow = [] { ++gClosed; };
    SetMonitorWindowService(counting);
    gOpened = gClosed = 0;
  }
  void TearDown() override {
    SetMonitorWindowService(fSaved);
    SetServerCommandLine(QzCommandLine());
    SchedulerTest::TearDown();
  }
  void Serve(const char* display, bool withMenuBar = false) {
    QzCommandLine line;
    line.display = display;
    SetServerCommandLine(line);
    fLoop = Spawn([this, withMenuBar] {
      if (withMenuBar) OpenServerMenuBar();
      while (!fDone)
        if (TakeServerCommand(30)) ++fTaken;
    });
    Rounds(1);
  }
  void Post(const char* code) {
    PostCommandToProcess(fLoop, MakeOsType(code[0], code[1], code[2], code[3]), 0, 0);
    Rounds(2);
  }
  void Stop() {
    fDone = true;
    ResumeProcess(fLoop);
    Rounds(2);
  }

  static inline int gOpened = 0, gClosed = 0;
  QzMonitorWindowService fSaved;
  sLONG fLoop = 0;
  int fTaken = 0;
  bool fDone = false;
};

}  // namespace

// The administrator closed the window: the server has no other, and a posted 'OpMo' opens it
// again, as often as it is closed.
TEST_F(ServerLoopCommands, TheAdministrationWindowOpensAgainAfterItClosed) {
  Serve("x11");
  Post("OpMo");
  EXPECT_EQ(gOpened, 1);
  Post("ClMo");
  EXPECT_EQ(gClosed, 1);
  Post("OpMo");
  EXPECT_EQ(gOpened, 2);
  Post("cALL");
  EXPECT_EQ(gClosed, 2);
  Post("OpMo");
  EXPECT_EQ(gOpened, 3);
  EXPECT_EQ(fTaken, 5);
  Stop();
}

// Without a display nobody would see it: taken, and nothing opens.
TEST_F(ServerLoopCommands, AServerWithoutDisplayOpensNoWindow) {
  Serve("headless");
  Post("OpMo");
  EXPECT_EQ(gOpened, 0);
  EXPECT_EQ(fTaken, 1);
  Stop();
}

namespace {

// Chooses the item of the server's menu bar as a click does.
void Choose(const char* menuTitle, const char* itemTitle) {
  VMenuBar* bar = GetServerMenuBar();
  ASSERT_NE(bar, nullptr);
  const sLONG m = bar->FindMenuByTitle(VString(menuTitle));
  ASSERT_GE(m, 0) << menuTitle;
  VMenu* menu = bar->GetMenu(m);
  VMenuItem* item = menu->GetItem(menu->FindItemByTitle(VString(itemTitle)));
  ASSERT_NE(item, nullptr) << itemTitle;
  ASSERT_NE(item->GetDelegate(), nullptr);
  item->GetDelegate()->DoMenuItemChosen(item);
}

}  // namespace

// The server's menu bar stays while the administration window comes and goes: its Window menu
// opens the window again and File's Close closes it. What needs the database is disabled while
// none is served (a choice made before is not run then), Quit once the server ends.
TEST_F(ServerLoopCommands, TheMenuBarOpensTheWindowAgainAndFollowsTheServersState) {
  VHeadlessWindowServer screen;
  SetWindowServer(&screen);
  struct Uninstall {
    ~Uninstall() {
      CloseServerMenuBar();
      SetWindowServer(nullptr);
    }
  } uninstall;
  Serve("x11", true);
  ASSERT_NE(GetServerMenuBar(), nullptr);
  EXPECT_EQ(GetServerMenuBar()->GetName().ToUTF8(), "Server");
  UpdateServerMenuStates(true, false);
  Choose("Window", "Administration Window");
  Rounds(2);
  EXPECT_EQ(gOpened, 1);
  Choose("File", "Close");
  Rounds(2);
  EXPECT_EQ(gClosed, 1);
  Choose("Window", "Administration Window");
  Rounds(2);
  EXPECT_EQ(gOpened, 2);
  struct Case {
    bool database, ending;
    bool administration, quit;
  } cases[] = {{true, false, true, true}, {false, false, false, true}, {true, true, false, false}};
  for (const Case& c : cases) {
    UpdateServerMenuStates(c.database, c.ending);
    EXPECT_EQ(IsServerMenuCommandEnabled(kServerAdministrationCommand), c.administration);
    EXPECT_EQ(IsServerMenuCommandEnabled(kServerQuitCommand), c.quit);
    EXPECT_EQ(IsServerMenuCommandEnabled(kServerBackupCommand), c.administration);
  }
  // Chosen while it could be, arriving once it cannot: not run.
  UpdateServerMenuStates(true, false);
  Choose("Window", "Administration Window");
  UpdateServerMenuStates(false, false);
  Rounds(2);
  EXPECT_EQ(gOpened, 2);
  EXPECT_EQ(GetServerMenuAction(kServerAdministrationCommand), MakeOsType('O', 'p', 'M', 'o'));
  EXPECT_EQ(GetServerMenuAction(ServerMenuCommand(1400, 1)), 0u);
  Stop();
  CloseServerMenuBar();
  EXPECT_EQ(GetServerMenuBar(), nullptr);
}
