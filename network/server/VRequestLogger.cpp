#include "network/server/VRequestLogger.h"

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <filesystem>

#include "app/base/taskuser.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzContext.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

std::string LocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

std::string ComponentText(OsType component) {
  if (component == 0) return "INFO";
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[size_t(i)] = char((component >> (24 - 8 * i)) & 0xFF);
  return text;
}

// Tabs and CR LF pairs would cut the line's fields: they become spaces.
std::string Sanitised(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\t') out[i] = ' ';
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') out[i] = out[i + 1] = ' ';
  }
  return out;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[4096];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

sLONG CurrentTaskID() { return sLONG(VTask::GetCurrentID()); }

}  // namespace

// --- split files -------------------------------------------------------------------------------

VRequestLogger::SplitFile::SplitFile(std::string folder, std::string base, sLONG8 splitBytes)
    : fFolder(std::move(folder)), fBase(std::move(base)), fSplitBytes(splitBytes) {}

std::string VRequestLogger::SplitFile::PartName(const std::string& base, sLONG part) {
  return base + "_" + std::to_string(part) + ".txt";
}

bool VRequestLogger::SplitFile::OpenPart() {
  ++fPart;
  fWritten = 0;
  fFile.reset(std::fopen((fs::path(fFolder) / PartName(fBase, fPart)).c_str(), "wb"));
  fNewPart = fFile != nullptr;
  return fFile != nullptr;
}

bool VRequestLogger::SplitFile::Open() {
  if (!OpenPart()) return false;
  fNewPart = false;  // the opener writes the first header itself
  return true;
}

bool VRequestLogger::SplitFile::StartedNewPart() {
  if (fFile && fWritten >= fSplitBytes) OpenPart();
  bool started = fNewPart;
  fNewPart = false;
  return started;
}

void VRequestLogger::SplitFile::Write(const std::string& text) {
  if (!fFile) return;
  std::fwrite(text.data(), 1, text.size(), fFile.get());
  fWritten += sLONG8(text.size());
}

void VRequestLogger::SplitFile::Flush() {
  if (fFile) std::fflush(fFile.get());
}

// --- the logger --------------------------------------------------------------------------------

VRequestLogger::VRequestLogger(const std::string& logsFolder, sLONG8 splitBytes)
    : fFolder(logsFolder), fSplitBytes(splitBytes) {}

VRequestLogger::~VRequestLogger() {
  std::lock_guard<std::mutex> lock(fLock);
  Stop();
}

std::string VRequestLogger::LogsFolderOf(const std::string& structureFile) {
  return (fs::path(structureFile).parent_path() / "Logs").string();
}

bool VRequestLogger::StartLogging() {
  std::lock_guard<std::mutex> lock(fLock);
  if (fRequests) return fRunning;
  std::error_code ec;
  fs::create_directories(fFolder, ec);
  if (!fs::is_directory(fFolder)) return false;
  std::string number = std::to_string(fLogNumber);
  fRequests = std::make_unique<SplitFile>(fFolder, "QzRequestsLog_" + number, fSplitBytes);
  fProcesses = std::make_unique<SplitFile>(fFolder, "QzRequestsLog_ProcessInfo_" + number, fSplitBytes);
  fRunning = fRequests->Open() && fProcesses->Open();
  if (!fRunning) {
    Stop();
    return false;
  }
  VString session;
  VUUID(true).GetString(session);
  fSession = session.ToUTF8();
  WriteHeaders(true, true);
  return true;
}

bool VRequestLogger::StartLoggingWithNumber(sLONG number) {
  {
    std::lock_guard<std::mutex> lock(fLock);
    fLogNumber = number;
  }
  return StartLogging();
}

void VRequestLogger::Stop() {
  fRequests.reset();
  fProcesses.reset();
  fRunning = false;
}

void VRequestLogger::StopLogging() {
  std::lock_guard<std::mutex> lock(fLock);
  Stop();
}

void VRequestLogger::FlushLog() {
  std::lock_guard<std::mutex> lock(fLock);
  if (fRequests) fRequests->Flush();
  if (fProcesses) fProcesses->Flush();
}

sLONG VRequestLogger::GetLogNumber() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fLogNumber;
}

bool VRequestLogger::IsRunning() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fRunning;
}

bool VRequestLogger::IsEnabled() {
  std::lock_guard<std::mutex> lock(fLock);
  return fEnabled && fRunning;
}

bool VRequestLogger::LogPartExists(sLONG part) const {
  std::lock_guard<std::mutex> lock(fLock);
  std::string number = std::to_string(fLogNumber);
  return fs::exists(fs::path(fFolder) / SplitFile::PartName("QzRequestsLog_" + number, part)) &&
         fs::exists(fs::path(fFolder) / SplitFile::PartName("QzRequestsLog_ProcessInfo_" + number, part));
}

void VRequestLogger::WriteHeaders(bool requests, bool processes) {
  if (requests) {
    fRequests->Write("Log Session Identifer\t" + fSession + "\n");
    fRequests->Write(Format("%d nth log opened on %s\n", int(fLogNumber),
                            LocalTime("%A, %B %d, %Y %I:%M:%S %p").c_str()));
    fRequests->Write("time\ttask id\tcomponent\tprocess info index\trequest\tbytes in\tbytes out\tduration\ttask kind\n");
  }
  if (processes) {
    fProcesses->Write("Log Session Identifer\t" + fSession + "\n");
    fProcesses->Write("index\tCDBQzBaseContext\tVTaskID\tserver process id\tremote process id\tprocess name\tcID\tuID\t"
                      "IP\thost name\tuser name\r\n");
  }
}

