#pragma once
// Texts of the document are UTF-8 in memory. The stored records hold them in Mac Roman; a text
// that Mac Roman cannot hold exactly keeps its UTF-8 form beside the Mac Roman one (where the
// characters without a place became '?'), and the stream carries those forms in its Unicode
// block, so older readers still find a readable text and this one gets the text back unchanged.
#include <cstdint>
#include <string>

#include "plugins/chart/document/ChartBytes.h"

namespace qzchart {

// The Mac Roman form of a UTF-8 text; `exact` tells whether it gives the text back unchanged.
std::string MacRomanOfText(const std::string& utf8, bool* exact = nullptr);
std::string TextOfMacRoman(const uint8_t* bytes, size_t length);
inline std::string TextOfMacRoman(const std::string& macRoman) {
  return TextOfMacRoman(reinterpret_cast<const uint8_t*>(macRoman.data()), macRoman.size());
}
// The text cut to at most `characters` characters (never inside a character's bytes).
std::string CutText(const std::string& utf8, size_t characters);
bool IsValidText(const std::string& utf8);

// UTF-16 units (pairs of surrogates joined; a lone one becomes U+FFFD) and back.
std::string TextOfUTF16(const uint16_t* units, size_t length);
std::u16string UTF16OfText(const std::string& utf8);

// A text block of the stream: absent when the text is empty, its Unicode form kept when Mac
// Roman does not hold it.
Block TextBlock(const std::string& utf8);
std::string BlockText(const Block& b);
// Puts a Mac Roman text over the characters from..to of a block (its bytes, and its Unicode form
// when it keeps one that matches them character for character); the Unicode form goes when the
// bytes hold the text exactly again.
void ReplaceBlockText(Block& b, size_t from, size_t to, const std::string& macRoman);

}  // namespace qzchart
