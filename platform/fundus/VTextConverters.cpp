#include "platform/fundus/VTextConverters.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/fundus/VMacCodePages.h"
#include "platform/fundus/VMemory.h"

namespace nexa {

namespace {

struct CharSetInfo {
  CharSet charSet;
  const char* icuName;   // what ICU opens
  const char* ianaName;  // preferred name, answered by GetNameFromCharSet
  sLONG mibEnum;         // IANA MIB enum, 0 when none
  sLONG charSize;        // 1, 2 or 4 for fixed-width sets, 0 when it varies
  const char* aliases;   // further names, '|' separated; ICU's own aliases are known as well
};

// The Mac sets that ICU lacks are read from Apple's mappings (kTableSets); their ICU name is
// their own name, which ICU does not know.
const CharSetInfo kCharSets[] = {
    {VTC_UTF_16_BIGENDIAN, "UTF-16BE", "UTF-16BE", 1013, 2, "UTF-16|UTF16|UCS-2|ISO-10646-UCS-2|unicodeFFFE"},
    {VTC_UTF_16_SMALLENDIAN, "UTF-16LE", "UTF-16LE", 1014, 2, "UTF16LE|UCS-2LE|unicode"},
    {VTC_UTF_32_BIGENDIAN, "UTF-32BE", "UTF-32BE", 1018, 4, "UTF-32|UTF32"},
    {VTC_UTF_32_SMALLENDIAN, "UTF-32LE", "UTF-32LE", 1019, 4, "UTF32LE"},
    {VTC_UCS_4_BIGENDIAN, "UTF-32BE", "ISO-10646-UCS-4", 1001, 4, "UCS-4|UCS-4BE|csUCS4"},
    {VTC_UCS_4_SMALLENDIAN, "UTF-32LE", "UCS-4LE", 0, 4, ""},
    {VTC_UTF_8, "UTF-8", "UTF-8", 106, 0, "UTF8"},
    {VTC_UTF_7, "UTF-7", "UTF-7", 1012, 0, ""},
    {VTC_MAC_ROMAN, "macintosh", "macintosh", 2027, 1, "MacRoman|x-mac-roman|mac|csMacintosh"},
    {VTC_MAC_CENTRAL_EUROPE, "x-mac-centraleurroman", "x-mac-centraleurroman", 0, 1, "x-mac-ce|MacCentralEurope"},
    {VTC_WINDOWS_1252, "windows-1252", "windows-1252", 2252, 1, "cp1252"},
    {VTC_SHIFT_JIS, "ibm-943_P15A-2003", "Shift_JIS", 17, 0, "SJIS|MS_Kanji|csShiftJIS|x-sjis"},
    {VTC_US_ASCII, "US-ASCII", "US-ASCII", 3, 1, "ASCII"},
    {VTC_ISO_8859_1, "ISO-8859-1", "ISO-8859-1", 4, 1, "latin1|l1"},
    {VTC_MAC_CYRILLIC, "x-mac-cyrillic", "x-mac-cyrillic", 0, 1, "MacCyrillic"},
    // Apple's Ukrainian set became its Cyrillic one when the Cyrillic set took Ukrainian's
    // letters and the euro.
    {VTC_MAC_UKRAINIAN, "x-mac-cyrillic", "x-mac-ukrainian", 0, 1, "MacUkrainian|x-mac-ukraine|MacUkraine"},
    {VTC_MAC_GREEK, "x-mac-greek", "x-mac-greek", 0, 1, "MacGreek"},
    {VTC_MAC_TURKISH, "x-mac-turkish", "x-mac-turkish", 0, 1, "MacTurkish"},
    {VTC_WINDOWS_1250, "windows-1250", "windows-1250", 2250, 1, "cp1250"},
    {VTC_WINDOWS_1251, "windows-1251", "windows-1251", 2251, 1, "cp1251"},
    {VTC_WINDOWS_1253, "windows-1253", "windows-1253", 2253, 1, "cp1253"},
    {VTC_WINDOWS_1254, "windows-1254", "windows-1254", 2254, 1, "cp1254"},
    {VTC_WINDOWS_1255, "windows-1255", "windows-1255", 2255, 1, "cp1255"},
    {VTC_WINDOWS_1256, "windows-1256", "windows-1256", 2256, 1, "cp1256"},
    {VTC_WINDOWS_1257, "windows-1257", "windows-1257", 2257, 1, "cp1257"},
    {VTC_WINDOWS_1258, "windows-1258", "windows-1258", 2258, 1, "cp1258"},
    {VTC_WINDOWS_874, "windows-874-2000", "windows-874", 2109, 1, "cp874|TIS-620"},
    {VTC_ISO_8859_2, "ISO-8859-2", "ISO-8859-2", 5, 1, "latin2"},
    {VTC_ISO_8859_3, "ISO-8859-3", "ISO-8859-3", 6, 1, "latin3"},
    {VTC_ISO_8859_4, "ISO-8859-4", "ISO-8859-4", 7, 1, "latin4"},
    {VTC_ISO_8859_5, "ISO-8859-5", "ISO-8859-5", 8, 1, "cyrillic"},
    {VTC_ISO_8859_6, "ISO-8859-6", "ISO-8859-6", 9, 1, "arabic"},
    {VTC_ISO_8859_7, "ISO-8859-7", "ISO-8859-7", 10, 1, "greek"},
    {VTC_ISO_8859_8, "ISO-8859-8", "ISO-8859-8", 11, 1, "hebrew"},
    {VTC_ISO_8859_9, "ISO-8859-9", "ISO-8859-9", 12, 1, "latin5"},
    {VTC_ISO_8859_10, "ISO-8859-10", "ISO-8859-10", 13, 1, "latin6"},
    {VTC_ISO_8859_11, "ISO-8859-11", "ISO-8859-11", 0, 1, ""},
    {VTC_ISO_8859_13, "ISO-8859-13", "ISO-8859-13", 109, 1, ""},
    {VTC_ISO_8859_14, "ISO-8859-14", "ISO-8859-14", 110, 1, "latin8"},
    {VTC_ISO_8859_15, "ISO-8859-15", "ISO-8859-15", 111, 1, "latin9|latin-9"},
    {VTC_ISO_8859_16, "ISO-8859-16", "ISO-8859-16", 112, 1, "latin10"},
    {VTC_EUC_JP, "EUC-JP", "EUC-JP", 18, 0, ""},
    {VTC_ISO_2022_JP, "ISO-2022-JP", "ISO-2022-JP", 39, 0, ""},
    {VTC_GB2312, "GB2312", "GB2312", 2025, 0, ""},
    {VTC_GBK, "GBK", "GBK", 113, 0, "cp936|windows-936"},
    {VTC_GB18030, "GB18030", "GB18030", 114, 0, ""},
    {VTC_BIG5, "Big5", "Big5", 2026, 0, "cp950"},
    {VTC_BIG5_HKSCS, "Big5-HKSCS", "Big5-HKSCS", 2101, 0, ""},
    {VTC_EUC_KR, "EUC-KR", "EUC-KR", 38, 0, ""},
    {VTC_WINDOWS_949, "windows-949", "windows-949", 0, 0, "cp949|ks_c_5601-1987"},
    {VTC_KOI8_R, "KOI8-R", "KOI8-R", 2084, 1, ""},
    {VTC_KOI8_U, "KOI8-U", "KOI8-U", 2088, 1, ""},
    {VTC_IBM_437, "IBM437", "IBM437", 2011, 1, "cp437"},
    {VTC_IBM_850, "IBM850", "IBM850", 2009, 1, "cp850"},
    {VTC_IBM_866, "IBM866", "IBM866", 2086, 1, "cp866"},
    {VTC_MAC_ARABIC, "x-mac-arabic", "x-mac-arabic", 0, 1, "MacArabic"},
    {VTC_MAC_HEBREW, "x-mac-hebrew", "x-mac-hebrew", 0, 1, "MacHebrew"},
    {VTC_MAC_THAI, "x-mac-thai", "x-mac-thai", 0, 1, "MacThai"},
    {VTC_MAC_ICELANDIC, "x-mac-icelandic", "x-mac-icelandic", 0, 1, "MacIcelandic|x-mac-iceland"},
    {VTC_MAC_CROATIAN, "x-mac-croatian", "x-mac-croatian", 0, 1, "MacCroatian"},
    {VTC_MAC_ROMANIAN, "x-mac-romanian", "x-mac-romanian", 0, 1, "MacRomanian"},
    {VTC_MAC_CHINESE_TRAD, "x-mac-chinesetrad", "x-mac-chinesetrad", 0, 0, "MacChineseTrad"},
    {VTC_MAC_CHINESE_SIMP, "x-mac-chinesesimp", "x-mac-chinesesimp", 0, 0, "MacChineseSimp"},
    {VTC_MAC_KOREAN, "x-mac-korean", "x-mac-korean", 0, 0, "MacKorean"},
};

struct TableSet {
  CharSet charSet;
  sLONG codePage;
};

const TableSet kTableSets[] = {
    {VTC_MAC_ARABIC, 10004},    {VTC_MAC_HEBREW, 10005},       {VTC_MAC_THAI, 10021},
    {VTC_MAC_ICELANDIC, 10079}, {VTC_MAC_CROATIAN, 10082},     {VTC_MAC_ROMANIAN, 10010},
    {VTC_MAC_CHINESE_TRAD, 10002}, {VTC_MAC_CHINESE_SIMP, 10008}, {VTC_MAC_KOREAN, 10003},
};

const VMacCodePageTable* FindTable(CharSet charSet) {
  for (const TableSet& set : kTableSets)
    if (set.charSet == charSet) return VMacCodePageTable::Get(set.codePage);
  return nullptr;
}

const CharSetInfo* FindInfo(CharSet charSet) {
  if (charSet == VTC_DEFAULT_TEXT) charSet = VTC_UTF_8;
  for (const CharSetInfo& info : kCharSets)
    if (info.charSet == charSet) return &info;
  return nullptr;
}

// ICU's own name of a converter (its first alias), or empty when ICU does not know the name.
std::string CanonicalName(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  const char* canonical = ucnv_getAlias(name, 0, &err);
  return (U_SUCCESS(err) && canonical) ? std::string(canonical) : std::string();
}

bool NameMatches(const char* candidate, const std::string& name) {
  return ucnv_compareNames(candidate, name.c_str()) == 0;
}

template <class Fn>
void ForEachAlias(const char* aliases, Fn fn) {
  std::string all(aliases);
  size_t start = 0;
  while (start <= all.size()) {
    size_t bar = all.find('|', start);
    if (bar == std::string::npos) bar = all.size();
    if (bar > start) fn(all.substr(start, bar - start));
    start = bar + 1;
  }
}

// The bytes in a new VMemory block, followed by zero bytes (one more than asked for, so that
// the block is never empty).
bool CopyToBlock(const std::vector<char>& bytes, VSize trailingZeroBytes, void*& outBlock, VSize& outBytes) {
  char* block = static_cast<char*>(VMemory::Malloc(bytes.size() + trailingZeroBytes + 1));
  if (!block) return false;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  std::memset(block + bytes.size(), 0, trailingZeroBytes + 1);
  outBlock = block;
  outBytes = bytes.size();
  return true;
}

// A converter lives on between calls: what a large text made it hold is given back.
template <class Buffer, class Offsets>
void ReleaseLargeBuffers(Buffer& buffer, Offsets& offsets) {
  constexpr size_t kLarge = 1 << 20;
  if (buffer.capacity() > kLarge) Buffer().swap(buffer);
  if (offsets.capacity() > kLarge) Offsets().swap(offsets);
}

// --- ICU converters ------------------------------------------------------------------------

struct CallbackCounter {
  sLONG substitutions = 0;
};

void ToUnicodeCallback(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  ++static_cast<CallbackCounter*>(const_cast<void*>(context))->substitutions;
  *err = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

void FromUnicodeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits, int32_t length,
                         UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  ++static_cast<CallbackCounter*>(const_cast<void*>(context))->substitutions;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, err);
}

UConverter* OpenConverter(const CharSetInfo& info, CallbackCounter* counter) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(info.icuName, &err);
  if (U_FAILURE(err) || !cnv) return nullptr;
  err = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, ToUnicodeCallback, counter, nullptr, nullptr, &err);
  ucnv_setFromUCallBack(cnv, FromUnicodeCallback, counter, nullptr, nullptr, &err);
  // The Unicode sets keep U+FFFD as their substitute; byte sets write '?'.
  if (info.charSize != 2 && info.charSize != 4 && info.charSet != VTC_UTF_8 && info.charSet != VTC_UTF_7)
    ucnv_setSubstChars(cnv, "?", 1, &err);
  if (U_FAILURE(err)) {
    ucnv_close(cnv);
    return nullptr;
  }
  return cnv;
}

