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

// A string or a text value as the like-comparison of values sees it: its bytes (a text whose
// handle is null has none) and their count.
struct MacCellText {
  bool isText = false;
  const void* bytes = nullptr;
  nexa::sLONG length = 0;
};
// Always a like-comparison, the second value the pattern. A text without a handle against an
// all-wildcard value (or the other way round) matches; against anything else it sorts before
// (first) or the other value sorts after it (second).
nexa::sLONG CompareMacCellsLike(const MacCellText& a, const MacCellText& b);
