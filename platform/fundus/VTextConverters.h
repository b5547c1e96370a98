#pragma once
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

// The toolbox's numbered character sets. Codes 0 to 8 are fixed by stored settings and
// exchanged files; the 8-bit sets are numbered from 1000.
enum CharSet : sLONG {
  VTC_DEFAULT_TEXT = -2,  // reading text: a byte-order mark decides, else UTF-8
  VTC_UNKNOWN = 0,
  VTC_UTF_16_BIGENDIAN = 1,
  VTC_UTF_16_SMALLENDIAN = 2,
  VTC_UTF_32_BIGENDIAN = 3,
  VTC_UTF_32_SMALLENDIAN = 4,
  VTC_UCS_4_BIGENDIAN = 5,
  VTC_UCS_4_SMALLENDIAN = 6,
  VTC_UTF_8 = 7,
  VTC_UTF_7 = 8,

  VTC_MAC_ROMAN = 1000,
  VTC_MAC_CENTRAL_EUROPE = 1001,
  VTC_WINDOWS_1252 = 1002,
  VTC_SHIFT_JIS = 1003,
  VTC_US_ASCII = 1004,
  VTC_ISO_8859_1 = 1005,
  VTC_MAC_CYRILLIC = 1006,
  VTC_MAC_GREEK = 1007,
  VTC_MAC_TURKISH = 1008,

  VTC_WINDOWS_1250 = 1010,
  VTC_WINDOWS_1251 = 1011,
  VTC_WINDOWS_1253 = 1013,
  VTC_WINDOWS_1254 = 1014,
  VTC_WINDOWS_1255 = 1015,
  VTC_WINDOWS_1256 = 1016,
  VTC_WINDOWS_1257 = 1017,
  VTC_WINDOWS_1258 = 1018,
  VTC_WINDOWS_874 = 1019,

  VTC_ISO_8859_2 = 1020,
  VTC_ISO_8859_3 = 1021,
  VTC_ISO_8859_4 = 1022,
  VTC_ISO_8859_5 = 1023,
  VTC_ISO_8859_6 = 1024,
  VTC_ISO_8859_7 = 1025,
  VTC_ISO_8859_8 = 1026,
  VTC_ISO_8859_9 = 1027,
  VTC_ISO_8859_10 = 1028,
  VTC_ISO_8859_11 = 1029,
  VTC_ISO_8859_13 = 1031,
  VTC_ISO_8859_14 = 1032,
  VTC_ISO_8859_15 = 1033,
  VTC_ISO_8859_16 = 1034,

  VTC_EUC_JP = 1040,
  VTC_ISO_2022_JP = 1041,
  VTC_GB2312 = 1042,
  VTC_GBK = 1043,
  VTC_GB18030 = 1044,
  VTC_BIG5 = 1045,
  VTC_BIG5_HKSCS = 1046,
  VTC_EUC_KR = 1047,
  VTC_WINDOWS_949 = 1048,

  VTC_KOI8_R = 1050,
  VTC_KOI8_U = 1051,
  VTC_IBM_437 = 1052,
  VTC_IBM_850 = 1053,
  VTC_IBM_866 = 1054,

  // The Mac sets that ICU lacks, from Apple's mappings (VMacCodePages).
  VTC_MAC_ARABIC = 1060,
  VTC_MAC_HEBREW = 1061,
  VTC_MAC_THAI = 1062,
  VTC_MAC_ICELANDIC = 1063,
  VTC_MAC_CROATIAN = 1064,
  VTC_MAC_ROMANIAN = 1065,
  VTC_MAC_CHINESE_TRAD = 1066,
  VTC_MAC_CHINESE_SIMP = 1067,
  VTC_MAC_KOREAN = 1068,
  VTC_MAC_UKRAINIAN = 1069,
};

