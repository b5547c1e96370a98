#include "web/VHTTPMessageHeader.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/components/VHTTPMessage.h"

namespace {

bool IsHeaderBlank(char c) { return c == ' ' || c == '\t'; }
bool IsHeaderLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsHeaderNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ',' || c == '-' || c == '_' || c == '~';
}

// The value up to its first line break, unless a blank follows the break (a folded value).
std::string CutAtLineBreak(const std::string& value) {
  for (size_t i = 0; i < value.size(); ++i) {
    if (!IsHeaderLineEnd(value[i])) continue;
    size_t after = i + 1;
    if (value[i] == '\r' && after < value.size() && value[after] == '\n') ++after;
    if (after < value.size() && IsHeaderBlank(value[after])) return value;
    return value.substr(0, i);
  }
  return value;
}

}  // namespace

bool VHTTPFieldNameLess::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

void VHTTPMessageHeader::SetField(const std::string& name, const std::string& value, bool replace) {
  std::string kept = CutAtLineBreak(value);
  if (replace) {
    auto it = fFields.find(name);
    if (it != fFields.end()) {
      it->second = kept;
      return;
    }
  }
  fFields.emplace(name, kept);
}

bool VHTTPMessageHeader::HasField(const std::string& name) const { return fFields.find(name) != fFields.end(); }

bool VHTTPMessageHeader::GetField(const std::string& name, std::string& value) const {
  auto it = fFields.find(name);
  if (it == fFields.end()) {
    value.clear();
    return false;
  }
  value = it->second;
  return true;
}

void VHTTPMessageHeader::RemoveField(const std::string& name) {
  auto it = fFields.find(name);
  if (it != fFields.end()) fFields.erase(it);
}

int32_t VHTTPMessageHeader::GetContentLength() const {
  std::string value;
  if (!GetField("Content-Length", value)) return 0;
  return int32_t(strtol(value.c_str(), nullptr, 10));
}

void VHTTPMessageHeader::SetContentLength(int32_t length) { SetField("Content-Length", std::to_string(length), true); }

bool VHTTPMessageHeader::GetContentType(std::string& type, std::string& charset) const {
  charset.clear();
  if (!GetField("Content-Type", type)) return false;
  std::string lower = type;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find("charset=");
  if (at != std::string::npos) {
    charset = type.substr(at + 8);
    type = type.substr(0, type.find(';'));
  }
  return true;
}

void VHTTPMessageHeader::SetContentType(const std::string& type, const std::string& charset, bool replace) {
  SetField("Content-Type", charset.empty() ? type : type + "; charset=" + charset, replace);
}

void VHTTPMessageHeader::SetChunked() {
  fChunkingRemoved = true;
  SetField("Transfer-Encoding", "chunked", true);
}

bool VHTTPMessageHeader::IsChunked() const {
  if (fChunkingRemoved) return true;
  std::string value;
  return GetField("Transfer-Encoding", value) && strcasecmp(value.c_str(), "chunked") == 0;
}

bool VHTTPMessageHeader::RemoveChunkedForOldPeer() {
  if (!IsChunked() || fVersion >= 0x0110) return false;
  fChunkingRemoved = true;
  RemoveField("Transfer-Encoding");
  return true;
}

std::string VHTTPMessageHeader::RFC822Time(int kind) {
  std::time_t when = std::time(nullptr);
  if (kind == -1) when -= 86400;
  if (kind == 2) when += 86400;
  if (kind == 3) when += std::time_t(10) * 365 * 86400 + 2 * 86400;
  return nexa::FormatHTTPDate(int64_t(when));
}

void VHTTPMessageHeader::SetLastModifiedNow() { SetField("Last-Modified", RFC822Time(0), true); }

void VHTTPMessageHeader::SetExpires(int kind, bool replace) { SetField("Expires", RFC822Time(kind), replace); }

void VHTTPMessageHeader::ToText(std::string& text) const {
  for (const auto& field : fFields) text += field.first + ": " + field.second + "\r\n";
}

size_t VHTTPMessageHeader::Parse(const char* bytes, size_t length) {
  const char* p = bytes;
  const char* end = bytes + length;
  if (length > 8 && strncasecmp(bytes, "HTTP/", 5) == 0) {
    fStatusLineRead = true;
    uint16_t version = 0;
    if (memcmp(bytes + 5, "1.1", 3) == 0) version = 0x0110;
    else if (memcmp(bytes + 5, "1.0", 3) == 0) version = 0x0100;
    else if (memcmp(bytes + 5, "0.9", 3) == 0) version = 0x0090;
    if (version) {
      fVersion = version;
      p = bytes + 8;
      while (p < end && IsHeaderBlank(*p)) ++p;
      if (end - p >= 3 && std::isdigit(static_cast<unsigned char>(p[0])) &&
          std::isdigit(static_cast<unsigned char>(p[1])) && std::isdigit(static_cast<unsigned char>(p[2]))) {
        fStatus = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
        p += 3;
      }
      while (p < end && !IsHeaderLineEnd(*p)) ++p;
      while (p < end && IsHeaderLineEnd(*p)) ++p;
    }
  }
  const char* next = p;
  ParseFields(p, end, next);
  return size_t(next - bytes);
}

bool VHTTPMessageHeader::ParseFields(const char* begin, const char* end, const char*& next) {
  next = begin;
  size_t window = std::min<size_t>(150, size_t(end - begin));
  if (!memchr(begin, ':', window)) return false;
  const char* p = begin;
  while (p < end) {
    if (end - p >= 2 && IsHeaderLineEnd(p[0]) && IsHeaderLineEnd(p[1])) {
      next = p + 2;
      return false;
    }
    const char* nameStart = p;
    while (p < end && IsHeaderNameChar(*p)) ++p;
    if (p == nameStart || p >= end || *p != ':') break;
    std::string name(nameStart, p);
    ++p;
    while (p < end && IsHeaderBlank(*p)) ++p;
    const char* valueStart = p;
    while (p < end && !IsHeaderLineEnd(*p)) ++p;
    std::string value(valueStart, p);
    if (name == "Set-Cookie")
      fFields.emplace(name, value);
    else
      SetField(name, value, true);
    for (int i = 0; i < 2 && p < end && IsHeaderLineEnd(*p); ++i) ++p;
  }
  next = p;
  return true;
}
