#include "server/monitor/VQzMonitorLocalDelegate.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "network/server/VQzServer.h"
#include "network/server/VQzServerUser.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VWorkerJob.h"
#include "runtime/QzProcessAPI.h"
#include "security/VSecurityManager.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

std::atomic<VQzMonitorLocalDelegate::Maintenance*> gMonitorMaintenance{nullptr};
VQzMonitorLocalDelegate::Maintenance gNoMonitorMaintenance;

VQzMonitorLocalDelegate::Maintenance& LocalMaintenance() {
  VQzMonitorLocalDelegate::Maintenance* installed = gMonitorMaintenance.load();
  return installed ? *installed : gNoMonitorMaintenance;
}

// A user of the users page is a run of a client program: its connections (the engine's, the
// Resources folder's, the administration window's own...) come with the program's identity and
// are one user, the same person at the same address. A client that gives no identity is a user
// of its own.
struct ClientProgram {
  VUUID uuid;
  std::vector<VRefPtr<VQzServerUser>> clients;  // by client number
};

std::mutex gProgramsLock;
std::map<std::string, VUUID> gProgramUUIDs;  // under gProgramsLock
// The programs the monitor has seen, so that departures can be counted.
std::set<VUUID> gSeenPrograms;
sLONG gProgramDepartures = 0;

std::string ProgramKey(const VQzServerUser& client) {
  const VString program = client.GetProgramID();
  if (program.IsEmpty()) return {};
  // The user's name and address take part: a program cannot join the row of another user.
  return program.ToUTF8() + '\n' + client.GetUserName().ToUTF8() + '\n' + client.GetHostIP().ToUTF8();
}

// With forget, the identities of programs no longer there are dropped: one that comes back is
// a new user.
std::vector<ClientProgram> ServerPrograms(bool forget = false) {
  std::vector<ClientProgram> programs;
  VQzServer* server = VQzServer::Get();
  if (!server) return programs;
  std::vector<VRefPtr<VQzServerUser>> clients = server->RetainClients();
  std::sort(clients.begin(), clients.end(),
            [](const auto& a, const auto& b) { return a->GetClientNumber() < b->GetClientNumber(); });
  std::lock_guard<std::mutex> lock(gProgramsLock);
  std::map<std::string, size_t> index;
  for (VRefPtr<VQzServerUser>& client : clients) {
    const std::string key = ProgramKey(*client);
    if (key.empty()) {
      programs.push_back({client->GetUUID(), {client}});
      continue;
    }
    auto [at, added] = index.emplace(key, programs.size());
    if (!added) {
      programs[at->second].clients.push_back(client);
      continue;
    }
    auto known = gProgramUUIDs.try_emplace(key, VUUID(true)).first;
    programs.push_back({known->second, {client}});
  }
  if (forget)
    for (auto it = gProgramUUIDs.begin(); it != gProgramUUIDs.end();)
      it = index.count(it->first) ? std::next(it) : gProgramUUIDs.erase(it);
  return programs;
}

bool FindServerProgram(const VUUID& uuid, ClientProgram& out) {
  for (ClientProgram& program : ServerPrograms())
    if (program.uuid == uuid) {
      out = std::move(program);
      return true;
    }
  return false;
}

}  // namespace

void VQzMonitorLocalDelegate::InstallMaintenance(Maintenance* maintenance) { gMonitorMaintenance.store(maintenance); }

VError VQzMonitorLocalDelegate::CheckRemoteCompaction(const VValueBag* bag) {
  return LocalMaintenance().CheckRemoteCompaction(bag);
}

VQzMonitorLocalDelegate::VQzMonitorLocalDelegate(VQzMonitor* monitor) { SetMonitor(monitor); }

VQzMonitorLocalDelegate::~VQzMonitorLocalDelegate() = default;

// The monitor owns its delegate and tells it when it goes: no reference back, no cycle.
void VQzMonitorLocalDelegate::SetMonitor(VQzMonitor* monitor) { fMonitor = monitor; }

