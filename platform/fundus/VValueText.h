#pragma once
#include <string>
#include <string_view>

#include "platform/fundus/Kernel.h"

namespace nexa {

class VString;

// Small helpers shared by the text forms of the value classes.
namespace valuetext {

// The text as UTF-8 without blanks (space, tab, CR, LF) at either end.
std::string TrimmedUTF8(const VString& text);
// ASCII letters lowered; other bytes unchanged.
std::string AsciiLower(std::string_view text);
// Reads exactly `count` decimal digits at `pos`, advancing it; false when one is missing.
bool ReadDigits(std::string_view text, size_t& pos, int count, sLONG& out);
// Appends `value` with at least `width` digits (zero padded; a minus sign before them).
void AppendPadded(std::string& out, sLONG8 value, int width);
// Two hexadecimal digits a byte, high half first.
std::string HexDigits(const uBYTE* bytes, size_t count, bool upperCase);

}  // namespace valuetext
}  // namespace nexa
