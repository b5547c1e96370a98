#pragma once
// Constants and tests that several subsystems share.
#include "platform/fundus/Kernel.h"

// The menu bar height the form wizard sizes windows with.
nexa::sWORD GetMenuBarHeightConstant();
// A program-wide inset of the form wizard's window sizing; 0 unless set.
nexa::sWORD GetLayoutInsetValue();
void SetLayoutInsetValue(nexa::sWORD value);
bool IsAllNonZero(nexa::sWORD a, nexa::sWORD b, nexa::sWORD c);
