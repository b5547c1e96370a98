#include "maintenance/VBackupJournal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "maintenance/VBackupPref.h"
#include "platform/storex/DBQzErrors.h"

using namespace nexa;

namespace {

namespace fs = std::filesystem;

constexpr VError kErrNoJournal = MakeVError(kCOMPONENT_NEXA, 204);

VTime Now() {
  VTime now;
  VTime::Now(now);
  return now;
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

// The number of a numbered file of the journal ("NAME[007].txt" for "NAME.txt"), 0 for others.
sLONG NumberOf(const std::string& name, const std::string& stem, const std::string& extension) {
  if (name.size() < stem.size() + extension.size() + 3 || name.compare(0, stem.size() + 1, stem + "[") != 0 ||
      name.compare(name.size() - extension.size() - 1, std::string::npos, "]" + extension) != 0)
    return 0;
  std::string digits = name.substr(stem.size() + 1, name.size() - stem.size() - extension.size() - 2);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return sLONG(std::stol(digits));
}

}  // namespace

VBackupJournal::VBackupJournal(std::string path) : fBase(std::move(path)), fCurrent(fBase) {
  if (fBase.empty()) return;
  const fs::path base(fBase);
  const std::string stem = base.stem().string(), extension = base.extension().string();
  std::error_code ec;
  for (fs::directory_iterator it(base.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    fNumber = std::max(fNumber, NumberOf(it->path().filename().string(), stem, extension));
  fCurrent = FileOfNumber(fNumber);
}

std::string VBackupJournal::FileOfNumber(sLONG number) const {
  if (number <= 1) return fBase;
  const fs::path base(fBase);
  char digits[16];
  std::snprintf(digits, sizeof digits, "[%03d]", int(number));
  return (base.parent_path() / (base.stem().string() + digits + base.extension().string())).string();
}

VError VBackupJournal::WriteLine(const std::string& line) {
  if (fBase.empty()) return fLastError = kErrNoJournal;
  std::string bytes = line.substr(0, kMaxLineBytes - 2) + "\r\n";
  std::error_code ec;
  fs::create_directories(fs::path(fCurrent).parent_path(), ec);
  const auto size = fs::file_size(fCurrent, ec);
  if (!ec && size + bytes.size() > kMaxFileBytes) fCurrent = FileOfNumber(++fNumber);
  std::ofstream out(fCurrent, std::ios::binary | std::ios::app);
  if (!out) return fLastError = kErrNoJournal;
  out << bytes;
  out.close();
  return fLastError = out ? VE_OK : kErrNoJournal;
}

VError VBackupJournal::WriteLabeledText(const std::string& label, const std::string& text) {
  return text.empty() ? fLastError : WriteLine(label + text);
}

VError VBackupJournal::WriteLabeledTime(const std::string& label, const VTime& time) {
  VString text;
  time.GetStringLocalTime(text);
  return WriteLine(label + " " + text.ToUTF8());
}

std::string DescribeBackupError(VError error) {
  const sLONG code = ErrorCode(error);
  const OsType component = ErrorComponent(error);
  std::string text;
  if (component == kCOMPONENT_DBMG) {
    text = GetDBErrorText(code);
  } else if (component == kCOMPONENT_NEXA) {
    static const std::map<sLONG, const char*> kFileErrors = {
        {600, "the file was not found"},          {602, "the file cannot be opened"},
        {603, "the file cannot be read"},         {604, "the file cannot be written"},
        {605, "the file cannot be created"},      {606, "the file cannot be deleted"},
        {607, "the file cannot be renamed"},      {608, "the file already exists"}};
    const auto found = kFileErrors.find(code);
    text = found != kFileErrors.end() ? found->second : "a file or stream error";
  } else if (component == 0) {
    text = std::strerror(int(code));
  } else {
    text = "an error of another component";
  }
  char name[5] = {char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0};
  for (char& c : name)
    if (c && !std::isprint(static_cast<unsigned char>(c))) c = '?';
  return "error " + std::to_string(code) + (component ? std::string(" (") + name + ")" : std::string()) + ": " + text;
}

VError VBackupJournal::WriteResult(VError error) {
  if (error == VE_OK) return WriteLine("Result: OK");
  if (ErrorComponent(error) == kCOMPONENT_NEXA && ErrorCode(error) == 600) return WriteLine("Result: file not found");
  if (ErrorComponent(error) == 0 && ErrorCode(error) != 0) {
    std::string line = "Result: Failed  - code " + std::to_string(sLONG8(error));
    line += " - Native code " + std::to_string(ErrorCode(error));
    if (const char* text = std::strerror(int(ErrorCode(error)))) line += std::string(" '") + text + "'";
    return WriteLine(line);
  }
  return WriteLine("Result: Failed  - " + DescribeBackupError(error));
}

VError VBackupJournal::LogIntegration(const char* title, VError error, const VString& dataPath,
                                      const VString& journalPath, const VTime& start, const VTime& end) {
  WriteLine(title);
  WriteLabeledText("Data file : ", dataPath.ToUTF8());
  WriteLabeledText("Log file : ", journalPath.ToUTF8());
  WriteLabeledTime("Starting :", start);
  WriteLabeledTime("Ending :", end);
  WriteResult(error);
  return WriteLine("");
}

VError VBackupJournal::LogAutomaticLogIntegration(VError error, const VString& dataPath, const VString& journalPath,
                                                  const VTime& start, const VTime& end) {
  return LogIntegration("*** Automatic log integration", error, dataPath, journalPath, start, end);
}

VError VBackupJournal::LogManualLogIntegration(VError error, const VString& dataPath, const VString& journalPath,
                                               const VTime& start, const VTime& end) {
  return LogIntegration("*** Manual log integration", error, dataPath, journalPath, start, end);
}

VError VBackupJournal::LogNewLogFile(const VTime& time) {
  WriteLine("*** New log file created.");
  WriteLabeledTime("Starting :", time);
  return WriteLine("");
}

VError VBackupJournal::LogAutomaticRestore(const VString& from, const VTime& start, const VTime& end, VError error) {
  WriteLine("*** Automatic Full Backup Restore");
  WriteLabeledText("Restoring from: ", from.ToUTF8());
  WriteLabeledTime("Starting:", start);
  WriteLabeledTime("Ending:", end);
  WriteResult(error);
  return WriteLine("");
}

VError VBackupJournal::LogAutomaticRestore(const VString& from, const VTime& start, const VTime& end,
                                           const std::string& result) {
  WriteLine("*** Automatic Full Backup Restore");
  WriteLabeledText("Restoring from: ", from.ToUTF8());
  WriteLabeledTime("Starting: ", start);
  WriteLabeledTime("Ending: ", end);
  WriteLabeledText("Result: ", result);
  return WriteLine("");
}

VError VBackupJournal::LogFullBackup(const std::string& archive, const std::vector<std::string>& deletedArchives,
                                     const std::string& journalArchive, const std::vector<std::string>& deletedJournals,
                                     const std::vector<std::string>& attachments, const VTime& scheduled,
                                     const VTime& start, const VTime& end) {
  WriteLine("*** Full Backup");
  WriteLabeledText("Creating archive : ", archive);
  if (!deletedArchives.empty()) WriteLine("Deleting old archive(s): ");
  for (const std::string& path : deletedArchives) WriteLine("\t" + path);
  WriteLabeledText("Creating log backup : ", journalArchive);
  if (!deletedJournals.empty()) WriteLine("Deleting old log backup(s) :");
  for (const std::string& path : deletedJournals) WriteLine("\t" + path);
  if (!attachments.empty()) WriteLine("Attachment(s): ");
  for (const std::string& entry : attachments) WriteLine("\t" + AttachmentLine(entry));
  WriteLabeledTime("Scheduled", scheduled);
  WriteLabeledTime("Starting", start);
  WriteLabeledTime("Ending", end);
  return WriteLine("");
}

VError VBackupJournal::LogFullBackupAborted(const std::string& error, const VTime& scheduled, const VTime& start,
                                            const VTime& end) {
  WriteLine("*** Full Backup aborted");
  WriteLabeledText("Error reported : ", error);
  WriteLabeledTime("Scheduled :", scheduled);
  WriteLabeledTime("Starting :", start);
  WriteLabeledTime("Ending :", end);
  return WriteLine("");
}

VError VBackupJournal::LogBackupPostponed(const VTime& scheduled, const VTime& now, const VTime& next) {
  WriteLine("*** Full backup postponed to next scheduled time");
  WriteLine("No modification to data file detected since last backup");
  WriteLabeledTime("Current time:", now);
  WriteLabeledTime("Original schedule time: ", scheduled);
  WriteLabeledTime("Next schedule time: ", next);
  return WriteLine("");
}

VError VBackupJournal::LogSchedulerStarted() {
  WriteLine("*** Backup scheduler started.");
  WriteLabeledTime("At", Now());
  return WriteLine("");
}

VError VBackupJournal::LogSchedulerStopped() {
  WriteLine("*** The number of backup try is reached, the backup scheduler is stopped.");
  WriteLabeledTime("At", Now());
  return WriteLine("");
}

VBackupJournal GetBackupJournal() {
  const VBackupPref& pref = GetBackupPref();
  if (pref.structurePath.empty()) return VBackupJournal(std::string());
  return VBackupJournal(GetBackupJournalPath(pref.structurePath));
}

std::string GetBackupJournalPath(const std::string& structurePath) {
  return (std::filesystem::path(structurePath).parent_path() / "Logs" / "Backup Journal.txt").string();
}
