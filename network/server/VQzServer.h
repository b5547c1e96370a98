#pragma once
// The application server: one per served database. Its listener hands accepted connections to
// the server task (a language process of kind -31), which reads each new connection's greeting
// and first request; requests 13 and 14 start a session process (kind -18) that serves the
// connection from then on. The client manager keeps the connected clients (VQzServerUser).
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "network/server/VQzServerShutdown.h"
#include "network/server/VQzServerUser.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"
#include "platform/linkwire/VTCPEndPoint.h"

class VQzConnection;
class VQzDatabase;
class VQzRequestReply;
#include "security/VSecurityToken.h"
class taskuser;

struct QzServerSettings {
  std::string address = "127.0.0.1";  // what the listener binds
  nexa::sLONG port = 19813;           // 0: any free port (tests)
  bool tls = true;
  std::string certificatePem;  // the installation's identity; made at first start when empty
  std::string keyPem;
  nexa::sLONG idleTimeoutSeconds = 1800;  // a session silent that long is ended
  nexa::sLONG workers = 4;
  // Discovery: the server answers queries on this port (0: its own port) unless not published.
  bool publish = true;
  nexa::sLONG discoveryPort = 0;
};

// One accepted connection waiting for its first request.
class VQzServerSession : public nexa::VRefCountable {
 public:
  explicit VQzServerSession(VQzConnection* connection);
  VQzConnection* GetConnection() const { return fConnection; }
  const nexa::VUUID& GetUUID() const { return fUUID; }

 protected:
  ~VQzServerSession() override;

 private:
  VQzConnection* fConnection;  // owned
  nexa::VUUID fUUID;
};

// What the task that reads a connection knows of it: the serving process, the client and, once
// logged in, the user's token. The login gate reads the token.
struct VQzClientSession {
  taskuser* record = nullptr;
  VQzConnection* connection = nullptr;
  nexa::VUUID identity;  // of the greeting; null for an anonymous client
  nexa::VRefPtr<VQzServerUser> client;
  nexa::VRefPtr<VSecurityToken> token;
  nexa::sLONG userID = 0;
  bool sessionStarted = false;  // a session process took the connection over
  std::set<nexa::VUUID> lockIDs;  // design locks granted on this connection, freed at its end
};

class VQzServer : public nexa::VRefCountable {
 public:
  explicit VQzServer(const QzServerSettings& settings);

  // The server of the run, or null.
  static VQzServer* Get();

  // Starts listening and the server task on the open host database (main task).
  nexa::VError Start(VQzDatabase* database);
  // Ends the listening, the sessions and the server task, running the processes until they are
  // gone (main task).
  void Stop();
  bool IsStopping() const { return fStopping.load(); }
  // A client of the administrators asked the server to shut down (request 91); the program's run
  // loop then stops it.
  void RequestShutdown();
  bool IsShutdownRequested() const { return fShutdownRequested.load(); }
  // What the shutdown asked the program to do once stopped ("which_operation", "new_data_file"),
  // or null.
  void SetRestartOperation(const nexa::VValueBag* operation);
  nexa::VRefPtr<nexa::VValueBag> RetainRestartOperation() const;
  nexa::sLONG GetBoundPort() const;
  // SHA-256 of the server's certificate, which clients pin; empty without TLS.
  std::string GetCertificateFingerprint() const { return fFingerprint; }
  VQzDatabase* GetServedDatabase() const { return fDatabase; }
  const QzServerSettings& GetSettings() const { return fSettings; }

  // Accepted connections (listener's worker threads) and their queue (server task).
  void QueueSession(VQzServerSession* session);
  nexa::VRefPtr<VQzServerSession> TakeQueuedSession();

  // Client manager.
  nexa::VRefPtr<VQzServerUser> RetainClient(const nexa::VUUID& identity) const;
  // -50 when a client of that identity is listed.
  nexa::VRefPtr<VQzServerUser> AddClient(const nexa::VUUID& identity, nexa::VValueBag* bag, nexa::sWORD& outStatus);
  void QueueClientForRemoval(VQzServerUser* user);
  void RemovePendingClients();
  nexa::sLONG GetClientCount() const;
  std::vector<nexa::VRefPtr<VQzServerUser>> RetainClients() const;
  nexa::sLONG GetSessionProcessCount() const { return fSessionProcesses.load(); }

