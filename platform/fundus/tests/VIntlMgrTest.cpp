#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fundus/VIntlMgr.h"

using namespace nexa;

namespace {

VRefPtr<VIntlMgr> Mgr(DialectCode dialect) {
  VRefPtr<VIntlMgr> mgr = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(dialect));
  EXPECT_TRUE(mgr) << dialect;
  return mgr;
}

std::u16string Get(const VIntlMgr& mgr, void (VIntlMgr::*getter)(VString&) const) {
  VString out;
  (mgr.*getter)(out);
  return out.ToU16();
}

}  // namespace

TEST(VIntlMgr, SeparatorsAndDateOrderOfTheDialect) {
  struct Case {
    DialectCode dialect;
    const char16_t* decimal;
    const char16_t* thousands;
    EDateOrder order;
    const char16_t* dateSeparator;
    const char16_t* timeSeparator;
    bool amPm;
  };
  const Case cases[] = {
      {DC_ENGLISH_US, u".", u",", DO_MONTH_DAY_YEAR, u"/", u":", true},
      {DC_FRENCH, u",", u"\u202F", DO_DAY_MONTH_YEAR, u"/", u":", false},
      {DC_GERMAN, u",", u".", DO_DAY_MONTH_YEAR, u".", u":", false},
      {DC_JAPANESE, u".", u",", DO_YEAR_MONTH_DAY, u"/", u":", false},
      {1035, u",", u"\u00A0", DO_DAY_MONTH_YEAR, u".", u".", false},  // Finnish
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialect);
    VRefPtr<VIntlMgr> mgr = Mgr(c.dialect);
    ASSERT_TRUE(mgr);
    EXPECT_EQ(mgr->GetCurrentDialectCode(), c.dialect);
    EXPECT_EQ(Get(*mgr, &VIntlMgr::GetDecimalSeparator), c.decimal);
    EXPECT_EQ(Get(*mgr, &VIntlMgr::GetThousandsSeparator), c.thousands);
    EXPECT_EQ(mgr->GetDateOrder(), c.order);
    EXPECT_EQ(Get(*mgr, &VIntlMgr::GetDateSeparator), c.dateSeparator);
    EXPECT_EQ(Get(*mgr, &VIntlMgr::GetTimeSeparator), c.timeSeparator);
    EXPECT_EQ(mgr->UseAmPm(), c.amPm);
    EXPECT_EQ(mgr->GetWildChar(), u'@');
  }
  VRefPtr<VIntlMgr> us = Mgr(DC_ENGLISH_US);
  EXPECT_EQ(Get(*us, &VIntlMgr::GetAMString), u"AM");
  EXPECT_EQ(Get(*us, &VIntlMgr::GetCurrency), u"$");
  EXPECT_EQ(Get(*Mgr(DC_FRENCH), &VIntlMgr::GetCurrency), u"\u20AC");
  EXPECT_EQ(VIntlMgr::Create(DC_NONE), nullptr);
  EXPECT_EQ(VIntlMgr::Create(0x7FFF), nullptr);
}

TEST(VIntlMgr, SystemDateAndTimeFormats) {
  VRefPtr<VIntlMgr> us = Mgr(DC_ENGLISH_US);
  VRefPtr<VIntlMgr> fr = Mgr(DC_FRENCH);
  VString out;
  us->FormatDate(2024, 3, 5, eOS_SHORT_FORMAT, out);
  EXPECT_EQ(out.ToUTF8(), "3/5/24");
  us->FormatDate(2024, 3, 5, eOS_LONG_FORMAT, out);
  EXPECT_EQ(out.ToUTF8(), "March 5, 2024");
  fr->FormatDate(2024, 3, 5, eOS_LONG_FORMAT, out);
  EXPECT_EQ(out.ToUTF8(), "5 mars 2024");
  fr->FormatDate(1500, 1, 1, eOS_SHORT_FORMAT, out);  // before the Gregorian reform, still Gregorian
  EXPECT_EQ(out.ToUTF8(), "01/01/1500");
  us->FormatTime(14, 5, 9, eOS_SHORT_FORMAT, out);
  EXPECT_EQ(out.ToU16(), u"2:05\u202FPM");
  fr->FormatTime(14, 5, 9, eOS_MEDIUM_FORMAT, out);
  EXPECT_EQ(out.ToUTF8(), "14:05:09");

  VString month("Mars");
  us->FormatDateTimeWithPattern(VString("MMMM d,y"), 2024, 3, 5, 0, 0, 0, out, &month);
  EXPECT_EQ(out.ToUTF8(), "Mars 5,2024");
  us->FormatDateTimeWithPattern(VString("MMM d,y 'at' HH:mm"), 2024, 3, 5, 7, 8, 0, out);
  EXPECT_EQ(out.ToUTF8(), "Mar 5,2024 at 07:08");
}

