// Reading a client's requests, the login gate, the dispatch by request id, and the requests that
// open a client's connections and start the session processes that serve them.
#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "app/process/QzLanguageProcess.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VQzDatabase.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "network/protocol/QzBuiltApplication.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzLoginProof.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/QzExecuteOnServerRequest.h"
#include "network/server/VQzEngineRequestHandler.h"
#include "network/server/VQzServer.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VGuessThrottle.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VSyncEvent.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"
#include "platform/linkwire/IRequestLogger.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/DBQzBag.h"
#include "security/VSecurityManager.h"
#include "security/VSecurityToken.h"

using namespace nexa;

namespace {

constexpr sLONG kSessionProcessKind = -18;
constexpr sLONG kDatabaseMethod_OnServerOpenConnection = 5;
constexpr sLONG kDatabaseMethod_OnServerCloseConnection = 7;
// As much as a web process: a session runs the database's methods and the engine's requests.
constexpr size_t kSessionStack = 1024 * 1024;

// What the creator of a session process hands it, and the two events that order the start:
// the process reports whether it accepted the connection, then waits until the creator's reply
// has left, so that the reply always precedes whatever the process reads next.
class VSessionStart : public VRefCountable {
 public:
  VRefPtr<VQzServer> server;
  VRefPtr<VQzConnection> connection;
  VRefPtr<VQzServerUser> client;
  VRefPtr<VSecurityToken> token;
  VUUID identity;
  sLONG userID = 0;
  VRefPtr<VSyncEvent> started = VRefPtr<VSyncEvent>::Adopt(new VSyncEvent());
  VRefPtr<VSyncEvent> go = VRefPtr<VSyncEvent>::Adopt(new VSyncEvent());
  sWORD result = 0;
};

// Runs onServerOpenConnection (kind 5) or onServerCloseConnection (7); the method's answer as
// a long, 0 when it has none.
sLONG RunConnectionMethod(VQzDatabase* database, taskuser* record, sLONG kind, sLONG first, sLONG second) {
  if (!database || !record->GetLanguageContext() || !database->HasDatabaseMethod(kind)) return 0;
  ValueCell cells[4]{};
  cells[0].type = VT_UNDEFINED;
  sLONG values[3] = {first, second, 0};
  for (int i = 0; i < 3; ++i) {
    cells[i + 1].type = VT_LONGINT;
    cells[i + 1].u.longint = values[i];
  }
  database->RunDatabaseMethod(record->GetLanguageContext(), kind, 3, cells);
  sLONG answer = ValueCellToLongOrZero(&cells[0]);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  return answer;
}

// The engine context's lock owner is the client's user and machine, so that another client
// meeting its locks sees who holds them.
void DescribeRemoteLockOwner(taskuser* record, VQzServerUser* client, VSecurityToken* token) {
  VDBBaseContext* base = record->GetBaseContext();
  CDBQzBaseContext* baseEngine = base ? base->GetEngineContext() : nullptr;
  CDBQzContext* engine = baseEngine ? baseEngine->GetContext() : nullptr;
  if (!engine) return;
  DescribeContextLockOwner(engine, record, false);
  VRefPtr<DBQzBag> description = engine->RetainLockOwnerDescription();
  if (!description || !client) return;
  VString name;
  if (!token || !token->GetUserName(name) || name.IsEmpty()) name = client->GetUserName();
  description->SetString("user_name", name);
  description->SetString("host_name", client->GetHostName());
  description->SetLong("userqz_id", token ? token->GetUserID() : 0);
  description->SetBool("is_remote_context", true);
  engine->SetLockOwnerDescription(description.Get());
}

// Whatever ends a session (its client gone or killed, its connection lost, the server stopping),
// the transaction its client left open is cancelled there and then, before anything else of the
// session goes: nothing of a transaction that was never validated is ever committed.
void CancelSessionTransactions(taskuser* record) {
  VDBBaseContext* base = record->GetBaseContext();
  while (base && base->GetTransactionLevel() > 0 && base->CancelTransaction()) {
  }
}

void ClientSessionTaskEntry(taskuser* record) {
  VRefPtr<VSessionStart> start = VRefPtr<VSessionStart>::Adopt(static_cast<VSessionStart*>(record->GetEntryData()));
  VQzServer* server = start->server.Get();
  VQzDatabase* database = server->GetServedDatabase();
  server->SessionProcessStarted();
  if (database && !record->GetLanguageContext()) database->InitProcessLanguage(record);
  if (start->token) record->SetProcessUserID(start->userID);
  DescribeRemoteLockOwner(record, start->client.Get(), start->token.Get());
  VQzConnection* connection = start->connection.Get();
  server->RegisterServedConnection(connection, start->client.Get());
  if (start->client) start->client->AddProcess();
  sLONG connectionNumber = sLONG(record->GetProcessNumber());
  bool accepted = RunConnectionMethod(database, record, kDatabaseMethod_OnServerOpenConnection,
                                      start->client ? start->client->GetClientNumber() : 0, connectionNumber) == 0;
  start->result = accepted ? 0 : kQzReply_SessionRefused;
  VRefPtr<VSyncEvent> go = start->go;
  start->started->Unlock();
  go->Lock();
  if (accepted) {
    VQzClientSession session;
    session.record = record;
    session.connection = connection;
    session.identity = start->identity;
    session.client = start->client;
    session.token = start->token;
    session.userID = start->userID;
    session.sessionStarted = true;
    sLONG idle = std::max<sLONG>(server->GetSettings().idleTimeoutSeconds, 1) * 1000;
    while (!VTask::GetCurrent()->IsDying() && !server->IsStopping()) {
      if (ReceiveClientRequest(server, session, idle) != 0) break;
      VTask::Yield();
    }
    CancelSessionTransactions(record);
    ReleaseSessionLocks(server, session);
    RunConnectionMethod(database, record, kDatabaseMethod_OnServerCloseConnection, 0, connectionNumber);
  }
  CancelSessionTransactions(record);
  connection->Close();
  server->UnregisterServedConnection(connection);
  if (start->client && start->client->RemoveProcess() == 0) server->QueueClientForRemoval(start->client.Get());
  server->SessionProcessEnded();
}

// 0 when the process runs and accepted the connection, 10515 when onServerOpenConnection refused
// it, -108 when it could not be made. outGo: unlocked by the caller once its reply left.
sWORD StartClientSession(VQzServer* server, VQzClientSession& from, const VString& name, VSecurityToken* token,
                         sLONG userID, VRefPtr<VSyncEvent>& outGo) {
  auto start = VRefPtr<VSessionStart>::Adopt(new (std::nothrow) VSessionStart());
  if (!start) return kQzReply_MemoryFull;
  start->server.Set(server);
  start->connection.Set(from.connection);
  start->client = from.client;
  start->token.Set(token);
  start->identity = from.identity;
  start->userID = userID;
  start->Retain();  // the process's reference
  sLONG number = CreateLanguageProcess(&ClientSessionTaskEntry, name.IsEmpty() ? VString("Client session") : name,
                                       kSessionProcessKind, 0, kSessionStack, start.Get(), true);
  if (number <= 0) {
    start->Release();
    return kQzReply_MemoryFull;
  }
  start->started->Lock();
  outGo = start->go;
  from.sessionStarted = true;
  return start->result;
}

// Request 13: the client's connection bag in, the database-information bag out.
void OpenClientConnection(VQzRequestReply& request, VQzClientSession& session) {
  VQzServer* server = request.GetServer();
  VRefPtr<VSyncEvent> go;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  sWORD status = 0;
  if (bag->ReadFromStream(request.GetRequestStream()) != VE_OK || !server->GetServedDatabase()) {
    status = kQzReply_MemoryFull;
  } else {
    VUUID sessionUUID(true);
    bag->SetString(VString("host_ip"), VString(session.connection->GetIP().c_str()));
    VRefPtr<VQzServerUser> user = server->AddClient(session.identity, bag.Get(), status);
    if (user) {
      session.client = user;
      VString taskName;
      bag->GetString(VString("task_name"), taskName);
      status = StartClientSession(server, session, taskName, nullptr, 0, go);
    }
    if (status == 0) {
      VValueBag info;
      info.SetLong(VString("min_client_version"), sLONG(kQzLowestClientVersion));
      info.SetLong(VString("max_client_version"), sLONG(kQzClientVersion));
      // A built application's server accepts the client builds its settings name.
      if (const QzBuiltApplication built = GetBuiltApplication(); built.built) {
        info.SetLong(VString("base_version"), built.currentVersion);
        info.SetLong(VString("min_base_version"), built.lowestVersion);
        info.SetLong(VString("max_base_version"), built.highestVersion);
        if (!built.hardLink.empty()) info.SetString(VString("engine_signature"), VString(built.hardLink.c_str()));
      }
      VString name;
      server->GetServedDatabase()->GetName(name, true);
      info.SetString(VString("database_name"), name);
      // A client checks that it runs the structure served, not another one.
      if (nexa::CDBQzBase* engine = server->GetServedDatabase()->GetEngineDatabase())
        info.SetString(VString("structure_uuid"), VString(engine->GetUUID().ToText().c_str()));
      info.SetBool(VString("small_endian"), true);
      VString uuidText;
      sessionUUID.GetString(uuidText);
      info.SetString(VString("dbqz_context_uuid"), uuidText);
      user->GetUUID().GetString(uuidText);
      info.SetString(VString("server_user_uuid"), uuidText);
      info.SetString(VString("login_nonce"), VString(user->GetLoginNonce().c_str()));
      // What the client derives its proof's keys from: the salt and count of the user it names.
      if (VSecurityManager* security = server->GetServedDatabase()->GetSecurityManager()) {
        VString userName;
        bag->GetString(VString("user_name"), userName);
        std::string salt;
        sLONG iterations = 0;
        security->GetLoginSalt(userName, salt, iterations);
        info.SetString(VString("login_salt"), VString(Base64Text(salt).c_str()));
        info.SetLong(VString("login_iterations"), iterations);
      }
      info.WriteToStream(request.GetReplyStream());
    }
  }
  request.SetReplyStatus(status);
  request.ReplyOk();
  if (go) go->Unlock();
}

// Whether the structure gives no account a password.
bool NoAccountHasAPassword(VSecurityManager& security) {
  for (const auto& [id, name] : security.GetUsersOrGroups(0))
    if (security.UserHasPassword(id)) return false;
  return true;
}

// Request 14: a process connection under a user's name and proof of password.
void OpenProcessConnection(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VString taskName = ReadRequestText(in), userName = ReadRequestText(in), proof = ReadRequestText(in);
  VUUID processUUID;
  in->GetValue(processUUID);
  VRefPtr<VSyncEvent> go;
  sWORD status = 0;
  if (in->GetLastError() != VE_OK) {
    status = -1;
  } else {
    VQzServer* server = request.GetServer();
    VRefPtr<VQzServerUser> user = server->RetainClient(session.identity);
    VSecurityManager* security = server->GetServedDatabase() ? server->GetServedDatabase()->GetSecurityManager() : nullptr;
    if (!user || !security) {
      status = kQzReply_Unknown;
    } else {
      security->ReloadChangedParts();
      sLONG id = security->FindUserID(1, userName);
      uLONG counter = 0;
      const std::string address = session.connection->GetIP(), name = userName.ToUTF8();
      // Guesses are counted by address and by user, across connections and with the other
      // servers' logins: past a few, a try that comes too soon is refused unchecked.
      const bool admitted = VGuessThrottle::Shared().Admit(address, name);
      // An account without a password is not served, but for one: in a structure where nobody
      // has a password (it declares no users), nothing is checked while the Designer has none,
      // and the Designer logs in with the empty password, proven as any other against the salt
      // its connection was given. As soon as one account has a password, every account needs its own.
      auto verifier = admitted && id != 0 ? security->GetPasswordVerifier(id) : std::nullopt;
      if (admitted && id == 1 && !verifier && security->PasswordSystemOff() && NoAccountHasAPassword(*security)) {
        std::string salt;
        sLONG iterations = 0;
        security->GetLoginSalt(userName, salt, iterations);
        verifier = VPasswordVerifier::FromKeys(salt, iterations, DeriveScramKeys("", salt, iterations));
      }
      bool ok = verifier && ParseLoginProof(proof.ToUTF8(), counter) &&
                CheckLoginProof(proof.ToUTF8(), *verifier, user->GetLoginNonce(), name) && user->TakeLoginCounter(counter);
      VRefPtr<VSecurityToken> token = ok ? security->RetainTokenWithoutPassword(id) : nullptr;
      if (!admitted) {
        status = kQzReply_LoginThrottled;
      } else if (!token) {
        user->CountRefusedLogin();
        status = kQzReply_Refused;
      } else {
        VGuessThrottle::Shared().Passed(address, name);
        user->ResetRefusedLogins();
        session.client = user;
        status = StartClientSession(server, session, taskName, token.Get(), id, go);
      }
    }
  }
  request.SetReplyStatus(status);
  request.ReplyOk();
  if (go) go->Unlock();
}

// Request 15: the body is the client's "server_user_uuid" of request 13, which only that client
// was told; the identity of the greeting alone proves nothing.
void OpenMessageConnection(VQzRequestReply& request, VQzClientSession& session) {
  VRefPtr<VQzServerUser> user = request.GetServer()->RetainClient(session.identity);
  VUUID token;
  bool proven = user && request.GetRequestStream()->GetValue(token) == VE_OK && token == user->GetUUID();
  request.SetReplyStatus(proven ? user->SetMessageReceiver(session.connection) : sWORD(kQzReply_NotLoggedIn));
  request.ReplyOk();
}

// Request 91: only the designer and the administrator may shut the server down. The body is a
// bag: "message", "timeout" (seconds), "last_user_uuid", "new_data_file_path",
// "structure_opening_mode"; an empty body asks to shut down once every client left.
void ShutdownServer(VQzRequestReply& request, VQzClientSession& session) {
  if (!IsAdministratorSession(session)) {
    request.SetReplyStatus(kQzReply_NotAllowed);
    return;
  }
  VStream* in = request.GetRequestStream();
  VValueBag bag;
  if (in->GetRemaining() > 0 && bag.ReadFromStream(in) != VE_OK) {
    request.ReplyError(in->GetLastError() ? in->GetLastError() : VE_STREAM_BAD_DATA);
    return;
  }
  // The reply leaves after the notices were posted, so that any later request sees them.
  request.SetReplyStatus(0);
  VString message, dataFile;
  bool hasMessage = bag.GetString(VString("message"), message);
  // Who asks is the session's user, whatever the bag names: a client may ask to stay to the end
  // itself ("last_user_uuid"), never keep another user on.
  VUUID requester, named;
  if (session.client) requester = session.client->GetUUID();
  const VUUID lastUser = bag.GetVUUID(VString("last_user_uuid"), named) ? requester : VUUID();
  auto restart = VRefPtr<VValueBag>::Adopt(new VValueBag());
  if (bag.GetString(VString("new_data_file_path"), dataFile) && !dataFile.IsEmpty()) {
    restart->SetString(VString("which_operation"), VString("SwapDataFiles"));
    restart->SetString(VString("new_data_file"), dataFile);
  }
  sLONG mode = 0;
  if (bag.GetLong(VString("structure_opening_mode"), mode)) restart->SetLong(VString("structure_opening_mode"), mode);
  VQzServerShutdown& shutdown = request.GetServer()->GetShutdown();
  sLONG timeout = 0;
  if (bag.GetLong(VString("timeout"), timeout))
    shutdown.ShutdownAfter(timeout, hasMessage ? &message : nullptr, nullptr, restart.Get(), lastUser, requester);
  else
    shutdown.ShutdownNow(hasMessage ? &message : nullptr, restart.Get(), lastUser, requester);
}

bool DispatchClientRequest(VQzRequestReply& request, VQzClientSession& session) {
  switch (request.GetRequestID()) {
    case kQzRequest_OpenClientConnection:
      OpenClientConnection(request, session);
      return true;
    case kQzRequest_OpenProcessConnection:
      OpenProcessConnection(request, session);
      return true;
    case kQzRequest_OpenMessageConnection:
      OpenMessageConnection(request, session);
      return true;
    case kQzRequest_AnnouncePlugins:
      // The served database's plug-ins are not told of clients here: nothing to answer but 0.
      request.SetReplyStatus(0);
      return true;
    case kQzRequest_ShutdownServer:
      ShutdownServer(request, session);
      return true;
    case kQzRequest_ExecuteOnServer:
      HandleExecuteOnServer(request, session);
      return true;
    case kQzRequest_StartMethodOnServer:
      HandleStartMethodOnServer(request, session);
      return true;
    case kQzRequest_ChangeCurrentUser:
      // Never served: its password is the stored digest itself, so whoever read a digest could
      // become that user, and the proof on a nonce of the login would count for nothing. A
      // session's user is the one that logged in; the client is told the user was not accepted,
      // and the body is not read.
      request.SetReplyStatus(-1);
      return true;
    case kQzRequest_NoOperation:
    case kQzRequest_StructureUpdateCheck:
      request.SetReplyStatus(0);
      return true;
    default:
      return DispatchServerServiceRequest(request, session);
  }
}

// A download that a client asks for before it logged in: answered in a process of its own, so
// that a slow reader holds up only that process and never the server task, which goes on
// accepting connections.
class VFileRequestStart : public VRefCountable {
 public:
  VRefPtr<VQzServer> server;
  VRefPtr<VQzConnection> connection;
  VRefPtr<VQzServerUser> client;
  VUUID identity;
  sWORD id = 0;
  std::vector<char> body;
};

void FileRequestTaskEntry(taskuser* record) {
  VRefPtr<VFileRequestStart> start =
      VRefPtr<VFileRequestStart>::Adopt(static_cast<VFileRequestStart*>(record->GetEntryData()));
  VQzServer* server = start->server.Get();
  server->SessionProcessStarted();
  server->RegisterServedConnection(start->connection.Get(), start->client.Get());
  VQzClientSession session;
  session.record = record;
  session.connection = start->connection.Get();
  session.identity = start->identity;
  session.client = start->client;
  session.sessionStarted = true;
  {
    VQzRequestReply request(server, session.connection, session.client.Get(), &session, start->id,
                            start->body.empty() ? nullptr : start->body.data(), uLONG(start->body.size()));
    HandleClientRequest(request, session);
  }
  start->connection->Close();
  server->UnregisterServedConnection(start->connection.Get());
  server->SessionProcessEnded();
}

// True when a process took the request (and the connection) over.
bool HandOffFileRequest(VQzServer* server, VQzClientSession& session, sWORD id, const char* body, uLONG length) {
  auto start = VRefPtr<VFileRequestStart>::Adopt(new (std::nothrow) VFileRequestStart());
  if (!start) return false;
  start->server.Set(server);
  start->connection.Set(session.connection);
  start->client = session.client;
  start->identity = session.identity;
  start->id = id;
  start->body.assign(body, body + length);
  start->Retain();  // the process's reference
  sLONG number = CreateLanguageProcess(&FileRequestTaskEntry, VString("Client download"), kSessionProcessKind, 0,
                                       kSessionStack, start.Get(), true);
  if (number <= 0) {
    start->Release();
    return false;
  }
  session.sessionStarted = true;
  return true;
}

}  // namespace

