#pragma once
// Language names (commands, methods, themes) compare through the current collator: case never
// counts, and the collator's wildcard ('@' by default) stands for any run of characters.
#include "platform/fundus/VString.h"

bool HasLanguageWildcard(const nexa::VString& text);

// Orders names for maps keyed by name: case does not count, accents do.
struct LanguageNameLess {
  bool operator()(const nexa::VString& a, const nexa::VString& b) const {
    return a.CompareToString(b, true) == nexa::CR_SMALLER;
  }
};