bool VQzMonitorLocalDelegate::GetRunningMaintenance(sLONG* outCode) {
  if (outCode) *outCode = fCode;
  return fBusy;
}

VError VQzMonitorLocalDelegate::TakeActionError() {
  StCriticalSectionLocker lock(fLock);
  VError err = fActionError;
  fActionError = VE_OK;
  return err;
}

void VQzMonitorLocalDelegate::MaintenanceStarted(sLONG code) {
  StCriticalSectionLocker lock(fLock);
  Begin(code);
}

void VQzMonitorLocalDelegate::MaintenanceFinished() {
  StCriticalSectionLocker lock(fLock);
  End();
  // The figures of the last verification, compaction and backup are read again.
  if (fMonitor && fMonitor->GetDataController()) fMonitor->GetDataController()->InvalidateKinds({83, 84, 85, 86, 88, 89, 90});
  if (VQzServerDataController* data = fMonitor ? fMonitor->GetDataController() : nullptr) {
    for (sLONG kind : {83, 84}) {
      if (VValueController* value = data->FindValueByKind(kind)) {
        value->Invalidate(true);
        value->Release();
      }
    }
  }
}

void VQzMonitorLocalDelegate::CompactionCancelled() {
  StCriticalSectionLocker lock(fLock);
  if (fBusy && fCode == kMonitorMaintenanceCompact) MaintenanceFinished();
}

void VQzMonitorLocalDelegate::TogglePublish(sLONG, Progress*, VTask*) {
  VQzServer* server = VQzServer::Get();
  StCriticalSectionLocker lock(fLock);
  if (!server) {
    Failed(VE_UNIMPLEMENTED);
    return;
  }
  if (server->IsListening())
    server->StopListening();
  else
    Failed(server->StartListening());
}

void VQzMonitorLocalDelegate::StartStopSQLServer(sLONG, Progress*, VTask*) {
  StCriticalSectionLocker lock(fLock);
  Failed(LocalMaintenance().StartStopSQLServer());
}

void VQzMonitorLocalDelegate::StartStopHTTPServer(sLONG, Progress*, VTask*) {
  StCriticalSectionLocker lock(fLock);
  Failed(LocalMaintenance().StartStopHTTPServer());
}

void VQzMonitorLocalDelegate::StartStopSOAPServer(sLONG, Progress*, VTask*) {
  StCriticalSectionLocker lock(fLock);
  Failed(LocalMaintenance().StartStopSOAPServer());
}

void VQzMonitorLocalDelegate::ClearHTTPCache(sLONG, Progress*, VTask*) {
  StCriticalSectionLocker lock(fLock);
  Failed(LocalMaintenance().ClearHTTPCache());
}

bool VQzMonitorLocalDelegate::RefusedWhileBusy() {
  if (!fBusy) return false;
  const VError err = MaintenanceRunningError(fCode);
  Failed(err != VE_OK ? err : kMonitorBackupRunning);
  return true;
}

void VQzMonitorLocalDelegate::Verify(sLONG code, bool application) {
  StCriticalSectionLocker lock(fLock);
  if (RefusedWhileBusy()) return;
  Begin(code);
  // The program's verification runs to its end before it answers.
  VError err = fMonitor && fMonitor->GetDatabase() ? LocalMaintenance().StartVerify(application) : VE_UNIMPLEMENTED;
  Failed(err);
  if (err == VE_OK)
    MaintenanceFinished();
  else
    End();
}

void VQzMonitorLocalDelegate::VerifyRecords(VTask*) { Verify(kMonitorMaintenanceVerifyRecords, false); }

void VQzMonitorLocalDelegate::VerifyApplication(VTask*) { Verify(kMonitorMaintenanceVerifyApplication, true); }

void VQzMonitorLocalDelegate::GetVerifyLogFile(sLONG, Progress*, VTask*, VString& outPath) {
  if (fMonitor && fMonitor->GetDatabase()) outPath = LocalMaintenance().GetLogPath(1);
}

