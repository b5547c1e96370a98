#include "server/monitor/VQzMonitor.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "network/server/QzServerServices.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "server/monitor/IQzMonitorDelegate.h"
#include "server/monitor/VQzMonitorLocalDelegate.h"
#include "server/monitor/data/VMonitorValues.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

std::recursive_mutex gMonitorLock;  // the singleton, start, stop, viewers and watchers
VQzMonitor* gMonitor = nullptr;     // one reference
IQzMonitorHost gDefaultMonitorHost;
std::atomic<IQzMonitorHost*> gMonitorHost{nullptr};

constexpr sLONG kMonitorDetailUsers = 1;
constexpr sLONG kMonitorDetailProcesses = 2;
constexpr sWORD kMonitorDataRequest = 84;
constexpr sWORD kMonitorCommandRequest = 85;

}  // namespace

std::vector<sLONG> ParseMonitorIDs(const VString& ids) {
  std::vector<sLONG> out;
  std::string text = ids.ToUTF8();
  size_t at = 0;
  while (at < text.size()) {
    size_t blank = text.find(' ', at);
    std::string part = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
    if (!part.empty()) {
      char* end = nullptr;
      long number = std::strtol(part.c_str(), &end, 10);
      if (end && *end == 0) out.push_back(sLONG(number));
    }
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  return out;
}

void VQzMonitor::InstallHost(IQzMonitorHost* host) { gMonitorHost.store(host); }

IQzMonitorHost& VQzMonitor::GetHost() {
  IQzMonitorHost* host = gMonitorHost.load();
  return host ? *host : gDefaultMonitorHost;
}

VQzMonitor* VQzMonitor::Get() {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  if (!gMonitor) gMonitor = new VQzMonitor();
  return gMonitor;
}

VQzMonitor* VQzMonitor::Peek() {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  return gMonitor;
}

VRefPtr<VQzMonitor> VQzMonitor::EnterRequest() {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  if (!gMonitor || gMonitor->fClosing) return nullptr;
  gMonitor->BeginRequest();
  return VRefPtr<VQzMonitor>(gMonitor);
}

VQzMonitor::VQzMonitor() = default;

VQzMonitor::~VQzMonitor() {
  DropPendingActions();
  if (fDelegate) {
    fDelegate->SetMonitor(nullptr);
    fDelegate->Release();
  }
  if (fData) {
    fData->Stop();
    fData->Release();
  }
}

bool IsMonitorActive(bool activeOnly) {
  VQzMonitor* monitor = VQzMonitor::Peek();
  return monitor && (!activeOnly || monitor->GetState() == VQzMonitor::kActive);
}

bool CanOpenMonitorWindow(VQzDatabase* database) {
  if (!database) return false;
  VQzMonitor* monitor = VQzMonitor::Peek();
  return VQzMonitor::GetHost().IsRemoteDatabase(database) && monitor && monitor->IsAvailable();
}

void AttachMonitorToDatabase(VQzDatabase* database) {
  if (!database) return;
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  VQzMonitor* monitor = VQzMonitor::Get();
  monitor->SetDatabase(database);
  monitor->fState = VQzMonitor::kActive;
}

void StepMonitor() {
  if (VQzMonitor* monitor = VQzMonitor::Peek()) monitor->Step();
}

bool ShutdownMonitor() {
  // The sessions' requests stop entering, and those under way end before the figures and the
  // delegate they read go: waited for without the lock, which they take.
  SetMonitorRequestHandlers(nullptr, nullptr);
  SetClientLeftHandler(nullptr);
  VRefPtr<VQzMonitor> closing;
  {
    std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
    if (!gMonitor) return true;
    gMonitor->fClosing = true;
    closing = VRefPtr<VQzMonitor>(gMonitor);
  }
  if (!closing->IsRemote())
    while (closing->fRequestsInFlight.load() > 0) VTask::Sleep(5);
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  VQzMonitor* monitor = gMonitor;
  if (!monitor) return true;
  if (monitor->fDatabase) {
    if (!monitor->IsRemote()) {
      // The stop runs on the monitor task, at its next step.
      monitor->fStopRequested = true;
      if (monitor->IsMonitorTask()) {
        monitor->fState = VQzMonitor::kStopRequested;
        monitor->Step();
      }
    } else {
      if (monitor->fState != VQzMonitor::kStopRequested) monitor->fState = VQzMonitor::kStopRequested;
      monitor->WaitForPendingRequests(5000);
    }
  }
  gMonitor = nullptr;
  monitor->Release();
  return true;
}

void ReleaseMonitor() {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  if (!gMonitor) return;
  VQzMonitor* monitor = gMonitor;
  gMonitor = nullptr;
  monitor->Release();
}

sLONG GetRunningMaintenanceKind() {
  VQzMonitor* monitor = VQzMonitor::Peek();
  return monitor ? monitor->GetRunningMaintenance() : 0;
}

bool VQzMonitor::IsMonitorTask() const { return fMonitorTask && fMonitorTask == VTask::GetCurrent(); }

bool VQzMonitor::IsRemote() const { return fDatabase && GetHost().IsRemoteDatabase(fDatabase); }

void VQzMonitor::SetDatabase(VQzDatabase* database) {
  if (database && GetHost().GetOpeningState(database) != 0) return;
  fDatabase = database;
}

void VQzMonitor::RefreshAvailability(VQzDatabase* database) {
  fAvailable = false;
  SetDatabase(database);
  if (!fDatabase || GetHost().GetOpeningState(fDatabase) != 0) return;
  fAvailable = !GetHost().IsQuitRequested() && GetHost().IsMonitorAllowed();
  fAvailabilityComputed = true;
}

bool VQzMonitor::IsAvailable() {
  if (!fAvailabilityComputed) RefreshAvailability(fDatabase);
  return fAvailable;
}

bool VQzMonitor::Start() {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  if (fStarted) return true;
  fSampled = false;
  fUUID.Regenerate();
  fMonitorTask = VTask::GetCurrent();
  fData = new VQzServerDataController(IsRemote());
  fData->Start();
  if (!IsRemote()) VQzServerDataController::SetLocalController(fData);
  if (fDelegate) {
    fDelegate->Release();
    fDelegate = nullptr;
  }
  if (fDatabase) {
    RefreshAvailability(fDatabase);
    CreateDelegate();
  }
  return true;
}

void VQzMonitor::CreateDelegate() {
  if (!IsAvailable()) return;
  if (IsRemote()) {
    fDelegate = GetHost().NewRemoteDelegate(this);
    if (fRemoteInterval == 0) fRemoteInterval = 1000;
    fSavedRemoteInterval = fRemoteInterval;
    fLocalDelegate = false;
  } else {
    fDelegate = GetHost().NewLocalDelegate(this);
    fLocalDelegate = fDelegate != nullptr;
  }
}

bool VQzMonitor::Step() {
  if (fStopRequested && IsMonitorTask() && fState != kStopRequested) {
    fState = kStopRequested;
    WaitForPendingRequests(5000);
  }
  switch (fState) {
    case kActive:
      if (!fStarted) {
        fStarted = Start();
        if (fStarted) fState = fViewers.empty() ? kPaused : kActive;
        return true;
      }
      if (!IsMonitorTask()) return true;
      if (!fAvailabilityComputed) IsAvailable();
      RunPendingActions();
      SampleTick();
      return true;
    case kPaused:
      if (IsMonitorTask()) RunPendingActions();
      return true;
    case kStopRequested: {
      bool stopped = Stop();
      fState = kIdle;
      return !stopped;
    }
    default: return true;
  }
}

bool VQzMonitor::Stop() {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  if (!IsMonitorTask()) return false;
  fStarted = false;
  fStopRequested = false;
  fMonitorTask = nullptr;
  if (fData) {
    fData->Stop();
    fData->Release();
    fData = nullptr;
  }
  if (fDelegate) {
    fDelegate->SetMonitor(nullptr);
    fDelegate->Release();
    fDelegate = nullptr;
  }
  fViewers.clear();
  DropPendingActions();
  {
    std::lock_guard<std::mutex> outcomes(fPendingLock);
    fKeptOutcomes.clear();
  }
  fAvailable = fAvailabilityComputed = false;
  fDatabase = nullptr;
  return true;
}

sLONG VQzMonitor::AutomaticIntervalFor(sLONG values) { return values < 1000 ? 1000 : values > 4499 ? 5000 : values; }

void VQzMonitor::SampleTick() {
  if (!fStarted || !fData || !fAvailable) return;
  fSampling = true;
  if (IsRemote()) {
    if (fSampleRequested) {
      fSampled = false;
      fSampleRequested = false;
    }
    uLONG now = VSystem::GetTickCount();
    SendDeferredViewerCommands();
    if (!fSampled || (fRemoteInterval > 0 && sLONG(now - fNextRemoteSample) >= 0)) {
      fRemoteInterval = fSavedRemoteInterval;
      RequestRemoteData();
      // The maintenance the server accepted tells its end here, for the window to show.
      std::vector<QzEndedMonitorAction> ended;
      if (fDelegate) fDelegate->TakeEndedActions(ended);
      NoteEndedActions(ended);
      fNextRemoteSample = VSystem::GetTickCount() + uLONG(fRemoteInterval);
      ++fSampleCount;
      fSampled = true;
      if (fSampleCount % fCleanupFrequency == 0) fData->Purge();
    }
    fSampling = false;
    return;
  }
  if (fSampleRequested) {
    fData->InvalidateAll();
    fNextLocalSample = 0;
    fSampleRequested = false;
  }
  sLONG8 period = fCleanupFrequency;
  uLONG now = VSystem::GetTickCount();
  if (fLocalInterval != 0) {
    if (fSampled && (fLocalInterval < 0 || sLONG(now - fNextLocalSample) < 0)) {
      fSampling = false;
      return;
    }
    fData->Sample();
    if (fAutomaticInterval) fLocalInterval = AutomaticIntervalFor(fData->CountValues());
    fNextLocalSample = VSystem::GetTickCount() + uLONG(fLocalInterval);
  } else {
    fData->Sample();
    period = 300;
  }
  ++fSampleCount;
  fSampled = true;
  if (fSampleCount % period == 0) {
    SetViewerVersion(fUUID, fData->GetReadVersion());
    fData->SetReadVersion(GetOldestViewerVersion());
    fData->SetPurgeVersion(fData->GetReadVersion());
    fData->Purge();
  }
  fSampling = false;
}

void VQzMonitor::RequestSample(bool wait) {
  fSampleRequested = true;
  if (!wait || fState != kActive) return;
  if (IsMonitorTask()) {
    SampleTick();
    return;
  }
  for (sLONG waited = 0; waited < 10000 && fSampleRequested && fState == kActive; waited += 250) VTask::Sleep(250);
}

void VQzMonitor::WaitForPendingRequests(sLONG ms) {
  if (fLocalDelegate || IsMonitorTask()) return;
  for (sLONG waited = 0; fRequestsInFlight.load() > 0 && (ms == 0 || waited < ms); waited += 17) VTask::Sleep(17);
}

// --- Viewers and watchers ---

void VQzMonitor::RegisterViewer(const VUUID& uuid) {
  if (IsRemote()) {
    SendRemoteViewerCommand(14, 0);
    fState = kActive;
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  fViewers[uuid.IsNull() ? fUUID : uuid] = 0;
  fState = kActive;
}

// Sub-commands 16 and 17 carry a kind.
sWORD VQzMonitor::PostViewerCommand(sLONG subCommand, sLONG kind) {
  VPtrStream body;
  body.OpenWriting();
  body.PutLong(subCommand);
  body.PutLong(0);
  body.PutLong(0);
  if (subCommand == 16 || subCommand == 17) body.PutLong(kind);
  body.CloseWriting();
  VPtrStream reply;
  return GetHost().SendMonitorRequest(fDatabase, 85, body, reply);
}

// A viewer the server never hears of gets no figures: a command that found the connection busy
// is told again, in order, at the next step.
void VQzMonitor::SendRemoteViewerCommand(sLONG subCommand, sLONG kind) {
  if (SendDeferredViewerCommands() && PostViewerCommand(subCommand, kind) != kMonitorRequestBusy) return;
  std::lock_guard<std::mutex> lock(fPendingLock);
  fDeferredViewerCommands.emplace_back(subCommand, kind);
}

bool VQzMonitor::SendDeferredViewerCommands() {
  for (;;) {
    std::pair<sLONG, sLONG> command;
    {
      std::lock_guard<std::mutex> lock(fPendingLock);
      if (fDeferredViewerCommands.empty()) return true;
      command = fDeferredViewerCommands.front();
      fDeferredViewerCommands.pop_front();
    }
    if (PostViewerCommand(command.first, command.second) == kMonitorRequestBusy) {
      std::lock_guard<std::mutex> lock(fPendingLock);
      fDeferredViewerCommands.push_front(command);
      return false;
    }
  }
}

void VQzMonitor::UnregisterViewer(const VUUID& given) {
  if (IsRemote()) {
    SendRemoteViewerCommand(15, 0);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  VUUID uuid = given.IsNull() ? fUUID : given;
  if (!fViewers.count(uuid)) return;
  UnwatchKind(uuid, -1);
  fViewers.erase(uuid);
  {
    // Nobody is left to tell how its maintenance ended.
    std::lock_guard<std::mutex> outcomes(fPendingLock);
    std::erase_if(fKeptOutcomes, [&](const KeptOutcome& kept) { return kept.client == uuid; });
  }
  fState = fViewers.empty() ? kPaused : kActive;
  if (fViewers.empty() && !fWatchers.empty()) {
    fWatchers.clear();
    UpdateDetailCollection();
  }
}

void VQzMonitor::WatchKind(const VUUID& given, sLONG kind) {
  if (IsRemote()) {
    SendRemoteViewerCommand(16, kind);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  VUUID uuid = given.IsNull() ? fUUID : given;
  for (sLONG k : {kMonitorDetailUsers, kMonitorDetailProcesses}) {
    if (kind != -1 && kind != k) continue;
    std::vector<VUUID>& watchers = fWatchers[k];
    if (std::find(watchers.begin(), watchers.end(), uuid) == watchers.end()) watchers.push_back(uuid);
  }
  UpdateDetailCollection();
}

void VQzMonitor::UnwatchKind(const VUUID& given, sLONG kind) {
  if (IsRemote()) {
    SendRemoteViewerCommand(17, kind);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  VUUID uuid = given.IsNull() ? fUUID : given;
  if (fWatchers.empty()) return;
  for (sLONG k : {kMonitorDetailUsers, kMonitorDetailProcesses}) {
    if (kind != -1 && kind != k) continue;
    auto it = fWatchers.find(k);
    if (it == fWatchers.end()) continue;
    it->second.erase(std::remove(it->second.begin(), it->second.end(), uuid), it->second.end());
    if (it->second.empty()) fWatchers.erase(it);
  }
  UpdateDetailCollection();
}

void VQzMonitor::UpdateDetailCollection() {
  if (!fData) return;
  fData->SetUserDetails(fWatchers.count(kMonitorDetailUsers) > 0);
  fData->SetProcessDetails(fWatchers.count(kMonitorDetailProcesses) > 0);
}

void VQzMonitor::SetViewerVersion(const VUUID& uuid, sLONG8 version) {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  auto it = fViewers.find(uuid);
  if (it != fViewers.end()) it->second = version;
}

sLONG8 VQzMonitor::GetOldestViewerVersion() const {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  sLONG8 oldest = fData ? fData->GetDataVersion() : 0;
  for (const auto& [uuid, version] : fViewers) oldest = std::min(oldest, version);
  return oldest;
}

bool VQzMonitor::IsViewer(const VUUID& uuid) const {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  return fViewers.count(uuid) > 0;
}

size_t VQzMonitor::CountViewers() const {
  std::lock_guard<std::recursive_mutex> lock(gMonitorLock);
  return fViewers.size();
}

// --- Settings ---

namespace {

// The 12-byte head of a monitor command, then its own values.
void WriteMonitorCommandHead(VStream& body, sLONG subCommand, sLONG actionID, sLONG bagFlag) {
  body.PutLong(subCommand);
  body.PutLong(actionID);
  body.PutLong(bagFlag);
}

sWORD SendMonitorSetting(VQzDatabase* database, sLONG subCommand, std::initializer_list<sLONG> values, VPtrStream& reply) {
  VPtrStream body;
  body.OpenWriting();
  WriteMonitorCommandHead(body, subCommand, subCommand >= 18 ? kMonitorOwnActionID : 0, 0);
  for (sLONG value : values) body.PutLong(value);
  body.CloseWriting();
  return VQzMonitor::GetHost().SendMonitorRequest(database, kMonitorCommandRequest, body, reply);
}

}  // namespace

sLONG VQzMonitor::GetUpdateInterval() {
  if (IsRemote()) {
    VPtrStream reply;
    if (SendMonitorSetting(fDatabase, 18, {}, reply) == 0) {
      reply.OpenReading();
      if (reply.GetLong8() == 0) {
        sLONG interval = reply.GetLong();
        if (reply.GetLastError() == VE_OK) fLocalInterval = interval;
      }
    }
  }
  return fLocalInterval;
}

void VQzMonitor::SetUpdateInterval(sLONG ms) {
  ms = std::max<sLONG>(ms, 0);
  if (IsRemote()) {
    VPtrStream reply;
    SendMonitorSetting(fDatabase, 19, {ms}, reply);
    return;
  }
  fLocalInterval = ms;
  fAutomaticInterval = ms == 0;
}

void VQzMonitor::SetCleanupFrequency(sLONG samples) {
  if (samples <= 0) samples = 30;
  if (IsRemote()) {
    VPtrStream reply;
    SendMonitorSetting(fDatabase, 20, {samples}, reply);
    return;
  }
  fCleanupFrequency = samples;
}

void VQzMonitor::SetGraphDisplay(sLONG kind, sLONG length, sLONG step) {
  if (IsRemote()) {
    VPtrStream reply;
    SendMonitorSetting(fDatabase, 21, {kind, step, length}, reply);
    return;
  }
  if (!fData) return;
  VValueController* value = fData->FindValueByKind(kind);
  if (!value) return;
  if (length == -1) {
    value->ResetHistory(true);
  } else {
    value->ResetHistory(false);
    value->SetHistoryWindow(uLONG(length));
    value->SetUpdateInterval(step);
  }
  value->Invalidate(false);
  value->Release();
}

void VQzMonitor::SetRemoteUpdateInterval(sLONG ms) {
  if (ms < 0) ms = 1000;
  fRemoteInterval = fSavedRemoteInterval = ms;
}

// --- Actions ---

sLONG VQzMonitor::GetRunningMaintenance() {
  if (!fDelegate) return 0;
  sLONG code = 0;
  if (!fDelegate->GetRunningMaintenance(&code)) return 0;
  switch (code) {
    case 7: case 8: return 1;
    case 9: return 2;
    case 10: return 3;
    case 11: return 4;
    default: return 0;
  }
}

bool VQzMonitor::CanExecuteAction(sLONG code, VError* outError) {
  VError err = VE_OK;
  if (code >= 7 && code <= 11 && fDelegate) {
    sLONG running = 0;
    if (fDelegate->GetRunningMaintenance(&running)) {
      err = MaintenanceRunningError(running);
    } else if (GetHost().IsBackupInProgress(fDatabase)) {
      err = kMonitorBackupRunning;
    }
  }
  if (outError) *outError = err;
  return err == VE_OK;
}

VError VQzMonitor::ExecuteAction(sLONG code, sLONG actionID, VValueBag* in, VValueBag* out, VQzMonitorActionTicket* outTicket) {
  bool maintenance = code >= 7 && code <= 11;
  fActionLock.Lock();
  if (!maintenance) fActionLock.Unlock();
  struct StRelease {
    VCriticalSection& lock;
    bool held;
    ~StRelease() {
      if (held) lock.Unlock();
    }
  } release{fActionLock, maintenance};
  VError err = VE_OK;
  if (!CanExecuteAction(code, &err)) return err;
  // A client's compaction takes the data from every session: the server decides whether this
  // one may, before the action is queued and its answer lost.
  bool remote = false;
  if (code == 9 && fLocalDelegate && in && in->GetBool(VString("IsRemoteAction"), remote) && remote) {
    err = VQzMonitorLocalDelegate::CheckRemoteCompaction(in);
    if (err != VE_OK) return err;
  }
  if (code == 22 || code == 24) {
    VString path = GetHost().GetMaintenanceLogPath(fDatabase, code == 22 ? 1 : 2);
    std::error_code ec;
    std::filesystem::path file(path.ToUTF8());
    if (path.IsEmpty() || !std::filesystem::is_regular_file(file, ec)) return VE_FILE_NOT_FOUND;
    if (!out) return VE_UNIMPLEMENTED;
    out->SetString(VString("fileName"), VString(file.filename().string()));
    out->SetLong8(VString("dataFork"), sLONG8(std::filesystem::file_size(file, ec)));
    out->SetLong8(VString("resourceFork"), 0);
    VTime modified;
    auto stamp = std::filesystem::last_write_time(file, ec);
    modified.FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                                      .count());
    out->SetTime(VString("modTime"), modified);
    return VE_OK;
  }
  if (code == 28) {
    std::vector<IQzMonitorHost::LogFile> files;
    if (!fDatabase || !out || !GetHost().ListRequestLogFiles(fDatabase, files)) return VE_UNIMPLEMENTED;
    out->SetLong(VString("fileCount"), sLONG(files.size()));
    // Each key is followed by the file's number, without separator: fileName1, modTime1...
    auto key = [](const char* name, size_t n) { return VString((name + std::to_string(n)).c_str()); };
    for (size_t i = 0; i < files.size(); ++i) {
      out->SetString(key("fileName", i + 1), files[i].name);
      out->SetTime(key("modTime", i + 1), files[i].modified);
      out->SetLong8(key("dataForkSize", i + 1), files[i].size);
    }
    return VE_OK;
  }
  if (!IsMonitorTask()) {
    VQzMonitorActionTicket ticket = outTicket ? std::make_shared<VQzMonitorActionOutcome>() : nullptr;
    RequestAction(code, actionID, in, ticket);
    if (outTicket) *outTicket = ticket;
    return VE_OK;
  }
  if (!fDelegate) return VE_UNIMPLEMENTED;
  if (code < 1 || code > 35) return VE_UNIMPLEMENTED;
  err = RunAction(code, actionID, in);
  if (err != kMonitorConnectionBusy || fRunningQueued) return err;
  // The connection is another process's for now: the action is sent at a later step.
  VQzMonitorActionTicket ticket = outTicket ? std::make_shared<VQzMonitorActionOutcome>() : nullptr;
  RequestAction(code, actionID, in, ticket);
  if (outTicket) *outTicket = ticket;
  return VE_OK;
}

VError VQzMonitor::RunAction(sLONG code, sLONG actionID, VValueBag* in) {
  VValueController_ProgressIndicator* progress = fData ? fData->GetProgressIndicator() : nullptr;
  if (progress) progress->SetProgressID(actionID);
  VTask* task = fMonitorTask;
  IQzMonitorDelegate& d = *fDelegate;
  VString path;
  switch (code) {
    case 1: d.TogglePublish(1, progress, task); break;
    case 2: d.StartStopHTTPServer(1, progress, task); break;
    case 3: d.StartStopWebServer(1, progress, task); break;
    case 4: d.StartStopSOAPServer(1, progress, task); break;
    case 5: d.ClearHTTPCache(1, progress, task); break;
    case 6: d.StartStopSQLServer(1, progress, task); break;
    case 7: d.VerifyRecords(task); break;
    case 8: d.VerifyApplication(task); break;
    case 9: d.CompactRecords(task, in); break;
    case 10: d.BackupRecords(1, progress, task); break;
    case 11: d.RestartServer(in); break;
    case 23:
      d.GetVerifyLogFile(1, progress, task, path);
      if (!path.IsEmpty()) fLastMaintenanceLog = path;
      break;
    case 25:
      d.GetCompactLogFile(1, progress, task, path);
      if (!path.IsEmpty()) fLastMaintenanceLog = path;
      break;
    case 26: d.StartStopRequestLog(1, progress, task); break;
    case 27: {
      d.GetRequestLog(1, progress, task);
      // The folder opens on the screen of whoever asked: a client asking a server reveals its
      // own copy, never the server's folder on the server's screen.
      bool remote = false;
      if (!(in && in->GetBool(VString("IsRemoteAction"), remote) && remote)) fShowRequestLog = true;
      break;
    }
    case 30: d.SendMessageToUsers(in); break;
    case 31: d.DisconnectUsers(in); break;
    case 32: d.KillProcesses(in); break;
    case 33: d.PauseProcesses(in); break;
    case 34: d.ResumeProcesses(in); break;
    case 35: d.DebugProcesses(in); break;
    default: break;
  }
  // What did not run is told, never taken for done.
  return d.TakeActionError();
}

VError VQzMonitor::ExecuteActionAndWait(sLONG code, sLONG actionID, VValueBag* in, VValueBag* out, sLONG ms) {
  VQzMonitorActionTicket ticket;
  VError err = ExecuteAction(code, actionID, in, out, &ticket);
  if (!ticket) return err;
  // The monitor task runs it at its next step; a monitor that goes meanwhile never will.
  for (sLONG waited = 0; !ticket->done && waited < ms && !fClosing && fStarted && !VTask::GetCurrent()->IsDying();
       waited += 17)
    VTask::Sleep(17);
  if (ticket->done) return ticket->error;
  if (fClosing || !fStarted) {
    // Answered as not performed, it must not stay queued and run when a monitor next starts.
    std::lock_guard<std::mutex> lock(fPendingLock);
    auto queued = std::find_if(fPending.begin(), fPending.end(),
                               [&](const PendingAction& action) { return action.ticket == ticket; });
    if (queued != fPending.end()) {
      fPending.erase(queued);
      return VE_UNIMPLEMENTED;
    }
  }
  // Taken by the monitor task meanwhile, or still queued on a running monitor: it runs.
  return ticket->done ? VError(ticket->error) : VE_OK;
}

void VQzMonitor::RequestAction(sLONG code, sLONG actionID, const VValueBag* bag, VQzMonitorActionTicket ticket) {
  std::lock_guard<std::mutex> lock(fPendingLock);
  VRefPtr<VValueBag> copy;
  if (bag) copy = VRefPtr<VValueBag>::Adopt(static_cast<VValueBag*>(bag->Clone()));
  fPending.push_back({code, actionID, copy, std::move(ticket)});
}

void VQzMonitor::RunPendingActions() {
  if (!IsMonitorTask()) return;
  for (;;) {
    PendingAction action;
    {
      std::lock_guard<std::mutex> lock(fPendingLock);
      if (fPending.empty()) return;
      action = fPending.front();
      fPending.pop_front();
    }
    if (action.ticket) action.ticket->taken = true;
    fRunningQueued = true;
    VError err = ExecuteAction(action.code, action.actionID, action.bag.Get(), nullptr);
    fRunningQueued = false;
    if (err == kMonitorConnectionBusy) {
      // Nothing was sent: the action waits, first in line, for the next step.
      if (action.ticket) action.ticket->taken = false;
      std::lock_guard<std::mutex> lock(fPendingLock);
      fPending.push_front(std::move(action));
      return;
    }
    if (action.ticket) action.ticket->Finish(err);
  }
}

void VQzMonitor::DropPendingActions() {
  std::deque<PendingAction> dropped;
  {
    std::lock_guard<std::mutex> lock(fPendingLock);
    dropped.swap(fPending);
  }
  for (PendingAction& action : dropped)
    if (action.ticket) action.ticket->Finish(VE_UNIMPLEMENTED);
}

// An hour old and never begun, or ended and never asked for; one still running is kept, however long.
bool VQzMonitor::IsKeptOutcomeStale(const KeptOutcome& kept, uLONG now) {
  return now - kept.kept > kKeptOutcomeLifetimeMs && (!kept.ticket->taken || kept.ticket->done);
}

void VQzMonitor::KeepRemoteOutcome(const VUUID& client, sLONG code, VQzMonitorActionTicket ticket) {
  if (!ticket) return;
  std::lock_guard<std::mutex> lock(fPendingLock);
  const uLONG now = VSystem::GetTickCount();
  std::erase_if(fKeptOutcomes, [&](const KeptOutcome& kept) { return IsKeptOutcomeStale(kept, now); });
  size_t ofClient = 0;
  for (const KeptOutcome& kept : fKeptOutcomes) ofClient += kept.client == client;
  for (auto it = fKeptOutcomes.begin(); ofClient >= kKeptOutcomesPerClient && it != fKeptOutcomes.end();) {
    if (it->client == client) {
      it = fKeptOutcomes.erase(it);
      --ofClient;
    } else {
      ++it;
    }
  }
  fKeptOutcomes.push_back({client, code, std::move(ticket), now});
}

sLONG VQzMonitor::TakeRemoteOutcomes(const VUUID& client, std::vector<QzEndedMonitorAction>& out) {
  std::lock_guard<std::mutex> lock(fPendingLock);
  const uLONG now = VSystem::GetTickCount();
  sLONG waiting = 0;
  for (auto it = fKeptOutcomes.begin(); it != fKeptOutcomes.end();) {
    if (IsKeptOutcomeStale(*it, now)) {
      it = fKeptOutcomes.erase(it);
    } else if (it->client != client) {
      ++it;
    } else if (it->ticket->done) {
      out.push_back({it->code, it->ticket->error});
      it = fKeptOutcomes.erase(it);
    } else {
      ++waiting;
      ++it;
    }
  }
  return waiting;
}

void VQzMonitor::NoteEndedActions(const std::vector<QzEndedMonitorAction>& ended) {
  if (ended.empty()) return;
  std::lock_guard<std::mutex> lock(fPendingLock);
  fEndedActions.insert(fEndedActions.end(), ended.begin(), ended.end());
}

void VQzMonitor::TakeEndedActions(std::vector<QzEndedMonitorAction>& out) {
  std::lock_guard<std::mutex> lock(fPendingLock);
  out.insert(out.end(), fEndedActions.begin(), fEndedActions.end());
  fEndedActions.clear();
}

VString VQzMonitor::GetLastMaintenanceLog() const { return fLastMaintenanceLog; }

bool VQzMonitor::TakeShowRequestLog() {
  bool show = fShowRequestLog;
  fShowRequestLog = false;
  return show;
}

// --- Request 84 ---

sWORD VQzMonitor::RequestRemoteData() {
  if (fState != kActive || GetHost().IsQuitRequested() || !fData) return 0;
  BeginRequest();
  VPtrStream body;
  body.OpenWriting();
  body.PutLong8(fData->GetDataVersion());
  body.PutLong(sLONG(fData->GetLastChangeTime()));
  body.PutLong8(fData->GetReadVersion());
  body.CloseWriting();
  VPtrStream reply;
  sWORD status = GetHost().SendMonitorRequest(fDatabase, kMonitorDataRequest, body, reply);
  if (status == 0 && Peek()) {
    reply.OpenReading();
    status = fData->ReadChanges(&reply) == VE_OK ? 0 : -1;
  }
  EndRequest();
  return status;
}

VError VQzMonitor::AnswerDataRequest(VStream* body, VStream* reply, const VUUID* session) {
  BeginRequest();
  sLONG8 version = body->GetLong8();
  uLONG since = uLONG(body->GetLong());
  sLONG8 readVersion = body->GetLong8();
  if (session && IsViewer(*session)) SetViewerVersion(*session, readVersion);
  VError err = VE_OK;
  if (body->GetLastError() != VE_OK) {
    err = body->GetLastError();
  } else if (fData) {
    err = fData->WriteChanges(reply, version, since);
  }
  EndRequest();
  return err;
}
