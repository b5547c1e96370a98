#pragma once
// The backup settings of the open database and what the open asks of the backup subsystem: the
// two automatic settings of the journal, the scheduler and its settings record, and the journal's
// question at open.
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

class VQzDatabase;

class VBackupPref {
 public:
  // Read from the database's settings ("PreferencesQz/Backup/Settings/Advanced").
  bool automaticRestore = false;
  bool automaticLogIntegration = false;
  std::string structurePath;
  std::string dataPath;
  std::string lastBackupPath;  // the archive of the last backup; empty when none
};

// The settings of the database now followed; they follow the database the open loads them for.
VBackupPref& GetBackupPref();
void LoadBackupSettings(VQzDatabase& database, const nexa::VString& structurePath, const nexa::VString& dataPath,
                        bool create);

class VBackupScheduler;
struct VBackupSettings;
// The scheduler of the open database and the settings record it follows (read again from the
// settings file when that changes).
VBackupScheduler& GetBackupScheduler();
VBackupSettings& GetScheduledBackupSettings();

// The date and time of the last journal operation (an empty time: none).
void StampLastJournalOperation(const nexa::VTime& time);
nexa::VTime GetLastJournalOperation();

// The dialog "BackupIntegrat": whether it ended accepted; answer 1 integrate ("br_Integrate"
// checked, the default), 2 do not.
bool AskJournalIntegration(nexa::sLONG* answer);

// The database's use of backup settings (see VDatabaseServices).
void InstallBackupServices();
