#pragma once
// What a chosen menu item does: its project method (in the calling process, or in a new process
// "ML_n" / "M_n"), else its standard action. Standard actions that items pass without a window are
// 23 to 27, 32 and 35 to 40 (the low byte of the stored value); 27 and 35 ask the application to
// quit.
#include "platform/fundus/Kernel.h"

class VTreeMenuItem;

// fromBar: the choice came from a menu bar ("M_" processes), not a pop-up menu ("ML_").
void ExecuteMenuItem(void* formContext, VTreeMenuItem* item, bool fromBar = false);
// Whether the action was one that runs without a window (and was run).
bool RunStandardActionCode(nexa::sLONG code);
// The program-wide counter of the processes that menu items start; the run loop sets it back.
void ResetMenuProcessCounter();
nexa::sLONG NextMenuProcessNumber();
