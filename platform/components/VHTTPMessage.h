#pragma once
// One HTTP exchange as the engine hands it to the handlers: the request as received and the
// answer being built. The engine owns both; a handler uses them only while it is called.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/components/VHTTPHeader.h"

namespace nexa {

class VHTTPVirtualHost;

// Authentication kinds of the engine.
enum EHTTPAuthenticationKind : sLONG {
  kHTTPAuth_None = 0,
  kHTTPAuth_Basic = 1,
  kHTTPAuth_Digest = 2,
  kHTTPAuth_BasicOrDigest = 4,
};

// One part of a request body: a form field or an uploaded file.
struct VMIMEPart {
  std::string name;
  std::string fileName;
  std::string mediaType;  // without parameters; empty for a plain form field
  std::string charset;    // from the part's type, empty when it names none
  std::string data;       // the bytes as received (form fields decoded from the URL encoding)
  // A part of kind 2 is a text part (a form field, or a file of a textual type); 1 any other.
  sLONG kind = 2;
  bool IsText() const { return kind == 2; }
};

class VHTTPRequest {
 public:
  VHTTPRequest();
  ~VHTTPRequest();

  const std::string& GetMethodName() const { return fMethod; }
  const std::string& GetURL() const { return fURL; }      // the target as received
  const std::string& GetURLPath() const { return fPath; }  // without the query, percent-decoded
  const std::string& GetURLQuery() const { return fQuery; }
  const std::string& GetHTTPVersion() const { return fVersion; }  // "HTTP/1.1"
  std::string GetRequestLine() const;
  const VHTTPHeader& GetHeaders() const { return fHeaders; }
  const std::string& GetBody() const { return fBody; }
  const std::string& GetPeerAddress() const { return fPeerAddress; }
  const std::string& GetLocalAddress() const { return fLocalAddress; }
  uint16_t GetLocalPort() const { return fLocalPort; }
  bool IsSecure() const { return fSecure; }

  // Credentials: user name and password (Basic), or the user name with an empty password
  // (Digest, whose fields are read with GetAuthenticationField).
  void GetAuthenticationInfo(std::string& user, std::string& password, sLONG& kind) const;
  sLONG GetAuthenticationKind() const { return fAuthKind; }
  std::string GetAuthenticationField(const std::string& name) const;
  // The value of a cookie of the request.
  bool GetCookie(const std::string& name, std::string& value) const;
  // The body as parts; parsed on the first call (URL-encoded forms and multipart bodies).
  const std::vector<VMIMEPart>& GetFormData() const;
  // Media type (without parameters) and character set of the body.
  std::string GetContentMediaType() const;
  std::string GetContentCharset() const;

  // Filled by the engine.
  void Init(std::string method, std::string target, std::string version, VHTTPHeader headers, std::string body,
            std::string peer, std::string local, uint16_t localPort, bool secure);

 private:
  void ParseAuthorization();

  std::string fMethod, fURL, fPath, fQuery, fVersion;
  VHTTPHeader fHeaders;
  std::string fBody;
  std::string fPeerAddress, fLocalAddress;
  uint16_t fLocalPort = 0;
  bool fSecure = false;
  sLONG fAuthKind = kHTTPAuth_None;
  std::string fAuthUser, fAuthPassword;
  std::vector<std::pair<std::string, std::string>> fDigestFields;
  mutable std::once_flag fFormOnce;
  mutable std::vector<VMIMEPart> fForm;
};

class VHTTPResponse {
 public:
  VHTTPResponse(VHTTPRequest* request, VHTTPVirtualHost* host);
  ~VHTTPResponse();

  VHTTPRequest* GetRequest() const { return fRequest; }
  const std::string& GetRequestURL() const { return fRequest->GetURL(); }
  VHTTPHeader& GetHeaders() { return fHeaders; }
  const VHTTPHeader& GetHeaders() const { return fHeaders; }
  // The project's virtual host: its static files. Null when the project has none.
  VHTTPVirtualHost* GetVirtualHost() const { return fHost; }

  sLONG GetResponseStatusCode() const { return fStatus; }  // 0 while none is set
  void SetResponseStatusCode(sLONG status) { fStatus = status; }
  void SetHTTPVersion(const std::string& version) { fVersion = version; }
  const std::string& GetHTTPVersion() const { return fVersion; }

  void SetBody(std::string bytes);
  void AppendBody(const std::string& bytes);
  const std::string& GetBody() const { return fBody; }
  std::string& GetBodyForWriting() { return fBody; }
  void ClearBody() { fBody.clear(); }
  // Bytes written to the answer so far.
  int64_t GetWrittenCount() const { return int64_t(fBody.size()); }

  void SetContentLengthHeader(int64_t length);
  // The media type with its character set ("text/html; charset=UTF-8"); no charset when empty.
  void SetContentTypeHeader(const std::string& mediaType, const std::string& charset);
  void GetContentTypeHeader(std::string& mediaType, std::string& charset) const;
  // Expires := now + seconds.
  void SetExpiresHeader(sLONG seconds);
  // Whether the answer may be kept in the page cache.
  void SetCacheBodyMessage(bool cache) { fCacheable = cache; }
  bool GetCacheBodyMessage() const { return fCacheable; }
  // Compression of the answer's body; -1 thresholds take the project's values.
  void AllowCompression(bool allow, sLONG minSize = -1, sLONG maxSize = -1);
  bool IsCompressionAllowed() const { return fCompress; }
  sLONG GetCompressionMin() const { return fCompressMin; }
  sLONG GetCompressionMax() const { return fCompressMax; }

  // Set-Cookie with the given parts, and SameSite=Lax; the IE form writes Expires instead of Max-Age.
  void AddCookie(const std::string& name, const std::string& value, const std::string& comment,
                 const std::string& domain, const std::string& path, bool secure, bool httpOnly, sLONG maxAge,
                 bool ieForm);
  bool IsCookieSet(const std::string& name) const;
  // Takes back the Set-Cookie of that name (the others stay, in their order).
  void RemoveCookie(const std::string& name);

  // The connection closes after this answer.
  void SetWantsToCloseConnection(bool close) { fClose = close; }
  bool WantsToCloseConnection() const { return fClose; }
  // Set once the answer was produced by a handler (a status or a body was set).
  bool IsAnswered() const { return fStatus != 0 || !fBody.empty(); }

  // Error answers: status and a small HTML page when no body was set.
  void ReplyWithStatusCode(sLONG status);

 private:
  VHTTPRequest* fRequest;
  VHTTPVirtualHost* fHost;
  VHTTPHeader fHeaders;
  sLONG fStatus = 0;
  std::string fVersion;
  std::string fBody;
  bool fCacheable = true;
  bool fCompress = false;
  sLONG fCompressMin = -1;
  sLONG fCompressMax = -1;
  bool fClose = false;
};

// Percent-decoding of a URL path or query part ("+" as a blank only when asked).
std::string DecodeURLComponent(const std::string& text, bool plusIsBlank);
// The reason phrase of a status.
const char* GetHTTPStatusText(sLONG status);
// The date as RFC 1123 text ("Thu, 01 Jan 1970 00:00:00 GMT").
std::string FormatHTTPDate(int64_t unixSeconds);

}  // namespace nexa
