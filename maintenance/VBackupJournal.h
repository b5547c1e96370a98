#pragma once
// The backup journal: a text file in which each backup, restore and journal operation leaves an
// entry (a title line beginning "*** ", then its details).
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

class VBackupJournal {
 public:
  explicit VBackupJournal(std::string path) : fPath(std::move(path)) {}
  const std::string& GetPath() const { return fPath; }

  void LogAutomaticIntegration(nexa::VError error, const nexa::VString& dataPath, const nexa::VString& journalPath,
                               const nexa::VTime& start, const nexa::VTime& end);
  void LogManualIntegration(nexa::VError error, const nexa::VString& dataPath, const nexa::VString& journalPath,
                            const nexa::VTime& start, const nexa::VTime& end);
  void LogNewJournal(const nexa::VTime& time);
  // Blocks of lines ended by CR LF, each opened by a "*** " title and closed by an empty line.
  void LogFullBackup(const std::string& archive, const std::vector<std::string>& deletedArchives,
                     const std::string& journalArchive, const std::vector<std::string>& deletedJournals,
                     const std::vector<std::string>& attachments, const nexa::VTime& scheduled,
                     const nexa::VTime& start, const nexa::VTime& end);
  void LogFullBackupAborted(const std::string& error, const nexa::VTime& scheduled, const nexa::VTime& start,
                            const nexa::VTime& end);
  // The scheduler's blocks: a backup put off because nothing changed, its start and its stop.
  void LogBackupPostponed(const nexa::VTime& scheduled, const nexa::VTime& now, const nexa::VTime& next);
  void LogSchedulerStarted();
  void LogSchedulerStopped();
  void LogAutomaticRestoreResult(const nexa::VString& from, const nexa::VTime& start, const nexa::VTime& end,
                                 const std::string& result);

 private:
  void Append(const std::string& text);
  std::string fPath;
};

// The journal of the database the backup settings follow (in its "Logs" folder).
VBackupJournal GetBackupJournal();