  // Connections served by session processes, closed when the server stops. Registered by the
  // process that serves it, whose task then tells whom it serves.
  void RegisterServedConnection(VQzConnection* connection, const VQzServerUser* client = nullptr);
  void UnregisterServedConnection(VQzConnection* connection);
  // The client a task serves a connection of; null when it serves none.
  nexa::VRefPtr<VQzServerUser> RetainClientOfTask(nexa::sLONG taskID) const;
  // Whether every client connected belongs to the program run of the client with that UUID: the
  // connections one program keeps for its services (engine, resources, administration window)
  // are not other users. A client that names no program run, another machine or another user is
  // another one.
  bool IsOnlyClientProgram(const nexa::VUUID& user) const;
  // Connections of one program run (the same run named, from the same address, by the same user)
  // are one client.
  static bool IsSameClientProgram(const VQzServerUser& a, const VQzServerUser& b);
  // The clients as users count them: each program run once, a client naming no run alone.
  nexa::sLONG GetClientProgramCount() const;
  // The administrator disconnects a client: told the server shuts down for it, its connections
  // closed, its sessions end.
  void DisconnectClientSession(VQzServerUser* client);
  // Called by each session process itself at its start and its end: the stop waits for them.
  void SessionProcessStarted();
  void SessionProcessEnded();
  // The calling process is a session of this server and the server is stopping: the stop closed
  // its connection, and its client was told its request failed.
  bool IsSessionAbandoned() const;

  bool ClientManagerStep(VQzClientSession& serverTask);

  // The orderly shutdown, advanced by the server task.
  VQzServerShutdown& GetShutdown();
  bool IsListening() const;
  void StopListening();
  nexa::VError StartListening();
  // Posts the bag to every connected client but the one given.
  void BroadcastServerMessage(nexa::VValueBag* bag, const VQzServerUser* except = nullptr);
  static void ServerTaskEntry(taskuser* record);

 protected:
  ~VQzServer() override;

 private:
  void RunServerTask(taskuser* record);

  QzServerSettings fSettings;
  std::string fFingerprint;
  VQzDatabase* fDatabase = nullptr;  // not retained: the host database outlives the server
  nexa::VRefPtr<nexa::VTCPConnectionListener> fListener;
  bool fLegacyListening = false;  // on the legacy transport instead
  // Channels clients opened on the legacy transport become sessions (server task).
  void AcceptLegacyClients();
  std::atomic<bool> fStopping{false};
  std::atomic<bool> fShutdownRequested{false};
  mutable std::mutex fRestartLock;
  nexa::VRefPtr<nexa::VValueBag> fRestartOperation;
  std::atomic<bool> fTaskRunning{false};
  std::atomic<nexa::sLONG> fSessionProcesses{0};
  std::set<nexa::sLONG> fSessionProcessNumbers;  // under fSessionLock
  // The session processes still running a request once the stop's grace is over are stopped.
  void AbortSessionProcesses();
  nexa::sLONG fQueueStamp = 0;  // raised at every queued session: the server task waits on it

  mutable std::mutex fSessionLock;
  std::deque<nexa::VRefPtr<VQzServerSession>> fSessionQueue;
  std::vector<VQzConnection*> fServedConnections;  // retained
  std::vector<nexa::VUUID> fServedClients;  // the identity of whom each serves (null: unknown)
  std::vector<nexa::sLONG> fServingTasks;    // the task that serves each

  nexa::sLONG fListenPort = 0;  // where a listener started again listens
  std::unique_ptr<IServerShutdownHost> fShutdownHost;
  std::unique_ptr<VQzServerShutdown> fShutdown;
  mutable std::mutex fListenLock;

  mutable std::mutex fLock;
  std::vector<nexa::VRefPtr<VQzServerUser>> fClients;
  std::vector<nexa::VRefPtr<VQzServerUser>> fClientsToRemove;
  nexa::sLONG fClientAddStamp = 0;
};

// Reads one request from the connection (header within timeoutMs, 0: no limit) and hands it to
// the login gate and the dispatch: 0 once handled, else the code that ends the caller's loop.
nexa::sWORD ReceiveClientRequest(VQzServer* server, VQzClientSession& session, nexa::sLONG timeoutMs);
// The login gate and the dispatch: 0, -54 (not logged in) or -50 (unknown id).
nexa::sWORD HandleClientRequest(VQzRequestReply& request, VQzClientSession& session);
