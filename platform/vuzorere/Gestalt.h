#pragma once
// The environment query of the toolbox compatibility layer: a four-character selector answers a
// 32-bit fact about the running system.
#include "platform/fundus/Kernel.h"

namespace vuzorere {

constexpr nexa::sWORD kGestaltUnknownSelector = -5551;
constexpr nexa::sWORD kGestaltDuplicateSelector = -5552;

// 'sysv' the system version as 0xMMmb (major, minor, bug fix nibbles, from the running kernel);
// 'ram ' and 'lram' the physical memory in bytes, at most 0x7FFFFFFF. Other selectors: -5551 and
// the response untouched.
// Selectors announced at run time (a component's version once it has started) answer too.
nexa::sWORD Gestalt(nexa::uLONG selector, nexa::sLONG* response);

// Announces or replaces the answer of a selector of the running program's own; -5552 for one
// of the system's selectors above, which stay as they are.
nexa::sWORD ReplaceGestaltValue(nexa::uLONG selector, nexa::sLONG value);

}  // namespace vuzorere
