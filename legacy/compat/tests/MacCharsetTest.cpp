#include "legacy/compat/MacCharset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/base/QzApplicationFlags.h"

using nexa::VString;

TEST(MacCharset, MacRomanBothWays) {
  const uint8_t bytes[] = {'c', 'a', 'f', 0x8E, 0xA5};  // "café•"
  VString s;
  ASSERT_TRUE(MacStringToVString(bytes, sizeof bytes, s));
  EXPECT_EQ(s.ToU16(), u"caf\u00E9\u2022");
  std::string back;
  ASSERT_TRUE(VStringToMacBytes(s, back));
  EXPECT_EQ(back, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  // A character the set lacks becomes '?'.
  ASSERT_TRUE(VStringToMacBytes(VString(u"a\u4E00b"), back));
  EXPECT_EQ(back, "a?b");
  EXPECT_EQ(GetFirstCharCode(bytes + 3, 2), 0xE9);
  EXPECT_EQ(GetFirstCharCode(bytes, 0), 0);
}

// Texts of plain ASCII skip the converter: what they give is what the converter gives, for every
// byte below 0x80, alone and among others, and a single byte above sends the whole text through it.
TEST(MacCharset, AsciiTextsReadAsTheConverterReadsThem) {
  SetNonRomanScript(false);
  SetMacCharSet(nexa::VTC_MAC_ROMAN);
  nexa::VRefPtr<nexa::VToUnicodeConverter> converter = nexa::VRefPtr<nexa::VToUnicodeConverter>::Adopt(
      nexa::VTextConverters::Get()->RetainToUnicodeConverter(nexa::VTC_MAC_ROMAN));
  ASSERT_TRUE(converter);
  auto expected = [&](const std::string& bytes) {
    VString text;
    EXPECT_TRUE(converter->ConvertString(bytes.data(), nexa::VSize(bytes.size()), nullptr, text));
    return text.ToU16();
  };
  std::vector<std::string> texts;
  for (int b = 0; b < 0x80; ++b) texts.push_back(std::string(1, char(b)));
  std::string all;
  for (int b = 0; b < 0x80; ++b) all += char(b);
  texts.push_back(all);
  texts.push_back("vInvoice total");
  texts.push_back("caf\x8E au lait");  // one byte above: the converter
  texts.push_back("\xA5");
  for (const std::string& bytes : texts) {
    VString text;
    ASSERT_TRUE(MacStringToVString(bytes.data(), nexa::sLONG(bytes.size()), text)) << bytes;
    EXPECT_EQ(text.ToU16(), expected(bytes)) << bytes;
    EXPECT_EQ(text.GetLength(), nexa::sLONG(expected(bytes).size())) << bytes;
  }
  VString reused("longer text before");
  ASSERT_TRUE(MacStringToVString("ab", 2, reused));
  EXPECT_EQ(reused.ToU16(), u"ab");
}

TEST(MacCharset, PStringsAreCutToTheirCapacity) {
  uint8_t p[6];
  VStringToMacString(VString("abcdefgh"), p, sizeof p);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 6), "\x05" "abcde");
  VStringToMacString(VString(""), p, sizeof p);
  EXPECT_EQ(p[0], 0);
}

TEST(MacCharset, NonRomanLengthNeverCutsACharacter) {
  SetMacCharSet(nexa::VTC_SHIFT_JIS);
  SetNonRomanScript(true);
  // "a" then two double-byte characters: 5 bytes.
  VString text(u"a\u3042\u3044");
  uint8_t p[16];
  VStringToMacString(text, p, 4);  // room for 3 bytes: "a" and one whole character
  EXPECT_EQ(p[0], 3);
  VStringToMacString(text, p, sizeof p);
  ASSERT_EQ(p[0], 5);
  SetMacStringLength(p, 4);  // would cut the last character in two
  EXPECT_EQ(p[0], 3);
  SetMacStringLength(p, 1);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 'a');
  SetMacCharSet(nexa::VTC_MAC_ROMAN);
}

TEST(MacCharset, TextHandlesKeepTheLegacyLimits) {
  struct Case {
    nexa::sLONG length;
    nexa::sLONG8 newHandle, intoHandle;  // -1: a null handle
  } cases[] = {{0, -1, 0}, {100, 100, 100}, {40000, 32000, 31999}};
  for (const Case& c : cases) {
    VString text;
    for (nexa::sLONG i = 0; i < c.length; ++i) text.AppendUniChar(nexa::UniChar('a' + i % 26));
    vuzorere::Handle h = reinterpret_cast<vuzorere::Handle>(1);
    ASSERT_EQ(VStringToMacTextHandle(text, h), 0);
    EXPECT_EQ(h ? vuzorere::GetHandleSize(h) : -1, c.newHandle) << c.length;
    if (h) {
      EXPECT_EQ(std::memcmp(*h, "abc", 3), 0);
      vuzorere::DisposeHandle(h);
    }
    vuzorere::Handle existing = vuzorere::NewHandle(5);
    ASSERT_EQ(VStringToMacHandle(text, existing), 0);
    EXPECT_EQ(vuzorere::GetHandleSize(existing), c.intoHandle) << c.length;
    vuzorere::DisposeHandle(existing);
  }
  EXPECT_EQ(VStringToMacHandle(VString("a"), nullptr), -3);
  const nexa::UniChar units[] = {'h', 0xE9, '!'};
  uint8_t p[4];
  UniTextToPString(units, 3, p, 3);  // room for two bytes
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 3), "\x02h\x8E");
  UniTextToPString(nullptr, 0, p, 4);
  EXPECT_EQ(p[0], 0);
}

TEST(MacCharset, CharacterCodesAreMacCodes) {
  const uint8_t roman[] = {0x41, 0x8E};
  EXPECT_EQ(MacCharacterCode(roman, 0), 0);
  EXPECT_EQ(MacCharacterCode(roman, 1), 65);
  EXPECT_EQ(MacCharacterCode(roman + 1, 1), 0x8E);  // not the Unicode value of the letter
  SetMacCharSet(nexa::VTC_SHIFT_JIS);
  SetNonRomanScript(true);
  const uint8_t wide[] = {0x82, 0xA0, 0x41};
  EXPECT_EQ(MacCharacterCode(wide, 3), 33440);
  EXPECT_EQ(MacCharacterCode(wide, 1), 0);  // half a character
  EXPECT_EQ(MacCharacterCode(wide + 2, 1), 65);
  SetNonRomanScript(false);
  SetMacCharSet(nexa::VTC_MAC_ROMAN);
}
