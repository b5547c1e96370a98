#pragma once
// The application's entry mode, entered around a modal record or selection form. Calls nest;
// the mode lasts until the outermost entry is left.

void EnterEntryMode();
void LeaveEntryMode();
bool IsInEntryMode();
