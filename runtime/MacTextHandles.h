#pragma once
// Toolbox strings into relocatable handles as legacy (Mac) text.
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

// The longest legacy text a handle receives.
constexpr nexa::sLONG kMaxMacTextBytes = 32000;

// Writes the text into the handle as legacy bytes, at most 32000 of whole characters; the
// handle takes the size of what it holds. 0, or -3 without a handle or when it cannot be sized.
nexa::sWORD WriteMacTextToHandle(const nexa::VString& text, Handle handle);
