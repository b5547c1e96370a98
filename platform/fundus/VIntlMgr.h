#pragma once
#include <string>
#include <vector>

#include "platform/fundus/VCollator.h"

namespace nexa {

// Dialect codes are Windows language identifiers: the primary language in the low 10 bits, the
// sublanguage above. 1033 is English (United States).
constexpr DialectCode DC_NONE = -2;
constexpr DialectCode DC_ENGLISH_US = 1033;
constexpr DialectCode DC_FRENCH = 1036;
constexpr DialectCode DC_GERMAN = 1031;
constexpr DialectCode DC_JAPANESE = 1041;

// Script codes of the Mac script manager, which stored settings use.
using ScriptCode = sLONG;
constexpr ScriptCode SC_ROMAN = 0;
constexpr ScriptCode SC_JAPANESE = 1;
constexpr ScriptCode SC_TRADITIONAL_CHINESE = 2;
constexpr ScriptCode SC_KOREAN = 3;
constexpr ScriptCode SC_ARABIC = 4;
constexpr ScriptCode SC_HEBREW = 5;
constexpr ScriptCode SC_GREEK = 6;
constexpr ScriptCode SC_CYRILLIC = 7;
constexpr ScriptCode SC_THAI = 21;
constexpr ScriptCode SC_SIMPLIFIED_CHINESE = 25;
constexpr ScriptCode SC_UNINTERPRETED = 32;

// Styles of the system's date and time formats.
enum EOSFormats : sLONG { eOS_SHORT_FORMAT = 0, eOS_MEDIUM_FORMAT = 1, eOS_LONG_FORMAT = 2 };

// Order of day, month and year in the system's numeric dates.
enum EDateOrder : sLONG {
  DO_MONTH_DAY_YEAR = 0,
  DO_DAY_MONTH_YEAR = 1,
  DO_YEAR_MONTH_DAY = 2,
  DO_MONTH_YEAR_DAY = 3,
  DO_DAY_YEAR_MONTH = 4,
  DO_YEAR_DAY_MONTH = 5,
};

enum ENormalizationMode : sLONG { eNormalizeD = 0, eNormalizeKD = 1, eNormalizeC = 2, eNormalizeKC = 3 };

// A run of characters, the first at 1-based position fStart.
struct VTextRange {
  VIndex fStart;
  sLONG fLength;
};

// The international settings of one dialect: separators, date and time formats, collation,
// case and word boundaries, from ICU's data for the dialect's locale. Nothing here reads or
// changes the C library's locale, so the process's number formatting stays fixed.
class VIntlMgr : public VRefCountable {
 public:
  // Retained settings of a dialect; null for DC_NONE or a dialect ICU does not know.
  static VIntlMgr* Create(DialectCode dialect);

  // The process-wide settings of the user's locale (LC_ALL, else LANG; "C" counts as English),
  // made on first use. Not retained: valid until SetDefaultMgr replaces them, which start-up
  // and tests may do.
  static VIntlMgr* GetDefaultMgr();
  static void SetDefaultMgr(VIntlMgr* mgr);
  // The settings of the running task. The task manager installs the provider; without one
  // they are the default settings.
  static VIntlMgr* GetCurrentMgr();
  using CurrentMgrProvider = VIntlMgr* (*)();
  static void SetCurrentMgrProvider(CurrentMgrProvider provider);

  DialectCode GetCurrentDialectCode() const { return fDialect; }
  VCollator* GetCollator() const { return fCollator; }
  UniChar GetWildChar() const { return fCollator->GetWildChar(); }
  const std::string& GetICULocale() const { return fLocale; }

  // Separators and words of the locale.
  void GetDecimalSeparator(VString& out) const { out = fDecimalSeparator; }
  void GetThousandsSeparator(VString& out) const { out = fThousandsSeparator; }
  void GetCurrency(VString& out) const { out = fCurrency; }
  void GetAMString(VString& out) const { out = fAMString; }
  void GetPMString(VString& out) const { out = fPMString; }
  EDateOrder GetDateOrder() const { return fDateOrder; }
  void GetDateSeparator(VString& out) const { out = fDateSeparator; }
  void GetTimeSeparator(VString& out) const { out = fTimeSeparator; }
  bool UseAmPm() const { return fUseAmPm; }

  // The ICU patterns of the locale's date and time formats ("d/M/yy", "HH:mm:ss"...).
  void GetDatePattern(EOSFormats style, VString& out) const;
  void GetTimePattern(EOSFormats style, VString& out) const;

