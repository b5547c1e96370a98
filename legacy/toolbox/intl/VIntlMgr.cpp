#include "legacy/toolbox/intl/VIntlMgr.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/intl/VCodePageConverter.h"
#include "legacy/toolbox/intl/VConverterTableBuilder.h"
#include "legacy/toolbox/intl/VIntlConverterData.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/vuzorere/MacScript.h"

namespace oldbox {

namespace {

constexpr uLONG kIntlTableTypes[4] = {MakeFourCharCode('l', 'w', 'r', 'n'), MakeFourCharCode('l', 'w', 'r', 'a'),
                                      MakeFourCharCode('u', 'p', 'r', 'n'), MakeFourCharCode('u', 'p', 'r', 'a')};
constexpr uLONG kIntlSetType = MakeFourCharCode('u', 's', 'e', 't');
enum { kSlotLowerN = 0, kSlotLowerA = 1, kSlotUpperN = 2, kSlotUpperA = 3 };

uWORD IntlBigWord(const uBYTE* at) { return uWORD((at[0] << 8) | at[1]); }

uWORD IntlNativeWord(const char* at) {
  uWORD value;
  std::memcpy(&value, at, 2);
  return value;
}


// The character routines over the host's tables and the sorted and range tables.
void ConvertFromSingleByte(const uBYTE* table, const uBYTE** source, const uBYTE*, UniChar** destination) {
  *(*destination)++ = IntlBigWord(table + 12 + 2 * **source);
  ++*source;
}

void ConvertFromDoubleByte(const uBYTE* table, const uBYTE** source, const uBYTE* sourceEnd, UniChar** destination) {
  uBYTE byte = **source;
  if (byte < 128) {
    *(*destination)++ = byte;
    ++*source;
    return;
  }
  uLONG code = byte;
  // A lead byte whose trail lies past the counted bytes stands alone.
  if (table[12 + byte] != 0 && *source + 1 < sourceEnd) {
    code = (uLONG(byte) << 8) | (*source)[1];
    *source += 2;
  } else {
    ++*source;
  }
  *(*destination)++ = IntlBigWord(table + 12 + 512 + 2 * code);
}

void ConvertFromSortedTable(const uBYTE* table, const uBYTE** source, const uBYTE* sourceEnd, UniChar** destination) {
  uBYTE byte = **source;
  if (byte < 128) {
    *(*destination)++ = byte;
    ++*source;
    return;
  }
  uWORD charLength = uWORD(table[0] | (table[1] << 8));
  if (charLength == 1) {
    uWORD unit = uWORD(table[2 + 2 * byte] | (table[3 + 2 * byte] << 8));
    if (unit != 0xFFFF) *(*destination)++ = unit;
    ++*source;
    return;
  }
  sLONG width = (charLength + 1) & ~1;
  sLONG count = table[2] | (table[3] << 8);
  const uBYTE* entries = table + 4;
  sLONG low = 0, high = count - 1;
  size_t left = size_t(sourceEnd - *source);
  while (low <= high) {
    sLONG middle = (low + high) / 2;
    const uBYTE* entry = entries + middle * (2 + width);
    const uBYTE* sequence = entry + 2;
    sLONG length = 0;
    while (length < charLength && sequence[length] != 0) ++length;
    // An entry without bytes matches nothing: it would consume nothing.
    int order = length == 0 ? 1 : 0;
    for (sLONG i = 0; i < length && order == 0; ++i) {
      int sourceByte = size_t(i) < left ? (*source)[i] : -1;
      order = sourceByte - int(sequence[i]);
    }
    if (order == 0) {
      *(*destination)++ = uWORD(entry[0] | (entry[1] << 8));
      *source += length;
      return;
    }
    if (order < 0) high = middle - 1; else low = middle + 1;
  }
  ++*source;
}

void ConvertToSingleByte(const uBYTE* table, const UniChar** source, uBYTE** destination) {
  UniChar unit = *(*source)++;
  uBYTE byte = table[12 + unit];
  *(*destination)++ = byte == 0 && unit != 0 ? uBYTE('?') : byte;
}

void ConvertToDoubleByte(const uBYTE* table, const UniChar** source, uBYTE** destination) {
  UniChar unit = *(*source)++;
  if (unit <= 127) {
    *(*destination)++ = uBYTE(unit);
    return;
  }
  uWORD entry = IntlBigWord(table + 12 + 2 * unit);
  if (entry == 0) {
    *(*destination)++ = '?';
  } else if (entry <= 255) {
    *(*destination)++ = uBYTE(entry);
  } else {
    *(*destination)++ = uBYTE(entry >> 8);
    *(*destination)++ = uBYTE(entry);
  }
}

void ConvertToRangeTable(const uBYTE* table, const UniChar** source, uBYTE** destination) {
  UniChar unit = *(*source)++;
  if (unit < 128) {
    *(*destination)++ = uBYTE(unit);
    return;
  }
  uWORD charLength = uWORD(table[0] | (table[1] << 8));
  sLONG width = (charLength + 1) & ~1;
  sLONG ranges = table[2] | (table[3] << 8);
  const uBYTE* at = table + 4;
  for (sLONG r = 0; r < ranges; ++r) {
    uWORD first = uWORD(at[0] | (at[1] << 8)), last = uWORD(at[2] | (at[3] << 8));
    if (unit < first) return;
    if (unit <= last) {
      const uBYTE* entry = at + 4 + (unit - first) * width;
      for (sLONG i = 0; i < charLength && entry[i] != 0; ++i) *(*destination)++ = entry[i];
      return;
    }
    at += 4 + (last - first + 1) * width;
  }
}

// The ANSI and Mac bytes of the Western languages, converted without going through UTF-16.
struct WesternByteTables {
  uBYTE ansiToMac[256];
  uBYTE macToAnsi[256];
};

const WesternByteTables& GetWesternByteTables() {
  static const WesternByteTables tables = [] {
    WesternByteTables t{};
    UErrorCode status = U_ZERO_ERROR;
    UConverter* windows = ucnv_open("windows-1252", &status);
    UConverter* mac = ucnv_open("macos-0_2-10.2", &status);
    UChar macUnits[256] = {};
    for (int b = 0; b < 256; ++b) {
      char byte = char(b);
      UErrorCode s = U_ZERO_ERROR;
      ucnv_toUChars(mac, &macUnits[b], 1, &byte, 1, &s);
    }
    for (int b = 0; b < 256; ++b) {
      t.ansiToMac[b] = uBYTE(b);
      if (b < 128) continue;
      char byte = char(b);
      UChar unit = 0;
      UErrorCode s = U_ZERO_ERROR;
      ucnv_setToUCallBack(windows, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &s);
      if (ucnv_toUChars(windows, &unit, 1, &byte, 1, &s) == 1 && U_SUCCESS(s))
        for (int m = 128; m < 256; ++m)
          if (macUnits[m] == unit) t.ansiToMac[b] = uBYTE(m);
    }
    ucnv_close(windows);
    ucnv_close(mac);
    static constexpr uBYTE kOthers[][2] = {
        {0x81, 0xB0}, {0x8A, 0xDE}, {0x8D, 0xB2}, {0x8E, 0xB3}, {0x8F, 0xB6}, {0x90, 0xB7}, {0x9A, 0xDF},
        {0x9D, 0xBA}, {0x9E, 0xFD}, {0xA4, 0xDB}, {0xA6, 0xBD}, {0xAD, 0xF0}, {0xB2, 0xC3}, {0xB3, 0xC5},
        {0xB9, 0xC6}, {0xBC, 0xF9}, {0xBD, 0xDA}, {0xBE, 0xD7}, {0xD0, 0xF5}, {0xD7, 0xFB}, {0xDD, 0xFA},
        {0xDE, 0xB8}, {0xF0, 0xFE}, {0xFD, 0xFF}, {0xFE, 0xB9}};
    for (const auto& pair : kOthers) t.ansiToMac[pair[0]] = pair[1];
    for (int b = 0; b < 256; ++b) t.macToAnsi[b] = uBYTE(b);
    for (int b = 255; b >= 0; --b)
      if (b != 0xA4) t.macToAnsi[t.ansiToMac[b]] = uBYTE(b);
    t.macToAnsi[0xAD] = 0x80;
    return t;
  }();
  return tables;
}

bool IsWesternFixedLanguage(sLONG language) {
  switch (language) {
    case 1030: case 1031: case 1033: case 1036: case 1040: case 1044: case 1053: case 2070: case 3082:
      return true;
    default:
      return false;
  }
}

bool IsFarEastCopyLanguage(sLONG language) {
  return language == 1028 || language == 1041 || language == 1042 || language == 2052;
}

bool ConvertWesternBytes(const uBYTE** source, uBYTE** destination, uBYTE* destinationEnd, sLONG count, bool toMac) {
  VIntlMgr* defaults = GetDefaultIntlMgr();
  sLONG language = defaults ? defaults->GetLanguage() : 1033;
  const uBYTE* end = *source + count;
  if (IsFarEastCopyLanguage(language) || IsWesternFixedLanguage(language) || !defaults) {
    const uBYTE* table = toMac ? GetWesternByteTables().ansiToMac : GetWesternByteTables().macToAnsi;
    bool copy = IsFarEastCopyLanguage(language);
    while (*source < end && *destination < destinationEnd) *(*destination)++ = copy ? **source : table[**source], ++*source;
    return *source == end;
  }
  sLONG room = sLONG(destinationEnd - *destination);
  sLONG n = count < room ? count : room;
  VText text;
  text.FromBlockInCharSet(*source, 0, n, toMac ? 1 : 0, nullptr);
  text.ToBlock(*destination, 0, n, toMac ? 0 : 1);
  *source += n;
  *destination += n;
  return *source == end;
}

// The low 16 bits of the user's language, from the locale of the environment.
sLONG UserDefaultLanguage() {
  nexa::DialectCode dialect = nexa::VIntlMgr::GetSystemDefaultDialectCode();
  return dialect > 0 ? (dialect & 0xFFFF) : 1033;
}

}  // namespace

VIntlMgr::VIntlMgr() = default;

VIntlMgr::~VIntlMgr() {
  if (fConverterData) fConverterData->Release();
  VMemoryMgr* mm = VMemoryMgr::Get();
  for (int i = 0; i < kTableCount; ++i) {
    if (!fTables[i]) continue;
    if (fTableData[i]) mm->UnlockHandle(fTables[i]);
    mm->DisposeHandle(fTables[i]);
  }
  if (fCollator) fCollator->Release();
}

void VIntlMgr::ResolveLanguage() {
  if (fLanguage == -2) fLanguage = 0;
  if (fLanguage == 0 || fLanguage == -1) fLanguage = UserDefaultLanguage();
}

sLONG VIntlMgr::Init(sLONG language, IEngineDelegate* delegate) {
  fInitDelegate = delegate;
  const sLONG result = InitWith(language, delegate);
  fInitDelegate = nullptr;
  return result;
}

sLONG VIntlMgr::InitWith(sLONG language, IEngineDelegate* delegate) {
  fLanguage = language;
  ResolveLanguage();
  sLONG script = GetScriptIndex(fLanguage);
  if (script < 0) script = GetScriptIndex((fLanguage & 0x3FF) | 0x400);
  sWORD scriptCode = 0;
  if (GetLanguageScriptCode(fLanguage, &scriptCode)) fScriptCode = scriptCode;
  VIntlConverterData* data = VIntlManagerRoot::Get() ? VIntlManagerRoot::Get()->GetConverterData(script, delegate)
                                                     : nullptr;
  if (fConverterData) fConverterData->Release();
  fConverterData = data;
  fByteToUni = nullptr;
  fUniToByte = nullptr;
  if (data) {
    if (data->GetTablesFlag() == 0) {
      fByteToUni = ConvertFromSortedTable;
      fUniToByte = ConvertToRangeTable;
    } else if (data->GetCharSize() == 2) {
      fByteToUni = ConvertFromDoubleByte;
      fUniToByte = ConvertToDoubleByte;
    } else {
      fByteToUni = ConvertFromSingleByte;
      fUniToByte = ConvertToSingleByte;
    }
  }
  sLONG primary = fLanguage & 0x3FF;
  fComplexScript = primary == 1 || primary == 13 || primary == 32 || primary == 41 || primary == 57;
  fRightToLeft = primary == 1 || primary == 13 || primary == 32 || primary == 41;
  if (fCollator) fCollator->Release();
  fCollator = nullptr;
  bool missing = false;
  for (int i = 0; i < 4; ++i) {
    if (!fTables[i]) fTables[i] = LoadTableResource(kIntlTableTypes[i], sWORD(fLanguage & 0xFFFF));
    if (!fTables[i]) fTables[i] = LoadTableResource(kIntlTableTypes[i], 0);
    missing = missing || !fTables[i];
  }
  for (int i = 0; i < 4; ++i) {
    if (!fTables[4 + i]) fTables[4 + i] = LoadTableResource(kIntlSetType, sWORD(i));
    missing = missing || !fTables[4 + i];
  }
  // Without conversion tables the language cannot be served either: the caller falls back.
  return missing || !data ? kIntlTablesMissing : 0;
}

VHandle VIntlMgr::LoadTableResource(uLONG type, sWORD id) {
  // Before the engine bridge publishes the host's file (the settings start first), the file of
  // the delegate the settings were started with.
  VResourceFile* file = GetHostResourceFile();
  if (!file && fInitDelegate) file = fInitDelegate->GetResourceFile();
  if (!file) return nullptr;
  VHandle resource = file->GetResource(type, id, nullptr);
  if (!resource) return nullptr;
  // The manager owns its copy, detached from the file.
  const char* data = file->LockResource(resource);
  VHandle own = VMemoryMgr::Get()->NewHandleFromData(data, file->GetResourceSize(resource));
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
  return own;
}

bool VIntlMgr::RunByteToUni(const uBYTE* table, const uBYTE** source, UniChar** destination,
                            UniChar* destinationEnd, sLONG byteCount, bool untilZero) const {
  if (!fByteToUni || !table) return false;
  const uBYTE* end = untilZero ? nullptr : *source + byteCount;
  while (untilZero ? **source != 0 : *source < end) {
    if (*destination >= destinationEnd) return false;
    const uBYTE* limit = end;
    if (untilZero) {
      limit = *source + 1;
      if (**source >= 128 && (*source)[1] != 0) ++limit;
    }
    fByteToUni(table, source, limit, destination);
  }
  return true;
}

bool VIntlMgr::RunUniToByte(const uBYTE* table, bool lineFeed, const UniChar** source, uBYTE** destination,
                            uBYTE* destinationEnd, sLONG unitCount, bool untilZero) const {
  if (!fUniToByte || !table) return false;
  const UniChar* end = untilZero ? nullptr : *source + unitCount;
  while (untilZero ? **source != 0 : *source < end) {
    if (*destination >= destinationEnd) return false;
    if (destinationEnd - *destination < 3) {
      // Little room left: convert aside and keep only what fits whole.
      uBYTE spare[4];
      uBYTE* spareCursor = spare;
      const UniChar* before = *source;
      ConvertUniChar(table, source, &spareCursor, lineFeed);
      sLONG produced = sLONG(spareCursor - spare);
      if (produced > destinationEnd - *destination) {
        *source = before;
        return false;
      }
      std::memcpy(*destination, spare, size_t(produced));
      *destination += produced;
    } else {
      ConvertUniChar(table, source, destination, lineFeed);
    }
  }
  return true;
}

bool VIntlMgr::MacToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd, sLONG byteCount) const {
  return RunByteToUni(fConverterData ? fConverterData->GetMacToUni() : nullptr, source, destination, destinationEnd,
                      byteCount, false);
}

