#include "web/VQzHTTPClient.h"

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

using nexa::sLONG;
using nexa::sWORD;

#ifndef QZ_VERSION_MAJOR
#define QZ_VERSION_MAJOR 0
#define QZ_VERSION_MINOR 0
#define QZ_VERSION_PATCH 0
#endif

namespace {

std::once_flag gCurlInitialized;
size_t gMaxAnswerSize = size_t(256) << 20;
std::filesystem::path gCertificatesFolder;
bool gCertificatesFolderSet = false;

// Request bodies of text above this size are sent deflated when compression is on.
constexpr size_t kCompressionThreshold = 1024;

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

std::string HTTPDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  gmtime_r(&now, &tm);
  char text[64];
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

struct URLParts {
  std::string scheme, host;
  long port = 0;
};

// Scheme, host and port as libcurl reads them, so that "same origin" means what it connects to.
bool ParseURL(const std::string& url, URLParts& out) {
  CURLU* u = curl_url();
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* part = nullptr;
  if (ok && curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
    out.scheme = Lower(part);
    curl_free(part);
  }
  if (ok && curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    out.host = Lower(part);
    curl_free(part);
  } else {
    ok = false;
  }
  if (ok && curl_url_get(u, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    out.port = strtol(part, nullptr, 10);
    curl_free(part);
  }
  curl_url_cleanup(u);
  return ok && (out.scheme == "http" || out.scheme == "https") && !out.host.empty();
}

bool Deflate(const std::string& in, std::string& out) {
  uLongf size = compressBound(uLong(in.size()));
  out.resize(size);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()),
                1) != Z_OK)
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

long CurlAuthFor(sLONG method) {
  switch (method) {
    case 1:
      return CURLAUTH_BASIC;
    case 2:
      return CURLAUTH_DIGEST;
    case 3:
      return CURLAUTH_NTLM;
    default:
      return CURLAUTH_ANY;
  }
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
  long status = 0;
  std::vector<nexa::VHTTPHeader::Field> fields;
  std::string body;
  std::string location;  // absolute, for a redirection
  bool tooLarge = false;
};

namespace {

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

size_t OnHeaderLine(char* bytes, size_t size, size_t count, void* data) {
  auto* exchange = static_cast<VQzHTTPClient::Exchange*>(data);
  std::string line(bytes, size * count);
  // Each answer of the exchange (an interim 100, a challenge) starts its own header.
  if (line.compare(0, 5, "HTTP/") == 0) {
    exchange->fields.clear();
  } else if (size_t colon = line.find(':'); colon != std::string::npos && colon > 0) {
    exchange->fields.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return size * count;
}

}  // namespace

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

VQzHTTPClient::VQzHTTPClient() { std::call_once(gCurlInitialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); }); }

VQzHTTPClient::~VQzHTTPClient() { Close(); }

void VQzHTTPClient::SetMaxAnswerSize(size_t bytes) { gMaxAnswerSize = bytes; }
size_t VQzHTTPClient::GetMaxAnswerSize() { return gMaxAnswerSize; }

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

void VQzHTTPClient::SetAuthenticationDialog(bool flag, void*) {
  fShowDialog = flag;
  fAuthenticate = flag;
}

void VQzHTTPClient::ResetForRequest() {
  fRequestHeader.Clear();
  fResponseHeader.Clear();
  fRequestBody.clear();
  fResponseBody.clear();
  fCustomMethod.clear();
  fLastError.clear();
  fStatus = 0;
}

bool VQzHTTPClient::PrepareRequest(const std::string& url, bool keepAlive, bool authenticate) {
  fURL = url;
  if (fURL.find("://") == std::string::npos) fURL = "http://" + fURL;
  fKeepAlive = keepAlive;
  fAuthenticate = authenticate || fShowDialog;
  URLParts parts;
  return ParseURL(fURL, parts);
}

void VQzHTTPClient::SetCredentials(const std::string& name, const std::string& password, sLONG method, bool proxy) {
  VAuthenticationInfos& infos = proxy ? fProxyCredentials : fServerCredentials;
  infos.fUserName = name;
  infos.fPassword = password;
  infos.fMethod = method;
}

