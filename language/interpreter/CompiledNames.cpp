#include "language/interpreter/CompiledNames.h"

#include <algorithm>
#include <cstring>

#include "legacy/compat/MacCharset.h"

using nexa::sLONG;

namespace {

int CompareUppercased(const uint8_t* a, const uint8_t* b) {
  int common = std::min(a[0], b[0]);
  if (int order = std::memcmp(a + 1, b + 1, size_t(common)); order != 0) return order;
  return int(a[0]) - int(b[0]);
}

}  // namespace

void UppercasePString(const uint8_t* source, uint8_t* target, sLONG capacity) {
  if (capacity <= 0) return;
  sLONG length = std::min<sLONG>(source[0], capacity - 1);
  bool international = false;
  for (sLONG i = 1; i <= length; ++i) {
    if (source[i] >= 128) {
      international = true;
      break;
    }
  }
  if (international) {
    nexa::VString text;
    MacStringToVString(source + 1, source[0], text);
    text.ToUpperCase();
    VStringToMacString(text, target, std::min<sLONG>(capacity, 256));
    return;
  }
  target[0] = uint8_t(length);
  for (sLONG i = 1; i <= length; ++i) {
    uint8_t c = source[i];
    target[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
  }
}

void UppercaseString(nexa::VString& text) {
  sLONG length = text.GetLength();
  for (sLONG i = 0; i < length; ++i) {
    if (text[i] >= 128) {
      text.ToUpperCase();
      return;
    }
  }
  nexa::UniChar* chars = text.GetCPointerForWrite(length);
  if (!chars) return;
  for (sLONG i = 0; i < length; ++i) {
    if (chars[i] >= u'a' && chars[i] <= u'z') chars[i] = nexa::UniChar(chars[i] - u'a' + u'A');
  }
}

int CompareCompiledNames(const uint8_t* name1, const uint8_t* name2) {
  uint8_t upper1[256];
  UppercasePString(name1, upper1, sizeof upper1);
  return CompareUppercasedName(upper1, name2);
}

int CompareUppercasedName(const uint8_t* uppercased, const uint8_t* name2) {
  uint8_t upper2[256];
  UppercasePString(name2, upper2, sizeof upper2);
  return CompareUppercased(uppercased, upper2);
}