// What both directions hold: the ICU converter and its substitution count, the offsets of
// the last output in the source, and the lock that serialises calls.
struct ICUConverterCore {
  explicit ICUConverterCore(const CharSetInfo& info) : fInfo(info), fConverter(OpenConverter(info, &fCounter)) {}
  ~ICUConverterCore() {
    if (fConverter) ucnv_close(fConverter);
  }
  ICUConverterCore(const ICUConverterCore&) = delete;
  ICUConverterCore& operator=(const ICUConverterCore&) = delete;

  // The largest output length up to `limit` that ends between two source characters: the
  // units of one character share their source offset.
  size_t CutBetweenCharacters(size_t limit) const {
    while (limit > 0 && fOffsets[limit - 1] == fOffsets[limit]) --limit;
    return limit;
  }

  CharSetInfo fInfo;
  CallbackCounter fCounter;
  UConverter* fConverter;
  std::mutex fMutex;
  std::vector<int32_t> fOffsets;  // one more than the output: the end's offset
};

class VICUToUnicodeConverter final : public VToUnicodeConverter {
 public:
  explicit VICUToUnicodeConverter(const CharSetInfo& info) : fCore(info) {}
  bool IsValid() const override { return fCore.fConverter != nullptr; }
  sLONG GetCharSize() const override { return fCore.fInfo.charSize; }
  CharSet GetCharSet() const override { return fCore.fInfo.charSet; }

