#include "platform/storex/DBQzCollator.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

namespace nexa {

namespace {

// The private collator of a connection: the same settings as the toolbox's case- and
// diacritics-blind one.
UCollator* OpenCollator(const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open(locale.c_str(), &status);
  if (U_FAILURE(status) || !c) {
    status = U_ZERO_ERROR;
    c = ucol_open("", &status);
  }
  if (!c) return nullptr;
  ucol_setStrength(c, UCOL_PRIMARY);
  ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  return c;
}

bool IsASCII(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

VRefPtr<DBQzCollator> DBQzCollator::New(const std::string& locale, bool middleWildcardLiteral) {
  VRefPtr<DBQzCollator> c = VRefPtr<DBQzCollator>::Adopt(new DBQzCollator);
  c->fLocale = locale;
  c->fMiddleWildcardLiteral = middleWildcardLiteral;
  VCollator* toolbox = VCollator::CreateForLocale(locale.c_str());
  if (!toolbox) toolbox = VCollator::CreateForLocale("");
  c->fToolbox = VRefPtr<VCollator>::Adopt(toolbox);
  c->fToolbox->SetWildChar(kWildcard);
  c->fToolbox->SetIgnoresMiddleWildChar(middleWildcardLiteral);
  return c;
}

int DBQzCollator::Compare(std::u16string_view a, std::u16string_view b) const {
  CompareResult r = fToolbox->CompareString(a.data(), sLONG(a.size()), b.data(), sLONG(b.size()), false);
  return r == CR_SMALLER ? -1 : (r == CR_BIGGER ? 1 : 0);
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

bool DBQzCollator::Like(std::u16string_view value, std::u16string_view pattern) const {
  return fToolbox->EqualString_Like(value.data(), sLONG(value.size()), pattern.data(), sLONG(pattern.size()), false);
}

bool DBQzCollator::ContainsKeyword(std::u16string_view text, std::u16string_view pattern) const {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !u_isalnum(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && u_isalnum(text[i])) ++i;
    if (i > start && Like(text.substr(start, i - start), pattern)) return true;
  }
  return false;
}

}  // namespace nexa
