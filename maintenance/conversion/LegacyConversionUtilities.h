#pragma once
// Small pieces of the conversion of legacy databases that other parts of the program use too.
#include "platform/fundus/Kernel.h"

// The engine's field kind of a legacy field type byte; an unknown type becomes a long integer.
nexa::sLONG ConvertLegacyFieldType(nexa::uBYTE legacyType);
