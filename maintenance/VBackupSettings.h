#pragma once
// The backup settings of a database: what a backup holds, where its archives go, how they are
// written, when the scheduler starts one, and the last backup of each data file. They live in
// "Preferences/Backup/Backup.xml" beside the structure file.
#include <string>
#include <vector>

#include "platform/fundus/VTime.h"

namespace nexa {
class VStream;
}

struct VBackupSettings {
  bool keepSetsEnabled = false;
  nexa::sLONG keepSetsCount = 0;
  nexa::sLONG segmentSizeMB = 0;
  bool eraseOldBackupBefore = false;
  nexa::sLONG compression = 0;  // 0 none, 1 fast, 2 compact
  nexa::sLONG redundancy = 0;   // 0, 32, 16, 8
  nexa::sLONG interlacing = 0;  // 0, 16, 32, 64
  bool backupIfDataChange = false;
  bool tryAtNextScheduledDate = false;
  bool abortIfBackupFail = false;
  nexa::sLONG8 retryDelayMs = 0;
  nexa::sLONG retryCountBeforeAbort = 5;
  std::string lastBackupPath;
  nexa::sLONG8 lastBackupSize = 0;
  std::string lastLogBackupPath;
  nexa::VTime lastBackupTime;  // a zero stamp: none
  nexa::sLONG frequency = 0;   // 0 never, 1 hourly, 2 daily, 3 weekly, 4 monthly
  nexa::sLONG8 hourlyStart = 0;  // seconds of the day
  nexa::sLONG8 dailyHour = 0;
  nexa::sLONG8 monthlyHour = 0;
  nexa::sLONG hourlyEvery = 0, dailyEvery = 0, weeklyEvery = 0, monthlyEvery = 0;
  nexa::sLONG monthlyDay = 0;             // 1 to 28, 29 the last day
  bool weekdayOn[7] = {};                 // Monday ... Saturday, Sunday
  nexa::sLONG8 weekdayHour[7] = {};       // seconds of the day, Monday ... Sunday
  bool checkArchiveDuringBackup = true;
  bool verboseJournal = true;
  nexa::sLONG backupNumber = 0;
  bool includeStructure = false, includeData = false, includeAltStructure = false;
  std::vector<std::string> attachments;
  bool automaticRestore = false;
  bool automaticLogIntegration = false;
  bool automaticRestart = false;
  std::string destinationFolder;

  // The values of a reset (the last-backup paths kept).
  void SetDefaults(const std::string& structureFolder);
};

// The settings file of a structure.
std::string GetBackupSettingsPath(const std::string& structurePath);

// Reads the settings and the last backup of `dataPath`. A missing file resets `settings` and
// answers VE_FILE_NOT_FOUND; a file that does not parse changes nothing and answers
// VE_XML_PARSE, so that a damaged file never sets the numbering back.
nexa::VError LoadBackupSettingsFile(const std::string& path, const std::string& structurePath,
                                    const std::string& dataPath, VBackupSettings& settings);
// Writes the settings and the last backup of `dataPath` (other data files' entries kept) to a
// temporary file renamed over the old one. A present file that does not parse is left as it is
// (VE_XML_PARSE).
nexa::VError SaveBackupSettingsFile(const std::string& path, const std::string& dataPath,
                                    const VBackupSettings& settings);

// The settings proper as the XML text of their file, without the last backups of the data files.
std::string BackupSettingsToText(const VBackupSettings& settings);
// Reads the text form over `settings`, whose last-backup fields stay: settings taken from
// elsewhere never change the numbering of this database's backups. Text that does not parse
// changes nothing (VE_XML_PARSE).
nexa::VError BackupSettingsFromText(const std::string& text, const std::string& structurePath,
                                    VBackupSettings& settings);
// The stream form, what goes over the network: the text form as one string.
nexa::VError WriteBackupSettingsToStream(nexa::VStream* stream, const VBackupSettings& settings);
nexa::VError ReadBackupSettingsFromStream(nexa::VStream* stream, const std::string& structurePath,
                                          VBackupSettings& settings);
// The settings proper of another settings file, read as the text form is.
nexa::VError ReadBackupSettingsFromFile(const std::string& path, const std::string& structurePath,
                                        VBackupSettings& settings);
