#include "network/server/VQzServer.h"

#include <algorithm>
#include <iostream>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzConnection.h"
#include "network/server/CCClient.h"
#include "network/server/QzServerServices.h"
#include "network/transport/QzClientGreeting.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/VAllowDenyTable.h"
#include "network/transport/VQzServerDiscoveryService.h"
#include "platform/fundus/IFiberScheduler.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/storex/CDBQzManager.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

VQzServer* gServer = nullptr;

constexpr sLONG kServerTaskKind = -31;
// The server task reads the bags of the connection requests: the stream readers take large frames.
constexpr size_t kServerTaskStack = 1024 * 1024;
constexpr sLONG kFirstRequestWaitKnown = 30000;
constexpr sLONG kFirstRequestWaitUnknown = 3000;
// How long the stop waits for the session processes to end by themselves, in ticks.
constexpr uLONG kStopGraceTicks = 5 * 60;

// The handler of one accepted connection: checks the peer and queues the connection for the
// server task. Runs on a worker thread of the listener and touches no language state.
class VQzServerConnectionHandler : public VConnectionHandler {
 public:
  explicit VQzServerConnectionHandler(VQzServer* server) : fServer(server) {}
  VError AttachEndPoint(VTCPEndPoint* endPoint) override {
    if (!endPoint) return VE_UNIMPLEMENTED;
    fEndPoint.Set(endPoint);
    return VE_OK;
  }
  sLONG HandleConnection(VError& outError) override {
    outError = VE_OK;
    if (!fServer || fServer->IsStopping()) {
      outError = StopConnection();
      return 0;
    }
    if (!IsPeerAllowed(fEndPoint->GetIP())) {
      outError = StopConnection();
      return 0;
    }
    auto* connection = new VQzConnection(fEndPoint.Get());
    auto session = VRefPtr<VQzServerSession>::Adopt(new VQzServerSession(connection));
    connection->Release();
    fServer->QueueSession(session.Get());
    return 0;
  }
  OsType GetHandlerType() const override { return MakeOsType('Q', 'S', 'C', 'H'); }
  VError StopConnection() override {
    if (fEndPoint) fEndPoint->Close();
    return VE_OK;
  }

 private:
  VRefPtr<VQzServer> fServer;
  VRefPtr<VTCPEndPoint> fEndPoint;
};

class VQzServerConnectionHandlerFactory : public VTCPConnectionHandlerFactory {
 public:
  explicit VQzServerConnectionHandlerFactory(VQzServer* server) : fServer(server) {}
  VRefPtr<VConnectionHandler> CreateConnectionHandler(VError& outError) override {
    outError = VE_OK;
    return VRefPtr<VConnectionHandler>::Adopt(new VQzServerConnectionHandler(fServer));
  }
  OsType GetHandlerFactoryType() const override { return MakeOsType('Q', 'S', 'H', 'F'); }

 private:
  VQzServer* fServer;  // the server outlives its listener
};

}  // namespace

VQzServerSession::VQzServerSession(VQzConnection* connection) : fConnection(connection), fUUID(true) {
  if (fConnection) fConnection->Retain();
}

VQzServerSession::~VQzServerSession() {
  if (fConnection) fConnection->Release();
}

VQzServer::VQzServer(const QzServerSettings& settings) : fSettings(settings) {}

VQzServer::~VQzServer() {
  if (gServer == this) gServer = nullptr;
  for (VQzConnection* connection : fServedConnections) connection->Release();
}

VQzServer* VQzServer::Get() { return gServer; }

