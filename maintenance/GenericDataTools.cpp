#include "maintenance/GenericDataTools.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "database/DatabaseFileHelpers.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "maintenance/VDataFileMaintenance.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/DBQzErrors.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// One value for the whole process, across runs: a percentage already told is not told again.
sLONG gLastPercentage = -1;
std::function<bool(sLONG)> gProgressShown;
// The language process that set it: a tool another process runs meanwhile is neither shown there
// nor stopped by it.
const taskuser* gProgressShownProcess = nullptr;

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + Escape(value) + "\"";
}

std::string OperatingSystemText() {
  struct utsname u {};
  if (::uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

std::string TimeNow() {
  VTime now;
  VTime::Now(now);
  VString text;
  now.GetXMLString(text, kXMLTime_UTC);
  return text.ToUTF8();
}

VString LocalizedToolText(sLONG list, sLONG index) {
  VString out;
  GetIndexedStringOrRef(list, index, out);
  return out;
}

// Control characters would break the log's lines: they become spaces.
VString WithoutControls(const VString& text) {
  std::u16string chars(text.View());
  for (char16_t& c : chars)
    if (c < 32) c = u' ';
  return VString(reinterpret_cast<const UniChar*>(chars.data()), sLONG(chars.size()));
}

bool IsRunningStructure(const std::string& path) {
  VQzDatabase* running = VQzDatabase::GetCurrentDatabase();
  if (!running || running->IsRemote()) return false;
  const std::string own = running->GetStructureFile().ToUTF8();
  std::error_code ec;
  return !own.empty() && fs::equivalent(path, own, ec);
}

}  // namespace

std::string UniqueFileInFolder(const std::string& folder, const std::string& file) {
  const fs::path name = fs::path(file).filename();
  fs::path candidate = fs::path(folder) / name;
  const std::string stem = name.stem().string(), extension = name.extension().string();
  for (int n = 1; fs::exists(candidate) || fs::is_symlink(candidate); ++n)
    candidate = fs::path(folder) / (stem + "_" + std::to_string(n) + extension);
  return candidate.string();
}

bool IsOnReadOnlyVolume(const std::string& file) {
  const fs::path folder = fs::path(file).has_parent_path() ? fs::path(file).parent_path() : fs::path(".");
  struct statvfs volume {};
  return ::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY);
}

void GenericDataTools::ResetLastPercentage() { gLastPercentage = -1; }

void SetDataToolProgressShown(std::function<bool(sLONG)> shown) {
  gProgressShown = std::move(shown);
  gProgressShownProcess = gProgressShown ? GetCurrentTaskUser() : nullptr;
}

GenericDataTools::GenericDataTools(const std::string& structurePath, const std::string& dataPath,
                                   VQzDatabase* database) {
  if (!structurePath.empty() || !dataPath.empty()) {
    fStructurePath = structurePath;
    fDataPath = dataPath;
    fDatabase = database;
    return;
  }
  if (!database) database = VQzDatabase::GetCurrentDatabase();
  if (!database) return;
  fDatabase = database;
  if (!database->IsRemote()) {
    fStructurePath = database->GetStructureFile().ToUTF8();
    fDataPath = database->GetDataFile().ToUTF8();
  }
  fCurrentDatabase = true;
}

GenericDataTools::~GenericDataTools() {
  CloseLog();
  fMaintenance.reset();
}

void GenericDataTools::ReleaseMaintenance() { fMaintenance.reset(); }

std::string GetDataToolErrorText(VError err) {
  if (ErrorComponent(err) == kCOMPONENT_DBMG) return GetDBErrorText(ErrorCode(err));
  struct Text {
    VError error;
    const char* text;
  };
  static constexpr Text kTexts[] = {
      {MakeVError(kCOMPONENT_NEXA, 6), "stopped by the user"},
      {VE_MEMORY_FULL, "a file, a stream or the memory it needs could not be had"},
      {VE_STREAM_CANNOT_OPEN, "the file does not exist"},
      {VE_FILE_NOT_FOUND, "the file cannot be found or moved"},
      {VE_FILE_CANNOT_RENAME, "the file cannot be renamed or moved"},
      {MakeVError(kCOMPONENT_NEXA, 650), "the archive folder does not exist or is not a folder"},
  };
  for (const Text& t : kTexts)
    if (t.error == err) return t.text;
  // A progress method's own answer stops the run with its number.
  if (ErrorComponent(err) == 0) return "stopped by the progress method";
  std::string component;
  for (int shift = 24; shift >= 0; shift -= 8) component += char((ErrorComponent(err) >> shift) & 0xFF);
  return "error " + std::to_string(ErrorCode(err)) + " of component '" + component + "'";
}

