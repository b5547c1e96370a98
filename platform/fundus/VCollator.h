#pragma once
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

struct UCollator;

namespace nexa {

using DialectCode = sLONG;

// Comparison options of the collator. Without diacritics "é" equals "e"; without case "a"
// equals "A". Comparisons through the bool-flag operations always ignore case, as the
// language does.
enum ECollatorOptions : uLONG {
  COLLATOR_IGNORE_DIACRITICS_AND_CASE = 0,
  COLLATOR_DIACRITICS = 1,
  COLLATOR_CASE = 2,
  COLLATOR_LIKE = 4,  // the second string is a pattern with wildcards
};

// Language-aware comparison on ICU collation, with the language's wildcard comparison: in a
// pattern the wildcard character ('@') stands for any run of characters, at the start, in the
// middle or at the end. Set the options before sharing the collator; comparisons are then
// safe from several threads.
class VCollator : public VRefCountable {
 public:
  // Retained collator of a dialect's language (the root collation for an unknown one); null
  // only when ICU cannot make one.
  static VCollator* Create(DialectCode dialect);
  static VCollator* CreateForLocale(const char* icuLocale);

  DialectCode GetDialectCode() const { return fDialect; }
  UniChar GetWildChar() const { return fWildChar; }
  void SetWildChar(UniChar wildChar) { fWildChar = wildChar; }
  // When set, only a leading and a trailing wildcard count; one in the middle is an ordinary
  // character.
  bool GetIgnoresMiddleWildChar() const { return fIgnoresMiddleWildChar; }
  void SetIgnoresMiddleWildChar(bool ignores) { fIgnoresMiddleWildChar = ignores; }

  CompareResult Compare(const UniChar* text, sLONG textLength, const UniChar* other, sLONG otherLength,
                        uLONG options) const;

  CompareResult CompareString(const UniChar* a, sLONG aLength, const UniChar* b, sLONG bLength,
                              bool withDiacritics) const;
  bool EqualString(const UniChar* a, sLONG aLength, const UniChar* b, sLONG bLength, bool withDiacritics) const;
  // The pattern is the second string. Texts that match compare equal; the others are ordered
  // as against the part of the pattern before its first wildcard, so that a sorted list can be
  // searched by dichotomy with a pattern that ends with the wildcard.
  CompareResult CompareString_Like(const UniChar* text, sLONG textLength, const UniChar* pattern, sLONG patternLength,
                                   bool withDiacritics) const;
  bool EqualString_Like(const UniChar* text, sLONG textLength, const UniChar* pattern, sLONG patternLength,
                        bool withDiacritics) const;

  CompareResult CompareString(const VString& a, const VString& b, bool withDiacritics) const;
  bool EqualString(const VString& a, const VString& b, bool withDiacritics) const;
  CompareResult CompareString_Like(const VString& text, const VString& pattern, bool withDiacritics) const;
  bool EqualString_Like(const VString& text, const VString& pattern, bool withDiacritics) const;

  // Collation search of `pattern` in the text from 0-based `start`: the 0-based position and
  // the length of the match in the text, which may differ from the pattern's length.
  bool FindString(const UniChar* text, sLONG textLength, sLONG start, const UniChar* pattern, sLONG patternLength,
                  uLONG options, sLONG* outPosition, sLONG* outLength) const;

  // Every match, as FindString finds them one after the other from `start`, each search going on
  // after the previous match, at most `maxCount` of them: (position, length) pairs. One search
  // walks the text once, so finding all the matches of a long text stays linear.
  void FindAllStrings(const UniChar* text, sLONG textLength, sLONG start, const UniChar* pattern, sLONG patternLength,
                      uLONG options, sLONG maxCount, std::vector<std::pair<sLONG, sLONG>>& out) const;

  // Whether a sorted list can be searched for the pattern by dichotomy: no wildcard, or one
  // wildcard at its very end.
  bool IsPatternCompatibleWithDichotomyAndDiacritics(const UniChar* pattern, sLONG patternLength) const;

  // A key whose byte order is the collation order under the options (without COLLATOR_LIKE).
  bool GetSortKey(const UniChar* text, sLONG textLength, uLONG options, std::vector<uBYTE>& outKey) const;

 protected:
  ~VCollator() override;

 private:
  VCollator() = default;
  bool Init(const char* icuLocale);
  const UCollator* CollatorFor(uLONG options) const;

  DialectCode fDialect = -2;
  UniChar fWildChar = u'@';
  bool fIgnoresMiddleWildChar = false;
  bool fTailored = false;  // the language changes the root collation
  // One ICU collator per strength: ignore both, diacritics, case, both.
  UCollator* fCollators[4] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace nexa