  bool ConvertString(const void* source, VSize sourceBytes, VSize* outConsumedBytes, VString& out,
                     sLONG* outSubstitutions) override {
    std::lock_guard<std::mutex> lock(fCore.fMutex);
    VSize consumed = 0;
    bool ok = Run(source, sourceBytes, outConsumedBytes == nullptr, false, consumed, outSubstitutions);
    if (outConsumedBytes) *outConsumedBytes = consumed;
    if (ok)
      out.FromBlock(fText.data(), sLONG(fText.size()));
    else
      out.Clear();
    ReleaseLargeBuffers(fText, fCore.fOffsets);
    return ok;
  }

  bool Convert(const void* source, VSize sourceBytes, VSize* outConsumedBytes, UniChar* dest, VIndex destMaxChars,
               VIndex* outProducedChars, sLONG* outSubstitutions) override {
    std::lock_guard<std::mutex> lock(fCore.fMutex);
    VSize consumed = 0;
    bool ok = Run(source, sourceBytes, outConsumedBytes == nullptr, true, consumed, outSubstitutions);
    size_t produced = ok ? fText.size() : 0;
    if (ok && destMaxChars >= 0 && produced > size_t(destMaxChars)) {
      // Cut before the character that does not fit (surrogate pairs, multi-unit mappings).
      produced = fCore.CutBetweenCharacters(size_t(destMaxChars));
      // The first unit left out starts the first byte left unconsumed; units that ICU wrote
      // on its own (offset -1) belong to the next character that has an offset.
      size_t k = produced;
      while (k < fText.size() && fCore.fOffsets[k] < 0) ++k;
      if (k < fText.size()) consumed = VSize(fCore.fOffsets[k]);
    }
    if (produced && dest) std::memcpy(dest, fText.data(), produced * sizeof(UniChar));
    if (outProducedChars) *outProducedChars = VIndex(produced);
    if (outConsumedBytes) *outConsumedBytes = consumed;
    return ok;
  }

