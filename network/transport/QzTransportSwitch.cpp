#include "network/transport/QzTransportSwitch.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "network/transport/VAllowDenyTable.h"
#include "network/transport/legacy/CQzTcp.h"
#include "network/transport/legacy/VQzLegacyConnection.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VSystem.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;
using namespace legacynet;

namespace {

bool gLegacy = false;
bool gLegacyStarted = false;

// Disconnect texts of the legacy layer, by reason.
const char* DisconnectText(sLONG reason, sLONG error) {
  switch (reason) {
    case 1: return "Disconnecting because peer %S is not responding.";
    case 2: return "Disconnecting because peer %S has disconnected.";
    case 3: return "Disconnecting because got error %ld while accepting a new connection.";
    case 4: return "Disconnecting because got error %ld while initiating a connection.";
    case 5: return "Disconnecting because got error %ld while initiating a connecting (step 2).";
    case 6:
      return error ? "Disconnecting because got error %ld while reading from the network from %S."
                   : "Disconnecting because the connection has been detected as closed by peer while reading from %S.";
    case 7: return "Disconnecting because got error %ld while initiating a connecting (step 3)";
    case 8: return "Disconnecting because got error %ld while writing to the network to %S.";
    case 9: return "Disconnecting because got error %ld while writing to check if peer %S is responding.";
    case 10: return "Disconnecting because of an internal network state mismatch with %S.";
    default: return nullptr;
  }
}

struct QueuedReport {
  sLONG reason;
  sLONG error;
  uLONG peer;
};
std::vector<QueuedReport> gReports;

// Called inside a dispatch: only queues.
void QueueDisconnect(void*, void*, sLONG reason, sLONG error, uLONG peer) { gReports.push_back({reason, error, peer}); }

void ShowDisconnectReason(const QueuedReport& report) {
  const char* text = DisconnectText(report.reason, report.error);
  if (!text) return;
  char peer[16];
  FormatIPv4(report.peer, peer);
  std::string line = text;
  if (size_t at = line.find("%S"); at != std::string::npos) line.replace(at, 2, peer);
  if (size_t at = line.find("%ld"); at != std::string::npos) line.replace(at, 3, std::to_string(report.error));
  std::cerr << "qz: " << line << "\n";
}

void PollHook(bool& unlock) {
  if (PollLegacyTransport() == 2) unlock = true;
}

bool StartLegacyLayer() {
  if (gLegacyStarted) return true;
  CommPB init;
  init.operation = kOp_Init;
  CallLegacy(init);
  if (init.result != 0) return false;
  CommPB callback;
  callback.operation = kOp_SetDisconnectCallback;
  callback.data = reinterpret_cast<void*>(&QueueDisconnect);
  CallLegacy(callback);
  gLegacyStarted = true;
  return true;
}

}  // namespace

bool UseLegacyTransport(bool legacy) {
  gLegacy = legacy;
  if (!StartLegacyLayer()) return false;
  QzTransportHooks hooks;
  hooks.poll = legacy ? &PollHook : nullptr;
  SetTransportHooks(hooks);
  return true;
}

bool SelectTransport(const std::string& option, const std::string& setting, const std::string& folder,
                     std::string& outError) {
  std::string choice = !option.empty() ? option : setting;
  // Without either, the marker asks for the endpoint transport, which is also this program's
  // default: the legacy one is only ever chosen by name.
  (void)folder;
  if (choice.empty()) choice = kQzTransportEndpoint;
  if (choice != kQzTransportLegacy && choice != kQzTransportEndpoint) {
    outError = "the transport \"" + choice + "\" is neither legacy nor endpoint";
    return false;
  }
  if (!UseLegacyTransport(choice == kQzTransportLegacy)) {
    outError = "the legacy transport cannot start: no sockets";
    return false;
  }
  return true;
}

bool IsLegacyTransport() { return gLegacy; }

sLONG PollLegacyTransport() {
  if (!gLegacyStarted || !CQzTcp::Get()) return 1;
  std::vector<QueuedReport> reports;
  {
    std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
    reports.swap(gReports);
  }
  for (const QueuedReport& report : reports) ShowDisconnectReason(report);
  CommPB poll;
  poll.operation = kOp_Poll;
  CallLegacy(poll);
  // Data moved: the scheduler keeps its slices short a while, so the next frames are polled for
  // at once instead of after the main task's next sleep.
  if (poll.transferred) CountNetworkActivity();
  return poll.transferred ? 2 : 1;
}

sWORD ConnectLegacyServer(const QzServerAddress& address, sLONG timeoutMs, VQzConnection*& outConnection) {
  outConnection = nullptr;
  if (address.tls) return kQzStatus_ConnectionBroken;
  if (!StartLegacyLayer()) return kQzStatus_ConnectionBroken;
  const std::string text = address.host + ":" + std::to_string(address.port);
  CommPB resolve;
  resolve.operation = kOp_ResolveAddress;
  resolve.name = const_cast<char*>(text.c_str());
  CallLegacy(resolve);
  if (resolve.result != 0 || !resolve.address) return kQzStatus_AddressNotResolved;
  CommPB connect;
  connect.operation = kOp_Connect;
  connect.address = resolve.address;
  const sLONG result = RunChannelBlock(connect, timeoutMs);
  CommPB dispose;
  dispose.operation = kOp_ResolveAddress;
  dispose.option = kSub_Delete;
  dispose.address = resolve.address;
  CallLegacy(dispose);
  auto* channel = static_cast<CQzProc*>(connect.handle);
  if (result != 0) {
    if (channel) {
      CommPB close;
      close.operation = kOp_CloseChannel;
      close.handle = channel;
      RunChannelBlock(close, 1000);
    }
    return kQzStatus_ConnectionBroken;
  }
  outConnection = new VQzLegacyConnection(channel);
  return 0;
}

