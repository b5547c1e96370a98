#include "maintenance/VBackupJournal.h"

#include <filesystem>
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

VBackupJournal GetBackupJournal() {
  const VBackupPref& pref = GetBackupPref();
  if (pref.structurePath.empty()) return VBackupJournal(std::string());
  return VBackupJournal((std::filesystem::path(pref.structurePath).parent_path() / "Logs" / "Backup Journal.txt").string());
}
