#include "web/VQzHTTPClient.h"
#include "web/VHTTPAuthenticationDialog.h"

#include <curl/curl.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/fundus/VLibraryOnDemand.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VURLText.h"
#include "platform/linkwire/VProxyManager.h"
#include "web/DigestAuthentication.h"
#include "web/NTLMMessages.h"
#include "web/VWebServer.h"
#include "web/VWebSettings.h"

using nexa::sLONG;
using nexa::sWORD;

#ifndef QZ_VERSION_MAJOR
#define QZ_VERSION_MAJOR 0
#define QZ_VERSION_MINOR 0
#define QZ_VERSION_PATCH 0
#endif

namespace {

// libcurl loads at the first request: a run that sends none starts without it.
#define QZ_CURL_ENTRY(name) library.Find<decltype(name)>(#name)

struct CurlEntries {
  explicit CurlEntries(nexa::VLibraryOnDemand& library)
      : globalInit(QZ_CURL_ENTRY(curl_global_init)),
        easyInit(QZ_CURL_ENTRY(curl_easy_init)),
        cleanup(QZ_CURL_ENTRY(curl_easy_cleanup)),
        reset(QZ_CURL_ENTRY(curl_easy_reset)),
        setopt(QZ_CURL_ENTRY(curl_easy_setopt)),
        getinfo(QZ_CURL_ENTRY(curl_easy_getinfo)),
        perform(QZ_CURL_ENTRY(curl_easy_perform)),
        strerror(QZ_CURL_ENTRY(curl_easy_strerror)),
        slistAppend(QZ_CURL_ENTRY(curl_slist_append)),
        slistFreeAll(QZ_CURL_ENTRY(curl_slist_free_all)) {}
  bool Complete() const {
    return globalInit && easyInit && cleanup && reset && setopt && getinfo && perform && strerror && slistAppend &&
           slistFreeAll;
  }
  decltype(&curl_global_init) globalInit;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) cleanup;
  decltype(&curl_easy_reset) reset;
  decltype(&curl_easy_setopt) setopt;
  decltype(&curl_easy_getinfo) getinfo;
  decltype(&curl_easy_perform) perform;
  decltype(&curl_easy_strerror) strerror;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
};

#undef QZ_CURL_ENTRY

// Null without the library (a client then has no handle, and each request fails as without
// one); the library is set up once, on opening.
const CurlEntries* Curl() {
  static const CurlEntries* const entries = []() -> const CurlEntries* {
    static nexa::VLibraryOnDemand library("libcurl.so.4");
    static const CurlEntries found(library);
    if (!found.Complete()) return nullptr;
    found.globalInit(CURL_GLOBAL_DEFAULT);
    return &found;
  }();
  return entries;
}

size_t gMaxAnswerSize = size_t(256) << 20;
std::filesystem::path gCertificatesFolder;
bool gCertificatesFolderSet = false;

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// A header name is a token: no separators, blanks or controls that could split the request.
bool IsHeaderToken(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= 32 || c >= 127 || strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  return true;
}

std::string UserAgent() {
  char text[64];
  snprintf(text, sizeof text, "Qz_HTTP_Client/%X.%X.%X", unsigned(QZ_VERSION_MAJOR), unsigned(QZ_VERSION_MINOR),
           unsigned(QZ_VERSION_PATCH));
  return text;
}

bool Deflate(const std::string& in, std::string& out, int level) {
  uLongf size = compressBound(uLong(in.size()));
  out.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()),
                level) != Z_OK)
    return false;
  out.resize(size);
  return true;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The body as its Content-Encoding names it, expanded whole: gzip, or deflate in zlib's form or
// raw. False when the stream is cut short (an expansion that stops before the stream's end is a
// partial answer), damaged, or would pass `limit` bytes (then `tooLarge`).
bool ExpandBody(const std::string& coding, std::string& body, size_t limit, bool& tooLarge) {
  tooLarge = false;
  const bool gzip = coding == "gzip" || coding == "x-gzip";
  // An answer without a body (to HEAD, a 204 or a 304) names the coding its body would have.
  if ((!gzip && coding != "deflate") || body.empty()) return true;
  const int windowBits[2] = {gzip ? 15 + 16 : 15, -15};
  for (int attempt = 0; attempt < (gzip ? 1 : 2); ++attempt) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits[attempt]) != Z_OK) return false;
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(body.data());
    stream.avail_in = uInt(body.size());
    int rc = Z_OK;
    char buffer[16384];
    while (rc == Z_OK) {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      rc = inflate(&stream, Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
      if (out.size() > limit) {
        tooLarge = true;
        rc = Z_MEM_ERROR;
      }
      if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) rc = Z_BUF_ERROR;  // cut short
    }
    inflateEnd(&stream);
    if (tooLarge) return false;
    if (rc == Z_STREAM_END) {
      body.swap(out);
      return true;
    }
  }
  return false;
}

sWORD ErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kHTTPErr_UnknownHost;
    default:
      return sWORD(-10000 - int(code));
  }
}

}  // namespace

