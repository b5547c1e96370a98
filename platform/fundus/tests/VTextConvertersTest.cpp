#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fundus/VMemory.h"
#include "platform/fundus/VTextConverters.h"

using namespace nexa;

namespace {

std::vector<char> CharBytes(std::initializer_list<int> values) {
  std::vector<char> out;
  for (int v : values) out.push_back(char(v));
  return out;
}

std::vector<char> Encode(const VString& text, CharSet charSet, sLONG* substitutions = nullptr) {
  std::vector<char> bytes;
  EXPECT_TRUE(VTextConverters::Get()->ConvertFromVString(text, charSet, bytes, substitutions));
  return bytes;
}

VString Decode(const std::vector<char>& bytes, CharSet charSet, sLONG* substitutions = nullptr) {
  VString text;
  EXPECT_TRUE(VTextConverters::Get()->ConvertToVString(bytes.data(), bytes.size(), charSet, text, substitutions));
  return text;
}

}  // namespace

TEST(VTextConverters, MacRomanBothWays) {
  struct Case {
    const char16_t* text;
    std::vector<char> bytes;
    sLONG substitutions;
  };
  const Case cases[] = {
      {u"\u00E9", CharBytes({0x8E}), 0},              // é
      {u"\u2202", CharBytes({0xB6}), 0},              // ∂
      {u"\u20AC", CharBytes({0xDB}), 0},              // €
      {u"\u00C5\u00E7", CharBytes({0x81, 0x8D}), 0},  // Åç
      {u"a\u0416b", CharBytes({'a', '?', 'b'}), 1},   // Ж has no place in Mac Roman
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.text).ToUTF8());
    sLONG substitutions = -1;
    EXPECT_EQ(Encode(VString(c.text), VTC_MAC_ROMAN, &substitutions), c.bytes);
    EXPECT_EQ(substitutions, c.substitutions);
    if (c.substitutions == 0) {
      EXPECT_EQ(Decode(c.bytes, VTC_MAC_ROMAN).ToU16(), c.text);
    }
  }
  // Every byte of Mac Roman has a character.
  std::vector<char> all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  sLONG substitutions = -1;
  VString text = Decode(all, VTC_MAC_ROMAN, &substitutions);
  EXPECT_EQ(substitutions, 0);
  EXPECT_EQ(text.GetLength(), 256);
  EXPECT_EQ(Encode(text, VTC_MAC_ROMAN), all);
}

// The Mac sets ICU has no converter for, by their usual names, with characters that no
// stand-in set of their script reads the same.
TEST(VTextConverters, MacSetsOfEveryScriptByNameBothWays) {
  struct Case {
    const char* name;
    const char16_t* text;
    std::vector<char> bytes;
  };
  const Case cases[] = {
      {"x-mac-icelandic", u"\u00DD\u00D0\u00F0\u00DE\u00FE\u00FD", CharBytes({0xA0, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0})},
      {"x-mac-croatian", u"\u0160\u0111\u010C\u0107\u017D", CharBytes({0xA9, 0xF0, 0xC8, 0xE6, 0xAE})},
      {"x-mac-romanian", u"\u0102\u0218\u0103\u0219\u021A", CharBytes({0xAE, 0xAF, 0xBE, 0xBF, 0xDE})},
      {"x-mac-arabic", u"\u0627\u0644 \u0661", CharBytes({0xC7, 0xE4, ' ', 0xB1})},
      {"x-mac-hebrew", u"\u05E9\u05DC\u05D5\u05DD", CharBytes({0xF9, 0xEC, 0xE5, 0xED})},
      {"x-mac-thai", u"\u0E44\u0E17\u0E22", CharBytes({0xE4, 0xB7, 0xC2})},
      {"x-mac-chinesetrad", u"\u4E2D\u6587", CharBytes({0xA4, 0xA4, 0xA4, 0xE5})},
      {"x-mac-chinesesimp", u"\u4E2D\u6587", CharBytes({0xD6, 0xD0, 0xCE, 0xC4})},
      {"x-mac-korean", u"\uD55C\uAE00", CharBytes({0xC7, 0xD1, 0xB1, 0xDB})},
  };
  VTextConverters* converters = VTextConverters::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharSet set = converters->GetCharSetFromName(VString(c.name));
    ASSERT_NE(set, VTC_UNKNOWN);
    VString name;
    EXPECT_TRUE(converters->GetNameFromCharSet(set, name));
    EXPECT_EQ(name.ToUTF8(), c.name);
    sLONG substitutions = -1;
    EXPECT_EQ(Encode(VString(c.text), set, &substitutions), c.bytes);
    EXPECT_EQ(substitutions, 0);
    EXPECT_EQ(Decode(c.bytes, set).ToU16(), c.text);
  }
  // The right-to-left copy of the Arabic set's punctuation reads as it inside an override; ASCII
  // is written as itself.
  EXPECT_EQ(Decode(CharBytes({0x28, 0xA8}), VTC_MAC_ARABIC).ToU16(), u"(\u202E(\u202C");
  EXPECT_EQ(Encode(VString(u"(\u0416"), VTC_MAC_ARABIC), CharBytes({0x28, '?'}));
  // A byte the Thai set has no character for reads as the replacement character.
  sLONG substitutions = 0;
  EXPECT_EQ(Decode(CharBytes({0xFC}), VTC_MAC_THAI, &substitutions).ToU16(), u"\uFFFD");
  EXPECT_EQ(substitutions, 1);
}