VError VQzServer::Start(VQzDatabase* database) {
  fDatabase = database;
  if (fSettings.tls) {
    // No fallback to plain TCP: a server that wants TLS and has no usable identity does not start.
    if (fSettings.certificatePem.empty() &&
        !GenerateTLSIdentity("QzServer", fSettings.certificatePem, fSettings.keyPem))
      return VE_SRVR_TLS_FAILED;
    fFingerprint = ComputeCertificateFingerprint(fSettings.certificatePem);
  }
  fListenPort = fSettings.port;
  VError err = StartListening();
  if (err != VE_OK) return err;
  VQzServerDiscoveryServiceManager& discovery = VQzServerDiscoveryServiceManager::Get();
  discovery.SetPublication(fSettings.publish);
  if (fSettings.publish && fDatabase) {
    VString name;
    fDatabase->GetName(name, true);
    // Announced on the interface the server listens on; any when it listens on all.
    std::string interfaceIP = fSettings.address == "0.0.0.0" ? std::string() : fSettings.address;
    discovery.CreateServer("", name.ToUTF8(), fSettings.tls,
                           fSettings.discoveryPort > 0 ? fSettings.discoveryPort : fListenPort, interfaceIP);
  }
  gServer = this;
  // A session's write queued behind another session's transaction when the stop cancels that
  // transaction would otherwise take the data file next and commit what its client was told failed.
  CDBQzManager::SetAbandonHook([] { return gServer && gServer->IsSessionAbandoned(); });
  Retain();  // the server task's reference
  fTaskRunning = true;
  sLONG number = CreateLanguageProcess(&VQzServer::ServerTaskEntry, VString("Qz Server"), kServerTaskKind, 0,
                                       kServerTaskStack, this, true);
  if (number <= 0) {
    fTaskRunning = false;
    Release();
    StopListening();
    return VE_MEMORY_FULL;
  }
  return VE_OK;
}

VError VQzServer::StartListening() {
  std::lock_guard<std::mutex> lock(fListenLock);
  if (fListener || fLegacyListening) return VE_OK;
  if (fStopping.load()) return VE_UNIMPLEMENTED;
  if (IsLegacyTransport()) {
    // No TLS on the legacy sockets here: a server asked for it does not listen in the clear.
    if (fSettings.tls) return VE_SRVR_TLS_FAILED;
    VString name;
    if (fDatabase) fDatabase->GetName(name, true);
    sLONG port = fListenPort;
    if (StartLegacyServer(name.ToUTF8(), fSettings.address, port) != 0) return VE_SRVR_BIND_FAILED;
    fListenPort = port;
    fLegacyListening = true;
    return VE_OK;
  }
  auto listener = VRefPtr<VTCPConnectionListener>::Adopt(new VTCPConnectionListener());
  if (fSettings.tls) {
    VError err = listener->SetCertificate(fSettings.certificatePem, fSettings.keyPem);
    if (err != VE_OK) return err;
  }
  auto factory = VRefPtr<VQzServerConnectionHandlerFactory>::Adopt(new VQzServerConnectionHandlerFactory(this));
  factory->SetIP(fSettings.address);
  factory->SetIsSSL(fSettings.tls);
  // Listening again takes the port the clients know.
  VError err = listener->Start(factory.Get(), fSettings.address, fListenPort, fSettings.workers);
  if (err != VE_OK) return err;
  fListenPort = listener->GetBoundPort();
  fListener = listener;
  return VE_OK;
}

void VQzServer::StopListening() {
  VRefPtr<VTCPConnectionListener> listener;
  {
    std::lock_guard<std::mutex> lock(fListenLock);
    listener = std::move(fListener);
    if (fLegacyListening) StopLegacyServer();
    fLegacyListening = false;
  }
  if (listener) listener->Stop();
}

bool VQzServer::IsListening() const {
  std::lock_guard<std::mutex> lock(fListenLock);
  return fListener != nullptr || fLegacyListening;
}

sLONG VQzServer::GetBoundPort() const {
  std::lock_guard<std::mutex> lock(fListenLock);
  return fListener ? fListener->GetBoundPort() : fListenPort;
}

