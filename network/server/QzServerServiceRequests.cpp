// Server information and commands, and the client-to-client calls: small requests that read a
// value kept on the server or pass a call on to other clients.
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "app/base/taskuser.h"
#include "commands/DatabaseParameterCommands.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/QzServerMethodCall.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueCell.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupProcess.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/VJournalFileSelection.h"
#include "maintenance/center/VRestoreInfo.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzSQLServerControl.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/CCClient.h"
#include "network/server/QzServerServices.h"

#include <atomic>
#include "network/server/VQzServer.h"
#include "network/server/VQzServerShutdown.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTime.h"
#include "platform/storex/CDBQzBase.h"
#include "runtime/QzProcessAPI.h"
#include "sql/SQLServerControl.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The server task, the Timer Process and the server's user-interface task are not counted.
bool IsCountedProcessKind(sLONG kind) { return kind != -31 && kind != -25 && kind != -15; }

// 41
void CountProcesses(VQzRequestReply& request) {
  sWORD count = 0;
  for (sLONG n = 1; n <= GetHighestProcessNumber(); ++n) {
    taskuser* record = GetProcessTaskUser(n);
    if (record && !record->IsEnded() && IsCountedProcessKind(record->GetKind())) ++count;
  }
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutWord(count);
}

// 67
void FindProcess(VQzRequestReply& request) {
  VString name = ReadRequestText(request.GetRequestStream());
  sWORD found = 0;
  for (sLONG n = 1; n <= GetHighestProcessNumber() && found == 0; ++n) {
    taskuser* record = GetProcessTaskUser(n);
    if (record && !record->IsEnded() && record->GetName().EqualToString_Like(name, false)) found = sWORD(n);
  }
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutWord(found);
}

// 73
void ServerTime(VQzRequestReply& request) {
  VTime now;
  VTime::Now(now);
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutValue(now);
  request.GetReplyStream()->PutLong(sLONG(now.GetLocalOffset() / 1000));
}

// 46: an empty path stops the journal; else the file becomes the next journal, when its folder
// exists and it names a file.
void SelectJournalFile(VQzRequestReply& request, VQzDatabase* database) {
  VString path = ReadRequestText(request.GetRequestStream());
  VError err = VE_OK;
  if (!database) {
    err = VE_FILE_NOT_FOUND;
  } else if (path.IsEmpty()) {
    err = StopJournal(*database);
  } else {
    std::error_code ec;
    fs::path file(path.ToUTF8());
    if (!file.has_filename() || fs::is_directory(file, ec))
      err = MakeVError(kCOMPONENT_NEXA, 614);
    else if (!fs::is_directory(file.parent_path(), ec))
      err = MakeVError(kCOMPONENT_NEXA, 607);
    else
      SetNextJournalPath(*database, path);
  }
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutLong8(sLONG8(err));
}

// 51: the journal the engine writes now.
void JournalPath(VQzRequestReply& request, VQzDatabase* database) {
  CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  std::string path = engine ? engine->GetJournalPath() : std::string();
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutString(VString(path.c_str()));
}

// 71: the database parameter, as the command runs it on the server.
void DatabaseParameter(VQzRequestReply& request) {
  VStream* in = request.GetRequestStream();
  bool set = in->GetByte() != 0;
  sLONG table = in->GetWord(), selector = in->GetLong(), value = in->GetLong();
  bool invalid = false;
  VString text;
  sLONG result =
      DatabaseParameterCommand(table, selector, set, value, &invalid, &text, VQzDatabase::GetCurrentDatabase(), nullptr);
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutLong(result);
}

