#pragma once
// The legacy string value: text in the Mac, ANSI or UTF-16 set, in a buffer of fixed capacity
// inside the object or in a handle of any length. Positions count from 1; character access is
// in UTF-16 units for every class.
#include <initializer_list>

#include "legacy/toolbox/core/VValue.h"

namespace oldbox {

class VIntlMgr;
class VResourceFile;

enum ECharSet : sLONG {
  kCharSetOwn = -1,
  kCharSetMac = 0,
  kCharSetAnsi = 1,
  kCharSetUTF16 = 2,
  kCharSetUTF8 = 3,  // only as the source of a block assignment and the target of a block extraction
};

enum EStringKind : sLONG {
  kStringUniInPlace = 1,
  kStringUniText = 2,
  kStringMacInPlace = 3,
  kStringMacText = 4,
  kStringAnsiInPlace = 5,
  kStringAnsiText = 6,
};

// An argument of FormatArgs: each directive takes the next argument, which must be of its type.
struct VFormatArg {
  enum EType { kString, kLong, kCText } fType;
  const VString* fString = nullptr;
  sLONG fLong = 0;
  const char* fCText = nullptr;
  VFormatArg(const VString& s) : fType(kString), fString(&s) {}
  VFormatArg(sLONG n) : fType(kLong), fLong(n) {}
  VFormatArg(const char* text) : fType(kCText), fCText(text) {}
};

// The filling and editing a string class of its own storage gives, declared at once in its class.
#define QZ_STRING_EDITING_OVERRIDES                                                               \
  void FromUniBlock(const UniChar* address, sLONG start, sLONG count, sLONG option = 0) override; \
  void FromBlockInCharSet(const void* address, sLONG start, sLONG count, sLONG charSet,           \
                          VIntlMgr* converter) override;                                          \
  void FromUniCString(const UniChar* text) override;                                              \
  void FromUniPString(const UniChar* text) override;                                              \
  void FromPString(const uBYTE* text, sLONG charSet) override;                                    \
  void FromCString(const uBYTE* text, sLONG charSet) override;                                    \
  void FromChar(uBYTE byte, sLONG charSet) override;                                              \
  void FromUniChar(UniChar unit) override;                                                        \
  void KeepSubString(sLONG start, sLONG count) override;                                          \
  void Insert(const VString& text, sLONG position) override;                                      \
  bool InsertChar(UniChar unit, sLONG position) override;                                         \
  void Replace(const VString& text, sLONG start, sLONG count) override;                           \
  void Remove(sLONG start, sLONG count) override

// What a text kept in a handle (its length in fLength) gives of its storage, declared at once in
// its class.
#define QZ_HANDLE_TEXT_OVERRIDES                       \
  void SetEmpty(bool shrink) override;                 \
  sLONG GetLength() const override { return fLength; } \
  void NullTerminate() override;                       \
  void* LockData() const override;                     \
  void UnlockData() const override;                    \
  bool SetLength(sLONG count) override;                \
  VHandle GetHandle() const { return fHandle; }

class VString : public VValueSingle {
 public:
  VString() = default;
  VString(const VString&) = delete;
  VString& operator=(const VString&) = delete;
  ~VString() override;

