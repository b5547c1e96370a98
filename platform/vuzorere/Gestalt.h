#pragma once
// The environment query of the toolbox compatibility layer: a four-character selector answers a
// 32-bit fact about the running system.
#include "platform/fundus/Kernel.h"

namespace vuzorere {

constexpr nexa::sWORD kGestaltUnknownSelector = -5551;

// 'sysv' the system version as 0xMMmb (major, minor, bug fix nibbles, from the running kernel);
// 'ram ' and 'lram' the physical memory in bytes, at most 0x7FFFFFFF. Other selectors: -5551 and
// the response untouched.
nexa::sWORD Gestalt(nexa::uLONG selector, nexa::sLONG* response);

}  // namespace vuzorere
