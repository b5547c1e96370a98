#pragma once
// The session of the legacy transport: every piece of its state, one per process between Init
// and Deinit.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "network/transport/legacy/CQzConn.h"

namespace legacynet {

class CRawSocket;

class CQzTcp {
 public:
  CQzTcp();
  ~CQzTcp();

  static CQzTcp* Get();

  void Poll(CommPB& pb);
  void StartServer(CommPB& pb);
  void StopServer();
  void ServerPoll(CommPB& pb);
  void ResolveAddress(CommPB& pb);
  void Connect(CommPB& pb);
  void SetOption(CommPB& pb);
  // Discovery: the server's record and answers, the clients of operations 24 to 27, the lookup
  // of a server by its published name.
  void BuildDiscoveryRecord();
  void AnswerDiscoveryQueries();
  void RunDiscoveryClient(CommPB& pb);
  nexa::uLONG LookUpPublishedName(const std::string& text, nexa::uWORD& outPort);
  void GetOption(CommPB& pb);
  // Whether the address filter lets the peer (network order) in.
  bool IsAllowed(nexa::uLONG peerIPv4) const;
  void Report(void* connection, void* channel, nexa::sLONG reason, nexa::sLONG error, nexa::uLONG peer) const;
  void Diagnose(const char* condition, const char* source, nexa::sLONG line) const;
  // Server: the connection a reconnecting client's token names, other than `fresh`.
  CQzConn* FindByToken(nexa::uLONG token, const CQzConn* fresh) const;
  nexa::uLONG NewToken();
  bool OwnsConnection(const CQzConn* connection) const;

  nexa::uWORD alternatePort = 80;
  nexa::uWORD tlsPort = 443;
  nexa::uLONG rawBindAddress = 0;
  nexa::uWORD serverPort = 19813;
  // Host order; 0 listens on every address. Ours: a server binds to what its settings say.
  nexa::uLONG serverBindAddress = 0;
  bool publication = true;
  char publicationName[32] = {};
  char selectionName[32] = {};
  char searchName[32] = {};
  nexa::sLONG keepAlive = 0;
  std::vector<std::string> filter;
  std::unique_ptr<SockGen> listener;
  std::unique_ptr<SockGen> datagram;
  std::list<CQzConn*> connections;
  std::list<CRawSocket*> rawSockets;
  std::list<CRawSocket*> tlsRawSockets;
  std::unique_ptr<SockGen> rawListener;
  std::unique_ptr<SockGen> tlsRawListener;
  nexa::uBYTE discoveryRecord[96] = {};
  char published[256] = {};  // zero-terminated
  nexa::uBYTE publishedPString[256] = {};
  void* securityLibrary = nullptr;
  // Where queries go (host order): every machine of the network; ours, so that a test can keep
  // them on the loopback.
  nexa::uLONG discoveryTarget = 0xFFFFFFFFu;
  bool serverPaused = false;

 private:
  void AcceptConnections();
  nexa::uLONG fTokenSeed;
};

// Layer-wide, not per session.
struct QzLegacyGlobals {
  bool reconnect = false;
  bool reconnected = false;
  QzDisconnectCallback disconnect = nullptr;
  QzDiagnosticCallback diagnostic = nullptr;
};
QzLegacyGlobals& LegacyGlobals();

// "*" any run, "?" one character, case-sensitive, the whole text.
bool MatchLegacyPattern(const char* pattern, const char* text);
// Copies a service name: at most 31 characters, a length byte below 32 ends it there.
void SetServiceName(char out[32], const nexa::uBYTE* lengthPrefixed);

}  // namespace legacynet
