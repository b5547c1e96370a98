#pragma once
// Byte strings joined from pieces.
#include <initializer_list>
#include <string>
#include <string_view>

namespace nexa {

// The pieces one after the other, in one allocation. Compiled out of line on purpose: where a
// string made from a short literal grows by pieces of known length, GCC 12 inlines libstdc++'s
// copies and reports overruns of the literal's small buffer that no path reaches (-Warray-bounds).
// It stays quiet in the standard headers only while it knows they are system headers, which a
// precompiled header makes it forget.
std::string JoinText(std::initializer_list<std::string_view> pieces);

}  // namespace nexa
