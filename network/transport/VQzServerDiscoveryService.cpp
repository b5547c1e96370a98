#include "network/transport/VQzServerDiscoveryService.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstring>

#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace {

constexpr size_t kFieldSize = 32;
constexpr size_t kNameCharacters = 31;

bool SameASCIIIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The first characters of a UTF-8 text.
std::string FirstCharacters(const std::string& utf8, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < utf8.size() && n < count; ++n) {
    ++at;
    while (at < utf8.size() && (uBYTE(utf8[at]) & 0xC0) == 0x80) ++at;
  }
  return utf8.substr(0, at);
}

std::string ServiceOrDefault(const std::string& name) {
  return FirstCharacters(name.empty() ? std::string(kQzDiscoveryServiceName) : name, kNameCharacters);
}

}  // namespace

bool VServerInfo::operator==(const VServerInfo& other) const {
  return fPublishedName.EqualToString(other.fPublishedName, false) && fHostName.EqualToString(other.fHostName, false) &&
         fAddress.EqualToString(other.fAddress, false);
}

std::string VQzServerDiscoveryService::FieldText(const QzDiscoveryRecord& record, int field) {
  const char* start = record.data() + field * kFieldSize;
  return std::string(start, strnlen(start, kFieldSize));
}

void VQzServerDiscoveryService::SetField(QzDiscoveryRecord& record, int field, const std::string& utf8) {
  char* start = record.data() + field * kFieldSize;
  std::memset(start, 0, kFieldSize);
  // Cut at a whole character within the field.
  size_t length = std::min(utf8.size(), kFieldSize);
  while (length > 0 && length < utf8.size() && (uBYTE(utf8[length]) & 0xC0) == 0x80) --length;
  std::memcpy(start, utf8.data(), length);
}

VQzServerDiscoveryService::VQzServerDiscoveryService(const std::string& serviceName, sLONG port,
                                                     const std::string& interfaceIP)
    : fServiceName(ServiceOrDefault(serviceName)), fPort(port) {
  VError err = VE_OK;
  fEndPoint = VUDPEndPointFactory::CreateMulticastEndPoint(kQzDiscoveryGroup, port, interfaceIP, err);
  if (fEndPoint) fEndPoint->SetIsBlocking(false);
}

VQzServerDiscoveryServiceServer::VQzServerDiscoveryServiceServer(const std::string& serviceName,
                                                                 const std::string& publishedName, bool tls,
                                                                 sLONG port, const std::string& interfaceIP)
    : VQzServerDiscoveryService(serviceName, port, interfaceIP) {
  VString host;
  VSystem::GetHostName(host);
  SetField(fRecord, 0, host.ToUTF8());
  SetField(fRecord, 1, fServiceName);
  SetField(fRecord, 2, (tls ? "^" : "") + FirstCharacters(publishedName, kNameCharacters));
}

VError VQzServerDiscoveryServiceServer::AnswerDiscoveryQueries() {
  if (!fEndPoint) return VE_UNIMPLEMENTED;
  for (;;) {
    QzDiscoveryRecord query{};
    VSize size = query.size();
    std::string sender;
    sLONG senderPort = 0;
    VError err = fEndPoint->ReadFrom(query.data(), size, &sender, &senderPort);
    if (err != VE_OK || size == 0) return err;
    if (size != query.size() || !SameASCIIIgnoringCase(FieldText(query, 1), fServiceName)) continue;
    // Another server's answer on the group is no question.
    if (!FieldText(query, 0).empty()) continue;
    if (fEndPoint->SetDestination(sender, senderPort) == VE_OK) fEndPoint->Write(fRecord.data(), fRecord.size());
  }
}

VQzServerDiscoveryServiceClient::VQzServerDiscoveryServiceClient(const std::string& serviceName, sLONG port,
                                                                 const std::string& interfaceIP)
    : VQzServerDiscoveryService(serviceName, 0, interfaceIP) {
  fPort = port;
  if (fEndPoint) fEndPoint->SetDestination(kQzDiscoveryGroup, port);
  SetField(fRecord, 1, fServiceName);
}

VError VQzServerDiscoveryServiceClient::SendDiscoveryQuery() {
  if (!fEndPoint) return VE_UNIMPLEMENTED;
  return fEndPoint->Write(fRecord.data(), fRecord.size());
}

