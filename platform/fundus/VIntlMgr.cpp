#include "platform/fundus/VIntlMgr.h"

#include "platform/fundus/VCalendar.h"

#include <unicode/ubrk.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace nexa {

namespace {

// Every collated string comparison reads these: no lock once the default settings exist.
std::mutex sDefaultMutex;
std::atomic<VIntlMgr*> sDefaultMgr{nullptr};
std::atomic<VIntlMgr::CurrentMgrProvider> sCurrentProvider{nullptr};

// Reads a string answer of ICU into a VString, growing the buffer when asked to.
template <class Fn>
void ReadICUString(VString& out, Fn fn) {
  UChar buffer[128];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = fn(buffer, 128, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    std::u16string big(size_t(n) + 1, u'\0');
    err = U_ZERO_ERROR;
    n = fn(big.data(), int32_t(big.size()), &err);
    if (U_SUCCESS(err)) {
      out = VString(std::u16string_view(big.data(), size_t(n)));
      return;
    }
  }
  if (U_SUCCESS(err))
    out.FromBlock(buffer, n);
  else
    out.Clear();
}

std::string ICUName(const char* id, int32_t (*fn)(const char*, char*, int32_t, UErrorCode*)) {
  char buffer[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = fn(id, buffer, sizeof buffer, &err);
  if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) return std::string();
  return std::string(buffer, size_t(n));
}

std::string LanguageTag(const char* locale) {
  char tag[ULOC_FULLNAME_CAPACITY];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = uloc_toLanguageTag(locale, tag, sizeof tag, false, &err);
  if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING || n <= 0) return std::string();
  return std::string(tag, size_t(n));
}

// A dialect with its sublanguage from an ICU locale; a bare language takes its main country.
DialectCode DialectFromICULocale(const std::string& locale) {
  if (locale.empty()) return DC_NONE;
  uint32_t lcid = uloc_getLCID(locale.c_str());
  if (lcid > 0x3FF && !ICUName(locale.c_str(), uloc_getCountry).empty()) return DialectCode(lcid);
  std::string maximal = ICUName(locale.c_str(), uloc_addLikelySubtags);
  std::string language = ICUName(maximal.c_str(), uloc_getLanguage);
  std::string script = ICUName(maximal.c_str(), uloc_getScript);
  std::string country = ICUName(maximal.c_str(), uloc_getCountry);
  for (const std::string& candidate : {language + "_" + script + "_" + country, language + "_" + country}) {
    uint32_t full = uloc_getLCID(candidate.c_str());
    if (full > 0x3FF) return DialectCode(full);
  }
  if (lcid > 0) return VIntlMgr::GetPrimaryDialect(DialectCode(lcid));
  return DC_NONE;
}

// Walks the letters of an ICU date pattern outside quotes.
template <class Fn>
void ForEachPatternField(const std::u16string& pattern, Fn fn) {
  bool quoted = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    UniChar c = pattern[i];
    if (c == u'\'') {
      quoted = !quoted;  // '' inside or outside quotes toggles twice: a literal quote
      continue;
    }
    if (!quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) fn(i, c);
  }
}

std::u16string PatternOf(UDateFormat* fmt) {
  UChar buffer[128];
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = udat_toPattern(fmt, false, buffer, 128, &err);
  return U_SUCCESS(err) ? std::u16string(buffer, size_t(n)) : std::u16string();
}

// The literal characters between two fields of a pattern, without quotes.
VString LiteralBetween(const std::u16string& pattern, size_t from, size_t to) {
  VString out;
  for (size_t i = from; i < to && i < pattern.size(); ++i)
    if (pattern[i] != u'\'') out.AppendUniChar(pattern[i]);
  return out;
}

UDateFormatStyle StyleOf(EOSFormats style) {
  switch (style) {
    case eOS_LONG_FORMAT:
      return UDAT_LONG;
    case eOS_MEDIUM_FORMAT:
      return UDAT_MEDIUM;
    default:
      return UDAT_SHORT;
  }
}