std::string GetDataToolLogOfFiles(const std::string& structurePath, sLONG kind) {
  if (structurePath.empty()) return std::string();
  const char* suffix = kind == 1 ? "_Verify_Log.xml" : kind == 2 ? "_Compact_Log.xml" : "_Repair_Log.xml";
  const fs::path structure(structurePath);
  return (structure.parent_path() / "Logs" / (structure.stem().string() + suffix)).string();
}

std::string GenericDataTools::GetLogPath() const {
  const sLONG kind = GetOperationKind();
  if (fCurrentDatabase && fDatabase) return GetDatabaseLogFile(kind, *fDatabase);
  return GetDataToolLogOfFiles(fStructurePath, kind);
}

// --- the run ----------------------------------------------------------------------------------------

VError GenericDataTools::Execute(VDBLanguageContext* context) {
  VString title(GetOperationName());
  title.AppendCString(" ").AppendCString(fs::path(fDataPath.empty() ? fStructurePath : fDataPath).filename().c_str());
  StProgressActivity activity(title);
  fActivity = activity.GetActivity();
  fContext = context;
  VError err = VE_OK;
  if (fWriteLog && !fLog) err = OpenLog();
  if (err == VE_OK) {
    fFeedback = std::make_unique<VDataToolsIntfFeedback>(this);
    err = OpenEngine();
    if (err == VE_OK && fMaintenance) err = Run();
  }
  CallProgressMethod(kMessageEnd, fObjectKind, VString("Done."), 0, 0);
  if (fLastProgressLine) std::cerr << "\n";
  fContext = nullptr;
  fMaintenance.reset();
  fFailed = err != VE_OK;
  CloseLog();
  fActivity = 0;
  return err;
}

void GenericDataTools::SetStepTitle(const VString& title) {
  fStepTitle = title;
  if (!fActivity) return;
  if (title.IsEmpty())
    VProgressManager::EndOperations(fActivity, 1);
  else
    VProgressManager::SetOperation(fActivity, 1, title);
}

VError GenericDataTools::OpenEngine() {
  OpenLogStep(LocalizedToolText(8009, 12));
  VError err = VE_OK;
  if (fStructurePath.empty() && !(fCurrentDatabase && fDatabase && fDatabase->GetEngineDatabase())) {
    err = MakeDBError(kDBErr_FileNotFound);
  } else if (fStructureMode && NeedsExclusiveData() && IsRunningStructure(fStructurePath)) {
    // The application reads its structure from this file while it runs: a copy swapped in under
    // it would lose what it writes there, and it would go on with the archived one.
    err = MakeDBError(kDBErr_FileInUse);
  } else if (fCurrentDatabase && fDatabase && fDatabase->GetEngineDatabase() && !NeedsExclusiveData()) {
    fMaintenance = VDataFileMaintenance::OpenOn(fDatabase->GetEngineDatabase(), fFeedback.get(), err);
  } else {
    // In structure mode the structure file is the file the tool works on.
    const std::string& data = fStructureMode ? fStructurePath : fDataPath;
    fMaintenance = VDataFileMaintenance::Open(fStructurePath, data, NeedsExclusiveData(), fFeedback.get(), err);
  }
  if (err != VE_OK || !fMaintenance) {
    if (err == VE_OK) err = VE_MEMORY_FULL;
    if (IsDBError(err, kDBErr_FileInUse))
      ReportError(fStructureMode ? "The structure file is in use by another process, error code is %d"
                                 : "The data file is in use by another process, error code is %d",
                  err);
    else
      ReportFailure(fStructureMode ? "The structure file cannot be opened" : "The data file cannot be opened", err);
    fMaintenance.reset();
  }
  CloseLogStep();
  return err;
}

bool GenericDataTools::IsCanceled() {
  // The run's indicator may be aborted by a user too, a client of the server among them.
  if (!fCanceled && fActivity && VProgressManager::IsUserAborted(fActivity)) {
    fCanceled = true;
    fCancelCode = kUserCancel;
  }
  return fCanceled;
}

VError GenericDataTools::GetCancelError() const {
  if (!fCanceled) return VE_OK;
  return fCancelCode == kUserCancel ? MakeVError(kCOMPONENT_NEXA, 6) : VError(sLONG8(fCancelCode));
}

sLONG GenericDataTools::CallProgressMethod(sLONG message, sLONG kind, const VString& text, sLONG n1, sLONG n2) {
  if (fProgressMethod.IsEmpty() || fCanceled) return 0;
  const sLONG answer = InvokeProgressMethod(message, kind, text, n1, n2);
  if (answer != 0) {
    fCanceled = true;
    fCancelCode = answer;
  }
  return answer;
}

