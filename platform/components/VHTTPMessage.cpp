#include "platform/components/VHTTPMessage.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/fundus/VString.h"
#include "platform/fundus/VURLText.h"

namespace nexa {

namespace {

std::string TrimmedText(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return text.size() >= n && ::strncasecmp(text.data(), prefix, n) == 0;
}

// The value of a parameter ("charset", "boundary", "name"...) of a header value; quotes removed.
std::string HeaderParameter(const std::string& value, const std::string& name) {
  size_t at = 0;
  while ((at = value.find(';', at)) != std::string::npos) {
    ++at;
    size_t eq = value.find('=', at);
    if (eq == std::string::npos) break;
    if (Lower(TrimmedText(value.substr(at, eq - at))) != name) continue;
    size_t start = eq + 1;
    while (start < value.size() && value[start] == ' ') ++start;
    if (start < value.size() && value[start] == '"') {
      size_t close = value.find('"', start + 1);
      return value.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    }
    size_t end = value.find(';', start);
    return TrimmedText(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return {};
}

std::string MediaTypeOf(const std::string& contentType) {
  return Lower(TrimmedText(contentType.substr(0, contentType.find(';'))));
}

bool IsTextualMediaType(const std::string& type) {
  return type.empty() || type.rfind("text/", 0) == 0 || type.find("/json") != std::string::npos ||
         type.find("/javascript") != std::string::npos || type.find("/xml") != std::string::npos ||
         type.find("+xml") != std::string::npos || type == "application/x-www-form-urlencoded";
}

void ParseURLEncoded(const std::string& body, std::vector<VMIMEPart>& out) {
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find('&', at);
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) {
      if (end == body.size()) break;
      continue;
    }
    size_t eq = pair.find('=');
    VMIMEPart part;
    part.name = DecodeURLComponent(pair.substr(0, eq), true);
    part.data = eq == std::string::npos ? std::string() : DecodeURLComponent(pair.substr(eq + 1), true);
    out.push_back(std::move(part));
    if (end == body.size()) break;
  }
}

void ParseMultipart(const std::string& body, const std::string& boundary, std::vector<VMIMEPart>& out) {
  if (boundary.empty()) return;
  const std::string delimiter = "--" + boundary;
  size_t at = body.find(delimiter);
  while (at != std::string::npos) {
    at += delimiter.size();
    if (body.compare(at, 2, "--") == 0) break;  // the closing delimiter
    if (body.compare(at, 2, "\r\n") == 0) at += 2;
    size_t headersEnd = body.find("\r\n\r\n", at);
    if (headersEnd == std::string::npos) break;
    VHTTPHeader headers;
    headers.FromText(body.substr(at, headersEnd - at));
    size_t dataStart = headersEnd + 4;
    size_t next = body.find("\r\n" + delimiter, dataStart);
    if (next == std::string::npos) break;
    VMIMEPart part;
    std::string disposition = headers.GetHeaderValue("Content-Disposition");
    part.name = HeaderParameter(disposition, "name");
    part.fileName = HeaderParameter(disposition, "filename");
    std::string type = headers.GetHeaderValue("Content-Type");
    part.mediaType = MediaTypeOf(type);
    part.charset = HeaderParameter(type, "charset");
    part.data = body.substr(dataStart, next - dataStart);
    part.kind = part.fileName.empty() || IsTextualMediaType(part.mediaType) ? 2 : 1;
    if (!part.fileName.empty() && part.mediaType.empty()) part.kind = 1;
    out.push_back(std::move(part));
    at = next + 2;
  }
}

}  // namespace

std::string DecodeURLComponent(const std::string& text, bool plusIsBlank) {
  return nexa::DecodeURLBytes(text, plusIsBlank);
}

const char* GetHTTPStatusText(sLONG status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string FormatHTTPDate(int64_t unixSeconds) {
  std::time_t t = std::time_t(unixSeconds);
  std::tm tm {};
  ::gmtime_r(&t, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buffer;
}

// --- request -----------------------------------------------------------------------------------

VHTTPRequest::VHTTPRequest() = default;
VHTTPRequest::~VHTTPRequest() = default;

void VHTTPRequest::Init(std::string method, std::string target, std::string version, VHTTPHeader headers,
                        std::string body, std::string peer, std::string local, uint16_t localPort, bool secure) {
  fMethod = std::move(method);
  fURL = std::move(target);
  fVersion = std::move(version);
  fHeaders = std::move(headers);
  fBody = std::move(body);
  fPeerAddress = std::move(peer);
  fLocalAddress = std::move(local);
  fLocalPort = localPort;
  fSecure = secure;
  size_t q = fURL.find('?');
  fPath = DecodeURLComponent(fURL.substr(0, q), false);
  fQuery = q == std::string::npos ? std::string() : fURL.substr(q + 1);
  ParseAuthorization();
}

std::string VHTTPRequest::GetRequestLine() const { return fMethod + " " + fURL + " " + fVersion; }

void VHTTPRequest::ParseAuthorization() {
  std::string value;
  if (!fHeaders.GetHeaderValue(kHTTPHeader_Authorization, value)) return;
  value = TrimmedText(value);
  if (StartsWithNoCase(value, "Basic ")) {
    std::vector<char> bytes;
    if (!VString(TrimmedText(value.substr(6)).c_str()).DecodeBase64(bytes)) return;
    std::string pair(bytes.begin(), bytes.end());
    size_t colon = pair.find(':');
    if (colon == std::string::npos) return;
    fAuthKind = kHTTPAuth_Basic;
    fAuthUser = pair.substr(0, colon);
    fAuthPassword = pair.substr(colon + 1);
  } else if (StartsWithNoCase(value, "Digest ")) {
    // name=value pairs separated by commas; quoted values may hold commas.
    size_t at = 7;
    while (at < value.size()) {
      while (at < value.size() && (value[at] == ' ' || value[at] == ',')) ++at;
      size_t eq = value.find('=', at);
      if (eq == std::string::npos) break;
      std::string name = Lower(TrimmedText(value.substr(at, eq - at)));
      at = eq + 1;
      std::string v;
      if (at < value.size() && value[at] == '"') {
        for (++at; at < value.size() && value[at] != '"'; ++at) {
          if (value[at] == '\\' && at + 1 < value.size()) ++at;
          v += value[at];
        }
        ++at;
      } else {
        size_t end = value.find(',', at);
        v = TrimmedText(value.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? value.size() : end;
      }
      fDigestFields.emplace_back(name, v);
    }
    fAuthKind = kHTTPAuth_Digest;
    fAuthUser = GetAuthenticationField("username");
  }
}

void VHTTPRequest::GetAuthenticationInfo(std::string& user, std::string& password, sLONG& kind) const {
  user = fAuthUser;
  password = fAuthPassword;
  kind = fAuthKind;
}

std::string VHTTPRequest::GetAuthenticationField(const std::string& name) const {
  std::string key = Lower(name);
  for (const auto& f : fDigestFields)
    if (f.first == key) return f.second;
  return {};
}

bool VHTTPRequest::GetCookie(const std::string& name, std::string& value) const {
  for (const VHTTPHeader::Field& f : fHeaders.GetFields()) {
    if (!VHTTPHeader::EqualNames(f.first, "Cookie")) continue;
    size_t at = 0;
    const std::string& text = f.second;
    while (at < text.size()) {
      size_t end = text.find(';', at);
      if (end == std::string::npos) end = text.size();
      std::string pair = TrimmedText(text.substr(at, end - at));
      at = end + 1;
      size_t eq = pair.find('=');
      if (eq != std::string::npos && pair.compare(0, eq, name) == 0 && eq == name.size()) {
        value = pair.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return true;
      }
    }
  }
  return false;
}

std::string VHTTPRequest::GetContentMediaType() const { return MediaTypeOf(fHeaders.GetHeaderValue("Content-Type")); }

std::string VHTTPRequest::GetContentCharset() const {
  return HeaderParameter(fHeaders.GetHeaderValue("Content-Type"), "charset");
}

const std::vector<VMIMEPart>& VHTTPRequest::GetFormData() const {
  std::call_once(fFormOnce, [this] {
    std::string type = fHeaders.GetHeaderValue("Content-Type");
    std::string media = MediaTypeOf(type);
    if (media == "application/x-www-form-urlencoded")
      ParseURLEncoded(fBody, fForm);
    else if (media == "multipart/form-data")
      ParseMultipart(fBody, HeaderParameter(type, "boundary"), fForm);
  });
  return fForm;
}

// --- response ----------------------------------------------------------------------------------

VHTTPResponse::VHTTPResponse(VHTTPRequest* request, VHTTPVirtualHost* host) : fRequest(request), fHost(host) {}
VHTTPResponse::~VHTTPResponse() = default;

void VHTTPResponse::SetBody(std::string bytes) { fBody = std::move(bytes); }
void VHTTPResponse::AppendBody(const std::string& bytes) { fBody += bytes; }

void VHTTPResponse::SetContentLengthHeader(int64_t length) { fHeaders.SetHeaderValue("Content-Length", std::to_string(length)); }

void VHTTPResponse::SetContentTypeHeader(const std::string& mediaType, const std::string& charset) {
  if (charset.empty()) {
    fHeaders.SetHeaderValue("Content-Type", mediaType);
    return;
  }
  std::string value;
  value.reserve(mediaType.size() + charset.size() + 10);
  value.append(mediaType).append("; charset=").append(charset);
  fHeaders.SetHeaderValue("Content-Type", value);
}

void VHTTPResponse::GetContentTypeHeader(std::string& mediaType, std::string& charset) const {
  std::string value = fHeaders.GetHeaderValue("Content-Type");
  mediaType = MediaTypeOf(value);
  charset = HeaderParameter(value, "charset");
}

void VHTTPResponse::SetExpiresHeader(sLONG seconds) {
  // Most answers that set it expire at once: each thread formats the date once a second.
  thread_local int64_t formattedAt = -1;
  thread_local std::string formatted;
  const int64_t when = int64_t(std::time(nullptr)) + seconds;
  if (when != formattedAt) {
    formatted = FormatHTTPDate(when);
    formattedAt = when;
  }
  fHeaders.SetHeaderValue(kHTTPHeader_Expires, formatted);
}

void VHTTPResponse::AllowCompression(bool allow, sLONG minSize, sLONG maxSize) {
  fCompress = allow;
  fCompressMin = minSize;
  fCompressMax = maxSize;
}

void VHTTPResponse::AddCookie(const std::string& name, const std::string& value, const std::string& comment,
                              const std::string& domain, const std::string& path, bool secure, bool httpOnly,
                              sLONG maxAge, bool ieForm) {
  // Written in one buffer: a session's cookie goes with every answer of a new session.
  std::string cookie;
  cookie.reserve(name.size() + value.size() + comment.size() + domain.size() + path.size() + 80);
  auto put = [&cookie](const char* label, const std::string& s) {
    cookie += label;
    for (char c : s)
      if (c != ';' && c != '\r' && c != '\n' && c != ',') cookie += c;
  };
  put("", name);
  put("=", value);
  if (!comment.empty()) put("; Comment=", comment);
  if (!domain.empty()) put("; Domain=", domain);
  if (path.empty()) cookie += "; Path=/";
  else put("; Path=", path);
  if (ieForm) {
    cookie += "; Expires=";
    cookie += FormatHTTPDate(int64_t(std::time(nullptr)) + maxAge);
  } else {
    cookie += "; Max-Age=";
    cookie += std::to_string(maxAge);
  }
  if (secure) cookie += "; Secure";
  if (httpOnly) cookie += "; HttpOnly";
  // Not sent with requests another site makes (a form posted from elsewhere), but with the
  // links that lead here.
  cookie += "; SameSite=Lax";
  fHeaders.SetHeaderValue("Set-Cookie", cookie, false);
}

void VHTTPResponse::RemoveCookie(const std::string& name) {
  std::vector<VHTTPHeader::Field> kept;
  bool removed = false;
  for (const VHTTPHeader::Field& f : fHeaders.GetFields()) {
    if (VHTTPHeader::EqualNames(f.first, "Set-Cookie") && f.second.compare(0, name.size() + 1, name + "=") == 0) {
      removed = true;
      continue;
    }
    if (VHTTPHeader::EqualNames(f.first, "Set-Cookie")) kept.push_back(f);
  }
  if (!removed) return;
  fHeaders.RemoveHeader("Set-Cookie");
  for (const VHTTPHeader::Field& f : kept) fHeaders.SetHeaderValue(f.first, f.second, false);
}

bool VHTTPResponse::IsCookieSet(const std::string& name) const {
  for (const VHTTPHeader::Field& f : fHeaders.GetFields())
    if (VHTTPHeader::EqualNames(f.first, "Set-Cookie") && f.second.compare(0, name.size() + 1, name + "=") == 0)
      return true;
  return false;
}

void VHTTPResponse::ReplyWithStatusCode(sLONG status) {
  fStatus = status;
  if (!fBody.empty()) return;
  std::string text = std::to_string(status) + " " + GetHTTPStatusText(status);
  fBody = "<html><head><title>" + text + "</title></head><body><h1>" + text + "</h1></body></html>";
  SetContentTypeHeader("text/html", "UTF-8");
}

}  // namespace nexa
