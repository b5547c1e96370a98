#pragma once
// When the next scheduled backup is due. Times are wall-clock milliseconds (local time counted as
// if it were UTC, so that every day has the same length); times of day in the settings are
// seconds; weekdays run Monday to Sunday.
#include <functional>
#include <vector>

#include "maintenance/VBackupSettings.h"

// The next backup after `reference` (the start of the last successful backup), `failures`
// scheduled backups having failed since; 0 when the frequency is never.
nexa::sLONG8 ComputeNextBackupTime(const VBackupSettings& settings, nexa::sLONG8 reference, nexa::sLONG failures);

// Wall-clock milliseconds of a civil date and time, and the date back.
nexa::sLONG8 WallClockMilliseconds(nexa::sLONG year, nexa::sLONG month, nexa::sLONG day, nexa::sLONG hour = 0,
                              nexa::sLONG minute = 0, nexa::sLONG second = 0);
void WallClockParts(nexa::sLONG8 milliseconds, nexa::sLONG& year, nexa::sLONG& month, nexa::sLONG& day);

// Wall-clock milliseconds of a stamp (0 for a zero stamp) and of now.
nexa::sLONG8 WallClockOf(const nexa::VTime& time);
nexa::sLONG8 WallClockNow();
nexa::VTime TimeOfWallClock(nexa::sLONG8 milliseconds);

class VBackupJournal;

// Result codes the scheduler gives besides those of a run.
enum : nexa::sWORD {
  kBackupSchedulerStopped = 1401,  // too many failed tries
  kBackupSkipped = 1406,           // nothing changed: counts as done
};

// Decides when a backup is due and runs the backups of the backup process, with its retries.
// One lives beside the settings it follows; the settings object must outlive it.
class VBackupScheduler {
 public:
  explicit VBackupScheduler(const VBackupSettings* settings = nullptr) : settings(settings) {}

  void Start();
  void Stop() { started = false; }
  bool IsStarted() const { return started; }
  bool IsBackupRunning() const { return backupRunning; }
  void RequestBackup(bool requested) { backupRequested = requested; }
  bool IsBackupRequested() const { return backupRequested; }
  void SetReferenceTime(nexa::sLONG8 time) { referenceTime = time; }
  nexa::sLONG8 GetReferenceTime() const { return referenceTime; }
  nexa::sLONG GetFailureCount() const { return failureCount; }
  void ResetFailures() { failureCount = 0; }

  // The next scheduled time; 0 when the frequency is never, `now` when there is no reference yet.
  nexa::sLONG8 ComputeNextBackupTime(nexa::sLONG8 now) const;
  bool IsBackupDue(nexa::sLONG8 now) const;

  // What the backup process needs from the program: the backup run (its result code), the clock,
  // a pause that lets the other processes run, whether the application quits, and whether the
  // run's failure is one that no retry mends.
  struct Process {
    std::function<nexa::sWORD()> runBackup;
    std::function<bool()> lasting;
    std::function<nexa::sLONG8()> now = WallClockNow;
    std::function<void(nexa::sLONG8 milliseconds)> delay;
    std::function<bool()> quitting;
    VBackupJournal* journal = nullptr;
  };
  // The body of the process "BackupProcess": one backup, retried as the settings say. Answers
  // the last result code.
  nexa::sWORD BackupProcessMain(const Process& process);

  // The periodic check's part once it found the data file unchanged since the last backup: the
  // schedule moves one period on and the backup journal says so.
  void PostponeUnchanged(nexa::sLONG8 now, VBackupJournal* journal);

  std::vector<std::function<void()>> backupStartedSignal, backupEndedSignal;

 private:
  const VBackupSettings* settings;
  bool backupRequested = false;
  nexa::sLONG failureCount = 0;
  bool started = false;
  bool backupRunning = false;
  nexa::sLONG8 referenceTime = 0;
};
