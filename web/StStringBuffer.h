#pragma once
// The text buffer of WSDL documents and SOAP envelopes: UTF-8 bytes appended piece by piece.
#include <string>

#include "platform/fundus/VString.h"

class StStringBuffer {
 public:
  StStringBuffer& AppendCString(const char* bytes, nexa::sLONG length = -1);
  StStringBuffer& AppendString(const nexa::VString& text);
  // The text escaped once for XML.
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
