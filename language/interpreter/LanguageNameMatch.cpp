#include "language/interpreter/LanguageNameMatch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <vector>

using namespace nexa;

namespace {

// Case folded, accents removed: the form two names are matched in.
std::u16string Folded(const VString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString source(false, text.GetCPointer(), text.GetLength());
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
  if (U_FAILURE(status)) decomposed = source;
  decomposed.foldCase(U_FOLD_CASE_DEFAULT);
  std::u16string out;
  out.reserve(size_t(decomposed.length()));
  for (int32_t i = 0; i < decomposed.length(); ++i) {
    const UChar c = decomposed.charAt(i);
    if (u_charType(c) != U_NON_SPACING_MARK) out.push_back(c);
  }
  return out;
}

bool Glob(const std::u16string& name, const std::u16string& pattern) {
  // Iterative match with backtracking to the last wildcard.
  size_t n = 0, p = 0, starP = std::u16string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == kLanguageWildcard) {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::u16string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == kLanguageWildcard) ++p;
  return p == pattern.size();
}

}  // namespace

int CompareLanguageNames(const VString& a, const VString& b) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t r = u_strCaseCompare(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(),
                                     U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return a.View().compare(b.View());
  return r;
}

bool MatchesLanguagePattern(const VString& name, const VString& pattern) {
  return Glob(Folded(name), Folded(pattern));
}

bool HasLanguageWildcard(const VString& text) {
  return text.View().find(kLanguageWildcard) != std::u16string_view::npos;
}
