#pragma once
// The standard actions of the user mode: the commands of its menu bar, each a four-character
// code, carried out against the user mode's state or handed to the application.
#include "platform/fundus/Kernel.h"

// windowNumber: the window aimed at (0 the front document window); flags: [0] leave the user
// mode's loop, [1] switch to the application; argument: a table number for some codes. Whether
// the code was handled.
bool RunStandardAction(nexa::sLONG windowNumber, nexa::uLONG command, nexa::uBYTE flags[2], nexa::sLONG argument);

// A form (table 0: a project form) run in a new window of its own, its events handled by the
// process's loop, as a dialog: no record is saved. False when it names no form or cannot show.
bool RunFormInOwnWindow(nexa::sLONG table, nexa::sLONG key);

// The same run in a language process of its own, named after the form, which ends when the form's
// window closes: the form's methods do not hold the caller's windows meanwhile. False when it
// names no form or no process can start.
bool RunFormInNewProcess(nexa::sLONG table, nexa::sLONG key);
