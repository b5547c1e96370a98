#pragma once
// The backup journal: a text file in which each backup, restore and journal operation leaves an
// entry (a title line beginning "*** ", then its details).
#include <string>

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
  void LogAutomaticRestoreResult(const nexa::VString& from, const nexa::VTime& start, const nexa::VTime& end,
                                 const std::string& result);

 private:
  void Append(const std::string& text);
  std::string fPath;
};

// The journal of the database the backup settings follow (in its "Logs" folder).
VBackupJournal GetBackupJournal();
