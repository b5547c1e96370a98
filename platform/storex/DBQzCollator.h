#pragma once
#include <string>
#include <string_view>

#include "platform/fundus/VCollator.h"

struct UCollator;

namespace nexa {

// How the engine compares text: the toolbox's collator with case and diacritics ignored, and its
// wildcard comparison for '@' (any run of characters), so that queries agree with the language.
// One per base; the base's locale chooses the collation.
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
  const VCollator& GetToolboxCollator() const { return *fToolbox; }
  // A private ICU collator configured like this one, for one SQLite connection; the caller closes
  // it with ucol_close.
  UCollator* NewICUCollator() const;
  static int Compare(UCollator* collator, std::u16string_view a, std::u16string_view b);

  // Case folded, diacritics removed: the identity of a table or field name.
  static std::u16string Fold(std::u16string_view text);
  bool HasWildcard(std::u16string_view pattern) const;
  bool Like(std::u16string_view value, std::u16string_view pattern) const;
  // A word of the text (a run of letters and digits) matches the pattern.
  bool ContainsKeyword(std::u16string_view text, std::u16string_view pattern) const;

 private:
  DBQzCollator() = default;

  std::string fLocale;
  bool fMiddleWildcardLiteral = false;
  VRefPtr<VCollator> fToolbox;
};

}  // namespace nexa