VError VQzServerDiscoveryServiceClient::ReadDiscoveryReplies(std::vector<VServerInfo>& outServers) {
  outServers.clear();
  if (!fEndPoint) return VE_UNIMPLEMENTED;
  for (;;) {
    QzDiscoveryRecord answer{};
    VSize size = answer.size();
    std::string sender;
    VError err = fEndPoint->ReadFrom(answer.data(), size, &sender);
    if (err != VE_OK || size == 0) return err;
    if (size != answer.size()) continue;
    if (!VString(FieldText(answer, 1).c_str()).EqualToString(VString(fServiceName.c_str()), false)) continue;
    outServers.emplace_back(VString(FieldText(answer, 2).c_str()), VString(FieldText(answer, 0).c_str()),
                            VString(sender.c_str()));
  }
}

std::vector<VServerInfo> VQzServerDiscoveryServiceClient::CollectServers(sLONG maxMs, sLONG quietMs) {
  constexpr sLONG kPollMs = 50, kQueryEveryMs = 500;
  std::vector<VServerInfo> found;
  sLONG lastNew = 0;
  for (sLONG waited = 0; waited < maxMs; waited += kPollMs) {
    // A datagram may be lost, and servers answer at their next round: the query is repeated.
    if (waited % kQueryEveryMs == 0) SendDiscoveryQuery();
    VSystem::Sleep(kPollMs);
    std::vector<VServerInfo> answers;
    ReadDiscoveryReplies(answers);
    for (const VServerInfo& info : answers) {
      if (std::find(found.begin(), found.end(), info) != found.end()) continue;
      found.push_back(info);
      lastNew = waited;
    }
    if (!found.empty() && waited - lastNew >= quietMs) break;
  }
  return found;
}

VQzServerDiscoveryServiceManager& VQzServerDiscoveryServiceManager::Get() {
  static VQzServerDiscoveryServiceManager manager;
  return manager;
}

bool VQzServerDiscoveryServiceManager::CreateServer(const std::string& serviceName, const std::string& publishedName,
                                                    bool tls, sLONG port, const std::string& interfaceIP) {
  if (fServer) return false;
  fServer = std::make_unique<VQzServerDiscoveryServiceServer>(serviceName, publishedName, tls, port, interfaceIP);
  return true;
}

VError VQzServerDiscoveryServiceManager::AnswerDiscoveryQueries() {
  if (!fPublish || !fServer) return VE_OK;
  return fServer->AnswerDiscoveryQueries();
}

namespace {

std::atomic<sLONG> gDiscoveryQueryPort{0};
std::mutex gDiscoveryInterfaceLock;
std::string gDiscoveryInterface;

}  // namespace

void SetDiscoveryQuery(sLONG port, const std::string& interfaceIP) {
  gDiscoveryQueryPort = port > 0 ? port : 0;
  std::lock_guard<std::mutex> lock(gDiscoveryInterfaceLock);
  gDiscoveryInterface = interfaceIP;
}

sLONG GetDiscoveryQueryPort() {
  const sLONG port = gDiscoveryQueryPort;
  return port > 0 ? port : kQzDiscoveryQueryPort;
}

namespace {
std::string DiscoveryQueryInterface() {
  std::lock_guard<std::mutex> lock(gDiscoveryInterfaceLock);
  return gDiscoveryInterface;
}
}  // namespace

std::vector<VServerInfo> FindServersOnNetwork(sLONG maxMs) {
  VQzServerDiscoveryServiceClient client("", GetDiscoveryQueryPort(), DiscoveryQueryInterface());
  if (!client.HasEndPoint()) return {};
  return client.CollectServers(maxMs, maxMs);
}

bool FindPublishedServer(const VString& publishedName, sLONG maxMs, VServerInfo* outServer) {
  VQzServerDiscoveryServiceClient client("", GetDiscoveryQueryPort(), DiscoveryQueryInterface());
  if (!client.HasEndPoint() || publishedName.IsEmpty()) return false;
  constexpr sLONG kPollMs = 50, kQueryEveryMs = 500;
  for (sLONG waited = 0; waited < maxMs; waited += kPollMs) {
    // A datagram may be lost, and servers answer at their next round: the query is repeated.
    if (waited % kQueryEveryMs == 0) client.SendDiscoveryQuery();
    VSystem::Sleep(kPollMs);
    std::vector<VServerInfo> answers;
    client.ReadDiscoveryReplies(answers);
    for (const VServerInfo& info : answers) {
      std::string name = info.GetPublishedName().ToUTF8();
      if (!name.empty() && name[0] == '^') name.erase(0, 1);
      if (!VString(name.c_str()).EqualToString(publishedName, false)) continue;
      if (outServer) *outServer = info;
      return true;
    }
  }
  return false;
}
