#include "platform/fundus/VString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VTextConverters.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::uLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

sLONG RefCount(const VString& s) {
  sLONG length = 0, capacity = 0;
  UniChar* buf = s.RetainBuffer(&length, &capacity);
  sLONG count = *VString::BufferRefCount(buf, capacity) - 1;
  VString::ReleaseBuffer(buf, capacity);
  return count;
}

}  // namespace

TEST(VString, CopySharesTheBufferUntilWritten) {
  VString a("hello");
  VString b = a;
  EXPECT_EQ(a.GetCPointer(), b.GetCPointer());
  EXPECT_EQ(RefCount(a), 2);
  b.AppendUniChar(u'!');
  EXPECT_NE(a.GetCPointer(), b.GetCPointer());
  EXPECT_EQ(a.ToUTF8(), "hello");
  EXPECT_EQ(b.ToUTF8(), "hello!");
  EXPECT_EQ(RefCount(a), 1);
  EXPECT_EQ(RefCount(b), 1);
}

TEST(VString, RefCountSitsAfterTheTerminatorAtTheNext4ByteBoundary) {
  for (sLONG capacity : {0, 1, 2, 3, 4, 5, 10, 11}) {
    UniChar* buf = VString::AllocateBuffer(capacity);
    ASSERT_NE(buf, nullptr);
    size_t expectedOffset = (size_t(capacity + 1) * 2 + 3) & ~size_t(3);
    auto* count = VString::BufferRefCount(buf, capacity);
    EXPECT_EQ(reinterpret_cast<char*>(count) - reinterpret_cast<char*>(buf), ptrdiff_t(expectedOffset));
    EXPECT_EQ(*count, 1);
    VString s;
    s.ShareBuffer(buf, 0, capacity);
    EXPECT_EQ(*count, 2);
    VString::ReleaseBuffer(buf, capacity);
    EXPECT_EQ(*count, 1);
  }
}

// The blocks of short texts let go of are made again from what the thread kept: the last one
// given back comes first, whatever short capacity asks; a longer text takes a block of its own.
TEST(VString, ShortTextBlocksLetGoOfServeTheNextShortTexts) {
  for (sLONG capacity : {0, 1, 4, 8, 9}) {
    SCOPED_TRACE(capacity);
    UniChar* first = VString::AllocateBuffer(capacity);
    ASSERT_NE(first, nullptr);
    VString::ReleaseBuffer(first, capacity);
    UniChar* again = VString::AllocateBuffer(9 - capacity);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(*VString::BufferRefCount(again, 9 - capacity), 1);
    // Every character it may hold and its count are its own to write.
    for (sLONG i = 0; i < 9 - capacity; ++i) again[i] = u'x';
    VString::ReleaseBuffer(again, 9 - capacity);
  }
  UniChar* shortOne = VString::AllocateBuffer(3);
  VString::ReleaseBuffer(shortOne, 3);
  UniChar* longer = VString::AllocateBuffer(10);
  EXPECT_NE(longer, shortOne);
  VString::ReleaseBuffer(longer, 10);
}

// Texts made on one thread and let go of on others, some of them ending with blocks kept: each
// text reads what it was given, and the sanitizer build sees no block lost or used after its end.
TEST(VString, ShortTextsMadeOnOneThreadAndLetGoOfOnAnother) {
  constexpr int kTexts = 5000;
  std::vector<VString> made;
  for (int i = 0; i < kTexts; ++i) made.emplace_back(std::to_string(i).c_str());
  for (int round = 0; round < 3; ++round) {
    std::vector<VString> handed;
    handed.swap(made);
    std::thread other([&handed, &made] {
      for (size_t i = 0; i < handed.size(); ++i) {
        VString copy = handed[i];
        EXPECT_EQ(copy, VString(std::to_string(i).c_str()));
        handed[i].Clear();
      }
      // Made here from the blocks just kept, then handed back to the first thread.
      for (int i = 0; i < kTexts; ++i) made.emplace_back(std::to_string(i).c_str());
    });
    other.join();
  }
  for (int i = 0; i < kTexts; ++i) EXPECT_EQ(made[size_t(i)], VString(std::to_string(i).c_str()));
}

