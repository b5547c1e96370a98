#pragma once
// The debugger window of the running process.

// Hides it, when the process shows one.
void HideCurrentProcessDebugger();