// 96: the activities under way, each a list of its indicators.
void ProgressSnapshot(VQzRequestReply& request) {
  auto activities = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
  for (const std::vector<VProgressIndicatorInfo>& activity : VProgressManager::GetAllProgressInfo()) {
    auto indicators = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
    for (const VProgressIndicatorInfo& info : activity) {
      VRefPtr<VJSONObject> object = VRefPtr<VJSONObject>::Adopt(info.GetJSONObject());
      indicators->Push(VJSONValue(object.Get()));
    }
    activities->Push(VJSONValue(indicators.Get()));
  }
  VString json;
  VJSONValue(activities.Get()).Stringify(json, 0);
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutString(json);
}

// 68 and 69: a block of a 16-bit target process, a 16-bit count and the entries; an entry is a
// byte scope (1 a process variable, 2 an interprocess one), the variable's name and, in 68, its
// value (the cell encoding of the methods run on the server).
constexpr sLONG kMaxVariableEntries = 4096;

// The context whose variable an entry names: the interprocess ones are the root's, reached from
// any context of it; a process variable needs a running process of that number.
VDBLanguageContext* VariableOwner(sLONG process, uBYTE scope, VDBLanguageContext* own) {
  if (scope == 2) return own;
  if (scope != 1 || process < 1 || process > GetHighestProcessNumber()) return nullptr;
  taskuser* record = GetProcessTaskUser(process);
  return record && !record->IsEnded() ? record->GetLanguageContext() : nullptr;
}

// The block of 68 or 69, read for the database it names (empty: the served one).
bool ReadVariableBlock(VQzRequestReply& request, std::vector<char>& block) {
  VStream* in = request.GetRequestStream();
  ReadRequestText(in);  // the database: only the served one answers here
  sLONG size = in->GetLong();
  if (in->GetLastError() != VE_OK || size < 0 || sLONG8(size) > in->GetRemaining()) return false;
  block.resize(size_t(size));
  return size == 0 || in->GetData(block.data(), VSize(size)) == VE_OK;
}

void SetProcessVariables(VQzRequestReply& request, VQzClientSession& session) {
  request.SetReplyStatus(0);
  std::vector<char> block;
  VDBLanguageContext* own = session.record ? session.record->GetLanguageContext() : nullptr;
  if (!ReadVariableBlock(request, block) || !own) return;
  VConstPtrStream in(block.data(), VSize(block.size()));
  in.OpenReading();
  sLONG process = in.GetWord(), count = in.GetWord();
  for (sLONG i = 0; i < std::min(count, kMaxVariableEntries) && in.GetLastError() == VE_OK; ++i) {
    uBYTE scope = in.GetByte();
    VString name = ReadRequestText(&in);
    ValueCell cell{};
    cell.type = VT_UNDEFINED;
    if (!ReadServerCallCell(&in, &cell)) break;
    // An entry without a target or that cannot be written is passed over.
    if (VDBLanguageContext* owner = VariableOwner(process, scope, own)) {
      auto variable = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(owner, scope, name, 4));
      variable->SetValue(&cell, kDataSourceConvert | kDataSourceTake);
    }
    ClearValueCell(&cell);
  }
}

void GetProcessVariables(VQzRequestReply& request, VQzClientSession& session) {
  std::vector<char> block;
  VDBLanguageContext* own = session.record ? session.record->GetLanguageContext() : nullptr;
  if (!ReadVariableBlock(request, block) || !own) return request.SetReplyStatus(-1);
  VConstPtrStream in(block.data(), VSize(block.size()));
  in.OpenReading();
  sLONG process = in.GetWord(), count = in.GetWord();
  if (in.GetLastError() != VE_OK || count < 0 || count > kMaxVariableEntries) return request.SetReplyStatus(-1);
  VPtrStream answer;
  answer.OpenWriting();
  answer.PutWord(sWORD(count));
  for (sLONG i = 0; i < count; ++i) {
    uBYTE scope = in.GetByte();
    VString name = ReadRequestText(&in);
    VDBLanguageContext* owner = in.GetLastError() == VE_OK ? VariableOwner(process, scope, own) : nullptr;
    if (!owner) return request.SetReplyStatus(-1);
    auto variable = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(owner, scope, name, 4));
    ValueCell cell{};
    cell.type = VT_UNDEFINED;
    // The cell read is the variable's own: it is written out, never cleared here.
    sWORD read = variable->GetValue(&cell);
    bool written = (read == 0 || read == -1);
    if (written) {
      answer.PutByte(scope);
      answer.PutString(name);
      written = WriteServerCallCell(&answer, &cell);
    }
    if (!written) return request.SetReplyStatus(-1);
  }
  answer.CloseWriting();
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutLong(sLONG(answer.GetDataSize()));
  request.GetReplyStream()->PutData(answer.GetDataPtr(), answer.GetDataSize());
}

