// The next scheduled backup after the last one, for each frequency, with failures put off.
#include <gtest/gtest.h>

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
