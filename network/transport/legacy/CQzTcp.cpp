#include "network/transport/legacy/CQzTcp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "network/transport/legacy/CRawSocket.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace legacynet {

namespace {

CQzTcp* gSession = nullptr;
sLONG gSocketStarts = 0;
const uBYTE kVersionText[] = "\x05v2004";
// What every service name starts as.
constexpr char kLegacyServiceName[] = "QzServer";

}  // namespace

QzLegacyGlobals& LegacyGlobals() {
  static QzLegacyGlobals globals;
  return globals;
}

bool MatchLegacyPattern(const char* pattern, const char* text) {
  // Iterative with one backtrack point: '*' never makes it exponential.
  const char* starPattern = nullptr;
  const char* starText = nullptr;
  while (*text) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starText = text;
    } else if (*pattern == '?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (starPattern) {
      pattern = starPattern;
      text = ++starText;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

void SetServiceName(char out[32], const uBYTE* name) {
  std::memset(out, 0, 32);
  if (!name) return;
  const uBYTE length = std::min<uBYTE>(name[0], 31);
  std::memcpy(out, name + 1, length);
}

CQzTcp::CQzTcp() : fTokenSeed(std::random_device()()) {
  for (char* name : {publicationName, selectionName, searchName}) std::strcpy(name, kLegacyServiceName);
}

CQzTcp::~CQzTcp() {
  for (CQzConn* connection : connections) {
    connection->DeleteChannels();
    delete connection;
  }
  connections.clear();
  for (CRawSocket* raw : rawSockets) delete raw;
  for (CRawSocket* raw : tlsRawSockets) delete raw;
}

CQzTcp* CQzTcp::Get() { return gSession; }

void CQzTcp::Report(void* connection, void* channel, sLONG reason, sLONG error, uLONG peer) const {
  if (LegacyGlobals().disconnect) LegacyGlobals().disconnect(connection, channel, reason, error, peer);
}

void CQzTcp::Diagnose(const char* condition, const char* source, sLONG line) const {
  if (LegacyGlobals().diagnostic) LegacyGlobals().diagnostic(condition, source, line);
}

uLONG CQzTcp::NewToken() {
  // Unpredictable enough that a client cannot guess another's, never 0 (no token).
  std::mt19937 generator(fTokenSeed ^ uLONG(VSystem::GetMicroseconds()));
  fTokenSeed = generator();
  uLONG token = 0;
  while (token == 0) {
    std::random_device device;
    token = device() ^ fTokenSeed;
  }
  return token;
}

CQzConn* CQzTcp::FindByToken(uLONG token, const CQzConn* fresh) const {
  if (token == 0 || !fresh) return nullptr;
  for (CQzConn* connection : connections) {
    if (connection == fresh || connection->client || connection->token != token) continue;
    // The token travels in the clear: it takes over a connection held since its socket was lost,
    // or one whose loss this side has not seen yet only from the same machine.
    if (connection->recvState == kRecv_Dead || connection->peerIPv4 == fresh->peerIPv4) return connection;
  }
  return nullptr;
}

bool CQzTcp::OwnsConnection(const CQzConn* connection) const {
  return std::find(connections.begin(), connections.end(), connection) != connections.end();
}

bool CQzTcp::IsAllowed(uLONG peerIPv4) const {
  if (filter.empty()) return true;
  char text[16];
  FormatIPv4(peerIPv4, text);
  for (const std::string& rule : filter) {
    if (rule.empty() || (rule[0] != '+' && rule[0] != '-')) continue;
    if (MatchLegacyPattern(rule.c_str() + 1, text)) return rule[0] == '+';
  }
  return false;
}

void CQzTcp::Poll(CommPB& pb) {
  pb.incoming = 0;
  pb.transferred = 0;
  for (bool again = true; again;) {
    again = false;
    for (auto it = connections.begin(); it != connections.end();) {
      CQzConn* connection = *it;
      const sLONG step = connection->Step();
      if (connection->HasPending()) pb.incoming = 1;
      // Each connection steps once a poll: its writes and reads spread over the polls.
      if (step == kStep_Moved) pb.transferred = 1;
      if (step == kStep_Remove || step == kStep_RemoveAndWalk) {
        it = connections.erase(it);
        delete connection;
        if (step == kStep_RemoveAndWalk) again = true;
        continue;
      }
      ++it;
    }
  }
  if (securityLibrary && StepRawSockets(*this, tlsRawSockets, pb)) pb.transferred = 1;
  if (LegacyGlobals().reconnected) {
    LegacyGlobals().reconnected = false;
    pb.length = kLegacy_Reconnected_Poll;
  }
}

void CQzTcp::StartServer(CommPB& pb) {
  if (listener) return;
  const uBYTE length = pb.text ? pb.text[0] : 0;
  std::memset(published, 0, sizeof published);
  std::memset(publishedPString, 0, sizeof publishedPString);
  if (length) {
    std::memcpy(published, pb.text + 1, length);
    std::memcpy(publishedPString, pb.text, size_t(length) + 1);
  }
  if (pb.tls) {
    // No TLS listener on this system's sockets yet: refusing beats listening in the clear.
    pb.result = kLegacy_Broken;
    return;
  }
  listener = std::make_unique<SockGen>();
  sLONG error = listener->Open(kSock_Listen);
  if (error == 0) error = listener->Listen(serverPort, serverBindAddress);
  if (error == 0 && serverPort == 0) serverPort = listener->GetLocalPort();
  if (error == 0 && publication) {
    BuildDiscoveryRecord();
    datagram = std::make_unique<SockGen>();
    error = datagram->Open(kSock_Datagram);
    if (error == 0) error = datagram->Listen(serverPort, serverBindAddress);
  }
  if (error != 0) {
    listener.reset();
    datagram.reset();
    pb.result = error;
  }
}

void CQzTcp::StopServer() {
  listener.reset();
  datagram.reset();
}

void CQzTcp::AcceptConnections() {
  for (;;) {
    std::unique_ptr<SockGen> accepted;
    sockaddr_in peer{};
    if (listener->Accept(accepted, &peer) != 0 || !accepted) return;
    if (serverPaused) continue;
    if (!IsAllowed(peer.sin_addr.s_addr)) {
      static const char refusal[8] = {};
      accepted->Write(refusal, sizeof refusal);
      accepted->Close();
      continue;
    }
    auto* connection = new CQzConn(*this, false);
    connection->sock = std::move(accepted);
    connection->peerIPv4 = peer.sin_addr.s_addr;
    connection->peer.ip = peer.sin_addr.s_addr;
    connection->peer.port = peer.sin_port;
    connection->token = NewToken();
    connections.push_back(connection);
  }
}

void CQzTcp::ServerPoll(CommPB& pb) {
  if (pb.length == kLegacy_ReattachMode) {
    // Re-attaching happens as the reconnection frame is read (on the client's token).
    pb.result = 0;
    return;
  }
  for (CQzConn* connection : connections)
    if (CQzProc* channel = connection->TakePending()) {
      pb.handle = channel;
      pb.connection = connection;
      return;
    }
  if (!listener) {
    pb.result = kLegacy_WrongState;
    return;
  }
  AcceptConnections();
  AnswerDiscoveryQueries();
  pb.result = 1;
}

namespace {

// A record's text field: up to its first zero or its end.
std::string RecordText(const uBYTE* record, int field) {
  const char* at = reinterpret_cast<const char*>(record + 32 * field);
  return std::string(at, strnlen(at, 32));
}

void PutRecordText(uBYTE* record, int field, const std::string& text, size_t most) {
  std::memcpy(record + 32 * field, text.data(), std::min(text.size(), most));
}

sockaddr_in DiscoveryAddress(uLONG hostOrder, uWORD port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(hostOrder);
  to.sin_port = htons(port);
  return to;
}

// A client of operations 24 to 27.
struct QzDiscoveryClient {
  SockGen socket;
  std::string service;
  uWORD port = 0;
  uLONG target = 0xFFFFFFFFu;  // host order
  std::vector<uBYTE> replies;
};

}  // namespace

void CQzTcp::BuildDiscoveryRecord() {
  std::memset(discoveryRecord, 0, sizeof discoveryRecord);
  // Host names pass unchanged: this system's code page is not a single-byte one.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  PutRecordText(discoveryRecord, 0, host, 31);
  PutRecordText(discoveryRecord, 1, publicationName, 31);
  PutRecordText(discoveryRecord, 2, published, 31);
  for (uBYTE& byte : discoveryRecord)
    if (byte == '\t') byte = '_';
}

void CQzTcp::AnswerDiscoveryQueries() {
  if (!datagram) return;
  for (;;) {
    uBYTE query[97];
    sLONG size = sizeof query;
    sockaddr_in from{};
    if (datagram->ReceiveFrom(query, size, from) != 0) return;
    if (size != 96) continue;
    const std::string wanted = RecordText(query, 2);
    if (RecordText(query, 1) == publicationName && (wanted.empty() || wanted == RecordText(discoveryRecord, 2)))
      datagram->SendTo(discoveryRecord, sizeof discoveryRecord, from);
  }
}

void CQzTcp::RunDiscoveryClient(CommPB& pb) {
  auto* client = static_cast<QzDiscoveryClient*>(pb.address);
  switch (pb.operation) {
    case kOp_DiscoveryOpen: {
      auto fresh = std::make_unique<QzDiscoveryClient>();
      if (fresh->socket.Open(kSock_Datagram) != 0 || fresh->socket.Listen(0, 0) != 0) {
        pb.result = kLegacy_Failed;
        return;
      }
      fresh->service = pb.name ? std::string(static_cast<const char*>(pb.name)).substr(0, 31) : selectionName;
      // Where its queries go is its own: the session's port and target stay as they are.
      fresh->port = pb.value ? uWORD(pb.value) : serverPort;
      fresh->target = pb.data ? *static_cast<const uLONG*>(pb.data) : discoveryTarget;
      pb.address = fresh.release();
      return;
    }
    case kOp_DiscoveryClose:
      delete client;
      pb.address = nullptr;
      return;
    case kOp_DiscoveryQuery: {
      if (!client) {
        pb.result = kLegacy_Failed;
        return;
      }
      uBYTE query[96] = {};
      PutRecordText(query, 1, client->service, 31);
      client->socket.SendTo(query, sizeof query, DiscoveryAddress(client->target, client->port));
      return;
    }
    case kOp_DiscoveryReplies: {
      if (!client) {
        pb.result = kLegacy_Failed;
        return;
      }
      client->replies.clear();
      sLONG count = 0;
      for (;;) {
        uBYTE answer[97];
        sLONG size = sizeof answer;
        sockaddr_in from{};
        if (client->socket.ReceiveFrom(answer, size, from) != 0) break;
        if (size != 96 || RecordText(answer, 1) != client->service) continue;
        char address[16];
        FormatIPv4(from.sin_addr.s_addr, address);
        // Three length-prefixed texts an entry: published name, host name, address.
        for (const std::string& text : {RecordText(answer, 2), RecordText(answer, 0), std::string(address)}) {
          client->replies.push_back(uBYTE(text.size()));
          client->replies.insert(client->replies.end(), text.begin(), text.end());
        }
        ++count;
      }
      pb.data = client->replies.data();
      pb.length = count;
      return;
    }
    default:
      pb.result = kLegacy_Failed;
      return;
  }
}

uLONG CQzTcp::LookUpPublishedName(const std::string& input, uWORD& outPort) {
  const std::string text = input.substr(0, 80);
  const size_t tab = text.find('\t');
  const std::string wantedName = text.substr(0, tab);
  const std::string wantedHost = tab == std::string::npos ? std::string() : text.substr(tab + 1);
  SockGen socket;
  if (socket.Open(kSock_Datagram) != 0 || socket.Listen(0, 0) != 0) return 0;
  uBYTE query[96] = {};
  query[0] = '\t';
  PutRecordText(query, 1, searchName, 31);
  PutRecordText(query, 2, wantedName, 31);
  if (socket.SendTo(query, sizeof query, DiscoveryAddress(discoveryTarget, serverPort)) != 0) return 0;
  uLONG found = 0;
  const uLONG8 start = VSystem::GetMilliseconds() / 1000;
  while (VSystem::GetMilliseconds() / 1000 < start + 2) {
    uBYTE answer[97];
    sLONG size = sizeof answer;
    sockaddr_in from{};
    if (socket.ReceiveFrom(answer, size, from) != 0) {
      VSystem::Sleep(10);
      continue;
    }
    if (size != 96 || RecordText(answer, 1) != searchName) continue;
    const std::string host = RecordText(answer, 0);
    if (!wantedHost.empty() && host == wantedHost) {
      outPort = ntohs(from.sin_port);
      return from.sin_addr.s_addr;
    }
    if (!found && host != "\t") {
      found = from.sin_addr.s_addr;
      outPort = ntohs(from.sin_port);
    }
  }
  return found;
}

void CQzTcp::ResolveAddress(CommPB& pb) {
  if (pb.address) {
    if (pb.option == kSub_Delete) {
      delete static_cast<QzLegacyAddress*>(pb.address);
      pb.address = nullptr;
    } else if (pb.option == kSub_Duplicate) {
      pb.address = new QzLegacyAddress(*static_cast<QzLegacyAddress*>(pb.address));
    }
    return;
  }
  pb.result = kLegacy_NotResolved;
  if (!pb.name) return;
  std::string text(static_cast<const char*>(pb.name));
  std::string host = text;
  uLONG port = serverPort;
  size_t split = text.find(',');
  if (split == std::string::npos) split = text.find(':');
  if (split != std::string::npos) {
    host = text.substr(0, split);
    const std::string digits = text.substr(split + 1);
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 10);
    if (digits.empty() || *end || value == 0 || value > 65535) return;
    port = uLONG(value);
  }
  if (host.empty()) return;
  uLONG ip = 0;
  if (host.find_first_not_of("0123456789.") == std::string::npos) {
    in_addr parsed{};
    if (::inet_aton(host.c_str(), &parsed)) ip = parsed.s_addr;
    if (ip == 0xFFFFFFFFu) ip = 0;
  }
  if (ip == 0 && host.find('\t') == std::string::npos) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
      ip = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
      if (ip == 0xFFFFFFFFu) ip = 0;
      ::freeaddrinfo(found);
    }
  }
  if (ip == 0 && publication) {
    // A published name (and maybe a computer name after a tab): asked of the servers around.
    uWORD answeredPort = 0;
    ip = LookUpPublishedName(text, answeredPort);
    if (ip != 0 && split == std::string::npos) port = answeredPort;
  }
  if (ip == 0) return;
  auto* address = new QzLegacyAddress();
  address->port = htons(uWORD(port));
  address->endPort = address->port;
  address->ip = ip;
  pb.address = address;
  pb.result = 0;
}

