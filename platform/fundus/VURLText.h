#pragma once
// Texts of URLs.
#include "platform/fundus/VString.h"

namespace nexa {

// Percent escapes to their bytes, read as UTF-8; a "%" without two hexadecimal digits stays.
VString DecodeURLText(const VString& text);

}  // namespace nexa
