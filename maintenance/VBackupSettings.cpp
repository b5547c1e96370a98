#include "maintenance/VBackupSettings.h"


#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "maintenance/VBackupRun.h"
#include "maintenance/archive/VFileDurability.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTextJoin.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr const char* kGeneral = "PreferencesQz/Backup/Settings/General";
constexpr const char* kAdvanced = "PreferencesQz/Backup/Settings/Advanced";
constexpr const char* kFailure = "PreferencesQz/Backup/Settings/Advanced/BackupFailure";
constexpr const char* kScheduler = "PreferencesQz/Backup/Settings/Scheduler";
constexpr const char* kDataBase = "PreferencesQz/Backup/DataBase";
constexpr const char* kDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* kLevels[4] = {"None", "Low", "Medium", "High"};
constexpr sLONG kRedundancies[4] = {0, 32, 16, 8};
constexpr sLONG kInterlacings[4] = {0, 16, 32, 64};
constexpr const char* kFrequencies[5] = {"Never", "Hourly", "Daily", "Weekly", "Monthly"};
constexpr const char* kCompressions[3] = {"None", "Fast", "Compact"};

std::string Get(const VPreferences& p, const char* path, const char* key, const std::string& missing = "") {
  VString value;
  return p.GetStringPref(path, key, value) ? value.ToUTF8() : missing;
}
sLONG8 GetNumber(const VPreferences& p, const char* path, const char* key, sLONG8 missing) {
  std::string text = Get(p, path, key);
  if (text.empty()) return missing;
  try {
    return std::stoll(text);
  } catch (...) {
    return missing;
  }
}
void Set(VPreferences& p, const char* path, const char* key, const std::string& value) {
  p.SetStringPref(path, key, VString(value.c_str()));
}
void SetNumber(VPreferences& p, const char* path, const char* key, sLONG8 value) {
  Set(p, path, key, std::to_string(value));
}

template <size_t N>
sLONG FromLevel(const std::string& text, const char* const (&names)[N], const sLONG* values, sLONG missing) {
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) return values ? values[i] : sLONG(i);
  return missing;
}
template <size_t N>
std::string ToLevel(sLONG value, const char* const (&names)[N], const sLONG* values) {
  for (size_t i = 0; i < N; ++i)
    if (value == (values ? values[i] : sLONG(i))) return names[i];
  return names[0];
}

bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

VError ReadFile(const std::string& path, VPreferences& into) {
  std::string text;
  if (!ReadText(path, text)) return VE_FILE_NOT_FOUND;
  return into.LoadFromXML(VString(text.c_str())) == VE_OK ? VE_OK : VE_XML_PARSE;
}

// The index of the data file's entry, -1 when it has none.
sLONG FindEntry(const VPreferences& p, const std::string& dataPath, sLONG* outCount) {
  sLONG count = sLONG(GetNumber(p, kDataBase, "count", 0));
  if (outCount) *outCount = count;
  for (sLONG i = 1; i <= count; ++i) {
    std::string path = JoinText({kDataBase, "/e", std::to_string(i)});
    if (Get(p, path.c_str(), "DatabaseName") == dataPath) return i;
  }
  return -1;
}

