#pragma once
// The language's HTTP client: one request at a time over libcurl, with the options, credentials and
// header maps the HTTP commands drive. Redirections are followed here rather than by libcurl, so
// that credentials and the caller's headers never travel to another host.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/fundus/VObject.h"
#include "web/VHTTPMessageHeader.h"

// A user name, a password and how to present them: 0 as the server asks, 1 Basic, 2 Digest, 3 NTLM;
// with the realm, path and server ("http://host[:port]") they were entered for when remembered.
class VAuthenticationInfos : public nexa::VRefCountable {
 public:
  bool HasCredentials() const { return !fUserName.empty() || !fPassword.empty(); }
  void Clear() {
    fUserName.clear();
    fPassword.clear();
    fRealm.clear();
    fPath.clear();
    fServerURL.clear();
    fMethod = 0;
  }

  std::string fUserName;
  std::string fPassword;
  std::string fRealm;
  std::string fPath;
  std::string fServerURL;
  nexa::sLONG fMethod = 0;
};

// Asks the user for credentials of a realm and server; false when the user cancelled. The user
// interface installs it; without one a challenge that needs the dialog is not answered.
using HTTPAuthenticationDialogRunner = bool (*)(const std::string& realm, const std::string& serverURL,
                                               void* parentWindow, std::string& userName, std::string& password);
void SetHTTPAuthenticationDialogRunner(HTTPAuthenticationDialogRunner runner);

// The progress of an exchange: kind 0 with a position, kind 3 with 101 once the request is sent.
using HTTPProgressCallback = void (*)(void* userData, nexa::sLONG kind, nexa::sLONG value);

// The option numbers of the HTTP option commands.
enum EHTTPClientOption : nexa::sLONG {
  kHTTPOption_Timeout = 1,
  kHTTPOption_FollowRedirects = 2,
  kHTTPOption_MaxRedirects = 3,
  kHTTPOption_AuthenticationDialog = 4,
  kHTTPOption_ResetCredentials = 5,
  kHTTPOption_Compression = 6,
  // Beyond the six of the option commands: whether the server's certificate and name are checked
  // (on unless a method turns it off for its own client).
  kHTTPOption_VerifyCertificates = 7,
};

// Errors of Send besides the transport's: an unknown host, an answer over the size limit.
constexpr nexa::sWORD kHTTPErr_UnknownHost = -10021;
constexpr nexa::sWORD kHTTPErr_AnswerTooLarge = -10030;

// A Content-Type value as its media type and the name its charset parameter gives (empty when
// none; quotes removed).
void SplitContentType(const std::string& value, std::string& mediaType, std::string& charsetName);
// "get" 1, "post" 2, "head" 3, "trace" 4, "options" 5, "delete" 6, "put" 7 (ASCII case ignored); -1.
nexa::sLONG HTTPMethodCodeFromName(const std::string& name);
// 3 image, 2 text (text/..., JSON, JavaScript, XML, form data, message/http), else 1 binary.
nexa::sLONG ClassifyContentType(const std::string& mediaType);

class VQzHTTPClient : public nexa::VRefCountable {
 public:
  VQzHTTPClient();
  VQzHTTPClient(const VQzHTTPClient&) = delete;
  VQzHTTPClient& operator=(const VQzHTTPClient&) = delete;

  // The option commands' view: unknown numbers read 0 and are ignored when set.
  nexa::sLONG GetOption(nexa::sLONG option) const;
  void SetOption(nexa::sLONG option, nexa::sLONG value);
  // Challenges are then answered with credentials asked of the user (or remembered from the last
  // time the user gave them for that realm).
  void SetAuthenticationDialog(bool flag, void* parentWindow);

  // Empties the request and the last answer; options, credentials and the connection stay.
  void ResetForRequest();
  // Readies a request for the URL (no scheme is plain http), applies the system's proxy and
  // reconciles the remembered credentials with it; false when the URL names no host, or a scheme
  // other than http and https.
  bool Configure(const std::string& url, bool encodePath, const std::string& contentType, bool sendDate,
                 bool keepAlive, bool sendHost, bool authenticate);
  bool PrepareRequest(const std::string& url, bool keepAlive, bool authenticate) {
    return Configure(url, false, std::string(), true, keepAlive, true, authenticate);
  }
  bool SetURL(const std::string& url, bool encodePath);
  // Every output but the host optional; user name and password URL-decoded, the path as written
  // (without its leading "/"). False when the host is empty or a "/" after it is all there is.
  static bool SplitURL(const std::string& url, std::string& host, nexa::sLONG* port = nullptr,
                       std::string* path = nullptr, bool* secure = nullptr, std::string* user = nullptr,
                       std::string* password = nullptr);
  // An empty host: no proxy.
  void SetProxy(const std::string& host, nexa::sLONG port);
  void SetCredentials(const std::string& name, const std::string& password, nexa::sLONG method, bool proxy);
  bool SetAuthenticationInfos(const std::string& name, const std::string& password, nexa::sLONG method, bool proxy);
  const VAuthenticationInfos& GetCredentials(bool proxy) const { return proxy ? fProxyCredentials : fServerCredentials; }
  // False for an empty name or one that is not a header token; replaces a field of that name.
  bool AddRequestHeader(const std::string& name, const std::string& value);
  VHTTPMessageHeader& GetRequestHeaders() { return fRequestHeader; }
  // The request's Content-Type split into media type and charset name; false when not set.
  bool GetContentType(std::string& mediaType, std::string& charsetName) const;
  void SetContentType(const std::string& mediaType, const std::string& charsetName);
  void SetRequestBody(const void* bytes, size_t size) { fRequestBody.assign(static_cast<const char*>(bytes), size); }
  void AppendRequestBody(const void* bytes, size_t size) { fRequestBody.append(static_cast<const char*>(bytes), size); }
  void SetCustomMethod(const std::string& name);
  void SetProgressCallback(HTTPProgressCallback callback, void* userData) {
    fProgress = callback;
    fProgressData = userData;
  }