  bool IsSingle() const override { return true; }
  sLONG GetValueKind() const override { return kValueString; }
  void SetNull(bool null, sLONG index = -1) override;
  void Clear() override;
  void FromString(const VString& text, sLONG = -1) override { AssignValue(text); }
  // The text read as a value, with the system's separators and words.
  bool GetBoolean(sLONG = -1) const override;
  sWORD GetWord(sLONG = -1) const override { return sWORD(GetLong()); }
  sLONG GetLong(sLONG = -1) const override;
  sLONG8 GetLong8(sLONG = -1) const override;
  // Seconds, or kInvalidTime when the text is no time.
  sLONG GetTime(sLONG = -1) const override;
  double GetReal(sLONG = -1) const override;
  void GetBigLong(VValue& target, sLONG = -1) const override { target.FromString(*this); }
  // Zeros when the text is no date.
  void GetDate(VDateRecord& out, sLONG = -1) const override;
  // Values written as text; each leaves the string non-null.
  void FromBoolean(bool value, sLONG = -1) override;
  void FromWord(sWORD value, sLONG = -1) override { SetLong(value, 0); }
  void FromLong(sLONG value, sLONG = -1) override { SetLong(value, 0); }
  void FromLong8(sLONG8 value, sLONG = -1) override { SetLong8(value, 0); }
  void FromTime(sLONG seconds, sLONG = -1) override { FromTimeFormatted(seconds, 0); }
  void FromReal(double value, sLONG = -1) override { SetReal(value, 3, -1); }
  void FromBigLong(const VValue& value, sLONG = -1) override;
  void FromDate(const VDateRecord& date, sLONG = -1) override { FromDateFormatted(date, 0); }
  void FromValue(const VValue& value, sLONG = -1) override;
  // Through the runtime's formatters (empty until they are installed).
  void FromTimeFormatted(sLONG seconds, sLONG format);
  void FromDateFormatted(const VDateRecord& date, sLONG format);
  // Codes: 0 decimal; 1, 2, 3 the C formatter's 'f', 'E', 'G'; 16 four-character code; 17
  // hexadecimal; 18-21 hexadecimal of 2, 4, 8, 16 digits. The Format forms replace the text,
  // the Set forms also clear the null flag.
  void FormatLong(sLONG value, sLONG code, sLONG digits = -1);
  void FormatULong(uLONG value, sLONG code, sLONG digits = -1);
  void FormatLong8(sLONG8 value, sLONG code, sLONG digits = -1);
  void FormatULong8(uLONG8 value, sLONG code, sLONG digits = -1);
  void FormatReal(double value, sLONG code, UniChar separator, sLONG digits);
  void SetLong(sLONG value, sLONG code);
  void SetULong(uLONG value, sLONG code);
  void SetLong8(sLONG8 value, sLONG code);
  void SetReal(double value, sLONG code, sLONG digits);
  void SetLongHex4(sLONG value) { SetLong(value, 19); }
  void SetFourCharCode(sLONG value) { SetLong(value, 16); }
  // Formats the text as a number with a display format, through the runtime's formatter.
  void ApplyDisplayFormat(const VString& format);
  // Cuts the text to 255 Mac characters when a format is given; the format is not applied.
  void ReduceToMacPString(const VString& format);
  // What a value's text does with the format it is asked with (none unless a string): numbers
  // apply it, the others only cut the text.
  void ApplyValueFormat(const VValue* format, bool asNumber);
  // The most specific value the text spells (a date, a number, a time, a boolean), else the
  // string itself, or its copy when asked; the caller owns a new value.
  VValue* ToBestValue(bool clone);
  void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const override;
  void GetValue(VValue& target, sLONG index = -1) const override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG index = -1) const override;
  const void* ReadFromBuffer(const void* address, sLONG index = -1) override;
  void* WriteToBuffer(void* address, sLONG index = -1) const override;
  sLONG GetStorageSize() const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

