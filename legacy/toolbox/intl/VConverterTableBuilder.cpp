#include "legacy/toolbox/intl/VConverterTableBuilder.h"

#include <unicode/uloc.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "legacy/toolbox/intl/VCodePageConverter.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/strings/VString.h"
#include "platform/vuzorere/MacMemory.h"

namespace oldbox {

namespace {

struct CodePageName {
  sLONG codePage;
  const char* converter;
};

constexpr CodePageName kCodePageConverters[] = {
    {874, "windows-874"},     {932, "windows-932"},     {936, "windows-936"},     {949, "windows-949"},
    {950, "windows-950"},     {1250, "windows-1250"},   {1251, "windows-1251"},   {1252, "windows-1252"},
    {1253, "windows-1253"},   {1254, "windows-1254"},   {1255, "windows-1255"},   {1256, "windows-1256"},
    {1258, "windows-1258"},   {10000, "macos-0_2-10.2"}, {10006, "macos-6_2-10.4"}, {10007, "macos-7_3-10.2"},
    {10029, "macos-29-10.2"}, {10081, "macos-35-10.2"},
    // The Ukrainian set is the Cyrillic one since its euro came. ICU has no converter of the
    // other Mac code pages: Apple's mappings serve them (VCodePageConverter).
    {10017, "macos-7_3-10.2"},
};

void BuilderPutWord(uBYTE* at, uWORD value) {
  at[0] = uBYTE(value >> 8);
  at[1] = uBYTE(value);
}

void BuilderPutHeader(uBYTE* table, uLONG tag, sLONG codePage, sWORD bytesPerChar) {
  for (int i = 0; i < 4; ++i) table[i] = uBYTE(tag >> (24 - 8 * i));
  table[4] = 0;
  table[5] = 1;
  BuilderPutWord(table + 6, uWORD(codePage));
  BuilderPutWord(table + 8, uWORD(bytesPerChar));
}

void BuilderReport(VString* report, const char* text, sLONG set) {
  if (report) report->FromCString(reinterpret_cast<const uBYTE*>(text), set);
}

void BuilderReportIrreversible(VString* report, UniChar unit, const char* bytes, sLONG count, UniChar back) {
  if (!report) return;
  sLONG code = count == 1 ? sLONG(sBYTE(bytes[0])) : (uBYTE(bytes[0]) << 8) | uBYTE(bytes[1]);
  char line[64];
  BuilderReport(report, "no reversible :", -1);
  std::snprintf(line, sizeof line, "0x%04X", unsigned(unit));
  BuilderReport(report, line, 1);
  BuilderReport(report, " -> ", -1);
  std::snprintf(line, sizeof line, "0x%04X", unsigned(code) & 0xFFFF);
  BuilderReport(report, line, 1);
  BuilderReport(report, " -> ", -1);
  std::snprintf(line, sizeof line, "0x%04X", unsigned(back));
  BuilderReport(report, line, 1);
  BuilderReport(report, "\r\n", -1);
}

// The side's code page and its converter; null when the language has no script or the code
// page no converter.
std::unique_ptr<VCodePageConverter> OpenBuilderConverter(sLONG language, sLONG* ioMacCodePage, sLONG* ioAnsiCodePage,
                                                         sWORD macSide, sLONG* outCodePage) {
  sLONG scriptMac = 0, scriptAnsi = 0;
  if (!GetScriptCodePages(language, &scriptMac, &scriptAnsi, nullptr)) return nullptr;
  if (*ioMacCodePage == -1) *ioMacCodePage = scriptMac;
  if (*ioAnsiCodePage == -1) *ioAnsiCodePage = scriptAnsi;
  // A script without a Mac code page of its own shares its Windows one.
  if (*ioMacCodePage == 0) *ioMacCodePage = *ioAnsiCodePage;
  *outCodePage = macSide ? *ioMacCodePage : *ioAnsiCodePage;
  auto converter = std::make_unique<VCodePageConverter>(*outCodePage);
  if (!converter->IsValid()) return nullptr;
  return converter;
}

// What the code page makes of one unit: its bytes (0 when it has none), whether it is mappable
// and whether the bytes convert back to it. A unit that does not convert back is reported, and
// in strict mode counts as unmappable.
struct UnitProbe {
  char bytes[8] = {};
  sLONG count = 0;
  bool mappable = false;
  bool reversible = false;
};

UnitProbe BuilderProbeUnit(VCodePageConverter& converter, UniChar unit, bool strict, VString* report) {
  UnitProbe probe;
  probe.count = converter.FromUnit(unit, probe.bytes);
  probe.mappable = probe.count > 0;
  UniChar back[8];
  if (probe.mappable && converter.ToUnits(probe.bytes, probe.count, back, 8) >= 1) {
    probe.reversible = back[0] == unit;
    if (!probe.reversible) {
      BuilderReportIrreversible(report, unit, probe.bytes, probe.count, back[0]);
      if (strict) probe.mappable = false;
    }
  }
  return probe;
}

void BuilderPutLittleWord(uBYTE* at, uWORD value) {
  at[0] = uBYTE(value);
  at[1] = uBYTE(value >> 8);
}

// A new handle of the compatibility layer holding the bytes; null when none can be had.
VHandle BuilderHandleOf(const std::vector<uBYTE>& bytes) {
  VHandle handle = vuzorere::NewHandle(vuzorere::Size(bytes.size()));
  if (handle && !bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
  return handle;
}

}  // namespace

uBYTE GetMacEuroByte(sLONG codePage) {
  switch (codePage) {
    case 10000:
    case 10010:
    case 10079:
    case 10082: return 0xDB;
    case 10006: return 0x9C;
    case 10007:
    case 10017: return 0xFF;
    default: return 0;
  }
}

const char* GetCodePageConverterName(sLONG codePage) {
  for (const CodePageName& entry : kCodePageConverters)
    if (entry.codePage == codePage) return entry.converter;
  return nullptr;
}

void BuildConverterTables(sLONG language, VHandle* outUniToBytes, VHandle* outBytesToUni, sLONG macCodePage,
                          sLONG ansiCodePage, sWORD macSide, bool strict, bool euro, VString* report) {
  *outUniToBytes = nullptr;
  *outBytesToUni = nullptr;
  sLONG codePage = 0;
  std::unique_ptr<VCodePageConverter> converter =
      OpenBuilderConverter(language, &macCodePage, &ansiCodePage, macSide, &codePage);
  if (!converter) return;
  sWORD bytesPerChar = sWORD(converter->GetMaxCharSize());
  bool isMac = codePage == macCodePage && macSide;
  sLONG uniSize = 12 + (bytesPerChar == 2 ? 65536 * 2 : 65536);
  sLONG byteSize = 12 + (bytesPerChar == 2 ? 512 + 65536 * 2 : 256 * 2);
  VHandle uniToBytes = vuzorere::NewHandleClear(uniSize);
  VHandle bytesToUni = vuzorere::NewHandleClear(byteSize);
  if (!uniToBytes || !bytesToUni) {
    vuzorere::DisposeHandle(uniToBytes);
    vuzorere::DisposeHandle(bytesToUni);
    return;
  }
  vuzorere::HLock(uniToBytes);
  vuzorere::HLock(bytesToUni);
  auto* toBytes = reinterpret_cast<uBYTE*>(*uniToBytes);
  auto* toUni = reinterpret_cast<uBYTE*>(*bytesToUni);
  BuilderPutHeader(toBytes, isMac ? MakeFourCharCode('u', 'm', 'a', 'c') : MakeFourCharCode('u', 'w', 'i', 'n'),
                   codePage, bytesPerChar);
  BuilderPutHeader(toUni, isMac ? MakeFourCharCode('m', 'a', 'c', 'u') : MakeFourCharCode('w', 'i', 'n', 'u'),
                   codePage, bytesPerChar);
  BuilderReport(report, isMac ? "MAC \r\n" : "WIN \r\n", -1);
  uBYTE euroByte = GetMacEuroByte(codePage);
  uWORD toBytesCount = 0, toUniCount = 0;
  for (sLONG u = 0; u <= 0xFFFF; ++u) {
    auto unit = UniChar(u);
    char bytes[8] = {};
    sLONG n = 0;
    bool mappable = false, reversible = false;
    if (euro && unit == 0x20AC) {
      n = 1;
      bytes[0] = char(codePage == macCodePage && macSide ? 0xDB : 0x80);
      mappable = true;
    } else {
      UnitProbe probe = BuilderProbeUnit(*converter, unit, strict, report);
      std::memcpy(bytes, probe.bytes, sizeof bytes);
      n = probe.count;
      mappable = probe.mappable;
      reversible = probe.reversible;
      if (isMac) {
        if (mappable && bytes[0] != 0 && uBYTE(bytes[0]) == euroByte && n == 1 && unit != 0x20AC) {
          BuilderReport(report, "pb euro\r\n", -1);
          reversible = false;
        }
        if (unit == 0xF8FF && n == 1 && uBYTE(bytes[0]) == 0xF0) reversible = true;
        if (codePage == 10000) {
          if (unit == 0x00B2) {
            n = 1, bytes[0] = char(0xC3), mappable = reversible = true;
            BuilderReport(report, "found exposant 2\r\n", -1);
          } else if (unit == 0x221A) {
            n = 1, bytes[0] = char(0xC3), mappable = true, reversible = false;
            BuilderReport(report, "found 0x221a 2\r\n", -1);
          } else if (mappable && n == 1 && uBYTE(bytes[0]) == 0xC3) {
            BuilderReport(report, "pb exposant 2\r\n", -1);
            mappable = false;
          }
        }
        if (unit == 0x20AC && euroByte != 0) n = 1, bytes[0] = char(euroByte), mappable = reversible = true;
        if (codePage == 10000) {
          if (unit == 0x00BD) {
            n = 1, bytes[0] = char(0xDA), mappable = reversible = true;
          } else if (mappable && n == 1 && uBYTE(bytes[0]) == 0xDA) {
            reversible = false;
          }
        }
      }
      if (codePage == 932 && unit == 0x00A5) n = 2, bytes[0] = char(0x81), bytes[1] = char(0x8F), mappable = reversible = true;
    }
    if (!mappable || n > 2) continue;
    if (bytesPerChar == 1) {
      toBytes[12 + u] = uBYTE(bytes[0]);
      ++toBytesCount;
      if (reversible) {
        BuilderPutWord(toUni + 12 + 2 * uBYTE(bytes[0]), unit);
        ++toUniCount;
      }
    } else {
      ++toBytesCount;
      uWORD code = uBYTE(bytes[0]);
      if (n == 2 && bytes[0] != 0) {
        toUni[12 + uBYTE(bytes[0])] = 1;
        toUni[12 + 256 + uBYTE(bytes[1])] = 1;
        code = uWORD((uBYTE(bytes[0]) << 8) | uBYTE(bytes[1]));
      }
      BuilderPutWord(toBytes + 12 + 2 * u, code);
      if (reversible) {
        BuilderPutWord(toUni + 12 + 512 + 2 * code, unit);
        ++toUniCount;
      }
    }
  }
  // Apple's mappings read some codes as a unit that another code writes (the punctuation of both
  // directions of the bidirectional sets, the first unit of a sequence): they read so here too.
  if (converter->IsMacMapping()) {
    const sLONG codes = bytesPerChar == 2 ? 65536 : 256;
    uBYTE* entries = toUni + 12 + (bytesPerChar == 2 ? 512 : 0);
    for (sLONG code = 1; code < codes; ++code) {
      UniChar unit = 0;
      if (entries[2 * code] || entries[2 * code + 1] || !converter->ReadsCodeAs(uWORD(code), unit)) continue;
      BuilderPutWord(entries + 2 * code, unit);
      ++toUniCount;
      if (code > 0xFF) toUni[12 + (code >> 8)] = toUni[12 + 256 + (code & 0xFF)] = 1;
    }
  }
  BuilderPutWord(toBytes + 10, toBytesCount);
  BuilderPutWord(toUni + 10, toUniCount);
  vuzorere::HUnlock(uniToBytes);
  vuzorere::HUnlock(bytesToUni);
  *outUniToBytes = uniToBytes;
  *outBytesToUni = bytesToUni;
}

void BuildSortedConverterTables(sLONG language, VHandle* outRangeTable, VHandle* outSortedTable, sLONG macCodePage,
                                sLONG ansiCodePage, sWORD macSide, bool strict, VString* report) {
  *outRangeTable = nullptr;
  *outSortedTable = nullptr;
  // The language must name a locale, as the system's thread locale would have to.
  UErrorCode localeStatus = U_ZERO_ERROR;
  char locale[64];
  if (GetScriptIndex(language) < 0 ||
      uloc_getLocaleForLCID(uint32_t(language & 0xFFFF), locale, sizeof locale, &localeStatus) <= 0 ||
      U_FAILURE(localeStatus))
    return;
  sLONG codePage = 0;
  std::unique_ptr<VCodePageConverter> converter =
      OpenBuilderConverter(language, &macCodePage, &ansiCodePage, macSide, &codePage);
  if (!converter) return;
  const bool isMac = codePage == macCodePage && macSide;
  BuilderReport(report, isMac ? "MAC \r\n" : "WIN \r\n", -1);
  const sLONG charLength = converter->GetMaxCharSize();
  const sLONG width = (charLength + 1) & ~1;
  // Range table: character length, range count, then each range of consecutive mappable units.
  std::vector<uBYTE> ranges(4, 0);
  BuilderPutLittleWord(ranges.data(), uWORD(charLength));
  uWORD rangeCount = 0;
  std::vector<uBYTE> open;  // the open range: first, last, entries
  auto closeRange = [&] {
    if (open.empty()) return;
    ranges.insert(ranges.end(), open.begin(), open.end());
    open.clear();
    BuilderPutLittleWord(ranges.data() + 2, ++rangeCount);
  };
  std::vector<uWORD> singleUnits(charLength == 1 ? 256 : 0, 0xFFFF);
  struct SortedEntry {
    uWORD unit;
    uBYTE bytes[2];
  };
  std::vector<SortedEntry> entries;
  for (sLONG u = 0; u <= 0xFFFF; ++u) {
    auto unit = UniChar(u);
    UnitProbe probe = BuilderProbeUnit(*converter, unit, strict, report);
    if (!probe.mappable || probe.count > charLength) {
      closeRange();
      continue;
    }
    uBYTE padded[2] = {uBYTE(probe.bytes[0]), probe.count > 1 ? uBYTE(probe.bytes[1]) : uBYTE(0)};
    if (open.empty()) {
      open.resize(4);
      BuilderPutLittleWord(open.data(), unit);
    }
    BuilderPutLittleWord(open.data() + 2, unit);
    open.insert(open.end(), padded, padded + width);
    if (charLength == 1) {
      if (singleUnits[padded[0]] == 0xFFFF) singleUnits[padded[0]] = unit;  // the lowest unit wins
    } else {
      entries.push_back({unit, {padded[0], padded[1]}});
    }
  }
  closeRange();
  // Sized once: grown after its first word, the block GCC bounds-checks the later words against
  // is the 2-byte one it first had.
  std::vector<uBYTE> sorted(charLength == 1 ? 2 + 2 * 256 : 4 + entries.size() * size_t(2 + width), 0);
  BuilderPutLittleWord(sorted.data(), uWORD(charLength));
  if (charLength == 1) {
    for (int b = 0; b < 256; ++b) BuilderPutLittleWord(sorted.data() + 2 + 2 * b, singleUnits[b]);
  } else {
    std::stable_sort(entries.begin(), entries.end(), [](const SortedEntry& a, const SortedEntry& b) {
      return std::memcmp(a.bytes, b.bytes, 2) < 0;
    });
    BuilderPutLittleWord(sorted.data() + 2, uWORD(entries.size()));
    uBYTE* at = sorted.data() + 4;
    for (const SortedEntry& entry : entries) {
      BuilderPutLittleWord(at, entry.unit);
      std::memcpy(at + 2, entry.bytes, 2);
      at += 2 + width;
    }
  }
  VHandle rangeTable = BuilderHandleOf(ranges);
  VHandle sortedTable = BuilderHandleOf(sorted);
  if (!rangeTable || !sortedTable) {
    vuzorere::DisposeHandle(rangeTable);
    vuzorere::DisposeHandle(sortedTable);
    return;
  }
  *outRangeTable = rangeTable;
  *outSortedTable = sortedTable;
}

}  // namespace oldbox
