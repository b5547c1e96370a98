#pragma once
// Writing one code point in UTF-8: the callers decide first what a surrogate or a value past
// U+10FFFF becomes.
#include <string>

namespace nexa {

// Appends the one to four bytes of c.
void AppendUTF8(std::string& out, char32_t c);

}  // namespace nexa
