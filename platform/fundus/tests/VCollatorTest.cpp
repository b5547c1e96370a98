#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"

using namespace nexa;

namespace {

VRefPtr<VCollator> Collator(DialectCode dialect) {
  VRefPtr<VCollator> collator = VRefPtr<VCollator>::Adopt(VCollator::Create(dialect));
  EXPECT_TRUE(collator);
  return collator;
}

}  // namespace

TEST(VCollator, LikeComparisonHonoursTheWildcardAnywhere) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool withDiacritics;
    bool matches;
  };
  // Each row runs on the plain text and, with a trailing "€" on both sides, through the full
  // collation search rather than the ASCII shortcut.
  const Case cases[] = {
      {u"Dupont", u"Dup@", false, true},  // wildcard at the end
      {u"Dupont", u"@ont", false, true},  // at the start
      {u"Dupont", u"D@t", false, true},   // in the middle
      {u"Dupont", u"D@x", false, false},
      {u"Dupont", u"@pon@", false, true},  // at both ends
      {u"Du", u"Dup@", false, false},
      {u"dupont", u"DUP@", false, true},  // case never counts
      {u"Dupont", u"@", false, true},
      {u"", u"@", false, true},
      {u"", u"D@", false, false},
      {u"abc", u"abc", false, true},  // no wildcard: plain equality
      {u"abcd", u"abc", false, false},
      {u"aXa", u"a@a", false, true},
      {u"a", u"a@a", false, false},  // the two ends may not overlap
      {u"abcabc", u"a@c@c", false, true},
      {u"abcab", u"a@c@c", false, false},
      {u"\u00C9lise", u"el@", false, true},  // Élise: accents ignored
      {u"\u00C9lise", u"el@", true, false},  //        accents count
      {u"Elise", u"\u00E9l@", true, false},
      {u"caf\u00E9", u"@fe", false, true},
      {u"caf\u00E9", u"@fe", true, false},
      {u"caf\u00E9", u"@f\u00E9", true, true},
      {u"cafe\u0301", u"@f\u00E9", true, true},  // decomposed accent
      {u"cafe\u0301", u"@fe", true, false},
      {u"na\u00EFve", u"na@ve", true, true},
      {u"r\u00E9sum\u00E9", u"r@s@m@", true, true},
      {u"Stra\u00DFe", u"@strasse", false, true},  // ß is ss at the first level
  };
  VRefPtr<VCollator> collator = Collator(DC_FRENCH);
  for (const Case& c : cases) {
    for (bool viaSearch : {false, true}) {
      std::u16string text = c.text, pattern = c.pattern;
      if (viaSearch) {
        text += u"\u20AC";
        pattern += u"\u20AC";
      }
      SCOPED_TRACE(VString(text).ToUTF8() + " ~ " + VString(pattern).ToUTF8() + (c.withDiacritics ? " (accents)" : ""));
      EXPECT_EQ(collator->EqualString_Like(VString(text), VString(pattern), c.withDiacritics), c.matches);
    }
  }
}

TEST(VCollator, WildcardCharacterAndMiddleWildcardOption) {
  VRefPtr<VCollator> collator = Collator(DC_ENGLISH_US);
  EXPECT_TRUE(collator->EqualString_Like(VString("a@b"), VString("a@b"), false));
  EXPECT_TRUE(collator->EqualString_Like(VString("aXb"), VString("a@b"), false));

  collator->SetIgnoresMiddleWildChar(true);
  EXPECT_TRUE(collator->EqualString_Like(VString("a@b"), VString("a@b"), false));
  EXPECT_FALSE(collator->EqualString_Like(VString("aXb"), VString("a@b"), false));
  EXPECT_TRUE(collator->EqualString_Like(VString("xa@b"), VString("@a@b"), false));
  EXPECT_TRUE(collator->EqualString_Like(VString("a@bz"), VString("a@b@"), false));
  collator->SetIgnoresMiddleWildChar(false);

  // With case counting, a match that differs in case is passed over for a later, overlapping one.
  VString text(u"éaaAb"), pattern(u"é@aA@");
  EXPECT_EQ(collator->Compare(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(),
                              COLLATOR_LIKE | COLLATOR_CASE),
            CR_EQUAL);
  text = u"éaab";
  EXPECT_NE(collator->Compare(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(),
                              COLLATOR_LIKE | COLLATOR_CASE),
            CR_EQUAL);

  collator->SetWildChar(u'*');
  EXPECT_TRUE(collator->EqualString_Like(VString("Dupont"), VString("Dup*"), false));
  EXPECT_FALSE(collator->EqualString_Like(VString("Dupont"), VString("Dup@"), false));
}

