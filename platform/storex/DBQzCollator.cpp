#include "platform/storex/DBQzCollator.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

namespace nexa {

namespace {

UCollator* OpenCollator(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open(locale.c_str(), &status);
  if (U_FAILURE(status) || !c) {
    status = U_ZERO_ERROR;
    c = ucol_open("", &status);
  }
  if (c) ucol_setStrength(c, UCOL_PRIMARY);
  return c;
}

bool IsASCII(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}

// Glob match where '@' is any run of characters, with backtracking to the last '@'.
bool GlobMatch(std::u16string_view v, std::u16string_view p) {
  size_t vi = 0, pi = 0, starP = std::u16string_view::npos, starV = 0;
  while (vi < v.size()) {
    if (pi < p.size() && p[pi] == DBQzCollator::kWildcard) {
      starP = pi++;
      starV = vi;
    } else if (pi < p.size() && p[pi] == v[vi]) {
      ++pi;
      ++vi;
    } else if (starP != std::u16string_view::npos) {
      pi = starP + 1;
      vi = ++starV;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == DBQzCollator::kWildcard) ++pi;
  return pi == p.size();
}

}  // namespace

VRefPtr<DBQzCollator> DBQzCollator::New(const std::string& locale, bool middleWildcardLiteral) {
  VRefPtr<DBQzCollator> c = VRefPtr<DBQzCollator>::Adopt(new DBQzCollator);
  c->fLocale = locale;
  c->fMiddleWildcardLiteral = middleWildcardLiteral;
  c->fCollator = OpenCollator(locale);
  return c;
}

DBQzCollator::~DBQzCollator() {
  if (fCollator) ucol_close(fCollator);
}

int DBQzCollator::Compare(std::u16string_view a, std::u16string_view b) const {
  std::lock_guard<std::mutex> lock(fMutex);
  return Compare(fCollator, a, b);
}

UCollator* DBQzCollator::NewICUCollator() const { return OpenCollator(fLocale); }

int DBQzCollator::Compare(UCollator* collator, std::u16string_view a, std::u16string_view b) {
  if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
  UCollationResult r = ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                    reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

std::u16string DBQzCollator::Fold(std::u16string_view text) {
  if (IsASCII(text)) {
    std::u16string out(text);
    for (char16_t& c : out)
      if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  std::vector<UChar> decomposed(text.size() * 3 + 8);
  int32_t n = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                               decomposed.data(), int32_t(decomposed.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    decomposed.resize(size_t(n));
    n = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                         decomposed.data(), n, &status);
  }
  if (U_FAILURE(status)) return std::u16string(text);
  std::u16string stripped;
  stripped.reserve(size_t(n));
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U16_NEXT(decomposed.data(), i, n, c);
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    if (c > 0xFFFF) {
      stripped += char16_t(U16_LEAD(c));
      stripped += char16_t(U16_TRAIL(c));
    } else {
      stripped += char16_t(c);
    }
  }
  std::u16string folded(stripped.size() * 2 + 4, u'\0');
  status = U_ZERO_ERROR;
  int32_t m = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                            reinterpret_cast<const UChar*>(stripped.data()), int32_t(stripped.size()),
                            U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return stripped;
  folded.resize(size_t(m));
  return folded;
}

bool DBQzCollator::HasWildcard(std::u16string_view pattern) const {
  if (pattern.empty()) return false;
  if (fMiddleWildcardLiteral) return pattern.front() == kWildcard || pattern.back() == kWildcard;
  return pattern.find(kWildcard) != std::u16string_view::npos;
}

bool DBQzCollator::MatchFolded(std::u16string_view value, std::u16string_view pattern) const {
  if (!fMiddleWildcardLiteral) return GlobMatch(value, pattern);
  bool leading = !pattern.empty() && pattern.front() == kWildcard;
  bool trailing = pattern.size() > 1 && pattern.back() == kWildcard;
  std::u16string_view core = pattern.substr(leading ? 1 : 0);
  if (trailing) core.remove_suffix(1);
  if (leading && trailing) return value.find(core) != std::u16string_view::npos;
  if (leading) return value.size() >= core.size() && value.substr(value.size() - core.size()) == core;
  if (trailing) return value.substr(0, core.size()) == core;
  return value == core;
}

bool DBQzCollator::Like(std::u16string_view value, std::u16string_view pattern) const {
  return MatchFolded(Fold(value), Fold(pattern));
}

bool DBQzCollator::ContainsKeyword(std::u16string_view text, std::u16string_view pattern) const {
  return ContainsKeywordFolded(text, Fold(pattern));
}

bool DBQzCollator::ContainsKeywordFolded(std::u16string_view text, std::u16string_view foldedPattern) const {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !u_isalnum(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && u_isalnum(text[i])) ++i;
    if (i > start && MatchFolded(Fold(text.substr(start, i - start)), foldedPattern)) return true;
  }
  return false;
}

}  // namespace nexa