sWORD StartLegacyServer(const std::string& publishedName, const std::string& address, sLONG& ioPort) {
  if (!StartLegacyLayer()) return kQzStatus_ConnectionBroken;
  in_addr bind{};
  if (!address.empty() && !::inet_aton(address.c_str(), &bind)) return kQzStatus_AddressNotResolved;
  {
    std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
    CQzTcp::Get()->serverBindAddress = ntohl(bind.s_addr);
  }
  CommPB port;
  port.operation = kOp_SetOption;
  port.option = kOpt_ServerPort;
  port.value = uintptr_t(ioPort);
  CallLegacy(port);
  // The peer rules apply as a socket is accepted: a refused peer reads 8 zero bytes, neither the
  // greeting nor a reconnection token.
  const std::vector<std::string> rules = VAllowDenyTable::Get().GetRuleTexts();
  std::vector<const char*> texts;
  for (const std::string& rule : rules) texts.push_back(rule.c_str());
  CommPB filter;
  filter.operation = kOp_SetOption;
  filter.option = kOpt_AddressFilter;
  filter.data = texts.data();
  filter.length = sLONG(texts.size());
  CallLegacy(filter);
  uBYTE name[256] = {};
  name[0] = uBYTE(std::min<size_t>(publishedName.size(), 255));
  std::memcpy(name + 1, publishedName.data(), name[0]);
  CommPB start;
  start.operation = kOp_StartServer;
  start.text = name;
  CallLegacy(start);
  if (start.result != 0) return sWORD(start.result);
  CommPB get;
  get.operation = kOp_GetOption;
  get.option = kOpt_ServerPort;
  CallLegacy(get);
  ioPort = sLONG(get.value);
  return 0;
}

void StopLegacyServer() {
  if (!CQzTcp::Get()) return;
  CommPB stop;
  stop.operation = kOp_StopServer;
  CallLegacy(stop);
}

VQzConnection* AcceptLegacyClient() {
  if (!CQzTcp::Get()) return nullptr;
  CommPB accept;
  accept.operation = kOp_ServerPoll;
  CallLegacy(accept);
  if (accept.result != 0 || !accept.handle) return nullptr;
  return new VQzLegacyConnection(static_cast<CQzProc*>(accept.handle));
}

void ShutDownLegacy() {
  if (!gLegacyStarted) return;
  SetTransportHooks(QzTransportHooks());
  CommPB deinit;
  deinit.operation = kOp_Deinit;
  CallLegacy(deinit);
  gLegacyStarted = false;
}

std::vector<VServerInfo> CollectLegacyServers(sLONG port, const std::string& target, sLONG maxMs, sLONG quietMs,
                                              const std::string& service) {
  std::vector<VServerInfo> servers;
  if (!StartLegacyLayer()) return servers;
  in_addr to{};
  if (!target.empty() && !::inet_aton(target.c_str(), &to)) return servers;
  const uLONG queried = target.empty() ? 0xFFFFFFFFu : ntohl(to.s_addr);
  CommPB open;
  open.operation = kOp_DiscoveryOpen;
  open.value = uintptr_t(std::max<sLONG>(port, 0));
  open.data = const_cast<uLONG*>(&queried);
  if (!service.empty()) open.name = const_cast<char*>(service.c_str());
  CallLegacy(open);
  if (open.result != 0) return servers;
  CommPB query;
  query.operation = kOp_DiscoveryQuery;
  query.address = open.address;
  CallLegacy(query);
  const uLONG8 end = VSystem::GetMilliseconds() + uLONG8(std::max<sLONG>(maxMs, 0));
  uLONG8 lastNew = 0;
  do {
    PollLegacyTransport();
    std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
    CommPB replies;
    replies.operation = kOp_DiscoveryReplies;
    replies.address = open.address;
    QzTcpCall(replies);
    const uBYTE* at = static_cast<const uBYTE*>(replies.data);
    for (sLONG entry = 0; at && entry < replies.length; ++entry) {
      VString texts[3];
      for (VString& text : texts) {
        text = VString(std::string(reinterpret_cast<const char*>(at) + 1, at[0]).c_str());
        at += 1 + at[0];
      }
      VServerInfo info(texts[0], texts[1], texts[2]);
      // One server answering twice is listed once.
      if (std::find(servers.begin(), servers.end(), info) == servers.end()) {
        servers.push_back(info);
        lastNew = VSystem::GetMilliseconds();
      }
    }
    if (lastNew && VSystem::GetMilliseconds() - lastNew >= uLONG8(std::max<sLONG>(quietMs, 0))) break;
  } while (VSystem::GetMilliseconds() < end && (VSystem::Sleep(10), true));
  CommPB close;
  close.operation = kOp_DiscoveryClose;
  close.address = open.address;
  CallLegacy(close);
  return servers;
}
