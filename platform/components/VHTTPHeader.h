#pragma once
// The header fields of an HTTP request or answer: ordered, names compared without case, and a few
// fields also reached by the engine's header codes.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fundus/Kernel.h"

namespace nexa {

// The engine's codes of the header fields the program names by number.
enum EHTTPHeaderCode : sLONG {
  kHTTPHeader_Authorization = 5,
  kHTTPHeader_ContentType = 7,
  kHTTPHeader_ContentLength = 8,
  kHTTPHeader_Cookie = 9,
  kHTTPHeader_Host = 12,
  kHTTPHeader_Location = 16,
  kHTTPHeader_UserAgent = 20,
  kHTTPHeader_WWWAuthenticate = 22,
  kHTTPHeader_Allow = 23,
  kHTTPHeader_ContentRange = 34,
  kHTTPHeader_Expires = 35,
  kHTTPHeader_LastModified = 36,
  kHTTPHeader_CacheControl = 38,
};

class VHTTPHeader {
 public:
  using Field = std::pair<std::string, std::string>;

  // The name of a header code; empty for a code the engine does not know.
  static const char* GetHeaderName(sLONG code);
  // Views, so that a name written as a literal is compared without making a string of it.
  static bool EqualNames(std::string_view a, std::string_view b);

  bool GetHeaderValue(const std::string& name, std::string& out) const;
  bool GetHeaderValue(sLONG code, std::string& out) const;
  std::string GetHeaderValue(const std::string& name) const;
  // Replaces the first field of that name and drops the others, or adds one at the end.
  void SetHeaderValue(const std::string& name, const std::string& value, bool replace = true);
  void SetHeaderValue(sLONG code, const std::string& value, bool replace = true);
  bool IsHeaderSet(const std::string& name) const;
  bool IsHeaderSet(sLONG code) const;
  void RemoveHeader(const std::string& name);
  void RemoveHeader(sLONG code);
  void Clear() { fFields.clear(); }

  const std::vector<Field>& GetFields() const { return fFields; }
  // "Name: value" lines, each ended by CR LF.
  std::string ToText() const;
  // Parses "Name: value" lines (CR LF or LF); a line without a colon after its first character
  // makes the whole text refused and nothing is changed. Set-Cookie lines are added, the others
  // replace.
  bool FromText(const std::string& text);

 private:
  std::vector<Field> fFields;
};

}  // namespace nexa
