#include "maintenance/VBackupScheduler.h"

#include <algorithm>

#include "maintenance/VBackupJournal.h"
#include "maintenance/VBackupRun.h"

using namespace nexa;

namespace {

constexpr sLONG8 kDay = 86400000;  // milliseconds

sLONG8 DaysFromCivil(sLONG y, sLONG m, sLONG d) {
  y -= m <= 2;
  const sLONG8 era = (y >= 0 ? y : y - 399) / 400;
  const sLONG8 yoe = y - era * 400;
  const sLONG8 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const sLONG8 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

sLONG DaysInMonth(sLONG year, sLONG month) {
  static const sLONG kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

sLONG8 FloorDiv(sLONG8 a, sLONG8 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 0 Monday ... 6 Sunday.
sLONG Weekday(sLONG8 at) { return sLONG(((FloorDiv(at, kDay) % 7) + 7 + 3) % 7); }

sLONG8 DayStart(sLONG8 at) { return FloorDiv(at, kDay) * kDay; }

sLONG8 WeeklyStep(const VBackupSettings& s, sLONG8 r, sLONG every) {
  sLONG8 day = DayStart(r);
  sLONG today = Weekday(r);
  if (s.weekdayOn[today] && (r - day) / 60000 < s.weekdayHour[today] / 60) return day + s.weekdayHour[today] * 1000;
  for (sLONG d = today + 1; d <= 6 && today != 6; ++d)
    if (s.weekdayOn[d]) return day + (d - today) * kDay + s.weekdayHour[d] * 1000;
  sLONG8 monday = DayStart(r + 7 * every * kDay);
  monday -= Weekday(monday) * kDay;
  for (sLONG d = 0; d < 7; ++d)
    if (s.weekdayOn[d]) return monday + d * kDay + s.weekdayHour[d] * 1000;
  return monday + 7 * kDay + s.weekdayHour[0] * 1000;
}

sLONG8 AddMonths(sLONG8 at, sLONG months, sLONG dayWanted, sLONG8 timeOfDay) {
  sLONG y, m, d;
  WallClockParts(at, y, m, d);
  sLONG8 index = sLONG8(y) * 12 + (m - 1) + months;
  y = sLONG(FloorDiv(index, 12));
  m = sLONG(index - sLONG8(y) * 12) + 1;
  d = dayWanted >= 29 ? DaysInMonth(y, m) : std::min(dayWanted, DaysInMonth(y, m));
  return DaysFromCivil(y, m, d) * kDay + timeOfDay * 1000;
}

}  // namespace

sLONG8 WallClockMilliseconds(sLONG year, sLONG month, sLONG day, sLONG hour, sLONG minute, sLONG second) {
  return DaysFromCivil(year, month, day) * kDay + (hour * 3600 + minute * 60 + second) * sLONG8(1000);
}

void WallClockParts(sLONG8 milliseconds, sLONG& year, sLONG& month, sLONG& day) {
  sLONG8 z = FloorDiv(milliseconds, kDay) + 719468;
  const sLONG8 era = (z >= 0 ? z : z - 146096) / 146097;
  const sLONG8 doe = z - era * 146097;
  const sLONG8 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const sLONG8 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const sLONG8 mp = (5 * doy + 2) / 153;
  day = sLONG(doy - (153 * mp + 2) / 5 + 1);
  month = sLONG(mp < 10 ? mp + 3 : mp - 9);
  year = sLONG(yoe + era * 400 + (month <= 2));
}

sLONG8 ComputeNextBackupTime(const VBackupSettings& s, sLONG8 ref, sLONG failures) {
  const bool retry = s.tryAtNextScheduledDate && failures > 0;
  switch (s.frequency) {
    case 1:
    case 2: {
      const sLONG8 period = std::max<sLONG>(1, s.frequency == 1 ? s.hourlyEvery : s.dailyEvery) *
                            (s.frequency == 1 ? 3600000 : kDay);
      sLONG8 next = DayStart(ref) + (s.frequency == 1 ? s.hourlyStart : s.dailyHour) * 1000;
      // Sub-second parts of the reference count: a backup at 12:00:00.5 is past 12:00.
      while (next <= ref) next += period;
      return retry ? next + period * failures : next;
    }
    case 3: {
      const sLONG every = std::max<sLONG>(1, s.weeklyEvery);
      sLONG8 next = WeeklyStep(s, ref, every);
      for (sLONG i = 0; retry && i < failures; ++i) next = WeeklyStep(s, next, every);
      return next;
    }
    case 4: {
      const sLONG every = std::max<sLONG>(1, s.monthlyEvery);
      sLONG y, m, d;
      WallClockParts(ref, y, m, d);
      sLONG target = s.monthlyDay >= 29 ? DaysInMonth(y, m) : s.monthlyDay;
      sLONG8 next = ref;
      if (target < d || (target == d && s.monthlyHour <= (ref - DayStart(ref)) / 1000)) next = AddMonths(next, every, 1, 0);
      next = AddMonths(next, 0, s.monthlyDay, s.monthlyHour);
      return retry ? AddMonths(next, every * failures, s.monthlyDay, s.monthlyHour) : next;
    }
    default:
      return 0;
  }
}

sLONG8 WallClockOf(const VTime& time) {
  sWORD y, m, d, h, mi, s, ms;
  time.GetLocalTime(y, m, d, h, mi, s, ms);
  if (y <= 0) return 0;
  return WallClockMilliseconds(y, m, d, h, mi, s) + ms;
}

VTime TimeOfWallClock(sLONG8 milliseconds) {
  sLONG y, m, d;
  WallClockParts(milliseconds, y, m, d);
  const sLONG8 inDay = milliseconds - DayStart(milliseconds);
  VTime time;
  time.FromLocalTime(y, m, d, sLONG(inDay / 3600000), sLONG(inDay / 60000 % 60), sLONG(inDay / 1000 % 60), sLONG(inDay % 1000));
  return time;
}

sLONG8 WallClockNow() {
  VTime now;
  VTime::Now(now);
  return WallClockOf(now);
}

void VBackupScheduler::Start() {
  if (settings) referenceTime = std::max(referenceTime, WallClockOf(settings->lastBackupTime));
  started = true;
}

sLONG8 VBackupScheduler::ComputeNextBackupTime(sLONG8 now) const {
  if (!settings || settings->frequency < 1 || settings->frequency > 4) return 0;
  if (referenceTime <= 0) return now;
  return ::ComputeNextBackupTime(*settings, referenceTime, failureCount);
}

bool VBackupScheduler::IsBackupDue(sLONG8 now) const {
  if (backupRequested) return true;
  if (!started || !settings || settings->frequency < 1 || settings->frequency > 4) return false;
  return referenceTime <= 0 || now >= ComputeNextBackupTime(now);
}

sWORD VBackupScheduler::BackupProcessMain(const Process& process) {
  const bool due = IsBackupDue(process.now());
  // The backup asked for is this one: a request started here, not by the check (a client's), is
  // not run once more by the next check.
  backupRequested = false;
  const bool retry = settings && settings->tryAtNextScheduledDate;
  sLONG tries = settings ? settings->retryCountBeforeAbort : 0;
  sWORD code = 0;
  auto emit = [](const std::vector<std::function<void()>>& signal) {
    for (const auto& listener : signal) listener();
  };
  for (;;) {
    backupRunning = true;
    emit(backupStartedSignal);
    const sLONG8 start = process.now();
    code = process.runBackup ? process.runBackup() : sWORD(kBackupFailed);
    backupRunning = false;
    emit(backupEndedSignal);
    if (code == kBackupOK || code == kBackupSkipped) {
      referenceTime = start;
      break;
    }
    if (!due) break;
    if (settings && settings->abortIfBackupFail && (retry ? failureCount >= tries : --tries <= 0)) {
      code = kBackupSchedulerStopped;
      SetBackupStatus(code);
      started = false;
      failureCount = 0;
      if (process.journal) process.journal->LogSchedulerStopped();
      break;
    }
    if (retry) {
      ++failureCount;
      break;
    }
    // Tried again after the delay it would fail the same, for as long as the program runs: the
    // schedule goes on from this try, and the next scheduled backup tries again.
    if (process.lasting && process.lasting()) {
      referenceTime = start;
      break;
    }
    if (process.delay) process.delay(settings ? settings->retryDelayMs : 0);
    if (process.quitting && process.quitting()) break;
  }
  if (code == kBackupOK && !started) {
    Start();
    if (process.journal) process.journal->LogSchedulerStarted();
  }
  return code;
}

void VBackupScheduler::PostponeUnchanged(sLONG8 now, VBackupJournal* journal) {
  const sLONG8 scheduled = ComputeNextBackupTime(now);
  referenceTime = now;
  const sLONG8 next = ComputeNextBackupTime(now);
  if (journal) journal->LogBackupPostponed(TimeOfWallClock(scheduled), TimeOfWallClock(now), TimeOfWallClock(next));
}