bool VIntlMgr::AnsiToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd,
                         sLONG byteCount) const {
  return RunByteToUni(fConverterData ? fConverterData->GetAnsiToUni() : nullptr, source, destination, destinationEnd,
                      byteCount, false);
}

bool VIntlMgr::UniToMac(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd, sLONG unitCount) const {
  return RunUniToByte(fConverterData ? fConverterData->GetUniToMac() : nullptr, false, source, destination,
                      destinationEnd, unitCount, false);
}

bool VIntlMgr::UniToAnsi(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd, sLONG unitCount) const {
  return RunUniToByte(fConverterData ? fConverterData->GetUniToAnsi() : nullptr, true, source, destination,
                      destinationEnd, unitCount, false);
}

bool VIntlMgr::MacCStringToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd) const {
  return RunByteToUni(fConverterData ? fConverterData->GetMacToUni() : nullptr, source, destination, destinationEnd,
                      0, true);
}

bool VIntlMgr::AnsiCStringToUni(const uBYTE** source, UniChar** destination, UniChar* destinationEnd) const {
  return RunByteToUni(fConverterData ? fConverterData->GetAnsiToUni() : nullptr, source, destination, destinationEnd,
                      0, true);
}

bool VIntlMgr::UniCStringToMac(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd) const {
  return RunUniToByte(fConverterData ? fConverterData->GetUniToMac() : nullptr, false, source, destination,
                      destinationEnd, 0, true);
}

