#pragma once
// Cutting UTF-8 texts to a number of bytes (stored names, literal pieces) without splitting a
// character in two.
#include <cstddef>
#include <string_view>

namespace nexa {

// How many of the first bytes of a UTF-8 text, at most maxBytes, make whole characters.
size_t UTF8CutLength(std::string_view utf8, size_t maxBytes);

}  // namespace nexa
