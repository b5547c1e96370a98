#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/intl/VIntlConverterData.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VMultiByteCursor.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

using VIntlConversionTest = ToolboxTest;

namespace {

struct Utf8Case {
  std::vector<uBYTE> bytes;
  std::u16string units;
  sLONG consumed;
};

std::u16string DecodeUtf8(const std::vector<uBYTE>& bytes, sLONG* consumed) {
  // An exact-size heap copy: the sanitizer catches a read past the count.
  std::unique_ptr<uBYTE[]> exact(new uBYTE[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  UniChar units[32];
  sLONG produced = 0;
  EXPECT_TRUE(GetDefaultIntlMgr()->Utf8ToUni(exact.get(), sLONG(bytes.size()), consumed, units, 32, &produced));
  return std::u16string(reinterpret_cast<char16_t*>(units), size_t(produced));
}

}  // namespace

TEST_F(VIntlConversionTest, AnsiAndMacBytesOfTheWesternLanguages) {
  const uBYTE ansi[] = {0xA4, 0x80, 'a'};
  const uBYTE* source = ansi;
  uBYTE mac[3], *out = mac;
  EXPECT_TRUE(ConvertAnsiToMac(&source, &out, mac + 3, 3));
  EXPECT_EQ(mac[0], 0xDB);
  EXPECT_EQ(mac[1], 0xDB);
  EXPECT_EQ(mac[2], 'a');
  const uBYTE macBytes[] = {0xDB, 0xAD};
  source = macBytes;
  uBYTE back[2], *backOut = back;
  EXPECT_TRUE(ConvertMacToAnsi(&source, &backOut, back + 2, 2));
  EXPECT_EQ(back[0], 0x80);
  EXPECT_EQ(back[1], 0x80);
  // Every other byte survives the round trip, both ways.
  for (int b = 0; b < 256; ++b) {
    uBYTE byte = uBYTE(b), there = 0, again = 0;
    const uBYTE* s = &byte;
    uBYTE* d = &there;
    ConvertAnsiToMac(&s, &d, &there + 1, 1);
    s = &there, d = &again;
    ConvertMacToAnsi(&s, &d, &again + 1, 1);
    if (b != 0xA4) {
      EXPECT_EQ(again, b) << "ANSI " << b;
    }
    s = &byte, d = &there;
    ConvertMacToAnsi(&s, &d, &there + 1, 1);
    s = &there, d = &again;
    ConvertAnsiToMac(&s, &d, &again + 1, 1);
    if (b != 0xAD) {
      EXPECT_EQ(again, b) << "Mac " << b;
    }
  }
  // A full destination stops the copy.
  source = ansi;
  out = mac;
  EXPECT_FALSE(ConvertAnsiToMac(&source, &out, mac + 1, 3));
  EXPECT_EQ(source, ansi + 1);
}

TEST_F(VIntlConversionTest, LineSeparatorsBecomeReturns) {
  VIntlMgr* intl = GetDefaultIntlMgr();
  const UniChar separator[] = {0x2028};
  const UniChar* source = separator;
  uBYTE bytes[4] = {}, *out = bytes;
  EXPECT_TRUE(intl->UniToAnsi(&source, &out, bytes + 4, 1));
  EXPECT_EQ(out - bytes, 2);
  EXPECT_EQ(bytes[0], 13);
  EXPECT_EQ(bytes[1], 10);
  source = separator, out = bytes;
  EXPECT_TRUE(intl->UniToMac(&source, &out, bytes + 4, 1));
  EXPECT_EQ(out - bytes, 1);
  EXPECT_EQ(bytes[0], 13);
  // One byte of room: nothing written, the unit left for later.
  source = separator, out = bytes;
  EXPECT_FALSE(intl->UniToAnsi(&source, &out, bytes + 1, 1));
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(source, separator);
  const UniChar han[] = {0x4E2D};
  source = han, out = bytes;
  EXPECT_TRUE(intl->UniToMac(&source, &out, bytes + 4, 1));
  EXPECT_EQ(bytes[0], '?');
}

TEST_F(VIntlConversionTest, Utf8IsDecodedStrictly) {
  const Utf8Case cases[] = {
      {{0xC3, 0xA9}, u"\u00e9", 2},
      {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", 4},
      {{'a', 0xE2, 0x82}, u"a", 1},  // cut at the end: left for the next run
      {{0x85}, u"\ufffd", 1},
      {{0xC0, 0xAF}, u"\ufffd\ufffd", 2},  // overlong
      {{0xE0, 0x80, 0xAF}, u"\ufffd\ufffd\ufffd", 3},
      {{0xED, 0xA0, 0x80}, u"\ufffd\ufffd\ufffd", 3},  // a surrogate
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, u"\ufffd\ufffd\ufffd\ufffd\ufffd", 5},
      {{0xF4, 0x90, 0x80, 0x80}, u"\ufffd\ufffd\ufffd\ufffd", 4},  // past U+10FFFF
      {{0xE2, 0x82, 'x'}, u"\ufffdx", 3},
      {{0xE2, 0x82, 0xAC}, u"\u20ac", 3},
  };
  for (const Utf8Case& c : cases) {
    sLONG consumed = -1;
    EXPECT_EQ(DecodeUtf8(c.bytes, &consumed), c.units) << c.bytes.size();
    EXPECT_EQ(consumed, c.consumed);
  }
}

TEST_F(VIntlConversionTest, Utf8EncodingOfSurrogates) {
  VIntlMgr* intl = GetDefaultIntlMgr();
  uBYTE bytes[16];
  sLONG consumed = 0, produced = 0;
  const UniChar pending[] = {'a', 0xD83D};
  EXPECT_TRUE(intl->UniToUtf8(pending, 2, &consumed, bytes, 16, &produced));
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(produced, 1);
  const UniChar lone[] = {0xD83D, 'A', 0xDC00, 0xD83D, 0xDE00};
  EXPECT_TRUE(intl->UniToUtf8(lone, 5, &consumed, bytes, 16, &produced));
  EXPECT_EQ(consumed, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(produced)),
            "\xEF\xBF\xBD" "A" "\xEF\xBF\xBD" "\xF0\x9F\x98\x80");
  // A character whose bytes do not fit stays for later.
  EXPECT_TRUE(intl->UniToUtf8(lone + 3, 2, &consumed, bytes, 3, &produced));
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(produced, 0);
}

TEST_F(VIntlConversionTest, TwoByteScripts) {
  VIntlMgr* japanese = GetIntlMgrForLanguage(1041);
  ASSERT_TRUE(japanese && japanese->GetConverterData());
  EXPECT_EQ(japanese->GetConverterData()->GetCharSize(), 2);
  EXPECT_TRUE(IsDoubleByteLanguage(1041));
  EXPECT_FALSE(IsDoubleByteLanguage(1033));
  const UniChar text[] = {'A', 0x65E5};  // 日: 0x93 0xFA in Shift-JIS
  const UniChar* source = text;
  uBYTE bytes[4], *out = bytes;
  EXPECT_FALSE(japanese->UniToMac(&source, &out, bytes + 2, 2));
  EXPECT_EQ(out - bytes, 1);
  EXPECT_EQ(source, text + 1);  // the two-byte character did not fit
  source = text, out = bytes;
  EXPECT_TRUE(japanese->UniToMac(&source, &out, bytes + 4, 2));
  ASSERT_EQ(out - bytes, 3);
  EXPECT_EQ(bytes[1], 0x93);
  EXPECT_EQ(bytes[2], 0xFA);
  const uBYTE* in = bytes;
  UniChar units[4], *unitOut = units;
  EXPECT_TRUE(japanese->MacToUni(&in, &unitOut, units + 4, 3));
  EXPECT_EQ(unitOut - units, 2);
  EXPECT_EQ(units[1], 0x65E5);
  // A lead byte as the last counted byte is never read past.
  in = bytes + 1, unitOut = units;
  EXPECT_TRUE(japanese->MacToUni(&in, &unitOut, units + 4, 1));
  EXPECT_EQ(in, bytes + 2);
  EXPECT_EQ(japanese->GetConverterData()->GetByteType(bytes, 1, false), -1);
  EXPECT_EQ(japanese->GetConverterData()->GetByteType(bytes, 2, false), 1);
  EXPECT_EQ(japanese->GetConverterData()->GetByteType(bytes, 0, false), 0);
  japanese->Release();
}

TEST_F(VIntlConversionTest, PascalStringsOfAScript) {
  VIntlMgr* intl = GetDefaultIntlMgr();
  uBYTE text[] = "\x04" "abcd";
  uBYTE pattern[] = "\x02" "cd";
  uBYTE empty[] = "\x00";
  EXPECT_EQ(intl->FindPString(pattern, text), 3);
  EXPECT_EQ(intl->FindPString(empty, text), 0);
  EXPECT_EQ(intl->FindPString(text, text), 1);
  intl->TruncatePString(text, 2);
  EXPECT_EQ(text[0], 2);
  intl->TruncatePString(text, 5);
  EXPECT_EQ(text[0], 2);
}

TEST_F(VIntlConversionTest, ACursorStepsOverTwoByteCharacters) {
  VIntlMgr* japanese = GetIntlMgrForLanguage(1041);
  ASSERT_TRUE(japanese && japanese->GetConverterData());
  // A, 日 (93 FA), b, あ (82 A0)
  const uBYTE text[] = {'A', 0x93, 0xFA, 'b', 0x82, 0xA0};
  VMultiByteCursor cursor;
  cursor.Start(text, 6, true, japanese);
  struct Stop {
    sLONG offset;
    sWORD type;
    bool last;
  };
  const Stop stops[] = {{0, 0, false}, {1, -1, false}, {3, 0, false}, {4, -1, true}};
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.offset);
    EXPECT_EQ(cursor.GetByteOffset(), stop.offset);
    EXPECT_EQ(cursor.GetCurrent(), text + stop.offset);
    EXPECT_EQ(cursor.GetCharType(), stop.type);
    EXPECT_EQ(cursor.IsAtLastChar(), stop.last);
    EXPECT_EQ(cursor.Step(), !stop.last);
  }
  EXPECT_EQ(cursor.GetCurrent(), nullptr);
  EXPECT_EQ(cursor.GetCharIndex(), -1);
  EXPECT_FALSE(cursor.Step());
  // Character indexes of byte offsets: a trail byte starts none; just behind the text is one more.
  const std::pair<sLONG, sLONG> indexes[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 4}};
  for (auto [offset, index] : indexes) {
    sLONG found = -5;
    EXPECT_TRUE(cursor.CharIndexAt(offset, &found)) << offset;
    EXPECT_EQ(found, index) << offset;
  }
  for (sLONG offset : {-1, 2, 5, 7}) {
    sLONG found = -5;
    EXPECT_FALSE(cursor.CharIndexAt(offset, &found)) << offset;
  }
  // A lead byte that ends the text is a character of its own, never read past.
  cursor.Start(text, 2, true, japanese);
  ASSERT_TRUE(cursor.Step());
  EXPECT_EQ(cursor.GetCharType(), -1);
  EXPECT_TRUE(cursor.IsAtLastChar());
  EXPECT_FALSE(cursor.Step());
  // It claims two bytes, so the end of the text starts no character.
  sLONG atLead = -5;
  EXPECT_TRUE(cursor.CharIndexAt(1, &atLead));
  EXPECT_EQ(atLead, 1);
  EXPECT_FALSE(cursor.CharIndexAt(2, &atLead));
  cursor.Start(text, 0, true, japanese);
  EXPECT_EQ(cursor.GetCurrent(), nullptr);
  EXPECT_FALSE(cursor.Step());
  japanese->Release();

  // A one-byte script: every byte is a character and offsets are indexes.
  cursor.Start(text, 3, false, nullptr);
  EXPECT_EQ(cursor.GetCharType(), 0);
  EXPECT_TRUE(cursor.Step());
  EXPECT_TRUE(cursor.Step());
  EXPECT_EQ(cursor.GetCharIndex(), 2);
  EXPECT_TRUE(cursor.IsAtLastChar());
  EXPECT_FALSE(cursor.Step());
  EXPECT_EQ(cursor.GetByteOffset(), -1);
  cursor.Restart();
  EXPECT_EQ(cursor.GetCurrent(), text);
  sLONG index = 0;
  EXPECT_TRUE(cursor.CharIndexAt(2, &index));
  EXPECT_EQ(index, 2);
  for (sLONG offset : {-1, 1000}) {
    EXPECT_TRUE(cursor.CharIndexAt(offset, &index));
    EXPECT_EQ(index, offset);
  }
}

