#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "platform/fundus/VObject.h"

struct UCollator;

namespace nexa {

// How the engine compares text: order and equality by an ICU collator at primary strength (case
// and diacritics do not count), and the language's wildcard '@' (any run of characters) matched
// on case-folded text with the diacritics removed. One per base; the base's locale chooses the
// collator.
class DBQzCollator : public VRefCountable {
 public:
  static constexpr char16_t kWildcard = u'@';

  // An empty locale is ICU's root collation. middleWildcardLiteral: only a leading or trailing
  // '@' is a wildcard, one inside the pattern is an ordinary character.
  static VRefPtr<DBQzCollator> New(const std::string& locale, bool middleWildcardLiteral);

  const std::string& GetLocale() const { return fLocale; }
  bool IsMiddleWildcardLiteral() const { return fMiddleWildcardLiteral; }

  // -1, 0 or 1. Safe from any thread.
  int Compare(std::u16string_view a, std::u16string_view b) const;
  // A private ICU collator configured like this one, for one SQLite connection; the caller closes
  // it with ucol_close.
  UCollator* NewICUCollator() const;
  static int Compare(UCollator* collator, std::u16string_view a, std::u16string_view b);

  // Case folded, diacritics removed.
  static std::u16string Fold(std::u16string_view text);
  bool HasWildcard(std::u16string_view pattern) const;
  // Both arguments already folded.
  bool MatchFolded(std::u16string_view value, std::u16string_view pattern) const;
  bool Like(std::u16string_view value, std::u16string_view pattern) const;
  // A word of the text (a run of letters and digits) matches the pattern.
  bool ContainsKeyword(std::u16string_view text, std::u16string_view pattern) const;
  bool ContainsKeywordFolded(std::u16string_view text, std::u16string_view foldedPattern) const;

 private:
  DBQzCollator() = default;
  ~DBQzCollator() override;

  std::string fLocale;
  bool fMiddleWildcardLiteral = false;
  UCollator* fCollator = nullptr;
  mutable std::mutex fMutex;
};

}  // namespace nexa