void VQzServer::Stop() {
  if (fStopping.exchange(true)) return;
  StopListening();
  VQzServerDiscoveryServiceManager::Get().ReleaseServer();
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    for (VQzConnection* connection : fServedConnections) connection->Close();
    for (auto& session : fSessionQueue) session->GetConnection()->Close();
    fSessionQueue.clear();
    ++fQueueStamp;
  }
  VTaskMgr::Get()->WakeForMessage();
  // The session processes end once their reads fail; the server task at its next round. One
  // running a method for its client (request 66) reads nothing until the method ends, and its
  // client is gone: after a grace it is stopped, as the quit stops the processes still running,
  // else the stop would wait for as long as the method runs, for ever for a loop.
  const uLONG start = VSystem::GetCurrentTicks();
  bool aborted = false;
  RunLanguageProcesses([this, start, &aborted] {
    if (!fTaskRunning.load() && fSessionProcesses.load() == 0) return true;
    if (!aborted && VSystem::GetCurrentTicks() - start >= kStopGraceTicks) {
      aborted = true;
      AbortSessionProcesses();
    }
    return false;
  });

  std::lock_guard<std::mutex> lock(fLock);
  fClients.clear();
  fClientsToRemove.clear();
}

void VQzServer::SessionProcessStarted() {
  ++fSessionProcesses;
  std::lock_guard<std::mutex> lock(fSessionLock);
  fSessionProcessNumbers.insert(CurrentProcessNumber());
}

bool VQzServer::IsSessionAbandoned() const {
  if (!IsStopping()) return false;
  std::lock_guard<std::mutex> lock(fSessionLock);
  return fSessionProcessNumbers.count(CurrentProcessNumber()) != 0;
}

void VQzServer::SessionProcessEnded() {
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    fSessionProcessNumbers.erase(CurrentProcessNumber());
  }
  --fSessionProcesses;
}

void VQzServer::AbortSessionProcesses() {
  std::set<sLONG> numbers;
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    numbers = fSessionProcessNumbers;
  }
  int aborted = 0;
  for (sLONG number : numbers) {
    taskuser* record = GetProcessTaskUser(number);
    if (!record || record->IsEnded()) continue;
    record->SetAbortRequested(true);
    if (VDBLanguageContext* context = record->GetLanguageContext()) context->AbortExecution(true);
    ++aborted;
  }
  if (aborted > 0)
    std::cerr << "qzserver: " << aborted << (aborted == 1 ? " session was" : " sessions were")
              << " still running a request at the stop and stopped unfinished" << std::endl;
}

void VQzServer::RequestShutdown() {
  fShutdownRequested = true;
  VTaskMgr::Get()->WakeForMessage();
}

void VQzServer::SetRestartOperation(const VValueBag* operation) {
  std::lock_guard<std::mutex> lock(fRestartLock);
  fRestartOperation = operation ? VRefPtr<VValueBag>::Adopt(new VValueBag(*operation)) : nullptr;
}

VRefPtr<VValueBag> VQzServer::RetainRestartOperation() const {
  std::lock_guard<std::mutex> lock(fRestartLock);
  return fRestartOperation;
}

void VQzServer::AcceptLegacyClients() {
  PollLegacyTransport();
  while (VQzConnection* connection = AcceptLegacyClient()) {
    if (fStopping.load() || !IsPeerAllowed(connection->GetIP())) {
      connection->Close();
      connection->Release();
      continue;
    }
    auto session = VRefPtr<VQzServerSession>::Adopt(new VQzServerSession(connection));
    connection->Release();
    QueueSession(session.Get());
  }
}

void VQzServer::QueueSession(VQzServerSession* session) {
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    if (fStopping.load()) {
      session->GetConnection()->Close();
      return;
    }
    fSessionQueue.emplace_back(session);
    ++fQueueStamp;
  }
  VTaskMgr::Get()->WakeForMessage();
}

VRefPtr<VQzServerSession> VQzServer::TakeQueuedSession() {
  std::lock_guard<std::mutex> lock(fSessionLock);
  if (fSessionQueue.empty()) return nullptr;
  VRefPtr<VQzServerSession> session = fSessionQueue.front();
  fSessionQueue.pop_front();
  return session;
}

void VQzServer::RegisterServedConnection(VQzConnection* connection, const VQzServerUser* client) {
  std::lock_guard<std::mutex> lock(fSessionLock);
  connection->Retain();
  fServedConnections.push_back(connection);
  fServedClients.push_back(client ? client->GetIdentity() : VUUID());
  fServingTasks.push_back(VTask::GetCurrentID());
  if (fStopping.load()) connection->Close();
}

