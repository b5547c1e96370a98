#pragma once
// The debugger as commands of a running process reach it.

// Hides the debugger window of the current process when it shows one (a dialog is about to
// take the screen).
void HideCurrentProcessDebugger();