sLONG GenericDataTools::InvokeProgressMethod(sLONG message, sLONG kind, const VString& text, sLONG n1, sLONG n2) {
  if (!fContext) return 0;
  ValueCell cells[6]{};
  cells[0].type = VT_UNDEFINED;
  cells[1].type = VT_LONGINT;
  cells[1].u.longint = message;
  cells[2].type = VT_LONGINT;
  cells[2].u.longint = kind;
  StringToTextCell(text, &cells[3]);
  cells[4].type = VT_LONGINT;
  cells[4].u.longint = n1;
  cells[5].type = VT_LONGINT;
  cells[5].u.longint = n2;
  sWORD err = VDBLanguageContext::CallProjectMethodByName(fContext, fProgressMethod, 5, cells, nullptr, nullptr, 0, 0);
  sLONG answer = 0;
  if (!err) answer = ValueCellToLongOrZero(&cells[0]);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  return answer;
}

void GenericDataTools::ReportProgress(sLONG8 current, sLONG8 total) {
  sLONG percentage = total > 0 ? sLONG(double(current) / double(total) * 100.0) : 0;
  // Shown each time this run's percent moves (the process-wide one below may skip it).
  if (gProgressShown && gProgressShownProcess == GetCurrentTaskUser() && percentage != fLastShownPercentage && !fCanceled) {
    fLastShownPercentage = percentage;
    if (!gProgressShown(percentage)) {
      fCanceled = true;
      fCancelCode = kUserCancel;
    }
  }
  if (percentage == gLastPercentage) return;
  gLastPercentage = percentage;
  CallProgressMethod(kMessageProgress, fObjectKind, fStepTitle, percentage, 0);
  // On a terminal a long run shows where it is, a few times a second at most, unless its process
  // asked for no progress.
  const taskuser* process = GetCurrentTaskUser();
  if (::isatty(STDERR_FILENO) && !(process && process->IsProgressHidden())) {
    const sLONG8 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch()).count();
    if (now - fLastProgressLine >= 250 || percentage == 100) {
      fLastProgressLine = now;
      std::cerr << "\r" << GetOperationName() << ": " << fStepTitle.ToUTF8() << " " << percentage << "%   " << std::flush;
    }
  }
}

void GenericDataTools::ReportDone(sLONG number) {
  CallProgressMethod(kMessageDone, fObjectKind, VString("Done."), number, 0);
}

// --- the log ----------------------------------------------------------------------------------------

VError GenericDataTools::OpenLog() {
  const std::string path = GetLogPath();
  if (path.empty()) return VE_MEMORY_FULL;
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  fs::create_directories(folder, ec);
  // Without its log the run does not begin: which folder or file could not be had is said, and
  // why; a volume or folder that cannot be written is no fault of the files.
  auto cannot = [&](const std::string& what, int error) {
    fLastErrorText = VString((what + " (" + std::strerror(error) + "): the " +
                              (GetOperationKind() == 1 ? "verification" : GetOperationKind() == 2 ? "compaction" : "repair") +
                              " did not run").c_str());
    return error == EROFS || error == EACCES || error == EPERM ? MakeDBError(kDBErr_DataReadOnly)
                                                                : MakeVError(kCOMPONENT_NEXA, 602);
  };
  if (ec && !fs::is_directory(folder)) return cannot("The log folder " + folder.string() + " cannot be made", ec.value());
  // Held until the log is closed. Two runs on the same files would write one log together, and
  // the one that could not have the files would put its failure over the other's result: a run
  // waits for the other to end (that one may be a process of this program, which goes on while
  // this one yields), then has the files and the log to itself.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return cannot("The log " + path + " cannot be made", errno);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || IsCanceled()) {
      ::close(fd);
      return IsCanceled() ? GetCancelError() : MakeVError(kCOMPONENT_NEXA, 602);
    }
    YieldToScheduler();
    ::usleep(10000);
  }
  if (::ftruncate(fd, 0) != 0 || !(fLog = ::fdopen(fd, "wb"))) {
    ::close(fd);
    return MakeVError(kCOMPONENT_NEXA, 602);
  }
  const fs::path structure(fStructurePath);
  std::string name = structure.stem().string();
  if (name.empty() && fDatabase) name = fDatabase->GetName();
  WriteLine(std::string("<verifylog") + Attribute("operation", GetOperationName()) + Attribute("name", name) +
            Attribute("structure", fStructurePath) + Attribute("data", fDataPath) +
            Attribute("os", OperatingSystemText()) + ">");
  WriteLine("<start_timer" + Attribute("time", TimeNow()) + "/>");
  return VE_OK;
}

