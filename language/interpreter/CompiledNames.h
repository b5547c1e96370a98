#pragma once
// Upper-casing and ordering of the names that compiled code records: variable tables and
// exported methods are sorted by these rules, and lookups use them.
#include <cstdint>

#include "platform/fundus/VString.h"

// Copies a length-prefixed string into a target of `capacity` bytes (cut to capacity - 1
// characters), turning a-z into A-Z; when a byte of 128 or more is met the whole string goes
// through the current international settings instead (in the legacy character set).
void UppercasePString(const uint8_t* source, uint8_t* target, nexa::sLONG capacity);
// The same rule in place on a string: ASCII letters directly; from the first code unit of 128
// or more on, the whole string through the international settings.
void UppercaseString(nexa::VString& text);
// Both names upper-cased into 256-byte buffers, then compared as unsigned bytes over the
// shorter length, the shorter first on an equal beginning: <0, 0, >0.
int CompareCompiledNames(const uint8_t* name1, const uint8_t* name2);
// The same, the first name already upper-cased.
int CompareUppercasedName(const uint8_t* uppercased, const uint8_t* name2);