  virtual bool IsUnicode() const = 0;
  virtual bool IsAnsi() const = 0;
  virtual bool IsMac() const = 0;
  virtual bool IsText() const = 0;
  virtual sLONG GetCharSet() const = 0;
  virtual sWORD GetCharSize() const = 0;
  virtual sLONG GetStringKind() const = 0;
  virtual void SetEmpty(bool shrink) = 0;
  virtual sLONG GetLength() const = 0;
  virtual void NullTerminate() = 0;
  virtual void* LockData() const = 0;
  virtual void UnlockData() const {}
  virtual bool IsDataAvailable() const { return true; }
  virtual void FromUniBlock(const UniChar* address, sLONG start, sLONG count, sLONG option = 0) = 0;
  virtual void FromBlockInCharSet(const void* address, sLONG start, sLONG count, sLONG charSet,
                                  VIntlMgr* converter) = 0;
  virtual void FromUniCString(const UniChar* text) = 0;
  virtual void FromUniPString(const UniChar* text) = 0;
  virtual void FromPString(const uBYTE* text, sLONG charSet) = 0;
  virtual void FromCString(const uBYTE* text, sLONG charSet) = 0;
  virtual void FromChar(uBYTE byte, sLONG charSet) = 0;
  virtual void FromUniChar(UniChar unit) = 0;
  virtual void KeepSubString(sLONG start, sLONG count) = 0;
  virtual void Insert(const VString& text, sLONG position) = 0;
  virtual bool InsertChar(UniChar unit, sLONG position) = 0;
  virtual void Replace(const VString& text, sLONG start, sLONG count) = 0;
  virtual void Remove(sLONG start, sLONG count) = 0;
  virtual sLONG Find(const VString& text, sLONG start, bool flag) const;
  virtual bool BeginsWith(const VString& text, bool flag) const;
  virtual bool EndsWith(const VString& text, bool flag) const;
  virtual sLONG FindChar(UniChar unit, sLONG start, bool backwards) const = 0;
  virtual UniChar GetCharAt(sLONG position) const = 0;
  virtual void SetCharAt(sLONG position, UniChar unit) = 0;
  virtual bool SetLength(sLONG count) = 0;

  sLONG GetMaxLength() const { return fMaxLength; }
  // The string's own settings, else the process's default ones (not retained).
  VIntlMgr* GetConverter() const;
  void SetConverter(sLONG language);

  // Assignment: empties, appends, then clears the null flag.
  void AssignValue(const VString& text);
  void SetCString(const char* text, sLONG charSet);
  void SetAnsiCString(const char* text);
  // Leaves the null flag as it was.
  void SetMacCString(const char* text);
  void SetPString(const uBYTE* text, sLONG charSet);
  void SetMacPString(const uBYTE* text);
  void SetAnsiPString(const uBYTE* text);
  void SetUniCString(const UniChar* text);
  void SetUniPString(const UniChar* text);
  void SetChar(uBYTE byte, sLONG charSet);
  void SetUniChar(UniChar unit);
  // Appends up to the first zero character of the other string.
  void CopyCharsFrom(const VString& text);
  void AppendCString(const char* text, sLONG charSet = kCharSetOwn);
  void AppendPString(const uBYTE* text, sLONG charSet = kCharSetOwn);
  void AppendChar(uBYTE byte, sLONG charSet = kCharSetOwn);

  // Extraction.
  void ToPString(uBYTE* buffer, sLONG maximum, sLONG charSet = kCharSetOwn) const;
  void ToUniPString(UniChar* buffer, sLONG maximum) const;
  void ToCString(char* buffer, sLONG capacity, sLONG charSet = kCharSetOwn, VIntlMgr* converter = nullptr) const;
  void ToUniCString(UniChar* buffer, sLONG capacity) const;
  sLONG ToBlock(void* buffer, sLONG ignored, sLONG capacity, sLONG charSet) const;
  sLONG ToUniBlock(UniChar* buffer, sLONG start, sLONG capacity, VIntlMgr* converter = nullptr) const;
  void ToFourCharCode(uLONG* out) const;
  void ToHexLong(uLONG* out) const;
  void ToHandle(VHandle handle, sLONG charSet, bool terminate) const;
  VHandle NewHandleWithText(sLONG charSet, bool terminate) const;
  void FromHandle(VHandle handle, sLONG charSet);
  void WriteAsHtml(VStream* stream) const;
  void AppendHexBytes(const void* data, sLONG count);
  void DecodeHexBytes(uBYTE* out) const;