// 94: the shutdown watcher of the server task takes the answer at its next round.
void CancelShutdown(VQzRequestReply& request, VQzClientSession& session) {
  uBYTE listenAgain = request.GetRequestStream()->GetByte();
  request.SetReplyStatus(0);
  if (request.GetRequestStream()->GetLastError() != VE_OK) return;
  // Only those who may shut the server down may call it off.
  if (!IsAdministratorSession(session)) return request.SetReplyStatus(kQzReply_NotAllowed);
  if (VQzServer* server = request.GetServer()) server->GetShutdown().RequestCancel(listenAgain != 0);
}

// 97: the served database's SQL server, started or stopped for a client's administrator (its
// clients cannot reach a stopped SQL server by its own protocol); anyone logged in may ask.
void SQLServerControl(VQzRequestReply& request, VQzClientSession& session) {
  const uBYTE byte = request.GetRequestStream()->GetByte();
  if (request.GetRequestStream()->GetLastError() != VE_OK || byte > uBYTE(EQzSQLServerAction::kAsk))
    return request.SetReplyStatus(kQzReply_Unknown);
  const auto action = EQzSQLServerAction(byte);
  if (action != EQzSQLServerAction::kAsk && !IsAdministratorSession(session))
    return request.SetReplyStatus(kQzReply_NotAllowed);
  VQzSQLServerState state;
  if (action == EQzSQLServerAction::kStart) state.error = StartApplicationSQLServer();
  if (action == EQzSQLServerAction::kStop) state.error = StopApplicationSQLServer();
  state.running = IsApplicationSQLServerRunning();
  state.port = GetApplicationSQLServerPort();
  request.SetReplyStatus(0);
  state.WriteToStream(request.GetReplyStream());
}

// 74
void RegisterClientHandler(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  request.SetReplyStatus(0);
  if (FindRegisteredClient(session.identity)) return;
  VString login = ReadRequestText(in), name = ReadRequestText(in);
  if (in->GetLastError() != VE_OK || name.IsEmpty() || session.identity.IsNull()) {
    request.SetReplyStatus(kQzReply_Unknown);
    return;
  }
  if (RegisterClientToClient(session.identity, login, name)) request.GetReplyStream()->PutByte(1);
}

// 76
void ListClientsHandler(VQzRequestReply& request) {
  request.SetReplyStatus(0);
  VStream* out = request.GetReplyStream();
  for (const CCClient& client : ListRegisteredClients()) {
    out->PutByte(1);
    out->PutString(client.registrationName);
    out->PutLong(client.pendingCalls);
  }
  out->PutByte(0);
}

// 77
void ExecuteOnClientHandler(VQzRequestReply& request) {
  VStream* in = request.GetRequestStream();
  CCProcedure call;
  call.methodName = ReadRequestText(in);
  call.targetName = ReadRequestText(in);
  call.parameterCount = in->GetLong();
  sLONG size = in->GetLong();
  if (in->GetLastError() != VE_OK || size < 0 || call.parameterCount < 0 || sLONG8(size) > in->GetRemaining()) {
    request.SetReplyStatus(kQzReply_MemoryFull);
    return;
  }
  call.parameters.resize(size_t(size));
  if (size > 0) in->GetData(call.parameters.data(), call.parameters.size());
  request.SetReplyStatus(0);
  std::vector<VUUID> targets = AddClientToClientCall(std::move(call));
  VQzServer* server = request.GetServer();
  if (!server) return;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString(kQzMessage_ClientCallWaiting));
  for (const VUUID& target : targets)
    if (VRefPtr<VQzServerUser> user = server->RetainClient(target)) {
      user->PostServerMessage(bag.Get());
      user->PushServerMessages();
    }
}

