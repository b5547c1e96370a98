#pragma once
#include <string>
#include <string_view>

#include "platform/fundus/VValue.h"

namespace nexa {

// Process-wide tag counter of inline string payloads (the language's text cells): each
// payload created or cleared takes the current value and increments it.
class VInlineString {
 public:
  static uLONG tag;
};

// UTF-16 string. The characters live in a shared, reference-counted buffer:
//   [capacity + 1 UniChar, the last one a terminating zero][pad to 4 bytes][sLONG ref count]
// The buffer pointer points at the first character, so text cells of the language can hold
// the same buffer as a VString and count references on it directly. Copies share the buffer
// until one side is written.
class VString : public VValueSingle {
 public:
  VString();
  VString(const VString& other);
  VString(VString&& other) noexcept;
  VString(const char* utf8);
  VString(const UniChar* text);
  VString(const UniChar* text, sLONG length);
  explicit VString(std::u16string_view text);
  explicit VString(std::string_view utf8);
  ~VString() override;

  VString& operator=(const VString& other);
  VString& operator=(VString&& other) noexcept;
  VString& operator=(const char* utf8);

  // VValue
  ValueKind GetValueKind() const override { return VK_STRING; }
  VValue* Clone() const override { return new VString(*this); }
  VError WriteToStream(VStream* stream, sLONG param = 0) const override;
  VError ReadFromStream(VStream* stream, sLONG param = 0) override;
  bool GetBoolean() const override;
  sLONG GetLong() const override;
  sLONG8 GetLong8() const override;
  Real GetReal() const override;
  void GetString(VString& out) const override { out = *this; }
  void FromBoolean(bool v) override;
  void FromLong(sLONG v) override;
  void FromLong8(sLONG8 v) override;
  void FromReal(Real v) override;
  void FromString(const VString& v) override { *this = v; }

  // Storage
  sLONG GetLength() const { return fLength; }
  bool IsEmpty() const { return fLength == 0; }
  sLONG GetCapacity() const { return fCapacity; }
  const UniChar* GetCPointer() const;          // zero-terminated; never null
  UniChar operator[](sLONG index) const { return fBuffer[index]; }  // 0-based
  UniChar GetUniChar(VIndex index) const;      // 1-based; 0 out of range
  std::u16string_view View() const { return {GetCPointer(), size_t(fLength)}; }
  // Makes the buffer private and at least this large; returns the characters for writing.
  UniChar* GetCPointerForWrite(sLONG capacity);
  bool EnsureSize(sLONG capacity);
  bool Validate(sLONG length);  // sets the length after writing through GetCPointerForWrite
  void Clear();

  // Shared buffer access for the language's text cells.
  UniChar* RetainBuffer(sLONG* outLength, sLONG* outCapacity) const;
  static UniChar* AllocateBuffer(sLONG capacity);  // ref count 1, empty text
  static sLONG* BufferRefCount(UniChar* buffer, sLONG capacity);
  static void RetainBuffer(UniChar* buffer, sLONG capacity);
  static void ReleaseBuffer(UniChar* buffer, sLONG capacity);
  // Shares an existing buffer (one more reference) of the given length and capacity.
  void ShareBuffer(UniChar* buffer, sLONG length, sLONG capacity);

  // Building
  VString& FromUniCString(const UniChar* text);
  VString& FromBlock(const UniChar* text, sLONG length);
  VString& FromUTF8(std::string_view utf8);
  std::string ToUTF8() const;
  std::u16string ToU16() const { return std::u16string(View()); }
  VString& AppendString(const VString& other);
  VString& AppendUniChar(UniChar c);
  VString& AppendUniChars(const UniChar* text, sLONG length);
  VString& AppendCString(const char* utf8);
  VString& AppendLong(sLONG v);
  VString& AppendLong8(sLONG8 v);
  VString& AppendReal(Real v);
  VString& operator+=(const VString& other) { return AppendString(other); }
  VString& operator+=(UniChar c) { return AppendUniChar(c); }

  // Editing; positions count from 1.
  void Insert(const VString& text, VIndex position);
  void Remove(VIndex position, sLONG count);
  void Truncate(sLONG length);
  void Replace(const VString& text, VIndex position, sLONG count);
  void GetSubString(VIndex first, sLONG count, VString& out) const;
  VString GetSubString(VIndex first, sLONG count) const;
  void SubString(VIndex first, sLONG count);  // in place
  // Exact (code unit) search; 0 when not found.
  VIndex FindRawString(const VString& pattern, VIndex start = 1) const;
  bool BeginsWith(const VString& prefix) const;
  bool EndsWith(const VString& suffix) const;

  // Comparisons through the current collator (VIntlMgr). diacritical: accents count.
  bool EqualToString(const VString& other, bool diacritical = false) const;
  CompareResult CompareToString(const VString& other, bool diacritical = false) const;
  // The language's wildcard match: '@' stands for any run of characters.
  bool EqualToString_Like(const VString& pattern, bool diacritical = false) const;
  VIndex Find(const VString& pattern, VIndex start = 1, bool diacritical = false) const;
  void ToUpperCase();
  void ToLowerCase();

  // Exact code-unit equality.
  bool EqualToStringRaw(const VString& other) const;
  bool operator==(const VString& other) const { return EqualToStringRaw(other); }
  bool operator!=(const VString& other) const { return !EqualToStringRaw(other); }
  bool operator<(const VString& other) const { return View() < other.View(); }
  uLONG GetHashValue() const;

 private:
  void Reset();
  bool MakePrivate(sLONG capacity);  // private buffer of at least this capacity, text kept

  UniChar* fBuffer = nullptr;  // null for the empty string
  sLONG fLength = 0;
  sLONG fCapacity = 0;
};

}  // namespace nexa