// The pattern with every month name field (three letters M or L or more) replaced by a quoted
// literal.
std::u16string WithMonthName(const std::u16string& pattern, const VString& monthName) {
  std::u16string literal = u"'";
  for (UniChar c : monthName.View()) {
    literal.push_back(c);
    if (c == u'\'') literal.push_back(c);
  }
  literal.push_back(u'\'');
  std::u16string out;
  bool quoted = false;
  for (size_t i = 0; i < pattern.size();) {
    UniChar c = pattern[i];
    if (c == u'\'') quoted = !quoted;
    if (!quoted && (c == u'M' || c == u'L')) {
      size_t run = i;
      while (run < pattern.size() && pattern[run] == c) ++run;
      if (run - i >= 3)
        out += literal;
      else
        out.append(pattern, i, run - i);
      i = run;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

const char* EnvLocale(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return nullptr;
}

DialectCode DialectFromEnvironment(std::initializer_list<const char*> names) {
  DialectCode dialect = VIntlMgr::DialectFromPOSIXLocale(EnvLocale(names));
  return dialect == DC_NONE ? DC_ENGLISH_US : dialect;
}

}  // namespace

// --- creation and the process-wide settings ------------------------------------------------

VIntlMgr* VIntlMgr::Create(DialectCode dialect) {
  if (dialect == 0 || dialect == -1) dialect = GetSystemDefaultDialectCode();
  if (dialect <= 0) return nullptr;
  auto* mgr = new VIntlMgr();
  if (!mgr->Init(dialect)) {
    mgr->Release();
    return nullptr;
  }
  return mgr;
}

VIntlMgr* VIntlMgr::GetDefaultMgr() {
  if (VIntlMgr* mgr = sDefaultMgr.load(std::memory_order_acquire)) return mgr;
  std::lock_guard<std::mutex> lock(sDefaultMutex);
  if (!sDefaultMgr.load(std::memory_order_relaxed)) {
    VIntlMgr* mgr = Create(GetSystemDefaultDialectCode());
    if (!mgr) mgr = Create(DC_ENGLISH_US);
    sDefaultMgr.store(mgr, std::memory_order_release);
  }
  return sDefaultMgr.load(std::memory_order_relaxed);
}

void VIntlMgr::SetDefaultMgr(VIntlMgr* mgr) {
  if (mgr) mgr->Retain();
  VIntlMgr* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(sDefaultMutex);
    old = sDefaultMgr.exchange(mgr, std::memory_order_acq_rel);
  }
  if (old) old->Release();
}

VIntlMgr* VIntlMgr::GetCurrentMgr() {
  if (CurrentMgrProvider provider = sCurrentProvider.load(std::memory_order_acquire))
    if (VIntlMgr* mgr = provider()) return mgr;
  return GetDefaultMgr();
}

void VIntlMgr::SetCurrentMgrProvider(CurrentMgrProvider provider) {
  sCurrentProvider.store(provider, std::memory_order_release);
}

bool VIntlMgr::Init(DialectCode dialect) {
  if (!GetICULocale(dialect, fLocale)) return false;
  fDialect = dialect;
  fCollator = VCollator::Create(dialect);
  if (!fCollator) return false;
  const char* locale = fLocale.c_str();

  UErrorCode err = U_ZERO_ERROR;
  UNumberFormat* number = unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &err);
  if (U_FAILURE(err)) return false;
  auto symbol = [&](UNumberFormatSymbol which, VString& out) {
    ReadICUString(out,
                  [&](UChar* buf, int32_t cap, UErrorCode* e) { return unum_getSymbol(number, which, buf, cap, e); });
  };
  symbol(UNUM_DECIMAL_SEPARATOR_SYMBOL, fDecimalSeparator);
  symbol(UNUM_GROUPING_SEPARATOR_SYMBOL, fThousandsSeparator);
  symbol(UNUM_CURRENCY_SYMBOL, fCurrency);
  unum_close(number);

  err = U_ZERO_ERROR;
  UDateFormat* date = udat_open(UDAT_NONE, UDAT_SHORT, locale, u"UTC", -1, nullptr, 0, &err);
  if (U_FAILURE(err)) return false;
  std::u16string datePattern = PatternOf(date);
  ReadICUString(fAMString, [&](UChar* buf, int32_t cap, UErrorCode* e) {
    return udat_getSymbols(date, UDAT_AM_PMS, 0, buf, cap, e);
  });
  ReadICUString(fPMString, [&](UChar* buf, int32_t cap, UErrorCode* e) {
    return udat_getSymbols(date, UDAT_AM_PMS, 1, buf, cap, e);
  });
  udat_close(date);

  // Order and separator of the numeric date: where the year, month and day fields begin.
  size_t yearAt = std::u16string::npos, monthAt = std::u16string::npos, dayAt = std::u16string::npos;
  std::vector<std::pair<size_t, size_t>> fields;  // start, end of each field run
  ForEachPatternField(datePattern, [&](size_t i, UniChar c) {
    if (!fields.empty() && fields.back().second == i && datePattern[i - 1] == c)
      fields.back().second = i + 1;
    else
      fields.push_back({i, i + 1});
    if ((c == u'y' || c == u'Y' || c == u'u') && yearAt == std::u16string::npos) yearAt = i;
    if ((c == u'M' || c == u'L') && monthAt == std::u16string::npos) monthAt = i;
    if (c == u'd' && dayAt == std::u16string::npos) dayAt = i;
  });
  if (yearAt < monthAt && monthAt < dayAt)
    fDateOrder = DO_YEAR_MONTH_DAY;
  else if (yearAt < dayAt && dayAt < monthAt)
    fDateOrder = DO_YEAR_DAY_MONTH;
  else if (dayAt < monthAt && monthAt < yearAt)
    fDateOrder = DO_DAY_MONTH_YEAR;
  else if (dayAt < yearAt && yearAt < monthAt)
    fDateOrder = DO_DAY_YEAR_MONTH;
  else if (monthAt < yearAt && yearAt < dayAt)
    fDateOrder = DO_MONTH_YEAR_DAY;
  else
    fDateOrder = DO_MONTH_DAY_YEAR;
  fDateSeparator = fields.size() >= 2 ? LiteralBetween(datePattern, fields[0].second, fields[1].first) : VString("/");

  err = U_ZERO_ERROR;
  UDateFormat* time = udat_open(UDAT_SHORT, UDAT_NONE, locale, u"UTC", -1, nullptr, 0, &err);
  if (U_FAILURE(err)) return false;
  std::u16string timePattern = PatternOf(time);
  udat_close(time);
  size_t hourEnd = std::u16string::npos, minuteAt = std::u16string::npos;
  ForEachPatternField(timePattern, [&](size_t i, UniChar c) {
    if (c == u'h' || c == u'H' || c == u'k' || c == u'K') hourEnd = i + 1;
    if (c == u'm' && minuteAt == std::u16string::npos) minuteAt = i;
    if (c == u'a' || c == u'b' || c == u'B') fUseAmPm = true;
  });
  fTimeSeparator = (hourEnd != std::u16string::npos && minuteAt != std::u16string::npos && hourEnd < minuteAt)
                       ? LiteralBetween(timePattern, hourEnd, minuteAt)
                       : VString(":");
  return true;
}

