#include "network/transport/VQzRemoteClient.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "network/protocol/QzBuiltApplication.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzLoginProof.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VServerMessageBox.h"
#include "network/transport/QzClientGreeting.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/VQzServiceConnectionHandler.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VUUID.h"

using namespace nexa;

namespace {
constexpr sLONG kConnectTimeoutMs = 20000;

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

// One per run of the program: the server tells the connections of one program from those of
// another (a user's program keeps several, one per service it asks for).
VString ProgramRunID() {
  static const VString text = [] {
    VString out;
    VUUID(true).GetString(out);
    return out;
  }();
  return text;
}
}  // namespace

VQzRemoteClient::VQzRemoteClient() : fIdentity(true) {
  // A built application tells its server which build it is.
  const QzBuiltApplication built = GetBuiltApplication();
  if (built.built) {
    fBuild.buildVersion = built.currentVersion;
    fBuild.hardLink = built.hardLink;
    fBuild.noQueryForUpgrade = built.noQueryForUpgrade;
  }
}

VQzRemoteClient::~VQzRemoteClient() { Close(); }

void VQzRemoteClient::Close() {
  fMessages.reset();
  for (VQzConnection** connection : {&fProcessConnection, &fClientConnection}) {
    if (!*connection) continue;
    (*connection)->Close();
    (*connection)->Release();
    *connection = nullptr;
  }
  fServerEngineVersion = 0;
}

