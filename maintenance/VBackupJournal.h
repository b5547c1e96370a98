#pragma once
// The backup journal: text files in which each backup, restore and journal operation leaves a
// block of lines (a title line beginning "*** ", its details, an empty line). Lines end with CR
// LF; a file that would grow past its limit is continued in the file with the next number
// ("NAME[002].txt" after "NAME.txt").
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

// An error as the journal and the administrator read it: "error N (comp): its text", the code
// within its component and what it means, never the 64-bit value that carries both.
std::string DescribeBackupError(nexa::VError error);

class VBackupJournal {
 public:
  // Writing continues in the newest numbered file of the base's folder.
  explicit VBackupJournal(std::string path);
  // The file lines go to now.
  const std::string& GetPath() const { return fCurrent; }
  nexa::VError GetLastError() const { return fLastError; }

  // One line: cut to the longest that fits its limit with its CR LF.
  nexa::VError WriteLine(const std::string& line);
  nexa::VError WriteLabeledText(const std::string& label, const std::string& text);
  nexa::VError WriteLabeledTime(const std::string& label, const nexa::VTime& time);
  nexa::VError WriteResult(nexa::VError error);

  nexa::VError LogAutomaticLogIntegration(nexa::VError error, const nexa::VString& dataPath,
                                          const nexa::VString& journalPath, const nexa::VTime& start,
                                          const nexa::VTime& end);
  nexa::VError LogManualLogIntegration(nexa::VError error, const nexa::VString& dataPath,
                                       const nexa::VString& journalPath, const nexa::VTime& start,
                                       const nexa::VTime& end);
  nexa::VError LogNewLogFile(const nexa::VTime& time);
  nexa::VError LogFullBackup(const std::string& archive, const std::vector<std::string>& deletedArchives,
                             const std::string& journalArchive, const std::vector<std::string>& deletedJournals,
                             const std::vector<std::string>& attachments, const nexa::VTime& scheduled,
                             const nexa::VTime& start, const nexa::VTime& end);
  nexa::VError LogFullBackupAborted(const std::string& error, const nexa::VTime& scheduled, const nexa::VTime& start,
                                    const nexa::VTime& end);
  // The scheduler's blocks: a backup put off because nothing changed, its start and its stop.
  nexa::VError LogBackupPostponed(const nexa::VTime& scheduled, const nexa::VTime& now, const nexa::VTime& next);
  nexa::VError LogSchedulerStarted();
  nexa::VError LogSchedulerStopped();
  nexa::VError LogAutomaticRestore(const nexa::VString& from, const nexa::VTime& start, const nexa::VTime& end,
                                   nexa::VError error);
  nexa::VError LogAutomaticRestore(const nexa::VString& from, const nexa::VTime& start, const nexa::VTime& end,
                                   const std::string& result);

  static constexpr size_t kMaxLineBytes = 2047;
  static constexpr size_t kMaxFileBytes = 10485759;

 private:
  nexa::VError LogIntegration(const char* title, nexa::VError error, const nexa::VString& dataPath,
                              const nexa::VString& journalPath, const nexa::VTime& start, const nexa::VTime& end);
  std::string FileOfNumber(nexa::sLONG number) const;
  std::string fBase;     // the journal's own name; empty: no journal
  std::string fCurrent;  // the file lines go to
  nexa::sLONG fNumber = 1;
  nexa::VError fLastError = nexa::VE_OK;
};

// The journal of the database the backup settings follow (in its "Logs" folder).
VBackupJournal GetBackupJournal();
// The backup journal of a structure: "Logs/Backup Journal.txt" beside it.
std::string GetBackupJournalPath(const std::string& structurePath);