  // Resources of a legacy resource file; a name, when given, replaces the number.
  sLONG FromTextResource(VResourceFile* file, sWORD number, const VString* name);
  sWORD ToTextResource(VResourceFile* file, sWORD number, const VString* name) const;
  void FromStrResource(VResourceFile* file, sWORD number, const VString* name);
  sWORD ToStrResource(VResourceFile* file, sWORD number, const VString* name) const;
  void FromIndString(VResourceFile* file, sWORD number, sWORD index, const VString* name);
  sWORD ToIndString(VResourceFile* file, sWORD number, sWORD index, const VString* name, sLONG option) const;
  void AppendStrResource(VResourceFile* file, sWORD number, const VString* name);
  void AppendIndString(VResourceFile* file, sWORD number, sWORD index, const VString* name);

  // Comparison and search, through the international settings.
  sLONG Compare(const VString& text, bool flag) const;
  // A total order, for sorting: no wildcard, ties broken by code units.
  sLONG CompareStrict(const VString& text, bool flag) const;
  sLONG CompareWithString(const UniChar* pstring, bool flag) const;
  sLONG CompareWithPString(const uBYTE* pstring, sLONG charSet, bool flag) const;
  sLONG CompareWithCString(const char* text, sLONG charSet, bool flag) const;
  sLONG CompareWithUniCString(const UniChar* text, bool flag) const;
  sLONG CompareLengthFirst(const char* ansiText) const;
  bool ContainsCString(const char* ansiText) const;
  sLONG CountChar(uBYTE ansiByte) const;
  void ReplaceAll(const VString& pattern, const VString& replacement, sLONG start, sLONG count);
  void ToUpperCase(bool flag);
  void ToLowerCase(bool flag);
  void TrimChar(UniChar unit);
  bool StripEnclosing(UniChar unit);
  bool StripLeading(UniChar unit);
  bool EnsureTrailingBackslash(bool add);
  void RemoveExtension();
  // "%S" a legacy string, "%d" a 32-bit integer, "%s" a zero-terminated Mac text; "%%" stays.
  // A directive whose argument is missing or of another type is left in place.
  void FormatArgs(std::initializer_list<VFormatArg> arguments);
  void AssignFromValue(const VValue& value);

 protected:
  sLONG fMaxLength = 0;

 private:
  void ChangeCase(bool upper, bool flag);
  // The length characters at data written in another 8-bit set from out on, up to end; out
  // ends after them. The converter is the string's own when null.
  void ToByteSet(const void* data, sLONG length, sLONG charSet, uBYTE*& out, uBYTE* end, VIntlMgr* converter) const;

  mutable VIntlMgr* fConverter = nullptr;
};

// The time no text gave.
constexpr sLONG kInvalidTime = sLONG(0x80000000u);

// The runtime's text formatters, which sit above the toolbox: the program installs them before
// the toolbox starts. Each writes a length-prefixed Mac text.
struct VRuntimeFormatters {
  void (*fRealToPString)(double value, uBYTE* out81, bool usePeriod) = nullptr;
  void (*fFormatDateToPString)(const VDateRecord& date, uBYTE* out81, sLONG format) = nullptr;
  void (*fFormatTimeToPString)(sLONG seconds, uBYTE* out81, sLONG format) = nullptr;
  void (*fApplyFormatToPString)(uBYTE* text256, const uBYTE* format) = nullptr;
};
void InstallRuntimeFormatters(const VRuntimeFormatters& formatters);
const VRuntimeFormatters& GetRuntimeFormatters();

// A new empty string of the kind (1 to 6), owned by the caller; null for other kinds.
VString* NewStringOfKind(sLONG kind);

// The HTML text of a character, in a kept buffer (length byte, then the characters); each call
// overwrites it.
const uBYTE* CharToHtml(UniChar character);
// A colour (red in the low byte) as an HTML colour name or "#RRGGBB", quoted on demand; the
// same kept buffer.
const VString& ColorToHtml(uLONG color, bool quote);

}  // namespace oldbox