struct VQzHTTPClient::Exchange {
  std::string body;
  std::string raw;
  bool tooLarge = false;
  bool headerComplete = false;
  sLONG progress = 17;
  HTTPProgressCallback callback = nullptr;
  void* userData = nullptr;
};

namespace {

// The program's own dialog unless a test puts another runner in its place.
HTTPAuthenticationDialogRunner gDialogRunner = ShowAuthenticationDialog;
VAuthenticationInfos gRememberedServer;
VAuthenticationInfos gRememberedProxy;

size_t OnBody(char* bytes, size_t size, size_t count, void* data) {
  auto* exchange = static_cast<VQzHTTPClient::Exchange*>(data);
  size_t length = size * count;
  if (exchange->body.size() + length > VQzHTTPClient::GetMaxAnswerSize()) {
    exchange->tooLarge = true;
    return 0;
  }
  exchange->body.append(bytes, length);
  return length;
}

// The status line and header lines as received; an interim answer (100) is forgotten when the
// next status line comes.
size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* data) {
  auto* exchange = static_cast<VQzHTTPClient::Exchange*>(data);
  std::string line(bytes, size * count);
  if (line.compare(0, 5, "HTTP/") == 0) {
    exchange->raw.clear();
    exchange->headerComplete = false;
  }
  exchange->raw += line;
  if (line == "\r\n" || line == "\n") exchange->headerComplete = true;
  if (exchange->callback) {
    exchange->callback(exchange->userData, 0, exchange->progress);
    if (exchange->progress < 40) ++exchange->progress;
  }
  return size * count;
}

// Escapes what may not stand in a request target (blanks, controls, bytes above 127, quotes and
// brackets); "%" is kept, so that escapes already present go out unchanged.
std::string EncodeRequestPath(const std::string& path) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c <= 32 || c >= 127 || strchr("\"<>\\^`{|}", c)) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

bool StartsWithNoCaseHTTP(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// The first word of a challenge and its parameters; quoted values may hold commas.
void ParseChallengeParameters(const std::string& challenge, std::string& scheme,
                              std::vector<std::pair<std::string, std::string>>& parameters) {
  size_t p = 0;
  while (p < challenge.size() && (challenge[p] == ' ' || challenge[p] == '\t')) ++p;
  size_t start = p;
  while (p < challenge.size() && challenge[p] != ' ' && challenge[p] != '\t') ++p;
  scheme = challenge.substr(start, p - start);
  while (p < challenge.size()) {
    while (p < challenge.size() && (challenge[p] == ' ' || challenge[p] == '\t' || challenge[p] == ',')) ++p;
    size_t nameStart = p;
    while (p < challenge.size() && challenge[p] != '=' && challenge[p] != ',') ++p;
    std::string name = Lower(Trim(challenge.substr(nameStart, p - nameStart)));
    std::string value;
    if (p < challenge.size() && challenge[p] == '=') {
      ++p;
      while (p < challenge.size() && (challenge[p] == ' ' || challenge[p] == '\t')) ++p;
      if (p < challenge.size() && challenge[p] == '"') {
        ++p;
        while (p < challenge.size() && challenge[p] != '"') {
          if (challenge[p] == '\\' && p + 1 < challenge.size()) ++p;
          value += challenge[p++];
        }
        if (p < challenge.size()) ++p;
      } else {
        size_t valueStart = p;
        while (p < challenge.size() && challenge[p] != ',') ++p;
        value = Trim(challenge.substr(valueStart, p - valueStart));
      }
    }
    if (!name.empty()) parameters.emplace_back(name, value);
  }
}

std::string ChallengeParameter(const std::vector<std::pair<std::string, std::string>>& parameters, const char* name) {
  for (const auto& parameter : parameters)
    if (parameter.first == name) return parameter.second;
  return std::string();
}

sLONG ChallengeMethod(const std::string& scheme) {
  if (strcasecmp(scheme.c_str(), "digest") == 0) return 2;
  if (strcasecmp(scheme.c_str(), "ntlm") == 0) return 3;
  if (strcasecmp(scheme.c_str(), "basic") == 0) return 1;
  return 0;
}

std::string Base64Text(const std::string& bytes) {
  nexa::VString text;
  text.EncodeBase64(bytes.data(), nexa::VSize(bytes.size()));
  return text.ToUTF8();
}

}  // namespace

void SetHTTPAuthenticationDialogRunner(HTTPAuthenticationDialogRunner runner) { gDialogRunner = runner; }

sLONG HTTPMethodCodeFromName(const std::string& name) {
  static const char* const kNames[] = {"get", "post", "head", "trace", "options", "delete", "put"};
  for (sLONG i = 0; i < 7; ++i)
    if (strcasecmp(name.c_str(), kNames[i]) == 0) return i + 1;
  return -1;
}