bool VIntlMgr::UniCStringToAnsi(const UniChar** source, uBYTE** destination, uBYTE* destinationEnd) const {
  return RunUniToByte(fConverterData ? fConverterData->GetUniToAnsi() : nullptr, true, source, destination,
                      destinationEnd, 0, true);
}

void VIntlMgr::StepMacToUni(const uBYTE** source, const uBYTE* sourceEnd, UniChar** destination) const {
  if (fByteToUni && fConverterData) fByteToUni(fConverterData->GetMacToUni(), source, sourceEnd, destination);
}

void VIntlMgr::StepAnsiToUni(const uBYTE** source, const uBYTE* sourceEnd, UniChar** destination) const {
  if (fByteToUni && fConverterData) fByteToUni(fConverterData->GetAnsiToUni(), source, sourceEnd, destination);
}

UniChar VIntlMgr::MacCharToUni(uLONG character) const {
  uBYTE bytes[2] = {uBYTE(character), uBYTE(character >> 8)};
  const uBYTE* cursor = bytes;
  UniChar unit = 0, *out = &unit;
  StepMacToUni(&cursor, bytes + 2, &out);
  return unit;
}

UniChar VIntlMgr::AnsiCharToUni(uLONG character) const {
  uBYTE bytes[2] = {uBYTE(character), uBYTE(character >> 8)};
  const uBYTE* cursor = bytes;
  UniChar unit = 0, *out = &unit;
  StepAnsiToUni(&cursor, bytes + 2, &out);
  return unit;
}