void VQzMonitorLocalDelegate::GetCompactLogFile(sLONG, Progress*, VTask*, VString& outPath) {
  if (fMonitor && fMonitor->GetDatabase()) outPath = LocalMaintenance().GetLogPath(2);
}

void VQzMonitorLocalDelegate::CompactRecords(VTask*, VValueBag* bag) {
  StCriticalSectionLocker lock(fLock);
  if (RefusedWhileBusy()) return;
  Begin(kMonitorMaintenanceCompact);
  // The compaction needs the data file to itself: it runs only once every session has gone,
  // inside a shutdown (the program's part decides when that is).
  VError err = LocalMaintenance().StartCompaction(bag);
  Failed(err);
  if (err != VE_OK) End();
}

void VQzMonitorLocalDelegate::RestartServer(VValueBag* bag) {
  StCriticalSectionLocker lock(fLock);
  if (RefusedWhileBusy()) return;
  if (!VQzServer::Get()) {
    Failed(VE_UNIMPLEMENTED);
    return;
  }
  Begin(kMonitorMaintenanceRestart);
  VString message;
  sLONG timeout = 0;
  if (bag) {
    bag->GetString(VString("message"), message);
    bag->GetLong(VString("timeout"), timeout);
  }
  Failed(LocalMaintenance().Restart(message, timeout));
  End();
}

void VQzMonitorLocalDelegate::BackupRecords(sLONG, Progress*, VTask*) {
  StCriticalSectionLocker lock(fLock);
  if (RefusedWhileBusy()) return;
  Begin(kMonitorMaintenanceBackup);
  VError err = LocalMaintenance().StartBackup();
  Failed(err);
  if (err != VE_OK) End();
}

void VQzMonitorLocalDelegate::StartStopRequestLog(sLONG, Progress*, VTask*) {
  StCriticalSectionLocker lock(fLock);
  Failed(LocalMaintenance().StartStopRequestLog());
}

template <class Each>
void VQzMonitorLocalDelegate::ForEachSelected(VValueBag* bag, Each each) {
  VQzServerDataController* data = fMonitor ? fMonitor->GetDataController() : nullptr;
  VString ids;
  if (!data || !bag || !bag->GetString(VString("IDs"), ids)) return;
  for (sLONG id : ParseMonitorIDs(ids)) {
    VObjectController* row = data->FindObject(id);
    if (!row) continue;
    each(row);
    row->Release();
  }
}

void VQzMonitorLocalDelegate::SendMessageToUsers(VValueBag* bag) {
  VString message;
  if (!bag || !bag->GetString(VString("message"), message) || message.IsEmpty()) return;
  ForEachSelected(bag, [&](VObjectController* row) {
    if (row->GetObjectKind() != 0) return;
    VRefPtr<VValueBag> box = VRefPtr<VValueBag>::Adopt(new VValueBag());
    box->SetString(VString("kind"), VString("server_message"));
    box->SetString(VString("message"), message);
    IQzMonitorSources::Get().PostServerMessage(static_cast<VObjectController_User*>(row)->GetUser(), box.Get());
  });
}

void VQzMonitorLocalDelegate::DisconnectUsers(VValueBag* bag) {
  ForEachSelected(bag, [&](VObjectController* row) {
    if (row->GetObjectKind() == 0) IQzMonitorSources::Get().DisconnectUser(static_cast<VObjectController_User*>(row)->GetUser());
  });
}

void VQzMonitorLocalDelegate::KillProcesses(VValueBag* bag) {
  ForEachSelected(bag, [&](VObjectController* row) {
    if (row->GetObjectKind() != 1) return;
    VTask* task = static_cast<VObjectController_Process*>(row)->GetTask();
    sLONG number = task ? ProcessNumberOfTask(task) : -1;
    if (number <= 0) return;
    if (taskuser* record = GetProcessTaskUser(number)) {
      record->SetAbortRequested(true);
      AbortProcessIOWait(number);
      ResumeProcess(number);
    }
  });
}

