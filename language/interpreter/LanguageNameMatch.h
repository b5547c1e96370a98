#pragma once
// Comparisons of language names (commands, methods, themes): case does not count; in the
// wildcard match diacritics do not count either, and '@' stands for any run of characters.
#include "platform/fundus/VString.h"

constexpr nexa::UniChar kLanguageWildcard = u'@';

int CompareLanguageNames(const nexa::VString& a, const nexa::VString& b);  // <0, 0, >0
bool MatchesLanguagePattern(const nexa::VString& name, const nexa::VString& pattern);
bool HasLanguageWildcard(const nexa::VString& text);

// Orders names case-insensitively, for maps keyed by name.
struct LanguageNameLess {
  bool operator()(const nexa::VString& a, const nexa::VString& b) const {
    return CompareLanguageNames(a, b) < 0;
  }
};