void VIntlMgr::UniCharToMac(const UniChar** source, uBYTE** destination) const {
  if (fConverterData) ConvertUniChar(fConverterData->GetUniToMac(), source, destination, false);
}

void VIntlMgr::UniCharToAnsi(const UniChar** source, uBYTE** destination) const {
  if (fConverterData) ConvertUniChar(fConverterData->GetUniToAnsi(), source, destination, true);
}

void VIntlMgr::ConvertUniChar(const uBYTE* table, const UniChar** source, uBYTE** destination, bool lineFeed) const {
  UniChar unit = **source;
  if (unit == 0x2028 || unit == 0x2029) {
    ++*source;
    *(*destination)++ = 13;
    if (lineFeed) *(*destination)++ = 10;
    return;
  }
  if (fUniToByte && table) {
    fUniToByte(table, source, destination);
  } else {
    ++*source;
  }
}

bool VIntlMgr::Utf8ToUni(const uBYTE* bytes, sLONG byteCount, sLONG* outConsumed, UniChar* units,
                         sLONG unitCapacity, sLONG* outProduced) const {
  sLONG at = 0, produced = 0;
  while (at < byteCount && produced < unitCapacity) {
    uBYTE lead = bytes[at];
    if (lead < 0x80) {
      units[produced++] = lead;
      ++at;
      continue;
    }
    // The well-formed sequences of Unicode; anything else is replaced by one U+FFFD per
    // maximal ill-formed part.
    sLONG trailing = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : -1;
    if (trailing < 0) {
      units[produced++] = 0xFFFD;
      ++at;
      continue;
    }
    uBYTE low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    uLONG value = lead & (0x3F >> trailing);
    sLONG taken = 1;
    bool bad = false;
    for (; taken <= trailing; ++taken) {
      if (at + taken >= byteCount) break;
      uBYTE next = bytes[at + taken];
      if (next < low || next > high) {
        bad = true;
        break;
      }
      low = 0x80, high = 0xBF;
      value = (value << 6) | (next & 0x3F);
    }
    if (!bad && taken <= trailing) break;  // cut by the end of the bytes: left for the next run
    if (bad) {
      units[produced++] = 0xFFFD;
      at += taken;
      continue;
    }
    if (value <= 0xFFFF) {
      units[produced++] = UniChar(value);
    } else {
      if (produced + 2 > unitCapacity) break;
      units[produced++] = UniChar(0xD800 + ((value - 0x10000) >> 10));
      units[produced++] = UniChar(0xDC00 + ((value - 0x10000) & 0x3FF));
    }
    at += trailing + 1;
  }
  if (outConsumed) *outConsumed = at;
  if (outProduced) *outProduced = produced;
  return true;
}