void GenericDataTools::CloseLog() {
  if (!fLog) return;
  // A repair that went through succeeded, whatever it had to leave out (each listed above).
  const bool success = !fFailed && (IsRepair() || !(fFeedback && fFeedback->HasProblems()));
  WriteLine("<stop_timer" + Attribute("time", TimeNow()) + Attribute("success", success ? "true" : "false") +
            Attribute("user_canceled", fCanceled ? "true" : "false") + "/>");
  WriteLine("</verifylog>");
  std::fclose(fLog);
  fLog = nullptr;
}

void GenericDataTools::WriteLine(const std::string& line) {
  if (!fLog) return;
  std::fputs(line.c_str(), fLog);
  std::fputc('\n', fLog);
  // A run that is stopped leaves a log that ends where it stopped.
  std::fflush(fLog);
}

void GenericDataTools::WriteElement(const char* tag, const std::string& attributes, const VString& text) {
  if (!fLog) return;
  WriteLine(std::string(size_t(std::max<sLONG>(fNesting, 0)), '\t') + "<" + tag + attributes + ">" +
            Escape(text.ToUTF8()) + "</" + tag + ">");
}

void GenericDataTools::OpenLogStep(const VString& title) {
  if (fLog) WriteLine(std::string(size_t(std::max<sLONG>(fNesting, 0)), '\t') + "<step" + Attribute("title", title.ToUTF8()) + ">");
  ++fNesting;
}

void GenericDataTools::CloseLogStep() {
  --fNesting;
  if (fLog) WriteLine(std::string(size_t(std::max<sLONG>(fNesting, 0)), '\t') + "</step>");
}

void GenericDataTools::WriteInfo(const VString& text) { WriteElement("info", "", text); }

void GenericDataTools::ReportError(const char* format, sLONG8 a, sLONG8 b, sLONG8 c) {
  // A 64-bit error stands for its code.
  auto code = [](sLONG8 v) { return long(ErrorComponent(v) ? ErrorCode(v) : sLONG(v)); };
  char text[512];
  std::snprintf(text, sizeof text, format, code(a), code(b), code(c));
  fLastErrorText = VString(text);
  WriteElement("error", Attribute("error_type", "0") + Attribute("error_num", "0"), VString(text));
  CallProgressMethod(kMessageError, fObjectKind, VString(text), 0, 0);
}

void GenericDataTools::ReportErrorText(const VString& text) {
  fLastErrorText = text;
  WriteElement("error", Attribute("error_type", "0") + Attribute("error_num", "0"), text);
  CallProgressMethod(kMessageError, fObjectKind, text, 0, 0);
}

void GenericDataTools::ReportFailure(const std::string& what, VError err) {
  const std::string code = std::to_string(ErrorCode(err));
  ReportErrorText(VString((what + ": " + GetDataToolErrorText(err) + " (error code " + code + ")").c_str()));
}

void GenericDataTools::WriteMessage(bool warning, sLONG listID, sLONG index, const VString* names) {
  VString text;
  if (listID == 0 && index == 0) {
    text = names[0];
  } else {
    text = LocalizedToolText(listID, index);
    VValueBag bag;
    const char* keys[4] = {"Name", "Name2", "Name3", "Name4"};
    for (int i = 0; i < 4; ++i) bag.SetString(VString(keys[i]), names[i]);
    text = FormatWithBag(text, bag);
  }
  text = WithoutControls(text);
  WriteElement(warning ? "warning" : "error",
               warning ? Attribute("warning_type", "0") + Attribute("warning_num", "0")
                       : Attribute("error_type", "0") + Attribute("error_num", "0"),
               text);
  CallProgressMethod(warning ? kMessageWarning : kMessageError, 32, text, 0, 0);
}

void GenericDataTools::WriteLogMessage(sLONG listID, sLONG index, const VString& name, const VString& name2,
                                       const VString& name3, const VString& name4) {
  const VString names[4] = {name, name2, name3, name4};
  WriteMessage(false, listID, index, names);
}

void GenericDataTools::WriteLogWarning(sLONG listID, sLONG index, const VString& name, const VString& name2,
                                       const VString& name3, const VString& name4) {
  const VString names[4] = {name, name2, name3, name4};
  WriteMessage(true, listID, index, names);
}

