#include "web/VWebSettings.h"

#include <cstdio>
#include <filesystem>

#include "platform/tagwork/VPreferences.h"
#include "web/VQzWebSessionManager.h"

using nexa::sLONG;
namespace fs = std::filesystem;

namespace {

std::string Path(bool remote, const char* below) { return std::string(VWebSettings::GetSetRoot(remote)) + "/" + below; }

}  // namespace

VWebSettings::VWebSettings() = default;

const char* VWebSettings::GetSetRoot(bool remote) { return remote ? "web/remote" : "web/standalone_server"; }

void VWebSettings::SetIPAddressFromBytes(int a, int b, int c, int d) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", a & 255, b & 255, c & 255, d & 255);
  fIPAddress = text;
}

sLONG VWebSettings::SetPort(sLONG n) {
  if (n > 65535 || n < 0) return fPort;
  fPort = n == 0 ? 80 : n;
  return fPort;
}

void VWebSettings::SetHTTPSPort(sLONG n) {
  if (n > 65535) return;
  fHTTPSPort = n <= 0 ? 443 : n;
}

void VWebSettings::SetInactiveProcessTimeout(sLONG seconds) {
  fInactiveProcessTimeout = (seconds < 0 && seconds != -1) ? 28800 : seconds;
}

void VWebSettings::SetMaxConcurrentProcesses(sLONG n) {
  fMaxConcurrentProcesses = n < 10 ? 10 : n > 32000 ? 32000 : n;
  if (fMaxSessions > fMaxConcurrentProcesses) fMaxSessions = fMaxConcurrentProcesses;
}

void VWebSettings::SetMaxSessions(sLONG n) {
  fMaxSessions = n <= 0 ? 100 : n;
  if (fMaxConcurrentProcesses > fMaxSessions) fMaxConcurrentProcesses = fMaxSessions;
}

void VWebSettings::SetSessionTimeout(sLONG seconds) { fSessionTimeout = (seconds <= 0 && seconds != -1) ? 28800 : seconds; }

void VWebSettings::SetMaxRequestSize(sLONG bytes, bool fixed) {
  if (fMaxRequestSizeFixed && !fixed) return;
  fMaxRequestSize = bytes < 102400 ? 102400 : bytes;
  if (fixed) fMaxRequestSizeFixed = true;
}

void VWebSettings::SetHomePage(const std::string& page, bool fixed) {
  if (fHomePageFixed && !fixed) return;
  fHomePage = page;
  if (fixed) fHomePageFixed = true;
}

void VWebSettings::SetHTMLRoot(const std::string& root, bool fixed) {
  if (fHTMLRootFixed && !fixed) return;
  fHTMLRoot = root;
  if (fixed) fHTMLRootFixed = true;
}

void VWebSettings::SetAutomaticSessionManagement(bool on) {
  fAutomaticSessionManagement = on;
  if (!on) VQzWebSessionManager::Get().EndAllSessions();
}

void VWebSettings::SetLogTokens(const std::string& text) {
  if (text.empty() || fLogFormat < 1 || fLogFormat > 4) return;
  fLogTokens.clear();
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    sLONG n = ParseLogToken(text.substr(at, end - at));
    if (n >= 0 && n <= 26) fLogTokens.push_back(nexa::uLONG(n));
    at = end + 1;
  }
}

void VWebSettings::LoadPorts(const nexa::VPreferences* prefs, bool remote) {
  if (!prefs) return;
  std::string conf = Path(remote, "configuration");
  SetPort(prefs->GetLongPref(conf.c_str(), "port_number", 80));
  SetHTTPSPort(prefs->GetLongPref(conf.c_str(), "https_port_number", 443));
}

void VWebSettings::LoadIPAddress(const nexa::VPreferences* prefs, bool remote) {
  if (!prefs) return;
  std::string conf = Path(remote, "configuration");
  nexa::VString text;
  // A dotted text is taken as it is; the stored 32-bit number is turned into one.
  if (prefs->GetStringPref(conf.c_str(), "ip_address", text) && text.ToUTF8().find('.') != std::string::npos) {
    fIPAddress = text.ToUTF8();
    return;
  }
  nexa::uLONG n = nexa::uLONG(prefs->GetLongPref(conf.c_str(), "ip_address", 0));
  if (n == 0)
    fIPAddress.clear();
  else
    SetIPAddressFromBytes(int(n >> 24), int(n >> 16), int(n >> 8), int(n));
}

