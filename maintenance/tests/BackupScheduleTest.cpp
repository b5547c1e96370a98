// The next scheduled backup after the last one, for each frequency, with failures put off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "maintenance/VBackupJournal.h"
#include "maintenance/VBackupScheduler.h"

namespace {

using namespace nexa;

sLONG8 At(sLONG y, sLONG m, sLONG d, sLONG h = 0, sLONG mi = 0, sLONG s = 0) { return WallClockMilliseconds(y, m, d, h, mi, s); }

TEST(BackupScheduleTest, NextTimes) {
  VBackupSettings hourly;
  hourly.frequency = 1;
  hourly.hourlyEvery = 12;
  VBackupSettings daily;
  daily.frequency = 2;
  daily.dailyEvery = 1;
  daily.dailyHour = 3 * 3600;
  daily.tryAtNextScheduledDate = true;
  VBackupSettings weekly;  // Monday and Thursday at 22:00
  weekly.frequency = 3;
  weekly.weeklyEvery = 1;
  weekly.weekdayOn[0] = weekly.weekdayOn[3] = true;
  weekly.weekdayHour[0] = weekly.weekdayHour[3] = 22 * 3600;
  VBackupSettings sundays;  // every 2 weeks, Sunday only
  sundays.frequency = 3;
  sundays.weeklyEvery = 2;
  sundays.weekdayOn[6] = true;
  VBackupSettings monthly;
  monthly.frequency = 4;
  monthly.monthlyEvery = 1;
  monthly.monthlyDay = 15;
  monthly.monthlyHour = 10 * 3600;
  monthly.tryAtNextScheduledDate = true;
  VBackupSettings lastDay = monthly;
  lastDay.monthlyDay = 29;
  lastDay.monthlyHour = 23 * 3600;
  struct Case {
    const char* what;
    const VBackupSettings* settings;
    sLONG8 reference;
    sLONG failures;
    sLONG8 next;
  };
  // 2026-03-02 is a Monday.
  for (const Case& c : std::initializer_list<Case>{
           {"hourly after 09:30", &hourly, At(2026, 3, 4, 9, 30), 0, At(2026, 3, 4, 12)},
           {"hourly just past noon", &hourly, At(2026, 3, 4, 12) + 500, 0, At(2026, 3, 5)},
           {"daily after a failure", &daily, At(2026, 3, 4, 3), 1, At(2026, 3, 6, 3)},
           {"daily missed while stopped", &daily, At(2026, 3, 2, 3), 0, At(2026, 3, 3, 3)},
           {"Monday to Thursday", &weekly, At(2026, 3, 2, 22), 0, At(2026, 3, 5, 22)},
           {"Thursday to Monday", &weekly, At(2026, 3, 5, 22), 0, At(2026, 3, 9, 22)},
           {"two weeks of Sundays", &sundays, At(2026, 3, 8, 0, 0, 1), 0, At(2026, 3, 22)},
           {"monthly", &monthly, At(2026, 1, 15, 10), 0, At(2026, 2, 15, 10)},
           {"monthly after a failure", &monthly, At(2026, 1, 15, 10), 1, At(2026, 3, 15, 10)},
           {"last day, leap February", &lastDay, At(2028, 1, 31, 23), 0, At(2028, 2, 29, 23)},
           {"last day, February", &lastDay, At(2026, 1, 31, 23), 0, At(2026, 2, 28, 23)},
       }) {
    EXPECT_EQ(ComputeNextBackupTime(*c.settings, c.reference, c.failures), c.next) << c.what;
  }
  VBackupSettings never;
  EXPECT_EQ(ComputeNextBackupTime(never, At(2026, 1, 1), 0), 0);
}

}  // namespace

namespace due {

using namespace nexa;

sLONG8 At(sLONG h, sLONG mi = 0) { return WallClockMilliseconds(2026, 3, 4, h, mi); }

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Fixture {
  static std::filesystem::path MakeRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzschedXXXXXX").string();
    return ::mkdtemp(pattern.data());
  }
  Fixture() {
    settings.frequency = 1;
    settings.hourlyEvery = 12;
  }
  ~Fixture() { std::filesystem::remove_all(root); }
  // A process whose runs give `codes` in turn; counts runs, pauses and signals.
  VBackupScheduler::Process Process(std::vector<sWORD> codes) {
    results = std::move(codes);
    VBackupScheduler::Process p;
    p.runBackup = [this] { return results[std::min(runs++, results.size() - 1)]; };
    p.now = [this] { return clock; };
    p.delay = [this](sLONG8 ms) { delays.push_back(ms); };
    p.quitting = [] { return false; };
    p.lasting = [this] { return lasting; };
    p.journal = &journal;
    return p;
  }
  std::filesystem::path root = MakeRoot();
  VBackupSettings settings;
  VBackupJournal journal{(root / "Logs" / "Backup Journal.txt").string()};
  std::vector<sWORD> results;
  size_t runs = 0;
  bool lasting = false;  // the runs fail in a way no retry mends
  std::vector<sLONG8> delays;
  sLONG8 clock = At(12);
};

}  // namespace due