void GenericDataTools::WriteLocalizedError(sLONG code, const char* key, const char* fallback,
                                           const std::string& detail) {
  VString text;
  GetLocalizedStringByKeyString(VString(key), text);
  if (text.IsEmpty() || text == VString(key)) text = VString(fallback);
  if (!detail.empty()) text.AppendCString(" (").AppendString(VString(detail.c_str())).AppendCString(")");
  // As the run's other lines: the code's words are in the text.
  WriteElement("error", Attribute("error_type", "0") + Attribute("error_num", std::to_string(code)), text);
}

void GenericDataTools::WriteProblem(bool warning, sLONG type, sLONG number, const VString& text) {
  WriteElement(warning ? "warning" : "error",
               warning ? Attribute("warning_type", std::to_string(type)) + Attribute("warning_num", std::to_string(number))
                       : Attribute("error_type", std::to_string(type)) + Attribute("error_num", std::to_string(number)),
               WithoutControls(text));
}

VError GenericDataTools::LogMove(const std::string& from, const std::string& to, const std::function<VError()>& move) {
  if (fLog) WriteLine("<move" + Attribute("from", from) + Attribute("to", to) + ">");
  VError err = from.empty() ? VE_FILE_NOT_FOUND : move();
  // The move's own error, with the engine's text for one of its errors; a full volume is named.
  if (err != VE_OK && fLog)
    WriteElement("error", Attribute("error_type", "0") + Attribute("error_num", std::to_string(ErrorCode(err))),
                 VString((IsDBError(err, kDBErr_DiskFull) ? DescribeFullVolume(to) : GetDataToolErrorText(err)).c_str()));
  if (fLog) WriteLine("</move>");
  return err;
}

VError GenericDataTools::MoveFileLogged(const std::string& file, const std::string& destination) {
  return LogMove(file, destination, [&] {
    std::error_code ec;
    fs::rename(file, destination, ec);
    return ec ? VE_FILE_NOT_FOUND : VE_OK;
  });
}

VError GenericDataTools::MoveFolderLogged(const std::string& folder, const std::string& destination) {
  return MoveFileLogged(folder, destination);
}

// --- feedback ------------------------------------------------------------------------------------

sLONG8 VDataToolsIntfFeedback::AddProblem(const VValueBag& problem) {
  sLONG type = 0, number = 0, level = 0;
  problem.GetLong(VString("ProblemType"), type);
  problem.GetLong(VString("ErrorNumber"), number);
  problem.GetLong(VString("ErrorLevel"), level);
  VString text, typeText;
  problem.GetString(VString("ErrorText"), text);
  problem.GetString(VString("ProblemTypeText"), typeText);
  fHasProblems = true;
  if (fTool->IsRepair() && level == kLevelSerious) level = kLevelWarning;
  VString message = FormatWithBag(typeText, problem);
  message.AppendCString(" : ").AppendString(FormatWithBag(text, problem));
  if (++fStepProblems <= kProblemsListed) {
    const bool warning = level == kLevelWarning;
    fTool->WriteProblem(warning, type, number, message);
    fTool->CallProgressMethod(warning ? GenericDataTools::kMessageWarning : GenericDataTools::kMessageError,
                              fTool->GetObjectKind(), message, fObjectNumber, fSecondNumber);
  }
  // A compaction stops at the first real problem; a repair goes on.
  if (fTool->IsCompactTool() && !fTool->IsRepair() && level != kLevelWarning && number != 143) return -1;
  return 0;
}

sLONG8 VDataToolsIntfFeedback::OpenProgression(const VString& title) {
  fStepProblems = 0;
  fTool->OpenLogStep(title);
  fTool->SetStepTitle(title);
  return 0;
}

sLONG8 VDataToolsIntfFeedback::CloseProgression() {
  if (fStepProblems > kProblemsListed) {
    VString text = LocalizedToolText(8009, 1);
    text.AppendCString(" : ").AppendLong(fStepProblems - kProblemsListed);
    fTool->WriteProblem(false, 0, 0, text);
    fTool->CallProgressMethod(GenericDataTools::kMessageError, 0, text, fObjectNumber, fSecondNumber);
  }
  fTool->CloseLogStep();
  fStepProblems = 0;
  fTool->SetStepTitle(VString());
  return 0;
}

sLONG8 VDataToolsIntfFeedback::Progress(sLONG8 current, sLONG8 total) {
  if (fTool->IsCanceled()) return fTool->GetCancelError();
  fTool->ReportProgress(current, total);
  // The progress method may have cancelled the run just now.
  return fTool->IsCanceled() ? fTool->GetCancelError() : 0;
}

sLONG8 VDataToolsIntfFeedback::SetProgressionTitle(const VString& title) {
  fTool->SetStepTitle(title);
  return 0;
}
