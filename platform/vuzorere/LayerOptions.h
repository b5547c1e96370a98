#pragma once
// The compatibility layer's option word and its report of the relocatable blocks still alive.
#include <string>

#include "platform/fundus/Kernel.h"

namespace vuzorere {

// Bit asked by old methods through the cache switch; kept, not acted on by this layer.
constexpr nexa::uLONG kOptionStarredCacheSwitch = 0x200000;

// Sets the bits of mask to those of value; answers the previous word.
nexa::uLONG SetLayerOptions(nexa::uLONG mask, nexa::uLONG value);
nexa::uLONG GetLayerOptions();

// Writes the report to path (replaced as a whole, so a crash leaves the old file or the new one).
// False when the file cannot be written.
bool WriteLeakReport(const std::string& path);

}  // namespace vuzorere