TEST(BackupScheduleTest, DueWhenAskedOrWhenTheTimeCame) {
  due::Fixture f;
  VBackupScheduler scheduler(&f.settings);
  EXPECT_FALSE(scheduler.IsBackupDue(due::At(13)));  // not started
  scheduler.Start();
  EXPECT_TRUE(scheduler.IsBackupDue(due::At(1)));  // never backed up: at once
  scheduler.SetReferenceTime(due::At(9, 30));
  EXPECT_EQ(scheduler.ComputeNextBackupTime(due::At(10)), due::At(12));
  EXPECT_FALSE(scheduler.IsBackupDue(due::At(11, 59)));
  EXPECT_TRUE(scheduler.IsBackupDue(due::At(12)));
  scheduler.RequestBackup(true);
  EXPECT_TRUE(scheduler.IsBackupDue(due::At(10)));
  VBackupSettings never = f.settings;
  never.frequency = 0;
  VBackupScheduler idle(&never);
  idle.Start();
  EXPECT_FALSE(idle.IsBackupDue(due::At(23)));
  EXPECT_EQ(idle.ComputeNextBackupTime(due::At(23)), 0);
  // Starting takes the last backup of the settings as the reference when it is later.
  f.settings.lastBackupTime = TimeOfWallClock(due::At(10, 15));
  VBackupScheduler fromSettings(&f.settings);
  fromSettings.Start();
  EXPECT_EQ(fromSettings.GetReferenceTime(), due::At(10, 15));
}

TEST(BackupScheduleTest, TheBackupProcessRetriesPutsOffOrStops) {
  struct Case {
    const char* what;
    bool retryAtNextDate, abortIfFail;
    std::vector<sWORD> codes;
    sWORD result;
    size_t runs, delays;
    sLONG failures;
    bool started;
    const char* journalLine;
    bool lasting;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"success", false, false, {0}, 0, 1, 0, 0, true, nullptr, false},
           {"nothing changed counts as done", false, false, {kBackupSkipped}, kBackupSkipped, 1, 0, 0, true, nullptr, false},
           {"retried after the delay", false, false, {1409, 1409, 0}, 0, 3, 2, 0, true, nullptr, false},
           {"put off to the next date", true, false, {1409}, 1409, 1, 0, 1, true, nullptr, false},
           {"five tries then stopped", false, true, {1409}, kBackupSchedulerStopped, 5, 4, 0, false,
            "*** The number of backup try is reached, the backup scheduler is stopped.\r\n", false},
           // The journal's file gone: the schedule goes on from the try, no retry after the delay.
           {"no retry mends it: the next scheduled backup tries", false, false, {1408}, 1408, 1, 0, 0, true, nullptr, true},
           {"no retry mends it, put off to the next date", true, false, {1408}, 1408, 1, 0, 1, true, nullptr, true},
       }) {
    SCOPED_TRACE(c.what);
    due::Fixture f;
    f.lasting = c.lasting;
    f.settings.tryAtNextScheduledDate = c.retryAtNextDate;
    f.settings.abortIfBackupFail = c.abortIfFail;
    f.settings.retryCountBeforeAbort = 5;
    f.settings.retryDelayMs = 60000;
    VBackupScheduler scheduler(&f.settings);
    scheduler.Start();
    scheduler.SetReferenceTime(due::At(0));
    int started = 0, ended = 0;
    scheduler.backupStartedSignal.push_back([&] { ++started; });
    scheduler.backupEndedSignal.push_back([&] { ++ended; });
    EXPECT_EQ(scheduler.BackupProcessMain(f.Process(c.codes)), c.result);
    EXPECT_EQ(f.runs, c.runs);
    EXPECT_EQ(f.delays.size(), c.delays);
    EXPECT_EQ(started, int(c.runs));
    EXPECT_EQ(ended, int(c.runs));
    EXPECT_EQ(scheduler.GetFailureCount(), c.failures);
    EXPECT_EQ(scheduler.IsStarted(), c.started);
    EXPECT_FALSE(scheduler.IsBackupRunning());
    const bool movesOn = c.result == 0 || c.result == kBackupSkipped || (c.lasting && !c.retryAtNextDate);
    EXPECT_EQ(scheduler.GetReferenceTime(), movesOn ? f.clock : due::At(0));
    std::string text = due::ReadAll(f.root / "Logs" / "Backup Journal.txt");
    if (c.journalLine) {
      EXPECT_EQ(text.rfind(c.journalLine, 0), 0u) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

TEST(BackupScheduleTest, ASuccessRestartsAStoppedSchedulerAndAnUnchangedFileIsPutOff) {
  due::Fixture f;
  VBackupScheduler scheduler(&f.settings);
  scheduler.RequestBackup(true);  // a manual backup while the scheduler stands stopped
  EXPECT_EQ(scheduler.BackupProcessMain(f.Process({0})), 0);
  EXPECT_TRUE(scheduler.IsStarted());
  EXPECT_FALSE(scheduler.IsBackupRequested());  // the backup asked for was this one
  EXPECT_FALSE(scheduler.IsBackupDue(f.clock));
  std::string text = due::ReadAll(f.root / "Logs" / "Backup Journal.txt");
  EXPECT_EQ(text.rfind("*** Backup scheduler started.\r\nAt ", 0), 0u) << text;

  std::filesystem::remove(f.root / "Logs" / "Backup Journal.txt");
  scheduler.SetReferenceTime(due::At(0));
  scheduler.PostponeUnchanged(due::At(12, 5), &f.journal);
  EXPECT_EQ(scheduler.GetReferenceTime(), due::At(12, 5));
  EXPECT_EQ(scheduler.ComputeNextBackupTime(due::At(12, 5)), WallClockMilliseconds(2026, 3, 5));
  text = due::ReadAll(f.root / "Logs" / "Backup Journal.txt");
  EXPECT_EQ(text.rfind("*** Full backup postponed to next scheduled time\r\n"
                       "No modification to data file detected since last backup\r\nCurrent time: ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nOriginal schedule time:  "), std::string::npos);  // two spaces
  EXPECT_NE(text.find("\r\nNext schedule time:  "), std::string::npos);
}