bool VIntlMgr::UniToUtf8(const UniChar* units, sLONG unitCount, sLONG* outConsumed, uBYTE* bytes,
                         sLONG byteCapacity, sLONG* outProduced) const {
  sLONG at = 0, produced = 0;
  while (at < unitCount) {
    uLONG value = units[at];
    sLONG width = 1;
    if (value >= 0xD800 && value <= 0xDBFF) {
      if (at + 1 >= unitCount) break;  // its low half may come with the next run
      UniChar next = units[at + 1];
      if (next >= 0xDC00 && next <= 0xDFFF) {
        value = ((value - 0xD800) << 10) + (next - 0xDC00) + 0x10000;
        width = 2;
      } else {
        value = 0xFFFD;
      }
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
      value = 0xFFFD;
    }
    sLONG length = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    if (produced + length > byteCapacity) break;
    if (length == 1) {
      bytes[produced++] = uBYTE(value);
    } else {
      static constexpr uBYTE kMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
      for (sLONG i = length - 1; i > 0; --i) bytes[produced + i] = uBYTE(0x80 | (value & 0x3F)), value >>= 6;
      bytes[produced] = uBYTE(kMarks[length] | value);
      produced += length;
    }
    at += width;
  }
  if (outConsumed) *outConsumed = at;
  if (outProduced) *outProduced = produced;
  return true;
}