 private:
  // Converts the whole block into fText, and the offsets when asked for (they cost more than
  // the conversion). Without flushing, an incomplete character at the end stays unconsumed;
  // with it, it becomes U+FFFD.
  bool Run(const void* source, VSize sourceBytes, bool flush, bool withOffsets, VSize& outConsumed,
           sLONG* outSubstitutions) {
    fText.clear();
    fCore.fOffsets.clear();
    outConsumed = 0;
    if (outSubstitutions) *outSubstitutions = 0;
    if (!fCore.fConverter || (!source && sourceBytes)) return false;
    if (sourceBytes > VSize(INT32_MAX / 4)) return false;
    if (sourceBytes == 0) {
      fCore.fOffsets.assign(1, 0);
      return true;
    }
    // A UTF-8 byte never gives more than one UTF-16 unit; other sets may give two.
    size_t capacity = fCore.fInfo.charSet == VTC_UTF_8 ? sourceBytes + 16 : sourceBytes * 2 + 16;
    for (;;) {
      ucnv_resetToUnicode(fCore.fConverter);
      fCore.fCounter.substitutions = 0;
      fText.resize(capacity);
      if (withOffsets) fCore.fOffsets.assign(capacity + 1, -1);
      const char* src = static_cast<const char*>(source);
      const char* srcLimit = src + sourceBytes;
      UChar* target = reinterpret_cast<UChar*>(fText.data());
      UChar* targetLimit = target + capacity;
      UErrorCode err = U_ZERO_ERROR;
      ucnv_toUnicode(fCore.fConverter, &target, targetLimit, &src, srcLimit,
                     withOffsets ? fCore.fOffsets.data() : nullptr, flush, &err);
      if (err == U_BUFFER_OVERFLOW_ERROR) {
        capacity *= 2;
        continue;
      }
      if (U_FAILURE(err)) return false;
      size_t produced = size_t(target - reinterpret_cast<UChar*>(fText.data()));
      fText.resize(produced);
      VSize pending = 0;
      if (!flush) {
        UErrorCode pendingErr = U_ZERO_ERROR;
        int32_t n = ucnv_toUCountPending(fCore.fConverter, &pendingErr);
        if (U_SUCCESS(pendingErr) && n > 0) pending = VSize(n);
      }
      outConsumed = sourceBytes - pending;
      if (withOffsets) fCore.fOffsets[produced] = sLONG(outConsumed);
      if (outSubstitutions) *outSubstitutions = fCore.fCounter.substitutions;
      return true;
    }
  }

  ICUConverterCore fCore;
  std::u16string fText;
};

class VICUFromUnicodeConverter final : public VFromUnicodeConverter {
 public:
  explicit VICUFromUnicodeConverter(const CharSetInfo& info) : fCore(info) {}
  bool IsValid() const override { return fCore.fConverter != nullptr; }
  sLONG GetCharSize() const override { return fCore.fInfo.charSize; }
  CharSet GetCharSet() const override { return fCore.fInfo.charSet; }

  bool ConvertRealloc(const UniChar* source, VIndex count, void*& outBlock, VSize& outBytes, VSize trailingZeroBytes,
                      sLONG* outSubstitutions) override {
    std::lock_guard<std::mutex> lock(fCore.fMutex);
    outBlock = nullptr;
    outBytes = 0;
    VIndex consumed = 0;
    bool ok = Run(source, count, false, consumed, outSubstitutions) &&
              CopyToBlock(fBytes, trailingZeroBytes, outBlock, outBytes);
    ReleaseLargeBuffers(fBytes, fCore.fOffsets);
    return ok;
  }

  bool Convert(const UniChar* source, VIndex count, VIndex* outConsumedChars, void* dest, VSize destMaxBytes,
               VSize* outProducedBytes, sLONG* outSubstitutions) override {
    std::lock_guard<std::mutex> lock(fCore.fMutex);
    // Output always ends in the initial shift state, so that it stands on its own. A caller
    // that converts in chunks gets a high surrogate at the end back, for the next chunk.
    if (outConsumedChars && count > 0 && source && source[count - 1] >= 0xD800 && source[count - 1] <= 0xDBFF) --count;
    VIndex consumed = 0;
    bool ok = Run(source, count, true, consumed, outSubstitutions);
    // Stateful sets (ISO-2022-JP, UTF-7) close their shift state at the end, so a prefix
    // that fits is converted again on its own rather than cut out of the longer output.
    while (ok && fBytes.size() > destMaxBytes) {
      // The characters whole before the cut: up to the last one with an offset (escape
      // sequences may have none).
      size_t cut = fCore.CutBetweenCharacters(destMaxBytes);
      while (cut > 0 && fCore.fOffsets[cut - 1] < 0) --cut;
      VIndex prefix = cut > 0 ? VIndex(fCore.fOffsets[cut - 1]) + 1 : 0;
      if (prefix >= consumed) prefix = consumed > 0 ? consumed - 1 : 0;
      ok = Run(source, prefix, true, consumed, outSubstitutions);
    }
    size_t produced = ok ? fBytes.size() : 0;
    if (produced && dest) std::memcpy(dest, fBytes.data(), produced);
    if (outProducedBytes) *outProducedBytes = produced;
    if (outConsumedChars) *outConsumedChars = ok ? consumed : 0;
    return ok;
  }

