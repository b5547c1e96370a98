#pragma once
// Method code of a structure of the previous format as this program stores it.
#include <vector>

#include "platform/fundus/Kernel.h"

// The stored (big-endian) token blob of a method turned into the machine's order, each constant
// flagged the way this program reads it: bit 0 of a constant's fourth byte set for a long
// integer, clear for every other value type. False, the bytes left in no useful state, when the
// blob is 9 bytes or less or its lines do not hold together.
bool ConvertLegacyMethodCode(std::vector<nexa::uBYTE>& data);
