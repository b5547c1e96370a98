#pragma once
// The toolbox's reading of a value written in XML text: a whole integer becomes a VLong (a
// VLong8 beyond 32 bits), another number a VReal, "true" and "false" a VBoolean, anything else
// a VString.
#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

namespace nexa {

// A new value owned by the caller; never null.
VValueSingle* ParseXMLValue(const VString& text);

}  // namespace nexa