 private:
  bool Run(const UniChar* source, VIndex count, bool withOffsets, VIndex& outConsumed, sLONG* outSubstitutions) {
    fBytes.clear();
    fCore.fOffsets.clear();
    outConsumed = 0;
    if (outSubstitutions) *outSubstitutions = 0;
    if (!fCore.fConverter || count < 0 || (!source && count)) return false;
    if (count > INT32_MAX / 16) return false;
    if (count == 0) {
      fCore.fOffsets.assign(1, 0);
      return true;
    }
    size_t capacity = size_t(UCNV_GET_MAX_BYTES_FOR_STRING(count, ucnv_getMaxCharSize(fCore.fConverter)));
    for (;;) {
      ucnv_resetFromUnicode(fCore.fConverter);
      fCore.fCounter.substitutions = 0;
      fBytes.resize(capacity);
      if (withOffsets) fCore.fOffsets.assign(capacity + 1, -1);
      const UChar* src = source;
      char* target = fBytes.data();
      UErrorCode err = U_ZERO_ERROR;
      ucnv_fromUnicode(fCore.fConverter, &target, target + capacity, &src, source + count,
                       withOffsets ? fCore.fOffsets.data() : nullptr, true, &err);
      if (err == U_BUFFER_OVERFLOW_ERROR) {
        capacity *= 2;
        continue;
      }
      if (U_FAILURE(err)) return false;
      size_t produced = size_t(target - fBytes.data());
      fBytes.resize(produced);
      outConsumed = count;
      if (withOffsets) fCore.fOffsets[produced] = outConsumed;
      if (outSubstitutions) *outSubstitutions = fCore.fCounter.substitutions;
      return true;
    }
  }

  ICUConverterCore fCore;
  std::vector<char> fBytes;
};

// --- Mac sets from Apple's mappings ---------------------------------------------------------

class VTableToUnicodeConverter final : public VToUnicodeConverter {
 public:
  VTableToUnicodeConverter(CharSet charSet, const VMacCodePageTable& table) : fCharSet(charSet), fTable(table) {}
  bool IsValid() const override { return true; }
  // A code that reads as several units makes the bytes no measure of the text.
  sLONG GetCharSize() const override { return fTable.GetBytesPerChar() == 1 && !fTable.HasSequences() ? 1 : 0; }
  CharSet GetCharSet() const override { return fCharSet; }

  bool Convert(const void* source, VSize sourceBytes, VSize* outConsumedBytes, UniChar* dest, VIndex destMaxChars,
               VIndex* outProducedChars, sLONG* outSubstitutions) override {
    const auto* bytes = static_cast<const uBYTE*>(source);
    if (!bytes && sourceBytes) return false;
    VSize at = 0;
    VIndex produced = 0;
    sLONG substitutions = 0;
    while (at < sourceBytes && (destMaxChars < 0 || produced < destMaxChars)) {
      uWORD code = bytes[at];
      VSize length = 1;
      if (fTable.GetBytesPerChar() == 2 && fTable.IsLeadByte(bytes[at])) {
        // A lead byte cut at the end is left for the next block when the caller asks.
        if (at + 1 >= sourceBytes && outConsumedBytes) break;
        if (at + 1 < sourceBytes) code = uWORD(bytes[at] << 8 | bytes[at + 1]), length = 2;
      }
      UniChar units[VMacCodePageTable::kMostUnits];
      sLONG count = fTable.DecodeAll(code, units);
      if (count == 0) units[0] = 0xFFFD, count = 1, ++substitutions;
      // The units of one code go together or wait for the next call.
      if (destMaxChars >= 0 && produced + count > destMaxChars) break;
      if (dest) std::copy_n(units, count, dest + produced);
      produced += count;
      at += length;
    }
    if (outConsumedBytes) *outConsumedBytes = at;
    if (outProducedChars) *outProducedChars = produced;
    if (outSubstitutions) *outSubstitutions = substitutions;
    return true;
  }

 private:
  CharSet fCharSet;
  const VMacCodePageTable& fTable;
};

class VTableFromUnicodeConverter final : public VFromUnicodeConverter {
 public:
  VTableFromUnicodeConverter(CharSet charSet, const VMacCodePageTable& table) : fCharSet(charSet), fTable(table) {}
  bool IsValid() const override { return true; }
  sLONG GetCharSize() const override { return fTable.GetBytesPerChar() == 1 && !fTable.HasSequences() ? 1 : 0; }
  CharSet GetCharSet() const override { return fCharSet; }

