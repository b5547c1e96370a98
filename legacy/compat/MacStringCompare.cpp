#include "legacy/compat/MacStringCompare.h"

#include <cstring>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "legacy/compat/MacCharset.h"

using nexa::sLONG;
using nexa::UniChar;

namespace {

icu::Collator* CurrentCollator() {
  thread_local std::unique_ptr<icu::Collator> tCollator;
  thread_local bool tTried = false;
  if (!tTried) {
    tTried = true;
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale's collation is plain code order: take the root collation instead.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::strcmp(locale.getVariant(), "POSIX") == 0) locale = icu::Locale::getRoot();
    tCollator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) {
      tCollator.reset();
    } else {
      tCollator->setStrength(icu::Collator::PRIMARY);
    }
  }
  return tCollator.get();
}

sLONG FromOrder(int order) { return order == 0 ? 0 : order > 0 ? 1 : 2; }

sLONG CompareCollated(const UniChar* a, sLONG na, const UniChar* b, sLONG nb) {
  icu::Collator* coll = CurrentCollator();
  if (!coll) {
    // Without a collator, code unit order.
    for (sLONG i = 0; i < na && i < nb; ++i)
      if (a[i] != b[i]) return a[i] > b[i] ? 1 : 2;
    return na == nb ? 0 : na > nb ? 1 : 2;
  }
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = coll->compare(a, na, b, nb, status);
  return U_FAILURE(status) ? 0 : FromOrder(r);
}

bool SameChar(UniChar a, UniChar b) { return a == b || CompareCollated(&a, 1, &b, 1) == 0; }

// Wildcard match; '@' matches any run, other characters match when the collator calls them
// equal. Backtracks only to the last '@', so it stays linear in practice.
bool Matches(const UniChar* text, sLONG nt, const UniChar* pattern, sLONG np) {
  sLONG t = 0, p = 0, starP = -1, starT = 0;
  while (t < nt) {
    if (p < np && pattern[p] == kWildcardChar) {
      starP = p++;
      starT = t;
    } else if (p < np && SameChar(text[t], pattern[p])) {
      ++t;
      ++p;
    } else if (starP >= 0) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < np && pattern[p] == kWildcardChar) ++p;
  return p == np;
}

}  // namespace

sLONG CompareUniStrings(const UniChar* text1, sLONG length1, const UniChar* text2, sLONG length2, bool matching) {
  if (matching) {
    bool hasWildcard = false;
    for (sLONG i = 0; i < length2 && !hasWildcard; ++i) hasWildcard = text2[i] == kWildcardChar;
    if (hasWildcard) {
      if (Matches(text1, length1, text2, length2)) return 0;
      sLONG order = CompareCollated(text1, length1, text2, length2);
      return order == 0 ? 1 : order;
    }
  }
  return CompareCollated(text1, length1, text2, length2);
}

sLONG CompareMacStrings(const void* bytes1, const void* bytes2, sLONG count1, sLONG count2, bool matching) {
  nexa::VString a, b;
  MacStringToVString(bytes1, count1, a);
  MacStringToVString(bytes2, count2, b);
  return CompareUniStrings(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), matching);
}

sLONG CompareLegacyStrings(const uint8_t* pstring1, const uint8_t* pstring2, bool matching) {
  return CompareMacStrings(pstring1 + 1, pstring2 + 1, pstring1[0], pstring2[0], matching);
}
