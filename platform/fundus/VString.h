#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fundus/VValue.h"

namespace nexa {

enum CharSet : sLONG;  // VTextConverters.h

// Line endings of texts and text streams. Native is the platform's (LF here).
enum ECarriageReturnMode : sLONG { eCRM_NATIVE = 0, eCRM_NONE = 1, eCRM_CRLF = 2, eCRM_CR = 3, eCRM_LF = 4 };

class VString;

// One argument of VString's printf-like formatting. Arguments carry their type, so a format
// that does not match them prints the argument as it is rather than reading the wrong thing.
class VPrintfArg {
 public:
  enum Kind : uBYTE { kSigned, kUnsigned, kReal, kChar, kUTF8, kUTF16, kString };
  VPrintfArg(int v) : fKind(kSigned), fSize(sizeof v), fSigned(v) {}
  VPrintfArg(long v) : fKind(kSigned), fSize(sizeof v), fSigned(v) {}
  VPrintfArg(long long v) : fKind(kSigned), fSize(sizeof v), fSigned(v) {}
  VPrintfArg(unsigned v) : fKind(kUnsigned), fSize(sizeof v), fUnsigned(v) {}
  VPrintfArg(unsigned long v) : fKind(kUnsigned), fSize(sizeof v), fUnsigned(v) {}
  VPrintfArg(unsigned long long v) : fKind(kUnsigned), fSize(sizeof v), fUnsigned(v) {}
  VPrintfArg(double v) : fKind(kReal), fReal(v) {}
  VPrintfArg(char c) : fKind(kChar), fChar(UniChar(uBYTE(c))) {}
  VPrintfArg(char16_t c) : fKind(kChar), fChar(c) {}
  VPrintfArg(const char* utf8) : fKind(kUTF8), fUTF8(utf8) {}
  VPrintfArg(const char16_t* text) : fKind(kUTF16), fUTF16(text) {}
  VPrintfArg(const VString& text) : fKind(kString), fString(&text) {}

  Kind fKind;
  uBYTE fSize = 8;  // bytes of an integer argument, for %x and %u of negative values
  union {
    sLONG8 fSigned;
    uLONG8 fUnsigned;
    Real fReal;
    UniChar fChar;
    const char* fUTF8;
    const UniChar* fUTF16;
    const VString* fString;
  };
};

// Values for the placeholders of VString::Format.
class IFormatValues {
 public:
  virtual ~IFormatValues() = default;
  virtual bool GetFormatValue(const VString& name, VString& outValue) const = 0;
};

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
  // The most characters a string holds; appending beyond it leaves the string as it was.
  static constexpr sLONG kMaxLength = 0x7FFFFFFF / 4;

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
  void Clear() override;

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
  // printf-like, independent of any locale: flags - + space 0 #, width and precision (or *),
  // conversions d i u x X o c s S f F e E g G %; length modifiers are accepted and ignored.
  // %s takes UTF-8 C strings, UTF-16 strings and VStrings, %S the same.
  template <class... Args>
  static VString Printf(const char* format, const Args&... args) {
    VString out;
    out.AppendPrintfArgs(format, {VPrintfArg(args)...});
    return out;
  }
  template <class... Args>
  VString& AppendPrintf(const char* format, const Args&... args) {
    return AppendPrintfArgs(format, {VPrintfArg(args)...});
  }
  VString& AppendPrintfArgs(const char* format, std::initializer_list<VPrintfArg> args);
  // Replaces every "{name}" whose name the values know; other braces stay as they are.
  VString& Format(const IFormatValues& values);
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

  // Comparisons through the current collator (VIntlMgr::GetCurrentMgr); case never counts,
  // accents only when diacritical is set.
  bool EqualToString(const VString& other, bool diacritical = false) const;
  CompareResult CompareToString(const VString& other, bool diacritical = false) const;
  CompareResult CompareTo(const VString& other, bool diacritical = false) const;
  // The language's wildcard match: '@' stands for any run of characters.
  bool EqualToString_Like(const VString& pattern, bool diacritical = false) const;
  bool EqualToSameKind_Like(const VString& pattern, bool diacritical = false) const;
  // Collation search; the matched length may differ from the pattern's. 0 when not found.
  VIndex Find(const VString& pattern, VIndex start = 1, bool diacritical = false,
              sLONG* outFoundLength = nullptr) const;
  // Case mapping by the current settings' language.
  void ToUpperCase();
  void ToLowerCase();

  // Splitting and trimming. GetSubStrings answers whether there is at least one part.
  bool GetSubStrings(UniChar divider, std::vector<VString>& outParts, bool keepEmptyParts = false,
                     bool trimSpaces = false) const;
  VString& RemoveWhiteSpaces(bool leading = true, bool trailing = true);
  void ConvertCarriageReturns(ECarriageReturnMode mode);

  // Other forms of numbers and codes, independent of any locale.
  VString& FromHexLong(uLONG value, bool withPrefix = true);  // upper-case digits, prefix "0x"
  VString& FromHexLong8(uLONG8 value, bool withPrefix = true);
  sLONG8 GetHexLong() const;  // hexadecimal digits after blanks and an optional "0x" or "$"
  VString& FromOsType(OsType code);
  OsType GetOsType() const;

  // Bytes in a character set (VTextConverters): bytes the set does not define are read as
  // U+FFFD, characters it cannot hold are written as '?'.
  VString& FromBlock(const void* bytes, VSize size, CharSet charSet);
  bool ToBlock(CharSet charSet, std::vector<char>& outBytes) const;
  // Zero-terminated UTF-8, cut at a character boundary to fit.
  void ToCString(char* buffer, VSize capacity) const;
  // Base64 of bytes; decoding skips blanks and fails on any other character.
  VString& EncodeBase64(const void* bytes, VSize size);
  bool DecodeBase64(std::vector<char>& outBytes) const;
  bool DecodeBase64(CharSet charSet);  // the decoded bytes read in the set replace the text
  // Escapes & < > " ' as entities; with the flag also CR, LF and tab as character references.
  VString& TranscodeToXML(bool escapeLineEndings = false);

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