// The settings proper, without the last backup of a data file.
void ReadSettings(const VPreferences& q, const std::string& structurePath, VBackupSettings& s) {
  s.keepSetsEnabled = q.GetBooleanPref((std::string(kAdvanced) + "/SetNumber").c_str(), "Enable", false);
  s.keepSetsCount = sLONG(GetNumber(q, (std::string(kAdvanced) + "/SetNumber").c_str(), "Value", 0));
  s.segmentSizeMB = sLONG(GetNumber(q, (std::string(kAdvanced) + "/FileSegmentation").c_str(), "DefaultSize", 0));
  s.eraseOldBackupBefore = q.GetBooleanPref(kAdvanced, "EraseOldBackupBefore", false);
  s.compression = FromLevel(Get(q, kAdvanced, "CompressionRate"), kCompressions, nullptr, 0);
  std::string redundancy = Get(q, kAdvanced, "Redundancy");
  if (redundancy.empty()) redundancy = Get(q, kAdvanced, "Redondancy");
  s.redundancy = FromLevel(redundancy, kLevels, kRedundancies, 0);
  s.interlacing = FromLevel(Get(q, kAdvanced, "Interlacing"), kLevels, kInterlacings, 0);
  s.backupIfDataChange = q.GetBooleanPref(kAdvanced, "BackupIfDataChange", false);
  s.tryAtNextScheduledDate = q.GetBooleanPref(kFailure, "TryBackupAtTheNextScheduledDate", false);
  s.retryDelayMs = GetNumber(q, kFailure, "TryToBackupAfter", 0);
  s.abortIfBackupFail = q.GetBooleanPref(kFailure, "AbortIfBackupFail", false);
  s.retryCountBeforeAbort = sLONG(GetNumber(q, kFailure, "RetryCountBeforeAbort", 5));
  s.automaticRestore = q.GetBooleanPref(kAdvanced, "AutomaticRestore", false);
  s.automaticLogIntegration = q.GetBooleanPref(kAdvanced, "AutomaticLogIntegration", false);
  s.automaticRestart = q.GetBooleanPref(kAdvanced, "AutomaticRestart", false);
  s.checkArchiveDuringBackup = q.GetBooleanPref(kAdvanced, "CheckArchiveFileDuringBackup", true);
  s.verboseJournal = q.GetBooleanPref(kAdvanced, "BackupJournalVerboseMode", true);
  s.includeStructure = q.GetBooleanPref(kGeneral, "IncludeStructureFile", false);
  s.includeData = q.GetBooleanPref(kGeneral, "IncludeDataFile", false);
  s.includeAltStructure = q.GetBooleanPref(kGeneral, "IncludeAltStructFile", false);
  s.destinationFolder = Get(q, kGeneral, "DestinationFolder", fs::path(structurePath).parent_path().string());
  s.attachments.clear();
  std::string files = std::string(kGeneral) + "/IncludesFiles";
  for (sLONG i = 1, n = sLONG(GetNumber(q, files.c_str(), "count", 0)); i <= n; ++i)
    s.attachments.push_back(Get(q, files.c_str(), ("f" + std::to_string(i)).c_str()));
  s.frequency = FromLevel(Get(q, kScheduler, "Frequency"), kFrequencies, nullptr, 0);
  std::string hourly = std::string(kScheduler) + "/Hourly", daily = std::string(kScheduler) + "/Daily",
              weekly = std::string(kScheduler) + "/Weekly", monthly = std::string(kScheduler) + "/Monthly";
  s.hourlyEvery = sLONG(GetNumber(q, hourly.c_str(), "Every", 0));
  s.hourlyStart = GetNumber(q, hourly.c_str(), "StartingAt", 0);
  s.dailyEvery = sLONG(GetNumber(q, daily.c_str(), "Every", 0));
  s.dailyHour = GetNumber(q, daily.c_str(), "Hour", 0);
  s.weeklyEvery = sLONG(GetNumber(q, weekly.c_str(), "Every", 0));
  for (int d = 0; d < 7; ++d) {
    std::string day = weekly + "/" + kDays[d];
    s.weekdayOn[d] = q.GetBooleanPref(day.c_str(), "Save", false);
    s.weekdayHour[d] = GetNumber(q, day.c_str(), "Hour", 0);
  }
  s.monthlyEvery = sLONG(GetNumber(q, monthly.c_str(), "Every", 0));
  s.monthlyHour = GetNumber(q, monthly.c_str(), "Hour", 0);
  std::string day = Get(q, monthly.c_str(), "Day");
  s.monthlyDay = day == "Last day of month" ? 29 : sLONG(GetNumber(q, monthly.c_str(), "Day", 0));

}

