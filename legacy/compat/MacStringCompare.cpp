#include "legacy/compat/MacStringCompare.h"

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"

using nexa::sLONG;
using nexa::UniChar;

sLONG CompareUniStrings(const UniChar* text1, sLONG length1, const UniChar* text2, sLONG length2, bool matching,
                        const nexa::VCollator* collator) {
  if (!collator) collator = nexa::VIntlMgr::GetCurrentMgr()->GetCollator();
  nexa::CompareResult r = matching ? collator->CompareString_Like(text1, length1, text2, length2, false)
                                   : collator->CompareString(text1, length1, text2, length2, false);
  return r == nexa::CR_EQUAL ? 0 : r == nexa::CR_BIGGER ? 1 : 2;
}

sLONG CompareMacStrings(const void* bytes1, const void* bytes2, sLONG count1, sLONG count2, bool matching) {
  nexa::VString a, b;
  MacStringToVString(bytes1, count1, a);
  MacStringToVString(bytes2, count2, b);
  return CompareUniStrings(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), matching);
}

sLONG CompareLegacyStrings(const uint8_t* pstring1, const uint8_t* pstring2, bool matching) {
  return CompareMacStrings(pstring1 + 1, pstring2 + 1, pstring1[0], pstring2[0], matching);
}

bool IsAllWildcardText(const void* bytes, sLONG count) {
  if (count <= 0 || !bytes) return true;
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (sLONG i = 0; i < count; ++i)
    if (b[i] != '@') return false;
  return true;
}

sLONG CompareMacCellsLike(const MacCellText& a, const MacCellText& b) {
  if (a.isText && !a.bytes) return IsAllWildcardText(b.bytes, b.length) ? 0 : 2;
  if (b.isText && !b.bytes) return IsAllWildcardText(a.bytes, a.length) ? 0 : 1;
  return CompareMacStrings(a.bytes, b.bytes, a.length, b.length, true);
}
