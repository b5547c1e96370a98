#pragma once
// Windows as the language knows them: a window's reference is its window server's number (0 for
// no window), the same number Open window answers.
#include "language/interpreter/CommandCall.h"
#include "platform/fenestra/VWindow.h"

// The window of a reference; null for 0 and for a window that is gone.
nexa::VWindow WindowFromReference(nexa::sLONG reference);
nexa::sLONG ReferenceOfWindow(const nexa::VWindow& window);
// The window of the form the method runs for (else the innermost form the process shows); null
// when there is none.
nexa::VWindow GetCommandFormWindow(const CommandCall& call);
// Parameter n as a window reference; the current form's window when the call has no parameter n
// (or it is the `*`), else the top window the process opened.
nexa::VWindow ReadWindowParameter(const CommandCall& call, nexa::sLONG n);
// The process that shows a form in the window or opened it; 0 when none did.
nexa::sLONG FindWindowOwnerProcess(const nexa::VWindow& window);
// Windows the language lists: menus and tool tips are not among them.
bool IsListedWindow(const nexa::VWindow& window);