sLONG ClassifyContentType(const std::string& mediaType) {
  std::string type = Lower(mediaType);
  if (type.rfind("image/", 0) == 0) return 3;
  if (type.rfind("text/", 0) == 0 || type.find("message/http") != std::string::npos ||
      type.find("/json") != std::string::npos || type.find("/javascript") != std::string::npos ||
      type.rfind("application/xml", 0) == 0 || type.find("+xml") != std::string::npos ||
      type.rfind("application/x-www-form-urlencoded", 0) == 0)
    return 2;
  return 1;
}

VQzHTTPClient::VQzHTTPClient() = default;

VQzHTTPClient::~VQzHTTPClient() { Close(); }

void VQzHTTPClient::SetMaxAnswerSize(size_t bytes) { gMaxAnswerSize = bytes; }
size_t VQzHTTPClient::GetMaxAnswerSize() { return gMaxAnswerSize; }

VAuthenticationInfos& VQzHTTPClient::GetRememberedCredentials(bool proxy) {
  return proxy ? gRememberedProxy : gRememberedServer;
}

void VQzHTTPClient::ClearRememberedCredentials() {
  if (gRememberedServer.HasCredentials() || gRememberedServer.fMethod) gRememberedServer.Clear();
  if (gRememberedProxy.HasCredentials() || gRememberedProxy.fMethod) gRememberedProxy.Clear();
}

sLONG VQzHTTPClient::GetOption(sLONG option) const {
  switch (option) {
    case kHTTPOption_Timeout:
      return fTimeout;
    case kHTTPOption_FollowRedirects:
      return fFollowRedirects;
    case kHTTPOption_MaxRedirects:
      return fMaxRedirects;
    case kHTTPOption_AuthenticationDialog:
      return fShowDialog;
    case kHTTPOption_ResetCredentials:
      return fResetCredentials;
    case kHTTPOption_Compression:
      return fCompression;
    case kHTTPOption_VerifyCertificates:
      return fVerifyCertificates;
    default:
      return 0;
  }
}

void VQzHTTPClient::SetOption(sLONG option, sLONG value) {
  switch (option) {
    case kHTTPOption_Timeout:
      fTimeout = value;
      break;
    case kHTTPOption_FollowRedirects:
      fFollowRedirects = value == 1;
      break;
    case kHTTPOption_MaxRedirects:
      fMaxRedirects = value;
      break;
    case kHTTPOption_AuthenticationDialog:
      SetAuthenticationDialog(value == 1, nullptr);
      break;
    case kHTTPOption_ResetCredentials:
      fResetCredentials = value == 1;
      break;
    case kHTTPOption_Compression:
      fCompression = value == 1;
      break;
    case kHTTPOption_VerifyCertificates:
      fVerifyCertificates = value != 0;
      break;
    default:
      break;
  }
}

void VQzHTTPClient::SetAuthenticationDialog(bool flag, void* parentWindow) {
  fShowDialog = flag;
  fAuthenticate = flag;
  fDialogParent = parentWindow;
}

void VQzHTTPClient::ResetForRequest() {
  fRequestHeader.Clear();
  fRawAnswer.clear();
  fResponseHeader = VHTTPMessageHeader();
  fRequestBody.clear();
  fResponseBody.clear();
  fCustomMethod.clear();
  fLastError.clear();
  fStatus = 0;
}

bool VQzHTTPClient::SplitURL(const std::string& url, std::string& host, sLONG* port, std::string* path, bool* secure,
                             std::string* user, std::string* password) {
  bool result = true;
  sLONG thePort = 80;
  bool isSecure = false;
  std::string thePath, theUser, thePassword;
  host.clear();
  if (url.empty()) return false;
  std::string rest;
  if (StartsWithNoCaseHTTP(url, "http://")) {
    rest = url.substr(7);
  } else if (StartsWithNoCaseHTTP(url, "https://")) {
    rest = url.substr(8);
    isSecure = true;
    thePort = 443;
  } else {
    rest = url;
  }
  size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    host = rest;
  } else {
    host = rest.substr(0, slash);
    thePath = rest.substr(slash + 1);
    if (thePath.empty()) result = false;
  }
  if (host.empty()) result = false;
  if (size_t at = host.rfind('@'); at != std::string::npos) {
    std::string userInfo = host.substr(0, at);
    size_t colon = userInfo.find(':');
    theUser = nexa::DecodeURLBytes(userInfo.substr(0, colon), false);
    if (colon != std::string::npos) thePassword = nexa::DecodeURLBytes(userInfo.substr(colon + 1), false);
    host = host.substr(at + 1);
  }
  // An IPv6 address keeps its colons: the port follows its closing bracket.
  size_t portColon = std::string::npos;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close != std::string::npos && close + 1 < host.size() && host[close + 1] == ':') portColon = close + 1;
  } else {
    portColon = host.find(':');
  }
  if (portColon != std::string::npos) {
    thePort = sLONG(strtol(host.c_str() + portColon + 1, nullptr, 10));
    host = host.substr(0, portColon);
  }
  if (port) *port = thePort;
  if (path) *path = thePath;
  if (secure) *secure = isSecure;
  if (user) *user = theUser;
  if (password) *password = thePassword;
  return result;
}