// 78
void FetchCallHandler(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  ReadRequestText(in);
  ReadRequestText(in);
  request.SetReplyStatus(0);
  VStream* out = request.GetReplyStream();
  CCProcedure call;
  if (!FetchClientToClientCall(session.identity, call)) {
    out->PutByte(0);
    return;
  }
  out->PutByte(1);
  out->PutString(call.methodName);
  out->PutLong(call.parameterCount);
  out->PutLong(sLONG(call.parameters.size()));
  if (!call.parameters.empty()) out->PutData(call.parameters.data(), call.parameters.size());
}

// 70 and 90: the served database's signal of the kind hears the change first, then every other
// client; the sender made the change and knows it.
void RelayChange(VQzRequestReply& request, VQzClientSession& session, VValueBag* bag) {
  if (VQzDatabase* database = ServedDatabase(request)) database->PostNamedSignal(bag);
  if (VQzServer* server = request.GetServer()) server->BroadcastServerMessage(bag, session.client.Get());
}

// 70
void AnnounceStructureChange(VQzRequestReply& request, VQzClientSession& session) {
  // Only those who may change the design tell the others that it changed.
  if (!IsAdministratorSession(session)) return request.SetReplyStatus(kQzReply_NotAllowed);
  request.SetReplyStatus(0);
  VStructInfo info;
  if (info.ReadFromStream(request.GetRequestStream()) != VE_OK) return;
  RelayChange(request, session, info.ToBag().Get());
}

// 90
void ResourcesFolderChange(VQzRequestReply& request, VQzClientSession& session) {
  request.SetReplyStatus(0);
  VResourceFolderChangeNotification notice;
  if (notice.ReadFromStream(request.GetRequestStream()) != VE_OK) return;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  notice.WriteToBag(*bag);
  RelayChange(request, session, bag.Get());
}

// 47: the backup runs in its own process, as a scheduled one does; the session yields until
// that process ended. A failing backup is retried by that process until the application quits,
// and the server's stop waits for every session: the wait ends when the server stops, else the
// stop would wait for ever (answered "running"). Each look sleeps the session a moment: a bare
// yield keeps it always ready, and the server then spins for the whole backup and its retries.
void RunBackupAndWait(VQzRequestReply& request) {
  constexpr sLONG kBackupLookMs = 30;
  VQzServer* server = request.GetServer();
  SetBackupStatus(0);
  GetBackupScheduler().RequestBackup(true);
  const sLONG process = StartBackupProcess();
  while (process > 0 && ProcessExists(process) && !(server && server->IsStopping())) VTask::Sleep(kBackupLookMs);
  const bool ended = process > 0 && !ProcessExists(process);
  request.SetReplyStatus(0);
  request.GetReplyStream()->PutWord(ended ? GetBackupStatus() : sWORD(process > 0 ? kBackupRunning : kBackupFailed));
}

// The settings of the served database as its file holds them (the defaults without one).
VBackupSettings LoadServedBackupSettings() {
  const VBackupPref& pref = GetBackupPref();
  VBackupSettings settings;
  LoadBackupSettingsFile(GetBackupSettingsPath(pref.structurePath), pref.structurePath, pref.dataPath, settings);
  return settings;
}