void VQzMonitorLocalDelegate::PauseProcesses(VValueBag* bag) {
  ForEachSelected(bag, [&](VObjectController* row) {
    if (row->GetObjectKind() != 1) return;
    VTask* task = static_cast<VObjectController_Process*>(row)->GetTask();
    sLONG number = task ? ProcessNumberOfTask(task) : -1;
    if (number > 0) RequestProcessPause(number);
  });
}

void VQzMonitorLocalDelegate::ResumeProcesses(VValueBag* bag) {
  ForEachSelected(bag, [&](VObjectController* row) {
    if (row->GetObjectKind() != 1) return;
    VTask* task = static_cast<VObjectController_Process*>(row)->GetTask();
    sLONG number = task ? ProcessNumberOfTask(task) : -1;
    if (number > 0) ResumeProcess(number);
  });
}

// --- The local figures ---

bool VQzMonitorLocalSources::GetDatabaseInfo(DatabaseInfo& out) const {
  VQzMonitor* monitor = VQzMonitor::Peek();
  VQzDatabase* database = monitor ? monitor->GetDatabase() : nullptr;
  if (!database && VQzServer::Get()) database = VQzServer::Get()->GetServedDatabase();
  if (!database) return false;
  std::filesystem::path structure(database->GetStructureFile().ToUTF8());
  std::filesystem::path data(database->GetDataFile().ToUTF8());
  out.structureName = VString(structure.filename().string());
  out.dataName = VString(data.filename().string());
  out.dataPath = database->GetDataFile();
  // The database's start: its opening, not the monitor's first look at it.
  if (VQzDatabase_application_impl* application = database->GetApplicationDatabase())
    application->GetOpeningTime(out.startTime, nullptr);
  return true;
}

sLONG VQzMonitorLocalSources::GetServerPort() const { return VQzServer::Get() ? VQzServer::Get()->GetBoundPort() : 0; }

bool VQzMonitorLocalSources::IsClientServerSecured() const {
  return VQzServer::Get() && VQzServer::Get()->GetSettings().tls;
}

bool VQzMonitorLocalSources::IsServerApplication() const { return VQzServer::Get() != nullptr; }

bool VQzMonitorLocalSources::IsPublished() const { return VQzServer::Get() && VQzServer::Get()->IsListening(); }

bool VQzMonitorLocalSources::HasUserManager() const { return VQzServer::Get() != nullptr; }

sLONG VQzMonitorLocalSources::GetNextUserID() const {
  sLONG highest = 0;
  std::set<VUUID> present;
  for (const ClientProgram& program : ServerPrograms(true)) {
    for (const VRefPtr<VQzServerUser>& client : program.clients) highest = std::max(highest, client->GetClientNumber());
    present.insert(program.uuid);
  }
  std::lock_guard<std::mutex> lock(gProgramsLock);
  for (auto it = gSeenPrograms.begin(); it != gSeenPrograms.end();) {
    if (present.count(*it)) {
      ++it;
      continue;
    }
    it = gSeenPrograms.erase(it);
    ++gProgramDepartures;
  }
  gSeenPrograms.insert(present.begin(), present.end());
  return highest;
}

sLONG VQzMonitorLocalSources::GetRemovalCount() const {
  GetNextUserID();
  std::lock_guard<std::mutex> lock(gProgramsLock);
  return gProgramDepartures;
}

// A program is listed once, by the first of its connections: those it opens later are not new
// users.
void VQzMonitorLocalSources::GetUsersAfter(sLONG id, std::vector<VUUID>& out) const {
  for (const ClientProgram& program : ServerPrograms())
    if (program.clients.front()->GetClientNumber() > id) out.push_back(program.uuid);
}