bool VQzHTTPClient::AddRequestHeader(const std::string& name, const std::string& value) {
  if (!IsHeaderToken(name)) return false;
  fRequestHeader.SetHeaderValue(name, value, true);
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
  if (!fRequestHeader.GetHeaderValue(std::string("Content-Type"), value)) return false;
  SplitContentType(value, mediaType, charsetName);
  return true;
}

void VQzHTTPClient::SetContentType(const std::string& mediaType, const std::string& charsetName) {
  std::string value = mediaType;
  if (!charsetName.empty()) value += "; charset=" + charsetName;
  fRequestHeader.SetHeaderValue(std::string("Content-Type"), value, true);
}

void VQzHTTPClient::SetCustomMethod(const std::string& name) { fCustomMethod = name; }

void* VQzHTTPClient::Handle() {
  if (!fCurl) fCurl = curl_easy_init();
  return fCurl;
}

void VQzHTTPClient::Close() {
  if (fCurl) curl_easy_cleanup(static_cast<CURL*>(fCurl));
  fCurl = nullptr;
}

sWORD VQzHTTPClient::Send(sLONG method) {
  fResponseHeader.Clear();
  fResponseBody.clear();
  fLastError.clear();
  fStatus = 0;
  URLParts origin;
  if (!ParseURL(fURL, origin)) {
    fLastError = "The URL \"" + fURL + "\" names no host reached by http or https.";
    return sWORD(-10000 - int(CURLE_URL_MALFORMAT));
  }
  if (fCompression && fRequestBody.size() > kCompressionThreshold && !fRequestHeader.IsHeaderSet("Content-Encoding")) {
    std::string media, charset;
    std::string compressed;
    if (GetContentType(media, charset) && ClassifyContentType(media) == 2 && Deflate(fRequestBody, compressed)) {
      fRequestBody.swap(compressed);
      fRequestHeader.SetHeaderValue(std::string("Content-Encoding"), std::string("deflate"), true);
    }
  }
  std::string url = fURL;
  sLONG redirects = 0;
  bool sameOrigin = true;
  sWORD error = 0;
  Exchange exchange;
  for (;;) {
    exchange = Exchange();
    error = SendOnce(url, method, sameOrigin, exchange);
    if (error) break;
    fStatus = sLONG(exchange.status);
    bool redirect = fStatus == 301 || fStatus == 302 || fStatus == 303 || fStatus == 307;
    if (!redirect || !fFollowRedirects || redirects >= fMaxRedirects || exchange.location.empty()) break;
    ++redirects;
    URLParts next;
    if (!ParseURL(exchange.location, next)) break;
    // The caller's fields, Authorization among them, were meant for the first address only.
    fRequestHeader.Clear();
    sameOrigin = sameOrigin && next.scheme == origin.scheme && next.host == origin.host && next.port == origin.port;
    url = exchange.location;
  }
  if (!error) {
    std::stable_sort(exchange.fields.begin(), exchange.fields.end(),
                     [](const auto& a, const auto& b) { return strcasecmp(a.first.c_str(), b.first.c_str()) < 0; });
    for (const auto& field : exchange.fields) fResponseHeader.SetHeaderValue(field.first, field.second, false);
    fResponseBody.swap(exchange.body);
  }
  if (fAuthenticate && fResetCredentials) {
    fServerCredentials.Clear();
    fProxyCredentials.Clear();
  }
  fRequestHeader.Clear();
  fRequestBody.clear();
  return error;
}

