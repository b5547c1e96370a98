#include "platform/fundus/VCollator.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <string>

#include "platform/fundus/VIntlMgr.h"

namespace nexa {

namespace {

CompareResult ToCompareResult(UCollationResult r) {
  return r == UCOL_LESS ? CR_SMALLER : (r == UCOL_GREATER ? CR_BIGGER : CR_EQUAL);
}

bool IsPrintableAscii(const UniChar* text, sLONG length) {
  for (sLONG i = 0; i < length; ++i)
    if (text[i] < 0x20 || text[i] > 0x7E) return false;
  return true;
}

UniChar FoldAscii(UniChar c) { return (c >= u'a' && c <= u'z') ? UniChar(c - 32) : c; }

// A span of the pattern between wildcards, or of the text.
struct Span {
  const UniChar* p;
  sLONG n;
};

// The pieces of a pattern: the one before the first wildcard, those between wildcards, the
// one after the last. A pattern without wildcard gives one piece.
std::vector<Span> SplitPattern(const UniChar* pattern, sLONG length, UniChar wild, bool ignoreMiddle) {
  std::vector<Span> pieces;
  sLONG start = 0;
  for (sLONG i = 0; i < length; ++i) {
    if (pattern[i] != wild) continue;
    if (ignoreMiddle && i != 0 && i != length - 1) continue;
    pieces.push_back({pattern + start, i - start});
    start = i + 1;
  }
  pieces.push_back({pattern + start, length - start});
  return pieces;
}

bool IsIgnorable(const UCollator* col, const UniChar* text, sLONG length) {
  return length <= 0 || ucol_strcoll(col, text, length, u"", 0) == UCOL_EQUAL;
}

// Collation search of a piece in a text: the first match, or the last one.
bool Search(const UCollator* col, const UniChar* text, sLONG length, Span piece, bool last, sLONG& outPos,
            sLONG& outLen) {
  if (IsIgnorable(col, piece.p, piece.n)) {
    outPos = last ? length : 0;
    outLen = 0;
    return true;
  }
  if (length <= 0) return false;
  UErrorCode err = U_ZERO_ERROR;
  UStringSearch* search = usearch_openFromCollator(piece.p, piece.n, text, length, col, nullptr, &err);
  if (U_FAILURE(err) || !search) return false;
  usearch_setAttribute(search, USEARCH_OVERLAP, USEARCH_ON, &err);
  // The search works on collation elements up to the strength and does not see the case
  // level; each match is confirmed by a full comparison.
  bool found = false;
  for (int32_t pos = last ? usearch_last(search, &err) : usearch_first(search, &err);
       U_SUCCESS(err) && pos != USEARCH_DONE;
       pos = last ? usearch_previous(search, &err) : usearch_next(search, &err)) {
    int32_t len = usearch_getMatchedLength(search);
    if (ucol_strcoll(col, text + pos, len, piece.p, piece.n) == UCOL_EQUAL) {
      outPos = pos;
      outLen = len;
      found = true;
      break;
    }
  }
  usearch_close(search);
  return found;
}

// Wildcard match of printable ASCII without tailoring: collation equality is then plain
// character equality, folding case unless case counts.
bool MatchAsciiLike(const UniChar* text, sLONG textLength, const std::vector<Span>& pieces, bool withCase) {
  auto equalAt = [&](sLONG at, Span piece) {
    for (sLONG i = 0; i < piece.n; ++i) {
      UniChar a = text[at + i], b = piece.p[i];
      if (withCase ? a != b : FoldAscii(a) != FoldAscii(b)) return false;
    }
    return true;
  };
  const Span& first = pieces.front();
  const Span& last = pieces.back();
  if (first.n + (pieces.size() > 1 ? last.n : 0) > textLength) return false;
  if (!equalAt(0, first)) return false;
  sLONG pos = first.n;
  sLONG end = textLength;
  if (pieces.size() > 1) {
    if (!equalAt(textLength - last.n, last)) return false;
    end = textLength - last.n;
  }
  for (size_t k = 1; k + 1 < pieces.size(); ++k) {
    Span piece = pieces[k];
    if (piece.n == 0) continue;
    sLONG at = pos;
    while (at + piece.n <= end && !equalAt(at, piece)) ++at;
    if (at + piece.n > end) return false;
    pos = at + piece.n;
  }
  return true;
}

// The leftmost place of a printable ASCII piece in a printable ASCII text without tailoring, by
// the same rule as MatchAsciiLike; -1 when absent.
sLONG FindAscii(const UniChar* text, sLONG textLength, Span piece, bool withCase) {
  for (sLONG at = 0; at + piece.n <= textLength; ++at) {
    sLONG i = 0;
    while (i < piece.n && (withCase ? text[at + i] == piece.p[i] : FoldAscii(text[at + i]) == FoldAscii(piece.p[i]))) ++i;
    if (i == piece.n) return at;
  }
  return -1;
}

// Wildcard match of a text against the pieces of a pattern that holds at least one wildcard.
bool MatchLike(const UCollator* col, bool withCase, bool tailored, const UniChar* text, sLONG textLength,
               const std::vector<Span>& pieces) {
  if (!tailored && IsPrintableAscii(text, textLength)) {
    bool ascii = true;
    for (const Span& piece : pieces) ascii = ascii && IsPrintableAscii(piece.p, piece.n);
    if (ascii) return MatchAsciiLike(text, textLength, pieces, withCase);
  }

  // The first piece is anchored at the start, the last at the end; those in between are found
  // leftmost, each after the one before. Ignorable characters may stand before the first and
  // after the last piece.
  sLONG pos = 0, end = textLength;
  const Span& first = pieces.front();
  if (first.n > 0) {
    sLONG at = 0, len = 0;
    if (!Search(col, text, end, first, false, at, len) || !IsIgnorable(col, text, at)) return false;
    pos = at + len;
  }
  const Span& last = pieces.back();
  if (last.n > 0) {
    sLONG at = 0, len = 0;
    if (!Search(col, text + pos, end - pos, last, true, at, len)) return false;
    at += pos;
    if (!IsIgnorable(col, text + at + len, end - at - len)) return false;
    end = at;
  }
  for (size_t k = 1; k + 1 < pieces.size(); ++k) {
    if (pieces[k].n == 0) continue;
    sLONG at = 0, len = 0;
    if (!Search(col, text + pos, end - pos, pieces[k], false, at, len)) return false;
    pos += at + len;
  }
  return true;
}

}  // namespace

VCollator* VCollator::Create(DialectCode dialect) {
  std::string locale;
  VIntlMgr::GetICULocale(dialect, locale);
  VCollator* collator = CreateForLocale(locale.c_str());
  if (collator) collator->fDialect = dialect;
  return collator;
}

VCollator* VCollator::CreateForLocale(const char* icuLocale) {
  auto* collator = new VCollator();
  if (!collator->Init(icuLocale ? icuLocale : "")) {
    collator->Release();
    return nullptr;
  }
  return collator;
}

bool VCollator::Init(const char* icuLocale) {
  static const UCollationStrength kStrengths[4] = {UCOL_PRIMARY, UCOL_SECONDARY, UCOL_PRIMARY, UCOL_TERTIARY};
  for (int i = 0; i < 4; ++i) {
    UErrorCode err = U_ZERO_ERROR;
    fCollators[i] = ucol_open(icuLocale, &err);
    if (U_FAILURE(err) || !fCollators[i]) return false;
    ucol_setStrength(fCollators[i], kStrengths[i]);
    // Composed and decomposed accents compare the same whatever the input.
    ucol_setAttribute(fCollators[i], UCOL_NORMALIZATION_MODE, UCOL_ON, &err);
    if (i == COLLATOR_CASE) ucol_setAttribute(fCollators[i], UCOL_CASE_LEVEL, UCOL_ON, &err);
    if (U_FAILURE(err)) return false;
  }
  int32_t rulesLength = 0;
  ucol_getRules(fCollators[0], &rulesLength);
  fTailored = rulesLength > 0;
  return true;
}

VCollator::~VCollator() {
  for (UCollator* col : fCollators)
    if (col) ucol_close(col);
}

const UCollator* VCollator::CollatorFor(uLONG options) const {
  return fCollators[options & (COLLATOR_DIACRITICS | COLLATOR_CASE)];
}

CompareResult VCollator::Compare(const UniChar* text, sLONG textLength, const UniChar* other, sLONG otherLength,
                                 uLONG options) const {
  if (textLength < 0) textLength = 0;
  if (otherLength < 0) otherLength = 0;
  const UCollator* col = CollatorFor(options);
  if (!(options & COLLATOR_LIKE)) return ToCompareResult(ucol_strcoll(col, text, textLength, other, otherLength));

  std::vector<Span> pieces = SplitPattern(other, otherLength, fWildChar, fIgnoresMiddleWildChar);
  if (pieces.size() == 1) return ToCompareResult(ucol_strcoll(col, text, textLength, other, otherLength));
  if (MatchLike(col, (options & COLLATOR_CASE) != 0, fTailored, text, textLength, pieces)) return CR_EQUAL;
  // No match: order by the part before the first wildcard. A text equal to that part sorts
  // before every text that matches the pattern.
  CompareResult r = ToCompareResult(ucol_strcoll(col, text, textLength, pieces.front().p, pieces.front().n));
  return r == CR_EQUAL ? CR_SMALLER : r;
}

CompareResult VCollator::CompareString(const UniChar* a, sLONG aLength, const UniChar* b, sLONG bLength,
                                       bool withDiacritics) const {
  return Compare(a, aLength, b, bLength, withDiacritics ? uLONG(COLLATOR_DIACRITICS) : 0u);
}

bool VCollator::EqualString(const UniChar* a, sLONG aLength, const UniChar* b, sLONG bLength,
                            bool withDiacritics) const {
  return CompareString(a, aLength, b, bLength, withDiacritics) == CR_EQUAL;
}

CompareResult VCollator::CompareString_Like(const UniChar* text, sLONG textLength, const UniChar* pattern,
                                            sLONG patternLength, bool withDiacritics) const {
  return Compare(text, textLength, pattern, patternLength,
                 COLLATOR_LIKE | (withDiacritics ? uLONG(COLLATOR_DIACRITICS) : 0u));
}

bool VCollator::EqualString_Like(const UniChar* text, sLONG textLength, const UniChar* pattern, sLONG patternLength,
                                 bool withDiacritics) const {
  return CompareString_Like(text, textLength, pattern, patternLength, withDiacritics) == CR_EQUAL;
}

CompareResult VCollator::CompareString(const VString& a, const VString& b, bool withDiacritics) const {
  return CompareString(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), withDiacritics);
}