void VIntlMgr::TruncatePString(uBYTE* pstring, sLONG maximum) const {
  if (pstring[0] < maximum) return;
  sLONG length = maximum;
  if (fConverterData && fConverterData->GetCharSize() == 2 && maximum > 0 &&
      vuzorere::CharacterByteType(pstring + 1, sWORD(maximum - 1), fScriptCode) == vuzorere::smFirstByte)
    length = maximum - 1;
  pstring[0] = uBYTE(length);
}

sLONG VIntlMgr::FindPString(const uBYTE* pattern, const uBYTE* text) const {
  uBYTE p[256], t[256];
  std::memcpy(p, pattern, size_t(pattern[0]) + 1);
  std::memcpy(t, text, size_t(text[0]) + 1);
  sLONG pl = p[0], tl = t[0];
  if (pl == 0) return 0;
  if (pl == tl && std::memcmp(p + 1, t + 1, size_t(pl)) == 0) return 1;
  bool twoByte = fConverterData && fConverterData->GetCharSize() == 2;
  for (sLONG at = 0; at <= tl - pl; ++at) {
    if (std::memcmp(t + 1 + at, p + 1, size_t(pl)) != 0) continue;
    if (twoByte && vuzorere::CharacterByteType(t + 1, sWORD(at), fScriptCode) !=
                       vuzorere::CharacterByteType(p + 1, 0, fScriptCode))
      continue;
    return at + 1;
  }
  return 0;
}

const nexa::VCollator* VIntlMgr::Collator() {
  if (!fCollator) fCollator = nexa::VCollator::Create(fLanguage);
  return fCollator;
}

namespace {

// Unit weights below 192: their own value, the lower-case ASCII letters as the upper-case.
UniChar FastWeight(UniChar unit) { return unit >= 'a' && unit <= 'z' ? UniChar(unit - 32) : unit; }

sLONG CompareSign(int difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

// A UTF-16 copy of an 8-bit string: in place up to 254 characters, else a text.
VString* NewUniCopy(const VString& text) {
  VString* copy = text.GetLength() > 254 ? static_cast<VString*>(new VText) : new VStr<255>;
  copy->AssignValue(text);
  return copy;
}

// The characters of a legacy string as UTF-16: its own, or a copy for an 8-bit string.
class StUniCharsOf {
 public:
  explicit StUniCharsOf(const VString& text) : fText(const_cast<VString&>(text)) {
    if (!fText.IsUnicode()) fCopy = NewUniCopy(fText);
    fSource = fCopy ? fCopy : &fText;
    fUnits = reinterpret_cast<const UniChar*>(fSource->LockData());
  }
  ~StUniCharsOf() {
    fSource->UnlockData();
    delete fCopy;
  }
  StUniCharsOf(const StUniCharsOf&) = delete;
  StUniCharsOf& operator=(const StUniCharsOf&) = delete;
  const UniChar* Units() const { return fUnits ? fUnits : u""; }
  sLONG Length() const { return fUnits ? fSource->GetLength() : 0; }

 private:
  VString& fText;
  VString* fCopy = nullptr;
  VString* fSource = nullptr;
  const UniChar* fUnits = nullptr;
};

}  // namespace

sLONG VIntlMgr::CompareChars(UniChar x, UniChar y, bool exact) const {
  if (x < 192 && y < 192) return exact ? CompareSign(int(x) - int(y)) : CompareSign(int(FastWeight(x)) - int(FastWeight(y)));
  if (x == y) return 0;
  const nexa::VCollator* collator = const_cast<VIntlMgr*>(this)->Collator();
  if (!collator) return CompareSign(int(x) - int(y));
  uLONG options = exact ? (nexa::COLLATOR_DIACRITICS | nexa::COLLATOR_CASE) : nexa::COLLATOR_DIACRITICS;
  return sLONG(collator->Compare(&x, 1, &y, 1, options));
}

sLONG VIntlMgr::CompareStrings(const VString& a, const VString& b, bool exact) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  if (a.IsUnicode() && b.IsUnicode()) return CompareUniStrings(a, b, exact);
  VString* copyA = a.IsUnicode() ? nullptr : NewUniCopy(a);
  VString* copyB = b.IsUnicode() ? nullptr : NewUniCopy(b);
  sLONG order = CompareUniStrings(copyA ? *copyA : a, copyB ? *copyB : b, exact);
  delete copyA;
  delete copyB;
  return order;
}

