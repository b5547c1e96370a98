#pragma once
// Reads the fields of a legacy object record by offset, in the writer's byte order. A field that
// lies past the end of the record reads as zeros, so a damaged record never reads outside itself.
#include <cstring>

#include "legacy/compat/LegacyRect.h"
#include "legacy/compat/MacCharset.h"

class LegacyRecord {
 public:
  LegacyRecord(const nexa::uBYTE* data, nexa::sLONG length) : fData(data), fLength(length < 0 ? 0 : length) {}
  nexa::sLONG Length() const { return fLength; }
  void Bytes(nexa::sLONG at, void* out, nexa::sLONG count) const {
    std::memset(out, 0, size_t(count));
    if (at >= 0 && count >= 0 && at <= fLength - count) std::memcpy(out, fData + at, size_t(count));
  }
  nexa::uBYTE Byte(nexa::sLONG at) const { return Get<nexa::uBYTE>(at); }
  nexa::sWORD Word(nexa::sLONG at) const { return Get<nexa::sWORD>(at); }
  nexa::sLONG Long(nexa::sLONG at) const { return Get<nexa::sLONG>(at); }
  LegacyRect Rect(nexa::sLONG at) const { return LegacyRect{Word(at), Word(at + 2), Word(at + 4), Word(at + 6)}; }
  // The Pascal string at the offset (legacy character set) and the offset after it; false when it
  // runs past the record.
  bool PString(nexa::sLONG at, nexa::VString& out, nexa::sLONG* outEnd = nullptr) const {
    out.Clear();
    if (at < 0 || at >= fLength) return false;
    nexa::sLONG length = fData[at];
    if (at + 1 + length > fLength) return false;
    MacStringToVString(fData + at + 1, length, out);
    if (outEnd) *outEnd = at + 1 + length;
    return true;
  }
  const nexa::uBYTE* Data() const { return fData; }

 private:
  template <class T>
  T Get(nexa::sLONG at) const {
    T v{};
    Bytes(at, &v, sizeof v);
    return v;
  }
  const nexa::uBYTE* fData;
  nexa::sLONG fLength;
};
