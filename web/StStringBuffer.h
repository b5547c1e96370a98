#pragma once
// The text buffer of WSDL documents and SOAP envelopes: UTF-8 bytes appended piece by piece.
#include <string>

#include "platform/fundus/VString.h"

// The text as XML character data or attribute value: the markup characters as entities and a
// carriage return as "&#13;", which a parser would otherwise read as a line feed (the platform's
// line end is CR).
nexa::VString XMLEscaped(const nexa::VString& text);

// The first character of the text that XML 1.0 cannot carry at all (a control other than tab,
// line feed and carriage return, U+FFFE, U+FFFF, a lone surrogate), or 0 when there is none.
char32_t FirstCharacterXMLCannotCarry(const nexa::VString& text);

class StStringBuffer {
 public:
  StStringBuffer& AppendCString(const char* bytes, nexa::sLONG length = -1);
  StStringBuffer& AppendString(const nexa::VString& text);
  // The text escaped once for XML (XMLEscaped).
  StStringBuffer& AppendXMLEscaped(const nexa::VString& text);
  StStringBuffer& AppendLong(nexa::sLONG value);
  StStringBuffer& AppendBuffer(const StStringBuffer& other);
  StStringBuffer& AppendBase64(const void* bytes, size_t length);
  StStringBuffer& AppendBytes(const void* bytes, size_t length);

  const std::string& GetBytes() const { return fBytes; }
  size_t GetLength() const { return fBytes.size(); }
  bool IsEmpty() const { return fBytes.empty(); }
  std::string Take() { return std::move(fBytes); }

 private:
  std::string fBytes;
};
