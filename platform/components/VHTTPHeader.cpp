#include "platform/components/VHTTPHeader.h"

#include <strings.h>

namespace nexa {

namespace {

struct CodeName {
  sLONG code;
  const char* name;
};

constexpr CodeName kCodes[] = {
    {kHTTPHeader_Authorization, "Authorization"}, {kHTTPHeader_ContentType, "Content-Type"},
    {kHTTPHeader_ContentLength, "Content-Length"}, {kHTTPHeader_Cookie, "Cookie"},
    {kHTTPHeader_Host, "Host"},                   {kHTTPHeader_Location, "Location"},
    {kHTTPHeader_UserAgent, "User-Agent"},         {kHTTPHeader_WWWAuthenticate, "WWW-Authenticate"},
    {kHTTPHeader_Allow, "Allow"},                 {kHTTPHeader_ContentRange, "Content-Range"},
    {kHTTPHeader_Expires, "Expires"},             {kHTTPHeader_LastModified, "Last-Modified"},
    {kHTTPHeader_CacheControl, "Cache-Control"},
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

const char* VHTTPHeader::GetHeaderName(sLONG code) {
  for (const CodeName& c : kCodes)
    if (c.code == code) return c.name;
  return "";
}

bool VHTTPHeader::EqualNames(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool VHTTPHeader::GetHeaderValue(const std::string& name, std::string& out) const {
  for (const Field& f : fFields)
    if (EqualNames(f.first, name)) {
      out = f.second;
      return true;
    }
  return false;
}

bool VHTTPHeader::GetHeaderValue(sLONG code, std::string& out) const {
  const char* name = GetHeaderName(code);
  return *name && GetHeaderValue(std::string(name), out);
}

std::string VHTTPHeader::GetHeaderValue(const std::string& name) const {
  std::string value;
  GetHeaderValue(name, value);
  return value;
}

void VHTTPHeader::SetHeaderValue(const std::string& name, const std::string& value, bool replace) {
  if (name.empty()) return;
  // A value never carries a line break into the answer. Most have none: copied whole.
  std::string clean;
  if (value.find('\r') == std::string::npos && value.find('\n') == std::string::npos) {
    clean = value;
  } else {
    clean.reserve(value.size());
    for (char c : value)
      if (c != '\r' && c != '\n') clean += c;
  }
  if (replace) {
    bool done = false;
    for (auto it = fFields.begin(); it != fFields.end();) {
      if (!EqualNames(it->first, name)) {
        ++it;
      } else if (!done) {
        it->second = std::move(clean);
        done = true;
        ++it;
      } else {
        it = fFields.erase(it);
      }
    }
    if (done) return;
  }
  // An answer sets a few fields: room for them at once rather than growing by one, two, four.
  if (fFields.empty()) fFields.reserve(8);
  fFields.emplace_back(name, std::move(clean));
}

void VHTTPHeader::SetHeaderValue(sLONG code, const std::string& value, bool replace) {
  const char* name = GetHeaderName(code);
  if (*name) SetHeaderValue(std::string(name), value, replace);
}

bool VHTTPHeader::IsHeaderSet(const std::string& name) const {
  for (const Field& f : fFields)
    if (EqualNames(f.first, name)) return true;
  return false;
}

bool VHTTPHeader::IsHeaderSet(sLONG code) const {
  const char* name = GetHeaderName(code);
  return *name && IsHeaderSet(std::string(name));
}

void VHTTPHeader::RemoveHeader(const std::string& name) {
  for (auto it = fFields.begin(); it != fFields.end();) it = EqualNames(it->first, name) ? fFields.erase(it) : it + 1;
}

void VHTTPHeader::RemoveHeader(sLONG code) {
  const char* name = GetHeaderName(code);
  if (*name) RemoveHeader(std::string(name));
}

std::string VHTTPHeader::ToText() const {
  std::string out;
  for (const Field& f : fFields) out.append(f.first).append(": ").append(f.second).append("\r\n");
  return out;
}

bool VHTTPHeader::FromText(const std::string& text) {
  std::vector<Field> parsed;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    parsed.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  for (const Field& f : parsed) SetHeaderValue(f.first, f.second, !EqualNames(f.first, "Set-Cookie"));
  return true;
}

}  // namespace nexa
