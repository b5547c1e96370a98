#pragma once
// The extension record of a form object: a 48-byte block in a handle that the form layer
// attaches to its objects of kind 9 and fills (two 12-byte groups at offsets 10 and 22).
#include "runtime/LegacyHandles.h"

constexpr nexa::sLONG kObjectExtensionSize = 48;

// A new record with its defaults; null (memory error recorded) when it cannot be made.
Handle NewObjectExtension();
// Disposes the record and clears the variable when it still holds only its defaults.
void DisposeObjectExtensionIfDefault(Handle& record);