TEST(VString, RetainBufferHandsOutOneMoreReference) {
  VString a("abc");
  sLONG length = 0, capacity = 0;
  UniChar* buf = a.RetainBuffer(&length, &capacity);
  EXPECT_EQ(length, 3);
  EXPECT_GE(capacity, 3);
  EXPECT_EQ(*VString::BufferRefCount(buf, capacity), 2);
  // A writer must not change what the other holder sees.
  a.AppendUniChar(u'd');
  EXPECT_EQ(std::u16string_view(buf, 3), u"abc");
  VString::ReleaseBuffer(buf, capacity);
}

TEST(VString, EditingCountsFromOne) {
  VString s("abcdef");
  EXPECT_EQ(s.GetSubString(2, 3).ToUTF8(), "bcd");
  EXPECT_EQ(s.GetSubString(5, 10).ToUTF8(), "ef");
  EXPECT_EQ(s.GetSubString(7, 1).ToUTF8(), "");
  EXPECT_EQ(s.FindRawString("cd"), 3);
  EXPECT_EQ(s.FindRawString("cd", 4), 0);
  s.Remove(2, 2);
  EXPECT_EQ(s.ToUTF8(), "adef");
  s.Insert("XY", 2);
  EXPECT_EQ(s.ToUTF8(), "aXYdef");
  s.Replace("-", 1, 3);
  EXPECT_EQ(s.ToUTF8(), "-def");
  s.Truncate(2);
  EXPECT_EQ(s.ToUTF8(), "-d");
  EXPECT_EQ(s.GetUniChar(2), u'd');
  EXPECT_EQ(s.GetUniChar(3), 0);
}

TEST(VString, Utf8RoundTripKeepsSupplementaryCharacters) {
  const char* text = "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC \xF0\x9F\x98\x80";
  VString s(text);
  EXPECT_EQ(s.GetLength(), 9);  // the emoji is a surrogate pair
  EXPECT_EQ(s.ToUTF8(), text);
  VString bad(std::string_view("a\xC3", 2));
  EXPECT_EQ(bad.GetLength(), 2);
  EXPECT_EQ(bad[1], 0xFFFD);
}

