#include "design/CLex.h"

using namespace nexa;

namespace {

bool IsDigit(UniChar c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(UniChar c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

CLex::CLex(const UniChar* text, sLONG length)
    : fText(text && length > 0 ? std::u16string(text, size_t(length)) : std::u16string()) {}

CLex::~CLex() = default;

void CLex::DebugDump(VString& out) const {
  out = VString::Printf("CLex at %d of %d", int(fPosition), int(fText.size()));
}

UniChar CLex::PeekChar(sLONG skip, sLONG* outDistance) const {
  const sLONG length = GetLength();
  sLONG at = fPosition;
  while (at < length) {
    const UniChar c = fText[size_t(at)];
    if (c <= 4) {
      at += sLONG(c) + 2;
      continue;
    }
    if (skip == 0) {
      if (outDistance) *outDistance = at + 1 - fPosition;
      return c;
    }
    --skip;
    ++at;
  }
  if (outDistance) *outDistance = 0;
  return 0;
}

UniChar CLex::ReadChar() {
  sLONG distance = 0;
  const UniChar c = PeekChar(0, &distance);
  if (c == 0)
    fPosition = GetLength();
  else
    fPosition += distance;
  return c;
}

void CLex::Skip(sLONG n) {
  for (sLONG i = 0; i < n; ++i)
    if (ReadChar() == 0) break;
}

UniChar CLex::MapDigraph(UniChar c) {
  const UniChar next = PeekChar(0);
  UniChar symbol = 0;
  switch (c) {
    case u'-': symbol = next == u'>' ? kPointerSymbol : 0; break;
    case u'<': symbol = next == u'>' ? kInterprocessSymbol : 0; break;
    case u'[': symbol = next == u'[' ? kOpenIndexSymbol : 0; break;
    case u']': symbol = next == u']' ? kCloseIndexSymbol : 0; break;
    case u'?':
      // A lone question mark opens or closes a time; ?+ ?- ?? are operators.
      return (next == u'+' || next == u'-' || next == u'?') ? c : kTimeDelimiterSymbol;
    default: break;
  }
  if (symbol == 0) return c;
  ReadChar();
  return symbol;
}

bool CLex::IsDelimiter(UniChar c) const {
  switch (c) {
    case 0: case u'"': case u'#': case u'$': case u'%': case u'&': case u'(': case u')':
    case u'*': case u'+': case u'-': case u'/': case u';': case u'<': case u'=': case u'>':
    case u'?': case u'\\': case u'^': case u'`': case u'{': case u'|': case u'}': case u'~':
    case 0x00A5: case 0x00A7: case 0x00B1: case 0x00BB: case 0x2018: case 0x2020:
    case 0x2264: case 0x2265: case 0x25CA:
      return true;
    case u':': return PeekChar(0) == u'=';
    case u'[': return PeekChar(0) == u'[';
    case u']': return PeekChar(0) == u']';
    default: return false;
  }
}

bool IsNumberText(const VString& word, UniChar decimalSeparator, bool allowHex) {
  const sLONG length = word.GetLength();
  if (allowHex && length > 2 && word[0] == u'0' && (word[1] == u'x' || word[1] == u'X')) {
    for (sLONG i = 2; i < length; ++i)
      if (!IsHexDigit(word[i])) return false;
    return true;
  }
  sLONG i = 0;
  if (i < length && (word[i] == u'+' || word[i] == u'-')) ++i;
  sLONG integerDigits = 0, fractionDigits = 0;
  for (; i < length && IsDigit(word[i]); ++i) ++integerDigits;
  if (i < length && word[i] == decimalSeparator) {
    ++i;
    for (; i < length && IsDigit(word[i]); ++i) ++fractionDigits;
  }
  if (integerDigits + fractionDigits == 0) return false;
  if (i < length && (word[i] == u'e' || word[i] == u'E')) {
    if (integerDigits == 0) return false;
    ++i;
    if (i < length && (word[i] == u'+' || word[i] == u'-')) ++i;
    sLONG exponentDigits = 0;
    for (; i < length && IsDigit(word[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == length;
}