TEST(VCollator, AccentsAndCase) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    uLONG options;
    CompareResult expected;
  };
  const Case cases[] = {
      {u"e", u"\u00E9", COLLATOR_IGNORE_DIACRITICS_AND_CASE, CR_EQUAL},
      {u"e", u"\u00E9", COLLATOR_DIACRITICS, CR_SMALLER},
      {u"\u00E9", u"f", COLLATOR_DIACRITICS, CR_SMALLER},  // an accent does not move a letter past the next
      {u"a", u"A", COLLATOR_IGNORE_DIACRITICS_AND_CASE, CR_EQUAL},
      {u"a", u"A", COLLATOR_DIACRITICS, CR_EQUAL},
      {u"a", u"A", COLLATOR_CASE, CR_SMALLER},
      {u"\u00E9", u"E", COLLATOR_CASE, CR_SMALLER},  // case counts, accents do not
      {u"\u00E9", u"e", COLLATOR_CASE, CR_EQUAL},
      {u"\u00C9", u"\u00E9", COLLATOR_DIACRITICS | COLLATOR_CASE, CR_BIGGER},
      {u"apple", u"Banana", COLLATOR_IGNORE_DIACRITICS_AND_CASE, CR_SMALLER},
      {u"ab", u"a-b", COLLATOR_IGNORE_DIACRITICS_AND_CASE, CR_BIGGER},  // punctuation counts, before letters
      {u"", u"a", COLLATOR_IGNORE_DIACRITICS_AND_CASE, CR_SMALLER},
  };
  VRefPtr<VCollator> collator = Collator(DC_ENGLISH_US);
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.a).ToUTF8() + " vs " + VString(c.b).ToUTF8() + " options " + std::to_string(c.options));
    VString a(c.a), b(c.b);
    EXPECT_EQ(collator->Compare(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), c.options), c.expected);
    // Sort keys order the same way.
    std::vector<uBYTE> ka, kb;
    ASSERT_TRUE(collator->GetSortKey(a.GetCPointer(), a.GetLength(), c.options, ka));
    ASSERT_TRUE(collator->GetSortKey(b.GetCPointer(), b.GetLength(), c.options, kb));
    CompareResult byKey = ka == kb ? CR_EQUAL : (ka < kb ? CR_SMALLER : CR_BIGGER);
    EXPECT_EQ(byKey, c.expected);
  }
}

TEST(VCollator, OrderFollowsTheLanguage) {
  // German puts ä with a, Swedish after z.
  VString ae(u"\u00E4"), z("z");
  EXPECT_EQ(Collator(DC_GERMAN)->CompareString(ae, z, true), CR_SMALLER);
  EXPECT_EQ(Collator(1053)->CompareString(ae, z, true), CR_BIGGER);
  // Danish reads "aa" as å, after z, even in a wildcard pattern.
  VRefPtr<VCollator> danish = Collator(1030);
  EXPECT_EQ(danish->CompareString(VString("aa"), z, false), CR_BIGGER);
  EXPECT_TRUE(danish->EqualString_Like(VString(u"\u00E5rhus"), VString("aar@"), false));
}

TEST(VCollator, LikeOrderAllowsDichotomyOnAPatternEndingWithTheWildcard) {
  VRefPtr<VCollator> collator = Collator(DC_ENGLISH_US);
  std::vector<VString> sorted = {VString("Alpha"), VString("beta"), VString("Bravo"), VString("Charlie")};
  const CompareResult expected[] = {CR_SMALLER, CR_EQUAL, CR_EQUAL, CR_BIGGER};
  VString pattern("B@");
  for (size_t i = 0; i < sorted.size(); ++i)
    EXPECT_EQ(collator->CompareString_Like(sorted[i], pattern, false), expected[i]) << sorted[i].ToUTF8();
  auto first = std::lower_bound(sorted.begin(), sorted.end(), pattern, [&](const VString& item, const VString& p) {
    return collator->CompareString_Like(item, p, false) == CR_SMALLER;
  });
  ASSERT_NE(first, sorted.end());
  EXPECT_EQ(first->ToUTF8(), "beta");
  // A text equal to the part before the wildcard sorts before the texts that match.
  EXPECT_EQ(collator->CompareString_Like(VString("B"), VString("B@x"), false), CR_SMALLER);

  struct Case {
    const char* pattern;
    bool compatible;
  };
  const Case cases[] = {{"abc", true}, {"abc@", true}, {"@abc", false}, {"a@c", false}, {"a@@", false}, {"", true}};
  for (const Case& c : cases) {
    VString p(c.pattern);
    EXPECT_EQ(collator->IsPatternCompatibleWithDichotomyAndDiacritics(p.GetCPointer(), p.GetLength()), c.compatible)
        << c.pattern;
  }
}

