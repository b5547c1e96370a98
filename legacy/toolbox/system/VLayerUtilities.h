#pragma once
// Small services the legacy code calls instead of the compatibility layer: names and their
// extensions, C and length-prefixed string copies.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

// Cuts a '.' and what follows it from a length-prefixed name when it lies among the last four
// characters (a '/' there ends the search: the extension belongs to a folder).
void StripExtension(uBYTE* pname);
// StripExtension, then '.' and the three characters when the name stays within 255.
void ReplaceExtension(uBYTE* pname, const uBYTE* extension3);

sLONG CStringLength(const char* text);
sLONG UniCStringLength(const uWORD* text);
void CopyCString(const char* source, char* target);
// At most size - 1 characters with their length byte; nothing for a size of 0 or less.
uBYTE* CopyPStringBounded(const uBYTE* source, uBYTE* target, sLONG size);
// The bytes of the shorter length, then the lengths.
sLONG ComparePStrings(const uBYTE* a, const uBYTE* b);
void PStringToCString(const uBYTE* source, char* target, sLONG size);
void CStringToPString(const char* source, uBYTE* target, sLONG size);

}  // namespace oldbox
