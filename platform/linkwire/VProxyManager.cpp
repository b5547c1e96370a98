#include "platform/linkwire/VProxyManager.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace nexa {

namespace {

std::string ProxyEnvironment(const char* lower, const char* upper) {
  const char* value = getenv(lower);
  if (!value || !*value) value = getenv(upper);
  return value ? std::string(value) : std::string();
}

std::string ProxyURL(bool secure) {
  return secure ? ProxyEnvironment("https_proxy", "HTTPS_PROXY") : ProxyEnvironment("http_proxy", "HTTP_PROXY");
}

// Host and port of "scheme://user:password@host:port/...".
void SplitProxyURL(const std::string& url, std::string& host, sLONG& port) {
  std::string rest = url;
  if (size_t scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  if (size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  port = 80;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':')
      port = sLONG(strtol(rest.c_str() + close + 2, nullptr, 10));
  } else {
    size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) port = sLONG(strtol(rest.c_str() + colon + 1, nullptr, 10));
  }
  if (port <= 0 || port > 65535) port = 80;
}

std::string LowerProxyName(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
  return text;
}

bool IsLoopbackHost(const std::string& host) {
  std::string h = LowerProxyName(host);
  return h == "localhost" || h == "::1" || h == "[::1]" || h.rfind("127.", 0) == 0;
}

}  // namespace

bool VProxyManager::GetUseProxy(bool secure) { return !GetProxyServerAddress(secure).empty(); }

std::string VProxyManager::GetProxyServerAddress(bool secure) {
  std::string host;
  sLONG port = 80;
  SplitProxyURL(ProxyURL(secure), host, port);
  return host;
}

sLONG VProxyManager::GetProxyServerPort(bool secure) {
  std::string host;
  sLONG port = 80;
  SplitProxyURL(ProxyURL(secure), host, port);
  return port;
}

bool VProxyManager::ByPassProxyOnLocalhost(const std::string& host) {
  if (!IsLoopbackHost(host)) return false;
  std::istringstream list(ProxyEnvironment("no_proxy", "NO_PROXY"));
  std::string entry;
  while (std::getline(list, entry, ',')) {
    entry = LowerProxyName(entry);
    if (entry == "localhost" || entry == "<local>" || entry == LowerProxyName(host)) return true;
  }
  return false;
}

bool VProxyManager::MatchProxyException(const std::string& host) {
  std::string name = LowerProxyName(host);
  std::istringstream list(ProxyEnvironment("no_proxy", "NO_PROXY"));
  std::string entry;
  while (std::getline(list, entry, ',')) {
    entry = LowerProxyName(entry);
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry[0] == '.') entry.erase(0, 1);
    if (name == entry) return true;
    if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
        name[name.size() - entry.size() - 1] == '.')
      return true;
  }
  return false;
}

}  // namespace nexa
