#include "legacy/compat/MacCharset.h"

#include <gtest/gtest.h>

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
