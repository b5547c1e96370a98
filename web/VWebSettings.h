#pragma once
// Every setting of the built-in web server. Values come from the database settings (the
// "web/standalone_server" set, or "web/remote" for a remote client); the web option command
// changes single values while the program runs.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "web/VWebLogSettings.h"

namespace nexa {
class VPreferences;
}

class VWebSettings {
 public:
  VWebSettings();

  // The settings root of the active key set ("web/standalone_server" or "web/remote").
  static const char* GetSetRoot(bool remote);

  void LoadFromPreferences(const nexa::VPreferences* prefs, bool remote = false);
  void LoadPorts(const nexa::VPreferences* prefs, bool remote = false);
  void LoadIPAddress(const nexa::VPreferences* prefs, bool remote = false);
  // Root and home page relative to the structure file's folder.
  void LoadHTMLRootAndHomePage(const nexa::VPreferences* prefs, const std::string& structureFolder, bool remote = false);
  static std::string ResolveWebFolderPath(const std::string& text, const std::string& base);

  nexa::sLONG GetCompressionLevel() const { return fCompressionLevel; }
  void SetCompressionLevel(nexa::sLONG n) { fCompressionLevel = (n == -1 || (n >= 1 && n <= 9)) ? n : 1; }
  nexa::sLONG GetCompressionThreshold() const { return fCompressionThreshold; }
  void SetCompressionThreshold(nexa::sLONG n) { fCompressionThreshold = n < 1024 ? 1024 : n; }
  nexa::sLONG GetCompressionMaxSize() const { return fCompressionMaxSize; }
  nexa::sLONG GetCharacterSet() const { return fCharacterSet; }
  void SetCharacterSet(nexa::sLONG set) { fCharacterSet = set; }
  nexa::sLONG GetKeepAliveMaxRequests() const { return fKeepAliveMaxRequests; }
  void SetKeepAliveMaxRequests(nexa::sLONG n) { fKeepAliveMaxRequests = n < 3 ? 3 : n; }
  const std::string& GetIPAddress() const { return fIPAddress; }
  void SetIPAddress(const std::string& address) { fIPAddress = address; }
  void SetIPAddressFromBytes(int a, int b, int c, int d);
  nexa::sLONG GetPort() const { return fPort; }
  nexa::sLONG SetPort(nexa::sLONG n);
  nexa::sLONG GetHTTPSPort() const { return fHTTPSPort; }
  void SetHTTPSPort(nexa::sLONG n);
  bool GetPublishAtStart() const { return fPublishAtStart; }
  void SetPublishAtStart(bool on) { fPublishAtStart = on; }
  bool GetAllowSSL() const { return fAllowSSL; }
  void SetAllowSSL(bool on) { fAllowSSL = on; }
  bool GetAllowSyncURLs() const { return fAllowSyncURLs; }
  // Web services: whether SOAP requests are answered, the service's name and namespace.
  bool GetAllowWebServiceRequests() const { return fAllowWebServiceRequests; }
  void SetAllowWebServiceRequests(bool on) { fAllowWebServiceRequests = on; }
  const std::string& GetWebServiceName() const { return fWebServiceName; }
  const std::string& GetWebServiceNamespace() const { return fWebServiceNamespace; }
  // The first word of the names the Web Services wizard gives its methods.
  const std::string& GetWizardMethodPrefix() const { return fWizardMethodPrefix; }
  void SetAllowSyncURLs(bool on) { fAllowSyncURLs = on; }
  // The user that web processes run as; never the Designer (see GetWebProcessUserID).
  nexa::sLONG GetGenericWebUser() const { return fGenericWebUser; }
  void SetGenericWebUser(nexa::sLONG id) { fGenericWebUser = id; }
  nexa::sLONG GetInactiveProcessTimeout() const { return fInactiveProcessTimeout; }
  void SetInactiveProcessTimeout(nexa::sLONG seconds);
  nexa::sLONG GetWebPasswordKind() const { return fWebPasswordKind; }
  void SetWebPasswordKind(nexa::sLONG kind) { fWebPasswordKind = kind; }
  bool GetWithPlatformPasswords() const { return fWithPlatformPasswords; }
  void SetWithPlatformPasswords(bool on) { fWithPlatformPasswords = on; }
  bool GetUseQZVARComments() const { return fUseQZVARComments; }
  void SetUseQZVARComments(bool on) { fUseQZVARComments = on; }
  nexa::sLONG GetMaxConcurrentProcesses() const { return fMaxConcurrentProcesses; }
  void SetMaxConcurrentProcesses(nexa::sLONG n);
  bool GetSendExtended() const { return fSendExtended; }
  void SetSendExtended(bool on) { fSendExtended = on; }
  bool GetKeepAlive() const { return fKeepAlive; }
  void SetKeepAlive(bool on) { fKeepAlive = on; }
  nexa::sLONG GetKeepAliveTimeout() const { return fKeepAliveTimeout; }
  void SetKeepAliveTimeout(nexa::sLONG seconds) { fKeepAliveTimeout = seconds < 1 ? 1 : seconds; }
  bool GetRemoveSlash() const { return fRemoveSlash; }
  void SetRemoveSlash(bool on) { fRemoveSlash = on; }
  nexa::sLONG GetMaxRequestSize() const { return fMaxRequestSize; }
  // At least 102400 bytes; a value fixed by the language survives later loads.
  void SetMaxRequestSize(nexa::sLONG bytes, bool fixed);
  nexa::sLONG GetMaxConnections() const { return fMaxConnections; }
  // 0: a quarter of the maximum.
  nexa::sLONG GetMaxConnectionsPerAddress() const { return fMaxConnectionsPerAddress; }
  nexa::sLONG GetRequestTimeout() const { return fRequestTimeout; }
  bool GetUseWebCache() const { return fUseWebCache; }
  void SetUseWebCache(bool on) { fUseWebCache = on; }
  nexa::sLONG GetWebCacheSize() const { return fWebCacheSize; }
  nexa::sLONG GetCachedObjectMaxSize() const { return fCachedObjectMaxSize; }
  nexa::sLONG GetLogFormat() const { return fLogFormat; }
  void SetLogFormat(nexa::sLONG n) { fLogFormat = n; }
  const std::vector<nexa::uLONG>& GetLogTokens() const { return fLogTokens; }
  void SetLogTokens(const std::string& text);
  VWebLogBackupSettings& GetLogBackupSettings() { return fLogBackup; }
  const std::string& GetHomePage() const { return fHomePage; }
  void SetHomePage(const std::string& page, bool fixed);
  const std::string& GetHTMLRoot() const { return fHTMLRoot; }
  void SetHTMLRoot(const std::string& root, bool fixed);
  void ClearFixedFlags() { fHomePageFixed = fHTMLRootFixed = fMaxRequestSizeFixed = false; }
  bool GetReuseContext() const { return fReuseContext; }
  void SetReuseContext(bool on) { fReuseContext = on; }
  bool IsReuseContextInUse() const { return false; }  // only a remote client reuses contexts
  bool GetAutomaticSessionManagement() const { return fAutomaticSessionManagement; }
  void SetAutomaticSessionManagement(bool on);
  nexa::sLONG GetMaxSessions() const { return fMaxSessions; }
  void SetMaxSessions(nexa::sLONG n);
  nexa::sLONG GetSessionTimeout() const { return fSessionTimeout; }
  void SetSessionTimeout(nexa::sLONG seconds);
  const std::string& GetSessionCookieName() const { return fSessionCookieName; }
  void SetSessionCookieName(const std::string& name) { fSessionCookieName = name.empty() ? "ROZIZ" : name; }
  const std::string& GetSessionCookieDomain() const { return fSessionCookieDomain; }
  void SetSessionCookieDomain(const std::string& d) { fSessionCookieDomain = d; }
  const std::string& GetSessionCookiePath() const { return fSessionCookiePath; }
  void SetSessionCookiePath(const std::string& p) { fSessionCookiePath = p; }
  bool GetAutomaticVariablesManagement() const { return fAutomaticVariablesManagement; }
  void SetAutomaticVariablesManagement(bool on) { fAutomaticVariablesManagement = on; }