  bool Convert(const UniChar* source, VIndex count, VIndex* outConsumedChars, void* dest, VSize destMaxBytes,
               VSize* outProducedBytes, sLONG* outSubstitutions) override {
    if (count < 0 || (!source && count)) return false;
    if (outConsumedChars && count > 0 && source[count - 1] >= 0xD800 && source[count - 1] <= 0xDBFF) --count;
    auto* bytes = static_cast<uBYTE*>(dest);
    VIndex at = 0;
    VSize produced = 0;
    sLONG substitutions = 0;
    while (at < count) {
      uWORD code = '?';
      VIndex units = fTable.EncodeLongest(source + at, sLONG(count - at), code);
      if (units == 0) {
        units = 1;
        code = '?', ++substitutions;
        // A character beyond the first plane is one '?', not two.
        if (source[at] >= 0xD800 && source[at] <= 0xDBFF && at + 1 < count && source[at + 1] >= 0xDC00 &&
            source[at + 1] <= 0xDFFF)
          units = 2;
      }
      const VSize length = code > 0xFF ? 2 : 1;
      if (produced + length > destMaxBytes) break;
      if (bytes) {
        if (length == 2) bytes[produced] = uBYTE(code >> 8);
        bytes[produced + length - 1] = uBYTE(code);
      }
      produced += length;
      at += units;
    }
    if (outConsumedChars) *outConsumedChars = at;
    if (outProducedBytes) *outProducedBytes = produced;
    if (outSubstitutions) *outSubstitutions = substitutions;
    return true;
  }

 private:
  CharSet fCharSet;
  const VMacCodePageTable& fTable;
};

// A new converter for a known set whose ICU converter opens; null otherwise.
template <class Converter>
Converter* NewConverter(CharSet charSet) {
  const CharSetInfo* info = FindInfo(charSet);
  if (!info) return nullptr;
  auto* cnv = new Converter(*info);
  if (!cnv->IsValid()) {
    cnv->Release();
    return nullptr;
  }
  return cnv;
}