VIntlMgr::~VIntlMgr() {
  if (fCollator) fCollator->Release();
}

// --- dates and times -----------------------------------------------------------------------

void VIntlMgr::FormatUDate(double udate, sLONG dateStyle, sLONG timeStyle, VString& out) const {
  UErrorCode err = U_ZERO_ERROR;
  UDateFormat* fmt = udat_open(UDateFormatStyle(timeStyle), UDateFormatStyle(dateStyle), fLocale.c_str(), u"UTC", -1,
                               nullptr, 0, &err);
  if (U_FAILURE(err)) {
    out.Clear();
    return;
  }
  // Dates before 1582 stay Gregorian, as the day count was computed.
  UCalendar* cal = ucal_clone(udat_getCalendar(fmt), &err);
  if (U_SUCCESS(err) && cal) {
    ucal_setGregorianChange(cal, -8.64e15, &err);
    udat_setCalendar(fmt, cal);
    ucal_close(cal);
  }
  ReadICUString(out,
                [&](UChar* buf, int32_t cap, UErrorCode* e) { return udat_format(fmt, udate, buf, cap, nullptr, e); });
  udat_close(fmt);
}

void VIntlMgr::GetDatePattern(EOSFormats style, VString& out) const {
  UErrorCode err = U_ZERO_ERROR;
  UDateFormat* fmt = udat_open(UDAT_NONE, StyleOf(style), fLocale.c_str(), u"UTC", -1, nullptr, 0, &err);
  out = U_SUCCESS(err) ? VString(std::u16string_view(PatternOf(fmt))) : VString();
  if (fmt) udat_close(fmt);
}

