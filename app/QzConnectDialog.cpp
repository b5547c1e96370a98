#include "app/QzConnectDialog.h"

#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "network/protocol/QzTransport.h"
#include "network/transport/QzTransportSwitch.h"
#include "network/transport/VQzServerDiscoveryService.h"

using namespace nexa;

namespace {

std::vector<VServerInfo> DiscoverServers(const QzConnectDialogSettings& settings) {
  sLONG port = settings.discoveryPort > 0 ? settings.discoveryPort : kQzDiscoveryQueryPort;
  if (settings.discoveryMs <= 0) return {};
  if (IsLegacyTransport())
    return CollectLegacyServers(port, settings.discoveryInterface, settings.discoveryMs, 500, settings.serviceName);
  VQzServerDiscoveryServiceClient client(settings.serviceName, port, settings.discoveryInterface);
  if (!client.HasEndPoint()) return {};
  return client.CollectServers(settings.discoveryMs);
}

long NumberOf(const QzDialogAnswer& answer, const char* name, long byDefault) {
  VString text;
  if (!answer.Value(name, text)) return byDefault;
  return std::strtol(text.ToUTF8().c_str(), nullptr, 10);
}

}  // namespace

bool RunConnectDialog(const QzConnectDialogSettings& settings, QzConnectChoice& out) {
  out = QzConnectChoice();
  std::vector<VServerInfo> servers = DiscoverServers(settings);
  sLONG port = settings.discoveryPort > 0 ? settings.discoveryPort : kQzDiscoveryQueryPort;
  QzDialogRequest request;
  request.form = "AssistantOpenClient";
  request.choices = {"bOK", "bQuit"};
  request.defaultChoice = "bQuit";
  // The favourites page has no entries here, so the dialog opens on the available servers.
  request.texts.emplace_back("fTab", VString("2"));
  for (const VServerInfo& info : servers) {
    request.texts.emplace_back("tIPList", info.GetPublishedName());
    request.texts.emplace_back("tIPList2", info.GetHostName());
    request.texts.emplace_back("tIPList3", info.GetAddress());
  }
  QzDialogAnswer answer = RunHeadlessDialog(request);
  if (answer.cancelled || answer.hit != "bOK") return false;
  VString address, name, overTls;
  answer.Value("vAddress", address);
  answer.Value("vBaseName", name);
  // The form shows both pages at once: an address typed there wins over the row selected.
  const long page = NumberOf(answer, "fTab", address.IsEmpty() ? 2 : 3);
  if (page == 3) {
    if (address.IsEmpty() || name.IsEmpty()) return false;
    out.address = address.ToUTF8();
    out.publishedName = name.ToUTF8();
    if (answer.Value("cTLS", overTls) && overTls.ToUTF8() == "1" && out.address[0] != '^') out.address = "^" + out.address;
    return true;
  }
  long row = NumberOf(answer, "tIPList", 0);
  if (row < 1 || size_t(row) > servers.size()) return false;
  const VServerInfo& chosen = servers[size_t(row - 1)];
  out.publishedName = chosen.GetPublishedName().ToUTF8();
  // A legacy server answers on the port it listens on; an endpoint one on its discovery port, so
  // it is met on the service port. The mark of its name says TLS.
  if (!IsLegacyTransport()) port = settings.servicePort > 0 ? settings.servicePort : kQzDefaultServerPort;
  bool tls = !out.publishedName.empty() && out.publishedName[0] == '^';
  out.address = (tls ? "^" : "") + chosen.GetAddress().ToUTF8() + ":" + std::to_string(port);
  return true;
}