sWORD VQzRemoteClient::Open(const std::string& address, const std::string& pinnedFingerprint,
                            const std::string& userName, const QzLoginSecret& secret,
                            const std::string& taskName, std::string& outError) {
  Close();
  fFailures = 0;
  fLastFailure = 0;
  QzServerAddress where;
  sWORD status = ResolveAddress(address, where);
  if (status != 0) {
    outError = "the server address \"" + address + "\" is not one";
    return status;
  }
  VError err = VE_OK;
  status = ConnectToServerWithRetries(where, pinnedFingerprint, fIdentity, fClientConnection, &err, fRetry);
  if (status != 0) {
    outError = err == VE_SRVR_UNTRUSTED_PEER                 ? "the server's certificate is not the pinned one"
               : err == VE_SRVR_TLS_FAILED && IsLegacyTransport() ? "the legacy transport carries no TLS: " + address +
                                                                        " is refused rather than met in the clear"
               : err == VE_SRVR_TLS_FAILED ? "the TLS handshake with the server failed"
                                           : "cannot connect to " + address;
    return status ? status : sWORD(kQzStatus_ConnectionBroken);
  }
  if (VTCPEndPoint* endPoint = fClientConnection->GetEndPoint()) fFingerprint = endPoint->GetPeerCertificateFingerprint();
  // The process connection trusts the certificate the client connection met.
  std::string pin = where.tls ? (pinnedFingerprint.empty() ? fFingerprint : pinnedFingerprint) : std::string();
  fAddress = where;
  fPin = pin;

  VRefPtr<VQzRequest> open =
      VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(this, fClientConnection, 13, false));
  VValueBag login;
  login.SetString(VString("task_name"), VString(taskName.c_str()));
  login.SetString(VString("user_name"), VString(userName.c_str()));
  login.SetString(VString("host_name"), VString(HostName().c_str()));
  login.SetLong(VString("host_type"), 1);
  login.SetLong(VString("client_version"), sLONG(kQzClientVersion));
  login.SetString(VString("program_id"), ProgramRunID());
  login.WriteToStream(open->GetRequestStream());
  err = open->SendRequestAndWait();
  if (err != VE_OK || fInfo.ReadFromStream(open->GetReplyStream()) != VE_OK) {
    outError = "the server refused the connection (status " + std::to_string(open->GetError()) + ")";
    Close();
    return sWORD(open->GetError() ? open->GetError() : -1);
  }
  sWORD accepted = CheckServerInformation(fInfo, fBuild);
  if (accepted == kQzConnect_UpdatePossible) {
    accepted = kQzConnect_Incompatible;
    if (fAskUpdate && fAskUpdate()) {
      // The files come over this connection, checked against the certificate it met; the
      // updater takes over once the client quits.
      QzClientUpdateRun run;
      accepted = kQzConnect_UpdateFailed;
      if (fPrepareUpdate && fPrepareUpdate(run) &&
          RunClientUpdate(this, fClientConnection, GetServerCertificatePem(), run) == VE_OK)
        accepted = kQzConnect_Updating;
    }
  }
  if (accepted != 0) {
    outError = accepted == kQzConnect_Updating      ? "the client is being updated: it quits and its updater restarts it"
               : accepted == kQzConnect_Maintenance ? "the server is in maintenance"
               : accepted == kQzConnect_UpdateFailed ? "the automatic client update failed"
                                                    : "this client's version is not one the server accepts";
    Close();
    return accepted;
  }
  VString nonce, saltText;
  fInfo.GetString(VString("login_nonce"), nonce);
  fInfo.GetString(VString("login_salt"), saltText);
  sLONG iterations = 0;
  fInfo.GetLong(VString("login_iterations"), iterations);
  std::string salt;
  if (!Base64Bytes(saltText.ToUTF8(), salt) || salt.empty()) {
    outError = "the server named no salt for the login: it keeps no verifiers (an older server?)";
    Close();
    return kQzReply_Refused;
  }

  status = ConnectToServer(where, pin, kConnectTimeoutMs, fIdentity, fProcessConnection, &err);
  if (status != 0) {
    outError = "cannot open a process connection to " + address;
    Close();
    return status;
  }
  VRefPtr<VQzRequest> process =
      VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(this, fProcessConnection, 14, false));
  VStream* body = process->GetRequestStream();
  body->PutString(VString(taskName.c_str()));
  body->PutString(VString(userName.c_str()));
  // Every login of this client proves with a counter above the last.
  body->PutString(
      VString(MakeLoginProof(secret.KeysFor(salt, iterations), nonce.ToUTF8(), ++fLoginCounter, userName).c_str()));
  body->PutValue(VUUID(true));
  err = process->SendRequestAndWait();
  if (err != VE_OK) {
    sWORD refused = sWORD(process->GetError());
    outError = refused == kQzReply_Refused ? "user name or password refused"
               : refused == kQzReply_LoginThrottled
                   ? "refused unchecked: too many wrong passwords for this user or from this address; try again later"
                   : "the server refused the login (status " + std::to_string(refused) + ")";
    Close();
    return refused ? refused : -1;
  }
  VRefPtr<VQzRequest> handshake =
      VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(this, fProcessConnection, kQzEngine_Handshake, false));
  handshake->GetRequestStream()->PutLong(kQzEngineVersion);
  if (handshake->SendRequestAndWait() != VE_OK) {
    outError = "the server's engine did not answer";
    Close();
    return -1;
  }
  fServerEngineVersion = handshake->GetReplyStream()->GetLong();
  return 0;
}

VError VQzRemoteClient::Request(sWORD id, const std::function<void(VStream*)>& write,
                                const std::function<void(VStream*)>& read, sWORD* outStatus) {
  if (outStatus) *outStatus = 0;
  if (!fProcessConnection) return MakeQZRTError(kQzStatus_NoConnection);
  VRefPtr<VQzRequest> request =
      VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(this, fProcessConnection, id, false));
  if (write) write(request->GetRequestStream());
  VError err = request->SendRequestAndWait();
  if (outStatus) *outStatus = request->GetReplyStatus();
  if (err == VE_OK && read) read(request->GetReplyStream());
  return err;
}