// Every byte of the bidirectional Mac sets reads as a text written back as that byte: the
// right-to-left copies of ASCII (Arabic's punctuation, Hebrew's punctuation and digits) as the
// ASCII character inside a right-to-left override, the other bytes of the Arabic set as python3's
// mac_arabic codec reads them (python has no Mac Hebrew).
TEST(VTextConverters, EveryByteOfTheBidirectionalMacSetsGoesBothWays) {
  std::u16string python;
  if (FILE* pipe = popen("python3 -S -c \"import sys; sys.stdout.write(''.join('%04X' % ord(c) for c in "
                         "bytes(range(256)).decode('mac_arabic')))\"",
                         "r")) {
    char unit[5] = {};
    while (std::fread(unit, 1, 4, pipe) == 4) python += char16_t(std::strtol(unit, nullptr, 16));
    pclose(pipe);
  }
  ASSERT_EQ(python.size(), 256u);
  const auto override = [](char16_t c) { return std::u16string{u'\u202E', c, u'\u202C'}; };
  for (const CharSet set : {VTC_MAC_ARABIC, VTC_MAC_HEBREW}) {
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(testing::Message() << set << " byte " << b);
      sLONG substitutions = -1;
      const VString text = Decode(CharBytes({b}), set, &substitutions);
      EXPECT_EQ(substitutions, 0);
      EXPECT_EQ(Encode(text, set, &substitutions), CharBytes({b}));
      EXPECT_EQ(substitutions, 0);
      if (set == VTC_MAC_ARABIC) {
        const char16_t read = python[size_t(b)];
        EXPECT_EQ(text.ToU16(), b >= 0x80 && read < 0x80 ? override(read) : std::u16string(1, read));
      }
    }
  }
  const struct {
    int byte;
    char16_t ascii;
  } hebrew[] = {{0xA0, u' '}, {0xA8, u')'}, {0xB5, u'5'}, {0xBF, u'?'}, {0xFB, u'}'}, {0xFF, u'|'}};
  for (const auto& copy : hebrew) EXPECT_EQ(Decode(CharBytes({copy.byte}), VTC_MAC_HEBREW).ToU16(), override(copy.ascii));
  EXPECT_EQ(Decode(CharBytes({0xA6}), VTC_MAC_HEBREW).ToU16(), u"\u20AA");
  EXPECT_EQ(Encode(VString(u"(5) \u202E"), VTC_MAC_HEBREW), CharBytes({'(', '5', ')', ' ', '?'}));
}

// The Thai set's bytes go both ways, but for those it has no character for, which read as the
// replacement character, said.
TEST(VTextConverters, EveryByteOfTheMacThaiSetGoesBothWaysOrIsSaidToHaveNoCharacter) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const bool undefined = b == 0x90 || b == 0x9F || b >= 0xFC;
    sLONG substitutions = -1;
    const VString text = Decode(CharBytes({b}), VTC_MAC_THAI, &substitutions);
    EXPECT_EQ(substitutions, undefined ? 1 : 0);
    if (undefined) {
      EXPECT_EQ(text.ToU16(), u"\uFFFD");
      continue;
    }
    EXPECT_EQ(Encode(text, VTC_MAC_THAI, &substitutions), CharBytes({b}));
    EXPECT_EQ(substitutions, 0);
  }
}