void CQzTcp::Connect(CommPB& pb) {
  auto* address = static_cast<QzLegacyAddress*>(pb.address);
  if (!address) {
    pb.result = kLegacy_WrongState;
    return;
  }
  if (pb.tls) {
    // Never in the clear instead, not even on a plain connection the address already has: a
    // TLS connection nobody can secure is refused.
    pb.result = kLegacy_WrongState;
    return;
  }
  CQzConn* connection = nullptr;
  for (CQzConn* existing : connections)
    if (existing->client && SameLegacyAddress(existing->peer, *address) && existing->recvState != kRecv_Dead) {
      connection = existing;
      break;
    }
  if (pb.length == kLegacy_ReconnectMode) {
    if (!connection || !connection->Reconnect()) {
      if (connection) {
        connections.remove(connection);
        delete connection;
      }
      pb.result = kLegacy_WrongState;
    }
    return;
  }
  if (!connection) {
    connection = new CQzConn(*this, true);
    connection->peer = *address;
    connection->peerIPv4 = address->ip;
    connection->sock = std::make_unique<SockGen>();
    if (connection->sock->Open(kSock_Stream) != 0 || connection->sock->ConnectStep(*address) < 0) {
      delete connection;
      pb.result = kLegacy_WrongState;
      return;
    }
    connections.push_back(connection);
  }
  connection->keepAlive = keepAlive;
  connection->Activity();
  pb.handle = connection->OpenChannel(pb);
  pb.connection = connection;
  pb.name = connection->publishedName;
  pb.text = connection->publishedName;
}