bool VCollator::EqualString(const VString& a, const VString& b, bool withDiacritics) const {
  return EqualString(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), withDiacritics);
}

CompareResult VCollator::CompareString_Like(const VString& text, const VString& pattern, bool withDiacritics) const {
  return CompareString_Like(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(),
                            withDiacritics);
}

bool VCollator::EqualString_Like(const VString& text, const VString& pattern, bool withDiacritics) const {
  return EqualString_Like(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(),
                          withDiacritics);
}

bool VCollator::FindString(const UniChar* text, sLONG textLength, sLONG start, const UniChar* pattern,
                           sLONG patternLength, uLONG options, sLONG* outPosition, sLONG* outLength) const {
  if (outPosition) *outPosition = -1;
  if (outLength) *outLength = 0;
  if (start < 0) start = 0;
  if (!text || !pattern || patternLength <= 0 || start >= textLength) return false;
  sLONG at = 0, len = 0;
  // A search in printable ASCII (Position in most methods) is a plain one: a collation search
  // opens a character iterator each time.
  if (!fTailored && IsPrintableAscii(pattern, patternLength) && IsPrintableAscii(text + start, textLength - start)) {
    at = FindAscii(text + start, textLength - start, {pattern, patternLength}, (options & COLLATOR_CASE) != 0);
    if (at < 0) return false;
    len = patternLength;
  } else if (!Search(CollatorFor(options), text + start, textLength - start, {pattern, patternLength}, false, at, len)) {
    return false;
  }
  if (outPosition) *outPosition = start + at;
  if (outLength) *outLength = len;
  return true;
}