void VQzServer::UnregisterServedConnection(VQzConnection* connection) {
  std::lock_guard<std::mutex> lock(fSessionLock);
  auto it = std::find(fServedConnections.begin(), fServedConnections.end(), connection);
  if (it == fServedConnections.end()) return;
  fServedClients.erase(fServedClients.begin() + (it - fServedConnections.begin()));
  fServingTasks.erase(fServingTasks.begin() + (it - fServedConnections.begin()));
  fServedConnections.erase(it);
  connection->Release();
}

void VQzServer::DisconnectClientSession(VQzServerUser* client) {
  if (!client) return;
  auto bag = VQzServerShutdown::MakeShutdownNowToUser(GetClientProgramCount());
  client->PostServerMessage(bag.Get());
  client->PushServerMessages();
  // Its sessions end with their connections; the client leaves once the last one has. The
  // connections are closed and the client queued with no lock held, so no two are ever taken
  // together.
  std::vector<VRefPtr<VQzConnection>> sessions;
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    for (size_t i = 0; i < fServedConnections.size(); ++i)
      if (!fServedClients[i].IsNull() && fServedClients[i] == client->GetIdentity())
        sessions.emplace_back(fServedConnections[i]);
  }
  for (auto& connection : sessions) connection->Close();
  QueueClientForRemoval(client);
}

VRefPtr<VQzServerUser> VQzServer::RetainClientOfTask(sLONG taskID) const {
  VUUID identity;
  {
    std::lock_guard<std::mutex> lock(fSessionLock);
    for (size_t i = 0; i < fServingTasks.size() && identity.IsNull(); ++i)
      if (fServingTasks[i] == taskID) identity = fServedClients[i];
  }
  return RetainClient(identity);
}

bool VQzServer::IsSameClientProgram(const VQzServerUser& a, const VQzServerUser& b) {
  if (&a == &b) return true;
  const VString program = a.GetProgramID();
  // The user's name takes part, as in the monitor: a program cannot join another user's client.
  return !program.IsEmpty() && b.GetProgramID() == program && b.GetHostIP() == a.GetHostIP() &&
         b.GetUserName() == a.GetUserName();
}

bool VQzServer::IsOnlyClientProgram(const VUUID& user) const {
  if (user.IsNull()) return false;
  std::vector<VRefPtr<VQzServerUser>> clients = RetainClients();
  auto asking = std::find_if(clients.begin(), clients.end(),
                             [&](const VRefPtr<VQzServerUser>& client) { return client->GetUUID() == user; });
  if (asking == clients.end()) return false;
  for (const VRefPtr<VQzServerUser>& client : clients)
    if (!IsSameClientProgram(**asking, *client)) return false;
  return true;
}

sLONG VQzServer::GetClientProgramCount() const {
  std::vector<VRefPtr<VQzServerUser>> clients = RetainClients();
  sLONG count = 0;
  for (size_t i = 0; i < clients.size(); ++i) {
    const auto first = std::find_if(clients.begin(), clients.begin() + long(i),
                                    [&](const VRefPtr<VQzServerUser>& other) { return IsSameClientProgram(*other, *clients[i]); });
    if (first == clients.begin() + long(i)) ++count;
  }
  return count;
}

VRefPtr<VQzServerUser> VQzServer::RetainClient(const VUUID& identity) const {
  if (identity.IsNull()) return nullptr;
  std::lock_guard<std::mutex> lock(fLock);
  for (const auto& client : fClients)
    if (client->GetIdentity() == identity) return client;
  return nullptr;
}

VRefPtr<VQzServerUser> VQzServer::AddClient(const VUUID& identity, VValueBag* bag, sWORD& outStatus) {
  std::lock_guard<std::mutex> lock(fLock);
  if (identity.IsNull()) {
    // An anonymous connection (no greeting) cannot be told apart from the next one.
    outStatus = -50;
    return nullptr;
  }
  for (auto& client : fClients)
    if (client->GetIdentity() == identity) {
      outStatus = -50;
      return nullptr;
    }
  auto user = VRefPtr<VQzServerUser>::Adopt(new VQzServerUser(this, identity, bag));
  fClients.push_back(user);
  user->SetClientNumber(++fClientAddStamp);
  outStatus = 0;
  return user;
}