TEST(VCollator, FindGivesTheMatchedLengthInTheText) {
  VRefPtr<VCollator> collator = Collator(DC_FRENCH);
  VString text(u"Le cafe\u0301 noir");
  VString pattern("CAFE");
  sLONG position = -1, length = 0;
  ASSERT_TRUE(collator->FindString(text.GetCPointer(), text.GetLength(), 0, pattern.GetCPointer(), pattern.GetLength(),
                                   0, &position, &length));
  EXPECT_EQ(position, 3);
  EXPECT_EQ(length, 5);  // the combining accent belongs to the match
  EXPECT_FALSE(collator->FindString(text.GetCPointer(), text.GetLength(), 0, pattern.GetCPointer(), pattern.GetLength(),
                                    COLLATOR_DIACRITICS, &position, &length));
  EXPECT_EQ(position, -1);
  EXPECT_FALSE(collator->FindString(text.GetCPointer(), text.GetLength(), 4, pattern.GetCPointer(), pattern.GetLength(),
                                    0, &position, &length));
}

TEST(VCollator, AsciiShortcutAgreesWithTheCollationSearch) {
  // Appending "€" to text and pattern keeps the answer and forces the general path.
  VRefPtr<VCollator> collator = Collator(DC_ENGLISH_US);
  const char16_t alphabet[] = u"aAb-@";
  uLONG seed = 12345;
  auto next = [&](uLONG n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int matches = 0;
  for (int i = 0; i < 1500; ++i) {
    std::u16string text, pattern;
    for (uLONG n = next(6); n > 0; --n) text.push_back(alphabet[next(4)]);  // no wildcard in texts
    for (uLONG n = next(5); n > 0; --n) pattern.push_back(alphabet[next(5)]);
    for (bool withCase : {false, true}) {
      uLONG options = COLLATOR_LIKE | (withCase ? uLONG(COLLATOR_CASE) : 0u);
      bool shortcut = collator->Compare(text.data(), sLONG(text.size()), pattern.data(), sLONG(pattern.size()),
                                        options) == CR_EQUAL;
      std::u16string t = text + u"\u20AC", p = pattern + u"\u20AC";
      bool general = collator->Compare(t.data(), sLONG(t.size()), p.data(), sLONG(p.size()), options) == CR_EQUAL;
      ASSERT_EQ(shortcut, general) << VString(text).ToUTF8() << " ~ " << VString(pattern).ToUTF8() << " case "
                                   << withCase;
      matches += shortcut;
    }
  }
  EXPECT_GT(matches, 100);  // the table is not trivially all misses
}

TEST(VCollator, AsciiFindAgreesWithTheCollationSearch) {
  // "€" at the end of the text keeps the answer (the pattern has none) and forces the general path.
  VRefPtr<VCollator> collator = Collator(DC_ENGLISH_US);
  const char16_t alphabet[] = u"aAb- .";
  uLONG seed = 4242;
  auto next = [&](uLONG n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  int found = 0;
  for (int i = 0; i < 1500; ++i) {
    std::u16string text, pattern;
    for (uLONG n = next(9); n > 0; --n) text.push_back(alphabet[next(6)]);
    for (uLONG n = next(3) + 1; n > 0; --n) pattern.push_back(alphabet[next(6)]);
    const sLONG start = sLONG(next(3));
    for (uLONG options : {0u, uLONG(COLLATOR_CASE), uLONG(COLLATOR_DIACRITICS), uLONG(COLLATOR_DIACRITICS | COLLATOR_CASE)}) {
      sLONG at = -1, len = 0, generalAt = -1, generalLen = 0;
      const bool shortcut = collator->FindString(text.data(), sLONG(text.size()), start, pattern.data(),
                                                 sLONG(pattern.size()), options, &at, &len);
      const std::u16string t = text + u"\u20AC";
      const bool general = collator->FindString(t.data(), sLONG(t.size()), start, pattern.data(), sLONG(pattern.size()),
                                                options, &generalAt, &generalLen);
      ASSERT_EQ(shortcut, general) << VString(text).ToUTF8() << " / " << VString(pattern).ToUTF8() << " from " << start
                                   << " options " << options;
      EXPECT_EQ(at, generalAt) << VString(text).ToUTF8() << " / " << VString(pattern).ToUTF8();
      EXPECT_EQ(len, generalLen) << VString(text).ToUTF8() << " / " << VString(pattern).ToUTF8();
      found += shortcut;
    }
  }
  EXPECT_GT(found, 300);  // the table is not trivially all misses
}
