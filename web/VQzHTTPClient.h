#pragma once
// The language's HTTP client: one request at a time over libcurl, with the options, credentials and
// header maps the HTTP commands drive. Redirections are followed here rather than by libcurl, so
// that credentials and the caller's headers never travel to another host.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/components/VHTTPHeader.h"
#include "platform/fundus/VObject.h"

// A user name, a password and how to present them: 0 as the server asks, 1 Basic, 2 Digest, 3 NTLM.
class VAuthenticationInfos : public nexa::VRefCountable {
 public:
  bool HasCredentials() const { return !fUserName.empty() || !fPassword.empty(); }
  void Clear() {
    fUserName.clear();
    fPassword.clear();
    fMethod = 0;
  }

  std::string fUserName;
  std::string fPassword;
  nexa::sLONG fMethod = 0;
};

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
  // The dialog asking for credentials on 401/407; no dialog can be shown yet, so the flag only
  // makes the client answer challenges with what it holds.
  void SetAuthenticationDialog(bool flag, void* parentWindow);

  // Empties the request and the last answer; options, credentials and the connection stay.
  void ResetForRequest();
  // Readies a request for the URL ("http://" is assumed without a scheme); false when the URL
  // names no host or another scheme than http and https.
  bool PrepareRequest(const std::string& url, bool keepAlive, bool authenticate);
  void SetCredentials(const std::string& name, const std::string& password, nexa::sLONG method, bool proxy);
  // False for an empty name; replaces a field of that name.
  bool AddRequestHeader(const std::string& name, const std::string& value);
  nexa::VHTTPHeader& GetRequestHeaders() { return fRequestHeader; }
  // The request's Content-Type split into media type and charset name; false when not set.
  bool GetContentType(std::string& mediaType, std::string& charsetName) const;
  void SetContentType(const std::string& mediaType, const std::string& charsetName);
  void SetRequestBody(const void* bytes, size_t size) { fRequestBody.assign(static_cast<const char*>(bytes), size); }
  void SetCustomMethod(const std::string& name);

  // Sends the request and reads the answer, following redirections as the options say; 0 or an
  // error (the text is GetLastErrorText).
  nexa::sWORD Send(nexa::sLONG method);
  nexa::sLONG GetStatusCode() const { return fStatus; }
  // The answer's fields, ordered by name.
  const nexa::VHTTPHeader& GetResponseHeaders() const { return fResponseHeader; }
  bool GetResponseHeaderValue(const std::string& name, std::string& value) const {
    return fResponseHeader.GetHeaderValue(name, value);
  }
  const std::string& GetResponseBody() const { return fResponseBody; }
  const std::string& GetLastErrorText() const { return fLastError; }
  // Closes a connection kept for the next request.
  void Close();

  // Answers beyond this size fail rather than exhaust memory.
  static void SetMaxAnswerSize(size_t bytes);
  static size_t GetMaxAnswerSize();

  // What one exchange brought back (filled by libcurl's callbacks).
  struct Exchange;

 protected:
  ~VQzHTTPClient() override;

 private:
  nexa::sWORD SendOnce(const std::string& url, nexa::sLONG method, bool sameOrigin, Exchange& out);
  void* Handle();

  void* fCurl = nullptr;
  nexa::VHTTPHeader fRequestHeader;
  nexa::VHTTPHeader fResponseHeader;
  std::string fRequestBody;
  std::string fResponseBody;
  std::string fURL;
  std::string fCustomMethod;
  std::string fLastError;
  nexa::sLONG fStatus = 0;
  nexa::sLONG fTimeout = 120;
  nexa::sLONG fMaxRedirects = 2;
  bool fFollowRedirects = true;
  bool fShowDialog = false;
  bool fResetCredentials = false;
  bool fCompression = false;
  bool fVerifyCertificates = true;
  bool fKeepAlive = false;
  bool fAuthenticate = false;
  VAuthenticationInfos fServerCredentials;
  VAuthenticationInfos fProxyCredentials;
};

// Program-wide: the folder of certificates the client presents ("cert.pem" and "key.pem") and
// trusts beside the system's (every other ".pem" or ".crt" file). Empty until set or defaulted.
void SetClientCertificatesFolder(const std::filesystem::path& folder);
// The folder, set to `defaultFolder` on first use when none was set.
std::filesystem::path GetClientCertificatesFolder(const std::filesystem::path& defaultFolder);