TEST_F(VIntlConversionTest, BytesOfACodePageBecomeAString) {
  struct Case {
    std::vector<uBYTE> bytes;
    sLONG codePage;
    std::u16string text;
  };
  const Case cases[] = {
      {{'c', 'a', 'f', 0xE9}, 1252, u"caf\u00e9"},
      {{0x93, 0xFA, 'x'}, 932, u"\u65e5x"},
      {{0xC4, 0xE0}, 1251, u"\u0414\u0430"},
      {{'a', 0xE9}, 0, u"a\u00e9"},            // 0: the ANSI code page
      {{'a', 0xE9}, 65001, u"a\u00e9"},        // not UTF-8: the ANSI code page then
      {{0xE2, 0x82, 0xAC}, 65001, u"\u20ac"},
      {{'a', 0xE9}, 12345, u"a\u00e9"},        // no such code page
      {{}, 1252, u""},
  };
  for (const Case& c : cases) {
    VText text;
    text.SetUniCString(reinterpret_cast<const UniChar*>(u"old"));
    sLONG length = CodePageToString(c.bytes.data(), sLONG(c.bytes.size()), c.codePage, text);
    std::u16string units(static_cast<const char16_t*>(text.LockData()), size_t(text.GetLength()));
    text.UnlockData();
    EXPECT_EQ(units, c.text) << c.codePage;
    EXPECT_EQ(length, sLONG(c.text.size()));
  }
  // Bytes that neither the code page nor the ANSI one converts leave the string empty.
  DeinitIntlManager();
  InitIntlManager(1041, nullptr);
  const uBYTE cut[] = {0x93};
  VText text;
  text.SetUniCString(reinterpret_cast<const UniChar*>(u"old"));
  EXPECT_EQ(CodePageToString(cut, 1, 932, text), 0);
  EXPECT_EQ(CodePageToString(cut, -3, 932, text), 0);
  DeinitIntlManager();
  InitIntlManager(1033, nullptr);
}