// Converters never fail on content: a character the target set cannot hold is written as '?'
// (as U+FFFD in the Unicode sets), and bytes that are not valid in the source set are read as
// U+FFFD. The number of such substitutions is reported where asked for. A converter may be
// shared between threads; calls are serialised.
class VToUnicodeConverter : public VRefCountable {
 public:
  virtual bool IsValid() const = 0;
  // Replaces `out` by the text of the block (a cut character at the end as for Convert).
  virtual bool ConvertString(const void* source, VSize sourceBytes, VSize* outConsumedBytes, VString& out,
                             sLONG* outSubstitutions = nullptr);
  // Converts as much of the block as fits into `dest`, never splitting a character. Asked
  // what was consumed, it leaves a character cut at the end of the block for the next call;
  // otherwise that character is read as U+FFFD.
  virtual bool Convert(const void* source, VSize sourceBytes, VSize* outConsumedBytes, UniChar* dest,
                       VIndex destMaxChars, VIndex* outProducedChars, sLONG* outSubstitutions = nullptr) = 0;
  // Bytes per character unit: 1, 2 or 4 for the fixed-width sets, 0 when it varies.
  virtual sLONG GetCharSize() const = 0;
  virtual CharSet GetCharSet() const = 0;
};

class VFromUnicodeConverter : public VRefCountable {
 public:
  virtual bool IsValid() const = 0;
  // Converts the text into a block from VMemory::Malloc that the caller frees with
  // VMemory::Free; `trailingZeroBytes` zero bytes follow the text (not counted in outBytes).
  virtual bool ConvertRealloc(const UniChar* source, VIndex count, void*& outBlock, VSize& outBytes,
                              VSize trailingZeroBytes = 0, sLONG* outSubstitutions = nullptr);
  // Converts as many characters as fit into `dest`, never splitting a character; the bytes
  // end in the set's initial shift state. Asked what was consumed, it leaves a high surrogate
  // at the end of the text for the next call.
  virtual bool Convert(const UniChar* source, VIndex count, VIndex* outConsumedChars, void* dest, VSize destMaxBytes,
                       VSize* outProducedBytes, sLONG* outSubstitutions = nullptr) = 0;
  virtual sLONG GetCharSize() const = 0;
  virtual CharSet GetCharSet() const = 0;
};

// Names, numbers and converters of the character sets, backed by ICU.
class VTextConverters {
 public:
  static VTextConverters* Get();

  // IANA names and aliases, case, '-' and '_' ignored; VTC_UNKNOWN when unknown.
  CharSet GetCharSetFromName(const VString& name) const;
  // The preferred IANA (MIME) name; false and an empty name for an unknown set.
  bool GetNameFromCharSet(CharSet charSet, VString& outName) const;
  // IANA MIB enum numbers; VTC_UNKNOWN or 0 when there is none.
  CharSet GetCharSetFromMIBEnum(sLONG mibEnum) const;
  sLONG GetMIBEnumFromCharSet(CharSet charSet) const;
  bool IsKnownCharSet(CharSet charSet) const;

  // Retained converters; null for an unknown set. The caller releases them.
  VToUnicodeConverter* RetainToUnicodeConverter(CharSet charSet) const;
  VFromUnicodeConverter* RetainFromUnicodeConverter(CharSet charSet) const;

  // Whole-block conversions. VTC_DEFAULT_TEXT reads a byte-order mark first.
  bool ConvertToVString(const void* source, VSize sourceBytes, CharSet charSet, VString& out,
                        sLONG* outSubstitutions = nullptr) const;
  bool ConvertFromVString(const VString& text, CharSet charSet, std::vector<char>& outBytes,
                          sLONG* outSubstitutions = nullptr) const;

  // Recognises a byte-order mark of UTF-8, UTF-16, UTF-32 or UTF-7 at the start of the bytes.
  bool ParseBOM(const void* bytes, VSize size, VSize& outBOMSize, CharSet& outCharSet) const;
  // The byte-order mark written for a set (empty for sets without one).
  void GetBOM(CharSet charSet, std::vector<char>& outBytes) const;

 private:
  VTextConverters() = default;
};

}  // namespace nexa