void CQzTcp::SetOption(CommPB& pb) {
  switch (pb.option) {
    case kOpt_AddressFilter: {
      filter.clear();
      const char* const* rules = static_cast<const char* const*>(pb.data);
      for (sLONG i = 0; rules && i < pb.length; ++i)
        if (rules[i]) filter.emplace_back(rules[i]);
      break;
    }
    case kOpt_RawTimeout:
      if (auto* raw = FindRawSocket(*this, pb.handle)) raw->inactivityTimeout = sLONG(pb.value);
      break;
    case kOpt_RawBindAddress: rawBindAddress = uLONG(pb.value); break;
    case kOpt_AlternatePort: alternatePort = uWORD(pb.value); break;
    case kOpt_Publication: publication = (pb.value & 255) != 0; break;
    case kOpt_DiscardInput:
      if (auto* raw = FindRawSocket(*this, pb.handle)) raw->sock->DiscardBuffered();
      break;
    case kOpt_ServerPort: serverPort = uWORD(pb.value); break;
    case kOpt_Reconnect: LegacyGlobals().reconnect = pb.value != 0; break;
    case kOpt_TlsPort: tlsPort = uWORD(pb.value); break;
    case kOpt_SearchName: SetServiceName(searchName, reinterpret_cast<const uBYTE*>(pb.value)); break;
    case kOpt_KeepAlive: keepAlive = sLONG(pb.value); break;
    case kOpt_PublicationName: SetServiceName(publicationName, static_cast<const uBYTE*>(pb.data)); break;
    case kOpt_SelectionName: SetServiceName(selectionName, static_cast<const uBYTE*>(pb.data)); break;
    default: pb.result = kLegacy_UnknownOption; break;
  }
}

