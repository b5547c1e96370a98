#pragma once
// A URL text made ready to be handed to the system to open.
#include <string>

#include "platform/fundus/VString.h"

// The scheme (up to and including "://", or "mailto:") is lowered; the rest is percent-encoded
// when asked, or when the text is a Windows drive path ("C:\..."), but a mail URL never is.
// With `strict` the encoding covers the URL's reserved characters too. The result is UTF-8,
// empty for an empty text.
std::string PrepareURLText(const nexa::VString& text, bool encode, bool strict);
