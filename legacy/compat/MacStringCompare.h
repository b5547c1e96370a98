#pragma once
// Comparisons of legacy and Unicode strings with the current collator (ICU, default locale,
// letters compared without case or accents). Results: 0 equal, 1 the first sorts after the
// second, 2 the first sorts before. With `matching`, the second string is a pattern in which
// '@' stands for any run of characters, and 0 means it matches.
#include "platform/fundus/Kernel.h"

constexpr nexa::UniChar kWildcardChar = u'@';

nexa::sLONG CompareMacStrings(const void* bytes1, const void* bytes2, nexa::sLONG count1, nexa::sLONG count2,
                              bool matching);
nexa::sLONG CompareUniStrings(const nexa::UniChar* text1, nexa::sLONG length1, const nexa::UniChar* text2,
                              nexa::sLONG length2, bool matching);
// Two legacy length-prefixed strings.
nexa::sLONG CompareLegacyStrings(const uint8_t* pstring1, const uint8_t* pstring2, bool matching = false);