void VIntlMgr::GetTimePattern(EOSFormats style, VString& out) const {
  UErrorCode err = U_ZERO_ERROR;
  UDateFormat* fmt = udat_open(StyleOf(style), UDAT_NONE, fLocale.c_str(), u"UTC", -1, nullptr, 0, &err);
  out = U_SUCCESS(err) ? VString(std::u16string_view(PatternOf(fmt))) : VString();
  if (fmt) udat_close(fmt);
}

void VIntlMgr::FormatDate(sLONG year, sLONG month, sLONG day, EOSFormats style, VString& out) const {
  FormatUDate(double(DaysFromCivil(year, month, day)) * 86400000.0, StyleOf(style), UDAT_NONE, out);
}

void VIntlMgr::FormatTime(sLONG hour, sLONG minute, sLONG second, EOSFormats style, VString& out) const {
  FormatUDate((double(hour) * 3600 + double(minute) * 60 + second) * 1000.0, UDAT_NONE, StyleOf(style), out);
}

void VIntlMgr::FormatDateTimeWithPattern(const VString& pattern, sLONG year, sLONG month, sLONG day, sLONG hour,
                                         sLONG minute, sLONG second, VString& out, const VString* monthName) const {
  std::u16string p(pattern.View());
  if (monthName && !monthName->IsEmpty()) p = WithMonthName(p, *monthName);
  UErrorCode err = U_ZERO_ERROR;
  UDateFormat* fmt =
      udat_open(UDAT_PATTERN, UDAT_PATTERN, fLocale.c_str(), u"UTC", -1, p.data(), int32_t(p.size()), &err);
  if (U_FAILURE(err)) {
    out.Clear();
    return;
  }
  double udate =
      double(DaysFromCivil(year, month, day)) * 86400000.0 + (double(hour) * 3600 + double(minute) * 60 + second) * 1000.0;
  ReadICUString(out,
                [&](UChar* buf, int32_t cap, UErrorCode* e) { return udat_format(fmt, udate, buf, cap, nullptr, e); });
  udat_close(fmt);
}

// --- text -----------------------------------------------------------------------------------

CompareResult VIntlMgr::CompareString(const VString& a, const VString& b, bool withDiacritics) const {
  return fCollator->CompareString(a, b, withDiacritics);
}

bool VIntlMgr::EqualString(const VString& a, const VString& b, bool withDiacritics) const {
  return fCollator->EqualString(a, b, withDiacritics);
}

CompareResult VIntlMgr::CompareString_Like(const VString& text, const VString& pattern, bool withDiacritics) const {
  return fCollator->CompareString_Like(text, pattern, withDiacritics);
}

bool VIntlMgr::EqualString_Like(const VString& text, const VString& pattern, bool withDiacritics) const {
  return fCollator->EqualString_Like(text, pattern, withDiacritics);
}

VIndex VIntlMgr::FindString(const VString& text, const VString& pattern, VIndex start, bool withDiacritics,
                            sLONG* outLength) const {
  sLONG position = -1, length = 0;
  if (start < 1) start = 1;
  bool found =
      fCollator->FindString(text.GetCPointer(), text.GetLength(), start - 1, pattern.GetCPointer(), pattern.GetLength(),
                            withDiacritics ? uLONG(COLLATOR_DIACRITICS) : 0u, &position, &length);
  if (outLength) *outLength = found ? length : 0;
  return found ? position + 1 : 0;
}

void VIntlMgr::FindAllStrings(const VString& text, const VString& pattern, VIndex start, bool withDiacritics,
                              sLONG maxCount, std::vector<std::pair<VIndex, sLONG>>& out) const {
  std::vector<std::pair<sLONG, sLONG>> found;
  fCollator->FindAllStrings(text.GetCPointer(), text.GetLength(), (start < 1 ? 1 : start) - 1, pattern.GetCPointer(),
                            pattern.GetLength(), withDiacritics ? uLONG(COLLATOR_DIACRITICS) : 0u, maxCount, found);
  out.clear();
  for (const auto& [position, length] : found) out.emplace_back(position + 1, length);
}

void VIntlMgr::ToUpperLowerCase(VString& text, bool upper, bool withLanguageRules) const {
  if (text.IsEmpty()) return;
  const char* locale = withLanguageRules ? fLocale.c_str() : "";
  VString source(text);  // the result may not share the source's buffer
  ReadICUString(text, [&](UChar* buf, int32_t cap, UErrorCode* e) {
    return upper ? u_strToUpper(buf, cap, source.GetCPointer(), source.GetLength(), locale, e)
                 : u_strToLower(buf, cap, source.GetCPointer(), source.GetLength(), locale, e);
  });
}