void WriteSettings(VPreferences& q, const VBackupSettings& s) {
  std::string setNumber = std::string(kAdvanced) + "/SetNumber";
  q.SetBooleanPref(setNumber.c_str(), "Enable", s.keepSetsEnabled);
  SetNumber(q, setNumber.c_str(), "Value", s.keepSetsCount);
  SetNumber(q, (std::string(kAdvanced) + "/FileSegmentation").c_str(), "DefaultSize", s.segmentSizeMB);
  q.SetBooleanPref(kAdvanced, "EraseOldBackupBefore", s.eraseOldBackupBefore);
  Set(q, kAdvanced, "CompressionRate", ToLevel(s.compression, kCompressions, nullptr));
  Set(q, kAdvanced, "Redundancy", ToLevel(s.redundancy, kLevels, kRedundancies));
  Set(q, kAdvanced, "Interlacing", ToLevel(s.interlacing, kLevels, kInterlacings));
  q.SetBooleanPref(kAdvanced, "BackupIfDataChange", s.backupIfDataChange);
  q.SetBooleanPref(kFailure, "TryBackupAtTheNextScheduledDate", s.tryAtNextScheduledDate);
  SetNumber(q, kFailure, "TryToBackupAfter", s.retryDelayMs);
  q.SetBooleanPref(kFailure, "AbortIfBackupFail", s.abortIfBackupFail);
  SetNumber(q, kFailure, "RetryCountBeforeAbort", s.retryCountBeforeAbort);
  q.SetBooleanPref(kAdvanced, "AutomaticRestore", s.automaticRestore);
  q.SetBooleanPref(kAdvanced, "AutomaticLogIntegration", s.automaticLogIntegration);
  q.SetBooleanPref(kAdvanced, "AutomaticRestart", s.automaticRestart);
  q.SetBooleanPref(kAdvanced, "CheckArchiveFileDuringBackup", s.checkArchiveDuringBackup);
  q.SetBooleanPref(kAdvanced, "BackupJournalVerboseMode", s.verboseJournal);
  q.SetBooleanPref(kGeneral, "IncludeStructureFile", s.includeStructure);
  q.SetBooleanPref(kGeneral, "IncludeDataFile", s.includeData);
  q.SetBooleanPref(kGeneral, "IncludeAltStructFile", s.includeAltStructure);
  Set(q, kGeneral, "DestinationFolder", s.destinationFolder);
  std::string files = std::string(kGeneral) + "/IncludesFiles";
  SetNumber(q, files.c_str(), "count", sLONG8(s.attachments.size()));
  for (size_t i = 0; i < s.attachments.size(); ++i) Set(q, files.c_str(), ("f" + std::to_string(i + 1)).c_str(), s.attachments[i]);
  Set(q, kScheduler, "Frequency", ToLevel(s.frequency, kFrequencies, nullptr));
  std::string hourly = std::string(kScheduler) + "/Hourly", daily = std::string(kScheduler) + "/Daily",
              weekly = std::string(kScheduler) + "/Weekly", monthly = std::string(kScheduler) + "/Monthly";
  SetNumber(q, hourly.c_str(), "Every", s.hourlyEvery);
  SetNumber(q, hourly.c_str(), "StartingAt", s.hourlyStart);
  SetNumber(q, daily.c_str(), "Every", s.dailyEvery);
  SetNumber(q, daily.c_str(), "Hour", s.dailyHour);
  SetNumber(q, weekly.c_str(), "Every", s.weeklyEvery);
  for (int d = 0; d < 7; ++d) {
    std::string day = weekly + "/" + kDays[d];
    q.SetBooleanPref(day.c_str(), "Save", s.weekdayOn[d]);
    SetNumber(q, day.c_str(), "Hour", s.weekdayHour[d]);
  }
  SetNumber(q, monthly.c_str(), "Every", s.monthlyEvery);
  SetNumber(q, monthly.c_str(), "Hour", s.monthlyHour);
  Set(q, monthly.c_str(), "Day", s.monthlyDay == 29 ? std::string("Last day of month") : std::to_string(s.monthlyDay));
}

}  // namespace

void VBackupSettings::SetDefaults(const std::string& structureFolder) {
  std::string keepLast = lastBackupPath, keepLog = lastLogBackupPath;
  *this = VBackupSettings();
  lastBackupPath = keepLast;
  lastLogBackupPath = keepLog;
  retryDelayMs = 60000;
  automaticLogIntegration = automaticRestart = true;
  includeStructure = includeData = true;
  keepSetsEnabled = true;
  keepSetsCount = 3;
  destinationFolder = structureFolder;
  compression = 1;
  hourlyEvery = 12;
  dailyEvery = weeklyEvery = monthlyEvery = 1;
  monthlyDay = 1;
  weekdayOn[6] = true;
}

std::string GetBackupSettingsPath(const std::string& structurePath) {
  return (fs::path(structurePath).parent_path() / "Preferences" / "Backup" / "Backup.xml").string();
}

