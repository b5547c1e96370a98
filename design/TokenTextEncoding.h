#pragma once
// Texts inside tokens (names, strings, comments, SQL) are length-prefixed byte strings. Lines
// of format version 12 hold them in the legacy 8-bit character set; a line holding a character
// that set lacks is written in version 13, whose texts are UTF-8, so that nothing is lost.
#include <cstdint>
#include <string>

#include "language/interpreter/TokenLine.h"
#include "platform/fundus/VString.h"

class TokenTextEncoding {
 public:
  explicit TokenTextEncoding(bool utf8) : fUTF8(utf8) {}
  // The encoding of a line of that format version.
  static TokenTextEncoding ForVersion(nexa::sWORD version) {
    return TokenTextEncoding(version >= kUTF8TokenFormatVersion);
  }

  bool IsUTF8() const { return fUTF8; }

  // Encodes the whole characters of `text` from unit `from` that fit in `maxBytes`, stopping
  // after `maxUnits` units when that is not negative. Gives the units consumed.
  nexa::sLONG Encode(const nexa::VString& text, nexa::sLONG from, nexa::sLONG maxBytes,
                     std::string& out, nexa::sLONG maxUnits = -1) const;
  // The length-prefixed form of the text cut to `maxUnits` units and `maxBytes` bytes.
  std::string Counted(const nexa::VString& text, nexa::sLONG maxUnits, nexa::sLONG maxBytes) const;
  void Decode(const uint8_t* bytes, nexa::sLONG count, nexa::VString& out) const;
  void DecodeCounted(const uint8_t* counted, nexa::VString& out) const { Decode(counted + 1, counted[0], out); }

  // Whether every character of the text has a form in the legacy set.
  static bool FitsLegacySet(const nexa::VString& text);

 private:
  bool fUTF8;
};