  // Sends the request, answers 401 and 407 challenges (Basic, Digest, NTLM) when authenticating,
  // follows redirections as the options say; 0 or an error (the text is GetLastErrorText).
  nexa::sWORD Send(nexa::sLONG method);
  // The final answer's status; 0 after a transport error.
  nexa::sLONG GetStatusCode() const { return fStatus; }
  // The status line of the last answer as received.
  std::string GetStatusLine() const;
  // The answer's fields, ordered by name.
  const VHTTPMessageHeader& GetResponseHeaders() const { return fResponseHeader; }
  bool GetResponseHeaderValue(const std::string& name, std::string& value) const {
    return fResponseHeader.GetField(name, value);
  }
  const std::string& GetResponseBody() const { return fResponseBody; }
  const std::string& GetLastErrorText() const { return fLastError; }
  const std::string& GetHost() const { return fHost; }
  nexa::sLONG GetPort() const { return fPort; }
  const std::string& GetPath() const { return fPath; }
  bool IsSecure() const { return fSecure; }
  bool UsesProxy() const { return fUseProxy; }
  // Exchanges made on the connection kept open.
  nexa::sLONG GetRequestsOnConnection() const { return fRequestsOnConnection; }
  // Closes a connection kept for the next request.
  void Close();

  // The credentials last entered in the dialog, for servers and for proxies.
  static VAuthenticationInfos& GetRememberedCredentials(bool proxy);
  static void ClearRememberedCredentials();

  // Answers beyond this size fail rather than exhaust memory.
  static void SetMaxAnswerSize(size_t bytes);
  static size_t GetMaxAnswerSize();

  // What one exchange brought back (filled by libcurl's callbacks).
  struct Exchange;

 protected:
  ~VQzHTTPClient() override;

 private:
  // The header fields of a request about to go (user agent, date, host, connection, body length,
  // authorization).
  void PrepareRequest(nexa::sLONG method);
  nexa::sWORD SendRequest();
  bool AddAuthorization(const VAuthenticationInfos& infos, nexa::sLONG requestMethod, bool proxy);
  std::string ServerURL(bool proxy) const;
  std::string MethodName(nexa::sLONG method) const;
  // Host, port and scheme of the address the credentials were given for.
  bool IsCredentialsOrigin() const;
  void* Handle();

  void* fCurl = nullptr;
  VHTTPMessageHeader fRequestHeader;
  std::string fRawAnswer;
  VHTTPMessageHeader fResponseHeader;
  bool fSecure = false;
  nexa::sLONG fMethod = 1;
  std::string fCustomMethod;
  std::string fRequestBody;
  std::string fResponseBody;
  HTTPProgressCallback fProgress = nullptr;
  void* fProgressData = nullptr;
  std::string fHost;
  std::string fPath;
  std::string fProxyHost;
  nexa::sLONG fProxyPort = 80;
  nexa::sLONG fTimeout = 120;
  nexa::sLONG fPort = 80;
  bool fUseProxy = false;
  bool fNTLMInProgress = false;
  VAuthenticationInfos fServerCredentials;
  VAuthenticationInfos fProxyCredentials;
  bool fResetCredentials = false;
  bool fAuthenticate = false;
  nexa::sLONG fLastStatus = 0;
  bool fShowDialog = false;
  void* fDialogParent = nullptr;
  bool fSendDate = true;
  bool fSendHost = true;
  bool fKeepAlive = false;
  std::string fDefaultContentType;
  std::string fConnectionKey;
  nexa::sLONG fRequestsOnConnection = 0;
  bool fCompression = false;
  bool fFollowRedirects = true;
  nexa::sLONG fRedirectsFollowed = 0;
  nexa::sLONG fMaxRedirects = 2;
  bool fBodyCompressed = false;
  bool fVerifyCertificates = true;
  bool fURLValid = false;
  std::string fOriginKey;
  std::string fLastError;
  nexa::sLONG fStatus = 0;
};

// Program-wide: the folder of certificates the client presents ("cert.pem" and "key.pem") and
// trusts beside the system's (every other ".pem" or ".crt" file). Empty until set or defaulted.
void SetClientCertificatesFolder(const std::filesystem::path& folder);
// The folder, set to `defaultFolder` on first use when none was set.
std::filesystem::path GetClientCertificatesFolder(const std::filesystem::path& defaultFolder);