// 48
void GetBackupSettings(VQzRequestReply& request) {
  const bool asText = request.GetRequestStream()->GetByte() != 0;
  VBackupSettings settings = LoadServedBackupSettings();
  request.SetReplyStatus(0);
  if (asText)
    request.GetReplyStream()->PutString(VString(BackupSettingsToText(settings).c_str()));
  else
    WriteBackupSettingsToStream(request.GetReplyStream(), settings);
}

// 49: settings of another file are taken from a file inside the structure's folder only, and
// only the administrators change what the server's backups do and where they write.
void SetBackupSettings(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  const bool fromFile = in->GetByte() != 0;
  if (!IsAdministratorSession(session)) return request.SetReplyStatus(kQzReply_NotAllowed);
  const VBackupPref& pref = GetBackupPref();
  VBackupSettings settings = LoadServedBackupSettings();
  request.SetReplyStatus(0);
  if (fromFile) {
    VString relative;
    in->GetString(relative);
    fs::path file;
    VError err = in->GetLastError();
    if (err == VE_OK && !ResolveClientPath(fs::path(pref.structurePath).parent_path(), relative, false, file))
      err = VE_FILE_BAD_NAME;
    if (err == VE_OK) err = ReadBackupSettingsFromFile(file.string(), pref.structurePath, settings);
    if (err == VE_OK)
      err = SaveBackupSettingsFile(GetBackupSettingsPath(pref.structurePath), pref.dataPath, settings);
    request.GetReplyStream()->PutLong8(sLONG8(err));
    return;
  }
  if (in->GetRemaining() <= 0 || ReadBackupSettingsFromStream(in, pref.structurePath, settings) != VE_OK)
    return request.SetReplyStatus(-1);
  SaveBackupSettingsFile(GetBackupSettingsPath(pref.structurePath), pref.dataPath, settings);
}

// 93: the status stays 0 whether or not an indicator had that UUID.
void AbortProgress(VQzRequestReply& request) {
  request.SetReplyStatus(0);
  VStream* in = request.GetRequestStream();
  VUUID indicator;
  if (in->GetValue(indicator) != VE_OK) return;
  if (in->GetLong() == 1) VProgressManager::UserAbort(indicator);
}

}  // namespace

VString ReadRequestText(VStream* in) {
  VString text;
  in->GetString(text);
  return text;
}

VQzDatabase* ServedDatabase(VQzRequestReply& request) {
  VQzServer* server = request.GetServer();
  return server ? server->GetServedDatabase() : nullptr;
}

bool IsAdministratorSession(const VQzClientSession& session) {
  return session.token && session.token->IsBuiltInUser() && session.userID > 0;
}

bool DispatchServerInfoRequest(VQzRequestReply& request, VQzClientSession& session) {
  switch (request.GetRequestID()) {
    case kQzRequest_ClientCount: {
      // The users: a client program's connections (its processes, its Resources loop) are one.
      VQzServer* server = request.GetServer();
      request.SetReplyStatus(0);
      request.GetReplyStream()->PutLong(server ? server->GetClientProgramCount() : 0);
      return true;
    }
    case kQzRequest_ProcessCount: CountProcesses(request); return true;
    case kQzRequest_FindProcess: FindProcess(request); return true;
    case kQzRequest_SetProcessVariables: SetProcessVariables(request, session); return true;
    case kQzRequest_GetProcessVariables: GetProcessVariables(request, session); return true;
    case kQzRequest_ServerTime: ServerTime(request); return true;
    case kQzRequest_SelectJournalFile: SelectJournalFile(request, ServedDatabase(request)); return true;
    case kQzRequest_JournalPath: JournalPath(request, ServedDatabase(request)); return true;
    case kQzRequest_RestoreInfo:
      request.SetReplyStatus(0);
      GetRestoreInfo().WriteToStream(request.GetReplyStream());
      return true;
    case kQzRequest_DatabaseParameter: DatabaseParameter(request); return true;
    case kQzRequest_FlushDatabase: {
      VQzDatabase* database = ServedDatabase(request);
      CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
      if (engine) engine->Flush();
      request.SetReplyStatus(0);
      return true;
    }
    case kQzRequest_ProgressSnapshot: ProgressSnapshot(request); return true;
    case kQzRequest_AnnounceStructureChange: AnnounceStructureChange(request, session); return true;
    case kQzRequest_ResourcesFolderChange: ResourcesFolderChange(request, session); return true;
    case kQzRequest_AbortProgress: AbortProgress(request); return true;
    case kQzRequest_RunBackup: RunBackupAndWait(request); return true;
    case kQzRequest_GetBackupSettings: GetBackupSettings(request); return true;
    case kQzRequest_SetBackupSettings: SetBackupSettings(request, session); return true;
    case kQzRequest_CancelShutdown: CancelShutdown(request, session); return true;
    case kQzRequest_SQLServerControl: SQLServerControl(request, session); return true;
    case kQzRequest_Reserved95:
      request.GetRequestStream()->GetLong();
      request.SetReplyStatus(0);
      request.GetReplyStream()->PutLong(0);
      return true;
    default: return false;
  }
}

