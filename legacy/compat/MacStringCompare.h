#pragma once
// Comparisons of legacy and Unicode strings with the current collator (the running task's
// international settings), case and accents ignored as the language does. Results: 0 equal,
// 1 the first sorts after the second, 2 the first sorts before. With `matching`, the second
// string is a pattern in which the wildcard ('@') stands for any run of characters, and 0
// means it matches.
#include "platform/fundus/Kernel.h"

namespace nexa {
class VCollator;
}

nexa::sLONG CompareMacStrings(const void* bytes1, const void* bytes2, nexa::sLONG count1, nexa::sLONG count2,
                              bool matching);
// With a given collator, or the current one when null.
nexa::sLONG CompareUniStrings(const nexa::UniChar* text1, nexa::sLONG length1, const nexa::UniChar* text2,
                              nexa::sLONG length2, bool matching, const nexa::VCollator* collator = nullptr);
// Two legacy length-prefixed strings.
nexa::sLONG CompareLegacyStrings(const uint8_t* pstring1, const uint8_t* pstring2, bool matching = false);
// Whether a legacy text is empty or made only of the wildcard '@' (it then matches anything,
// an empty text included).
bool IsAllWildcardText(const void* bytes, nexa::sLONG count);
