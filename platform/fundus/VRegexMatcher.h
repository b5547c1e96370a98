#pragma once
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

struct URegularExpression;

namespace nexa {

// A compiled regular expression (ICU syntax) and the matches it finds in a text. Positions are
// 1-based UTF-16 units, as the language counts them.
class VRegexMatcher : public VRefCountable {
 public:
  // Null, with the error, when the pattern does not compile.
  static VRegexMatcher* Create(const VString& pattern, VError* outError = nullptr);

  const VString& GetPattern() const { return fPattern; }
  sLONG GetGroupCount() const;

  // Whether the whole text matches.
  bool MatchesAll(const VString& text);
  // The first match from `start`: anywhere after it with `searchAhead`, else only one that
  // begins at it. On a match, (position, length) of the whole match then of each group, a group
  // that took no part being (0, 0).
  bool Find(const VString& text, sLONG start, bool searchAhead, std::vector<std::pair<sLONG, sLONG>>& out);

 protected:
  ~VRegexMatcher() override;

 private:
  VRegexMatcher(const VString& pattern, URegularExpression* regex) : fPattern(pattern), fRegex(regex) {}

  VString fPattern;
  URegularExpression* fRegex;
};

}  // namespace nexa
