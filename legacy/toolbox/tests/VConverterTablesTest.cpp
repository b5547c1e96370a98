#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <cstring>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/intl/VCodePageConverter.h"
#include "legacy/toolbox/intl/VConverterTableBuilder.h"
#include "legacy/toolbox/intl/VConverterTableFile.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

using VConverterTablesTest = ToolboxTest;

namespace {

uWORD TableWord(const uBYTE* at) { return uWORD((at[0] << 8) | at[1]); }

struct BuiltTables {
  VHandle fromUni = nullptr, toUni = nullptr;
  BuiltTables(sLONG language, bool macSide, bool euro, sLONG macCodePage = -1, VString* report = nullptr) {
    BuildConverterTables(language, &fromUni, &toUni, macCodePage, -1, macSide ? 1 : 0, false, euro, report);
  }
  ~BuiltTables() {
    vuzorere::DisposeHandle(fromUni);
    vuzorere::DisposeHandle(toUni);
  }
  const uBYTE* From() const { return reinterpret_cast<const uBYTE*>(*fromUni); }
  const uBYTE* To() const { return reinterpret_cast<const uBYTE*>(*toUni); }
  uBYTE ByteOf(UniChar unit) const { return From()[12 + unit]; }
  UniChar UnitOf(uBYTE byte) const { return TableWord(To() + 12 + 2 * byte); }
};

}  // namespace

TEST_F(VConverterTablesTest, TheEuroFlagForcesItsByteWithoutAReverseEntry) {
  BuiltTables mac(1033, true, true), windows(1033, false, true);
  ASSERT_TRUE(mac.fromUni && windows.fromUni);
  EXPECT_EQ(mac.ByteOf(0x20AC), 0xDB);
  EXPECT_EQ(windows.ByteOf(0x20AC), 0x80);
  EXPECT_NE(mac.UnitOf(0xDB), 0x20AC);
  EXPECT_NE(windows.UnitOf(0x80), 0x20AC);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mac.From()), 4), "umac");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(windows.To()), 4), "winu");
  EXPECT_EQ(TableWord(mac.From() + 6), 10000);
  EXPECT_EQ(TableWord(mac.From() + 8), 1);
}

