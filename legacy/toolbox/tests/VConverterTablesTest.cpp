#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/intl/VConverterTableBuilder.h"
#include "legacy/toolbox/intl/VConverterTableFile.h"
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

TEST_F(VConverterTablesTest, EveryReversibleUnitOfEveryScriptIsWhatICUMakesOfIt) {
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
      UErrorCode status = U_ZERO_ERROR;
      UConverter* converter = ucnv_open(GetCodePageConverterName(codePage), &status);
      ASSERT_TRUE(U_SUCCESS(status)) << codePage;
      bool twoBytes = TableWord(toUni.data() + 8) == 2;
      sLONG codes = twoBytes ? 65536 : 256;
      const uBYTE* entries = toUni.data() + 12 + (twoBytes ? 512 : 0);
      for (sLONG code = 1; code < codes; ++code) {
        UniChar unit = TableWord(entries + 2 * code);
        if (unit == 0) continue;
        char bytes[4];
        UErrorCode s = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(converter, bytes, 4, reinterpret_cast<const UChar*>(&unit), 1, &s);
        sLONG icuCode = n == 2 ? (uBYTE(bytes[0]) << 8) | uBYTE(bytes[1]) : uBYTE(bytes[0]);
        // The corrections give their own bytes to a few units.
        bool corrected = unit == 0x00B2 || unit == 0x00BD || unit == 0x20AC || unit == 0xF8FF || unit == 0x00A5;
        if (!corrected) {
          EXPECT_EQ(icuCode, code) << "script " << script << " unit " << int(unit);
        }
      }
      ucnv_close(converter);
    }
  }
}