 private:
  nexa::sLONG fCompressionLevel = 1;
  nexa::sLONG fCompressionThreshold = 1024;
  nexa::sLONG fCompressionMaxSize = 52428800;
  nexa::sLONG fCharacterSet = 7;
  nexa::sLONG fKeepAliveMaxRequests = 100;
  std::string fIPAddress;
  nexa::sLONG fPort = 80;
  bool fPublishAtStart = false;
  nexa::sLONG fHTTPSPort = 443;
  bool fAllowSSL = true;
  bool fAllowSyncURLs = false;
  bool fAllowWebServiceRequests = true;
  std::string fWebServiceName = "A_WebService";
  std::string fWizardMethodPrefix = "proxy_";
  std::string fWebServiceNamespace = "http://www.qz-engine.com/namespace/default";
  nexa::sLONG fGenericWebUser = 0;
  nexa::sLONG fInactiveProcessTimeout = 28800;
  nexa::sLONG fWebPasswordKind = 2;
  bool fWithPlatformPasswords = false;
  bool fUseQZVARComments = true;
  nexa::sLONG fMaxConcurrentProcesses = 100;
  bool fSendExtended = true;
  bool fKeepAlive = true;
  nexa::sLONG fKeepAliveTimeout = 15;
  bool fRemoveSlash = false;
  nexa::sLONG fMaxRequestSize = 10485760;
  bool fMaxRequestSizeFixed = false;
  nexa::sLONG fMaxConnections = 1024;
  nexa::sLONG fMaxConnectionsPerAddress = 0;
  nexa::sLONG fRequestTimeout = 30;
  bool fUseWebCache = false;
  nexa::sLONG fWebCacheSize = 536870912;
  nexa::sLONG fCachedObjectMaxSize = 524288;
  nexa::sLONG fLogFormat = 0;
  std::vector<nexa::uLONG> fLogTokens;
  VWebLogBackupSettings fLogBackup;
  std::string fHomePage;
  bool fHomePageFixed = false;
  std::string fHTMLRoot;
  bool fHTMLRootFixed = false;
  bool fReuseContext = false;
  bool fAutomaticSessionManagement = true;
  nexa::sLONG fMaxSessions = 100;
  nexa::sLONG fSessionTimeout = 28800;
  std::string fSessionCookieName = "ROZIZ";
  std::string fSessionCookieDomain;
  std::string fSessionCookiePath;
  bool fAutomaticVariablesManagement = false;
};
