#include "web/StStringBuffer.h"

#include <cstring>

StStringBuffer& StStringBuffer::AppendCString(const char* bytes, nexa::sLONG length) {
  if (bytes) fBytes.append(bytes, length < 0 ? std::strlen(bytes) : size_t(length));
  return *this;
}

StStringBuffer& StStringBuffer::AppendString(const nexa::VString& text) {
  fBytes += text.ToUTF8();
  return *this;
}

StStringBuffer& StStringBuffer::AppendXMLEscaped(const nexa::VString& text) {
  nexa::VString copy(text);
  return AppendString(copy.TranscodeToXML(false));
}

StStringBuffer& StStringBuffer::AppendLong(nexa::sLONG value) {
  fBytes += std::to_string(value);
  return *this;
}

StStringBuffer& StStringBuffer::AppendBuffer(const StStringBuffer& other) {
  fBytes += other.fBytes;
  return *this;
}

StStringBuffer& StStringBuffer::AppendBase64(const void* bytes, size_t length) {
  if (length == 0) return *this;
  nexa::VString encoded;
  return AppendString(encoded.EncodeBase64(bytes, nexa::VSize(length)));
}

StStringBuffer& StStringBuffer::AppendBytes(const void* bytes, size_t length) {
  if (bytes) fBytes.append(static_cast<const char*>(bytes), length);
  return *this;
}