bool VQzHTTPClient::SetURL(const std::string& url, bool encodePath) {
  fHost.clear();
  fPath.clear();
  std::string user, password;
  bool result = SplitURL(url, fHost, &fPort, &fPath, &fSecure, &user, &password);
  if (!user.empty() || !password.empty())
    fRequestHeader.SetField("Authorization", "Basic " + Base64Text(user + ":" + password), true);
  fHost = Lower(fHost);
  if (encodePath && !fPath.empty()) fPath = EncodeRequestPath(fPath);
  return result;
}

std::string VQzHTTPClient::ServerURL(bool proxy) const {
  const std::string& host = proxy ? fProxyHost : fHost;
  sLONG port = proxy ? fProxyPort : fPort;
  return "http://" + host + (port != 80 ? ":" + std::to_string(port) : std::string());
}

bool VQzHTTPClient::Configure(const std::string& url, bool encodePath, const std::string& contentType, bool sendDate,
                              bool keepAlive, bool sendHost, bool authenticate) {
  fSendDate = sendDate;
  fKeepAlive = keepAlive;
  fSendHost = sendHost;
  fAuthenticate = authenticate || fShowDialog;
  fDefaultContentType = contentType;
  SetURL(url, encodePath);
  // Another scheme than http and https is refused rather than sent to the wrong server.
  size_t scheme = url.find("://");
  // The split's own verdict is informative (a URL ending at the "/" after its host is sent as "/").
  fURLValid = !fHost.empty() && (scheme == std::string::npos || StartsWithNoCaseHTTP(url, "http://") ||
                                 StartsWithNoCaseHTTP(url, "https://"));
  fOriginKey = std::string(fSecure ? "s:" : ":") + fHost + "," + std::to_string(fPort);
  SetProxy(std::string(), 80);
  if (nexa::VProxyManager::GetUseProxy(fSecure) && !nexa::VProxyManager::ByPassProxyOnLocalhost(fHost) &&
      !nexa::VProxyManager::GetProxyServerAddress(fSecure).empty() &&
      !nexa::VProxyManager::MatchProxyException(fHost))
    SetProxy(nexa::VProxyManager::GetProxyServerAddress(fSecure), nexa::VProxyManager::GetProxyServerPort(fSecure));
  // Credentials the user gave in the dialog serve again for the same path of the same server.
  std::string serverURL = ServerURL(fUseProxy);
  if (fAuthenticate && gRememberedServer.fPath == fPath && gRememberedServer.fServerURL == serverURL)
    fServerCredentials = gRememberedServer;
  else
    gRememberedServer.Clear();
  if (fAuthenticate && !fProxyCredentials.fServerURL.empty() &&
      strcasecmp(fProxyCredentials.fServerURL.c_str(), nexa::VProxyManager::GetProxyServerAddress(fSecure).c_str()) == 0)
    fProxyCredentials = gRememberedProxy;
  else
    gRememberedProxy.Clear();
  return fURLValid;
}

void VQzHTTPClient::SetProxy(const std::string& host, sLONG port) {
  if (host.empty()) {
    fProxyHost.clear();
    fProxyPort = 80;
    fUseProxy = false;
    return;
  }
  fProxyHost = host;
  fProxyPort = port;
  fUseProxy = true;
}

void VQzHTTPClient::SetCredentials(const std::string& name, const std::string& password, sLONG method, bool proxy) {
  VAuthenticationInfos& infos = proxy ? fProxyCredentials : fServerCredentials;
  infos.fUserName = name;
  infos.fPassword = password;
  infos.fMethod = method;
}

bool VQzHTTPClient::SetAuthenticationInfos(const std::string& name, const std::string& password, sLONG method,
                                           bool proxy) {
  if (name.empty()) return false;
  SetCredentials(name, password, method, proxy);
  return true;
}

bool VQzHTTPClient::AddRequestHeader(const std::string& name, const std::string& value) {
  if (!IsHeaderToken(name)) return false;
  // A line break in a value would start a header line of the caller's making.
  std::string kept = value.substr(0, value.find_first_of("\r\n"));
  fRequestHeader.SetField(name, kept, true);
  return true;
}

void SplitContentType(const std::string& value, std::string& mediaType, std::string& charsetName) {
  mediaType = Trim(value.substr(0, value.find(';')));
  charsetName.clear();
  if (size_t at = Lower(value).find("charset="); at != std::string::npos) {
    std::string rest = value.substr(at + 8);
    charsetName = Trim(rest.substr(0, rest.find(';')));
    if (charsetName.size() >= 2 && charsetName.front() == '"' && charsetName.back() == '"')
      charsetName = charsetName.substr(1, charsetName.size() - 2);
  }
}

bool VQzHTTPClient::GetContentType(std::string& mediaType, std::string& charsetName) const {
  std::string value;
  if (!fRequestHeader.GetField("Content-Type", value)) return false;
  SplitContentType(value, mediaType, charsetName);
  return true;
}

