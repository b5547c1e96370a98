#pragma once
// The 8-bit strings, in the Mac or the ANSI set: in place (a length byte, the bytes, a zero
// byte) of at most 255 characters, and texts of any length in a handle.
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

class VByteString : public VString {
 public:
  bool IsUnicode() const override { return false; }
  sWORD GetCharSize() const override { return 1; }
  QZ_STRING_EDITING_OVERRIDES;
  sLONG FindChar(UniChar unit, sLONG start, bool backwards) const override;
  UniChar GetCharAt(sLONG position) const override;
  void SetCharAt(sLONG position, UniChar unit) override;

  // Appends count bytes of the string's own set, cut at the maximum length.
  void AppendBytes(const uBYTE* bytes, sLONG count);

 protected:
  // Appends bytes of a set (-1 the own one), converted to the own set.
  void AppendInSet(const uBYTE* bytes, sLONG count, sLONG charSet);
  // The bytes of UTF-16 units in the own set, appended.
  void AppendUnits(const UniChar* units, sLONG count, VIntlMgr* converter);
  // The own set's bytes of one unit; 0 when none.
  sLONG UnitToOwnBytes(UniChar unit, uBYTE* out) const;
};

class VMacString : public VByteString {
 public:
  bool IsAnsi() const override { return false; }
  bool IsMac() const override { return true; }
  sLONG GetCharSet() const override { return kCharSetMac; }
};

class VAnsiString : public VByteString {
 public:
  bool IsAnsi() const override { return true; }
  bool IsMac() const override { return false; }
  sLONG GetCharSet() const override { return kCharSetAnsi; }
};

// The storage shared by the in-place 8-bit strings of both sets.
template <class TBase, sLONG Kind>
class VByteStrInMem : public TBase {
 public:
  VByteStrInMem(uBYTE* buffer, sLONG capacity, bool clear) : fBuffer(buffer) {
    this->fMaxLength = capacity > 255 ? 255 : capacity;
    this->fNull = false;
    if (clear) this->Clear();
  }
  VValue* Clone() const override { return new (std::nothrow) VByteStrInMem(fBuffer, this->fMaxLength, false); }
  bool IsText() const override { return false; }
  sLONG GetStringKind() const override { return Kind; }
  void SetEmpty(bool) override { fBuffer[0] = fBuffer[1] = 0; }
  sLONG GetLength() const override { return fBuffer[0]; }
  void NullTerminate() override { fBuffer[fBuffer[0] + 1] = 0; }
  void* LockData() const override { return fBuffer + 1; }
  bool SetLength(sLONG count) override {
    if (count < 0 || count > this->fMaxLength) return false;
    fBuffer[0] = uBYTE(count);
    fBuffer[count + 1] = 0;
    return true;
  }

 protected:
  uBYTE* fBuffer;
};

using VMacStrInMem = VByteStrInMem<VMacString, kStringMacInPlace>;
using VAnsiStrInMem = VByteStrInMem<VAnsiString, kStringAnsiInPlace>;

template <sLONG N>
class VMacStr : public VMacStrInMem {
  static_assert(N > 0 && N <= 255);

 public:
  VMacStr() : VMacStrInMem(fStorage, N, true) {}
  explicit VMacStr(const VString& text) : VMacStrInMem(fStorage, N, true) { FromString(text); }
  VValue* Clone() const override {
    auto* copy = new (std::nothrow) VMacStr<N>;
    if (copy) copy->AssignValue(*this);
    return copy;
  }

 private:
  uBYTE fStorage[N + 2];
};

template <sLONG N>
class VAnsiStr : public VAnsiStrInMem {
  static_assert(N > 0 && N <= 255);

 public:
  VAnsiStr() : VAnsiStrInMem(fStorage, N, true) {}
  explicit VAnsiStr(const VString& text) : VAnsiStrInMem(fStorage, N, true) { FromString(text); }
  VValue* Clone() const override {
    auto* copy = new (std::nothrow) VAnsiStr<N>;
    if (copy) copy->AssignValue(*this);
    return copy;
  }

 private:
  uBYTE fStorage[N + 2];
};

// The handle storage shared by the 8-bit texts: the bytes and one zero byte.
template <class TBase, sLONG Kind, sLONG EmptySize>
class VByteText : public TBase {
 public:
  VByteText();
  VByteText(const VByteText& other);
  explicit VByteText(const VString& text);
  VByteText(VHandle handle, bool borrowed);
  ~VByteText() override;
  void CopyText(const VByteText& other);

  VValue* Clone() const override { return new (std::nothrow) VByteText(*this); }
  bool IsText() const override { return true; }
  sLONG GetStringKind() const override { return Kind; }
  QZ_HANDLE_TEXT_OVERRIDES;

 private:
  sLONG fLength = 0;
  VHandle fHandle = nullptr;
  sLONG fBorrowed = 0;
};

// The Mac text starts with a 2-byte handle, the ANSI one with an empty handle.
using VMacText = VByteText<VMacString, kStringMacText, 2>;
using VAnsiText = VByteText<VAnsiString, kStringAnsiText, 1>;
extern template class VByteText<VMacString, kStringMacText, 2>;
extern template class VByteText<VAnsiString, kStringAnsiText, 1>;

}  // namespace oldbox