bool VQzRemoteClient::LoadStructure() {
  if (fStructureLoaded) return true;
  fTables.clear();
  VError err = Request(kQzEngine_Structure, nullptr, [this](VStream* in) {
    sLONG tables = in->GetLong();
    for (sLONG t = 0; t < tables && in->GetLastError() == VE_OK; ++t) {
      Table table;
      table.number = in->GetLong();
      VString name;
      in->GetString(name);
      table.name = name.ToUTF8();
      sLONG fields = in->GetLong();
      for (sLONG f = 0; f < fields && in->GetLastError() == VE_OK; ++f) {
        Field field;
        field.number = in->GetLong();
        in->GetString(name);
        field.name = name.ToUTF8();
        field.kind = in->GetLong();
        table.fields.push_back(field);
      }
      fTables.push_back(table);
    }
  });
  fStructureLoaded = err == VE_OK;
  return fStructureLoaded;
}

sLONG VQzRemoteClient::FindTable(const std::string& name) {
  if (!LoadStructure()) return 0;
  for (const Table& table : fTables)
    if (table.name == name) return table.number;
  return 0;
}

sLONG VQzRemoteClient::FindField(sLONG table, const std::string& name) {
  if (!LoadStructure()) return 0;
  for (const Table& t : fTables)
    if (t.number == table)
      for (const Field& field : t.fields)
        if (field.name == name) return field.number;
  return 0;
}

sLONG VQzRemoteClient::GetFieldKind(sLONG table, sLONG field) {
  if (!LoadStructure()) return 0;
  for (const Table& t : fTables)
    if (t.number == table)
      for (const Field& f : t.fields)
        if (f.number == field) return f.kind;
  return 0;
}

void VQzRemoteClient::ReceiveServerMessageBox(VServerMessageBox* box) {
  if (fMessages)
    fMessages->OnServerMessageBox(box);
  else
    ExecuteServerMessageBox(box);
}

std::string VQzRemoteClient::GetServerCertificatePem() const {
  VTCPEndPoint* endPoint = fClientConnection ? fClientConnection->GetEndPoint() : nullptr;
  return endPoint ? endPoint->GetPeerCertificatePem() : std::string();
}

void VQzRemoteClient::ExecuteServerMessageBox(VServerMessageBox* box) {
  fBoxes.emplace_back(box);
  fStamp = std::max(fStamp, box->GetNumber() + 1);
  for (sLONG i = 0; i < box->GetCount(); ++i) {
    VValueBag* bag = box->GetMessage(i).GetBag();
    if (!bag) continue;
    // The server's structure changed: the tables and fields are read from it again when next
    // looked up.
    VString kind;
    if (bag->GetString(VString("kind"), kind) && kind.ToUTF8() == kQzMessage_StructureChanged) {
      fStructureLoaded = false;
      fTables.clear();
    }
    if (fMessageHandler) fMessageHandler(bag);
  }
}

bool VQzRemoteClient::OpenMessageConnection() {
  if (fMessages) return true;
  if (!fClientConnection) return false;
  VString tokenText;
  VUUID token;
  if (!fInfo.GetString(VString("server_user_uuid"), tokenText) || !token.FromXMLString(tokenText)) return false;
  fMessages.reset(VQzServiceConnectionHandler::CreateMessageConnection(
      fAddress, fPin, fIdentity, token, [this](VServerMessageBox* box) { ExecuteServerMessageBox(box); }));
  return fMessages != nullptr;
}

bool VQzRemoteClient::PollMessages(sLONG timeoutMs) { return fMessages && fMessages->PollMessageConnection(timeoutMs); }

bool VQzRemoteClient::WaitForServerStamp(uLONG stamp, sLONG timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (fStamp < stamp) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || HasFailed()) return false;
    if (fMessages) {
      PollMessages(sLONG(std::min<long long>(left.count(), 100)));
    } else {
      // Without a message connection the boxes come ahead of replies: ask for one.
      if (Request(kQzRequest_NoOperation, nullptr, nullptr) != VE_OK) return false;
      if (fStamp < stamp) VTask::Sleep(10);
    }
  }
  return true;
}

void VQzRemoteClient::ConnectionFailed(VError error) {
  ++fFailures;
  fLastFailure = error;
}

uLONG VQzRemoteClient::GetServerVersion() const {
  sLONG version = 0;
  fInfo.GetLong(VString("max_client_version"), version);
  return uLONG(version);
}