// Texts that are plain ASCII, or begin or end so, or hold a lone surrogate after an ASCII run.
TEST(VString, Utf8OfAsciiRunsAndWhatFollowsThem) {
  struct Case {
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {u"<p>Hello, BENCH!</p>", "<p>Hello, BENCH!</p>"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {u"\x7F", "\x7F"},
      {u"abc\x80", "abc\xC2\x80"},
      {u"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {u"price: \x20AC 5", "price: \xE2\x82\xAC 5"},
      {u"ok \xD83D\xDE00!", "ok \xF0\x9F\x98\x80!"},
      {u"ok \xD83D", "ok \xEF\xBF\xBD"},
      {u"ok \xDE00 end", "ok \xEF\xBF\xBD end"},
  };
  for (const Case& c : cases) {
    VString s(c.units);
    EXPECT_EQ(s.ToUTF8(), c.utf8) << c.utf8;
  }
}

TEST(VString, AppendingToItselfAndNumbers) {
  VString s("ab");
  s.AppendUniChars(s.GetCPointer(), s.GetLength());
  EXPECT_EQ(s.ToUTF8(), "abab");
  VString n;
  n.AppendLong(-42).AppendCString(" ").AppendReal(2.5);
  EXPECT_EQ(n.ToUTF8(), "-42 2.5");
  EXPECT_EQ(VString(" 12.5xyz").GetReal(), 12.5);
  EXPECT_EQ(VString("abc").GetLong(), 0);
}

namespace {

// Runs a test under the settings of one dialect, whatever the machine's locale.
class StDefaultIntlMgr {
 public:
  explicit StDefaultIntlMgr(nexa::DialectCode dialect)
      : fPrevious(nexa::VIntlMgr::GetDefaultMgr()),
        fMgr(nexa::VRefPtr<nexa::VIntlMgr>::Adopt(nexa::VIntlMgr::Create(dialect))) {
    nexa::VIntlMgr::SetDefaultMgr(fMgr.Get());
  }
  ~StDefaultIntlMgr() { nexa::VIntlMgr::SetDefaultMgr(fPrevious.Get()); }

 private:
  nexa::VRefPtr<nexa::VIntlMgr> fPrevious;
  nexa::VRefPtr<nexa::VIntlMgr> fMgr;
};

}  // namespace

TEST(VString, ComparisonsFollowTheCurrentCollator) {
  StDefaultIntlMgr french(nexa::DC_FRENCH);
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool equal;                 // diacritics ignored
    bool equalWithDiacritics;
    nexa::CompareResult order;  // with diacritics
  };
  const Case cases[] = {
      {u"abc", u"ABC", true, true, nexa::CR_EQUAL},
      {u"\u00E9t\u00E9", u"ETE", true, false, nexa::CR_BIGGER},
      {u"cote", u"c\u00F4te", true, false, nexa::CR_SMALLER},
      {u"abc", u"abd", false, false, nexa::CR_SMALLER},
      {u"", u"", true, true, nexa::CR_EQUAL},
  };
  for (const Case& c : cases) {
    VString a(c.a), b(c.b);
    SCOPED_TRACE(a.ToUTF8() + " / " + b.ToUTF8());
    EXPECT_EQ(a.EqualToString(b), c.equal);
    EXPECT_EQ(a.EqualToString(b, true), c.equalWithDiacritics);
    EXPECT_EQ(a.CompareToString(b, true), c.order);
    EXPECT_EQ(a.CompareTo(b, true), c.order);
  }
}

TEST(VString, LikeComparisonWithTheWildcard) {
  StDefaultIntlMgr english(nexa::DC_ENGLISH_US);
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool matches;
    bool matchesWithDiacritics;
  };
  const Case cases[] = {
      {u"Customers", u"Cust@", true, true},
      {u"Customers", u"@ers", true, true},
      {u"Customers", u"C@m@s", true, true},
      {u"Customers", u"@x@", false, false},
      {u"Cr\u00E8me", u"cre@", true, false},
      {u"Cr\u00E8me", u"@\u00E8me", true, true},
      {u"Cr\u00E8me", u"c@eme", true, false},
      {u"unused_form", u"unused@", true, true},
  };
  for (const Case& c : cases) {
    VString text(c.text), pattern(c.pattern);
    SCOPED_TRACE(text.ToUTF8() + " ~ " + pattern.ToUTF8());
    EXPECT_EQ(text.EqualToString_Like(pattern), c.matches);
    EXPECT_EQ(text.EqualToString_Like(pattern, true), c.matchesWithDiacritics);
    EXPECT_EQ(text.EqualToSameKind_Like(pattern, true), c.matchesWithDiacritics);
  }
}

TEST(VString, FindAndCaseThroughTheCurrentSettings) {
  StDefaultIntlMgr english(nexa::DC_ENGLISH_US);
  VString text(u"Caf\u00E9 au lait, caf\u00E9 noir");
  sLONG length = 0;
  EXPECT_EQ(text.Find(VString("CAFE")), 1);
  EXPECT_EQ(text.Find(VString("CAFE"), 2, false, &length), 15);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(text.Find(VString("CAFE"), 1, true), 0);
  EXPECT_EQ(text.Find(VString("")), 0);
  VString copy = text;
  copy.ToUpperCase();
  EXPECT_EQ(copy.ToU16(), u"CAF\u00C9 AU LAIT, CAF\u00C9 NOIR");
  EXPECT_EQ(text.ToU16(), u"Caf\u00E9 au lait, caf\u00E9 noir");  // the shared buffer was not written
  copy.ToLowerCase();
  EXPECT_EQ(copy.ToU16(), u"caf\u00E9 au lait, caf\u00E9 noir");
}