void VRequestLogger::BeforeLine() {
  bool requests = fRequests->StartedNewPart();
  bool processes = fProcesses->StartedNewPart();
  if (requests || processes) WriteHeaders(requests, processes);
}

void VRequestLogger::WriteProcessLine(const ProcessInfo& info) {
  VString id;
  info.contextID.GetString(id);
  fProcesses->Write(Format("%i\t%s\t%i\t%i\t%i\t\"%s\"\t%i\t%i\t%s\t%s\t%s\t\r\n", int(info.index), id.ToUTF8().c_str(),
                           int(info.taskID), int(info.serverProcess), int(info.remoteProcess), info.processName.c_str(),
                           int(info.connection), int(info.userID), info.address.c_str(), info.hostName.c_str(),
                           info.userName.c_str()));
}

// Local contexts get an index at once, and a process line only once they turn out remote.
sLONG VRequestLogger::ProcessIndexOf(CDBQzContext* context) {
  if (!context) return -1;
  VRefPtr<DBQzBag> owner = context->RetainLockOwnerDescription();
  auto describe = [&](ProcessInfo& info) {
    if (!owner) return;
    VString text;
    sLONG process = 0;
    owner->GetLong("task_id", process);
    info.remoteProcess = process;
    if (owner->GetString("task_name", text)) info.processName = text.ToUTF8();
    if (owner->GetString("host_name", text)) info.hostName = text.ToUTF8();
    if (owner->GetString("user_name", text)) info.userName = text.ToUTF8();
    owner->GetBool("is_remote_context", info.remote);
  };
  auto found = fProcessMap.find(context->GetID());
  if (found != fProcessMap.end()) {
    ProcessInfo& info = found->second;
    if (!info.remote) {
      describe(info);
      if (info.remote) WriteProcessLine(info);
    }
    return info.index;
  }
  ProcessInfo info;
  info.index = ++fProcessCount;
  info.contextID = context->GetID();
  info.taskID = CurrentTaskID();
  describe(info);
  if (taskuser* record = GetCurrentTaskUser()) {
    info.serverProcess = record->GetProcessNumber();
    info.userID = 0;
  }
  if (info.remote) WriteProcessLine(info);
  fProcessMap.emplace(info.contextID, info);
  return info.index;
}

void VRequestLogger::WriteMessageLine(OsType component, CDBQzContext* context, const std::string& text, sLONG number) {
  BeforeLine();
  sLONG index = ProcessIndexOf(context);
  fRequests->Write(Format("%s\t%d\t'%s'\t%i\t%s\t%d\n", LocalTime("%m/%d/%y, %X").c_str(), int(CurrentTaskID()),
                          ComponentText(component).c_str(), int(index), text.c_str(), int(number)));
}

void VRequestLogger::LogMessageText(OsType component, CDBQzContext* context, const char* text, sLONG number) {
  std::lock_guard<std::mutex> lock(fLock);
  if (fRunning) WriteMessageLine(component, context, text ? text : "", number);
}

void VRequestLogger::LogMessage(OsType component, CDBQzContext* context, const VString& text, sLONG number,
                                bool sanitise) {
  std::lock_guard<std::mutex> lock(fLock);
  if (!fRunning) return;
  std::string line = text.ToUTF8();
  WriteMessageLine(component, context, sanitise ? Sanitised(line) : line, number);
}

void VRequestLogger::LogRequest(OsType component, CDBQzContext* context, sLONG request, sLONG bytesIn, sLONG bytesOut,
                                sLONG duration) {
  std::lock_guard<std::mutex> lock(fLock);
  if (!fRunning) return;
  BeforeLine();
  sLONG index = ProcessIndexOf(context);
  VTask* task = VTask::GetCurrent();
  bool preemptive = task && task->GetStyle() == eTaskStylePreemptive;
  fRequests->Write(Format("%s\t%d\t'%s'\t%d\t%d\t%d\t%d\t%d\t%s\n", LocalTime("%m/%d/%y, %X").c_str(),
                          int(CurrentTaskID()), ComponentText(component).c_str(), int(index), int(request),
                          int(bytesIn), int(bytesOut), int(duration), preemptive ? "p" : "c"));
  fRequests->Flush();
  fProcesses->Flush();
}

void VRequestLogger::LogReadOnlyState(const std::vector<uBYTE>& bits, CDBQzContext* context, sLONG tableCount) {
  std::lock_guard<std::mutex> lock(fLock);
  if (!context || !fEnabled || bits.empty() || !fRunning) return;
  std::string text = "ROS-";
  for (sLONG i = 0; i < tableCount; ++i) {
    if (bits.size() < size_t(i / 8 + 1))
      text += '?';
    else
      text += (bits[size_t(i / 8)] >> (i % 8)) & 1 ? 'r' : 'w';
  }
  WriteMessageLine(0, context, text, 0);
}