void VWebSettings::LoadFromPreferences(const nexa::VPreferences* prefs, bool remote) {
  if (!prefs) return;
  auto b = [&](const char* below, const char* key, bool def) { return prefs->GetBooleanPref(Path(remote, below).c_str(), key, def); };
  auto l = [&](const char* below, const char* key, sLONG def) { return prefs->GetLongPref(Path(remote, below).c_str(), key, def); };
  auto s = [&](const char* below, const char* key) {
    nexa::VString text;
    prefs->GetStringPref(Path(remote, below).c_str(), key, text);
    return text.ToUTF8();
  };
  fUseQZVARComments = b("misc", "use_qzvar_comments", true);
  fCharacterSet = 7;
  fSendExtended = b("options/text_conversion", "send_extended", false);
  fUseWebCache = b("options/cache", "use_qz_web_cache", false);
  fWebCacheSize = l("options/cache", "cache_max_size", 524288) * 1024;
  fCachedObjectMaxSize = l("options/cache", "cached_object_max_size", 512) * 1024;
  fWithPlatformPasswords = b("options/web_passwords", "with_qz_passwords", false);
  fWebPasswordKind = l("options/web_passwords", "kind", 0);
  fGenericWebUser = l("options/web_passwords", "generic_web_user", 0);
  fAllowSSL = b("configuration", "allow_ssl", true);
  SetAllowSyncURLs(b("options/filters", "allow_qzsync_urls", false));
  fAllowWebServiceRequests = b("webservices/server", "allow_requests", true);
  fWebServiceName = s("webservices/server", "name");
  if (fWebServiceName.empty()) fWebServiceName = "A_WebService";
  fWebServiceNamespace = s("webservices/server", "name_space");
  if (fWebServiceNamespace.empty()) fWebServiceNamespace = "http://www.qz-engine.com/namespace/default";
  fWizardMethodPrefix = s("webservices/client", "wizard_method_prefix");
  if (fWizardMethodPrefix.empty()) fWizardMethodPrefix = "proxy_";
  SetPublishAtStart(b("configuration", "publish_at_startup", false));
  fKeepAlive = b("options/keep_alive", "with_keep_alive", true);
  SetKeepAliveMaxRequests(l("options/keep_alive", "requests_number", 100));
  SetKeepAliveTimeout(l("options/keep_alive", "timeout", 15));
  fRemoveSlash = b("misc", "remove_slash", false);
  sLONG minutes = l("options/web_processes", "timeout_for_inactives", 480);
  if (minutes < 0) {
    fInactiveProcessTimeout = -1;
  } else {
    long long seconds = (long long)minutes * 60;
    fInactiveProcessTimeout = seconds > 0x7FFFFFFF ? 28800 : sLONG(seconds);
  }
  SetMaxConcurrentProcesses(l("options/web_processes", "max_concurrent", 100));
  fLogFormat = l("log", "format", 0);
  SetLogTokens(s("log", "tokens"));
  fLogBackup.LoadFromPreferences(prefs, GetSetRoot(remote));
  fAutomaticSessionManagement = b("configuration", "automatic_session_management", true);
  fReuseContext = b("configuration", "reuse_context", true);
  fAutomaticVariablesManagement = b("misc", "automatic_variables_management", false);
  SetSessionTimeout(l("configuration", "session_timeout", 480) * 60);
  std::string cookie = s("configuration", "session_cookie_name");
  SetSessionCookieName(cookie);
  // Limits of the engine: settings of their own, so that a database never asks for the
  // unbounded request sizes of old structures by default.
  SetMaxRequestSize(l("options/limits", "max_request_size", 10485760), false);
  fMaxConnections = std::max<sLONG>(l("options/limits", "max_connections", 1024), 1);
  fMaxConnectionsPerAddress = std::max<sLONG>(l("options/limits", "max_connections_per_address", 0), 0);
  fRequestTimeout = std::max<sLONG>(l("options/limits", "request_timeout", 30), 1);
}

std::string VWebSettings::ResolveWebFolderPath(const std::string& text, const std::string& base) {
  if (text.empty()) return base;
  if (text[0] == '/') return text.back() == '/' ? text : text + "/";
  std::string rest = text;
  std::string trimmed = base;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  fs::path folder(trimmed);
  if (rest.rfind("./", 0) == 0) rest.erase(0, 2);
  while (rest.rfind("../", 0) == 0) {
    rest.erase(0, 3);
    folder = folder.parent_path();
  }
  std::string out = (folder / rest).string();
  return out.back() == '/' ? out : out + "/";
}

void VWebSettings::LoadHTMLRootAndHomePage(const nexa::VPreferences* prefs, const std::string& structureFolder,
                                           bool remote) {
  std::string root = "WebFolder";
  std::string home = "index.html";
  if (prefs) {
    std::string hosts = Path(remote, "configuration/hosts/host");
    nexa::VString text;
    if (prefs->GetStringPref(hosts.c_str(), "html_root", text) && !text.IsEmpty()) root = text.ToUTF8();
    if (prefs->GetStringPref(hosts.c_str(), "home_page", text)) home = text.ToUTF8();
  }
  std::string folder = ResolveWebFolderPath(root, structureFolder);
  // A home page with folders moves the root into them.
  size_t slash = home.rfind('/');
  if (slash != std::string::npos) {
    folder = (fs::path(folder) / home.substr(0, slash)).string() + "/";
    home = home.substr(slash + 1);
  }
  SetHomePage(home, false);
  SetHTMLRoot(folder, false);
}