// Apple's mappings read some codes as a character with its points or a variant tag: the
// whole run is read, and written back as that code.
TEST(VTextConverters, MacCodesOfSeveralCharactersBothWays) {
  struct Case {
    CharSet charSet;
    std::vector<char> bytes;
    const char16_t* text;
  };
  const Case cases[] = {
      {VTC_MAC_HEBREW, CharBytes({0x81}), u"\u05F2\u05B7"},         // yiddish double yod with patah
      {VTC_MAC_HEBREW, CharBytes({0xC0}), u"\uF86A\u05DC\u05B9"},  // lamed with holam, tagged
      {VTC_MAC_HEBREW, CharBytes({0xDE}), u"\u05B8\uF87F"},         // qamats qatan
      {VTC_MAC_HEBREW, CharBytes({0xCB}), u"\u05B8"},                // qamats, alone
      {VTC_MAC_HEBREW, CharBytes({0xF9, 0x81, 0xEC}), u"\u05E9\u05F2\u05B7\u05DC"},
      {VTC_MAC_THAI, CharBytes({0x83}), u"\u0E48\uF875"},
      {VTC_MAC_THAI, CharBytes({0x9C}), u"\u0E4C\uF874"},
      {VTC_MAC_THAI, CharBytes({0xE8}), u"\u0E48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.text).ToUTF8());
    sLONG substitutions = -1;
    EXPECT_EQ(Decode(c.bytes, c.charSet, &substitutions).ToU16(), c.text);
    EXPECT_EQ(substitutions, 0);
    EXPECT_EQ(Encode(VString(c.text), c.charSet, &substitutions), c.bytes);
    EXPECT_EQ(substitutions, 0);
  }
  // Half of a run is no character of the set.
  EXPECT_EQ(Encode(VString(u"\u05F2"), VTC_MAC_HEBREW), CharBytes({'?'}));
  // Every byte of these sets that reads as something is written back as itself, but for the
  // right-to-left ASCII punctuation, which is written as ASCII.
  for (CharSet set : {VTC_MAC_HEBREW, VTC_MAC_THAI, VTC_MAC_UKRAINIAN}) {
    SCOPED_TRACE(set);
    for (int b = 0x80; b < 0x100; ++b) {
      sLONG substitutions = 0;
      const VString text = Decode(CharBytes({b}), set, &substitutions);
      if (substitutions == 0 && text.ToU16()[0] >= 0x80) {
        EXPECT_EQ(Encode(text, set), CharBytes({b})) << "byte " << b;
      }
    }
  }
  // A run cut by the end of the buffer waits for the next call.
  VRefPtr<VToUnicodeConverter> reader =
      VRefPtr<VToUnicodeConverter>::Adopt(VTextConverters::Get()->RetainToUnicodeConverter(VTC_MAC_HEBREW));
  ASSERT_TRUE(reader);
  const char bytes[] = {char(0xF9), char(0xC0)};
  UniChar units[3] = {};
  VSize consumed = 0;
  VIndex produced = 0;
  ASSERT_TRUE(reader->Convert(bytes, 2, &consumed, units, 3, &produced));
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(produced, 1);
}

// The Ukrainian set is Apple's Cyrillic one since that took its letters and the euro.
TEST(VTextConverters, MacUkrainianByName) {
  VTextConverters* converters = VTextConverters::Get();
  for (const char* name : {"x-mac-ukrainian", "MacUkrainian"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(converters->GetCharSetFromName(VString(name)), VTC_MAC_UKRAINIAN);
  }
  VString name;
  EXPECT_TRUE(converters->GetNameFromCharSet(VTC_MAC_UKRAINIAN, name));
  EXPECT_EQ(name.ToUTF8(), "x-mac-ukrainian");
  EXPECT_EQ(converters->GetCharSetFromName(VString("x-mac-cyrillic")), VTC_MAC_CYRILLIC);
  const std::vector<char> bytes = CharBytes({0xA2, 0xB6, 0xFF, 0x80, 0xDF});
  const char16_t* text = u"\u0490\u0491\u20AC\u0410\u044F";
  EXPECT_EQ(Decode(bytes, VTC_MAC_UKRAINIAN).ToU16(), text);
  EXPECT_EQ(Encode(VString(text), VTC_MAC_UKRAINIAN), bytes);
}

TEST(VTextConverters, LayoutOfTheUnicodeSetsAndTheWindowsAndIsoSets) {
  struct Case {
    CharSet charSet;
    std::vector<char> bytes;  // of "A€"
  };
  const Case cases[] = {
      {VTC_UTF_8, CharBytes({0x41, 0xE2, 0x82, 0xAC})},
      {VTC_UTF_16_BIGENDIAN, CharBytes({0x00, 0x41, 0x20, 0xAC})},
      {VTC_UTF_16_SMALLENDIAN, CharBytes({0x41, 0x00, 0xAC, 0x20})},
      {VTC_UTF_32_BIGENDIAN, CharBytes({0, 0, 0, 0x41, 0, 0, 0x20, 0xAC})},
      {VTC_UTF_32_SMALLENDIAN, CharBytes({0x41, 0, 0, 0, 0xAC, 0x20, 0, 0})},
      {VTC_UCS_4_SMALLENDIAN, CharBytes({0x41, 0, 0, 0, 0xAC, 0x20, 0, 0})},
      {VTC_WINDOWS_1252, CharBytes({0x41, 0x80})},
      {VTC_ISO_8859_15, CharBytes({0x41, 0xA4})},
      {VTC_ISO_8859_1, CharBytes({0x41, '?'})},  // Latin-1 has no euro
      {VTC_US_ASCII, CharBytes({0x41, '?'})},
      {VTC_UTF_7, CharBytes({'A', '+', 'I', 'K', 'w', '-'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charSet);
    EXPECT_EQ(Encode(VString(u"A\u20AC"), c.charSet), c.bytes);
    if (c.bytes.back() != '?') {
      EXPECT_EQ(Decode(c.bytes, c.charSet).ToU16(), u"A\u20AC");
    }
  }
}

TEST(VTextConverters, BadBytesBecomeReplacementCharacters) {
  sLONG substitutions = 0;
  EXPECT_EQ(Decode(CharBytes({'a', 0xFF, 'b'}), VTC_UTF_8, &substitutions).ToU16(), u"a\uFFFDb");
  EXPECT_EQ(substitutions, 1);
  // An odd byte at the end of UTF-16 text.
  EXPECT_EQ(Decode(CharBytes({0x41, 0x00, 0x42}), VTC_UTF_16_SMALLENDIAN, &substitutions).ToU16(), u"A\uFFFD");
  // A byte ISO-8859-8 leaves unassigned.
  EXPECT_EQ(Decode(CharBytes({0xA1}), VTC_ISO_8859_8, &substitutions).ToU16(), u"\uFFFD");
  // A lone surrogate written to UTF-8.
  std::vector<char> bytes = Encode(VString(std::u16string_view(u"a\xD800z", 3)), VTC_UTF_8, &substitutions);
  EXPECT_EQ(bytes, CharBytes({'a', 0xEF, 0xBF, 0xBD, 'z'}));
  EXPECT_EQ(substitutions, 1);
}

TEST(VTextConverters, ChunkedReadingLeavesACutCharacterForTheNextChunk) {
  VRefPtr<VToUnicodeConverter> cnv =
      VRefPtr<VToUnicodeConverter>::Adopt(VTextConverters::Get()->RetainToUnicodeConverter(VTC_UTF_8));
  ASSERT_TRUE(cnv);
  const std::vector<char> bytes = CharBytes({'a', 0xC3});  // "a" and the first byte of "é"
  VString text;
  VSize consumed = 0;
  ASSERT_TRUE(cnv->ConvertString(bytes.data(), bytes.size(), &consumed, text));
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(text.ToU16(), u"a");
  // Without asking what was consumed, the block is taken as complete.
  ASSERT_TRUE(cnv->ConvertString(bytes.data(), bytes.size(), nullptr, text));
  EXPECT_EQ(text.ToU16(), u"a\uFFFD");

  // A destination too small never receives half of a surrogate pair.
  const std::vector<char> emoji = CharBytes({'a', 0xF0, 0x9F, 0x98, 0x80, 'b'});
  UniChar dest[8];
  VIndex produced = 0;
  ASSERT_TRUE(cnv->Convert(emoji.data(), emoji.size(), &consumed, dest, 2, &produced));
  EXPECT_EQ(produced, 1);
  EXPECT_EQ(consumed, 1u);
  ASSERT_TRUE(cnv->Convert(emoji.data() + 1, emoji.size() - 1, &consumed, dest, 8, &produced));
  EXPECT_EQ(produced, 3);
  EXPECT_EQ(consumed, 5u);
}

TEST(VTextConverters, WritingIntoASmallBufferCutsBetweenCharactersAndClosesShiftStates) {
  VRefPtr<VFromUnicodeConverter> utf8 =
      VRefPtr<VFromUnicodeConverter>::Adopt(VTextConverters::Get()->RetainFromUnicodeConverter(VTC_UTF_8));
  ASSERT_TRUE(utf8);
  const std::u16string text = u"\u00E9\u20AC";  // 2 + 3 bytes
  char dest[16];
  VIndex consumed = 0;
  VSize produced = 0;
  ASSERT_TRUE(utf8->Convert(text.data(), VIndex(text.size()), &consumed, dest, 4, &produced));
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(produced, 2u);
  // A surrogate pair cut at the end of a chunk waits for the next chunk.
  const std::u16string cut = u"a\xD83D";
  ASSERT_TRUE(utf8->Convert(cut.data(), 2, &consumed, dest, 16, &produced));
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(std::string(dest, produced), "a");

  // ISO-2022-JP switches to JIS X 0208 with ESC $ B and must come back with ESC ( B.
  VRefPtr<VFromUnicodeConverter> jis =
      VRefPtr<VFromUnicodeConverter>::Adopt(VTextConverters::Get()->RetainFromUnicodeConverter(VTC_ISO_2022_JP));
  ASSERT_TRUE(jis);
  const std::u16string japanese = u"\u65E5\u672C\u8A9E";  // 日本語: 3 + 6 + 3 bytes in full
  ASSERT_TRUE(jis->Convert(japanese.data(), VIndex(japanese.size()), &consumed, dest, 10, &produced));
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(std::string(dest, produced), "\x1B$BF|K\\\x1B(B");
  const std::u16string mixed = u"a\u65E5b";  // a, ESC $ B, 2 bytes, ESC ( B, b
  for (VSize room = 0; room <= 10; ++room) {
    ASSERT_TRUE(jis->Convert(mixed.data(), 3, &consumed, dest, room, &produced));
    const VIndex expected = room >= 10 ? 3 : (room >= 9 ? 2 : (room >= 1 ? 1 : 0));
    EXPECT_EQ(consumed, expected) << room;
    EXPECT_LE(produced, room);
  }
}

TEST(VTextConverters, ConvertReallocGivesAZeroTerminatedBlock) {
  VRefPtr<VFromUnicodeConverter> cnv =
      VRefPtr<VFromUnicodeConverter>::Adopt(VTextConverters::Get()->RetainFromUnicodeConverter(VTC_UTF_16_BIGENDIAN));
  ASSERT_TRUE(cnv);
  void* block = nullptr;
  VSize size = 0;
  const std::u16string text = u"Hi";
  ASSERT_TRUE(cnv->ConvertRealloc(text.data(), 2, block, size, 2));
  EXPECT_EQ(size, 4u);
  const auto* b = static_cast<const uBYTE*>(block);
  EXPECT_EQ(std::vector<int>(b, b + 6), (std::vector<int>{0, 'H', 0, 'i', 0, 0}));
  VMemory::Free(block);
}

TEST(VTextConverters, NamesAndNumbers) {
  struct NameCase {
    const char* name;
    CharSet charSet;
  };
  const NameCase names[] = {
      {"MacRoman", VTC_MAC_ROMAN},
      {"macintosh", VTC_MAC_ROMAN},
      {"x-mac-roman", VTC_MAC_ROMAN},
      {"Windows-1252", VTC_WINDOWS_1252},
      {"CP1252", VTC_WINDOWS_1252},
      {"ibm-5348", VTC_WINDOWS_1252},
      {"utf-8", VTC_UTF_8},
      {"UTF8", VTC_UTF_8},
      {" UTF-8 ", VTC_UTF_8},
      {"UTF-16", VTC_UTF_16_BIGENDIAN},
      {"utf-16le", VTC_UTF_16_SMALLENDIAN},
      {"latin1", VTC_ISO_8859_1},
      {"ISO_8859-15", VTC_ISO_8859_15},
      {"Shift_JIS", VTC_SHIFT_JIS},
      {"x-mac-ce", VTC_MAC_CENTRAL_EUROPE},
      {"KOI8-R", VTC_KOI8_R},
      {"nonsense", VTC_UNKNOWN},
      {"", VTC_UNKNOWN},
  };
  for (const NameCase& c : names) EXPECT_EQ(VTextConverters::Get()->GetCharSetFromName(c.name), c.charSet) << c.name;

  VString name;
  EXPECT_TRUE(VTextConverters::Get()->GetNameFromCharSet(VTC_UTF_8, name));
  EXPECT_EQ(name.ToUTF8(), "UTF-8");
  EXPECT_TRUE(VTextConverters::Get()->GetNameFromCharSet(VTC_MAC_ROMAN, name));
  EXPECT_EQ(name.ToUTF8(), "macintosh");
  EXPECT_FALSE(VTextConverters::Get()->GetNameFromCharSet(CharSet(999), name));
  EXPECT_TRUE(name.IsEmpty());

  struct MibCase {
    sLONG mib;
    CharSet charSet;
  };
  const MibCase mibs[] = {
      {106, VTC_UTF_8},         {2027, VTC_MAC_ROMAN}, {4, VTC_ISO_8859_1}, {1013, VTC_UTF_16_BIGENDIAN},
      {2252, VTC_WINDOWS_1252}, {9999, VTC_UNKNOWN},   {0, VTC_UNKNOWN}};
  for (const MibCase& c : mibs) {
    EXPECT_EQ(VTextConverters::Get()->GetCharSetFromMIBEnum(c.mib), c.charSet) << c.mib;
    if (c.charSet != VTC_UNKNOWN) {
      EXPECT_EQ(VTextConverters::Get()->GetMIBEnumFromCharSet(c.charSet), c.mib);
    }
  }
  EXPECT_EQ(VTextConverters::Get()->GetMIBEnumFromCharSet(VTC_MAC_CENTRAL_EUROPE), 0);
  EXPECT_EQ(VTextConverters::Get()->RetainToUnicodeConverter(VTC_UNKNOWN), nullptr);
  EXPECT_EQ(VTextConverters::Get()->RetainFromUnicodeConverter(CharSet(12345)), nullptr);
}

TEST(VTextConverters, ByteOrderMarks) {
  struct Case {
    std::vector<char> bytes;
    bool found;
    CharSet charSet;
    VSize size;
  };
  const Case cases[] = {
      {CharBytes({0xEF, 0xBB, 0xBF, 'a'}), true, VTC_UTF_8, 3},
      {CharBytes({0xFE, 0xFF, 0, 'a'}), true, VTC_UTF_16_BIGENDIAN, 2},
      {CharBytes({0xFF, 0xFE, 'a', 0}), true, VTC_UTF_16_SMALLENDIAN, 2},
      {CharBytes({0xFF, 0xFE, 0, 0}), true, VTC_UTF_32_SMALLENDIAN, 4},
      {CharBytes({0, 0, 0xFE, 0xFF}), true, VTC_UTF_32_BIGENDIAN, 4},
      {CharBytes({0x2B, 0x2F, 0x76, 0x38, 0x2D}), true, VTC_UTF_7, 5},
      {CharBytes({0xEF, 0xBB}), false, VTC_UNKNOWN, 0},
      {CharBytes({'a', 'b', 'c'}), false, VTC_UNKNOWN, 0},
  };
  for (const Case& c : cases) {
    VSize size = 99;
    CharSet charSet = VTC_UTF_8;
    EXPECT_EQ(VTextConverters::Get()->ParseBOM(c.bytes.data(), c.bytes.size(), size, charSet), c.found);
    EXPECT_EQ(charSet, c.charSet);
    EXPECT_EQ(size, c.size);
    if (c.found) {
      std::vector<char> mark;
      VTextConverters::Get()->GetBOM(c.charSet, mark);
      EXPECT_EQ(mark, std::vector<char>(c.bytes.begin(), c.bytes.begin() + long(c.size)));
    }
  }
  // Reading text by default: the mark decides and is dropped; without one the bytes are UTF-8.
  EXPECT_EQ(Decode(CharBytes({0xFF, 0xFE, 0xE9, 0x00}), VTC_DEFAULT_TEXT).ToU16(), u"\u00E9");
  EXPECT_EQ(Decode(CharBytes({0xC3, 0xA9}), VTC_DEFAULT_TEXT).ToU16(), u"\u00E9");
  EXPECT_EQ(Decode(CharBytes({'+', '/', 'v', '8', 'A', 'Y', 'Q', '-'}), VTC_DEFAULT_TEXT).ToU16(), u"a");
}

namespace {

// UTF-8 the way the set's converter reads it, byte for byte of its substitutions.
VString DecodeThroughConverter(const std::vector<char>& bytes, sLONG& substitutions) {
  VRefPtr<VToUnicodeConverter> cnv =
      VRefPtr<VToUnicodeConverter>::Adopt(VTextConverters::Get()->RetainToUnicodeConverter(VTC_UTF_8));
  VString text;
  EXPECT_TRUE(cnv->ConvertString(bytes.data(), bytes.size(), nullptr, text, &substitutions));
  return text;
}

std::vector<char> EncodeThroughConverter(const std::u16string& text, sLONG& substitutions) {
  VRefPtr<VFromUnicodeConverter> cnv =
      VRefPtr<VFromUnicodeConverter>::Adopt(VTextConverters::Get()->RetainFromUnicodeConverter(VTC_UTF_8));
  void* block = nullptr;
  VSize size = 0;
  EXPECT_TRUE(cnv->ConvertRealloc(text.data(), sLONG(text.size()), block, size, 0, &substitutions));
  std::vector<char> bytes(static_cast<char*>(block), static_cast<char*>(block) + size);
  VMemory::Free(block);
  return bytes;
}

}  // namespace

TEST(VTextConverters, WholeUTF8TextsReadAndWriteAsTheConverterDoes) {
  // Each edge of the forms, every kind of ill-formed sequence, and random bytes: the whole-text
  // conversions give what the converter gives, substitutions included.
  std::vector<std::vector<char>> cases = {
      CharBytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}), CharBytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF}),
      CharBytes({0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xED, 0x9F, 0xBF}),
      CharBytes({0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}), CharBytes({0xEF, 0xBB, 0xBF, 'x'}),
      CharBytes({0xC0, 0xAF}), CharBytes({0xC1, 0xBF}), CharBytes({0xE0, 0x9F, 0xBF}), CharBytes({0xED, 0xA0, 0x80}),
      CharBytes({0xF0, 0x8F, 0xBF, 0xBF}), CharBytes({0xF4, 0x90, 0x80, 0x80}), CharBytes({0xF5, 0x80, 0x80, 0x80}),
      CharBytes({0xFE, 0xFF}), CharBytes({0x80}), CharBytes({'a', 0xC3}), CharBytes({0xE2, 0x82}),
      CharBytes({0xE2, 0x82, 'x', 0xAC}), CharBytes({0xF0, 0x9F, 0x98}), CharBytes({'1', '2', '3', '4', '5', '6', '7', 0xC3, 0xA9}),
  };
  uint32_t seed = 12345;
  const int alphabet[] = {'a', 'z', 0x00, 0x7F, 0x80, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int n = 0; n < 3000; ++n) {
    std::vector<char> bytes;
    for (int k = 0, length = int(seed % 24); k < length; ++k) {
      seed = seed * 1103515245 + 12345;
      bytes.push_back(char(alphabet[(seed >> 16) % (sizeof alphabet / sizeof alphabet[0])]));
    }
    seed = seed * 1103515245 + 12345;
    cases.push_back(bytes);
  }
  for (const std::vector<char>& bytes : cases) {
    sLONG expected = -1, substitutions = -1;
    const VString reference = DecodeThroughConverter(bytes, expected);
    const VString text = Decode(bytes, VTC_UTF_8, &substitutions);
    ASSERT_EQ(text.ToU16(), reference.ToU16()) << ::testing::PrintToString(bytes);
    ASSERT_EQ(substitutions, expected) << ::testing::PrintToString(bytes);
  }

  std::vector<std::u16string> texts = {u"", u"plain ASCII text", u"\u007F\u0080\u07FF\u0800\uFFFF",
                                       u"\U00010000\U0010FFFF caf\u00E9 \u6771\u4EAC"};
  texts.push_back(std::u16string(u"a\xD800z", 3));
  texts.push_back(std::u16string(u"\xDC00", 1));
  texts.push_back(std::u16string(u"x\xD83D", 2));
  texts.push_back(std::u16string(u"\xDE00\xD83D", 2));
  for (const std::u16string& text : texts) {
    sLONG expected = -1, substitutions = -1;
    const std::vector<char> reference = EncodeThroughConverter(text, expected);
    EXPECT_EQ(Encode(VString(std::u16string_view(text)), VTC_UTF_8, &substitutions), reference);
    EXPECT_EQ(substitutions, expected);
  }
}