  // Formatting of a calendar date and a time of day, taken as given (no time zone applies).
  void FormatDate(sLONG year, sLONG month, sLONG day, EOSFormats style, VString& out) const;
  void FormatTime(sLONG hour, sLONG minute, sLONG second, EOSFormats style, VString& out) const;
  // An ICU date pattern ("MMMM d, y"); a month name, when given, replaces the pattern's month
  // names (MMM, MMMM).
  void FormatDateTimeWithPattern(const VString& pattern, sLONG year, sLONG month, sLONG day, sLONG hour, sLONG minute,
                                 sLONG second, VString& out, const VString* monthName = nullptr) const;

  // Comparisons through the collator; case never counts.
  CompareResult CompareString(const VString& a, const VString& b, bool withDiacritics) const;
  bool EqualString(const VString& a, const VString& b, bool withDiacritics) const;
  CompareResult CompareString_Like(const VString& text, const VString& pattern, bool withDiacritics) const;
  bool EqualString_Like(const VString& text, const VString& pattern, bool withDiacritics) const;
  // 1-based position of the pattern in the text from `start`, 0 when absent; the matched
  // length may differ from the pattern's.
  // Every match from `start` (1-based positions and lengths), at most `maxCount` of them, as
  // FindString would find them one after the other; linear in the text.
  void FindAllStrings(const VString& text, const VString& pattern, VIndex start, bool withDiacritics, sLONG maxCount,
                      std::vector<std::pair<VIndex, sLONG>>& out) const;
  VIndex FindString(const VString& text, const VString& pattern, VIndex start, bool withDiacritics,
                    sLONG* outLength = nullptr) const;

  // Case mapping. With the language's rules the locale's special cases apply (Turkish dotted
  // and dotless i, for instance); without them the plain Unicode mapping does.
  void ToUpperLowerCase(VString& text, bool upper, bool withLanguageRules = true) const;
  // The words of a text (letters, digits, ideographs), in order.
  void GetWordBoundaries(const VString& text, std::vector<VTextRange>& outWords) const;
  bool NormalizeString(VString& text, ENormalizationMode mode) const;
  // A language's name in this manager's language; false for an unknown dialect.
  bool GetLocalizedLanguageName(DialectCode dialect, VString& outName) const;

  // Dialects and locales.
  static ScriptCode DialectCodeToScriptCode(DialectCode dialect);
  static DialectCode GetPrimaryDialect(DialectCode dialect) { return (dialect & 0x3FF) | 0x400; }
  static DialectCode GetSystemDefaultDialectCode();  // LC_ALL, else LANG
  static DialectCode GetSystemUIDialectCode();       // LC_ALL, else LC_MESSAGES, else LANG
  static bool IsSystemUIDialectIdeographic();
  static bool IsIdeographicDialect(DialectCode dialect);
  static bool IsRightToLeftDialect(DialectCode dialect);
  // "fr-CA", "fr_CA", "fr" (the language's main country when a primary language is accepted).
  static bool GetDialectCodeWithRFC3066BisLanguageCode(const VString& code, DialectCode& outDialect,
                                                       bool acceptPrimaryLanguage = true, bool ignoreCase = true);
  // An English language name ("French") or an ISO 639 code ("fr", "fra").
  static bool GetDialectCodeWithISOLanguageName(const VString& name, DialectCode& outDialect);
  static bool GetISO6391LanguageCode(DialectCode dialect, VString& outCode);
  static bool GetBCP47LanguageCode(DialectCode dialect, VString& outCode);
  // ICU's locale of a dialect; the root locale ("") and false for an unknown one.
  static bool GetICULocale(DialectCode dialect, std::string& outLocale);
  // The dialect of a POSIX locale name such as "fr_FR.UTF-8@euro"; DC_NONE when unknown.
  static DialectCode DialectFromPOSIXLocale(const char* posixLocale);

 protected:
  ~VIntlMgr() override;

 private:
  VIntlMgr() = default;
  bool Init(DialectCode dialect);
  void FormatUDate(double udate, sLONG dateStyle, sLONG timeStyle, VString& out) const;

  DialectCode fDialect = DC_NONE;
  std::string fLocale;
  VCollator* fCollator = nullptr;
  VString fDecimalSeparator, fThousandsSeparator, fCurrency, fAMString, fPMString;
  VString fDateSeparator, fTimeSeparator;
  EDateOrder fDateOrder = DO_MONTH_DAY_YEAR;
  bool fUseAmPm = false;
};

}  // namespace nexa
