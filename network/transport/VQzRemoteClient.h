#pragma once
// A client of an application server: opens the client connection (request 13), then a process
// connection logged in as a user (request 14), and runs the engine's requests on it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/protocol/QzLoginProof.h"
#include "network/transport/QzClientUpdate.h"
#include "network/protocol/VQzRequest.h"
#include "network/transport/QzServerConnection.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"

class VQzConnection;
class VQzServiceConnectionHandler;

class VQzRemoteClient : public IQzRequestDatabase {
 public:
  VQzRemoteClient();
  ~VQzRemoteClient() override;
  VQzRemoteClient(const VQzRemoteClient&) = delete;
  VQzRemoteClient& operator=(const VQzRemoteClient&) = delete;

  // address: "[^]host[:port]" ('^': TLS). pinnedFingerprint: the SHA-256 the server's
  // certificate must have; empty trusts the first one seen (GetServerFingerprint tells it).
  // secret: the password, never sent; the keys it gives prove it (QzLoginProof.h).
  // 0, or the status that refused it (-9978 a refused login) with a text in outError.
  nexa::sWORD Open(const std::string& address, const std::string& pinnedFingerprint, const std::string& userName,
                   const QzLoginSecret& secret, const std::string& taskName, std::string& outError);
  void Close();
  // How long Open tries while the server is not reachable, what the client's build is, and who
  // answers the update question when the server offers a newer build (null: declined).
  void SetConnectRetry(const QzConnectRetry& retry) { fRetry = retry; }
  void SetClientBuild(const QzClientBuild& build) { fBuild = build; }
  void SetUpdateQuestion(std::function<bool()> ask) { fAskUpdate = std::move(ask); }
  // Where an accepted update goes and how its updater starts; without it an update cannot run.
  void SetUpdateRun(std::function<bool(QzClientUpdateRun&)> prepare) { fPrepareUpdate = std::move(prepare); }
  const std::string& GetServerFingerprint() const { return fFingerprint; }
  // The certificate of the TLS session with the server; empty without TLS.
  std::string GetServerCertificatePem() const;
  const nexa::VValueBag& GetDatabaseInfo() const { return fInfo; }
  // The logged-in connection, for requests beside the engine's; null before Open.
  VQzConnection* GetProcessConnection() const { return fProcessConnection; }
  // Where Open reached the server (the port its address text gave, else the default one).
  const QzServerAddress& GetServerAddress() const { return fAddress; }
  // The engine version the server answered at the handshake; 0 before Open.
  nexa::sLONG GetServerEngineVersion() const { return fServerEngineVersion; }

  // One engine request on the process connection: write the body, then read the reply when its
  // status is 0. The result is the request's error; outStatus the reply status.
  nexa::VError Request(nexa::sWORD id, const std::function<void(nexa::VStream*)>& write,
                       const std::function<void(nexa::VStream*)>& read, nexa::sWORD* outStatus = nullptr);

  // Tables and fields by name, from the server's structure (request 10001).
  nexa::sLONG FindTable(const std::string& name);
  nexa::sLONG FindField(nexa::sLONG table, const std::string& name);
  nexa::sLONG GetFieldKind(nexa::sLONG table, nexa::sLONG field);

  // The message connection: the server pushes its boxes there. Then every box, from there or
  // from ahead of a reply, is kept in box-number order. Poll reads what arrived within the time.
  bool OpenMessageConnection();
  bool PollMessages(nexa::sLONG timeoutMs);
  // Waits until the boxes the server numbered below the stamp were executed here (a stamp of a
  // reply: what the server had sent this client by then); false when the time ran out first.
  bool WaitForServerStamp(nexa::uLONG stamp, nexa::sLONG timeoutMs);
  nexa::uLONG GetServerStamp() const { return fStamp; }
  // Called with each message as its box is executed, in box-number order.
  void SetMessageHandler(std::function<void(nexa::VValueBag*)> handler) { fMessageHandler = std::move(handler); }

  // Server message boxes received ahead of replies, in arrival order.
  const std::vector<nexa::VRefPtr<VServerMessageBox>>& GetReceivedBoxes() const { return fBoxes; }
  bool HasFailed() const { return fFailures > 0; }
  nexa::sLONG CountFailures() const { return fFailures; }
  nexa::VError GetLastFailure() const { return fLastFailure; }

  // IQzRequestDatabase
  void ReceiveServerMessageBox(VServerMessageBox* box) override;
  void ConnectionFailed(nexa::VError error) override;
  nexa::uLONG GetServerVersion() const override;

 private:
  struct Field {
    nexa::sLONG number;
    std::string name;
    nexa::sLONG kind;
  };
  struct Table {
    nexa::sLONG number;
    std::string name;
    std::vector<Field> fields;
  };
  bool LoadStructure();

  QzConnectRetry fRetry;
  QzClientBuild fBuild;
  std::function<bool()> fAskUpdate;
  std::function<bool(QzClientUpdateRun&)> fPrepareUpdate;
  nexa::VUUID fIdentity;  // this client's, in the greeting of each of its connections
  nexa::uLONG fLoginCounter = 0;
  VQzConnection* fClientConnection = nullptr;
  VQzConnection* fProcessConnection = nullptr;
  std::string fFingerprint;
  nexa::VValueBag fInfo;
  std::vector<Table> fTables;
  bool fStructureLoaded = false;
  std::vector<nexa::VRefPtr<VServerMessageBox>> fBoxes;
  std::unique_ptr<VQzServiceConnectionHandler> fMessages;
  std::function<void(nexa::VValueBag*)> fMessageHandler;
  void ExecuteServerMessageBox(VServerMessageBox* box);
  QzServerAddress fAddress;
  std::string fPin;
  nexa::sLONG fFailures = 0;
  nexa::uLONG fStamp = 0;  // one past the highest box number executed
  nexa::sLONG fServerEngineVersion = 0;
  nexa::VError fLastFailure = 0;
};