sWORD VQzHTTPClient::SendOnce(const std::string& url, sLONG method, bool sameOrigin, Exchange& out) {
  CURL* curl = static_cast<CURL*>(Handle());
  if (!curl) {
    fLastError = "The HTTP client could not start.";
    return -108;
  }
  // Resetting keeps the handle's open connections, so a kept-alive connection is reused.
  curl_easy_reset(curl);
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  long timeout = fTimeout > 0 ? fTimeout : 5;
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  // No byte for the time-out's length counts as a read that timed out.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(gMaxAnswerSize));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out);
  if (!fKeepAlive) curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  if (fCompression) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, fVerifyCertificates ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, fVerifyCertificates ? 2L : 0L);

  std::string certificates;
  std::filesystem::path folder = gCertificatesFolderSet ? gCertificatesFolder : std::filesystem::path();
  std::error_code ec;
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
    if (std::filesystem::exists(folder / "cert.pem", ec) && std::filesystem::exists(folder / "key.pem", ec)) {
      curl_easy_setopt(curl, CURLOPT_SSLCERT, (folder / "cert.pem").c_str());
      curl_easy_setopt(curl, CURLOPT_SSLKEY, (folder / "key.pem").c_str());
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
      if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle)
        certificates = ReadFile(bundle) + "\n" + certificates;
      curl_blob blob {certificates.data(), certificates.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
  }

  // Credentials go only to the address the method named, never to where it redirected.
  if (sameOrigin && fServerCredentials.HasCredentials() && (fAuthenticate || fServerCredentials.fMethod == 1)) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, fServerCredentials.fUserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, fServerCredentials.fPassword.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CurlAuthFor(fServerCredentials.fMethod));
  }
  if (fProxyCredentials.HasCredentials()) {
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, fProxyCredentials.fUserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, fProxyCredentials.fPassword.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CurlAuthFor(fProxyCredentials.fMethod));
  }

  const bool hasBody = !fRequestBody.empty();
  switch (method) {
    case 1:
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case 2:
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      break;
    case 3:
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
      break;
    default:
      break;
  }
  static const char* const kMethodNames[] = {"GET", "POST", "HEAD", "TRACE", "OPTIONS", "DELETE", "PUT"};
  std::string methodName = method >= 1 && method <= 7 ? kMethodNames[method - 1] : (method == -1 ? fCustomMethod : "");
  if (methodName.empty()) methodName = "GET";
  if (method != 1 && method != 2 && method != 3) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, methodName.c_str());
  if (hasBody || method == 2 || method == 7) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, fRequestBody.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(fRequestBody.size()));
  }

  curl_slist* headers = nullptr;
  auto add = [&headers](const std::string& line) { headers = curl_slist_append(headers, line.c_str()); };
  if (!fRequestHeader.IsHeaderSet("User-Agent")) add("User-Agent: " + UserAgent());
  if (!fRequestHeader.IsHeaderSet("Date")) add("Date: " + HTTPDateNow());
  add(std::string("Connection: ") + (fKeepAlive ? "Keep-Alive" : "Close"));
  // libcurl would otherwise label a body as form data and wait for a 100 answer.
  if (!fRequestHeader.IsHeaderSet("Content-Type")) add("Content-Type:");
  add("Expect:");
  for (const auto& field : fRequestHeader.GetFields()) {
    // The body's length and the connection's fate are the client's to say: a stale length from
    // the caller would leave the server waiting for bytes that never come.
    if (strcasecmp(field.first.c_str(), "Content-Length") == 0 || strcasecmp(field.first.c_str(), "Connection") == 0)
      continue;
    if (field.second.empty())
      add(field.first + ";");
    else
      add(field.first + ": " + field.second);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  char* location = nullptr;
  if (code == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    out.location = location;
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  if (code == CURLE_OK) return 0;
  if (out.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    fLastError = "The answer is larger than " + std::to_string(gMaxAnswerSize) + " bytes.";
    Close();
    return kHTTPErr_AnswerTooLarge;
  }
  fLastError = errorText[0] ? errorText : curl_easy_strerror(code);
  Close();
  return ErrorFromCurl(code);
}

void SetClientCertificatesFolder(const std::filesystem::path& folder) {
  gCertificatesFolder = folder;
  gCertificatesFolderSet = !folder.empty();
}

std::filesystem::path GetClientCertificatesFolder(const std::filesystem::path& defaultFolder) {
  if (!gCertificatesFolderSet) SetClientCertificatesFolder(defaultFolder);
  return gCertificatesFolder;
}