void VQzHTTPClient::SetContentType(const std::string& mediaType, const std::string& charsetName) {
  std::string value = mediaType;
  if (!charsetName.empty()) value += "; charset=" + charsetName;
  fRequestHeader.SetField("Content-Type", value, true);
}

void VQzHTTPClient::SetCustomMethod(const std::string& name) {
  fCustomMethod = name;
  fMethod = -1;
}

std::string VQzHTTPClient::MethodName(sLONG method) const {
  static const char* const kNames[] = {"GET", "POST", "HEAD", "TRACE", "OPTIONS", "DELETE", "PUT"};
  if (method >= 1 && method <= 7) return kNames[method - 1];
  if (method == -1) return fCustomMethod;
  return std::string();
}

std::string VQzHTTPClient::GetStatusLine() const { return fRawAnswer.substr(0, fRawAnswer.find('\r')); }

bool VQzHTTPClient::IsCredentialsOrigin() const {
  return fOriginKey == std::string(fSecure ? "s:" : ":") + fHost + "," + std::to_string(fPort);
}

bool VQzHTTPClient::AddAuthorization(const VAuthenticationInfos& infos, sLONG requestMethod, bool proxy) {
  const char* field = proxy ? "Proxy-Authorization" : "Authorization";
  switch (infos.fMethod) {
    case 0:
      return true;
    case 1:
      fRequestHeader.SetField(field, "Basic " + Base64Text(infos.fUserName + ":" + infos.fPassword), true);
      return true;
    case 2:
    case 3:
      break;
    default:
      return false;
  }
  std::string challenge;
  fResponseHeader.GetField(fLastStatus == 407 ? "Proxy-Authenticate" : "WWW-Authenticate", challenge);
  std::string scheme;
  std::vector<std::pair<std::string, std::string>> parameters;
  ParseChallengeParameters(challenge, scheme, parameters);
  if (infos.fMethod == 3) {
    if (strcasecmp(scheme.c_str(), "ntlm") != 0) return false;
    std::unique_ptr<NTLMSentMessage> message = MakeNTLMMessage(Trim(challenge));
    if (!message) return false;
    message->fUserName = infos.fUserName;
    message->fPassword = infos.fPassword;
    std::string token;
    message->Build(token);
    fRequestHeader.SetField(field, "NTLM " + token, true);
    return true;
  }
  if (strcasecmp(scheme.c_str(), "digest") != 0) return false;
  std::string realm = ChallengeParameter(parameters, "realm");
  std::string nonce = ChallengeParameter(parameters, "nonce");
  std::string opaque = ChallengeParameter(parameters, "opaque");
  std::string algorithm = ChallengeParameter(parameters, "algorithm");
  std::string qop = ChallengeParameter(parameters, "qop");
  // A server offering several protections names them all; "auth" is the one computed here.
  if (qop.find(',') != std::string::npos) {
    std::string chosen;
    std::istringstream list(qop);
    std::string item;
    while (std::getline(list, item, ','))
      if (Trim(item) == "auth") chosen = "auth";
    qop = chosen.empty() ? Trim(qop.substr(0, qop.find(','))) : chosen;
  }
  std::string clientNonce = qop.empty() ? std::string() : MakeDigestNonce();
  std::string uri = fPath.empty() || fPath[0] != '/' ? "/" + fPath : fPath;
  char counter[16];
  snprintf(counter, sizeof counter, "%08x", unsigned(strtoul(ChallengeParameter(parameters, "nc").c_str(), nullptr, 10) + 1));
  std::string response = ComputeDigestResponse(infos.fUserName, infos.fPassword, Lower(algorithm), realm, nonce,
                                               clientNonce, qop, counter, EncodeRequestPath(uri),
                                               MethodName(requestMethod));
  std::string value = "Digest username=\"" + infos.fUserName + "\", realm=\"" + realm + "\", nonce=\"" + nonce + "\"";
  if (!algorithm.empty()) value += ", algorithm=" + algorithm;
  if (!opaque.empty()) value += ", opaque=\"" + opaque + "\"";
  value += ", uri=\"" + EncodeRequestPath(uri) + "\", response=\"" + response + "\"";
  if (!qop.empty()) value += ", qop=" + qop + ", cnonce=\"" + clientNonce + "\", nc=" + counter;
  fRequestHeader.SetField(field, value, true);
  return true;
}