VError LoadBackupSettingsFile(const std::string& path, const std::string& structurePath, const std::string& dataPath,
                              VBackupSettings& s) {
  auto p = VRefPtr<VPreferences>::Adopt(new VPreferences);
  if (VError err = ReadFile(path, *p); err != VE_OK) {
    if (err == VE_FILE_NOT_FOUND) s.SetDefaults(fs::path(structurePath).parent_path().string());
    return err;
  }
  const VPreferences& q = *p;
  ReadSettings(q, structurePath, s);
  s.backupNumber = 0;
  s.lastBackupPath.clear();
  s.lastLogBackupPath.clear();
  s.lastBackupTime = VTime();
  s.lastBackupSize = 0;
  if (sLONG entry = FindEntry(q, dataPath, nullptr); entry > 0) {
    std::string at = std::string(kDataBase) + "/e" + std::to_string(entry);
    s.lastBackupPath = Get(q, at.c_str(), "LastBackupPath");
    s.lastLogBackupPath = Get(q, at.c_str(), "LastBackupLogPath");
    s.backupNumber = sLONG(GetNumber(q, at.c_str(), "CurrentBackupSet", 0));
    s.lastBackupTime = VTime(GetNumber(q, at.c_str(), "LastBackupTime", 0));
    std::error_code ec;
    auto size = fs::file_size(s.lastBackupPath, ec);
    s.lastBackupSize = ec ? 0 : sLONG8(size);
  }
  return VE_OK;
}

VError SaveBackupSettingsFile(const std::string& path, const std::string& dataPath, const VBackupSettings& s) {
  auto p = VRefPtr<VPreferences>::Adopt(new VPreferences);
  if (VError err = ReadFile(path, *p); err != VE_OK && err != VE_FILE_NOT_FOUND) return err;
  VPreferences& q = *p;
  WriteSettings(q, s);

  sLONG count = 0;
  sLONG entry = FindEntry(q, dataPath, &count);
  if (entry < 0) {
    entry = ++count;
    SetNumber(q, kDataBase, "count", count);
  }
  std::string at = std::string(kDataBase) + "/e" + std::to_string(entry);
  Set(q, at.c_str(), "DatabaseName", dataPath);
  Set(q, at.c_str(), "LastBackupPath", s.lastBackupPath);
  Set(q, at.c_str(), "LastBackupLogPath", s.lastLogBackupPath);
  SetNumber(q, at.c_str(), "CurrentBackupSet", s.backupNumber);
  SetNumber(q, at.c_str(), "LastBackupTime", s.lastBackupTime.GetStamp());

  VString xml;
  if (VError err = q.SaveToXML(xml); err != VE_OK) return err;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    std::string text = xml.ToUTF8();
    if (!out.write(text.data(), long(text.size())) || !out.flush()) {
      std::remove(temp.c_str());
      return VE_FILE_CANNOT_WRITE;
    }
  }
  if (!SyncPath(temp)) {
    std::remove(temp.c_str());
    return VE_FILE_CANNOT_WRITE;
  }
  NoteBackupStep("settings-before-rename");
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return VE_FILE_CANNOT_RENAME;
  }
  SyncParentFolder(path);
  return VE_OK;
}

std::string BackupSettingsToText(const VBackupSettings& settings) {
  auto p = VRefPtr<VPreferences>::Adopt(new VPreferences);
  WriteSettings(*p, settings);
  VString xml;
  if (p->SaveToXML(xml) != VE_OK) return std::string();
  return xml.ToUTF8();
}

VError BackupSettingsFromText(const std::string& text, const std::string& structurePath, VBackupSettings& settings) {
  auto p = VRefPtr<VPreferences>::Adopt(new VPreferences);
  if (text.empty() || p->LoadFromXML(VString(text.c_str())) != VE_OK) return VE_XML_PARSE;
  ReadSettings(*p, structurePath, settings);
  return VE_OK;
}

VError WriteBackupSettingsToStream(VStream* stream, const VBackupSettings& settings) {
  if (!stream) return VE_STREAM_BAD_DATA;
  std::string text = BackupSettingsToText(settings);
  if (text.empty()) return VE_XML_PARSE;
  return stream->PutString(VString(text.c_str()));
}

VError ReadBackupSettingsFromStream(VStream* stream, const std::string& structurePath, VBackupSettings& settings) {
  if (!stream) return VE_STREAM_BAD_DATA;
  VString text;
  if (VError err = stream->GetString(text); err != VE_OK) return err;
  return BackupSettingsFromText(text.ToUTF8(), structurePath, settings);
}

VError ReadBackupSettingsFromFile(const std::string& path, const std::string& structurePath,
                                  VBackupSettings& settings) {
  std::string text;
  if (!ReadText(path, text)) return VE_FILE_NOT_FOUND;
  return BackupSettingsFromText(text, structurePath, settings);
}
