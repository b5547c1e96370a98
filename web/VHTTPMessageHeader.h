#pragma once
// The header of one HTTP message as the HTTP client sends and reads it, and as a PHP script's
// header lines give it: fields by name (one entry a name, but for Set-Cookie), parsed from raw
// text and written back.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct VHTTPFieldNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class VHTTPMessageHeader {
 public:
  using Field = std::pair<std::string, std::string>;

  // A folded value (a line break followed by a blank) is kept whole; otherwise the value stops at
  // its first line break.
  void SetField(const std::string& name, const std::string& value, bool replace = true);
  bool HasField(const std::string& name) const;
  bool GetField(const std::string& name, std::string& value) const;
  void RemoveField(const std::string& name);
  // Every entry in name order.
  std::vector<Field> GetFields() const { return {fFields.begin(), fFields.end()}; }
  bool IsEmpty() const { return fFields.empty(); }

  int32_t GetContentLength() const;
  void SetContentLength(int32_t length);
  // False without Content-Type; the type is cut before ";" when a charset is named.
  bool GetContentType(std::string& type, std::string& charset) const;
  void SetContentType(const std::string& type, const std::string& charset, bool replace = true);
  void SetChunked();
  bool IsChunked() const;
  // A chunked header of a peer older than HTTP/1.1 loses its Transfer-Encoding.
  bool RemoveChunkedForOldPeer();
  void SetLastModifiedNow();
  // kind 0 now, -1 a day ago, 2 a day ahead, 3 ten years ahead.
  void SetExpires(int kind, bool replace = true);
  static std::string RFC822Time(int kind);

  // "name: value\r\n" for every entry.
  void ToText(std::string& text) const;
  // A status line, when there is one, and the field lines; the offset where a body would begin.
  size_t Parse(const char* bytes, size_t length);
  // Field lines alone, from begin to end: false when the empty line ended them (next is after
  // it), true when they stopped elsewhere (next is where).
  bool ParseFields(const char* begin, const char* end, const char*& next);
  // Every field goes; version, status and flags stay.
  void Clear() { fFields.clear(); }

  uint16_t GetVersion() const { return fVersion; }
  void SetVersion(uint16_t version) { fVersion = version; }
  bool HasStatusLine() const { return fStatusLineRead; }
  int32_t GetStatus() const { return fStatus; }
  void SetStatus(int32_t status) { fStatus = status; }

 private:
  uint16_t fVersion = 0x0100;
  bool fStatusLineRead = false;
  bool fChunkingRemoved = false;
  int32_t fStatus = 200;
  std::multimap<std::string, std::string, VHTTPFieldNameLess> fFields;
};