void CQzTcp::GetOption(CommPB& pb) {
  auto copyName = [&pb](const char* name) {
    auto* out = reinterpret_cast<uBYTE*>(pb.value);
    if (!out) return;
    out[0] = uBYTE(std::strlen(name));
    std::memcpy(out + 1, name, out[0]);
  };
  switch (pb.option) {
    case kOpt_PeerAddress: {
      auto* channel = static_cast<CQzProc*>(pb.handle);
      if (channel && channel->conn) pb.value = channel->conn->peerIPv4;
      break;
    }
    case kOpt_AlternatePort: pb.value = alternatePort; break;
    case kOpt_ServerPort: pb.value = serverPort; break;
    case kOpt_TlsPort: pb.value = tlsPort; break;
    case kOpt_KeepAlive: pb.value = uintptr_t(keepAlive); break;
    case kOpt_SearchName: copyName(searchName); break;
    case kOpt_PublicationName: copyName(publicationName); break;
    case kOpt_SelectionName: copyName(selectionName); break;
    default: pb.result = kLegacy_UnknownOption; break;
  }
}

void QzTcpCall(CommPB& pb) {
  pb.result = 0;
  QzLegacyGlobals& globals = LegacyGlobals();
  if (pb.operation == kOp_Init) {
    if (gSession) return;
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) {
      pb.result = kLegacy_Failed;
      return;
    }
    ::close(probe);
    ++gSocketStarts;
    gSession = new CQzTcp();
    gSession->securityLibrary = pb.securityLibrary;
    pb.option = kInit_NewConnections;
    pb.text = kVersionText;
    pb.value = 29;
    return;
  }
  switch (pb.operation) {
    case kOp_SetDisconnectCallback: globals.disconnect = reinterpret_cast<QzDisconnectCallback>(pb.data); return;
    case kOp_GetDisconnectCallback: pb.data = reinterpret_cast<void*>(globals.disconnect); return;
    case kOp_SetDiagnosticCallback: globals.diagnostic = reinterpret_cast<QzDiagnosticCallback>(pb.data); return;
    case kOp_GetDiagnosticCallback: pb.data = reinterpret_cast<void*>(globals.diagnostic); return;
    default: break;
  }
  CQzTcp* session = gSession;
  if (!session) {
    pb.result = kLegacy_WrongState;
    return;
  }
  auto* channel = static_cast<CQzProc*>(pb.handle);
  auto needChannel = [&]() {
    if (!channel) pb.result = kLegacy_WrongState;
    return channel != nullptr;
  };
  switch (pb.operation) {
    case kOp_Poll: session->Poll(pb); break;
    case kOp_Deinit:
      delete session;
      gSession = nullptr;
      --gSocketStarts;
      break;
    case kOp_StartServer: session->StartServer(pb); break;
    case kOp_StopServer: session->StopServer(); break;
    case kOp_ServerPoll: session->ServerPoll(pb); break;
    case kOp_ResolveAddress: session->ResolveAddress(pb); break;
    case kOp_Connect: session->Connect(pb); break;
    case kOp_CloseChannel:
      if (!needChannel()) break;
      if (!channel->conn) {
        // Dropped or closed by the peer, and unlinked: the owner's close ends it.
        delete channel;
        pb.handle = nullptr;
      } else if (channel->state == kChan_PeerClosed) {
        channel->state = kChan_Closed;
      } else {
        channel->conn->Close(*channel, pb);
      }
      break;
    case kOp_Receive:
      if (!needChannel()) break;
      if (!channel->conn)
        pb.result = channel->state == kChan_PeerClosed ? kLegacy_WrongState : kLegacy_Broken;
      else
        channel->conn->Receive(*channel, pb);
      break;
    case kOp_Send:
    case kOp_SendSmall:
      if (!needChannel()) break;
      if (!channel->conn)
        pb.result = channel->state == kChan_PeerClosed ? kLegacy_WrongState : kLegacy_Broken;
      else if (pb.operation == kOp_Send)
        channel->conn->Send(*channel, pb);
      else
        channel->conn->SendSmall(*channel, pb);
      break;
    case kOp_SetOption: session->SetOption(pb); break;
    case kOp_GetOption: session->GetOption(pb); break;
    case kOp_AbortChannel:
      if (!needChannel()) break;
      if (channel->conn) {
        channel->conn->Abort(*channel);
      } else {
        if (channel->receivePB) channel->receivePB->result = kLegacy_Aborted;
        channel->receivePB = channel->sendPB = nullptr;
      }
      break;
    case kOp_ReleaseChannelBlock: {
      if (!channel) break;
      auto* block = static_cast<CommPB*>(pb.data);
      const bool known = !channel->receivePB || channel->receivePB == block || !channel->sendPB ||
                         channel->sendPB == block;
      if (!known) session->Diagnose("(currentPB == NULL) || (currentPB == pb)", "QzProc", 567);
      if (channel->conn)
        channel->conn->ForgetBlock(*channel, block);
      else {
        if (channel->receivePB == block) channel->receivePB = nullptr;
        if (channel->sendPB == block) channel->sendPB = nullptr;
      }
      break;
    }
    case kOp_PauseServer:
      session->serverPaused = pb.value != 0;
      if (session->listener) session->listener->paused = session->serverPaused;
      if (session->datagram) session->datagram->paused = session->serverPaused;
      break;
    case kOp_LocalAddresses: {
      char host[256] = {};
      sLONG written = 0;
      addrinfo hints{};
      hints.ai_family = AF_INET;
      addrinfo* found = nullptr;
      if (::gethostname(host, sizeof host - 1) == 0 && ::getaddrinfo(host, nullptr, &hints, &found) == 0) {
        auto* out = static_cast<uLONG*>(pb.data);
        for (addrinfo* at = found; at && out && written < pb.length; at = at->ai_next)
          out[written++] = ntohl(reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr.s_addr);
        ::freeaddrinfo(found);
      }
      pb.length = written;
      break;
    }
    case kOp_DiscoveryOpen:
    case kOp_DiscoveryClose:
    case kOp_DiscoveryQuery:
    case kOp_DiscoveryReplies:
    case kOp_DiscoveryUnused: session->RunDiscoveryClient(pb); break;
    default:
      if (pb.operation >= kOp_RawAccept && pb.operation <= kOp_ReleaseRawBlock) RunRawOperation(*session, pb);
      break;
  }
}

}  // namespace legacynet