bool DispatchClientToClientRequest(VQzRequestReply& request, VQzClientSession& session) {
  switch (request.GetRequestID()) {
    case kQzRequest_RegisterClient: RegisterClientHandler(request, session); return true;
    case kQzRequest_UnregisterClient:
      UnregisterClientToClient(session.identity);
      request.SetReplyStatus(0);
      return true;
    case kQzRequest_ListRegisteredClients: ListClientsHandler(request); return true;
    case kQzRequest_ExecuteOnClient: ExecuteOnClientHandler(request); return true;
    case kQzRequest_FetchClientCall: FetchCallHandler(request, session); return true;
    default: return false;
  }
}

namespace {
std::atomic<MonitorRequestHandler> gMonitorDataHandler{nullptr};
std::atomic<MonitorRequestHandler> gMonitorCommandHandler{nullptr};
}  // namespace

void SetMonitorRequestHandlers(MonitorRequestHandler data, MonitorRequestHandler command) {
  gMonitorDataHandler.store(data);
  gMonitorCommandHandler.store(command);
}

namespace {
std::atomic<ClientLeftHandler> gClientLeftHandler{nullptr};
}  // namespace

void SetClientLeftHandler(ClientLeftHandler handler) { gClientLeftHandler.store(handler); }

void NotifyClientLeft(const VUUID& client) {
  if (ClientLeftHandler handler = gClientLeftHandler.load()) handler(client);
}

bool DispatchMonitorRequest(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = request.GetRequestID();
  if (id != kQzRequest_MonitorData && id != kQzRequest_MonitorCommand) return false;
  // The monitor kills, disconnects, compacts and shows every user's address: administrators only.
  if (!IsAdministratorSession(session)) {
    request.SetReplyStatus(kQzReply_NotAllowed);
    return true;
  }
  MonitorRequestHandler handler = id == kQzRequest_MonitorData ? gMonitorDataHandler.load() : gMonitorCommandHandler.load();
  request.SetReplyStatus(0);
  if (!handler) {
    if (id == kQzRequest_MonitorData) request.SetReplyStatus(-1);
    return true;
  }
  VUUID client;
  if (session.client) client = session.client->GetUUID();
  VError err = handler(request.GetRequestStream(), request.GetReplyStream(), session.client ? &client : nullptr);
  if (err != VE_OK) request.SetReplyStatus(-1);
  return true;
}

bool DispatchServerServiceRequest(VQzRequestReply& request, VQzClientSession& session) {
  return DispatchMonitorRequest(request, session) || DispatchNamedSetRequest(request, session) || DispatchRemoteFileRequest(request, session) ||
         DispatchServerInfoRequest(request, session) || DispatchClientToClientRequest(request, session) ||
         DispatchResourceRequest(request, session) || DispatchPluginDataRequest(request, session) ||
         DispatchUserLockRequest(request, session);
}