TEST(VString, PrintfFormatsLikeCInEveryLocale) {
  struct Case {
    VString actual;
    const char16_t* expected;
  };
  VString name(u"Zo\u00E9");
  const Case cases[] = {
      {VString::Printf("%d|%i", -42, 7), u"-42|7"},
      {VString::Printf("[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 5, 5), u"[   42][42   ][-0042][+5][ 5]"},
      {VString::Printf("%x %X %#x %o", 255, 255u, 255, 8), u"ff FF 0xff 10"},
      {VString::Printf("%x %u", -1, -1), u"ffffffff 4294967295"},  // in the argument's own width
      {VString::Printf("%llx", sLONG8(-1)), u"ffffffffffffffff"},
      {VString::Printf("%lld", sLONG8(INT64_MIN)), u"-9223372036854775808"},
      {VString::Printf("%.3d", 7), u"007"},
      {VString::Printf("%.2f|%e|%g|%G", 2.345, 1e20, 0.0001, 1e-10), u"2.35|1.000000e+20|0.0001|1E-10"},
      {VString::Printf("%8.3f|%-8.1f|", 3.14159, 2.0), u"   3.142|2.0     |"},
      {VString::Printf("%s, %S and %s", "d\xC3\xA9j\xC3\xA0", name, u"\u20AC"), u"d\u00E9j\u00E0, Zo\u00E9 and \u20AC"},
      {VString::Printf("%.2s|%5s|%-4S|", "abc", "ab", name), u"ab|   ab|Zo\u00E9 |"},
      {VString::Printf("%c%c%c", 'a', u'\u00E9', 0x1F600), u"a\u00E9\U0001F600"},
      {VString::Printf("%*d|%-*d|", 4, 1, 3, 2), u"   1|2  |"},
      {VString::Printf("100%% %d", 1), u"100% 1"},
      // Arguments that do not fit the format are printed as they are; missing ones print nothing.
      {VString::Printf("%d and %s", "text", 12), u"text and 12"},
      {VString::Printf("%d, %d.", 1), u"1, ."},
      {VString::Printf("%s", static_cast<const char*>(nullptr)), u"(null)"},
      {VString::Printf("tail %", 1), u"tail "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual.ToU16(), c.expected);
  VString appended("n=");
  appended.AppendPrintf("%d", 3).AppendPrintf("/%s", "4");
  EXPECT_EQ(appended.ToUTF8(), "n=3/4");
}

TEST(VString, FormatFillsNamedPlaceholders) {
  struct Values : nexa::IFormatValues {
    bool GetFormatValue(const VString& name, VString& out) const override {
      if (name.ToUTF8() == "user") out = "Ann";
      else if (name.ToUTF8() == "count") out = "3";
      else return false;
      return true;
    }
  } values;
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"{user} has {count} pages", "Ann has 3 pages"},
      {"{count}{count}", "33"},
      {"{unknown} and {user}", "{unknown} and Ann"},
      {"{} {{user}} {user", "{} {Ann} {user"},
      {"no placeholder", "no placeholder"},
  };
  for (const Case& c : cases) {
    VString text(c.text);
    EXPECT_EQ(text.Format(values).ToUTF8(), c.expected) << c.text;
  }
}

TEST(VString, SplittingTrimmingAndLineEndings) {
  struct SplitCase {
    const char* text;
    bool keepEmpty;
    bool trim;
    std::vector<std::string> parts;
  };
  const SplitCase splits[] = {
      {"a;b;;c", false, false, {"a", "b", "c"}},
      {"a;b;;c;", true, false, {"a", "b", "", "c", ""}},
      {" a ; b ;  ", false, true, {"a", "b"}},
      {" a ; b ;  ", true, true, {"a", "b", ""}},
      {"single", false, false, {"single"}},
      {"", true, false, {}},
      {";;", false, false, {}},
  };
  for (const SplitCase& c : splits) {
    std::vector<VString> parts;
    EXPECT_EQ(VString(c.text).GetSubStrings(u';', parts, c.keepEmpty, c.trim), !c.parts.empty()) << c.text;
    std::vector<std::string> utf8;
    for (const VString& p : parts) utf8.push_back(p.ToUTF8());
    EXPECT_EQ(utf8, c.parts) << c.text;
  }

  VString padded(u"\u00A0 \t text \r\n");
  EXPECT_EQ(VString(padded).RemoveWhiteSpaces(true, false).ToU16(), u"text \r\n");
  EXPECT_EQ(VString(padded).RemoveWhiteSpaces(false, true).ToU16(), u"\u00A0 \t text");
  EXPECT_EQ(padded.RemoveWhiteSpaces().ToUTF8(), "text");
  EXPECT_EQ(VString("   ").RemoveWhiteSpaces().GetLength(), 0);

  struct LineCase {
    nexa::ECarriageReturnMode mode;
    const char* expected;
  };
  const LineCase lines[] = {{nexa::eCRM_CR, "a\rb\rc\rd\r\r"},
                            {nexa::eCRM_LF, "a\nb\nc\nd\n\n"},
                            {nexa::eCRM_NATIVE, "a\nb\nc\nd\n\n"},
                            {nexa::eCRM_CRLF, "a\r\nb\r\nc\r\nd\r\n\r\n"},
                            {nexa::eCRM_NONE, "a\r\nb\rc\nd\n\r"}};
  for (const LineCase& c : lines) {
    VString text("a\r\nb\rc\nd\n\r");
    text.ConvertCarriageReturns(c.mode);
    EXPECT_EQ(text.ToUTF8(), c.expected) << c.mode;
  }
}

TEST(VString, HexCodesBase64AndXml) {
  VString s;
  EXPECT_EQ(s.FromHexLong(255).ToUTF8(), "0xFF");
  EXPECT_EQ(s.FromHexLong(uLONG(-1), false).ToUTF8(), "FFFFFFFF");
  EXPECT_EQ(s.FromHexLong8(0x123456789ABull).ToUTF8(), "0x123456789AB");
  EXPECT_EQ(VString(" 0x1f").GetHexLong(), 31);
  EXPECT_EQ(VString("$FFFF").GetHexLong(), 65535);
  EXPECT_EQ(VString("2Fz").GetHexLong(), 47);
  EXPECT_EQ(VString("zz").GetHexLong(), 0);
  EXPECT_EQ(s.FromOsType(nexa::MakeOsType('g', 'r', 'i', 'p')).ToUTF8(), "grip");
  EXPECT_EQ(VString("TEXT").GetOsType(), nexa::MakeOsType('T', 'E', 'X', 'T'));
  EXPECT_EQ(VString("ab").GetOsType(), nexa::MakeOsType('a', 'b', ' ', ' '));

  // The test vectors of RFC 4648.
  struct Case {
    const char* bytes;
    const char* base64;
  };
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    VString encoded;
    encoded.EncodeBase64(c.bytes, std::strlen(c.bytes));
    EXPECT_EQ(encoded.ToUTF8(), c.base64);
    std::vector<char> decoded;
    ASSERT_TRUE(encoded.DecodeBase64(decoded));
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.bytes);
  }
  std::vector<char> decoded;
  EXPECT_TRUE(VString("Zm9v\r\nYmE").DecodeBase64(decoded));  // blanks and a missing pad
  EXPECT_EQ(std::string(decoded.begin(), decoded.end()), "fooba");
  EXPECT_FALSE(VString("Zm9v!").DecodeBase64(decoded));
  EXPECT_FALSE(VString("Zg==Zg==").DecodeBase64(decoded));
  EXPECT_FALSE(VString("Z").DecodeBase64(decoded));
  VString text("w6l0w6k=");  // "été" in UTF-8
  ASSERT_TRUE(text.DecodeBase64(nexa::VTC_UTF_8));
  EXPECT_EQ(text.ToU16(), u"\u00E9t\u00E9");

  EXPECT_EQ(VString("a<b & \"c\" 'd'>\n").TranscodeToXML().ToUTF8(),
            "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;\n");
  EXPECT_EQ(VString("1\r\n2\t").TranscodeToXML(true).ToUTF8(), "1&#xD;&#xA;2&#x9;");
}

TEST(VString, BlocksInCharacterSetsAndCStrings) {
  const char mac[] = {char(0x8E), 't', char(0x8E)};
  VString text;
  text.FromBlock(mac, sizeof mac, nexa::VTC_MAC_ROMAN);
  EXPECT_EQ(text.ToU16(), u"\u00E9t\u00E9");
  std::vector<char> bytes;
  ASSERT_TRUE(text.ToBlock(nexa::VTC_WINDOWS_1252, bytes));
  EXPECT_EQ(bytes, (std::vector<char>{char(0xE9), 't', char(0xE9)}));

  char buffer[5];
  VString(u"ab\u00E9\u00E9").ToCString(buffer, sizeof buffer);  // a, b, then 2 + 2 bytes
  EXPECT_STREQ(buffer, "ab\xC3\xA9");
  VString("abc").ToCString(buffer, 2);
  EXPECT_STREQ(buffer, "a");
}
