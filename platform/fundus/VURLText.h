#pragma once
// Texts of URLs.
#include <string>
#include <string_view>

#include "platform/fundus/VString.h"

namespace nexa {

// Percent escapes to their bytes, read as UTF-8; a "%" without two hexadecimal digits stays.
VString DecodeURLText(const VString& text);
// The same on bytes; in a form's fields "+" stands for a blank.
std::string DecodeURLBytes(std::string_view in, bool plusIsBlank);

}  // namespace nexa
