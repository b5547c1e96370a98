#pragma once
// The system's HTTP proxy as programs of this platform find it: the http_proxy, https_proxy and
// no_proxy variables of the environment (upper-case forms too), read at each question.
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {

class VProxyManager {
 public:
  // A proxy is named for the scheme (https_proxy for secure URLs, http_proxy otherwise).
  static bool GetUseProxy(bool secure = false);
  // Host of the proxy URL (scheme and credentials removed); empty without a proxy.
  static std::string GetProxyServerAddress(bool secure = false);
  // Port of the proxy URL; 80 when it names none.
  static sLONG GetProxyServerPort(bool secure = false);
  // A loopback host ("localhost", 127.x.x.x, ::1) when no_proxy asks loopback to be reached directly
  // (it names "localhost", "<local>", or the address itself).
  static bool ByPassProxyOnLocalhost(const std::string& host);
  // The host is listed by no_proxy: "*", an exact name, or a domain suffix (".x.org" or "x.org").
  static bool MatchProxyException(const std::string& host);
};

}  // namespace nexa
