#include "design/LanguageNames.h"

#include "design/CLex.h"

using nexa::sLONG;
using nexa::UniChar;

bool IsValidNameToken(const nexa::VString& text) {
  const sLONG length = text.GetLength();
  if (length == 0) return false;
  const UniChar* units = text.GetCPointer();
  CLex scanner(units, length);
  for (sLONG i = 0; i < length; ++i) {
    const UniChar c = units[i];
    if (c == u' ') {
      // Spaces join words inside a name; a leading, trailing or doubled one ends it.
      if (i == 0 || i == length - 1 || units[i + 1] == u' ') return false;
    } else if (c < 128) {
      const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
      const bool digit = c >= u'0' && c <= u'9';
      if (!letter && !(digit && i > 0)) return false;
    } else if (c < 0x00A0 || scanner.IsDelimiter(c)) {
      return false;
    }
  }
  return true;
}
