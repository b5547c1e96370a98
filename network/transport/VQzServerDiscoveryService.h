#pragma once
// Servers announce themselves on the local network: a client sends a 96-byte query naming a
// service to a multicast group, and every server of that service answers the sender with its
// record. Record: three 32-byte texts, zero-padded: host name, service name, published name
// ('^' in front for a TLS server). Texts are UTF-8, cut at a whole character.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/linkwire/VUDPEndPoint.h"

constexpr const char* kQzDiscoveryServiceName = "QzDeskrun Server";
constexpr const char* kQzDiscoveryGroup = "224.0.0.251";
constexpr nexa::sLONG kQzDiscoveryQueryPort = 19813;

using QzDiscoveryRecord = std::array<char, 96>;

// One discovered server.
class VServerInfo {
 public:
  VServerInfo(const nexa::VString& publishedName, const nexa::VString& hostName, const nexa::VString& address)
      : fPublishedName(publishedName), fHostName(hostName), fAddress(address) {}
  const nexa::VString& GetPublishedName() const { return fPublishedName; }
  const nexa::VString& GetHostName() const { return fHostName; }
  const nexa::VString& GetAddress() const { return fAddress; }
  bool operator==(const VServerInfo& other) const;

 private:
  nexa::VString fPublishedName, fHostName, fAddress;
};

class VQzServerDiscoveryService {
 public:
  virtual ~VQzServerDiscoveryService() = default;
  const std::string& GetServiceName() const { return fServiceName; }
  bool HasEndPoint() const { return fEndPoint != nullptr; }
  nexa::sLONG GetLocalPort() const { return fEndPoint ? fEndPoint->GetLocalPort() : 0; }

  // The text of a record's field (0, 1, 2), up to its first zero.
  static std::string FieldText(const QzDiscoveryRecord& record, int field);
  static void SetField(QzDiscoveryRecord& record, int field, const std::string& utf8);

 protected:
  // port 0 with group membership off: a client's end point on any port.
  VQzServerDiscoveryService(const std::string& serviceName, nexa::sLONG port, const std::string& interfaceIP);

  std::string fServiceName;
  nexa::sLONG fPort;
  nexa::VRefPtr<nexa::VUDPEndPoint> fEndPoint;
  QzDiscoveryRecord fRecord{};
};

class VQzServerDiscoveryServiceServer : public VQzServerDiscoveryService {
 public:
  VQzServerDiscoveryServiceServer(const std::string& serviceName, const std::string& publishedName, bool tls,
                                  nexa::sLONG port, const std::string& interfaceIP);
  // Answers every query waiting now; never waits.
  nexa::VError AnswerDiscoveryQueries();
};

class VQzServerDiscoveryServiceClient : public VQzServerDiscoveryService {
 public:
  VQzServerDiscoveryServiceClient(const std::string& serviceName, nexa::sLONG port, const std::string& interfaceIP);
  // VE_UNIMPLEMENTED without an end point.
  nexa::VError SendDiscoveryQuery();
  // The answers waiting now, in arrival order; never waits.
  nexa::VError ReadDiscoveryReplies(std::vector<VServerInfo>& outServers);
  // Queries now and then and gathers the distinct servers that answer, for at most maxMs, and
  // no longer than quietMs after the last new one once one answered.
  std::vector<VServerInfo> CollectServers(nexa::sLONG maxMs, nexa::sLONG quietMs = 500);
};

// The port and the interface this program queries for servers (the standard port and any
// interface unless the command line gave others), and the server of a published name among
// those that answer within maxMs: false when none answered with that name (names compared
// without regard to case, a TLS server's '^' left out).
void SetDiscoveryQuery(nexa::sLONG port, const std::string& interfaceIP);
nexa::sLONG GetDiscoveryQueryPort();
bool FindPublishedServer(const nexa::VString& publishedName, nexa::sLONG maxMs, VServerInfo* outServer);
// Every server that answers this program's query within maxMs (each once); none when no query
// can be sent.
std::vector<VServerInfo> FindServersOnNetwork(nexa::sLONG maxMs);

// The program's one announcing server, answered from the server task's rounds.
class VQzServerDiscoveryServiceManager {
 public:
  static VQzServerDiscoveryServiceManager& Get();
  void SetPublication(bool publish) { fPublish = publish; }
  bool IsPublished() const { return fPublish; }
  bool CreateServer(const std::string& serviceName, const std::string& publishedName, bool tls, nexa::sLONG port,
                    const std::string& interfaceIP);
  void ReleaseServer() { fServer.reset(); }
  nexa::VError AnswerDiscoveryQueries();

 private:
  bool fPublish = false;
  std::unique_ptr<VQzServerDiscoveryServiceServer> fServer;
};