void VCollator::FindAllStrings(const UniChar* text, sLONG textLength, sLONG start, const UniChar* pattern,
                               sLONG patternLength, uLONG options, sLONG maxCount,
                               std::vector<std::pair<sLONG, sLONG>>& out) const {
  out.clear();
  if (start < 0) start = 0;
  if (!text || !pattern || patternLength <= 0 || start >= textLength || maxCount <= 0) return;
  const UCollator* col = CollatorFor(options);
  if (IsIgnorable(col, pattern, patternLength)) return;  // it matches everywhere, with no length
  UErrorCode err = U_ZERO_ERROR;
  UStringSearch* search = usearch_openFromCollator(pattern, patternLength, text + start, textLength - start, col,
                                                   nullptr, &err);
  if (U_FAILURE(err) || !search) return;
  usearch_setAttribute(search, USEARCH_OVERLAP, USEARCH_ON, &err);
  // As in FindString, each candidate is confirmed by a full comparison; a confirmed match hides
  // the candidates that overlap it.
  sLONG after = 0;
  for (int32_t pos = usearch_first(search, &err);
       U_SUCCESS(err) && pos != USEARCH_DONE && sLONG(out.size()) < maxCount; pos = usearch_next(search, &err)) {
    if (pos < after) continue;
    int32_t len = usearch_getMatchedLength(search);
    if (len > 0 && ucol_strcoll(col, text + start + pos, len, pattern, patternLength) == UCOL_EQUAL) {
      out.emplace_back(start + pos, len);
      after = pos + len;
    }
  }
  usearch_close(search);
}

bool VCollator::IsPatternCompatibleWithDichotomyAndDiacritics(const UniChar* pattern, sLONG patternLength) const {
  std::vector<Span> pieces = SplitPattern(pattern, patternLength, fWildChar, fIgnoresMiddleWildChar);
  return pieces.size() == 1 || (pieces.size() == 2 && pieces.back().n == 0);
}

bool VCollator::GetSortKey(const UniChar* text, sLONG textLength, uLONG options, std::vector<uBYTE>& outKey) const {
  const UCollator* col = CollatorFor(options);
  if (textLength < 0) textLength = 0;
  outKey.resize(64);
  for (;;) {
    int32_t needed = ucol_getSortKey(col, text, textLength, outKey.data(), int32_t(outKey.size()));
    if (needed <= 0) {
      outKey.clear();
      return false;
    }
    if (size_t(needed) <= outKey.size()) {
      outKey.resize(size_t(needed) - 1);  // without the terminating zero
      return true;
    }
    outKey.resize(size_t(needed));
  }
}

}  // namespace nexa
