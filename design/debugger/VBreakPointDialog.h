#pragma once
// The break point dialog (form "BreakPoint"): a break point's place, its condition, its skip count
// and whether it is switched off. The condition is checked at each click; a skip count outside
// 0..1000 shows clamped at once; accepting stores them (a temporary break point becomes a
// permanent one), cancelling gives the condition back as it was.
#include "platform/fundus/VString.h"

class ABreakManager;

// Whether the designer accepted; false for a number not in the list, or no dialog.
bool EditBreakPoint(ABreakManager& manager, nexa::sLONG number);
// The skip count as the dialog shows it: 0 below 0, 1000 above 1000.
nexa::sLONG ClampedSkipCount(nexa::sLONG typed);
