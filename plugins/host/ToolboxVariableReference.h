#pragma once
// The variable reference as the legacy toolbox keeps it in its pointer values (42 bytes): byte 0
// the name's length and bytes 1 to 31 its characters (Mac set), bytes 32 to 35 the owner, 36 to
// 39 the element index (-1 for the whole variable), byte 40 the scope kind, byte 41 unused.
// With an empty name it names a table (field 0) or a field: the field number at byte 2, the
// table number at 4 (16 bits each), bytes 6 and 7 zero; all zero is the nil pointer. Numbers are
// in the host's order. The language's own reference has other offsets; these convert.
#include <cstdint>

#include "language/values/VariableReference.h"

constexpr int kToolboxVariableReferenceSize = 42;

void ToToolboxVariableReference(const VariableReference& reference, uint8_t out[kToolboxVariableReferenceSize]);
// A subtable path does not travel: a field reference comes back with an empty one.
void FromToolboxVariableReference(const uint8_t in[kToolboxVariableReferenceSize], VariableReference* out);
