#include "runtime/SmallServices.h"

using nexa::sWORD;

namespace {
sWORD sLayoutInset = 0;
}

sWORD GetMenuBarHeightConstant() { return 20; }
sWORD GetLayoutInsetValue() { return sLayoutInset; }
void SetLayoutInsetValue(sWORD value) { sLayoutInset = value; }
bool IsAllNonZero(sWORD a, sWORD b, sWORD c) { return a != 0 && b != 0 && c != 0; }