void VIntlMgr::GetWordBoundaries(const VString& text, std::vector<VTextRange>& outWords) const {
  outWords.clear();
  if (text.IsEmpty()) return;
  UErrorCode err = U_ZERO_ERROR;
  UBreakIterator* words = ubrk_open(UBRK_WORD, fLocale.c_str(), text.GetCPointer(), text.GetLength(), &err);
  if (U_FAILURE(err)) return;
  int32_t start = ubrk_first(words);
  for (int32_t end = ubrk_next(words); end != UBRK_DONE; start = end, end = ubrk_next(words)) {
    if (ubrk_getRuleStatus(words) >= UBRK_WORD_NONE_LIMIT) outWords.push_back({VIndex(start + 1), sLONG(end - start)});
  }
  ubrk_close(words);
}

bool VIntlMgr::NormalizeString(VString& text, ENormalizationMode mode) const {
  using Instance = const UNormalizer2* (*)(UErrorCode*);
  static const Instance kInstances[] = {unorm2_getNFDInstance, unorm2_getNFKDInstance, unorm2_getNFCInstance,
                                        unorm2_getNFKCInstance};
  if (mode < eNormalizeD || mode > eNormalizeKC) return false;
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* norm = kInstances[mode](&err);
  if (U_FAILURE(err) || !norm) return false;
  if (text.IsEmpty()) return true;
  VString source(text);
  ReadICUString(text, [&](UChar* buf, int32_t cap, UErrorCode* e) {
    return unorm2_normalize(norm, source.GetCPointer(), source.GetLength(), buf, cap, e);
  });
  return true;
}

bool VIntlMgr::GetLocalizedLanguageName(DialectCode dialect, VString& outName) const {
  std::string locale;
  if (!GetICULocale(dialect, locale)) {
    outName.Clear();
    return false;
  }
  ReadICUString(outName, [&](UChar* buf, int32_t cap, UErrorCode* e) {
    return uloc_getDisplayName(locale.c_str(), fLocale.c_str(), buf, cap, e);
  });
  return !outName.IsEmpty();
}

// --- dialects ------------------------------------------------------------------------------

bool VIntlMgr::GetICULocale(DialectCode dialect, std::string& outLocale) {
  outLocale.clear();
  if (dialect <= 0) return false;
  for (DialectCode code : {dialect, GetPrimaryDialect(dialect)}) {
    char buffer[ULOC_FULLNAME_CAPACITY];
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = uloc_getLocaleForLCID(uint32_t(code), buffer, sizeof buffer, &err);
    if (U_SUCCESS(err) && err != U_STRING_NOT_TERMINATED_WARNING && n > 0) {
      outLocale.assign(buffer, size_t(n));
      return true;
    }
  }
  return false;
}

ScriptCode VIntlMgr::DialectCodeToScriptCode(DialectCode dialect) {
  std::string locale;
  if (!GetICULocale(dialect, locale)) return SC_ROMAN;
  std::string script = ICUName(ICUName(locale.c_str(), uloc_addLikelySubtags).c_str(), uloc_getScript);
  static const struct {
    const char* script;
    ScriptCode code;
  } kScripts[] = {
      {"Latn", SC_ROMAN},
      {"Jpan", SC_JAPANESE},
      {"Hant", SC_TRADITIONAL_CHINESE},
      {"Kore", SC_KOREAN},
      {"Arab", SC_ARABIC},
      {"Hebr", SC_HEBREW},
      {"Grek", SC_GREEK},
      {"Cyrl", SC_CYRILLIC},
      {"Deva", 9},
      {"Guru", 10},
      {"Gujr", 11},
      {"Orya", 12},
      {"Beng", 13},
      {"Taml", 14},
      {"Telu", 15},
      {"Knda", 16},
      {"Mlym", 17},
      {"Sinh", 18},
      {"Mymr", 19},
      {"Khmr", 20},
      {"Thai", SC_THAI},
      {"Laoo", 22},
      {"Geor", 23},
      {"Armn", 24},
      {"Hans", SC_SIMPLIFIED_CHINESE},
      {"Tibt", 26},
      {"Mong", 27},
      {"Ethi", 28},
  };
  if (script.empty()) return SC_ROMAN;
  for (const auto& entry : kScripts)
    if (script == entry.script) return entry.code;
  return SC_UNINTERPRETED;
}