bool VQzMonitorLocalSources::GetUser(const VUUID& uuid, UserInfo& out) const {
  ClientProgram program;
  if (!FindServerProgram(uuid, program)) return false;
  const VRefPtr<VQzServerUser>& client = program.clients.front();
  out.uuid = uuid;
  out.connectionKind = 1;
  out.name = client->GetUserName();
  out.hostName = client->GetHostName();
  out.hostIP = client->GetHostIP();
  out.sessionName = client->GetUserName();
  out.hostType = client->GetHostType();
  out.loginTime = client->GetLoginTime();
  return true;
}

bool VQzMonitorLocalSources::GetUserOfTask(const VTask* task, VUUID& out) const {
  VQzServer* server = VQzServer::Get();
  VRefPtr<VQzServerUser> served = server && task ? server->RetainClientOfTask(task->GetID()) : nullptr;
  if (!served) return false;
  for (const ClientProgram& program : ServerPrograms())
    for (const VRefPtr<VQzServerUser>& client : program.clients)
      if (client == served) {
        out = program.uuid;
        return true;
      }
  return false;
}

// The message goes once to the program: to the connection that receives messages, else the first.
bool VQzMonitorLocalSources::PostServerMessage(const VUUID& user, VValueBag* bag) const {
  ClientProgram program;
  if (!FindServerProgram(user, program)) return false;
  VQzServerUser* target = program.clients.front().Get();
  for (const VRefPtr<VQzServerUser>& client : program.clients)
    if (client->HasMessageReceiver()) {
      target = client.Get();
      break;
    }
  target->PostServerMessage(bag);
  target->PushServerMessages();
  return true;
}

bool VQzMonitorLocalSources::DisconnectUser(const VUUID& user) const {
  ClientProgram program;
  if (!FindServerProgram(user, program) || !VQzServer::Get()) return false;
  for (const VRefPtr<VQzServerUser>& client : program.clients) VQzServer::Get()->DisconnectClientSession(client.Get());
  return true;
}

bool VQzMonitorLocalSources::GetProcessInfo(const VTask* task, ProcessInfo& out) const {
  if (!task || task->GetKind() != kQzProcessTaskKind) return false;
  sLONG number = ProcessNumberOfTask(const_cast<VTask*>(task));
  taskuser* record = number > 0 ? GetProcessTaskUser(number) : nullptr;
  if (!record || record->IsEnded() || GetProcessState(number) < 0) return false;
  out.number = number;
  out.origin = record->GetKind();
  out.name = record->GetName();
  out.state = GetProcessState(number);
  out.runTicks = GetProcessRunTicks(number);
  // A client's session runs as the user who logged in: the users page's session name.
  VQzDatabase* database = VQzServer::Get() ? VQzServer::Get()->GetServedDatabase() : nullptr;
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  if (record->HasProcessUser() && security) security->GetUserName(record->GetProcessUserID(), out.sessionUserName);
  return true;
}

// The worker pools count their jobs on their threads' own tasks.
bool VQzMonitorLocalSources::GetWorkerSpareStamp(const VTask* task, uLONG& out) const {
  bool busy = false;
  return task && task->GetKind() != kQzProcessTaskKind && StWorkerJob::Get(task, out, busy);
}

bool VQzMonitorLocalSources::IsWorkerBetweenJobs(const VTask* task) const {
  uLONG jobs = 0;
  bool busy = false;
  return task && task->GetKind() != kQzProcessTaskKind && StWorkerJob::Get(task, jobs, busy) && !busy;
}

void VQzMonitorLocalSources::GetMaintenance(MaintenanceInfo& out) const {
  VString log = LocalMaintenance().GetLogPath(1);
  std::error_code ec;
  std::filesystem::path file(log.ToUTF8());
  if (!log.IsEmpty() && std::filesystem::is_regular_file(file, ec)) {
    auto stamp = std::filesystem::last_write_time(file, ec);
    out.lastVerification.FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::file_clock::to_sys(stamp).time_since_epoch())
                                                  .count());
  }
}