sLONG VIntlMgr::CompareUniStrings(const VString& a, const VString& b, bool exact) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  StUniCharsOf ua(a), ub(b);
  const UniChar* pa = ua.Units();
  const UniChar* pb = ub.Units();
  sLONG la = ua.Length(), lb = ub.Length();
  if (fWildCharEnabled && lb > 0 && la >= lb - 1 && pb[lb - 1] == fWildChar) {
    --lb;
    UniChar first = la > 0 ? pa[0] : 0;
    if (la > lb) la = lb;
    if (lb == 0) return CompareChars(first, fWildChar, exact);
    for (sLONG i = 0; i < lb; ++i)
      if (sLONG order = CompareChars(i < la ? pa[i] : 0, pb[i], exact)) return order;
    return 0;
  }
  // The walks end at the lengths, as at the zero unit that ends every string's characters.
  for (sLONG i = 0;; ++i) {
    UniChar x = i < la ? pa[i] : 0, y = i < lb ? pb[i] : 0;
    if (x < 192 && y < 192) {
      UniChar wx = exact ? x : FastWeight(x), wy = exact ? y : FastWeight(y);
      if (wx != wy) return wx < wy ? -1 : 1;
      if (x == 0) return 0;
      continue;
    }
    if (y == 0) return 1;
    if (x == 0) return -1;
    if (sLONG order = CompareChars(x, y, exact)) return order;
  }
}

sLONG VIntlMgr::CompareStringsTotal(const VString& a, const VString& b, bool exact) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  StUniCharsOf ua(a), ub(b);
  if (const nexa::VCollator* collator = Collator()) {
    uLONG options = exact ? (nexa::COLLATOR_DIACRITICS | nexa::COLLATOR_CASE) : nexa::COLLATOR_DIACRITICS;
    if (sLONG order = sLONG(collator->Compare(ua.Units(), ua.Length(), ub.Units(), ub.Length(), options)))
      return order;
  }
  sLONG common = ua.Length() < ub.Length() ? ua.Length() : ub.Length();
  for (sLONG i = 0; i < common; ++i)
    if (ua.Units()[i] != ub.Units()[i]) return ua.Units()[i] < ub.Units()[i] ? -1 : 1;
  return CompareSign(ua.Length() - ub.Length());
}

void VIntlMgr::MapCase(sLONG slot, UniChar* units, sLONG count) {
  VHandle table = fTables[slot];
  if (!table) return;
  VMemoryMgr* mm = VMemoryMgr::Get();
  bool lockedHere = !fTableData[slot];
  if (lockedHere) fTableData[slot] = mm->LockHandle(table);
  const char* data = fTableData[slot];
  sLONG size = mm->GetHandleSize(table);
  sLONG ranges = size >= 2 ? IntlNativeWord(data) : 0;
  for (sLONG i = 0; i < count; ++i) {
    UniChar unit = units[i];
    sLONG at = 2;
    for (sLONG r = 0; r < ranges && at + 4 <= size; ++r) {
      uWORD first = IntlNativeWord(data + at), last = IntlNativeWord(data + at + 2);
      if (unit < first || last < first) break;
      if (unit <= last) {
        // A table cut short maps nothing past its end.
        if (at + 4 + 2 * (unit - first) + 2 <= size) units[i] = IntlNativeWord(data + at + 4 + 2 * (unit - first));
        break;
      }
      at += 4 + 2 * (last - first + 1);
    }
  }
  if (lockedHere) {
    mm->UnlockHandle(table);
    fTableData[slot] = nullptr;
  }
}