DialectCode VIntlMgr::DialectFromPOSIXLocale(const char* posixLocale) {
  if (!posixLocale || !*posixLocale) return DC_NONE;
  std::string name(posixLocale);
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return DC_NONE;
  std::string canonical = ICUName(name.c_str(), uloc_canonicalize);
  return DialectFromICULocale(canonical);
}

DialectCode VIntlMgr::GetSystemDefaultDialectCode() { return DialectFromEnvironment({"LC_ALL", "LANG"}); }

DialectCode VIntlMgr::GetSystemUIDialectCode() { return DialectFromEnvironment({"LC_ALL", "LC_MESSAGES", "LANG"}); }

bool VIntlMgr::IsIdeographicDialect(DialectCode dialect) {
  sLONG primary = dialect & 0x3FF;
  return dialect > 0 && (primary == 0x04 || primary == 0x11 || primary == 0x12);  // Chinese, Japanese, Korean
}

bool VIntlMgr::IsSystemUIDialectIdeographic() { return IsIdeographicDialect(GetSystemUIDialectCode()); }

bool VIntlMgr::IsRightToLeftDialect(DialectCode dialect) {
  std::string locale;
  return GetICULocale(dialect, locale) && uloc_isRightToLeft(locale.c_str());
}

bool VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(const VString& code, DialectCode& outDialect,
                                                        bool acceptPrimaryLanguage, bool ignoreCase) {
  outDialect = DC_NONE;
  std::string tag = code.ToUTF8();
  for (char& c : tag)
    if (c == '_') c = '-';
  if (tag.empty()) return false;
  char locale[ULOC_FULLNAME_CAPACITY];
  int32_t parsed = 0;
  UErrorCode err = U_ZERO_ERROR;
  uloc_forLanguageTag(tag.c_str(), locale, sizeof locale, &parsed, &err);
  if (U_FAILURE(err) || parsed != int32_t(tag.size()) || !*locale) return false;
  if (!ignoreCase) {
    // Only the canonical spelling: language in lower case, region in upper case.
    if (LanguageTag(locale) != tag) return false;
  }
  std::string country = ICUName(locale, uloc_getCountry);
  DialectCode dialect = DC_NONE;
  if (!country.empty() || acceptPrimaryLanguage) {
    dialect = DialectFromICULocale(locale);
  } else {
    uint32_t lcid = uloc_getLCID(locale);
    if (lcid > 0) dialect = DialectCode(lcid);
  }
  if (dialect == DC_NONE) return false;
  outDialect = dialect;
  return true;
}

bool VIntlMgr::GetDialectCodeWithISOLanguageName(const VString& name, DialectCode& outDialect) {
  outDialect = DC_NONE;
  std::string wanted = name.ToUTF8();
  if (wanted.empty()) return false;
  bool isCode = wanted.size() <= 3;
  for (char c : wanted) isCode = isCode && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  if (isCode) return GetDialectCodeWithRFC3066BisLanguageCode(name, outDialect, true, true);
  // An English language name.
  VString english(wanted.c_str());
  VRefPtr<VCollator> root = VRefPtr<VCollator>::Adopt(VCollator::CreateForLocale(""));
  if (!root) return false;
  for (const char* const* language = uloc_getISOLanguages(); *language; ++language) {
    VString display;
    ReadICUString(display, [&](UChar* buf, int32_t cap, UErrorCode* e) {
      return uloc_getDisplayLanguage(*language, "en", buf, cap, e);
    });
    if (!display.IsEmpty() && root->EqualString(display, english, true)) {
      DialectCode dialect = DialectFromICULocale(*language);
      if (dialect == DC_NONE) continue;
      outDialect = dialect;
      return true;
    }
  }
  return false;
}

bool VIntlMgr::GetISO6391LanguageCode(DialectCode dialect, VString& outCode) {
  std::string locale;
  outCode.Clear();
  if (!GetICULocale(dialect, locale)) return false;
  outCode = ICUName(locale.c_str(), uloc_getLanguage).c_str();
  return !outCode.IsEmpty();
}

bool VIntlMgr::GetBCP47LanguageCode(DialectCode dialect, VString& outCode) {
  std::string locale;
  outCode.Clear();
  if (!GetICULocale(dialect, locale)) return false;
  outCode = LanguageTag(locale.c_str()).c_str();
  return !outCode.IsEmpty();
}

}  // namespace nexa
