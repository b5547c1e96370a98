#pragma once
// Long computations (sorting large arrays) give the other language processes a turn through
// this hook. The scheduler installs its yield; until then it does nothing.

using ProcessYieldHook = void (*)();

void SetProcessYieldHook(ProcessYieldHook hook);
// Yields the current process to the others (no-op without a scheduler).
void YieldToOtherProcesses();
