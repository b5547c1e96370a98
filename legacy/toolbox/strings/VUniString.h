#pragma once
// The UTF-16 strings: in place (a length unit, the units, a zero unit) of fixed capacity, and
// texts of any length in a handle.
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

class VUniString : public VString {
 public:
  bool IsUnicode() const override { return true; }
  bool IsAnsi() const override { return false; }
  bool IsMac() const override { return false; }
  sLONG GetCharSet() const override { return kCharSetUTF16; }
  sWORD GetCharSize() const override { return 2; }
  QZ_STRING_EDITING_OVERRIDES;
  sLONG Find(const VString& text, sLONG start, bool flag) const override;
  sLONG FindChar(UniChar unit, sLONG start, bool backwards) const override;
  UniChar GetCharAt(sLONG position) const override;
  void SetCharAt(sLONG position, UniChar unit) override;
  // Appends a block of bytes: UTF-16 (set 2 or -1), or Mac, ANSI, UTF-8 converted.
  void AppendBlock(const void* address, sLONG byteCount, sLONG charSet);

  // Appends count units, cut at the maximum length.
  void AppendUnits(const UniChar* units, sLONG count);

 protected:
  // Appends count bytes of an 8-bit set or UTF-8, converted.
  bool AppendConverted(const uBYTE* bytes, sLONG count, sLONG charSet, VIntlMgr* converter);
};

class VStrInMem : public VUniString {
 public:
  // The buffer holds capacity + 2 units; capacity at most 65535.
  VStrInMem(UniChar* buffer, sLONG capacity, bool clear);
  VValue* Clone() const override;
  bool IsText() const override { return false; }
  sLONG GetStringKind() const override { return kStringUniInPlace; }
  void SetEmpty(bool shrink) override;
  sLONG GetLength() const override { return fBuffer[0]; }
  void NullTerminate() override { fBuffer[fBuffer[0] + 1] = 0; }
  void* LockData() const override { return fBuffer + 1; }
  bool SetLength(sLONG count) override;

 protected:
  UniChar* fBuffer;
};

template <sLONG N>
class VStr : public VStrInMem {
  static_assert(N > 0 && N <= 65535);

 public:
  VStr() : VStrInMem(fStorage, N, true) {}
  explicit VStr(const VString& text) : VStrInMem(fStorage, N, true) { FromString(text); }
  VValue* Clone() const override {
    auto* copy = new (std::nothrow) VStr<N>;
    if (copy) copy->AssignValue(*this);
    return copy;
  }

 private:
  UniChar fStorage[N + 2];
};

class VText : public VUniString {
 public:
  VText();
  VText(const VText& other);
  explicit VText(const VString& text);
  // Adopts the handle (the units and a zero unit); borrowed: the text never disposes of it.
  VText(VHandle handle, bool borrowed);
  ~VText() override;
  void CopyText(const VText& other);

  VValue* Clone() const override;
  bool IsText() const override { return true; }
  sLONG GetStringKind() const override { return kStringUniText; }
  QZ_HANDLE_TEXT_OVERRIDES;

 private:
  sLONG fLength = 0;
  VHandle fHandle = nullptr;
  sLONG fBorrowed = 0;
};

// A path handed to the file functions.
class VTextPath : public VText {
 public:
  VTextPath() = default;
  VTextPath(const VTextPath& other) : VText(other) {}
  explicit VTextPath(const VString& text) : VText(text) {}
};

}  // namespace oldbox
