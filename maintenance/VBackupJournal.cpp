#include "maintenance/VBackupJournal.h"

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "maintenance/VBackupPref.h"

using namespace nexa;

namespace {

std::string TimeText(const VTime& time) {
  VString text;
  time.GetXMLString(text);
  return text.ToUTF8();
}

std::string IntegrationEntry(const char* title, VError error, const VString& dataPath, const VString& journalPath,
                             const VTime& start, const VTime& end) {
  return std::string(title) + "\n  Data file: " + dataPath.ToUTF8() + "\n  Journal: " + journalPath.ToUTF8() +
         "\n  Start: " + TimeText(start) + "\n  End: " + TimeText(end) + "\n  Error: " + std::to_string(ErrorCode(error)) +
         "\n";
}

}  // namespace

void VBackupJournal::Append(const std::string& text) {
  if (fPath.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(fPath).parent_path(), ec);
  std::ofstream out(fPath, std::ios::binary | std::ios::app);
  out << text;
}

void VBackupJournal::LogAutomaticIntegration(VError error, const VString& dataPath, const VString& journalPath,
                                             const VTime& start, const VTime& end) {
  Append(IntegrationEntry("*** Automatic log integration", error, dataPath, journalPath, start, end));
}

void VBackupJournal::LogManualIntegration(VError error, const VString& dataPath, const VString& journalPath,
                                          const VTime& start, const VTime& end) {
  Append(IntegrationEntry("*** Manual log integration", error, dataPath, journalPath, start, end));
}

void VBackupJournal::LogNewJournal(const VTime& time) { Append("*** New log file created.\n  Time: " + TimeText(time) + "\n"); }

void VBackupJournal::LogAutomaticRestoreResult(const VString& from, const VTime& start, const VTime& end,
                                               const std::string& result) {
  Append("*** Automatic Full Backup Restore\n  Restoring from: " + from.ToUTF8() + "\n  Start: " + TimeText(start) +
         "\n  End: " + TimeText(end) + "\n  Result: " + result + "\n");
}

namespace {

std::string Labelled(const char* label, const std::string& text) { return text.empty() ? std::string() : label + text + "\r\n"; }

std::string LabelledTime(const char* label, const VTime& time) {
  VString text;
  time.GetStringLocalTime(text);
  return std::string(label) + " " + text.ToUTF8() + "\r\n";
}

// "path,code": the path and what became of it.
std::string AttachmentLine(const std::string& entry) {
  size_t comma = entry.rfind(',');
  if (comma == std::string::npos) return entry;
  sLONG8 code = std::strtoll(entry.c_str() + comma + 1, nullptr, 10);
  sLONG low = ErrorCode(VError(code));
  bool nexa = ErrorComponent(VError(code)) == kCOMPONENT_NEXA;
  const char* what = code == 0 ? " [OK]" : nexa && (low == 205 || low == 600 || low == 650) ? " [NOT FOUND]" : " [UNKNOWN ERROR]";
  return entry.substr(0, comma) + what;
}

}  // namespace

void VBackupJournal::LogFullBackup(const std::string& archive, const std::vector<std::string>& deletedArchives,
                                   const std::string& journalArchive, const std::vector<std::string>& deletedJournals,
                                   const std::vector<std::string>& attachments, const VTime& scheduled,
                                   const VTime& start, const VTime& end) {
  std::string block = "*** Full Backup\r\n" + Labelled("Creating archive : ", archive);
  if (!deletedArchives.empty()) block += "Deleting old archive(s): \r\n";
  for (const std::string& path : deletedArchives) block += "\t" + path + "\r\n";
  block += Labelled("Creating log backup : ", journalArchive);
  if (!deletedJournals.empty()) block += "Deleting old log backup(s) :\r\n";
  for (const std::string& path : deletedJournals) block += "\t" + path + "\r\n";
  if (!attachments.empty()) block += "Attachment(s): \r\n";
  for (const std::string& entry : attachments) block += "\t" + AttachmentLine(entry) + "\r\n";
  block += LabelledTime("Scheduled", scheduled) + LabelledTime("Starting", start) + LabelledTime("Ending", end) + "\r\n";
  Append(block);
}

void VBackupJournal::LogFullBackupAborted(const std::string& error, const VTime& scheduled, const VTime& start,
                                          const VTime& end) {
  Append("*** Full Backup aborted\r\n" + Labelled("Error reported : ", error) + LabelledTime("Scheduled :", scheduled) +
         LabelledTime("Starting :", start) + LabelledTime("Ending :", end) + "\r\n");
}

void VBackupJournal::LogBackupPostponed(const VTime& scheduled, const VTime& now, const VTime& next) {
  Append("*** Full backup postponed to next scheduled time\r\nNo modification to data file detected since last backup\r\n" +
         LabelledTime("Current time:", now) + LabelledTime("Original schedule time: ", scheduled) +
         LabelledTime("Next schedule time: ", next) + "\r\n");
}

namespace {

VTime Now() {
  VTime now;
  VTime::Now(now);
  return now;
}

}  // namespace

void VBackupJournal::LogSchedulerStarted() { Append("*** Backup scheduler started.\r\n" + LabelledTime("At", Now()) + "\r\n"); }

void VBackupJournal::LogSchedulerStopped() {
  Append("*** The number of backup try is reached, the backup scheduler is stopped.\r\n" + LabelledTime("At", Now()) +
         "\r\n");
}

VBackupJournal GetBackupJournal() {
  const VBackupPref& pref = GetBackupPref();
  if (pref.structurePath.empty()) return VBackupJournal(std::string());
  return VBackupJournal((std::filesystem::path(pref.structurePath).parent_path() / "Logs" / "Backup Journal.txt").string());
}