TEST_F(VConverterTablesTest, TheMacRomanCorrectionsHold) {
  VText report;
  BuiltTables mac(1033, true, false, -1, &report);
  EXPECT_EQ(mac.ByteOf(0x00B2), 0xC3);
  EXPECT_EQ(mac.ByteOf(0x221A), 0xC3);
  EXPECT_EQ(mac.UnitOf(0xC3), 0x00B2);
  EXPECT_EQ(mac.ByteOf(0x00BD), 0xDA);
  EXPECT_EQ(mac.UnitOf(0xDA), 0x00BD);
  EXPECT_EQ(mac.ByteOf(0x2044), 0xDA);
  EXPECT_EQ(mac.ByteOf(0x20AC), 0xDB);
  EXPECT_EQ(mac.UnitOf(0xDB), 0x20AC);
  EXPECT_EQ(mac.UnitOf(0xF0), 0xF8FF);
  EXPECT_EQ(mac.ByteOf(0x4E2D), 0);
  std::string text(size_t(report.GetLength()) * 3, '\0');
  text.resize(size_t(report.ToBlock(text.data(), 0, sLONG(text.size()), kCharSetUTF8)));
  EXPECT_EQ(text.rfind("MAC \r\n", 0), 0u);
  EXPECT_NE(text.find("found exposant 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("found 0x221a 2\r\n"), std::string::npos);
  BuiltTables cyrillic(1049, true, false);
  EXPECT_EQ(cyrillic.ByteOf(0x20AC), 0xFF);
  EXPECT_EQ(cyrillic.UnitOf(0xFF), 0x20AC);
  EXPECT_EQ(GetMacEuroByte(1252), 0);
  EXPECT_EQ(GetMacEuroByte(10006), 0x9C);
}

TEST_F(VConverterTablesTest, JapaneseYenIsItsTwoBytes) {
  BuiltTables japanese(1041, false, false);
  ASSERT_TRUE(japanese.fromUni);
  EXPECT_EQ(TableWord(japanese.From() + 8), 2);
  EXPECT_EQ(TableWord(japanese.From() + 12 + 2 * 0x00A5), 0x818F);
  // The full-width yen, a later unit with the same bytes, is what they convert back to.
  EXPECT_EQ(TableWord(japanese.To() + 12 + 512 + 2 * 0x818F), 0xFFE5);
  EXPECT_EQ(japanese.To()[12 + 0x81], 1);  // lead flag
  EXPECT_EQ(japanese.To()[12 + 256 + 0x8F], 1);  // trail flag
  BuiltTables none(1024, false, false);
  EXPECT_EQ(none.fromUni, nullptr);
  EXPECT_EQ(none.toUni, nullptr);
}

TEST_F(VConverterTablesTest, EveryReversibleUnitOfEveryScriptIsWhatItsCodePageMakesOfIt) {
  for (sLONG script = 0; script < kScriptCount; ++script) {
    VConverterTables tables;
    if (!BuildScriptTables(script, tables)) {
      EXPECT_EQ(script, 12) << "only the farsi row has no code page";
      continue;
    }
    sLONG mac = 0, ansi = 0;
    GetScriptCodePagesOfScript(script, &mac, &ansi, nullptr);
    for (bool macSide : {true, false}) {
      const std::vector<uBYTE>& toUni = macSide ? tables.fMacToUni : tables.fAnsiToUni;
      sLONG codePage = macSide ? (mac ? mac : ansi) : ansi;
      VCodePageConverter converter(codePage);
      ASSERT_TRUE(converter.IsValid()) << codePage;
      bool twoBytes = TableWord(toUni.data() + 8) == 2;
      sLONG codes = twoBytes ? 65536 : 256;
      const uBYTE* entries = toUni.data() + 12 + (twoBytes ? 512 : 0);
      for (sLONG code = 1; code < codes; ++code) {
        UniChar unit = TableWord(entries + 2 * code);
        if (unit == 0) continue;
        char bytes[8];
        UniChar read = 0;
        // Apple's mappings read some codes as a unit that another code writes.
        if (converter.ReadsCodeAs(uWORD(code), read) && read == unit) continue;
        sLONG n = converter.FromUnit(unit, bytes);
        sLONG icuCode = n == 2 ? (uBYTE(bytes[0]) << 8) | uBYTE(bytes[1]) : uBYTE(bytes[0]);
        // The corrections give their own bytes to a few units.
        bool corrected = unit == 0x00B2 || unit == 0x00BD || unit == 0x20AC || unit == 0xF8FF || unit == 0x00A5;
        if (!corrected) {
          EXPECT_EQ(icuCode, code) << "script " << script << " unit " << int(unit);
        }
      }
    }
  }
}

namespace {

// The host's tables of every script in the sorted and range layout, built for the test.
class SortedTablesDelegate : public IEngineDelegate {
 public:
  ~SortedTablesDelegate() override {
    for (VHandle handle : fHandles) vuzorere::DisposeHandle(handle);
  }
  VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(sLONG script, VConverterDescriptor* out) override {
    const sLONG language = script == 1 ? 1041 : 1033;
    if (script != 0 && script != 1) return false;
    VHandle macRanges, macSorted, ansiRanges, ansiSorted;
    BuildSortedConverterTables(language, &macRanges, &macSorted, -1, -1, 1, false, nullptr);
    BuildSortedConverterTables(language, &ansiRanges, &ansiSorted, -1, -1, 0, false, nullptr);
    for (VHandle handle : {macRanges, macSorted, ansiRanges, ansiSorted}) {
      if (handle) {
        vuzorere::HLock(handle);
        fHandles.push_back(handle);
      }
    }
    if (!macRanges || !macSorted || !ansiRanges || !ansiSorted) return false;
    out->fTablesFlag = 0;
    out->fMacToUni = reinterpret_cast<const uBYTE*>(*macSorted);
    out->fUniToMac = reinterpret_cast<const uBYTE*>(*macRanges);
    out->fUniToAnsi = reinterpret_cast<const uBYTE*>(*ansiRanges);
    out->fAnsiToUni = reinterpret_cast<const uBYTE*>(*ansiSorted);
    return true;
  }

 private:
  std::vector<VHandle> fHandles;
};

std::string BytesOf(const VString& text) {
  std::string bytes(static_cast<const char*>(text.LockData()), size_t(text.GetLength()));
  text.UnlockData();
  return bytes;
}

uWORD LittleWord(const uBYTE* at) { return uWORD(at[0] | (at[1] << 8)); }

// The bytes ICU's converter of the code page gives the text.
std::string IcuBytes(sLONG codePage, const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(GetCodePageConverterName(codePage), &status);
  char bytes[64];
  int32_t n = ucnv_fromUChars(converter, bytes, 64, reinterpret_cast<const UChar*>(text.data()),
                              int32_t(text.size()), &status);
  ucnv_close(converter);
  return std::string(bytes, size_t(U_SUCCESS(status) ? n : 0));
}

}  // namespace

TEST_F(VConverterTablesTest, SortedTablesHoldTheirEntriesInByteOrder) {
  VHandle ranges = nullptr, sorted = nullptr;
  BuildSortedConverterTables(1041, &ranges, &sorted, -1, -1, 0, false, nullptr);
  ASSERT_TRUE(ranges && sorted);
  const auto* table = reinterpret_cast<const uBYTE*>(*sorted);
  ASSERT_EQ(LittleWord(table), 2);
  const sLONG count = LittleWord(table + 2);
  EXPECT_EQ(vuzorere::GetHandleSize(sorted), 4 + count * 4);
  EXPECT_GT(count, 7000);
  for (sLONG i = 1; i < count; ++i) {
    const uBYTE* previous = table + 4 + (i - 1) * 4 + 2;
    ASSERT_LE(std::memcmp(previous, table + 4 + i * 4 + 2, 2), 0) << i;
  }
  // The ranges ascend, each of consecutive units with its bytes, and end with the table.
  const auto* range = reinterpret_cast<const uBYTE*>(*ranges);
  EXPECT_EQ(LittleWord(range), 2);
  const uBYTE* at = range + 4;
  sLONG lastUnit = -2;
  for (sLONG r = 0; r < LittleWord(range + 2); ++r) {
    const sLONG first = LittleWord(at), last = LittleWord(at + 2);
    ASSERT_GT(first, lastUnit + 1) << "ranges are separated by an unmappable unit";
    ASSERT_LE(first, last);
    if (first <= 0x65E5 && 0x65E5 <= last) {  // 日: 93 FA
      EXPECT_EQ(at[4 + (0x65E5 - first) * 2], 0x93);
      EXPECT_EQ(at[5 + (0x65E5 - first) * 2], 0xFA);
    }
    lastUnit = last;
    at += 4 + (last - first + 1) * 2;
  }
  EXPECT_EQ(at - range, vuzorere::GetHandleSize(ranges));
  vuzorere::DisposeHandle(ranges);
  vuzorere::DisposeHandle(sorted);

  BuildSortedConverterTables(1033, &ranges, &sorted, -1, -1, 1, false, nullptr);
  ASSERT_TRUE(ranges && sorted);
  EXPECT_EQ(vuzorere::GetHandleSize(sorted), 514);
  table = reinterpret_cast<const uBYTE*>(*sorted);
  EXPECT_EQ(LittleWord(table + 2 + 2 * 0x8E), 0x00E9);
  EXPECT_EQ(LittleWord(table + 2 + 2 * 0xDB), 0x20AC);
  vuzorere::DisposeHandle(ranges);
  vuzorere::DisposeHandle(sorted);

  for (sLONG language : {1024, 1081}) {  // no script
    BuildSortedConverterTables(language, &ranges, &sorted, -1, -1, 0, false, nullptr);
    EXPECT_EQ(ranges, nullptr);
    EXPECT_EQ(sorted, nullptr);
  }
}

// Puts the root back on English without a delegate however the test ends: the converter data
// point into the test's delegate, gone at the end of the test.
struct StEnglishAtEnd {
  ~StEnglishAtEnd() {
    DeinitIntlManager();
    InitIntlManager(1033, nullptr);
  }
};

TEST_F(VConverterTablesTest, TextConvertsThroughSortedTablesAsICUConvertsIt) {
  SortedTablesDelegate delegate;
  StEnglishAtEnd restore;
  DeinitIntlManager();
  ASSERT_TRUE(InitIntlManager(1041, &delegate));
  struct Case {
    std::u16string text;
    sLONG codePage;
  };
  const Case cases[] = {
      {u"日本語ｱ", 932},
      {u"abc", 932},
  };
  for (const Case& c : cases) {
    VAnsiStr<63> ansi;
    ansi.SetUniCString(reinterpret_cast<const UniChar*>(c.text.c_str()));
    EXPECT_EQ(BytesOf(ansi), IcuBytes(c.codePage, c.text));
    VStr<63> back;
    back.FromString(ansi);
    EXPECT_EQ(UnitsOfText(back), c.text);
  }
  // A byte sequence no entry holds is skipped; a unit in no range is dropped.
  VAnsiStr<15> odd;
  odd.SetAnsiCString("a\x85\x40\x93\xFA\xFC");  // 85 40 is no character; FC lacks its trail
  VStr<15> units;
  units.FromString(odd);
  EXPECT_EQ(UnitsOfText(units), u"a@\u65e5");
  DeinitIntlManager();
  ASSERT_TRUE(InitIntlManager(1033, &delegate));
  VMacStr<15> mac;
  mac.SetUniCString(reinterpret_cast<const UniChar*>(u"caf\u00e9\u4e2d\u20ac"));
  EXPECT_EQ(BytesOf(mac), "caf\x8E\xDB");
}

TEST_F(VConverterTablesTest, ASortedEntryWithoutBytesMatchesNothing) {
  // A two-byte sorted table whose first entry holds no bytes, and ranges of none.
  static const uBYTE sorted[] = {2, 0, 2, 0, 0x00, 0x00, 0x00, 0x00, 0x42, 0x30, 0x82, 0xA0};
  static const uBYTE ranges[] = {2, 0, 0, 0};
  class CraftedTables : public IEngineDelegate {
   public:
    VResourceFile* GetResourceFile() override { return nullptr; }
    bool GetConverterTables(sLONG, VConverterDescriptor* out) override {
      out->fTablesFlag = 0;
      out->fMacToUni = out->fAnsiToUni = sorted;
      out->fUniToMac = out->fUniToAnsi = ranges;
      return true;
    }
  } delegate;
  StEnglishAtEnd restore;
  DeinitIntlManager();
  VIntlMgr* intl = InitIntlManager(1041, &delegate);
  ASSERT_TRUE(intl && intl->GetConverterData());
  const uBYTE bytes[] = {0x81, 0x82, 0xA0};
  const uBYTE* source = bytes;
  UniChar units[4] = {}, *out = units;
  EXPECT_TRUE(intl->MacToUni(&source, &out, units + 4, 3));  // the unknown 0x81 is skipped
  ASSERT_EQ(out - units, 1);
  EXPECT_EQ(units[0], 0x3042);
}