void VQzServer::QueueClientForRemoval(VQzServerUser* user) {
  std::lock_guard<std::mutex> lock(fLock);
  fClientsToRemove.emplace_back(user);
}

void VQzServer::RemovePendingClients() {
  std::vector<VUUID> gone;
  {
    std::lock_guard<std::mutex> lock(fLock);
    for (auto& user : fClientsToRemove) {
      if (user->GetProcessCount() > 0) continue;  // a process came back meanwhile
      auto it = std::find(fClients.begin(), fClients.end(), user);
      if (it != fClients.end()) fClients.erase(it);
      UnregisterClientToClient(user->GetIdentity());
      gone.push_back(user->GetUUID());
    }
    fClientsToRemove.clear();
  }
  // Told outside the lock: whoever listens may ask the server for its clients.
  for (const VUUID& uuid : gone) NotifyClientLeft(uuid);
}

sLONG VQzServer::GetClientCount() const {
  std::lock_guard<std::mutex> lock(fLock);
  return sLONG(fClients.size());
}

std::vector<VRefPtr<VQzServerUser>> VQzServer::RetainClients() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fClients;
}

bool VQzServer::ClientManagerStep(VQzClientSession& serverTask) {
  VRefPtr<VQzServerSession> session = TakeQueuedSession();
  if (!session) return false;
  VQzConnection* connection = session->GetConnection();
  VUUID identity;
  if (ReadClientGreeting(connection, identity) != 0) {
    connection->Close();  // a greeting that lies about its length: nothing more is read
    return true;
  }
  VRefPtr<VQzServerUser> known = RetainClient(identity);
  VQzClientSession first;
  first.record = serverTask.record;
  first.connection = connection;
  first.client = known;
  first.identity = identity;  // request 13 makes the client of this identity
  sWORD status = ReceiveClientRequest(this, first, known ? kFirstRequestWaitKnown : kFirstRequestWaitUnknown);
  if (status != 0) {
    std::cerr << "Qz Server Client Manager got error " << status
              << " while waiting for first request after a client initiated a tcp connection.\n";
    connection->Close();
  } else if (!first.sessionStarted && !(first.client && first.client->IsMessageReceiver(connection))) {
    // Answered without a session process taking the connection over: nothing will read it.
    connection->Close();
  }
  return true;
}

void VQzServer::ServerTaskEntry(taskuser* record) {
  auto* server = static_cast<VQzServer*>(record->GetEntryData());
  VRefPtr<VQzServer> keep = VRefPtr<VQzServer>::Adopt(server);
  server->RunServerTask(record);
  server->fTaskRunning = false;
}

void VQzServer::RunServerTask(taskuser* record) {
  VQzClientSession self;
  self.record = record;
  IFiberScheduler* scheduler = VTaskMgr::Get()->GetFiberScheduler();
  while (!fStopping.load() && !VTask::GetCurrent()->IsDying()) {
    VTask::GetCurrent()->ExecuteMessages();
    sLONG stamp;
    {
      std::lock_guard<std::mutex> lock(fSessionLock);
      stamp = fQueueStamp;
    }
    if (IsLegacyTransport()) AcceptLegacyClients();
    bool took = ClientManagerStep(self);
    RemovePendingClients();
    GetShutdown().RunShutdownStep();
    VQzServerDiscoveryServiceManager::Get().AnswerDiscoveryQueries();
    // The legacy transport moves only when polled: its clients are looked for more often.
    if (!took && scheduler) scheduler->WaitWhileEqualFor(&fQueueStamp, stamp, IsLegacyTransport() ? 10 : 200);
  }
  // Connections that never got read.
  while (VRefPtr<VQzServerSession> session = TakeQueuedSession()) session->GetConnection()->Close();
}