bool VIntlMgr::IsCharInSet(sLONG slot, UniChar unit) {
  VHandle table = fTables[slot];
  if (!table) return false;
  VMemoryMgr* mm = VMemoryMgr::Get();
  const char* data = mm->LockHandle(table);
  sLONG size = mm->GetHandleSize(table);
  sLONG pairs = size >= 2 ? IntlNativeWord(data) : 0;
  bool found = false;
  for (sLONG p = 0; p < pairs && 2 + 4 * (p + 1) <= size; ++p) {
    uWORD first = IntlNativeWord(data + 2 + 4 * p), last = IntlNativeWord(data + 4 + 4 * p);
    if (unit < first) break;
    if (unit <= last) {
      found = true;
      break;
    }
  }
  if (!fTableData[slot]) mm->UnlockHandle(table);
  return found;
}

bool VIntlMgr::ToUpperCase(UniChar* units, sLONG count, bool variant) {
  MapCase(variant ? kSlotUpperA : kSlotUpperN, units, count);
  return true;
}

bool VIntlMgr::ToLowerCase(UniChar* units, sLONG count, bool variant) {
  MapCase(variant ? kSlotLowerA : kSlotLowerN, units, count);
  return true;
}

void VIntlMgr::CharToUpper(UniChar* unit, bool variant) { MapCase(variant ? kSlotUpperA : kSlotUpperN, unit, 1); }
void VIntlMgr::CharToLower(UniChar* unit, bool variant) { MapCase(variant ? kSlotLowerA : kSlotLowerN, unit, 1); }

bool ConvertAnsiToMac(const uBYTE** source, uBYTE** destination, uBYTE* destinationEnd, sLONG count) {
  return ConvertWesternBytes(source, destination, destinationEnd, count, true);
}

bool ConvertMacToAnsi(const uBYTE** source, uBYTE** destination, uBYTE* destinationEnd, sLONG count) {
  return ConvertWesternBytes(source, destination, destinationEnd, count, false);
}

namespace {

// The units of the bytes in the code page (0 the ANSI code page of the default settings'
// script); 0 when the code page has no converter or a byte sequence does not convert.
sLONG CodePageToUnits(const uBYTE* bytes, sLONG count, sLONG codePage, UniChar* units) {
  if (codePage == 0) {
    VIntlMgr* defaults = GetDefaultIntlMgr();
    sLONG macCodePage = 0;
    if (!defaults || !GetScriptCodePages(defaults->GetLanguage(), &macCodePage, &codePage, nullptr) || codePage == 0)
      codePage = 1252;
  }
  VCodePageConverter mapping(codePage);
  if (mapping.IsMacMapping()) return std::max(sLONG(0), mapping.ToUnits(reinterpret_cast<const char*>(bytes), count, units, count));
  char name[24];
  const char* converterName = GetCodePageConverterName(codePage);
  if (!converterName) {
    std::snprintf(name, sizeof name, codePage == 65001 ? "UTF-8" : "cp%d", int(codePage));
    converterName = name;
  }
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converterName, &status);
  if (U_FAILURE(status)) return 0;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  int32_t produced = ucnv_toUChars(converter, reinterpret_cast<UChar*>(units), count,
                                   reinterpret_cast<const char*>(bytes), count, &status);
  ucnv_close(converter);
  // A result that fills the buffer exactly is unterminated, not short.
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  return U_SUCCESS(status) ? produced : 0;
}

}  // namespace

sLONG CodePageToString(const uBYTE* bytes, sLONG count, sLONG codePage, VString& out) {
  if (count <= 0) {
    out.SetEmpty(false);
    return out.GetLength();
  }
  std::vector<UniChar> units(static_cast<size_t>(count));
  sLONG produced = CodePageToUnits(bytes, count, codePage, units.data());
  if (produced == 0 && codePage != 0) produced = CodePageToUnits(bytes, count, 0, units.data());
  if (produced == 0) {
    out.SetEmpty(false);
  } else {
    out.FromUniBlock(units.data(), 0, produced);
  }
  return out.GetLength();
}

}  // namespace oldbox