void VQzHTTPClient::PrepareRequest(sLONG method) {
  fMethod = method;
  if (!fRequestHeader.HasField("User-Agent")) fRequestHeader.SetField("User-Agent", UserAgent(), true);
  if (fSendDate) fRequestHeader.SetField("Date", VHTTPMessageHeader::RFC822Time(0), true);
  if (!fDefaultContentType.empty()) fRequestHeader.SetField("Content-Type", fDefaultContentType, true);
  if (!fRequestHeader.HasField("Host") && fSendHost && !fHost.empty()) {
    std::string host = fHost.find(':') != std::string::npos && fHost[0] != '[' ? "[" + fHost + "]" : fHost;
    if (fPort != 80 && fPort != 443) host += ":" + std::to_string(fPort);
    fRequestHeader.SetField("Host", host, true);
  }
  fRequestHeader.SetField("Connection", fKeepAlive ? "Keep-Alive" : "Close", true);
  if (fCompression && !fBodyCompressed) {
    VWebSettings& settings = VWebServer::Get().GetSettings();
    std::string media, charset, compressed;
    if (fRequestBody.size() > size_t(settings.GetCompressionThreshold()) && GetContentType(media, charset) &&
        ClassifyContentType(media) == 2 && Deflate(fRequestBody, compressed, int(settings.GetCompressionLevel()))) {
      fRequestBody.swap(compressed);
      fBodyCompressed = true;
    }
  }
  // Credentials go only to the address they were given for, never to where it redirected.
  if (fServerCredentials.HasCredentials() && IsCredentialsOrigin() &&
      (!fRequestHeader.HasField("Authorization") || fNTLMInProgress))
    AddAuthorization(fServerCredentials, method, false);
  if (fProxyCredentials.HasCredentials() && fUseProxy &&
      (!fRequestHeader.HasField("Proxy-Authorization") || fNTLMInProgress))
    AddAuthorization(fProxyCredentials, method, true);
  // The body's length is the client's to say: a stale one from the caller would leave the server
  // waiting for bytes that never come.
  fRequestHeader.RemoveField("Content-Length");
  if (method == 2 || method == 7 || !fRequestBody.empty())
    fRequestHeader.SetContentLength(int32_t(fRequestBody.size()));
  if (fBodyCompressed) fRequestHeader.SetField("Content-Encoding", "deflate", true);
  if (fCompression) fRequestHeader.SetField("Accept-Encoding", "gzip, deflate", true);
}

void* VQzHTTPClient::Handle() {
  if (!fCurl && Curl()) fCurl = Curl()->easyInit();
  return fCurl;
}

void VQzHTTPClient::Close() {
  if (fCurl) Curl()->cleanup(static_cast<CURL*>(fCurl));
  fCurl = nullptr;
  fRequestsOnConnection = 0;
  fConnectionKey.clear();
}

sWORD VQzHTTPClient::Send(sLONG method) {
  fRawAnswer.clear();
  fRedirectsFollowed = 0;
  fNTLMInProgress = false;
  fBodyCompressed = false;
  fLastError.clear();
  fStatus = 0;
  fLastStatus = 0;
  sWORD error = 0;
  if (!fURLValid) {
    fLastError = "The URL names no host reached by http or https.";
    error = sWORD(-10000 - int(CURLE_URL_MALFORMAT));
  } else {
    PrepareRequest(method);
    error = SendRequest();
  }
  sLONG challengeStatus = 0;
  while (error == 0) {
    sLONG status = fResponseHeader.GetStatus();
    fLastStatus = status;
    if (!fAuthenticate || (status != 401 && status != 407)) {
      if (!fFollowRedirects || fRedirectsFollowed >= fMaxRedirects) break;
      if (status != 301 && status != 302 && status != 303 && status != 307) break;
      ++fRedirectsFollowed;
      // 303 names where to get the outcome: posting the body there again would submit it twice.
      const bool bodyDropped = status == 303 && method != 1 && method != 3;
      if (bodyDropped) {
        method = 1;
        fRequestBody.clear();
        fBodyCompressed = false;
      }
      std::string location;
      if (!fResponseHeader.GetField("Location", location) || location.empty()) break;
      if (StartsWithNoCaseHTTP(location, "http")) {
        if (!SetURL(location, false) && fHost.empty()) break;
      } else {
        fPath = location;
      }
      // The caller's fields, Authorization among them, were meant for the first request only.
      fRequestHeader.Clear();
      fResponseBody.clear();
      PrepareRequest(method);
      if (bodyDropped) fRequestHeader.RemoveField("Content-Type");
      fRawAnswer.clear();
      fResponseHeader = VHTTPMessageHeader();
      error = SendRequest();
      continue;
    }
    if (!fNTLMInProgress) {
      if (status == challengeStatus) break;
      challengeStatus = status;
    }
    bool proxy = status == 407;
    std::string challenge;
    fResponseHeader.GetField(proxy ? "Proxy-Authenticate" : "WWW-Authenticate", challenge);
    if (Trim(challenge).empty()) continue;
    std::string scheme;
    std::vector<std::pair<std::string, std::string>> parameters;
    ParseChallengeParameters(challenge, scheme, parameters);
    sLONG challengeMethod = ChallengeMethod(scheme);
    std::string realm = ChallengeParameter(parameters, "realm");
    std::string user, password;
    if (fShowDialog) {
      VAuthenticationInfos& remembered = proxy ? gRememberedProxy : gRememberedServer;
      if (remembered.fRealm == realm && remembered.HasCredentials()) {
        user = remembered.fUserName;
        password = remembered.fPassword;
      } else if (gDialogRunner && gDialogRunner(realm, ServerURL(proxy), fDialogParent, user, password)) {
        remembered.fUserName = user;
        remembered.fPassword = password;
        remembered.fRealm = realm;
        remembered.fPath = fPath;
        remembered.fServerURL = ServerURL(proxy);
        remembered.fMethod = challengeMethod;
      }
    } else {
      const VAuthenticationInfos& own = proxy ? fProxyCredentials : fServerCredentials;
      user = own.fUserName;
      password = own.fPassword;
    }
    if (user.empty()) continue;
    SetCredentials(user, password, challengeMethod, proxy);
    fResponseBody.clear();
    PrepareRequest(method);
    fRawAnswer.clear();
    fResponseHeader = VHTTPMessageHeader();
    error = SendRequest();
    if (error) break;
    fLastStatus = fResponseHeader.GetStatus();
    if (challengeMethod != 3 || fNTLMInProgress) {
      fNTLMInProgress = false;
      if (fLastStatus == 401) gRememberedServer.Clear();
      if (fLastStatus == 407) gRememberedProxy.Clear();
    } else {
      fNTLMInProgress = true;
    }
  }
  if (fAuthenticate && fResetCredentials) {
    if (fServerCredentials.HasCredentials()) fServerCredentials.Clear();
    if (fProxyCredentials.HasCredentials()) fProxyCredentials.Clear();
    ClearRememberedCredentials();
  }
  fStatus = error ? 0 : fResponseHeader.GetStatus();
  fRequestHeader.Clear();
  fRequestBody.clear();
  return error;
}