TEST(VIntlMgr, CaseWordsAndNormalization) {
  VRefPtr<VIntlMgr> turkish = Mgr(1055);
  VString text("istanbul");
  turkish->ToUpperLowerCase(text, true);
  EXPECT_EQ(text.ToU16(), u"\u0130STANBUL");  // dotted capital I
  text = "istanbul";
  turkish->ToUpperLowerCase(text, true, false);
  EXPECT_EQ(text.ToUTF8(), "ISTANBUL");
  VString german(u"Stra\u00DFe");
  Mgr(DC_GERMAN)->ToUpperLowerCase(german, true);
  EXPECT_EQ(german.ToUTF8(), "STRASSE");
  Mgr(DC_GERMAN)->ToUpperLowerCase(german, false);
  EXPECT_EQ(german.ToUTF8(), "strasse");

  std::vector<VTextRange> words;
  Mgr(DC_ENGLISH_US)->GetWordBoundaries(VString(u"Hello, w\u00F6rld 42! "), words);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].fStart, 1);
  EXPECT_EQ(words[0].fLength, 5);
  EXPECT_EQ(words[1].fStart, 8);
  EXPECT_EQ(words[1].fLength, 5);
  EXPECT_EQ(words[2].fStart, 14);
  EXPECT_EQ(words[2].fLength, 2);

  VString accent(u"e\u0301");
  ASSERT_TRUE(Mgr(DC_ENGLISH_US)->NormalizeString(accent, eNormalizeC));
  EXPECT_EQ(accent.ToU16(), u"\u00E9");
  ASSERT_TRUE(Mgr(DC_ENGLISH_US)->NormalizeString(accent, eNormalizeD));
  EXPECT_EQ(accent.ToU16(), u"e\u0301");
}