// UTF-8 that is well formed (no byte out of place, no overlong form, no surrogate, nothing past
// U+10FFFF) and starts without a byte order mark has one reading: taken here straight into UTF-16,
// eight ASCII bytes at a time. False, with nothing written, for any other text, which the
// converter then reads with its substitutions.
bool DecodeWellFormedUTF8(const uBYTE* in, size_t size, VString& out) {
  if (size >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF) return false;
  if (size == 0 || size > size_t(INT32_MAX / 4)) return false;
  VString text;
  UniChar* begin = text.GetCPointerForWrite(sLONG(size));
  if (!begin) return false;
  UniChar* d = begin;
  size_t i = 0;
  auto continuation = [&](size_t at) { return at < size && (in[at] & 0xC0) == 0x80; };
  while (i < size) {
    while (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, in + i, 8);
      if (word & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k) d[k] = UniChar(in[i + k]);
      d += 8;
      i += 8;
    }
    if (i >= size) break;
    const uBYTE c = in[i];
    if (c < 0x80) {
      *d++ = c;
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!continuation(i + 1)) return false;
      *d++ = UniChar(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (!continuation(i + 1) || !continuation(i + 2)) return false;
      if ((c == 0xE0 && in[i + 1] < 0xA0) || (c == 0xED && in[i + 1] > 0x9F)) return false;
      *d++ = UniChar(((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return false;
      if ((c == 0xF0 && in[i + 1] < 0x90) || (c == 0xF4 && in[i + 1] > 0x8F)) return false;
      const uint32_t code = (uint32_t(c & 0x07) << 18) | (uint32_t(in[i + 1] & 0x3F) << 12) |
                            (uint32_t(in[i + 2] & 0x3F) << 6) | uint32_t(in[i + 3] & 0x3F);
      *d++ = UniChar(0xD800 + ((code - 0x10000) >> 10));
      *d++ = UniChar(0xDC00 + ((code - 0x10000) & 0x3FF));
      i += 4;
    } else {
      return false;
    }
  }
  if (!text.Validate(sLONG(d - begin))) return false;
  out = std::move(text);
  return true;
}

// UTF-16 whose surrogates all come in pairs has one UTF-8 form: made here in two passes (its size,
// then its bytes). False for any other text, which the converter then writes with substitutions.
bool EncodeWellFormedUTF16(const UniChar* in, size_t length, std::vector<char>& out) {
  size_t bytes = 0;
  for (size_t i = 0; i < length; ++i) {
    const UniChar c = in[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c < 0xD800 || c > 0xDFFF) {
      bytes += 3;
    } else if (c <= 0xDBFF && i + 1 < length && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      return false;
    }
  }
  out.resize(bytes);
  char* d = out.data();
  for (size_t i = 0; i < length; ++i) {
    const UniChar c = in[i];
    if (c < 0x80) {
      *d++ = char(c);
    } else if (c < 0x800) {
      *d++ = char(0xC0 | (c >> 6));
      *d++ = char(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c > 0xDFFF) {
      *d++ = char(0xE0 | (c >> 12));
      *d++ = char(0x80 | ((c >> 6) & 0x3F));
      *d++ = char(0x80 | (c & 0x3F));
    } else {
      const uint32_t code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(in[i + 1]) - 0xDC00);
      *d++ = char(0xF0 | (code >> 18));
      *d++ = char(0x80 | ((code >> 12) & 0x3F));
      *d++ = char(0x80 | ((code >> 6) & 0x3F));
      *d++ = char(0x80 | (code & 0x3F));
      ++i;
    }
  }
  return true;
}

}  // namespace

// --- base class defaults: built on Convert, for converters that only provide it ------------

bool VToUnicodeConverter::ConvertString(const void* source, VSize sourceBytes, VSize* outConsumedBytes, VString& out,
                                        sLONG* outSubstitutions) {
  std::u16string text;
  VSize done = 0;
  sLONG substitutions = 0;
  bool ok = true;
  const char* bytes = static_cast<const char*>(source);
  while (ok && done < sourceBytes) {
    UniChar chunk[1024];
    VSize consumed = 0;
    VIndex produced = 0;
    sLONG subs = 0;
    ok = Convert(bytes + done, sourceBytes - done, &consumed, chunk, 1024, &produced, &subs);
    text.append(chunk, size_t(produced));
    substitutions += subs;
    if (consumed == 0) break;  // an incomplete character at the end
    done += consumed;
  }
  if (outConsumedBytes) *outConsumedBytes = done;
  if (outSubstitutions) *outSubstitutions = substitutions;
  out.FromBlock(text.data(), sLONG(text.size()));
  return ok;
}

bool VFromUnicodeConverter::ConvertRealloc(const UniChar* source, VIndex count, void*& outBlock, VSize& outBytes,
                                           VSize trailingZeroBytes, sLONG* outSubstitutions) {
  std::vector<char> bytes;
  VIndex done = 0;
  sLONG substitutions = 0;
  bool ok = true;
  while (ok && done < count) {
    char chunk[4096];
    VIndex consumed = 0;
    VSize produced = 0;
    sLONG subs = 0;
    ok = Convert(source + done, count - done, &consumed, chunk, sizeof chunk, &produced, &subs);
    bytes.insert(bytes.end(), chunk, chunk + produced);
    substitutions += subs;
    if (consumed == 0) break;
    done += consumed;
  }
  if (outSubstitutions) *outSubstitutions = substitutions;
  outBlock = nullptr;
  outBytes = 0;
  if (!ok) return false;
  return CopyToBlock(bytes, trailingZeroBytes, outBlock, outBytes);
}

// --- VTextConverters ----------------------------------------------------------------------

VTextConverters* VTextConverters::Get() {
  static VTextConverters sConverters;
  return &sConverters;
}

CharSet VTextConverters::GetCharSetFromName(const VString& name) const {
  std::string wanted = name.ToUTF8();
  size_t first = wanted.find_first_not_of(" \t");
  size_t last = wanted.find_last_not_of(" \t");
  if (first == std::string::npos) return VTC_UNKNOWN;
  wanted = wanted.substr(first, last - first + 1);
  // Our own names first: ICU resolves some aliases to another variant than ours.
  for (const CharSetInfo& info : kCharSets) {
    bool found = NameMatches(info.ianaName, wanted);
    ForEachAlias(info.aliases, [&](const std::string& alias) { found = found || NameMatches(alias.c_str(), wanted); });
    if (found) return info.charSet;
  }
  std::string canonical = CanonicalName(wanted.c_str());
  if (canonical.empty()) return VTC_UNKNOWN;
  for (const CharSetInfo& info : kCharSets)
    if (CanonicalName(info.icuName) == canonical) return info.charSet;
  return VTC_UNKNOWN;
}

bool VTextConverters::GetNameFromCharSet(CharSet charSet, VString& outName) const {
  const CharSetInfo* info = charSet == VTC_DEFAULT_TEXT ? nullptr : FindInfo(charSet);
  if (!info) {
    outName.Clear();
    return false;
  }
  outName = info->ianaName;
  return true;
}

CharSet VTextConverters::GetCharSetFromMIBEnum(sLONG mibEnum) const {
  if (mibEnum <= 0) return VTC_UNKNOWN;
  for (const CharSetInfo& info : kCharSets)
    if (info.mibEnum == mibEnum) return info.charSet;
  return VTC_UNKNOWN;
}

sLONG VTextConverters::GetMIBEnumFromCharSet(CharSet charSet) const {
  const CharSetInfo* info = FindInfo(charSet);
  return info ? info->mibEnum : 0;
}

bool VTextConverters::IsKnownCharSet(CharSet charSet) const { return FindInfo(charSet) != nullptr; }

VToUnicodeConverter* VTextConverters::RetainToUnicodeConverter(CharSet charSet) const {
  if (const VMacCodePageTable* table = FindTable(charSet)) return new VTableToUnicodeConverter(charSet, *table);
  return NewConverter<VICUToUnicodeConverter>(charSet);
}

VFromUnicodeConverter* VTextConverters::RetainFromUnicodeConverter(CharSet charSet) const {
  if (const VMacCodePageTable* table = FindTable(charSet)) return new VTableFromUnicodeConverter(charSet, *table);
  return NewConverter<VICUFromUnicodeConverter>(charSet);
}

bool VTextConverters::ConvertToVString(const void* source, VSize sourceBytes, CharSet charSet, VString& out,
                                       sLONG* outSubstitutions) const {
  const char* bytes = static_cast<const char*>(source);
  bool stripLeadingBOM = false;
  if (charSet == VTC_DEFAULT_TEXT) {
    VSize bomSize = 0;
    CharSet marked = VTC_UNKNOWN;
    if (bytes && ParseBOM(bytes, sourceBytes, bomSize, marked)) {
      charSet = marked;
      bytes += bomSize;
      sourceBytes -= bomSize;
      stripLeadingBOM = bomSize == 0;  // a UTF-7 mark that shares bits with the next character
    } else {
      charSet = VTC_UTF_8;
    }
  }
  if (charSet == VTC_UTF_8 && !stripLeadingBOM &&
      DecodeWellFormedUTF8(reinterpret_cast<const uBYTE*>(bytes), sourceBytes, out)) {
    if (outSubstitutions) *outSubstitutions = 0;
    return true;
  }
  VRefPtr<VToUnicodeConverter> cnv = VRefPtr<VToUnicodeConverter>::Adopt(RetainToUnicodeConverter(charSet));
  if (!cnv) {
    out.Clear();
    if (outSubstitutions) *outSubstitutions = 0;
    return false;
  }
  bool ok = cnv->ConvertString(bytes, sourceBytes, nullptr, out, outSubstitutions);
  if (ok && stripLeadingBOM && out.GetUniChar(1) == 0xFEFF) out.Remove(1, 1);
  return ok;
}

bool VTextConverters::ConvertFromVString(const VString& text, CharSet charSet, std::vector<char>& outBytes,
                                         sLONG* outSubstitutions) const {
  outBytes.clear();
  if (charSet == VTC_UTF_8 && EncodeWellFormedUTF16(text.GetCPointer(), size_t(text.GetLength()), outBytes)) {
    if (outSubstitutions) *outSubstitutions = 0;
    return true;
  }
  outBytes.clear();
  VRefPtr<VFromUnicodeConverter> cnv = VRefPtr<VFromUnicodeConverter>::Adopt(RetainFromUnicodeConverter(charSet));
  if (!cnv) {
    if (outSubstitutions) *outSubstitutions = 0;
    return false;
  }
  void* block = nullptr;
  VSize size = 0;
  if (!cnv->ConvertRealloc(text.GetCPointer(), text.GetLength(), block, size, 0, outSubstitutions)) return false;
  outBytes.assign(static_cast<char*>(block), static_cast<char*>(block) + size);
  VMemory::Free(block);
  return true;
}

bool VTextConverters::ParseBOM(const void* bytes, VSize size, VSize& outBOMSize, CharSet& outCharSet) const {
  outBOMSize = 0;
  outCharSet = VTC_UNKNOWN;
  if (!bytes) return false;
  const auto* b = static_cast<const uBYTE*>(bytes);
  auto startsWith = [&](std::initializer_list<uBYTE> mark) {
    if (size < mark.size()) return false;
    size_t i = 0;
    for (uBYTE m : mark)
      if (b[i++] != m) return false;
    return true;
  };
  // UTF-32 little-endian before UTF-16 little-endian: its mark begins with the same two bytes.
  if (startsWith({0xFF, 0xFE, 0x00, 0x00})) {
    outCharSet = VTC_UTF_32_SMALLENDIAN;
    outBOMSize = 4;
  } else if (startsWith({0x00, 0x00, 0xFE, 0xFF})) {
    outCharSet = VTC_UTF_32_BIGENDIAN;
    outBOMSize = 4;
  } else if (startsWith({0xEF, 0xBB, 0xBF})) {
    outCharSet = VTC_UTF_8;
    outBOMSize = 3;
  } else if (startsWith({0xFE, 0xFF})) {
    outCharSet = VTC_UTF_16_BIGENDIAN;
    outBOMSize = 2;
  } else if (startsWith({0xFF, 0xFE})) {
    outCharSet = VTC_UTF_16_SMALLENDIAN;
    outBOMSize = 2;
  } else if (startsWith({0x2B, 0x2F, 0x76, 0x38, 0x2D})) {
    outCharSet = VTC_UTF_7;
    outBOMSize = 5;
  } else if (size >= 4 && startsWith({0x2B, 0x2F, 0x76}) &&
             (b[3] == 0x38 || b[3] == 0x39 || b[3] == 0x2B || b[3] == 0x2F)) {
    // The last base64 digit of this mark carries bits of the next character: nothing can be
    // skipped, the decoder reads the mark as U+FEFF.
    outCharSet = VTC_UTF_7;
    outBOMSize = 0;
  }
  return outCharSet != VTC_UNKNOWN;
}

void VTextConverters::GetBOM(CharSet charSet, std::vector<char>& outBytes) const {
  auto set = [&](std::initializer_list<uBYTE> mark) {
    outBytes.clear();
    for (uBYTE m : mark) outBytes.push_back(char(m));
  };
  switch (charSet) {
    case VTC_UTF_8:
      set({0xEF, 0xBB, 0xBF});
      break;
    case VTC_UTF_16_BIGENDIAN:
      set({0xFE, 0xFF});
      break;
    case VTC_UTF_16_SMALLENDIAN:
      set({0xFF, 0xFE});
      break;
    case VTC_UTF_32_BIGENDIAN:
    case VTC_UCS_4_BIGENDIAN:
      set({0x00, 0x00, 0xFE, 0xFF});
      break;
    case VTC_UTF_32_SMALLENDIAN:
    case VTC_UCS_4_SMALLENDIAN:
      set({0xFF, 0xFE, 0x00, 0x00});
      break;
    case VTC_UTF_7:
      set({0x2B, 0x2F, 0x76, 0x38, 0x2D});
      break;
    default:
      outBytes.clear();
      break;
  }
}

}  // namespace nexa