sWORD VQzHTTPClient::SendRequest() {
  CURL* curl = static_cast<CURL*>(Handle());
  if (!curl) {
    fLastError = "The HTTP client could not start.";
    return -108;
  }
  bool viaProxy = fUseProxy && !nexa::VProxyManager::ByPassProxyOnLocalhost(fHost);
  std::string targetKey = viaProxy ? fProxyHost + "," + std::to_string(fProxyPort) : fHost + "," + std::to_string(fPort);
  nexa::sLONG maxRequests = VWebServer::Get().GetSettings().GetKeepAliveMaxRequests();
  if ((fRequestsOnConnection > 0 && targetKey != fConnectionKey) || fRequestsOnConnection > maxRequests) {
    Close();
    curl = static_cast<CURL*>(Handle());
    if (!curl) return -108;
  }
  if (fRequestsOnConnection == 0) fConnectionKey = targetKey;

  // Resetting keeps the handle's open connection, so a kept-alive connection is reused.
  Curl()->reset(curl);
  char errorText[CURL_ERROR_SIZE] = {0};
  std::string host = fHost.find(':') != std::string::npos && fHost[0] != '[' ? "[" + fHost + "]" : fHost;
  std::string path = fPath.empty() ? "/" : (fPath[0] == '/' ? fPath : "/" + fPath);
  std::string url = std::string(fSecure ? "https://" : "http://") + host + ":" + std::to_string(fPort) +
                    EncodeRequestPath(path);
  Curl()->setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  Curl()->setopt(curl, CURLOPT_URL, url.c_str());
  Curl()->setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  Curl()->setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl()->setopt(curl, CURLOPT_NOSIGNAL, 1L);
  Curl()->setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // The proxy is the client's own choice: libcurl must not read the environment itself.
  std::string proxy = viaProxy ? "http://" + fProxyHost + ":" + std::to_string(fProxyPort) : std::string();
  Curl()->setopt(curl, CURLOPT_PROXY, proxy.c_str());
  if (viaProxy) Curl()->setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP_1_0));
  long timeout = fTimeout > 0 ? fTimeout : 5;
  Curl()->setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  // No byte for the time-out's length counts as a read that timed out.
  Curl()->setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Curl()->setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
  Curl()->setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(gMaxAnswerSize));
  Exchange exchange;
  exchange.callback = fProgress;
  exchange.userData = fProgressData;
  Curl()->setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  Curl()->setopt(curl, CURLOPT_WRITEDATA, &exchange);
  Curl()->setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  Curl()->setopt(curl, CURLOPT_HEADERDATA, &exchange);
  if (!fKeepAlive) Curl()->setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  // A compressed answer is expanded whether or not the request asked for one (some servers
  // compress unasked); only option 6 offers compression to the server.
  Curl()->setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  // ... by the client itself, which tells a stream cut short: curl's expansion ends in silence.
  Curl()->setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  Curl()->setopt(curl, CURLOPT_SSL_VERIFYPEER, fVerifyCertificates ? 1L : 0L);
  Curl()->setopt(curl, CURLOPT_SSL_VERIFYHOST, fVerifyCertificates ? 2L : 0L);
  std::string certificates;
  std::filesystem::path folder = gCertificatesFolderSet ? gCertificatesFolder : std::filesystem::path();
  std::error_code ec;
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
    if (std::filesystem::exists(folder / "cert.pem", ec) && std::filesystem::exists(folder / "key.pem", ec)) {
      Curl()->setopt(curl, CURLOPT_SSLCERT, (folder / "cert.pem").c_str());
      Curl()->setopt(curl, CURLOPT_SSLKEY, (folder / "key.pem").c_str());
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::string name = entry.path().filename().string();
      std::string ext = Lower(entry.path().extension().string());
      if (name == "cert.pem" || name == "key.pem" || (ext != ".pem" && ext != ".crt")) continue;
      certificates += ReadFile(entry.path()) + "\n";
    }
    // Certificates placed in the folder are trusted beside the system's, never instead of them.
    if (!certificates.empty()) {
      char* bundle = nullptr;
      if (Curl()->getinfo(curl, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle)
        certificates = ReadFile(bundle) + "\n" + certificates;
      curl_blob blob {certificates.data(), certificates.size(), CURL_BLOB_NOCOPY};
      Curl()->setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
  }


  std::string methodName = MethodName(fMethod);
  if (methodName.empty()) methodName = "GET";
  switch (fMethod) {
    case 1:
      Curl()->setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case 2:
      Curl()->setopt(curl, CURLOPT_POST, 1L);
      break;
    case 3:
      Curl()->setopt(curl, CURLOPT_NOBODY, 1L);
      break;
    default:
      Curl()->setopt(curl, CURLOPT_CUSTOMREQUEST, methodName.c_str());
      break;
  }
  if (!fRequestBody.empty() || fMethod == 2 || fMethod == 7) {
    Curl()->setopt(curl, CURLOPT_POSTFIELDS, fRequestBody.data());
    Curl()->setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(fRequestBody.size()));
  }

  curl_slist* headers = nullptr;
  auto add = [&headers](const std::string& line) { headers = Curl()->slistAppend(headers, line.c_str()); };
  // libcurl would otherwise add fields of its own: an Accept, a form data type, an Expect.
  add("Accept:");
  if (!fRequestHeader.HasField("Content-Type")) add("Content-Type:");
  add("Expect:");
  if (!fRequestHeader.HasField("Accept-Encoding")) add("Accept-Encoding:");
  for (const auto& field : fRequestHeader.GetFields()) {
    if (field.second.empty())
      add(field.first + ";");
    else
      add(field.first + ": " + field.second);
  }
  Curl()->setopt(curl, CURLOPT_HTTPHEADER, headers);

  if (fProgress) fProgress(fProgressData, 0, 16);
  if (fProgress && !fRequestBody.empty()) fProgress(fProgressData, 0, 17);
  CURLcode code = Curl()->perform(curl);
  if (fProgress) fProgress(fProgressData, 3, 101);
  long newConnections = 0;
  Curl()->getinfo(curl, CURLINFO_NUM_CONNECTS, &newConnections);
  if (newConnections > 0) fRequestsOnConnection = 0;
  Curl()->setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  Curl()->slistFreeAll(headers);
  fRawAnswer = exchange.raw;
  fResponseHeader = VHTTPMessageHeader();
  if (exchange.headerComplete) fResponseHeader.Parse(fRawAnswer.data(), fRawAnswer.size());
  // An answer whose header never ended is no answer, whatever its first line said.
  if (code == CURLE_OK && !exchange.headerComplete) {
    fLastError = "The answer ended inside its header.";
    Close();
    return ErrorFromCurl(CURLE_RECV_ERROR);
  }
  if (code != CURLE_OK) {
    if (exchange.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      fLastError = "The answer is larger than " + std::to_string(gMaxAnswerSize) + " bytes.";
      Close();
      return kHTTPErr_AnswerTooLarge;
    }
    fLastError = errorText[0] ? errorText : Curl()->strerror(code);
    Close();
    return ErrorFromCurl(code);
  }
  std::string coding;
  fResponseHeader.GetField("Content-Encoding", coding);
  coding = Lower(coding);
  coding.erase(0, coding.find_first_not_of(" \t"));
  coding.erase(coding.find_last_not_of(" \t") + 1);
  bool expandedTooLarge = false;
  if (!ExpandBody(coding, exchange.body, size_t(gMaxAnswerSize), expandedTooLarge)) {
    Close();
    if (expandedTooLarge) {
      fLastError = "The answer is larger than " + std::to_string(gMaxAnswerSize) + " bytes.";
      return kHTTPErr_AnswerTooLarge;
    }
    fLastError = "The answer's compressed body is cut short or damaged: it cannot be expanded.";
    return ErrorFromCurl(CURLE_BAD_CONTENT_ENCODING);
  }
  fResponseBody.swap(exchange.body);
  std::string connection;
  if (!fKeepAlive ||
      (fResponseHeader.GetField("Connection", connection) && Lower(connection).find("keep-alive") == std::string::npos)) {
    Close();
  } else {
    ++fRequestsOnConnection;
  }
  return 0;
}

void SetClientCertificatesFolder(const std::filesystem::path& folder) {
  gCertificatesFolder = folder;
  gCertificatesFolderSet = !folder.empty();
}

std::filesystem::path GetClientCertificatesFolder(const std::filesystem::path& defaultFolder) {
  if (!gCertificatesFolderSet) SetClientCertificatesFolder(defaultFolder);
  return gCertificatesFolder;
}