TEST(VIntlMgr, FindUsesTheCollator) {
  VRefPtr<VIntlMgr> mgr = Mgr(DC_FRENCH);
  sLONG length = 0;
  EXPECT_EQ(mgr->FindString(VString(u"un \u00C9t\u00E9"), VString("ete"), 1, false, &length), 4);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(mgr->FindString(VString(u"un \u00C9t\u00E9"), VString("ete"), 1, true, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(mgr->FindString(VString("abcabc"), VString("BC"), 3, false), 5);
}

TEST(VIntlMgr, DialectsScriptsAndLanguageCodes) {
  struct ScriptCase {
    DialectCode dialect;
    ScriptCode script;
  };
  const ScriptCase scripts[] = {
      {DC_ENGLISH_US, SC_ROMAN},
      {DC_FRENCH, SC_ROMAN},
      {1045, SC_ROMAN},  // Polish is Latin
      {DC_JAPANESE, SC_JAPANESE},
      {1028, SC_TRADITIONAL_CHINESE},
      {2052, SC_SIMPLIFIED_CHINESE},
      {1042, SC_KOREAN},
      {1025, SC_ARABIC},
      {1037, SC_HEBREW},
      {1032, SC_GREEK},
      {1049, SC_CYRILLIC},
      {1054, SC_THAI},
      {DC_NONE, SC_ROMAN},
  };
  for (const ScriptCase& c : scripts) EXPECT_EQ(VIntlMgr::DialectCodeToScriptCode(c.dialect), c.script) << c.dialect;

  struct TagCase {
    const char* tag;
    bool known;
    DialectCode dialect;
  };
  const TagCase tags[] = {{"fr-FR", true, 1036},  {"fr", true, 1036},    {"fr_CA", true, 3084}, {"FR-ca", true, 3084},
                          {"en", true, 1033},     {"zh-TW", true, 1028}, {"zh", true, 2052},    {"pt-BR", true, 1046},
                          {"zz", false, DC_NONE}, {"", false, DC_NONE},  {"x", false, DC_NONE}};
  for (const TagCase& c : tags) {
    DialectCode dialect = 0;
    EXPECT_EQ(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString(c.tag), dialect), c.known) << c.tag;
    EXPECT_EQ(dialect, c.dialect) << c.tag;
  }
  DialectCode dialect = 0;
  EXPECT_FALSE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("FR-ca"), dialect, true, false));
  EXPECT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("fr"), dialect, false, true));
  EXPECT_EQ(dialect, 12);  // the primary language alone

  const TagCase names[] = {{"French", true, 1036},
                           {"english", true, 1033},
                           {"German", true, 1031},
                           {"fr", true, 1036},
                           {"Klingonese", false, DC_NONE}};
  for (const TagCase& c : names) {
    EXPECT_EQ(VIntlMgr::GetDialectCodeWithISOLanguageName(VString(c.tag), dialect), c.known) << c.tag;
    EXPECT_EQ(dialect, c.dialect) << c.tag;
  }

  const TagCase posix[] = {{"fr_FR.UTF-8", true, 1036}, {"de_DE@euro", true, 1031}, {"en", true, 1033},
                           {"pt_BR", true, 1046},       {"C", false, DC_NONE},      {"C.UTF-8", false, DC_NONE},
                           {"", false, DC_NONE}};
  for (const TagCase& c : posix) EXPECT_EQ(VIntlMgr::DialectFromPOSIXLocale(c.tag), c.dialect) << c.tag;

  VString code;
  EXPECT_TRUE(VIntlMgr::GetISO6391LanguageCode(3084, code));
  EXPECT_EQ(code.ToUTF8(), "fr");
  EXPECT_TRUE(VIntlMgr::GetBCP47LanguageCode(3084, code));
  EXPECT_EQ(code.ToUTF8(), "fr-CA");
  EXPECT_FALSE(VIntlMgr::GetBCP47LanguageCode(DC_NONE, code));
  EXPECT_EQ(VIntlMgr::GetPrimaryDialect(3084), 1036);
  EXPECT_TRUE(VIntlMgr::IsRightToLeftDialect(1025));
  EXPECT_FALSE(VIntlMgr::IsRightToLeftDialect(DC_ENGLISH_US));
  EXPECT_TRUE(VIntlMgr::IsIdeographicDialect(DC_JAPANESE));
  EXPECT_FALSE(VIntlMgr::IsIdeographicDialect(DC_FRENCH));
  VString name;
  EXPECT_TRUE(Mgr(DC_FRENCH)->GetLocalizedLanguageName(DC_GERMAN, name));
  EXPECT_EQ(name.ToUTF8(), "allemand (Allemagne)");
}

TEST(VIntlMgr, DefaultAndCurrentSettings) {
  VIntlMgr* original = VIntlMgr::GetDefaultMgr();
  ASSERT_NE(original, nullptr);
  VRefPtr<VIntlMgr> keep(original);  // SetDefaultMgr releases the one it replaces

  VRefPtr<VIntlMgr> german = Mgr(DC_GERMAN);
  VIntlMgr::SetDefaultMgr(german.Get());
  EXPECT_EQ(VIntlMgr::GetDefaultMgr(), german.Get());
  EXPECT_EQ(VIntlMgr::GetCurrentMgr(), german.Get());

  static VIntlMgr* sTaskMgr = nullptr;
  VRefPtr<VIntlMgr> french = Mgr(DC_FRENCH);
  sTaskMgr = french.Get();
  VIntlMgr::SetCurrentMgrProvider([]() { return sTaskMgr; });
  EXPECT_EQ(VIntlMgr::GetCurrentMgr(), french.Get());
  sTaskMgr = nullptr;  // a task without settings of its own uses the default ones
  EXPECT_EQ(VIntlMgr::GetCurrentMgr(), german.Get());
  VIntlMgr::SetCurrentMgrProvider(nullptr);

  VIntlMgr::SetDefaultMgr(original);
  EXPECT_EQ(VIntlMgr::GetDefaultMgr(), original);
}