sWORD HandleClientRequest(VQzRequestReply& request, VQzClientSession& session) {
  sWORD id = request.GetRequestID();
  sWORD status = 0;
  if (!session.token && !IsRequestAllowedBeforeLogin(id)) {
    status = kQzReply_NotLoggedIn;
  } else {
    StErrorContextInstaller errors(false);
    bool handled = false;
    if (id >= kQzRequest_FirstEngine && id <= kQzRequest_LastEngine)
      handled = VQzEngineRequestHandler::HandleRequest(request, session);
    else
      handled = DispatchClientRequest(request, session);
    if (!handled) status = kQzReply_Unknown;
  }
  if (status != 0) request.SetReplyStatus(status);
  // Messages posted for this client leave ahead of its reply.
  if (session.client && !request.IsReplied()) session.client->SendPendingMessages(session.connection);
  request.ReplyOk();
  return status;
}

sWORD ReceiveClientRequest(VQzServer* server, VQzClientSession& session, sLONG timeoutMs) {
  char header[6];
  sWORD status = ReceiveBytesWithin(session.connection, header, 6, timeoutMs);
  if (status != 0) return status;
  sWORD id = 0;
  uLONG length = 0;
  ReadFrameHeader(header, id, length, false);
  // Refused before anything is reserved: the peer is answered and the connection dropped, since
  // the announced body cannot be skipped safely.
  if (length > GetMaxRequestSize()) {
    char reply[6];
    WriteFrameHeader(reply, kQzReply_TooLarge, 0, false);
    SendBytes(session.connection, reply, 6);
    CloseConnection(session.connection);
    return kQzReply_TooLarge;
  }
  char* body = nullptr;
  if (length > 0) {
    // Memory follows the bytes that arrive, not the length announced before any login.
    status = ReceiveAnnouncedBytes(session.connection, length, [&body](VSize size) -> char* {
      void* larger = VMemory::Realloc(body, size);
      if (larger) body = static_cast<char*>(larger);
      return static_cast<char*>(larger);
    });
    if (status != 0) {
      char reply[6];
      WriteFrameHeader(reply, status, 0, false);
      SendBytes(session.connection, reply, 6);
      VMemory::Free(body);
      return status;
    }
  }
  if (!session.sessionStarted && id == kQzRequest_DownloadFile &&
      HandOffFileRequest(server, session, id, body, length)) {
    VMemory::Free(body);
    return 0;
  }
  auto started = std::chrono::steady_clock::now();
  {
    VQzRequestReply request(server, session.connection, session.client.Get(), &session, id, body, length);
    status = HandleClientRequest(request, session);
  }
  if (IRequestLogger* logger = GetRequestLogger(); logger && logger->IsEnabled()) {
    VDBBaseContext* base = session.record ? session.record->GetBaseContext() : nullptr;
    CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr;
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    logger->LogRequest(MakeOsType('s', 'r', 'v', 'q'), engine ? engine->GetContext() : nullptr, id, sLONG(length), 0,
                       sLONG(micros.count()));
  }
  VMemory::Free(body);
  return status;
}
