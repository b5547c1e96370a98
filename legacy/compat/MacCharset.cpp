#include "legacy/compat/MacCharset.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include "app/base/QzApplicationFlags.h"

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

std::mutex gNameLock;
std::string gCharsetName = "macintosh";
unsigned gCharsetGeneration = 0;

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// One converter per thread, reopened when the charset changes.
UConverter* Converter() {
  thread_local std::unique_ptr<UConverter, ConverterCloser> tConverter;
  thread_local unsigned tGeneration = ~0u;
  std::string name;
  unsigned generation;
  {
    std::lock_guard<std::mutex> lock(gNameLock);
    name = gCharsetName;
    generation = gCharsetGeneration;
  }
  if (!tConverter || tGeneration != generation) {
    UErrorCode status = U_ZERO_ERROR;
    tConverter.reset(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) tConverter.reset();
    tGeneration = generation;
  }
  if (tConverter) ucnv_reset(tConverter.get());
  return tConverter.get();
}

}  // namespace

void SetMacCharsetName(const char* icuName) {
  std::lock_guard<std::mutex> lock(gNameLock);
  gCharsetName = icuName ? icuName : "macintosh";
  ++gCharsetGeneration;
}

const char* GetMacCharsetName() {
  std::lock_guard<std::mutex> lock(gNameLock);
  thread_local std::string copy;
  copy = gCharsetName;
  return copy.c_str();
}

bool MacStringToVString(const void* bytes, sLONG count, VString& out) {
  out.Clear();
  if (count <= 0) return true;
  UConverter* cnv = Converter();
  if (!cnv) return false;
  // Every byte gives at most two UTF-16 units.
  UniChar* dest = out.GetCPointerForWrite(count * 2);
  if (!dest) return false;
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(cnv, dest, count * 2, static_cast<const char*>(bytes), count, &status);
  if (U_FAILURE(status) || n > count * 2) {
    out.Clear();
    return false;
  }
  out.Validate(n);
  return true;
}

bool VStringToMacBytes(const VString& text, std::string& out, sLONG maxBytes) {
  out.clear();
  if (text.IsEmpty() || maxBytes == 0) return true;
  UConverter* cnv = Converter();
  if (!cnv) return false;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
  ucnv_setSubstChars(cnv, "?", 1, &status);
  if (U_FAILURE(status)) return false;
  // Every character takes at least one byte: a bounded conversion needs only the first ones.
  const UniChar* source = text.GetCPointer();
  sLONG units = text.GetLength();
  if (maxBytes > 0 && units > maxBytes + 2) {
    units = maxBytes + 2;
    if (U16_IS_LEAD(source[units - 1])) --units;
  }
  size_t room = size_t(units) * size_t(ucnv_getMaxCharSize(cnv));
  out.resize(room);
  std::vector<int32_t> offsets(room);
  char* target = out.data();
  const UniChar* s = source;
  ucnv_fromUnicode(cnv, &target, out.data() + room, &s, source + units, offsets.data(), true, &status);
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  size_t length = size_t(target - out.data());
  if (maxBytes > 0 && length > size_t(maxBytes)) {
    // The bytes of one character share its source offset: never keep part of one.
    length = size_t(maxBytes);
    while (length > 0 && offsets[length] == offsets[length - 1]) --length;
  }
  out.resize(length);
  return true;
}

void VStringToMacString(const VString& text, uint8_t* pstring, sLONG capacity) {
  if (capacity <= 0) return;
  if (capacity > 256) capacity = 256;
  std::string bytes;
  VStringToMacBytes(text, bytes, capacity - 1);
  pstring[0] = uint8_t(bytes.size());
  std::memcpy(pstring + 1, bytes.data(), bytes.size());
}

sLONG GetFirstCharCode(const void* bytes, sLONG count) {
  if (count <= 0) return 0;
  uint8_t first = *static_cast<const uint8_t*>(bytes);
  if (first < 128) return first;
  VString s;
  if (!MacStringToVString(bytes, count < 4 ? count : 4, s) || s.IsEmpty()) return first;
  return s[0];
}

void SetMacStringLength(uint8_t* pstring, sLONG length) {
  if (length < 0) length = 0;
  if (length > 255) length = 255;
  if (!IsNonRomanScript() || length >= pstring[0]) {
    pstring[0] = uint8_t(length);
    return;
  }
  VString text;
  if (!MacStringToVString(pstring + 1, pstring[0], text)) {
    pstring[0] = uint8_t(length);
    return;
  }
  VStringToMacString(text, pstring, length + 1);
}
